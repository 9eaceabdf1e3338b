// Checked calls into Java: look a class or method up, call it, check for an
// exception, trace the failure, hand back the result. Under "-Xcheck:jni" no
// JNI call may follow a Java call whose exception was not checked, so every
// lookup and call of the bridge goes through here.
//
// A failure is traced at error level with the caller's message first, then
// the Java exception that explains it is described into the trace (one record
// per line) and cleared, so the bridge can go on with its next call.
#pragma once

#include <jni.h>

#include "jni/kx3jniref.h"
#include "ras1.h"

namespace kx3jni {

// The class named, or empty after the traced failure (printf-style message).
__attribute__((format(printf, 5, 6))) LocalRef<jclass> lookUpClass(JNIEnv* env, const char* name, RAS1_EPB& epb,
                                                                   int line, const char* format, ...);

// The instance or static method of cls, or null after the traced failure.
enum class MethodKind { kInstance, kStatic };
__attribute__((format(printf, 8, 9))) jmethodID lookUpMethod(JNIEnv* env, jclass cls, MethodKind kind, const char* name,
                                                             const char* signature, RAS1_EPB& epb, int line,
                                                             const char* format, ...);

// After a Java call: true when it threw, after the traced failure.
__attribute__((format(printf, 4, 5))) bool threw(JNIEnv* env, RAS1_EPB& epb, int line, const char* format, ...);

// How the failures of a request method are traced beyond the fixed texts
// "Error: Failed to get <traced name> method id for class <class>" and
// "Error: exception occurred during <name>". The data-access classes' users
// know these texts, so each method keeps its own.
enum RequestTrace : unsigned {
    kPlainTraces = 0,
    // The lookup failure ends " _pThreadEnv=<env>".
    kLookupNamesEnvironment = 1u << 0,
    // The exception trace ends " for class <class>".
    kExceptionNamesClass = 1u << 1,
    // An int result other than 0 fails: "Error: <traced name> call failed for class <class>".
    kNonZeroResultFails = 1u << 2,
};

// A method of the data-access class as the request calls use it. Its
// signature's return type ("V", "I" or an object) chooses the call.
struct RequestMethod {
    const char* name;
    const char* signature;
    unsigned trace;                 // RequestTrace bits
    const char* tracedName = name;  // the operation's name where it differs from the Java method's
};

// The held request a checked call works on: the thread's environment, the
// data-access class and object, and the class name the traces give.
struct HeldRequest {
    JNIEnv* env;
    jclass cls;
    jobject object;
    const char* className;
};

// Looks method up on the held class into mid: true when found, else mid is
// null and the failure traced.
bool lookUpRequestMethod(const HeldRequest& held, const RequestMethod& method, jmethodID& mid, RAS1_EPB& epb);

// Calls the looked-up method on the held object with args (null for none):
// true when it returned normally (and, where asked, 0). An int or object
// result goes to result when given; an object result is then the caller's
// local reference.
bool callRequestMethod(const HeldRequest& held, const RequestMethod& method, jmethodID mid, const jvalue* args,
                       jvalue* result, RAS1_EPB& epb);

}  // namespace kx3jni
