// One data request through a data-access class: find and construct it, hand
// it the key store, filters or database settings, run it, read its result
// cell by cell into fixed-width fields and release it.
//
// Under "-Xcheck:jni" every call into Java must be followed by an exception
// check before the next JNI call, so each call here is checked, including the
// ones whose failure is otherwise told by their result.
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/kx3settings.h"
#include "jni/kx3jnicall.h"
#include "jni/kx3jnicheck.h"
#include "jni/kx3sjni.h"
#include "jni/kx3sjnitrace.h"

namespace {

using kx3jni::kExceptionNamesClass;
using kx3jni::kLookupNamesEnvironment;
using kx3jni::kNonZeroResultFails;
using kx3jni::kPlainTraces;
using kx3jni::RequestMethod;

// The methods of the data-access class, as their failures are traced.
const RequestMethod kSetupJKS{"setupJKS", "(Ljava/lang/String;Ljava/lang/String;)I",
                              kExceptionNamesClass | kNonZeroResultFails, "setupJSK"};
// The signature must match the row and column ints that getElementInt passes straight to
// CallIntMethod, since this entry is used only to resolve the method id once per request.
const RequestMethod kGetElementInt{"getElementInt", "(II)I", kPlainTraces};
const RequestMethod kGetElementString{"getElementString", "(II)Ljava/lang/String;", kPlainTraces};
// Eight strings and then two ints: invokeSetupDB fills the two ints from KX3_HoursDisplay and
// KX3_SummarizationInterval after the strings.
const RequestMethod kSetupDB{"setupDB",
                             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                             "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II)I",
                             kLookupNamesEnvironment | kExceptionNamesClass | kNonZeroResultFails};
// The same eight strings as setupDB, in the same order, with no trailing ints.
const RequestMethod kSetupDBH{"setupDBH",
                              "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                              "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I",
                              kLookupNamesEnvironment | kExceptionNamesClass | kNonZeroResultFails};
// Takes no arguments, so makeRequest calls it with a null argument array and does not read its
// result.
const RequestMethod kMakeRequest{"makeRequest", "()I", kLookupNamesEnvironment | kNonZeroResultFails};
// Its int result is read back by getNumberRows, which counts any negative value as failure.
const RequestMethod kGetNumberRows{"getNumberRows", "()I", kPlainTraces};
// The Java name is spelled with a lower-case "d" and must stay so for the lookup to find it. Once
// it succeeds, cleardataList releases the held class and object.
const RequestMethod kClearDataList{"cleardataList", "()I", kLookupNamesEnvironment | kNonZeroResultFails};
const RequestMethod kPrintData{"printData", "()I", kPlainTraces};

// Sets only the i member, so an int can sit in setFiltersWith's jvalue list; an "I" in the
// signature reads exactly that member.
jvalue intValue(jint value) {
    jvalue v;
    v.i = value;
    return v;
}

// Sets the j member, which a "J" in the signature reads; a C long is widened or kept as a jlong.
jvalue longValue(jlong value) {
    jvalue v;
    v.j = value;
    return v;
}

}  // namespace

// Borrows the class and object through get() without taking ownership. It is built anew on each
// call, so it always reflects the current _pClass and _pObject.
kx3jni::HeldRequest SimpleJNI::heldRequest() const {
    return kx3jni::HeldRequest{_pThreadEnv, _pClass.get(), _pObject.get(), traceName()};
}

// mid is a reference to one of the _mid members, so the id found by the lookup is stored in this
// bridge and can be reused.
bool SimpleJNI::callHeldObject(RAS1_EPB& epb, unsigned level, const RequestMethod& method, jmethodID& mid,
                               const jvalue* args, jvalue* result) {
    // The checks short-circuit in order: environment, then held request, then method lookup, and
    // the call runs only if all three pass.
    if (!hasEnvironment(epb, level) || !holdsRequest(epb, level)) return false;
    return kx3jni::lookUpRequestMethod(heldRequest(), method, mid, epb) &&
           kx3jni::callRequestMethod(heldRequest(), method, mid, args, result, epb);
}

// Runs the request's fixed set-up from the global settings; the filters or database settings are
// passed in by separate calls afterwards.
int SimpleJNI::setUpRequest(const char* className) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setUpRequest", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // A null class name fails here, before any JNI work is done.
    if (kx3jni::argumentMissing(className, epb, level, "Error: No classname specified")) return flow.Return(0);
    // The && chain stops at the first step that returns 0. For example, a failed constructClass
    // means setupJSK and both element lookups never run, and 0 is returned.
    int ok = findClass(className) && constructClass(className, KX3_OSTR_URL, KX3_LoginName, KX3_Password) &&
             setupJSK(KX3_keyStoreFileName, KX3_keyStoreFilePwd) && getMethodIdElementInt() &&
             getMethodIdElementString();
    return flow.Return(ok ? 1 : 0);
}

// Stores both the class name copy and the found class in members for the rest of the request.
int SimpleJNI::findClass(const char* className) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "findClass", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // The argument check comes before the environment check, so a null name is reported even on a
    // thread without an environment.
    if (kx3jni::argumentMissing(className, epb, level, "Error: No classname specified")) return flow.Return(0);
    if (!hasEnvironment(epb, level)) return flow.Return(0);

    // A new request replaces whatever an abandoned one still holds: the
    // thread may never detach, so nothing may be left to the detach.
    releaseRequest();
    // calloc zeroes length + 1 bytes and memcpy copies only length of them, so the terminator is
    // already in place. For "a/B", 4 bytes are allocated, 3 are copied, and byte 3 stays 0.
    size_t length = std::strlen(className);
    _className = static_cast<char*>(std::calloc(length + 1, 1));
    // releaseRequest has already run by this point, so a failed allocation leaves no request held.
    if (_className == nullptr) {
        KX3_TRACE_ERROR("Error: Unable to get storage for class name %s", className);
        return flow.Return(0);
    }
    std::memcpy(_className, className, length);
    KX3_TRACE_DETAIL("_className<%s> len=%d _pThreadEnv=%p", _className, static_cast<int>(length),
                     static_cast<void*>(_pThreadEnv));

    // The LocalRef takes the class reference; a null result makes findClass return 0.
    _pClass =
        kx3jni::lookUpClass(_pThreadEnv, _className, epb, __LINE__, "Error: Unable to find class <%s>", _className);
    return flow.Return(_pClass ? 1 : 0);
}

// className is only checked for null here; the class used is the one findClass stored in _pClass.
int SimpleJNI::constructClass(const char* className, const char* url, const char* login, const char* password) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "constructClass", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    // All three Java strings are made before className and _pClass are checked, and each is
    // released by its LocalRef on any early return.
    LocalRef<jstring> urlText = kx3jni::newJavaString(env, url, epb, __LINE__);
    if (!urlText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for URL <%s>", url != nullptr ? url : "");
        return flow.Return(0);
    }
    LocalRef<jstring> loginText = kx3jni::newJavaString(env, login, epb, __LINE__);
    if (!loginText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for login <%s>", login != nullptr ? login : "");
        return flow.Return(0);
    }
    LocalRef<jstring> passwordText = kx3jni::newJavaString(env, password, epb, __LINE__);
    if (!passwordText) {
        // Unlike the URL and login, the password's value is not written to the trace.
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for password.");
        return flow.Return(0);
    }
    if (className == nullptr) return flow.Return(0);
    if (!_pClass) {
        KX3_TRACE_ERROR("Error: invalid class instance.");
        return flow.Return(0);
    }

    // The constructor signature takes three Strings in the order url, login, password, which
    // matches the NewObject arguments below.
    _midConstructor = kx3jni::lookUpMethod(env, _pClass.get(), kx3jni::MethodKind::kInstance, "<init>",
                                           "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", epb, __LINE__,
                                           "Error: Unable to get constructor method id for class <%s>", traceName());
    if (_midConstructor == nullptr) return flow.Return(0);
    // The new object is wrapped at once so its local reference is freed unless it is moved into
    // _pObject.
    LocalRef<jobject> object(
        env, env->NewObject(_pClass.get(), _midConstructor, urlText.get(), loginText.get(), passwordText.get()));
    if (!object) {
        KX3_TRACE_ERROR("Error: Failed to create class object for class <%s>", traceName());
        // The pending exception is cleared so that the next JNI call is not made with an exception
        // outstanding.
        kx3jni::describeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    // An exception beside a made object is described, and the object used.
    kx3jni::describeAndClear(env, epb, __LINE__);
    // Ownership passes to the member; findClass's releaseRequest has already dropped any earlier
    // object.
    _pObject = std::move(object);
    return flow.Return(1);
}

// The method name here differs from the Java method setupJKS, whose RequestMethod entry carries
// this spelling as its fourth field.
int SimpleJNI::setupJSK(const char* keyStoreFile, const char* keyStorePassword) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setupJSK", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    // Both strings are made before either is checked, so one failure reports both together.
    LocalRef<jstring> fileText = kx3jni::newJavaString(_pThreadEnv, keyStoreFile, epb, __LINE__);
    LocalRef<jstring> passwordText = kx3jni::newJavaString(_pThreadEnv, keyStorePassword, epb, __LINE__);
    if (!fileText || !passwordText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for key store of class <%s>", traceName());
        return flow.Return(0);
    }
    // The file comes first and the password second, matching the two String parameters of
    // kSetupJKS.
    jvalue args[2];
    args[0].l = fileText.get();
    args[1].l = passwordText.get();
    return flow.Return(callHeldObject(epb, level, kSetupJKS, _midSetupJKS, args) ? 1 : 0);
}

// Only the class is needed to resolve a method id, so unlike callHeldObject this does not require
// a constructed object. The caller's epb makes the trace appear under the caller's name.
int SimpleJNI::lookUpElementReader(RAS1_EPB& epb, const RequestMethod& method, jmethodID& mid) {
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    if (!_pClass) {
        KX3_TRACE_ERROR("Error: invalid class instance.");
        return flow.Return(0);
    }
    return flow.Return(kx3jni::lookUpRequestMethod(heldRequest(), method, mid, epb) ? 1 : 0);
}

int SimpleJNI::getMethodIdElementInt() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getMethodIdElementInt", ctbld00);
    return lookUpElementReader(epb, kGetElementInt, _midGetElementInt);
}

int SimpleJNI::getMethodIdElementString() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getMethodIdElementString", ctbld00);
    return lookUpElementReader(epb, kGetElementString, _midGetElementString);
}

// Every overload shares this trace point and the _midSetFilters member, whatever its signature.
int SimpleJNI::setFiltersWith(const char* signature, std::initializer_list<const char*> texts,
                              std::initializer_list<jvalue> numbers) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "setFilters", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    // Every string is made before any is checked, and all must exist.
    std::vector<LocalRef<jstring>> strings;
    std::vector<jvalue> args;
    for (const char* text : texts) {
        strings.push_back(kx3jni::newJavaString(_pThreadEnv, text, epb, __LINE__));
        args.emplace_back();
        // A later push_back may move the LocalRef objects, but the jobject handle value stays the
        // same, so entries already in args remain valid.
        args.back().l = strings.back().get();
    }
    for (const LocalRef<jstring>& text : strings) {
        if (!text) {
            KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for filter for class <%s>", traceName());
            return flow.Return(0);
        }
    }
    // The numbers follow the strings, as the signatures require. For example, setFilters("x", 3,
    // 7) gives args = {l:"x", i:3, i:7} for "(Ljava/lang/String;II)V".
    args.insert(args.end(), numbers.begin(), numbers.end());
    // Built per call because the signature varies. The flag has no kNonZeroResultFails because
    // every setFilters signature returns void.
    const RequestMethod method{"setFilters", signature, kExceptionNamesClass};
    return flow.Return(callHeldObject(epb, level, method, _midSetFilters, args.data()) ? 1 : 0);
}

int SimpleJNI::setFilters(const char* a) {
    return setFiltersWith("(Ljava/lang/String;)V", {a});
}

int SimpleJNI::setFilters(const char* a, const char* b) {
    return setFiltersWith("(Ljava/lang/String;Ljava/lang/String;)V", {a, b});
}

int SimpleJNI::setFilters(const char* a, const char* b, const char* c) {
    return setFiltersWith("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", {a, b, c});
}

// The two strings come first and then the int, as in "(Ljava/lang/String;Ljava/lang/String;I)V".
int SimpleJNI::setFilters(const char* a, const char* b, int c) {
    return setFiltersWith("(Ljava/lang/String;Ljava/lang/String;I)V", {a, b}, {intValue(c)});
}

int SimpleJNI::setFilters(const char* a, int b) {
    return setFiltersWith("(Ljava/lang/String;I)V", {a}, {intValue(b)});
}

int SimpleJNI::setFilters(const char* a, int b, int c) {
    return setFiltersWith("(Ljava/lang/String;II)V", {a}, {intValue(b), intValue(c)});
}

// The C longs are passed as jlong to match the "JJ" in the signature.
int SimpleJNI::setFilters(const char* a, long b, long c) {
    return setFiltersWith("(Ljava/lang/String;JJ)V", {a}, {longValue(b), longValue(c)});
}

// The flag selects three things together: the trace point, the method description and the method
// id member that is filled.
int SimpleJNI::invokeSetupDB(bool withDisplaySettings, const char* instanceFile, const char* aggregateFile,
                             const char* dbType, const char* dbHost, const char* dbPort, const char* dbName,
                             const char* dbUser, const char* dbPassword) {
    static RAS1_EPB epbDB(KX3_SJNI_UNIT, "setupDB", ctbld00);
    static RAS1_EPB epbDBH(KX3_SJNI_UNIT, "setupDBH", ctbld00);
    // true selects setupDB and false selects setupDBH.
    RAS1_EPB& epb = withDisplaySettings ? epbDB : epbDBH;
    const RequestMethod& method = withDisplaySettings ? kSetupDB : kSetupDBH;
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(0);
    // The array order is the Java parameter order that both signatures share.
    const char* values[8] = {instanceFile, aggregateFile, dbType, dbHost, dbPort, dbName, dbUser, dbPassword};
    LocalRef<jstring> texts[8];
    jvalue args[10];
    // The loop stops at the first string that cannot be made; the strings already made are freed
    // by their LocalRef destructors.
    for (int i = 0; i < 8; ++i) {
        texts[i] = kx3jni::newJavaString(_pThreadEnv, values[i], epb, __LINE__);
        if (!texts[i]) {
            KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for %s of class <%s>", method.name, traceName());
            return flow.Return(0);
        }
        args[i].l = texts[i].get();
    }
    // setupDBH's signature takes the eight strings only.
    args[8].i = KX3_HoursDisplay;
    args[9].i = KX3_SummarizationInterval;
    // A reference, so the looked-up id is kept in the member that matches the chosen method.
    jmethodID& mid = withDisplaySettings ? _midSetupDB : _midSetupDBH;
    return flow.Return(callHeldObject(epb, level, method, mid, args) ? 1 : 0);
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
    return flow.Return(callHeldObject(epb, level, kMakeRequest, _midMakeRequest) ? 1 : 0);
}

// Both a failed call and a result of zero rows return 0, so the caller cannot tell them apart from
// the return value alone.
int SimpleJNI::getNumberRows() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getNumberRows", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    jvalue count;
    // A failed call leaves _numberRows at 0, so no stale count from an earlier request survives.
    if (!callHeldObject(epb, level, kGetNumberRows, _midGetNumberRows, nullptr, &count)) {
        _numberRows = 0;
        return flow.Return(0);
    }
    // -1 is the classes' failure value; no other negative count means rows.
    _numberRows = count.i >= 0 ? count.i : 0;
    if (count.i < 0) {
        KX3_TRACE_ERROR("Error: getNumberRows method failed for class <%s>", traceName());
        return flow.Return(0);
    }
    KX3_TRACE_DETAIL("getNumberRows returned %d rows for class <%s>", _numberRows, traceName());
    return flow.Return(_numberRows);
}

// Only the first exception of a request is traced in full; later ones are only cleared, because a
// per-cell trace could flood the log. The exception must still be cleared, since the next JNI call
// cannot be made with one pending.
void SimpleJNI::traceElementException(const char* method) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getElement", ctbld00);
    if (_elementExceptionTraced) {
        _pThreadEnv->ExceptionClear();
        return;
    }
    _elementExceptionTraced = true;
    kx3jni::threw(_pThreadEnv, epb, __LINE__, "Error: exception occurred during %s for class <%s>", method,
                  traceName());
}

// The element readers run once per cell: no trace unless Java throws, method
// ids resolved once per request, characters copied straight into the field.
void SimpleJNI::getElementString(char* dest, int width, int row, int column) {
    // With no usable field, nothing is written at all.
    if (dest == nullptr || width <= 0) return;
    dest[0] = '\0';
    // Without an environment, an object or the method id, the field is left as all blanks.
    if (_pThreadEnv == nullptr || !_pObject || _midGetElementString == nullptr) {
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    JNIEnv* env = _pThreadEnv;
    // The local reference is freed after every cell. On an attached native thread, local
    // references would otherwise pile up until the thread detaches.
    LocalRef<jstring> text(
        env, static_cast<jstring>(env->CallObjectMethod(_pObject.get(), _midGetElementString, static_cast<jint>(row),
                                                        static_cast<jint>(column))));
    // The exception is checked before the result is looked at; after an exception the field is
    // blanked.
    if (env->ExceptionCheck()) {
        traceElementException("getElementString");
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    // A null Java string reads as a blank field.
    if (!text) {
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    kx3jni::copyJavaString(env, text.get(), dest, width);
}

// Missing state and a Java exception both return 0, the same value as a real 0 cell.
int SimpleJNI::getElementInt(int row, int column) {
    if (_pThreadEnv == nullptr || !_pObject || _midGetElementInt == nullptr) return 0;
    JNIEnv* env = _pThreadEnv;
    jint value =
        env->CallIntMethod(_pObject.get(), _midGetElementInt, static_cast<jint>(row), static_cast<jint>(column));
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

    // The request is released only after a successful clear. On failure the class and object stay
    // held until the next findClass releases them.
    if (!callHeldObject(epb, level, kClearDataList, _midClearDataList)) return flow.Return(0);
    releaseRequest();
    return flow.Return(1);
}

int SimpleJNI::printData() {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "printData", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    // Its result says nothing the trace does not.
    return flow.Return(callHeldObject(epb, level, kPrintData, _midPrintData) ? 1 : 0);
}
