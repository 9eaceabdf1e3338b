// The programmatic request interface: opening, sampling and closing requests
// on the worker threads, and the column descriptions of the tables.
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "hoa.h"
#include "hoa_internal.h"
#include "hoa_request.h"
#include "ras1.h"

namespace {

// More columns than any table can have; guards against a broken NumColumns.
constexpr int kMaxColumns = 4096;

// Column layout of one table, built once per manager by a throw-away row object and then shared
// read-only by every request on that table.
struct TableDescription {
    int rowLength = 0;
    std::vector<ColumnInfo> columns;
};
using DescriptionPtr = std::shared_ptr<const TableDescription>;

// Held only to look up or insert, never while a worker describes, so two callers may describe the
// same table at once; the first one inserted is kept.
std::mutex g_descriptionMutex;
std::map<const TableManager*, DescriptionPtr> g_descriptions;

// One open request. It owns the detail and the context, which the row object may point into, and
// it keeps the description its conditions were checked against. It is shared so that a sample
// already under way can finish on an entry that CloseRequest has taken off g_open.
struct OpenEntry {
    unsigned long id = 0;
    std::unique_ptr<RequestDetail> detail;
    std::unique_ptr<ContextInfo> info;
    DescriptionPtr description;
    cthoa* object = nullptr;
    std::mutex busy;  // one sample or close of the request at a time
    // Read and set only under busy; a sampler that found the entry before a close sees it set and
    // reports the request as unknown.
    bool closed = false;
};
using EntryPtr = std::shared_ptr<OpenEntry>;

// Guards g_open, g_accepting, g_inFlight, g_opening and g_maxOpen, and is the mutex that
// g_noneInFlight waits with.
std::mutex g_requestsMutex;
std::condition_variable g_noneInFlight;
std::map<unsigned long, EntryPtr> g_open;
// False until AcceptRequests and again from CloseAllRequests onward; while it is false, InFlight
// refuses every call.
bool g_accepting = false;
int g_inFlight = 0;
int g_opening = 0;  // opens under way, counted against the limit
int g_maxOpen = hoa::kDefaultMaxRequests;
constexpr long kMaxRequestsLimit = 100000;
// Ids start at 1 because OpenRequest returns 0 for failure.
std::atomic<unsigned long> g_nextRequestId{1};

std::string NotServingText() {
    return hoa::internal::WorkersRunning() ? "the agent is stopping" : "the agent is not running";
}

// Counts a call of the interface while it runs, so that stopping can wait
// for calls already under way and refuse new ones.
class InFlight {
public:
    // Closing and describing stay possible while a stop is pending; opening
    // and sampling do not.
    InFlight(std::string* error, bool whileStopping = false) {
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        // Admission and the increment happen under the same lock that CloseAllRequests uses to
        // clear g_accepting, so no call can slip in after that wait has begun.
        admitted_ = g_accepting && (whileStopping || !hoa::Stopping());
        if (admitted_) ++g_inFlight;
        else if (error) *error = NotServingText();
    }
    ~InFlight() {
        if (!admitted_) return;
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        // The last admitted call to end wakes CloseAllRequests.
        if (--g_inFlight == 0) g_noneInFlight.notify_all();
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
    bool Admitted() const { return admitted_; }

private:
    bool admitted_;
};

// Column labels live as long as the process, so descriptions handed out
// stay valid whatever happens to the table afterwards.
const char* Intern(const char* label) {
    static std::mutex mutex;
    // Allocated and never deleted, so interned pointers stay valid even while static objects are
    // being destroyed.
    static auto* labels = new std::set<std::string>();
    std::lock_guard<std::mutex> lock(mutex);
    // insert returns the existing element for a repeated label, so each distinct label is stored
    // once and always yields the same pointer.
    return labels->insert(label).first->c_str();
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

void TraceError(RAS1_EPB& epb, int line, const std::string& text) {
    if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR) RAS1_Printf(epb, line, "Error: %s.\n", text.c_str());
}

// Runs on a worker: a row object without conditions tells the columns.
bool DescribeOnWorker(TableManager* manager, TableDescription* description, std::string* error) {
    const std::string table = manager->GetTableName();
    // Id 0 and no conditions: this object exists only to report its columns.
    RequestDetail detail(0, table, {});
    ContextInfo info;
    BSS1_GetTime(&info.opened);
    cthoa* object = nullptr;
    try {
        object = manager->CreateCthoa(&detail, &info);
    } catch (...) {
        object = nullptr;
    }
    if (!object) {
        SetError(error, "table " + table + " made no row object");
        return false;
    }
    bool ok = true;
    int count = object->NumColumns();
    // For example, -1 or 5000 columns fail here; the loop below is then skipped, but the object is
    // still destroyed.
    if (count < 0 || count > kMaxColumns) {
        SetError(error, "table " + table + " reports " + std::to_string(count) + " columns");
        ok = false;
    }
    description->rowLength = object->GetRowLength();
    for (int i = 0; ok && i < count; ++i) {
        ColumnInfo column{};
        if (object->GetColumnInfo(&column, i) != 0 || !column.name) {
            SetError(error, "column " + std::to_string(i) + " of table " + table + " cannot be described");
            ok = false;
        } else if (column.offset + column.length > description->rowLength ||
                   (column.type == COLUMN_TYPE_INTEGER && column.length != sizeof(int32_t))) {
            SetError(error, std::string("column ") + column.name + " of table " + table + " does not fit its row");
            ok = false;
        } else {
            // The object's label pointer is replaced by an interned copy, because the object is
            // destroyed below.
            column.name = Intern(column.name);
            description->columns.push_back(column);
        }
    }
    hoa::internal::DestroyRowObject(object);
    return ok;
}

DescriptionPtr Describe(TableManager* manager, std::string* error) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "DescribeTable");
    {
        std::lock_guard<std::mutex> lock(g_descriptionMutex);
        auto it = g_descriptions.find(manager);
        // A cached description is returned without touching a worker; a failed description is
        // never cached, so the next call tries again.
        if (it != g_descriptions.end()) return it->second;
    }
    auto description = std::make_shared<TableDescription>();
    bool described = false;
    std::string why;
    bool ran = hoa::internal::RunOnWorker([&] { described = DescribeOnWorker(manager, description.get(), &why); });
    // When no worker took the task, the reason reported is the agent's state rather than anything
    // about the table.
    if (!ran) why = NotServingText();
    if (!ran || !described) {
        TraceError(epb, __LINE__, why);
        SetError(error, why);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_descriptionMutex);
    // emplace keeps an entry that another caller inserted in the meantime and returns that one, so
    // every caller ends up sharing a single description.
    return g_descriptions.emplace(manager, std::move(description)).first->second;
}

bool ParseInt32(const std::string& text, int32_t* value) {
    // Only spaces are trimmed from both ends, so "  42 " parses as 42 and an all-blank value
    // fails.
    size_t begin = text.find_first_not_of(' ');
    size_t end = text.find_last_not_of(' ');
    if (begin == std::string::npos) return false;
    std::string digits = text.substr(begin, end - begin + 1);
    errno = 0;
    char* stop = nullptr;
    long long parsed = std::strtoll(digits.c_str(), &stop, 10);
    // Rejects trailing text such as "42x", and values outside 32 bits such as "2147483648", even
    // though those fit in a long long.
    if (stop == digits.c_str() || *stop != '\0' || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

bool BuildCondition(const std::string& table, const TableDescription& description, const hoa::Condition& where,
                    RequestCondition* condition, std::string* error) {
    const ColumnInfo* column = nullptr;
    // There is no break, so when two columns differ only in case, the last one listed is used.
    for (const ColumnInfo& candidate : description.columns)
        if (hoa::internal::SameText(candidate.name, where.column)) column = &candidate;
    if (!column) {
        SetError(error, "unknown column " + where.column + " in table " + table);
        return false;
    }
    if (where.op < INTF_EQ || where.op > INTF_GE) {
        SetError(error, "unknown operator for column " + where.column);
        return false;
    }
    // The stored name is the column's own name in upper case, not the spelling the caller used.
    condition->column = hoa::internal::UpperCase(column->name);
    condition->op = where.op;
    if (column->type == COLUMN_TYPE_INTEGER) {
        if (!ParseInt32(where.value, &condition->number)) {
            SetError(error, "value '" + where.value + "' of column " + condition->column + " is not a 32-bit integer");
            return false;
        }
        condition->dataType = FLT1_TYPE_INTEGER;
        // plain holds the canonical decimal, so " 007 " becomes "7".
        condition->plain = std::to_string(condition->number);
        return true;
    }
    if (column->type != COLUMN_TYPE_CHARACTER && column->type != COLUMN_TYPE_TEXT) {
        SetError(error, "column " + condition->column + " of type " + std::to_string(column->type) +
                            " cannot be tested");
        return false;
    }
    // A zero byte would end the value early wherever it is read as a terminated string.
    if (where.value.find('\0') != std::string::npos) {
        SetError(error, "value of column " + condition->column + " holds a zero byte");
        return false;
    }
    if (where.value.size() > column->length) {
        SetError(error, "value of column " + condition->column + " is longer than its width " +
                            std::to_string(column->length));
        return false;
    }
    condition->dataType = column->type == COLUMN_TYPE_CHARACTER ? FLT1_TYPE_CHAR : FLT1_TYPE_VARCHAR;
    // The value is blank-padded to the column width: "ab" in a width-5 column becomes "ab   ".
    condition->text.assign(column->length, ' ');
    std::copy(where.value.begin(), where.value.end(), condition->text.begin());
    // Only trailing blanks are dropped, so " ab " gives " ab". For an all-blank value, npos + 1
    // wraps to 0 and the substring is already empty.
    condition->plain = where.value.substr(0, where.value.find_last_not_of(' ') + 1);
    if (where.value.find_first_not_of(' ') == std::string::npos) condition->plain.clear();
    return true;
}

// KX3_MAX_REQUESTS: a whole number from 1 to kMaxRequestsLimit; anything
// else is traced and the default kept, as KX3_WORKERS is.
int ConfiguredMaxRequests() {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "StartWorkers");
    const char* text = BSS1_GetEnv("KX3_MAX_REQUESTS", nullptr);
    if (!text || !*text) return hoa::kDefaultMaxRequests;
    errno = 0;
    char* end = nullptr;
    long limit = std::strtol(text, &end, 10);
    // For example, "50" is used as is, while "0", "12abc" and "200000" are traced and the default
    // is returned.
    if (*end != '\0' || errno == ERANGE || limit < 1 || limit > kMaxRequestsLimit) {
        if (RAS1_Sync(epb) & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: KX3_MAX_REQUESTS \"%s\" is not a number from 1 to %ld; using %d.\n",
                        text, kMaxRequestsLimit, hoa::kDefaultMaxRequests);
        return hoa::kDefaultMaxRequests;
    }
    return static_cast<int>(limit);
}

// A place among the open requests, held from the start of an open until the
// request is listed as open or the open fails.
class OpeningSlot {
public:
    explicit OpeningSlot(std::string* error) {
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        // Opens still under way count alongside listed requests, so simultaneous opens cannot pass
        // the limit together. With a limit of 2, one open request and one open in progress, a
        // third open is refused.
        held_ = static_cast<int>(g_open.size()) + g_opening < g_maxOpen;
        if (held_) ++g_opening;
        else if (error)
            *error = "too many open requests (" + std::to_string(g_maxOpen) + ", the limit set by KX3_MAX_REQUESTS)";
    }
    ~OpeningSlot() {
        if (!held_) return;
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        // Runs on every return from OpenRequest. On success the entry is already in g_open, so for
        // a moment the request is counted twice, but never zero times.
        --g_opening;
    }
    OpeningSlot(const OpeningSlot&) = delete;
    OpeningSlot& operator=(const OpeningSlot&) = delete;
    bool Held() const { return held_; }

private:
    bool held_;
};

EntryPtr FindEntry(unsigned long id) {
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    auto it = g_open.find(id);
    // Returns a shared pointer, so the entry outlives a CloseRequest that erases it from g_open
    // concurrently.
    return it == g_open.end() ? nullptr : it->second;
}

}  // namespace

namespace hoa {

int MaxOpenRequests() {
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    return g_maxOpen;
}

bool DescribeTable(const std::string& table, std::vector<ColumnInfo>* columns, std::string* error) {
    InFlight call(error, true);  // answers under way may still need the columns
    if (!call.Admitted()) return false;
    TableManager* manager = FindTable(table);
    if (!manager) {
        SetError(error, "unknown table " + table);
        return false;
    }
    DescriptionPtr description = Describe(manager, error);
    if (!description) return false;
    if (columns) *columns = description->columns;
    return true;
}

unsigned long OpenRequest(const std::string& table, const std::vector<Condition>& where, std::string* error) {
    static RAS1_EPB epb(internal::kTraceUnit, "OpenRequest");
    InFlight call(error);
    if (!call.Admitted()) return 0;
    TableManager* manager = FindTable(table);
    if (!manager) {
        SetError(error, "unknown table " + table);
        return 0;
    }
    DescriptionPtr description = Describe(manager, error);
    if (!description) return 0;
    std::string full;
    // The slot is taken only once the table is known and described, so lookups that fail use up no
    // place.
    OpeningSlot slot(&full);
    if (!slot.Held()) {
        TraceError(epb, __LINE__, full);
        SetError(error, full);
        return 0;
    }
    std::vector<RequestCondition> conditions(where.size());
    // The first bad condition ends the open with its reason; no row object has been made yet at
    // that point.
    for (size_t i = 0; i < where.size(); ++i)
        if (!BuildCondition(manager->GetTableName(), *description, where[i], &conditions[i], error)) return 0;

    auto entry = std::make_shared<OpenEntry>();
    // fetch_add hands each open a distinct id even when opens run at the same time; an open that
    // fails afterwards still uses up its id.
    entry->id = g_nextRequestId.fetch_add(1);
    entry->detail = std::make_unique<RequestDetail>(entry->id, manager->GetTableName(), std::move(conditions));
    entry->info = std::make_unique<ContextInfo>();
    entry->info->requestId = entry->id;
    BSS1_GetTime(&entry->info->opened);
    entry->description = description;

    const std::string what = "CreateCthoa of request " + std::to_string(entry->id) + " on table " + table;
    bool ran = internal::RunOnWorker([&] {
        try {
            // The detail and context passed here belong to the entry, which keeps them for as long
            // as the request stays open.
            entry->object = manager->CreateCthoa(entry->detail.get(), entry->info.get());
        } catch (...) {
            entry->object = nullptr;
        }
    });
    if (!ran) {
        SetError(error, NotServingText());
        return 0;
    }
    // On this path the entry is dropped and the slot released; nothing was added to g_open.
    if (!entry->object) {
        std::string why = "table " + std::string(manager->GetTableName()) + " made no row object";
        TraceError(epb, __LINE__, why);
        SetError(error, why);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        // Only from this point on can SampleRequest and CloseRequest find the request.
        g_open.emplace(entry->id, entry);
    }
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "Opened request %lu on table %s with %zu conditions.\n", entry->id,
                    manager->GetTableName(), where.size());
    return entry->id;
}

bool SampleRequest(unsigned long id, Sample* sample, std::string* error) {
    static RAS1_EPB epb(internal::kTraceUnit, "SampleRequest");
    InFlight call(error);
    if (!call.Admitted()) return false;
    if (!sample) {
        SetError(error, "no place for the sample");
        return false;
    }
    EntryPtr entry = FindEntry(id);
    if (!entry) {
        SetError(error, "unknown request " + std::to_string(id));
        return false;
    }
    // busy lets only one sample or close run on a request at a time; closed is checked again
    // because a close may have run between FindEntry and taking the lock.
    std::lock_guard<std::mutex> busy(entry->busy);
    if (entry->closed) {
        SetError(error, "unknown request " + std::to_string(id));
        return false;
    }
    bool sampled = false;
    int dispatched = HOA_STATUS_OK;
    bool ran = internal::RunOnWorker([&] {
        cthoa* object = entry->object;
        try {
            object->TakeSample();
            sampled = true;
        } catch (...) {
            sampled = false;  // a failed sample adds no rows
        }
        // Dispatch runs only after a successful TakeSample, while SetRowCount(0) runs whether or
        // not the sample succeeded.
        if (sampled) dispatched = object->Dispatch();
        object->SetRowCount(0);
    }, "TakeSample of request " + std::to_string(id) + " on table " + entry->detail->table);
    if (!ran) {
        SetError(error, NotServingText());
        return false;
    }
    Sample result;
    result.table = entry->detail->table;
    // Delivered rows are taken out before the failure check, so the rows of a failed sample are
    // discarded instead of being left for the next one.
    entry->detail->TakeDelivered(&result.rows, &result.count, &result.rowLength);
    // With no rows, the row length comes from the description, so an empty sample still reports
    // the row width.
    if (result.count == 0) result.rowLength = entry->description->rowLength;
    if (!sampled || dispatched != HOA_STATUS_OK) {
        std::string why = "sample of request " + std::to_string(id) + " failed";
        TraceError(epb, __LINE__, why);
        SetError(error, why);
        return false;
    }
    *sample = std::move(result);
    return true;
}

bool CloseRequest(unsigned long id, std::string* error) {
    // Admitted while a stop is pending, so callers can still release their requests during a stop.
    InFlight call(error, true);
    if (!call.Admitted()) return false;
    EntryPtr entry;
    {
        std::lock_guard<std::mutex> lock(g_requestsMutex);
        auto it = g_open.find(id);
        if (it != g_open.end()) {
            entry = it->second;
            // Erased before busy is taken: new samples then find nothing, and a sample already
            // holding busy finishes before the object is destroyed.
            g_open.erase(it);
        }
    }
    if (!entry) {
        SetError(error, "unknown request " + std::to_string(id));
        return false;
    }
    std::lock_guard<std::mutex> busy(entry->busy);
    entry->closed = true;
    // The workers run until every call in flight has ended, so this runs.
    internal::RunOnWorker([&] { internal::DestroyRowObject(entry->object); },
                          "destruction of request " + std::to_string(id) + " on table " + entry->detail->table);
    entry->object = nullptr;
    return true;
}

namespace internal {

void AcceptRequests() {
    // The environment is read outside the lock; the new limit applies to opens from this point on.
    const int maxOpen = ConfiguredMaxRequests();
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    g_accepting = true;
    g_maxOpen = maxOpen;
}

void CloseAllRequests() {
    static RAS1_EPB epb(kTraceUnit, "CloseAllRequests");
    std::vector<EntryPtr> open;
    {
        std::unique_lock<std::mutex> lock(g_requestsMutex);
        g_accepting = false;
        // New calls are refused first, then the wait lets admitted calls, closes included, finish
        // before the remaining requests are taken over.
        g_noneInFlight.wait(lock, [] { return g_inFlight == 0; });
        for (auto& item : g_open) open.push_back(item.second);
        g_open.clear();
    }
    for (EntryPtr& entry : open) {
        std::lock_guard<std::mutex> busy(entry->busy);
        entry->closed = true;
        // Each object is destroyed on a worker, the same way CloseRequest does it.
        RunOnWorker([&] { DestroyRowObject(entry->object); },
                    "destruction of request " + std::to_string(entry->id) + " on table " + entry->detail->table);
        entry->object = nullptr;
    }
    if (!open.empty() && (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL))
        RAS1_Printf(epb, __LINE__, "Closed %zu open requests.\n", open.size());
}

void DestroyRowObject(cthoa* object) {
    // A null object is ignored.
    if (!object) return;
    // Off the manager's list first, so that nobody walking the list meets an
    // object being destroyed; then wait for those who pinned it.
    if (TableManager* manager = object->GetManager()) {
        BSS1_GetLock(manager->GetLock());
        manager->GetRowObjectList()->Remove(object);
        BSS1_ReleaseLock(manager->GetLock());
    }
    // The object is deleted only once every pin on its handle has been released.
    WaitUntilUnpinned(object->GetHandle());
    delete object;
}

void ForgetDescription(const TableManager* manager) {
    std::lock_guard<std::mutex> lock(g_descriptionMutex);
    // Erasing a manager that has no cached description does nothing.
    g_descriptions.erase(manager);
}

void ForgetAllDescriptions() {
    std::lock_guard<std::mutex> lock(g_descriptionMutex);
    g_descriptions.clear();
}

}  // namespace internal
}  // namespace hoa
