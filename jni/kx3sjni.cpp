// The bridge's life: loading the virtual machine library, creating the one
// virtual machine of the process, one bridge per thread kept under a
// thread-specific key, and releasing the library at process exit.
#include "jni/kx3sjni.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/kx3settings.h"
#include "bss1.h"
#include "jni/kx3sjni_platform.h"
#include "jni/kx3sjnitrace.h"

// Library handle from loadDll, kept so that unloadVM can release it.
void* SimpleJNI::_hLibVM = nullptr;
jint(JNICALL* SimpleJNI::_pCreateJavaVM)(JavaVM**, void**, void*) = nullptr;
// The one virtual machine of the process: loadVM returns early once it is set, and each bridge
// attaches its thread to it.
JavaVM* SimpleJNI::_pVM = nullptr;
// The environment of the thread that created the machine, which startLogWorker is given.
JNIEnv* SimpleJNI::_pEnv = nullptr;
kx3_agent_statistics SimpleJNI::global_agent_stats;

namespace {

pthread_key_t jniKey;
// pthread_once creates the key only once, even when threads ask for their bridges at the same
// time; jniKeyCreated records whether that worked, since pthread_once cannot report it.
pthread_once_t jniKeyGate = PTHREAD_ONCE_INIT;
bool jniKeyCreated = false;

// Runs on a thread's end with its bridge: releases it and detaches the thread.
void jniKeyDestructor(void* value) {
    // Deleting the bridge releases its references and, if it attached the thread, detaches it.
    delete static_cast<SimpleJNI*>(value);
}

void jniKeyInit() {
    jniKeyCreated = pthread_key_create(&jniKey, jniKeyDestructor) == 0;
}

// A terminated setting as a string, never reading past its field.
std::string settingText(const char* field, size_t size) {
    // strnlen stops at size, so a field filled to its end with no terminator gives exactly size
    // characters.
    return std::string(field, strnlen(field, size));
}

// The archives join the class path in this order, and where two archives hold the same class, the
// earlier one is used.
const char* const kClientArchives[] = {
    "kx3client.jar", "kx3wsdl.jar", "kx3msg_l10n.jar", "kx3msg.jar",  "axis.jar",  "commons-discovery.jar",
    "commons-logging.jar", "jaxrpc.jar", "rirazari.zur", "saaj.jar", "wsdl4j.jar", "kx3jras.jar",
};
const char* const kDriverArchives[] = {"rsqjcc.jar", "rsqjava.zip", "ojdbc14.jar"};

}  // namespace

// Passed to the machine as its vfprintf hook, so the machine's messages go to the trace; the
// stream is ignored.
jint JNICALL SimpleJNI::RAS1_JVM_Error(FILE* /*stream*/, const char* format, va_list args) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "RAS1_JVM_Error", ctbld00);
    RAS1_Format(epb, __LINE__, format, args);
    return 0;
}

#ifndef _WIN32
// Windows: kx3sjni_win.cpp.
void* SimpleJNI::loadDll(const char* /*javaHome*/) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "loadDll", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    const char* library = BSS1_GetEnv("KX3_LIBJVM", nullptr);
    // An empty name would make dlopen hand back the program itself.
    if (library == nullptr || *library == '\0') {
        KX3_TRACE_ERROR("Error: KX3_LIBJVM is not set");
        KX3_TRACE_DETAIL("Quarvis BEXA exiting ...");
        std::exit(1);
    }
    const char* libraryPath = BSS1_GetEnv("LD_LIBRARY_PATH", nullptr);
    if (libraryPath != nullptr) KX3_TRACE_DETAIL("Library path %s", libraryPath);
    KX3_TRACE_DETAIL("Loading %s", library);

    // The virtual machine is never destroyed and its threads run on while the
    // exit handlers run, so its code must stay mapped after unloadVM.
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    // dlerror can return null, and then the reason is traced as empty.
    if (handle == nullptr) {
        const char* reason = dlerror();
        KX3_TRACE_ERROR("Error: Failed to load JVM library. %s", reason != nullptr ? reason : "");
        KX3_TRACE_DETAIL("Quarvis Agent exiting ...");
        std::exit(1);
    }
    return handle;
}

#endif

void SimpleJNI::loadVM() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "loadVM", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // The machine is created at most once, however often loadVM is called.
    if (_pVM != nullptr) {
        KX3_TRACE_DETAIL("Java Virtual Machine already created");
        return;
    }
    KX3_TRACE_DETAIL("Loading Java Virtual Machine...");
    KX3_TRACE_DETAIL("Java Home: %s", KX3_JavaHome);
    _hLibVM = loadDll(KX3_JavaHome);
    KX3_TRACE_DETAIL("DLL's Loaded");

    using kx3jni::kClassPathSeparator;
    using kx3jni::kDirectorySeparator;
    // The class path starts with the Java home and a separator; then every archive follows as
    // directory, directory separator, name and class path separator, so the path ends with a
    // separator.
    std::string classPath = settingText(KX3_JavaHome, sizeof KX3_JavaHome) + kClassPathSeparator;
    KX3_TRACE_DETAIL("Loading KX3 Jars from classpath<%s>", KX3_CLASSPATH);
    const std::string clientDir = settingText(KX3_CLASSPATH, sizeof KX3_CLASSPATH);
    for (const char* archive : kClientArchives)
        classPath += clientDir + kDirectorySeparator + archive + kClassPathSeparator;
    const std::string driverDir = settingText(KX3_JDBCPath, sizeof KX3_JDBCPath);
    for (const char* archive : kDriverArchives)
        classPath += driverDir + kDirectorySeparator + archive + kClassPathSeparator;
    KX3_TRACE_DETAIL("JAR Path<%s>", classPath.c_str());

    // "vfprintf" has to stay at index 1, because its extraInfo is set below by that index.
    std::vector<std::string> optionText = {"-Djava.class.path=" + classPath, "vfprintf", "-Xcheck:jni"};
    for (std::string& option : kx3jni::platformOptions()) optionText.push_back(std::move(option));
    const char* extraOption = BSS1_GetEnv("KX3_JVM_OPTIONS", nullptr);
    // KX3_JVM_OPTIONS becomes one option string as it stands; it is not split into several.
    if (extraOption != nullptr) optionText.emplace_back(extraOption);
    std::vector<JavaVMOption> options(optionText.size());
    for (size_t i = 0; i < optionText.size(); ++i) {
        // optionString points into optionText, which lives until the end of loadVM and so lasts
        // through JNI_CreateJavaVM.
        options[i].optionString = optionText[i].data();
        options[i].extraInfo = nullptr;
    }
    options[1].extraInfo = reinterpret_cast<void*>(&SimpleJNI::RAS1_JVM_Error);

    JavaVMInitArgs initArgs;
    initArgs.version = JNI_VERSION_1_4;
    initArgs.nOptions = static_cast<jint>(options.size());
    initArgs.options = options.data();
    // Unrecognized options are ignored instead of making creation fail.
    initArgs.ignoreUnrecognized = JNI_TRUE;

    _pCreateJavaVM = reinterpret_cast<jint(JNICALL*)(JavaVM**, void**, void*)>(kx3jni::libraryEntry(_hLibVM, "JNI_CreateJavaVM"));
    if (_pCreateJavaVM == nullptr) {
        KX3_TRACE_ERROR("Error: JNI_CreateJavaVM failed");
        KX3_TRACE_ERROR("Exiting ...");
        std::exit(1);
    }
    KX3_TRACE_DETAIL("Calling JNI_CreateJavaVM with %d arguments", initArgs.nOptions);
    for (jint i = 0; i < initArgs.nOptions; ++i) KX3_TRACE_DETAIL("JVM option[%d] %s", i, options[i].optionString);

    // On success, _pVM and _pEnv are set for the thread that creates the machine.
    jint rc = _pCreateJavaVM(&_pVM, reinterpret_cast<void**>(&_pEnv), &initArgs);
    if (rc != 0) {
        KX3_TRACE_ERROR("Error: Calling CreateJavaVM failed. rc=%d", rc);
        KX3_TRACE_ERROR("JVM options");
        for (jint i = 0; i < initArgs.nOptions; ++i) KX3_TRACE_ERROR("JVM option[%d] %s", i, options[i].optionString);
        KX3_TRACE_ERROR("Exiting ...");
        // Reset so that nothing attaches to a machine that failed while the exit handlers run.
        _pVM = nullptr;
        _pEnv = nullptr;
        std::exit(1);
    }

    // A log worker that fails to start ends the process, like the other setup failures.
    if (startLogWorker(_pEnv) != 0) {
        KX3_TRACE_ERROR("Exiting ...");
        std::exit(1);
    }
    kx3jni::afterVirtualMachineStarted();
}

void SimpleJNI::unloadVM() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "unloadVM", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    KX3_TRACE_DETAIL("Unloading Java Virtual Machine...");
    // Only the library handle is released; the machine is never destroyed, and on POSIX
    // RTLD_NODELETE keeps its code mapped.
    if (_hLibVM != nullptr) kx3jni::releaseLibrary(_hLibVM);
    _hLibVM = nullptr;
}

SimpleJNI* SimpleJNI::getThreadInstance() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getThreadInstance", ctbld00);
    pthread_once(&jniKeyGate, jniKeyInit);
    if (!jniKeyCreated) {
        unsigned level = RAS1_Sync(epb);
        KX3_TRACE_ERROR("Error: unable to create the thread-specific key of the Java bridge");
        return nullptr;
    }
    // A thread gets the same bridge on every call until the thread ends.
    auto* bridge = static_cast<SimpleJNI*>(pthread_getspecific(jniKey));
    if (bridge != nullptr) return bridge;

    // nothrow makes a failed allocation come back as null, which is then reported.
    bridge = new (std::nothrow) SimpleJNI();
    if (bridge == nullptr) {
        unsigned level = RAS1_Sync(epb);
        KX3_TRACE_ERROR("Error: unable to get storage for the Java bridge");
        return nullptr;
    }
    if (pthread_setspecific(jniKey, bridge) != 0) {
        unsigned level = RAS1_Sync(epb);
        KX3_TRACE_ERROR("Error: unable to keep the Java bridge of this thread");
        // Deleting the bridge here also detaches the thread if its constructor attached it.
        delete bridge;
        return nullptr;
    }
    return bridge;
}

SimpleJNI::SimpleJNI()
    : _pThreadEnv(nullptr),
      _className(nullptr),
      _midConstructor(nullptr),
      _midSetFilters(nullptr),
      _midPrintData(nullptr),
      _midMakeRequest(nullptr),
      _midClearDataList(nullptr),
      _midGetElementInt(nullptr),
      _midGetElementString(nullptr),
      _midGetNumberRows(nullptr),
      _midSetupJKS(nullptr),
      _midGetManagedSystemName(nullptr),
      _midSetupDB(nullptr),
      _midSetupDBH(nullptr),
      _numberRows(0),
      _detachOnRelease(false),
      _elementExceptionTraced(false) {
    initVM();
}

void SimpleJNI::initVM() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "initVM", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    _pThreadEnv = nullptr;
    _detachOnRelease = false;
    JNIEnv* env = nullptr;
    jint rc = JNI_ERR;
    // GetEnv succeeds for a thread that is already attached, such as the creating thread, and that
    // thread is never detached; only a thread this bridge attached itself is marked for detaching.
    if (_pVM != nullptr) {
        rc = _pVM->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
        if (rc != JNI_OK) {
            rc = _pVM->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
            _detachOnRelease = rc >= 0;
        }
    }
    // rc stays JNI_ERR when no machine exists yet, so a bridge made before loadVM has no
    // environment, and hasEnvironment reports that.
    if (rc < 0) {
        KX3_TRACE_ERROR("Error: AttachCurrentThread failed");
        env = nullptr;
    }
    _pThreadEnv = env;
    KX3_TRACE_DETAIL("_pThreadEnv set to %p", static_cast<void*>(_pThreadEnv));
}

SimpleJNI::~SimpleJNI() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "~SimpleJNI", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    KX3_TRACE_DETAIL("Releasing bridge: _className<%s> _pClass=%p _pObject=%p", traceName(),
                     static_cast<void*>(_pClass.get()), static_cast<void*>(_pObject.get()));
    if (_pThreadEnv != nullptr) {
        // The held references are the thread's: they go while it is attached.
        releaseRequest();
        if (_detachOnRelease) {
            KX3_TRACE_DETAIL("Detaching thread from the Java Virtual Machine");
            _pVM->DetachCurrentThread();
        }
    }
    // free accepts null, so a bridge that never held a request needs no check here.
    std::free(_className);
    _className = nullptr;
}

void SimpleJNI::releaseRequest() {
    // The object goes before its class.
    _pObject.reset();
    _pClass.reset();
    std::free(_className);
    _className = nullptr;
    // The element readers' method ids belong to the released class.
    _midGetElementInt = nullptr;
    _midGetElementString = nullptr;
    // The row count and the trace flag start over for the next request.
    _numberRows = 0;
    _elementExceptionTraced = false;
}

bool SimpleJNI::hasEnvironment(RAS1_EPB& epb, unsigned level) {
    if (_pThreadEnv != nullptr) return true;
    KX3_TRACE_ERROR("Error: thread is not attached to the Java Virtual Machine");
    return false;
}

bool SimpleJNI::holdsRequest(RAS1_EPB& epb, unsigned level) {
    // Both references have to be held; either one alone counts as no request.
    if (_pClass && _pObject) return true;
    KX3_TRACE_ERROR("Error: invalid class instance.");
    return false;
}

const char* SimpleJNI::traceName() const {
    // Never null, so traces that print it with %s are always given a string.
    return _className != nullptr ? _className : "";
}
