// One data request through a data-access class: find and construct it, hand
// it the key store, filters or database settings, run it, read its result
// cell by cell into fixed-width fields and release it.
//
// Under "-Xcheck:jni" every call into Java must be followed by an exception
// check before the next JNI call, so each call here is checked, including the
// ones whose failure is otherwise told by their result.
#include <cstdlib>
#include <cstring>

#include "base/kx3settings.h"
#include "jni/kx3jnicheck.h"
#include "jni/kx3sjni.h"
#include "jni/kx3sjnitrace.h"

namespace {
constexpr const char* kSetFiltersName = "setFilters";
}  // namespace

int SimpleJNI::setUpRequest(const char* className) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setUpRequest", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (className == nullptr) {
        KX3_TRACE_ERROR("Error: No classname specified");
        return flow.Return(0);
    }
    int ok = findClass(className) && constructClass(className, KX3_OSTR_URL, KX3_LoginName, KX3_Password) &&
             setupJSK(KX3_keyStoreFileName, KX3_keyStoreFilePwd) && getMethodIdElementInt() &&
             getMethodIdElementString();
    return flow.Return(ok ? 1 : 0);
}

int SimpleJNI::findClass(const char* className) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "findClass", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (className == nullptr) {
        KX3_TRACE_ERROR("Error: No classname specified");
        return flow.Return(0);
    }
    if (!hasEnvironment(epb, level)) return flow.Return(0);

    // A new request replaces whatever an abandoned one still holds: the
    // thread may never detach, so nothing may be left to the detach.
    releaseRequest();
    size_t length = std::strlen(className);
    _className = static_cast<char*>(std::calloc(length + 1, 1));
    if (_className == nullptr) {
        KX3_TRACE_ERROR("Error: Unable to get storage for class name %s", className);
        return flow.Return(0);
    }
    std::memcpy(_className, className, length);
    KX3_TRACE_DETAIL("_className<%s> len=%d _pThreadEnv=%p", _className, static_cast<int>(length),
                     static_cast<void*>(_pThreadEnv));

    jclass found = _pThreadEnv->FindClass(_className);
    if (found == nullptr || _pThreadEnv->ExceptionCheck()) {
        if (found != nullptr) _pThreadEnv->DeleteLocalRef(found);
        KX3_TRACE_ERROR("Error: Unable to find class <%s>", _className);
        kx3_DescribeAndClear(_pThreadEnv, epb, __LINE__);
        return flow.Return(0);
    }
    _pClass = found;
    return flow.Return(1);
}

int SimpleJNI::constructClass(const char* className, const char* url, const char* login, const char* password) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "constructClass", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    LocalRef<jstring> urlText = kx3_NewJavaString(env, url, epb, __LINE__);
    if (!urlText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for URL <%s>", url != nullptr ? url : "");
        return flow.Return(0);
    }
    LocalRef<jstring> loginText = kx3_NewJavaString(env, login, epb, __LINE__);
    if (!loginText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for login <%s>", login != nullptr ? login : "");
        return flow.Return(0);
    }
    LocalRef<jstring> passwordText = kx3_NewJavaString(env, password, epb, __LINE__);
    if (!passwordText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for password.");
        return flow.Return(0);
    }
    if (className == nullptr) return flow.Return(0);
    if (_pClass == nullptr) {
        KX3_TRACE_ERROR("Error: invalid class instance.");
        return flow.Return(0);
    }

    _midConstructor =
        env->GetMethodID(_pClass, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    if (_midConstructor == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Unable to get constructor method id for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    LocalRef<jobject> object(
        env, env->NewObject(_pClass, _midConstructor, urlText.get(), loginText.get(), passwordText.get()));
    if (!object) {
        KX3_TRACE_ERROR("Error: Failed to create class object for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    kx3_CheckException(env, epb, __LINE__, nullptr);
    if (_pObject != nullptr) env->DeleteLocalRef(_pObject);
    _pObject = object.release();
    return flow.Return(1);
}

int SimpleJNI::setupJSK(const char* keyStoreFile, const char* keyStorePassword) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setupJSK", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    LocalRef<jstring> fileText = kx3_NewJavaString(env, keyStoreFile, epb, __LINE__);
    LocalRef<jstring> passwordText = kx3_NewJavaString(env, keyStorePassword, epb, __LINE__);
    if (!fileText || !passwordText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for key store of class <%s>", traceName());
        return flow.Return(0);
    }
    if (!holdsRequest(epb, level)) return flow.Return(0);
    _midSetupJKS = env->GetMethodID(_pClass, "setupJKS", "(Ljava/lang/String;Ljava/lang/String;)I");
    if (_midSetupJKS == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get setupJSK method id for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    jint rc = env->CallIntMethod(_pObject, _midSetupJKS, fileText.get(), passwordText.get());
    if (env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: exception occurred during setupJKS for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    if (rc != 0) {
        KX3_TRACE_ERROR("Error: setupJSK call failed for class <%s>", traceName());
        return flow.Return(0);
    }
    return flow.Return(1);
}

int SimpleJNI::getMethodIdElementInt() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getMethodIdElementInt", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    if (_pClass == nullptr) {
        KX3_TRACE_ERROR("Error: invalid class instance.");
        return flow.Return(0);
    }
    _midGetElementInt = _pThreadEnv->GetMethodID(_pClass, "getElementInt", "(II)I");
    if (_midGetElementInt == nullptr || _pThreadEnv->ExceptionCheck()) {
        _midGetElementInt = nullptr;
        KX3_TRACE_ERROR("Error: Failed to get getElementInt method id for class <%s>", traceName());
        kx3_DescribeAndClear(_pThreadEnv, epb, __LINE__);
        return flow.Return(0);
    }
    return flow.Return(1);
}

int SimpleJNI::getMethodIdElementString() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getMethodIdElementString", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    if (_pClass == nullptr) {
        KX3_TRACE_ERROR("Error: invalid class instance.");
        return flow.Return(0);
    }
    _midGetElementString = _pThreadEnv->GetMethodID(_pClass, "getElementString", "(II)Ljava/lang/String;");
    if (_midGetElementString == nullptr || _pThreadEnv->ExceptionCheck()) {
        _midGetElementString = nullptr;
        KX3_TRACE_ERROR("Error: Failed to get getElementString method id for class <%s>", traceName());
        kx3_DescribeAndClear(_pThreadEnv, epb, __LINE__);
        return flow.Return(0);
    }
    return flow.Return(1);
}

int SimpleJNI::invokeSetFilters(const char* signature, const jvalue* args) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setFilters", ctbld00);
    unsigned level = RAS1_Sync(epb);

    if (!holdsRequest(epb, level)) return 0;
    JNIEnv* env = _pThreadEnv;
    _midSetFilters = env->GetMethodID(_pClass, kSetFiltersName, signature);
    if (_midSetFilters == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get setFilters method id for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return 0;
    }
    env->CallVoidMethodA(_pObject, _midSetFilters, args);
    if (env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: exception occurred during setFilters for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return 0;
    }
    return 1;
}

// The setFilters overloads differ only in their arguments: each makes its
// Java strings (all of which must exist) and hands over the argument array.
#define KX3_SETFILTERS_BEGIN(...)                                                           \
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setFilters", ctbld00);                                      \
    unsigned level = RAS1_Sync(epb);                                                        \
    FlowTrace flow(epb, level);                                                             \
    if (!hasEnvironment(epb, level)) return flow.Return(0);                                 \
    LocalRef<jstring> texts[] = {__VA_ARGS__};                                              \
    for (const auto& text : texts) {                                                        \
        if (!text) {                                                                        \
            KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for filter for class <%s>", \
                            traceName());                                                   \
            return flow.Return(0);                                                          \
        }                                                                                   \
    }

#define KX3_NEW_STRING(text) kx3_NewJavaString(_pThreadEnv, text, epb, __LINE__)

int SimpleJNI::setFilters(const char* a) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a))
    jvalue args[1];
    args[0].l = texts[0].get();
    return flow.Return(invokeSetFilters("(Ljava/lang/String;)V", args));
}

int SimpleJNI::setFilters(const char* a, const char* b) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a), KX3_NEW_STRING(b))
    jvalue args[2];
    args[0].l = texts[0].get();
    args[1].l = texts[1].get();
    return flow.Return(invokeSetFilters("(Ljava/lang/String;Ljava/lang/String;)V", args));
}

int SimpleJNI::setFilters(const char* a, const char* b, const char* c) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a), KX3_NEW_STRING(b), KX3_NEW_STRING(c))
    jvalue args[3];
    args[0].l = texts[0].get();
    args[1].l = texts[1].get();
    args[2].l = texts[2].get();
    return flow.Return(invokeSetFilters("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", args));
}

int SimpleJNI::setFilters(const char* a, const char* b, int c) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a), KX3_NEW_STRING(b))
    jvalue args[3];
    args[0].l = texts[0].get();
    args[1].l = texts[1].get();
    args[2].i = c;
    return flow.Return(invokeSetFilters("(Ljava/lang/String;Ljava/lang/String;I)V", args));
}

int SimpleJNI::setFilters(const char* a, int b) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a))
    jvalue args[2];
    args[0].l = texts[0].get();
    args[1].i = b;
    return flow.Return(invokeSetFilters("(Ljava/lang/String;I)V", args));
}

int SimpleJNI::setFilters(const char* a, int b, int c) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a))
    jvalue args[3];
    args[0].l = texts[0].get();
    args[1].i = b;
    args[2].i = c;
    return flow.Return(invokeSetFilters("(Ljava/lang/String;II)V", args));
}

int SimpleJNI::setFilters(const char* a, long b, long c) {
    KX3_SETFILTERS_BEGIN(KX3_NEW_STRING(a))
    jvalue args[3];
    args[0].l = texts[0].get();
    args[1].j = static_cast<jlong>(b);
    args[2].j = static_cast<jlong>(c);
    return flow.Return(invokeSetFilters("(Ljava/lang/String;JJ)V", args));
}

int SimpleJNI::invokeSetupDB(bool withDisplaySettings, const char* instanceFile, const char* aggregateFile,
                             const char* dbType, const char* dbHost, const char* dbPort, const char* dbName,
                             const char* dbUser, const char* dbPassword) {
    static RAS1_EPB epbDB(KX3_SJNI_UNIT, "setupDB", ctbld00);
    static RAS1_EPB epbDBH(KX3_SJNI_UNIT, "setupDBH", ctbld00);
    RAS1_EPB& epb = withDisplaySettings ? epbDB : epbDBH;
    const char* method = withDisplaySettings ? "setupDB" : "setupDBH";
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    const char* values[8] = {instanceFile, aggregateFile, dbType, dbHost, dbPort, dbName, dbUser, dbPassword};
    LocalRef<jstring> texts[8];
    jvalue args[10];
    for (int i = 0; i < 8; ++i) {
        texts[i] = kx3_NewJavaString(env, values[i], epb, __LINE__);
        if (!texts[i]) {
            KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for %s of class <%s>", method, traceName());
            return flow.Return(0);
        }
        args[i].l = texts[i].get();
    }
    args[8].i = KX3_HoursDisplay;
    args[9].i = KX3_SummarizationInterval;
    if (!holdsRequest(epb, level)) return flow.Return(0);

    jmethodID& mid = withDisplaySettings ? _midSetupDB : _midSetupDBH;
    mid = env->GetMethodID(_pClass, method,
                           withDisplaySettings
                               ? "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                 "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II)I"
                               : "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                 "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I");
    if (mid == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get %s method id for class <%s> _pThreadEnv=%p", method, traceName(),
                        static_cast<void*>(env));
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    jint rc = env->CallIntMethodA(_pObject, mid, args);
    if (env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: exception occurred during %s for class <%s>", method, traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    if (rc != 0) {
        KX3_TRACE_ERROR("Error: %s call failed for class <%s>", method, traceName());
        return flow.Return(0);
    }
    return flow.Return(1);
}

int SimpleJNI::setupDB(const char* instanceFile, const char* aggregateFile, const char* dbType, const char* dbHost,
                       const char* dbPort, const char* dbName, const char* dbUser, const char* dbPassword) {
    return invokeSetupDB(true, instanceFile, aggregateFile, dbType, dbHost, dbPort, dbName, dbUser, dbPassword);
}

int SimpleJNI::setupDBH(const char* instanceFile, const char* aggregateFile, const char* dbType, const char* dbHost,
                        const char* dbPort, const char* dbName, const char* dbUser, const char* dbPassword) {
    return invokeSetupDB(false, instanceFile, aggregateFile, dbType, dbHost, dbPort, dbName, dbUser, dbPassword);
}

int SimpleJNI::makeRequest() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "makeRequest", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level) || !holdsRequest(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    _midMakeRequest = env->GetMethodID(_pClass, "makeRequest", "()I");
    if (_midMakeRequest == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get makeRequest method id for class <%s> _pThreadEnv=%p", traceName(),
                        static_cast<void*>(env));
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    jint rc = env->CallIntMethod(_pObject, _midMakeRequest);
    if (kx3_CheckException(env, epb, __LINE__, "Error: exception occurred during makeRequest")) return flow.Return(0);
    if (rc != 0) {
        KX3_TRACE_ERROR("Error: makeRequest call failed for class <%s>", traceName());
        return flow.Return(0);
    }
    return flow.Return(1);
}

int SimpleJNI::getNumberRows() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getNumberRows", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level) || !holdsRequest(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    _midGetNumberRows = env->GetMethodID(_pClass, "getNumberRows", "()I");
    if (_midGetNumberRows == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get getNumberRows method id for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    _numberRows = env->CallIntMethod(_pObject, _midGetNumberRows);
    if (kx3_CheckException(env, epb, __LINE__, "Error: exception occurred during getNumberRows")) {
        _numberRows = 0;
        return flow.Return(0);
    }
    // -1 is the classes' failure value; no other negative count means rows.
    if (_numberRows < 0) {
        KX3_TRACE_ERROR("Error: getNumberRows method failed for class <%s>", traceName());
        _numberRows = 0;
        return flow.Return(0);
    }
    KX3_TRACE_DETAIL("getNumberRows returned %d rows for class <%s>", _numberRows, traceName());
    return flow.Return(_numberRows);
}

void SimpleJNI::traceElementException(const char* method) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getElement", ctbld00);
    if (_elementExceptionTraced) {
        _pThreadEnv->ExceptionClear();
        return;
    }
    _elementExceptionTraced = true;
    unsigned level = RAS1_Sync(epb);
    KX3_TRACE_ERROR("Error: exception occurred during %s for class <%s>", method, traceName());
    kx3_DescribeAndClear(_pThreadEnv, epb, __LINE__);
}

// The element readers run once per cell: no trace unless Java throws, method
// ids resolved once per request, characters copied straight into the field.
void SimpleJNI::getElementString(char* dest, int width, int row, int column) {
    if (dest == nullptr || width <= 0) return;
    dest[0] = '\0';
    if (_pThreadEnv == nullptr || _pObject == nullptr || _midGetElementString == nullptr) {
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    JNIEnv* env = _pThreadEnv;
    LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(_pObject, _midGetElementString,
                                                                          static_cast<jint>(row),
                                                                          static_cast<jint>(column))));
    if (env->ExceptionCheck()) {
        traceElementException("getElementString");
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    if (!text) {
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    kx3_CopyJavaString(env, text.get(), dest, width);
}

int SimpleJNI::getElementInt(int row, int column) {
    if (_pThreadEnv == nullptr || _pObject == nullptr || _midGetElementInt == nullptr) return 0;
    JNIEnv* env = _pThreadEnv;
    jint value = env->CallIntMethod(_pObject, _midGetElementInt, static_cast<jint>(row), static_cast<jint>(column));
    if (env->ExceptionCheck()) {
        traceElementException("getElementInt");
        return 0;
    }
    return value;
}

int SimpleJNI::cleardataList() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "cleardataList", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level) || !holdsRequest(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    _midClearDataList = env->GetMethodID(_pClass, "cleardataList", "()I");
    if (_midClearDataList == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get cleardataList method id for class <%s> _pThreadEnv=%p", traceName(),
                        static_cast<void*>(env));
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    jint rc = env->CallIntMethod(_pObject, _midClearDataList);
    if (kx3_CheckException(env, epb, __LINE__, "Error: exception occurred during cleardataList"))
        return flow.Return(0);
    if (rc != 0) {
        KX3_TRACE_ERROR("Error: cleardataList call failed for class <%s>", traceName());
        return flow.Return(0);
    }
    releaseRequest();
    return flow.Return(1);
}

int SimpleJNI::printData() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "printData", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level) || !holdsRequest(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    _midPrintData = env->GetMethodID(_pClass, "printData", "()I");
    if (_midPrintData == nullptr || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to get printData method id for class <%s>", traceName());
        kx3_DescribeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    env->CallIntMethod(_pObject, _midPrintData);
    if (kx3_CheckException(env, epb, __LINE__, "Error: exception occurred during printData")) return flow.Return(0);
    return flow.Return(1);
}
