/*
 * Reaches the virtual machine the agent already created, from the test thread, through JNI.
 * Environment finds it with JNI_GetCreatedJavaVMs in the already loaded library and attaches the
 * thread if needed. Local frees each local reference at the end of its scope, and Failed prints
 * and clears a pending Java exception and turns it into a test failure. SetStatistics and
 * DefaultDisplayName chain these steps and stop at the first failure, returning false or an empty
 * string.
 */
#include "kx3javaside.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <jni.h>

namespace {

using GetCreatedVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);

// The test thread's environment in the virtual machine the agent created.
JNIEnv* Environment() {
    // RTLD_NOLOAD only finds a library already in the process, so no second virtual machine
    // library is loaded here; null means the agent has not loaded it.
    void* library = dlopen(KX3_TEST_LIBJVM, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        ADD_FAILURE() << "the virtual machine library is not loaded";
        return nullptr;
    }
    auto getCreated = reinterpret_cast<GetCreatedVMs>(dlsym(library, "JNI_GetCreatedJavaVMs"));
    // Closing drops only this handle's reference, so the function pointer stays valid while the
    // agent holds the library.
    dlclose(library);  // still held by the agent
    JavaVM* vm = nullptr;
    jsize count = 0;
    // At most one machine is asked for, and the count must be exactly 1.
    if (getCreated == nullptr || getCreated(&vm, 1, &count) != JNI_OK || count != 1) {
        ADD_FAILURE() << "no virtual machine";
        return nullptr;
    }
    JNIEnv* env = nullptr;
    // GetEnv succeeds when the thread is already attached. The thread is attached only when it
    // fails, and it then stays attached.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK &&
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        ADD_FAILURE() << "cannot attach the test thread";
        return nullptr;
    }
    return env;
}

// A local reference deleted at the end of its scope.
template <class T>
class Local {
public:
    Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ~Local() {
        // A null reference, such as one from a failed FindClass, is not deleted.
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
    }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    JNIEnv* env_;
    T ref_;
};

bool Failed(JNIEnv* env, const std::string& what) {
    // Every JNI call in this file is followed by this check, because further JNI calls are not
    // allowed while an exception is pending.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    ADD_FAILURE() << "Java exception in " << what;
    return true;
}

}  // namespace

namespace javaside {

bool SetStatistics(int requests, double secondsEach, bool failed) {
    JNIEnv* env = Environment();
    if (env == nullptr) return false;
    Local<jclass> statistics(env, env->FindClass("com/vorn/halden/kx3/RequestStatistics"));
    if (Failed(env, "FindClass RequestStatistics") || !statistics) return false;
    jmethodID reset = env->GetStaticMethodID(statistics.get(), "reset", "()V");
    if (Failed(env, "reset") || reset == nullptr) return false;
    jmethodID record = env->GetStaticMethodID(statistics.get(), "record", "(DZ)V");
    if (Failed(env, "record") || record == nullptr) return false;
    // reset comes first so the statistics hold only these requests; for example, 3 requests of 0.5
    // s each give three record(0.5, false) calls.
    env->CallStaticVoidMethod(statistics.get(), reset);
    if (Failed(env, "reset()")) return false;
    for (int i = 0; i < requests; ++i) {
        env->CallStaticVoidMethod(statistics.get(), record, static_cast<jdouble>(secondsEach),
                                  static_cast<jboolean>(failed ? JNI_TRUE : JNI_FALSE));
        if (Failed(env, "record()")) return false;
    }
    return true;
}

std::string DefaultDisplayName(const std::string& kind) {
    JNIEnv* env = Environment();
    if (env == nullptr) return "";
    const std::string className = "java/util/" + kind;
    Local<jclass> cls(env, env->FindClass(className.c_str()));
    if (Failed(env, className) || !cls) return "";
    // The method returns an instance of its own class; for kind Locale the signature is
    // ()Ljava/util/Locale;.
    jmethodID getDefault = env->GetStaticMethodID(cls.get(), "getDefault", ("()L" + className + ";").c_str());
    if (Failed(env, "getDefault") || getDefault == nullptr) return "";
    Local<jobject> value(env, env->CallStaticObjectMethod(cls.get(), getDefault));
    if (Failed(env, "getDefault()") || !value) return "";
    // The method is looked up on the class that kind names, since both java.util.Locale and
    // java.util.TimeZone declare a no-argument getDisplayName.
    jmethodID getDisplayName = env->GetMethodID(cls.get(), "getDisplayName", "()Ljava/lang/String;");
    if (Failed(env, "getDisplayName") || getDisplayName == nullptr) return "";
    Local<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(value.get(), getDisplayName)));
    if (Failed(env, "getDisplayName()") || !name) return "";
    const char* chars = env->GetStringUTFChars(name.get(), nullptr);
    if (chars == nullptr) {
        // Any pending exception is reported here; a null result without an exception adds no
        // failure.
        Failed(env, "GetStringUTFChars");
        return "";
    }
    std::string text(chars);
    // The text is copied before the release because chars is no longer valid afterwards.
    env->ReleaseStringUTFChars(name.get(), chars);
    return text;
}

}  // namespace javaside
