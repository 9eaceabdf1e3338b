// The collector frame: one sample of a table is one Java request on the
// calling thread's bridge, its result turned row by row into the table's row
// record and handed to the row object's AddData. What differs from collector
// to collector is data: the Java class, the set-up call and the mapping of
// result columns to record fields.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hoa.h"
#include "bss1.h"
#include "ras1.h"
#include "ras1_flow.h"

class SimpleJNI;

// How one record field is filled for each result row, in mapping order.
struct kx3_cell {
    enum Kind : uint8_t {
        Text,     // getElementString of the result column, at the field's full width
        Integer,  // getElementInt of the result column, unchanged
        Now,      // the time the row is built, like SDATE_TIME (no result column)
        Key,      // the row object's filter key number `column`, blank-padded (keyed collectors)
        IntegerNoneAsZero,  // getElementInt of the result column, with -1 ("no data") stored as 0
    };
    Kind kind;
    uint16_t offset;  // of the field in the row record
    uint16_t width;   // of the field
    uint16_t column;  // result column, or the key's number (Key)
};

// One collector's Java request.
struct kx3_java_request {
    const char* javaClass;  // "com/vorn/halden/kx3/WRMApp"
    // The call between setUpRequest and makeRequest (setupDB, setupDBH,
    // setFilters); 0 ends the sample. Null: no such call.
    int (*setUp)(SimpleJNI& bridge, cthoa& row);
    // Text traced at error level when the thread has no bridge.
    const char* noBridgeText;
    // Checked once the start time is taken (a keyed collector's keys); false
    // ends the sample without rows and uncounted, having traced why in the
    // collector's TakeSample trace point. Null: always ready.
    bool (*ready)(cthoa& row, RAS1_EPB& epb);
    uint16_t sdateOffset;  // SDATE_TIME; ORIGINNODE is always at 0, 32 wide
    const kx3_cell* cells;
    int numCells;
    // What only some collectors have; the defaults are the WRM and CAT family's.
    // Keyed collectors: the row object's key number index, null when not held.
    const char* (*key)(const cthoa& row, int index) = nullptr;
    // Property collectors: this many rows, one per property order and all from
    // result row 0, whatever the row count. 0: one row per result row.
    int propertyRows = 0;
    // Per row, after its cells are read: what a row derives from its own
    // fields or asks the bridge for. index is the result row or, for a
    // property collector, the property order. Null: nothing.
    void (*finishRow)(cthoa& row, SimpleJNI& bridge, char* record, int index) = nullptr;
    // Whether each row is traced as "Database call returns rows." at detail level.
    bool traceRows = true;
    // Whether a request that delivered rows counts in the agent's statistics.
    bool counted = true;
};

namespace kx3frame {

// The two fields the frame fills in every row record, whatever the table.
constexpr unsigned kOriginNodeWidth = 32;  // ORIGINNODE, at offset 0
constexpr size_t kStampWidth = 16;         // SDATE_TIME and NOW cells

// The width of a NOW cell's field, which must hold the whole stamp.
template <size_t width>
constexpr uint16_t StampFieldWidth() {
    static_assert(width >= kStampWidth, "a NOW field holds the 16-character stamp");
    return static_cast<uint16_t>(width);
}

constexpr const char* kNoBridgeText = "Error: getThreadInstance failed.";
constexpr const char* kNoBridgeKeyedText = "Error: failed getting JNI pointer.";
constexpr const char* kJavaPackage = "com/vorn/halden/kx3/";

// setupDB with the eight database and history-file settings, as they stand.
int SetUpDatabase(SimpleJNI& bridge, cthoa& row);
// setupDBH with the same eight settings, for the classes that read the
// product database.
int SetUpDatabaseHistory(SimpleJNI& bridge, cthoa& row);

// How every sample begins: the trace point synced, its entry traced (its
// exit follows on every path out) and the start time taken for the agent's
// statistics.
struct SampleStart {
    explicit SampleStart(RAS1_EPB& epb) : level(RAS1_Sync(epb)), flow(epb, level) { BSS1_GetTime(&time); }
    unsigned level;
    FlowTrace flow;
    struct timespec time;
};

// Hands one record to the row object's AddData; its status is not used.
using AddRowFn = int (*)(cthoa& row, char* record);

// One sample: record is the caller's row record of recordSize bytes, zeroed
// here once and reused, not cleared, for every row.
void TakeSample(cthoa& row, const kx3_java_request& request, char* record, size_t recordSize, AddRowFn addRow,
                RAS1_EPB& epb);

}  // namespace kx3frame

// The frame for a table's collector: Base is kx3_<t>_base, Record its row
// record, kept on the stack for the whole sample.
template <class Base, class Record>
void kx3_TakeJavaSample(Base& row, const kx3_java_request& request, RAS1_EPB& epb) {
    Record record;
    kx3frame::TakeSample(
        row, request, reinterpret_cast<char*>(&record), sizeof record,
        [](cthoa& self, char* data) { return static_cast<Base&>(self).AddData(reinterpret_cast<Record*>(data), 1); },
        epb);
}
