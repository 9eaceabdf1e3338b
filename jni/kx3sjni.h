// The per-thread Java bridge: one in-process Java virtual machine, one
// SimpleJNI per thread attached to it, and every call into the Java classes.
#pragma once

#include <jni.h>

#include <initializer_list>

#include "jni/kx3jniref.h"
#include "ras1.h"
#include "util/kx3stats.h"

namespace kx3jni {
struct HeldRequest;
struct RequestMethod;
}  // namespace kx3jni

// Request statistics of the Java log worker.
struct STAT_PROPERTIES {
    int32_t errorCt;
    int32_t requestCt;
    double requestVolume;
    double avgResponseTime;
};

class SimpleJNI {
public:
    SimpleJNI();
    ~SimpleJNI();
    SimpleJNI(const SimpleJNI&) = delete;
    SimpleJNI& operator=(const SimpleJNI&) = delete;

    // Virtual machine lifecycle.
    static void loadVM();
    static void* loadDll(const char* javaHome);
    static void unloadVM();
    static SimpleJNI* getThreadInstance();
    void initVM();

    // One data request.
    int setUpRequest(const char* className);
    int findClass(const char* className);
    int constructClass(const char* className, const char* url, const char* login, const char* password);
    int setupJSK(const char* keyStoreFile, const char* keyStorePassword);
    int getMethodIdElementInt();
    int getMethodIdElementString();
    int setFilters(const char* a);
    int setFilters(const char* a, const char* b);
    int setFilters(const char* a, const char* b, const char* c);
    int setFilters(const char* a, const char* b, int c);
    int setFilters(const char* a, int b);
    int setFilters(const char* a, int b, int c);
    int setFilters(const char* a, long b, long c);
    int setupDB(const char* instanceFile, const char* aggregateFile, const char* dbType, const char* dbHost,
                const char* dbPort, const char* dbName, const char* dbUser, const char* dbPassword);
    int setupDBH(const char* instanceFile, const char* aggregateFile, const char* dbType, const char* dbHost,
                 const char* dbPort, const char* dbName, const char* dbUser, const char* dbPassword);
    int makeRequest();
    int getNumberRows();
    void getElementString(char* dest, int width, int row, int column);
    int getElementInt(int row, int column);
    int cleardataList();
    int printData();

    // Service calls.
    int getManagedSystemName(char* dest, int destWidth, char* a, int aWidth, char* b, int bWidth, char* c,
                             int cWidth, char* d, int dWidth);
    int getStatProperties(STAT_PROPERTIES* stats);
    int getMessageText(const char* key, char* dest);
    static int startLogWorker(JNIEnv* env);
    int printJavaSystemProperty(const char* name);
    int getLocale(char* locale, int localeWidth, char* timeZone, int timeZoneWidth);

    // vfprintf hook of the virtual machine: its messages go to the trace.
    static jint JNICALL RAS1_JVM_Error(FILE* stream, const char* format, va_list args);

    static kx3_agent_statistics global_agent_stats;

private:
    JNIEnv* _pThreadEnv;
    // Local references of the owning thread; released before it detaches.
    LocalRef<jclass> _pClass;
    char* _className;
    LocalRef<jobject> _pObject;
    jmethodID _midConstructor;
    jmethodID _midSetFilters;
    jmethodID _midPrintData;
    jmethodID _midMakeRequest;
    jmethodID _midClearDataList;
    jmethodID _midGetElementInt;
    jmethodID _midGetElementString;
    jmethodID _midGetNumberRows;
    jmethodID _midSetupJKS;
    jmethodID _midGetManagedSystemName;
    jmethodID _midSetupDB;
    jmethodID _midSetupDBH;
    int32_t _numberRows;
    // Whether this bridge attached its thread (and so detaches it when released):
    // a thread that was attached before, such as the main thread, stays attached.
    bool _detachOnRelease;
    // Whether an element reader has traced a Java exception in the current request.
    bool _elementExceptionTraced;

    bool hasEnvironment(RAS1_EPB& epb, unsigned level);
    bool holdsRequest(RAS1_EPB& epb, unsigned level);
    const char* traceName() const;
    void releaseRequest();
    void traceElementException(const char* method);
    kx3jni::HeldRequest heldRequest() const;
    // Looks method up on the held request's class into mid and calls it on
    // its object: false after the traced failure, or without a held request.
    bool callHeldObject(RAS1_EPB& epb, unsigned level, const kx3jni::RequestMethod& method, jmethodID& mid,
                        const jvalue* args = nullptr, jvalue* result = nullptr);
    // getMethodIdElementInt and getMethodIdElementString, traced under epb.
    int lookUpElementReader(RAS1_EPB& epb, const kx3jni::RequestMethod& method, jmethodID& mid);
    // The setFilters overloads: their strings come first, then their numbers.
    int setFiltersWith(const char* signature, std::initializer_list<const char*> texts,
                       std::initializer_list<jvalue> numbers = {});
    int invokeSetupDB(bool withDisplaySettings, const char* instanceFile, const char* aggregateFile,
                      const char* dbType, const char* dbHost, const char* dbPort, const char* dbName,
                      const char* dbUser, const char* dbPassword);

    static void* _hLibVM;
    static jint(JNICALL* _pCreateJavaVM)(JavaVM**, void**, void*);
    static JavaVM* _pVM;
    static JNIEnv* _pEnv;
};
