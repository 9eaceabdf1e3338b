// Exception description, argument strings and string copies shared by the
// bridge operations.
#pragma once

#include <jni.h>

#include "jni/kx3jniref.h"
#include "ras1.h"

namespace kx3jni {

// The argument checks operations start with: true, after the error trace of
// text, when the argument is missing (null).
bool argumentMissing(const void* argument, RAS1_EPB& epb, unsigned level, const char* text);

// Describes the pending exception into the trace (at error level) and clears
// it; does nothing when none is pending. The trace is the agent's only
// diagnostic output, so the description goes there and not to the console.
void describeAndClear(JNIEnv* env, RAS1_EPB& epb, int line);

// A Java string for an argument. Empty when text is null or the string could
// not be made; an exception left by the failure is described and cleared.
LocalRef<jstring> newJavaString(JNIEnv* env, const char* text, RAS1_EPB& epb, int line);

// Copies a Java string into a fixed-width field: its modified-UTF-8 bytes cut
// at width, blank-padded, no terminator. Reads only the characters that can
// reach the field, straight into a stack buffer when they fit.
void copyJavaString(JNIEnv* env, jstring text, char* dest, int width);

}  // namespace kx3jni
