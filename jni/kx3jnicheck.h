// Exception handling and argument strings shared by the bridge operations.
#pragma once

#include <jni.h>

#include "jni/kx3jniref.h"
#include "ras1.h"

// When an exception is pending: writes message (if not null) to the trace at
// error level, describes the exception into the trace and clears it. Returns
// true when there was one. The trace is the agent's only diagnostic output,
// so the description goes there and not to the console.
bool kx3_CheckException(JNIEnv* env, RAS1_EPB& epb, int line, const char* message);

// Describes the pending exception into the trace (at error level) and clears
// it; does nothing when none is pending.
void kx3_DescribeAndClear(JNIEnv* env, RAS1_EPB& epb, int line);

// A Java string for an argument. Empty when text is null or the string could
// not be made; an exception left by the failure is described and cleared.
LocalRef<jstring> kx3_NewJavaString(JNIEnv* env, const char* text, RAS1_EPB& epb, int line);

// Copies a Java string into a fixed-width field: its modified-UTF-8 bytes cut
// at width, blank-padded, no terminator. Reads only the characters that can
// reach the field, straight into a stack buffer when they fit.
void kx3_CopyJavaString(JNIEnv* env, jstring text, char* dest, int width);
