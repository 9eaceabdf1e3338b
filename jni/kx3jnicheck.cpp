// Argument checks, exception description, argument strings and string copies
// of the bridge.
#include "jni/kx3jnicheck.h"

#include <cstring>
#include <string>

#include "util/kx3util.h"

namespace kx3jni {

namespace {

constexpr int kMaxDescriptionLines = 40;
constexpr const char* kNoDescription = "a Java exception that could not be described";

// Clears an exception raised while describing another; true when there was one.
bool failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

// The throwable's printStackTrace output, read through a StringWriter.
std::string describeThrowable(JNIEnv* env, jthrowable thrown) {
    LocalRef<jclass> writerClass(env, env->FindClass("java/io/StringWriter"));
    if (failed(env) || !writerClass) return kNoDescription;
    jmethodID newWriter = env->GetMethodID(writerClass.get(), "<init>", "()V");
    if (failed(env) || newWriter == nullptr) return kNoDescription;
    LocalRef<jobject> writer(env, env->NewObject(writerClass.get(), newWriter));
    if (failed(env) || !writer) return kNoDescription;

    LocalRef<jclass> printClass(env, env->FindClass("java/io/PrintWriter"));
    if (failed(env) || !printClass) return kNoDescription;
    jmethodID newPrint = env->GetMethodID(printClass.get(), "<init>", "(Ljava/io/Writer;)V");
    if (failed(env) || newPrint == nullptr) return kNoDescription;
    LocalRef<jobject> printer(env, env->NewObject(printClass.get(), newPrint, writer.get()));
    if (failed(env) || !printer) return kNoDescription;

    LocalRef<jclass> throwableClass(env, env->GetObjectClass(thrown));
    if (failed(env) || !throwableClass) return kNoDescription;
    jmethodID printStackTrace = env->GetMethodID(throwableClass.get(), "printStackTrace", "(Ljava/io/PrintWriter;)V");
    if (failed(env) || printStackTrace == nullptr) return kNoDescription;
    env->CallVoidMethod(thrown, printStackTrace, printer.get());
    if (failed(env)) return kNoDescription;

    jmethodID toString = env->GetMethodID(writerClass.get(), "toString", "()Ljava/lang/String;");
    if (failed(env) || toString == nullptr) return kNoDescription;
    LocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(writer.get(), toString)));
    if (failed(env) || !text) return kNoDescription;
    UtfChars chars(env, text.get());
    if (failed(env) || !chars) return kNoDescription;
    return chars.get();
}

// Length in bytes of the first `units` characters of a modified-UTF-8 buffer:
// every UTF-16 unit is one sequence of 1, 2 or 3 bytes, told by its lead byte.
int modifiedUtf8Length(const char* bytes, int units) {
    int n = 0;
    for (int i = 0; i < units; ++i) {
        unsigned char lead = static_cast<unsigned char>(bytes[n]);
        n += lead < 0x80 ? 1 : (lead < 0xE0 ? 2 : 3);
    }
    return n;
}

}  // namespace

bool argumentMissing(const void* argument, RAS1_EPB& epb, unsigned level, const char* text) {
    if (argument != nullptr) return false;
    if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "%s", text);
    return true;
}

void describeAndClear(JNIEnv* env, RAS1_EPB& epb, int line) {
    if (!env->ExceptionCheck()) return;
    LocalRef<jthrowable> thrown(env, env->ExceptionOccurred());
    env->ExceptionClear();
    unsigned level = RAS1_Sync(epb);
    if (!(level & RAS1_LEVEL_ERROR) || !thrown) return;

    std::string text = describeThrowable(env, thrown.get());
    size_t start = 0;
    int lines = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string lineText = text.substr(start, end - start);
        if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
        if (++lines > kMaxDescriptionLines) {
            RAS1_Printf(epb, line, "Java exception: further lines left out");
            break;
        }
        RAS1_Printf(epb, line, "Java exception: %s", lineText.c_str());
        start = end + 1;
    }
}

LocalRef<jstring> newJavaString(JNIEnv* env, const char* text, RAS1_EPB& epb, int line) {
    if (text == nullptr) return LocalRef<jstring>();
    LocalRef<jstring> result(env, env->NewStringUTF(text));
    // A failure leaves OutOfMemoryError pending; no other call may follow it.
    if (env->ExceptionCheck()) {
        describeAndClear(env, epb, line);
        return LocalRef<jstring>();
    }
    return result;
}

void copyJavaString(JNIEnv* env, jstring text, char* dest, int width) {
    if (width <= 0) return;
    // Every UTF-16 unit yields at least one byte, so `width` units always fill
    // the field; and no unit yields more than three.
    // Under one page, so the frame needs no stack probing; fields up to 1023
    // characters wide always fit.
    constexpr int kStackBytes = 3072;
    jsize units = env->GetStringLength(text);
    jsize take = units < width ? units : width;
    if (3 * static_cast<long>(take) < kStackBytes) {
        char bytes[kStackBytes];
        // The range lies within the string, so this raises nothing to check.
        env->GetStringUTFRegion(text, 0, take, bytes);
        KX3_CopyPad(dest, static_cast<unsigned>(width), bytes, modifiedUtf8Length(bytes, take));
        return;
    }
    UtfChars chars(env, text);
    if (!chars) {
        if (env->ExceptionCheck()) env->ExceptionClear();
        std::memset(dest, ' ', static_cast<size_t>(width));
        return;
    }
    jsize n = env->GetStringUTFLength(text);
    KX3_CopyPad(dest, static_cast<unsigned>(width), chars.get(), n);
}

}  // namespace kx3jni
