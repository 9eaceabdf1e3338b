// The bridge's cell readers against a bare JNI loop that calls the same Java
// methods with cached method ids, checks for an exception as "-Xcheck:jni"
// demands, and copies into the same blank-padded field. Prints the
// per-cell ratios bridge / bare at the end (goal: at most 1.15).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "base/kx3settings.h"
#include "jni/kx3sjni.h"
#include "util/kx3util.h"

namespace {

constexpr int kRows = 100;     // BenchTable.ROWS
constexpr int kColumns = 8;    // BenchTable.COLUMNS
constexpr int kWidth = 64;     // field width; the cells hold 20 to 60 characters
constexpr const char* kTable = "com/vorn/halden/kx3/bridgetest/BenchTable";

// Zeroes the whole array before copying at most N - 1 characters, so the field always ends in a
// NUL; longer text is cut off at N - 1.
template <size_t N>
void Set(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// SetUp fills these before any benchmark runs: the bridge for the bridge benchmarks, and the main
// thread's environment, a table object and two method ids for the bare ones. A JNIEnv is valid
// only on its own thread, so the bare benchmarks must run on the thread that called SetUp.
SimpleJNI* g_bridge = nullptr;
JNIEnv* g_env = nullptr;
jobject g_table = nullptr;
jmethodID g_getInt = nullptr;
jmethodID g_getString = nullptr;

// The environment of the main thread, which loadVM created the machine on.
JNIEnv* MainThreadEnv() {
    // RTLD_NOLOAD gives a handle only if loadVM has already loaded the library and never loads a
    // second copy; the dlclose below only drops the reference taken here.
    void* library = dlopen(KX3_LIBJVM_PATH, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    using GetVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);
    auto getVMs = reinterpret_cast<GetVMs>(dlsym(library, "JNI_GetCreatedJavaVMs"));
    JavaVM* vm = nullptr;
    jsize count = 0;
    JNIEnv* env = nullptr;
    // At most one machine is asked for; no machine, a failed call or a thread not attached (GetEnv
    // fails) all give a null environment.
    if (getVMs == nullptr || getVMs(&vm, 1, &count) != JNI_OK || count != 1 ||
        vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK)
        env = nullptr;
    dlclose(library);
    return env;
}

// The settings and KX3_LIBJVM have to be in place before loadVM reads them. Any failure returns
// false, and main then exits before running a benchmark.
bool SetUp() {
    setenv("KX3_LIBJVM", KX3_LIBJVM_PATH, 1);
    Set(KX3_JavaHome, KX3_BENCH_JAVA_HOME);
    Set(KX3_CLASSPATH, KX3_TEST_CLASSPATH_DIR);
    Set(KX3_MsgFileName, "/dev/null");
    Set(KX3_OSTR_URL, "");
    SimpleJNI::loadVM();

    g_bridge = SimpleJNI::getThreadInstance();
    // The bridge's request must give exactly kRows rows, or the two paths would not read the same
    // cells.
    if (!g_bridge->setUpRequest(kTable) || !g_bridge->makeRequest() || g_bridge->getNumberRows() != kRows) return false;

    g_env = MainThreadEnv();
    if (g_env == nullptr) return false;
    jclass cls = g_env->FindClass(kTable);
    if (cls == nullptr || g_env->ExceptionCheck()) return false;
    jmethodID constructor = g_env->GetMethodID(cls, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V");
    g_getInt = g_env->GetMethodID(cls, "getElementInt", "(II)I");
    g_getString = g_env->GetMethodID(cls, "getElementString", "(II)Ljava/lang/String;");
    if (constructor == nullptr || g_getInt == nullptr || g_getString == nullptr) return false;
    // The bare path builds its own instance with three null String arguments; a pending exception
    // from the constructor counts as failure.
    g_table = g_env->NewObject(cls, constructor, nullptr, nullptr, nullptr);
    return g_table != nullptr && !g_env->ExceptionCheck();
}

void BM_BridgeGetElementInt(benchmark::State& state) {
    long sum = 0;
    // The sum runs over all iterations, and DoNotOptimize keeps the compiler from dropping the
    // reads.
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) sum += g_bridge->getElementInt(row, column);
        benchmark::DoNotOptimize(sum);
    }
    // Items are cells, 100 × 8 = 800 per iteration, so items per second is cells read per second.
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void BM_BareGetElementInt(benchmark::State& state) {
    long sum = 0;
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                jint value = g_env->CallIntMethod(g_table, g_getInt, row, column);
                // A pending exception must be cleared before the next JNI call; a failed read
                // counts as 0.
                if (g_env->ExceptionCheck()) {
                    g_env->ExceptionClear();
                    value = 0;
                }
                sum += value;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

void BM_BridgeGetElementString(benchmark::State& state) {
    char field[kWidth];
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                g_bridge->getElementString(field, kWidth, row, column);
                benchmark::DoNotOptimize(field);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// The fastest correct copy found: only the characters that can reach the
// field, into a stack buffer, then the blank-padded copy.
void BM_BareGetElementString(benchmark::State& state) {
    char field[kWidth];
    // A UTF-16 unit takes at most 3 bytes in modified UTF-8, so 64 units fit in 192 bytes, plus
    // the NUL that GetStringUTFRegion writes.
    char bytes[3 * kWidth + 1];
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                auto text = static_cast<jstring>(g_env->CallObjectMethod(g_table, g_getString, row, column));
                if (g_env->ExceptionCheck()) g_env->ExceptionClear();
                if (text == nullptr) {
                    std::memset(field, ' ', kWidth);
                } else {
                    jsize units = g_env->GetStringLength(text);
                    // Only the first kWidth units can reach the field: an 80-unit cell converts
                    // 64, a 20-unit cell all 20.
                    jsize take = units < kWidth ? units : kWidth;
                    g_env->GetStringUTFRegion(text, 0, take, bytes);
                    int n = 0;
                    // GetStringUTFRegion does not return a byte count, so n is rebuilt from the
                    // lead bytes: below 0x80 is 1 byte, below 0xE0 is 2, otherwise 3. For example,
                    // "aé" gives 1 + 2 = 3.
                    for (int i = 0; i < take; ++i) {
                        unsigned char lead = static_cast<unsigned char>(bytes[n]);
                        n += lead < 0x80 ? 1 : (lead < 0xE0 ? 2 : 3);
                    }
                    KX3_CopyPad(field, kWidth, bytes, n);
                    // The loop never returns to Java, so without this every string's local
                    // reference would pile up, 800 per iteration.
                    g_env->DeleteLocalRef(text);
                }
                benchmark::DoNotOptimize(field);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

// For comparison: the straightforward copy through GetStringUTFChars.
void BM_BareGetElementStringUTFChars(benchmark::State& state) {
    char field[kWidth];
    for (auto _ : state) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                auto text = static_cast<jstring>(g_env->CallObjectMethod(g_table, g_getString, row, column));
                if (g_env->ExceptionCheck()) g_env->ExceptionClear();
                if (text == nullptr) {
                    std::memset(field, ' ', kWidth);
                } else {
                    // Unlike the region copy, GetStringUTFChars converts the whole string, even
                    // the part past kWidth.
                    const char* chars = g_env->GetStringUTFChars(text, nullptr);
                    KX3_CopyPad(field, kWidth, chars, g_env->GetStringUTFLength(text));
                    g_env->ReleaseStringUTFChars(text, chars);
                    g_env->DeleteLocalRef(text);
                }
                benchmark::DoNotOptimize(field);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
}

BENCHMARK(BM_BridgeGetElementInt);
BENCHMARK(BM_BareGetElementInt);
BENCHMARK(BM_BridgeGetElementString);
BENCHMARK(BM_BareGetElementString);
BENCHMARK(BM_BareGetElementStringUTFChars);

// Sums each benchmark's CPU time and cells over all its repetitions.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Skips mean, median and other aggregate rows and empty runs. The key is the function
            // name, so all repetitions of one benchmark add into one total.
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            Total& total = totals[run.run_name.function_name];
            // CPU time, not wall time, is summed, so each ratio compares CPU spent per cell.
            total.seconds += run.cpu_accumulated_time;
            total.cells += static_cast<double>(run.iterations) * kRows * kColumns;
        }
    }
    double NanosPerCell(const std::string& name) const {
        auto found = totals.find(name);
        // Returns 0 for an unknown name or no cells; PrintRatio takes 0 as "not run".
        return found == totals.end() || found->second.cells == 0 ? 0 : found->second.seconds * 1e9 / found->second.cells;
    }

private:
    struct Total {
        double seconds = 0;
        double cells = 0;
    };
    std::map<std::string, Total> totals;
};

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& bridge, const std::string& bare) {
    double b = reporter.NanosPerCell(bridge);
    double r = reporter.NanosPerCell(bare);
    // A benchmark left out by a filter gives 0, and then no line is printed for that pair.
    if (b <= 0 || r <= 0) return;
    std::printf("%-17s bridge %7.1f ns/cell, bare %7.1f ns/cell, ratio %.3f (goal <= 1.15)\n", what, b, r, b / r);
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize consumes the benchmark flags before SetUp loads the machine.
    benchmark::Initialize(&argc, argv);
    if (!SetUp()) {
        std::fprintf(stderr, "cannot set up the benchmark table %s\n", kTable);
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "getElementInt", "BM_BridgeGetElementInt", "BM_BareGetElementInt");
    PrintRatio(reporter, "getElementString", "BM_BridgeGetElementString", "BM_BareGetElementString");
    // The same bridge time, set against the straightforward GetStringUTFChars copy instead of the
    // region copy.
    PrintRatio(reporter, "(UTFChars copy)", "BM_BridgeGetElementString", "BM_BareGetElementStringUTFChars");
    benchmark::Shutdown();
    return 0;
}
