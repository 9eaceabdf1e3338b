// One WRMAPP sample of 10,000 result rows end to end (bridge, row records,
// AddData, CheckForException, InsertRow) against the bare JNI loop that reads
// the same cells of the same Java result; and the heap allocations a sample
// makes on its thread for 1,000 and for 10,000 rows.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "base/kx3settings.h"
#include "collectors/kx3collectors.h"
#include "hoa.h"
#include "hoa_request.h"
#include "jni/kx3sjni.h"
#include "kx3javaenv.h"
#include "ras1.h"
#include "tables/kx3tables.h"

// ---------------------------------------------------------------------------
// Heap allocations of the calling thread: malloc, calloc and realloc, which
// operator new and the virtual machine's own native allocations go through.
extern "C" void* __libc_malloc(size_t);
// glibc's internal entry points, through which the overrides below reach the real allocator
// without calling themselves.
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
// Per-thread, so only allocations made on the thread that turned counting on are counted, not
// those of other threads such as the virtual machine's.
thread_local bool t_counting = false;
thread_local long t_allocations = 0;
}  // namespace

// Replaces the C library's malloc for the whole process; free is not overridden, so only
// allocations are counted.
extern "C" void* malloc(size_t size) {
    if (t_counting) ++t_allocations;
    return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
    if (t_counting) ++t_allocations;
    return __libc_calloc(count, size);
}
extern "C" void* realloc(void* pointer, size_t size) {
    if (t_counting) ++t_allocations;
    return __libc_realloc(pointer, size);
}

namespace {

// Every sample must give exactly this many rows, or the benchmark stops with an error.
constexpr int kRows = 10000;
constexpr int kColumns = 8;  // WRMAPP's result: 0 unused, 1 name, 2 to 7 figures

// Writes a generated result of rows rows and kColumns columns; it must be written before a sample
// reads it.
void Generate(int rows) { Scenario().Generate(rows, kColumns).Write(); }

// A WRMAPP request as the framework holds it, with one threshold that every
// row passes, so that each row is tested and inserted.
struct WrmappRequest {
    WrmappRequest() : detail(1, "WRMAPP", {Threshold()}) {
        // The row object made by the WRMAPP manager is owned here through unique_ptr.
        row.reset(kx3_wrmapp_static_manager->CreateCthoa(&detail, &info));
    }
    static RequestCondition Threshold() {
        // Compares column PHIT as an integer against 0 with INTF_GE; number and plain carry the
        // same value in numeric and text form.
        RequestCondition condition;
        condition.column = "PHIT";
        condition.op = INTF_GE;
        condition.dataType = FLT1_TYPE_INTEGER;
        condition.number = 0;
        condition.plain = "0";
        return condition;
    }
    // One sample; the rows it inserted.
    int Sample() {
        // Reset first, so that GetRowCount after TakeSample gives only this sample's rows.
        row->SetRowCount(0);
        row->TakeSample();
        return row->GetRowCount();
    }
    RequestDetail detail;
    ContextInfo info;
    std::unique_ptr<cthoa> row;
};

// Set by main before the benchmarks run and cleared at its end.
WrmappRequest* g_request = nullptr;

void BM_CollectorSample(benchmark::State& state) {
    int rows = 0;
    for (auto _ : state) {
        rows = g_request->Sample();
        if (rows != kRows) {
            state.SkipWithError("the sample did not give every row");
            break;
        }
    }
    // Items are rows, so the report shows rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

// ---------------------------------------------------------------------------
// The bare loop: the same Java calls, each cell read straight into a record.
JNIEnv* AttachedEnvironment() {
    // With RTLD_NOLOAD, dlopen only returns a library that is already loaded and never loads a
    // second one.
    void* library = dlopen(std::getenv("KX3_LIBJVM"), RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return nullptr;
    using GetVMs = jint(JNICALL*)(JavaVM**, jsize, jsize*);
    auto getVMs = reinterpret_cast<GetVMs>(dlsym(library, "JNI_GetCreatedJavaVMs"));
    JavaVM* vm = nullptr;
    jsize count = 0;
    JNIEnv* env = nullptr;
    // Attaches only when exactly one virtual machine exists; attaching a thread that is already
    // attached returns its existing environment.
    if (getVMs && getVMs(&vm, 1, &count) == JNI_OK && count == 1)
        vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    // Drops only the reference the NOLOAD open took; the library stays loaded.
    dlclose(library);
    return env;
}

// Prints and clears a pending Java exception and reports it, so the caller stops before making
// another JNI call with an exception pending.
bool Failed(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    return true;
}

// Builds a fresh Java object on each call with the same URL, credentials, key store and database
// settings, then reads cell 1 as text and cells 2 to 7 as integers for every row; returns the row
// count, or -1 at the first Java exception.
int BareJniSample(JNIEnv* env) {
    jclass cls = env->FindClass("com/vorn/halden/kx3/WRMApp");
    if (!cls || Failed(env)) return -1;
    jstring url = env->NewStringUTF(KX3_OSTR_URL), login = env->NewStringUTF(KX3_LoginName),
            password = env->NewStringUTF(KX3_Password);
    jobject object = env->NewObject(
        cls, env->GetMethodID(cls, "<init>", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"), url, login,
        password);
    if (!object || Failed(env)) return -1;
    jstring store = env->NewStringUTF(KX3_keyStoreFileName), storePassword = env->NewStringUTF(KX3_keyStoreFilePwd);
    env->CallIntMethod(object, env->GetMethodID(cls, "setupJKS", "(Ljava/lang/String;Ljava/lang/String;)I"), store,
                       storePassword);
    if (Failed(env)) return -1;
    const char* settings[] = {KX3_InstanceHistDataFile, KX3_AggregateHistDataFile, KX3_DatabaseType,
                              KX3_DatabaseHostName,     KX3_DatabasePort,          KX3_DatabaseName,
                              KX3_DatabaseUserId,       KX3_DatabasePassword};
    jstring db[8];
    for (int i = 0; i < 8; ++i) db[i] = env->NewStringUTF(settings[i]);
    env->CallIntMethod(object,
                       env->GetMethodID(cls, "setupDB",
                                        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                        "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;II)I"),
                       db[0], db[1], db[2], db[3], db[4], db[5], db[6], db[7], KX3_HoursDisplay,
                       KX3_SummarizationInterval);
    if (Failed(env)) return -1;
    env->CallIntMethod(object, env->GetMethodID(cls, "makeRequest", "()I"));
    if (Failed(env)) return -1;
    const int rows = env->CallIntMethod(object, env->GetMethodID(cls, "getNumberRows", "()I"));
    if (Failed(env)) return -1;
    jmethodID getString = env->GetMethodID(cls, "getElementString", "(II)Ljava/lang/String;");
    jmethodID getInt = env->GetMethodID(cls, "getElementInt", "(II)I");
    kx3_wrmapp_data_t record;
    std::memset(&record, 0, sizeof record);
    int32_t* figures[] = {&record.phit, &record.avgrt, &record.decompt1, &record.decompt2, &record.decompt3,
                          &record.alertt};
    // Modified UTF-8 takes up to three bytes per UTF-16 unit, so three times the field holds any
    // converted region.
    char bytes[3 * sizeof record.appname];
    for (int r = 0; r < rows; ++r) {
        auto text = static_cast<jstring>(env->CallObjectMethod(object, getString, r, 1));
        if (Failed(env)) return -1;
        if (text) {
            jsize units = env->GetStringLength(text);
            // The region is capped at the field's size in UTF-16 units, so a longer name is read
            // only up to that many units.
            if (units > static_cast<jsize>(sizeof record.appname)) units = sizeof record.appname;
            env->GetStringUTFRegion(text, 0, units, bytes);
            std::memcpy(record.appname, bytes, static_cast<size_t>(units));
            env->DeleteLocalRef(text);
        }
        for (int c = 0; c < 6; ++c) {
            *figures[c] = env->CallIntMethod(object, getInt, r, c + 2);
            if (Failed(env)) return -1;
        }
        // Keeps the compiler from dropping the record writes as unused.
        benchmark::DoNotOptimize(record);
    }
    env->CallIntMethod(object, env->GetMethodID(cls, "cleardataList", "()I"));
    if (Failed(env)) return -1;
    // The thread stays attached and never returns to Java, so local references are deleted
    // explicitly; otherwise they would pile up across iterations.
    for (jobject reference : {static_cast<jobject>(url), static_cast<jobject>(login), static_cast<jobject>(password),
                              static_cast<jobject>(store), static_cast<jobject>(storePassword), object,
                              static_cast<jobject>(cls)})
        env->DeleteLocalRef(reference);
    for (jstring reference : db) env->DeleteLocalRef(reference);
    return rows;
}

void BM_BareJniLoop(benchmark::State& state) {
    JNIEnv* env = AttachedEnvironment();
    if (!env) {
        state.SkipWithError("no Java environment");
        return;
    }
    for (auto _ : state) {
        if (BareJniSample(env) != kRows) {
            state.SkipWithError("the bare loop did not read every row");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// At least one second per repetition, five repetitions, only the aggregates reported;
// RatioReporter keeps the median.
BENCHMARK(BM_CollectorSample)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BareJniLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median real and CPU time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Only median aggregates of runs without error are kept, by function name; adjusted
            // times are in the millisecond unit set above, so dividing by 1e3 gives seconds.
            if (run.error_occurred || run.aggregate_name != "median") continue;
            real_[run.run_name.function_name] = run.GetAdjustedRealTime() / 1e3;
            cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime() / 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    double Real(const std::string& name) const { return Find(real_, name); }
    double Cpu(const std::string& name) const { return Find(cpu_, name); }

private:
    // A missing name gives 0, which main takes as no result and prints no ratio.
    static double Find(const std::map<std::string, double>& times, const std::string& name) {
        auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
    std::map<std::string, double> real_;
    std::map<std::string, double> cpu_;
};

// Allocations of the second of two samples of rows rows: the first lets the
// virtual machine settle (class loading, compilation) for that size.
long AllocationsOfOneSample(int rows) {
    // Regenerates the data for this size; the first sample runs uncounted.
    Generate(rows);
    g_request->Sample();
    // Counting brackets only the second sample, on this thread.
    t_allocations = 0;
    t_counting = true;
    int inserted = g_request->Sample();
    t_counting = false;
    // A short sample is reported, and its count is still returned.
    if (inserted != rows) std::printf("warning: %d rows of %d inserted\n", inserted, rows);
    return t_allocations;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ras1::Configure("error");
    // The virtual machine, collectors and WRMAPP manager come first; the request's constructor
    // uses kx3_wrmapp_static_manager.
    StartTestVirtualMachine();
    kx3_ConnectCollectors();
    kx3_wrmapp_init();
    WrmappRequest request;
    g_request = &request;

    // Both loops once over, so that neither meets the Java code uncompiled.
    Generate(kRows);
    JNIEnv* env = AttachedEnvironment();
    // Twenty rounds of each over the 10,000-row data; the bare loop is left out when no
    // environment was attached.
    for (int i = 0; i < 20; ++i) {
        g_request->Sample();
        if (env) BareJniSample(env);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Median real times in seconds: medians of 0.05 s and 0.04 s give 200,000 and 250,000 rows/s
    // and a ratio of 1.25.
    const double sample = reporter.Real("BM_CollectorSample");
    const double bare = reporter.Real("BM_BareJniLoop");
    if (sample > 0 && bare > 0) {
        std::printf("\nWRMAPP sample of %d rows: %.0f rows/s end to end, %.0f rows/s bare JNI loop\n", kRows,
                    kRows / sample, kRows / bare);
        std::printf("ratio end to end / bare loop: %.3f real time, %.3f CPU time of the sampling thread "
                    "(goal: at most 1.3)\n",
                    sample / bare, reporter.Cpu("BM_CollectorSample") / reporter.Cpu("BM_BareJniLoop"));
    }

    // Heap allocations on the sampling thread, once its row buffer has grown:
    // equal counts for 1,000 and 10,000 rows mean none per row.
    const long thousand = AllocationsOfOneSample(1000);
    // Regenerates the data at 10,000 rows after the 1,000-row run.
    const long tenThousand = AllocationsOfOneSample(10000);
    std::printf("heap allocations of one sample on its thread: %ld for 1,000 rows, %ld for 10,000 rows\n", thousand,
                tenThousand);
    // The difference spread over the 9,000 extra rows: counts of 120 and 120 give 0, counts of 120
    // and 9,120 give 1 per row.
    std::printf("allocations per row: %.4f\n", static_cast<double>(tenThousand - thousand) / 9000.0);
    // Cleared before request goes out of scope at return.
    g_request = nullptr;
    return 0;
}
