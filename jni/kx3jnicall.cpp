// Checked lookups and calls of the bridge.
#include "jni/kx3jnicall.h"

#include <cstdarg>
#include <cstring>

#include "jni/kx3jnicheck.h"

namespace kx3jni {

namespace {

// The caller's message at error level, then the pending exception described
// and cleared.
void traceFailure(JNIEnv* env, RAS1_EPB& epb, int line, const char* format, va_list args) {
    // The caller's message is traced first; describeAndClear clears the exception even when error
    // tracing is off, so it never stays pending.
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Format(epb, line, format, args);
    describeAndClear(env, epb, line);
}

// The return type in a method signature: 'V', 'I', 'L' ...
char returnType(const char* signature) {
    // The character after ')' is the return type: "(I)Ljava/lang/String;" gives 'L' and "()V"
    // gives 'V'; a signature without ')' is taken as void.
    const char* close = std::strchr(signature, ')');
    return close != nullptr ? close[1] : 'V';
}

}  // namespace

LocalRef<jclass> lookUpClass(JNIEnv* env, const char* name, RAS1_EPB& epb, int line, const char* format, ...) {
    LocalRef<jclass> found(env, env->FindClass(name));
    // A class found while an exception is still pending counts as a failure; the reference found
    // is deleted when the guard goes out of scope.
    if (found && !env->ExceptionCheck()) return found;
    va_list args;
    va_start(args, format);
    traceFailure(env, epb, line, format, args);
    va_end(args);
    return LocalRef<jclass>();
}

jmethodID lookUpMethod(JNIEnv* env, jclass cls, MethodKind kind, const char* name, const char* signature, RAS1_EPB& epb,
                       int line, const char* format, ...) {
    jmethodID mid = kind == MethodKind::kStatic ? env->GetStaticMethodID(cls, name, signature)
                                                : env->GetMethodID(cls, name, signature);
    // A lookup that left an exception pending failed, whatever it returned.
    if (mid != nullptr && !env->ExceptionCheck()) return mid;
    va_list args;
    va_start(args, format);
    traceFailure(env, epb, line, format, args);
    va_end(args);
    return nullptr;
}

bool threw(JNIEnv* env, RAS1_EPB& epb, int line, const char* format, ...) {
    if (!env->ExceptionCheck()) return false;
    va_list args;
    va_start(args, format);
    traceFailure(env, epb, line, format, args);
    va_end(args);
    return true;
}

bool lookUpRequestMethod(const HeldRequest& held, const RequestMethod& method, jmethodID& mid, RAS1_EPB& epb) {
    if (method.trace & kLookupNamesEnvironment) {
        mid = lookUpMethod(held.env, held.cls, MethodKind::kInstance, method.name, method.signature, epb, __LINE__,
                           "Error: Failed to get %s method id for class <%s> _pThreadEnv=%p", method.tracedName,
                           held.className, static_cast<void*>(held.env));
    } else {
        mid = lookUpMethod(held.env, held.cls, MethodKind::kInstance, method.name, method.signature, epb, __LINE__,
                           "Error: Failed to get %s method id for class <%s>", method.tracedName, held.className);
    }
    return mid != nullptr;
}

bool callRequestMethod(const HeldRequest& held, const RequestMethod& method, jmethodID mid, const jvalue* args,
                       jvalue* result, RAS1_EPB& epb) {
    JNIEnv* env = held.env;
    const jvalue none[1] = {};
    // With no arguments the ...A call still gets a valid array pointer, here a zeroed one-element
    // array.
    if (args == nullptr) args = none;
    jvalue value = {};
    LocalRef<jobject> object;
    const char type = returnType(method.signature);
    // Only 'V' and 'I' have calls of their own; every other return type is called as an object
    // method.
    switch (type) {
        case 'V':
            env->CallVoidMethodA(held.object, mid, args);
            break;
        case 'I':
            value.i = env->CallIntMethodA(held.object, mid, args);
            break;
        default:
            object = LocalRef<jobject>(env, env->CallObjectMethodA(held.object, mid, args));
            break;
    }
    // Every kind of call is followed by this check, so no JNI call follows an unchecked Java call;
    // after an exception, any object result is deleted when the function returns.
    bool failed = (method.trace & kExceptionNamesClass)
                      ? threw(env, epb, __LINE__, "Error: exception occurred during %s for class <%s>", method.name,
                              held.className)
                      : threw(env, epb, __LINE__, "Error: exception occurred during %s", method.name);
    if (failed) return false;
    // Applies only to int results with kNonZeroResultFails: a return of 3 fails after the trace,
    // and 0 passes.
    if (type == 'I' && (method.trace & kNonZeroResultFails) && value.i != 0) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: %s call failed for class <%s>", method.tracedName, held.className);
        return false;
    }
    if (result != nullptr) {
        // release hands the object reference to the caller; without a result pointer the guard
        // deletes it on return.
        if (type != 'V' && type != 'I') value.l = object.release();
        *result = value;
    }
    return true;
}

}  // namespace kx3jni
