// Service calls of the bridge: the managed system name of a result row, the
// log worker's request statistics and start, message texts, Java system
// properties and the virtual machine's locale and time zone.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/kx3settings.h"
#include "jni/kx3jnicall.h"
#include "jni/kx3jnicheck.h"
#include "jni/kx3sjni.h"
#include "jni/kx3sjnitrace.h"
#include "util/kx3util.h"

namespace {

// Looked up by JNI slash notation in getStatProperties and startLogWorker.
constexpr const char* kLogWorkerClass = "com/vorn/halden/kx3/kx3LogWorker";
constexpr const char* kResourceClass = "com/vorn/halden/kx3/kx3Resource";
// dest must hold at least 1024 bytes, because a message of up to 1023 bytes is copied and then
// terminated at dest[length].
constexpr int kMaxMessageBytes = 1023;

// HeapText owns strings that are released with free, such as the calloc in copyWithoutPadding.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using HeapText = std::unique_ptr<char, FreeDeleter>;

// An input field without its trailing blanks; an absent field reads as empty.
HeapText copyWithoutPadding(char* field, int width) {
    // A one-byte zeroed allocation gives an empty string. If even that allocation fails, the null
    // HeapText makes getManagedSystemName report a string failure.
    if (field == nullptr || width <= 0) return HeapText(static_cast<char*>(std::calloc(1, 1)));
    return HeapText(KX3_NewCopyNoPad(field, width));
}

// Passwords never reach the trace.
const char* masked(const char* password) {
    // Any non-empty password shows as eight asterisks, so its length is not revealed either; a
    // null or empty password shows as nothing.
    return (password != nullptr && *password != '\0') ? "********" : "";
}

// Takes four Strings and returns a String; the helpers receive it with the kPlainTraces flag.
const kx3jni::RequestMethod kGetManagedSystemName{
    "getManagedSystemName",
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;",
    kx3jni::kPlainTraces};

}  // namespace

int SimpleJNI::getManagedSystemName(char* dest, int destWidth, char* a, int aWidth, char* b, int bWidth, char* c,
                                    int cWidth, char* d, int dWidth) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getManagedSystemName", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // Both the object and the class must be held, because the method is called on the request's
    // object.
    if (!hasEnvironment(epb, level) || !holdsRequest(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    // Looked up before the arguments are made and the destination blanked:
    // a missing method leaves the destination as it was.
    if (!kx3jni::lookUpRequestMethod(heldRequest(), kGetManagedSystemName, _midGetManagedSystemName, epb))
        return flow.Return(0);

    // Each input has its blanks trimmed first, so a field such as "abc" padded with two blanks
    // reaches Java as "abc".
    HeapText inputs[4] = {copyWithoutPadding(a, aWidth), copyWithoutPadding(b, bWidth), copyWithoutPadding(c, cWidth),
                          copyWithoutPadding(d, dWidth)};
    LocalRef<jstring> texts[4];
    jvalue args[4];
    for (int i = 0; i < 4; ++i) {
        // A null copy leaves texts[i] empty, which the check below reports as a string failure.
        if (inputs[i]) texts[i] = kx3jni::newJavaString(env, inputs[i].get(), epb, __LINE__);
        if (!texts[i]) {
            KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for getManagedSystemName of class <%s>", traceName());
            return flow.Return(0);
        }
        args[i].l = texts[i].get();
    }

    // Blanked and then terminated at position 0, so a failed call leaves dest reading as an empty
    // string.
    if (dest != nullptr && destWidth > 0) {
        std::memset(dest, ' ', static_cast<size_t>(destWidth));
        dest[0] = '\0';
    }
    jvalue result;
    if (!kx3jni::callRequestMethod(heldRequest(), kGetManagedSystemName, _midGetManagedSystemName, args, &result,
                                   epb)) {
        return flow.Return(0);
    }
    // The result's local reference is freed on return.
    LocalRef<jstring> name(env, static_cast<jstring>(result.l));
    if (dest != nullptr && destWidth > 0) {
        // A null name blanks the whole field, overwriting the terminator, and the method still
        // returns 1.
        if (name) {
            kx3jni::copyJavaString(env, name.get(), dest, destWidth);
        } else {
            std::memset(dest, ' ', static_cast<size_t>(destWidth));
        }
    }
    return flow.Return(1);
}

// A null stats pointer or a missing class returns 1; the other failures return 0.
int SimpleJNI::getStatProperties(STAT_PROPERTIES* stats) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getStatProperties", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (kx3jni::argumentMissing(stats, epb, level, "Error: Invalid argument")) return flow.Return(1);
    if (!hasEnvironment(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    LocalRef<jclass> worker =
        kx3jni::lookUpClass(env, kLogWorkerClass, epb, __LINE__, "Error: Unable to find kx3LogWorker");
    if (!worker) return flow.Return(1);
    struct Getter {
        const char* name;
        const char* signature;
        jmethodID mid;
    };
    // The array order fixes the indices used by the four calls below.
    Getter getters[4] = {{"getErrorCt", "()I", nullptr},
                         {"getRequestCt", "()I", nullptr},
                         {"getAvgResponseTime", "()D", nullptr},
                         {"getRequestVolume", "()D", nullptr}};
    for (Getter& getter : getters) {
        getter.mid =
            kx3jni::lookUpMethod(env, worker.get(), kx3jni::MethodKind::kStatic, getter.name, getter.signature, epb,
                                 __LINE__, "Error: Unable to get %s method id for kx3LogWorker", getter.name);
        if (getter.mid == nullptr) return flow.Return(0);
    }
    // The values are read into a copy and written back only after all four calls succeed, so a
    // failure leaves *stats unchanged.
    STAT_PROPERTIES read = *stats;
    read.errorCt = env->CallStaticIntMethod(worker.get(), getters[0].mid);
    // Each call's exception is checked before the next JNI call, as "-Xcheck:jni" requires.
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred")) return flow.Return(0);
    read.requestCt = env->CallStaticIntMethod(worker.get(), getters[1].mid);
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred")) return flow.Return(0);
    read.avgResponseTime = env->CallStaticDoubleMethod(worker.get(), getters[2].mid);
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred")) return flow.Return(0);
    read.requestVolume = env->CallStaticDoubleMethod(worker.get(), getters[3].mid);
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred")) return flow.Return(0);
    *stats = read;
    return flow.Return(1);
}

int SimpleJNI::getMessageText(const char* key, char* dest) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getMessageText", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // A null key returns 1, while a null dest returns 0.
    if (kx3jni::argumentMissing(key, epb, level, "Error: Invalid argument")) return flow.Return(1);
    if (kx3jni::argumentMissing(dest, epb, level, "Error: Invalid argument")) return flow.Return(0);
    if (!hasEnvironment(epb, level)) return flow.Return(0);
    JNIEnv* env = _pThreadEnv;
    LocalRef<jclass> resourceClass =
        kx3jni::lookUpClass(env, kResourceClass, epb, __LINE__, "Error: Unable to find kx3Resource");
    if (!resourceClass) return flow.Return(1);
    jmethodID constructor =
        kx3jni::lookUpMethod(env, resourceClass.get(), kx3jni::MethodKind::kInstance, "<init>", "()V", epb, __LINE__,
                             "Error: Unable to get constructor method id for kx3Resource");
    if (constructor == nullptr) return flow.Return(0);
    // A new resource object is made on every call.
    LocalRef<jobject> resource(env, env->NewObject(resourceClass.get(), constructor));
    // Both a null object and a pending exception count as failure.
    if (!resource || env->ExceptionCheck()) {
        KX3_TRACE_ERROR("Error: Failed to create class object for kx3Resource");
        kx3jni::describeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    jmethodID lookup = kx3jni::lookUpMethod(env, resourceClass.get(), kx3jni::MethodKind::kInstance, "getMessageText",
                                            "(Ljava/lang/String;)Ljava/lang/String;", epb, __LINE__,
                                            "Error: Unable to get getTextMessage method id for kx3Resource");
    if (lookup == nullptr) return flow.Return(0);
    LocalRef<jstring> keyText = kx3jni::newJavaString(env, key, epb, __LINE__);
    if (!keyText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for key <%s>", key);
        return flow.Return(0);
    }
    LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(resource.get(), lookup, keyText.get())));
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred")) return flow.Return(0);
    // A null result without an exception means the key had no text.
    if (!text) {
        KX3_TRACE_ERROR("Error: no Resource Bundle for <%s>", key);
        return flow.Return(0);
    }
    UtfChars chars(env, text.get());
    if (!chars) {
        KX3_TRACE_ERROR("Error: Unable to get the characters of the message for <%s>", key);
        kx3jni::describeAndClear(env, epb, __LINE__);
        return flow.Return(0);
    }
    KX3_TRACE_DETAIL("Message for <%s> was <%s>", key, chars.get());
    // The length is in modified-UTF-8 bytes, without the terminator. For example, 1023 bytes are
    // copied and terminated at dest[1023], while 1024 bytes are rejected with dest left untouched.
    jsize length = env->GetStringUTFLength(text.get());
    if (length > kMaxMessageBytes) {
        KX3_TRACE_ERROR("Error: Max message text size exceeded for <%s>", key);
        return flow.Return(0);
    }
    std::memcpy(dest, chars.get(), static_cast<size_t>(length));
    dest[length] = '\0';
    return flow.Return(1);
}

// Static: it works on the env it is given rather than on a bridge's own thread environment.
int SimpleJNI::startLogWorker(JNIEnv* env) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "startLogWorker", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    // Both passwords pass through masked before they reach the trace.
    KX3_TRACE_DETAIL(
        "KX3_MsgFileName<%s> KX3_OSTR_URL<%s> KX3_LoginName<%s> KX3_Password<%s> KX3_keyStoreFileName<%s> "
        "KX3_keyStoreFilePwd<%s> KX3_MsgLog_Exp_Days=%d KX3_MsgLog_Max_Msgs=%d",
        KX3_MsgFileName, KX3_OSTR_URL, KX3_LoginName, masked(KX3_Password), KX3_keyStoreFileName,
        masked(KX3_keyStoreFilePwd), KX3_MsgLog_Exp_Days, KX3_MsgLog_Max_Msgs);
    // A null env returns 1, the same as the other cases that end start-up.
    if (kx3jni::argumentMissing(env, epb, level, "Error: Unable to find kx3LogWorker")) return flow.Return(1);
    LocalRef<jclass> worker =
        kx3jni::lookUpClass(env, kLogWorkerClass, epb, __LINE__, "Error: Unable to find kx3LogWorker");
    if (!worker) return flow.Return(1);
    jmethodID getInstance = kx3jni::lookUpMethod(
        env, worker.get(), kx3jni::MethodKind::kStatic, "getInstance",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
        "Ljava/lang/String;II)Ljava/lang/Object;",
        epb, __LINE__, "Error: Unable to get getInstance method id for kx3LogWorker");
    if (getInstance == nullptr) return flow.Return(0);
    // Six strings in signature order, followed by the two ints in the call below.
    const char* values[6] = {KX3_MsgFileName, KX3_OSTR_URL,         KX3_LoginName,
                             KX3_Password,    KX3_keyStoreFileName, KX3_keyStoreFilePwd};
    LocalRef<jstring> texts[6];
    for (int i = 0; i < 6; ++i) {
        texts[i] = kx3jni::newJavaString(env, values[i], epb, __LINE__);
        if (!texts[i]) {
            KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for kx3LogWorker");
            return flow.Return(0);
        }
    }
    LocalRef<jobject> instance(
        env,
        env->CallStaticObjectMethod(worker.get(), getInstance, texts[0].get(), texts[1].get(), texts[2].get(),
                                    texts[3].get(), texts[4].get(), texts[5].get(),
                                    static_cast<jint>(KX3_MsgLog_Exp_Days), static_cast<jint>(KX3_MsgLog_Max_Msgs)));
    // A start that threw must end start-up, so the exception is looked at
    // before the missing result, which alone lets the agent run on.
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred instantiating kx3LogWorker"))
        return flow.Return(1);
    // A null instance without an exception returns 0, the same value as success.
    if (!instance) {
        KX3_TRACE_ERROR("Error: Failed to create class object for kx3LogWorker");
        return flow.Return(0);
    }
    return flow.Return(0);
}

// Returns 0 only when the property is found and traced; every failure returns 1.
int SimpleJNI::printJavaSystemProperty(const char* name) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "printJavaSystemProperty", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(1);
    JNIEnv* env = _pThreadEnv;
    LocalRef<jclass> systemClass =
        kx3jni::lookUpClass(env, "java/lang/System", epb, __LINE__, "Error: Unable to find java.lang.System");
    if (!systemClass) return flow.Return(1);
    jmethodID getProperty = kx3jni::lookUpMethod(env, systemClass.get(), kx3jni::MethodKind::kStatic, "getProperty",
                                                 "(Ljava/lang/String;)Ljava/lang/String;", epb, __LINE__,
                                                 "Error: Failed to get getProperty method id");
    if (getProperty == nullptr) return flow.Return(1);
    LocalRef<jstring> nameText = kx3jni::newJavaString(env, name, epb, __LINE__);
    if (!nameText) {
        KX3_TRACE_ERROR("Error: Failed to get NewStringUTF for system property <%s>", name != nullptr ? name : "");
        return flow.Return(1);
    }
    LocalRef<jstring> value(
        env, static_cast<jstring>(env->CallStaticObjectMethod(systemClass.get(), getProperty, nameText.get())));
    // The exception is checked before the null result, so a throw is not misreported as a missing
    // property.
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred during getProperty")) return flow.Return(1);
    if (!value) {
        KX3_TRACE_ERROR("Error: no system property for <%s>", name);
        return flow.Return(1);
    }
    UtfChars chars(env, value.get());
    if (!chars) {
        kx3jni::describeAndClear(env, epb, __LINE__);
        return flow.Return(1);
    }
    KX3_TRACE_DETAIL("System Property for <%s> was <%s>", name, chars.get());
    return flow.Return(0);
}

namespace {

// Copies the default Locale's or TimeZone's display name: the first
// min(width, n) bytes, no terminator. False after the one error trace.
bool copyDefaultDisplayName(JNIEnv* env, RAS1_EPB& epb, unsigned level, const char* kind, char* dest, int width) {
    // For example, kind "Locale" gives "java/util/Locale" and "()Ljava/util/Locale;".
    std::string className = std::string("java/util/") + kind;
    std::string defaultSignature = std::string("()Ljava/util/") + kind + ";";
    LocalRef<jclass> cls =
        kx3jni::lookUpClass(env, className.c_str(), epb, __LINE__, "Error: Unable to find java.util.%s", kind);
    if (!cls) return false;
    jmethodID getDefault =
        kx3jni::lookUpMethod(env, cls.get(), kx3jni::MethodKind::kStatic, "getDefault", defaultSignature.c_str(), epb,
                             __LINE__, "Error: Failed to get %s::getDefault method id", kind);
    if (getDefault == nullptr) return false;
    // getDefault is static, while getDisplayName is then called on the object it returns.
    LocalRef<jobject> value(env, env->CallStaticObjectMethod(cls.get(), getDefault));
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred during %s::getDefault", kind)) return false;
    if (!value) {
        KX3_TRACE_ERROR("Error: Call failed to get %s::getDefault, no object returned.", kind);
        return false;
    }
    jmethodID getDisplayName =
        kx3jni::lookUpMethod(env, cls.get(), kx3jni::MethodKind::kInstance, "getDisplayName", "()Ljava/lang/String;",
                             epb, __LINE__, "Error: Failed to get %s::getDisplayName method id", kind);
    if (getDisplayName == nullptr) return false;
    LocalRef<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(value.get(), getDisplayName)));
    if (kx3jni::threw(env, epb, __LINE__, "Error: exception occurred during %s::getDisplayName", kind)) return false;
    UtfChars chars(env, name.get());
    if (!chars) {
        KX3_TRACE_ERROR("Error: %s display name not returned", kind);
        kx3jni::describeAndClear(env, epb, __LINE__);
        return false;
    }
    KX3_TRACE_DETAIL("Local %s Display was <%s>", kind, chars.get());
    if (dest != nullptr && width > 0) {
        // Copies min(n, width) bytes. With n = 5 and width = 8, five bytes are copied and the last
        // three are left as they were.
        jsize n = env->GetStringUTFLength(name.get());
        std::memcpy(dest, chars.get(), static_cast<size_t>(n < width ? n : width));
    }
    return true;
}

}  // namespace

// Always returns 1: the environment check returns 1, and the outcome of the two copies is not
// passed on.
int SimpleJNI::getLocale(char* locale, int localeWidth, char* timeZone, int timeZoneWidth) {
    static RAS1_EPB epb(KX3_SJNI_UNIT, "getLocale", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    if (!hasEnvironment(epb, level)) return flow.Return(1);
    // The time zone is tried only if the locale was copied, so a locale failure leaves timeZone
    // untouched.
    if (copyDefaultDisplayName(_pThreadEnv, epb, level, "Locale", locale, localeWidth))
        copyDefaultDisplayName(_pThreadEnv, epb, level, "TimeZone", timeZone, timeZoneWidth);
    return flow.Return(1);
}
