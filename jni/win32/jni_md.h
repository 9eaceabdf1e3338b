/* The machine-dependent JNI definitions for Windows: the invocation
   interface's entry points use the __stdcall convention, jint is a 32-bit
   long and jlong a 64-bit integer. */
#ifndef KX3_JNI_MD_WIN32_H
#define KX3_JNI_MD_WIN32_H

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
