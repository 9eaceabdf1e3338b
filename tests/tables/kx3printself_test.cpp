// The row object's trace dump, read back from the trace file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hoa.h"
#include "tables/kx3tables.h"
#include "trace_capture.h"

namespace {

// This is given a real manager so that PrintSelf can print the application and table names.
class PropertyRow : public kx3_pcygrpprop_base {
public:
    explicit PropertyRow(TableManager* manager) : kx3_pcygrpprop_base(nullptr, nullptr, manager) {}
    void TakeSample() override {}
};

// This builds the expected first line of the dump from the row object's address, id and handle, so
// the expectation matches whatever these are in the run.
std::string HeaderLine(const cthoa& row) {
    char text[128];
    std::snprintf(text, sizeof text, "kx3_pcygrpprop_base @%p <%u,%u>",
                  static_cast<const void*>(&row), row.GetId(), row.GetHandle());
    return text;
}

// The dump as written: the binding's own records, with the framework's
// threshold records in their place.
std::vector<std::string> Dump(const TraceCapture& trace) {
    // Only the binding's PrintSelf records are kept; each framework DumpThresholds record becomes
    // a fixed placeholder, because its text belongs to the framework.
    std::vector<std::string> lines;
    for (const TraceRecord& record : trace.Records()) {
        if (record.unit == "zelx3gpb" && record.function == "PrintSelf") lines.push_back(record.text);
        if (record.unit == "hoa" && record.function == "DumpThresholds") lines.push_back("<thresholds>");
    }
    return lines;
}

TEST(PrintSelf, WithoutRowsPrintsTheHeadersAndAnEmptyDataBlock) {
    // The default level is error, and the binding's unit and the framework are both raised to
    // detail, the level at which PrintSelf writes.
    TraceCapture trace("error,zelx3gpb=detail,hoa=detail");
    kx3_pcygrpprop_manager manager("KX3", "PCYGRPPROP");
    PropertyRow row(&manager);
    row.PrintSelf();
    EXPECT_EQ(Dump(trace), (std::vector<std::string>{
                               HeaderLine(row),
                               "\t::appl=KX3,table=PCYGRPPROP,interval=0,samptype=0",
                               "<thresholds>",
                               "\t_data {",
                               "\t\tcount=0, allocated=0, allocSize=10",
                               "}",
                           }));
}

TEST(PrintSelf, FullWidthTextWithoutTerminatorPrintsExactlyItsWidth) {
    TraceCapture trace("error,zelx3gpb=detail,hoa=detail");
    kx3_pcygrpprop_manager manager("KX3", "PCYGRPPROP");
    PropertyRow row(&manager);

    // With no terminator in any text field, the dump must stop each field at its width and not
    // read into the next one.
    kx3_pcygrpprop_data_t record;
    std::memset(&record, 'X', sizeof record);  // no zero byte anywhere, padding included
    std::memcpy(record.originnode, "node1:X3                        ", 32);
    record.proporder = 7;
    std::memset(record.pcygrpname, 'G', sizeof record.pcygrpname);
    std::memcpy(record.pcygrpid, "GROUP-1", 7);
    // "GROUP-1" plus blanks fills the field: 7 + 121 = 128 characters, as the expected line shows.
    std::memset(record.pcygrpid + 7, ' ', sizeof record.pcygrpid - 7);
    record.property = -3;
    std::memset(record.value, 'v', sizeof record.value);
    std::memcpy(record.sdate_time, "1260101120000000", 16);
    ASSERT_EQ(row.InsertRow(reinterpret_cast<char*>(&record)), 0);

    row.PrintSelf();
    // One insert allocates one increment, so count=1 with allocated=10.
    EXPECT_EQ(Dump(trace), (std::vector<std::string>{
                               HeaderLine(row),
                               "\t::appl=KX3,table=PCYGRPPROP,interval=0,samptype=0",
                               "<thresholds>",
                               "\t_data {",
                               "\t\tcount=1, allocated=10, allocSize=10",
                               "\t\t{",
                               "\t\toriginnode=\"node1:X3                        \"",
                               "\t\tproporder=7",
                               "\t\tpcygrpname=\"" + std::string(250, 'G') + "\"",
                               "\t\tpcygrpid=\"GROUP-1" + std::string(121, ' ') + "\"",
                               "\t\tproperty=-3",
                               "\t\tvalue=\"" + std::string(256, 'v') + "\"",
                               "\t\tsdate_time=\"1260101120000000\"",
                               "\t\t}",
                               "}",
                           }));
}

TEST(PrintSelf, SilentBelowTheDetailLevel) {
    // The binding's unit stays at error, so the dump is empty: neither its own records nor the
    // threshold placeholder appear.
    TraceCapture trace("error,hoa=detail");
    kx3_pcygrpprop_manager manager("KX3", "PCYGRPPROP");
    PropertyRow row(&manager);
    row.PrintSelf();
    EXPECT_TRUE(Dump(trace).empty());
}

TEST(AddData, TracesEachRowPassedToInsertRowAtTheRowLevel) {
    // row+flow adds the message for each row and the Entry and Exit records.
    TraceCapture trace("error,zelx3gpb=row+flow");
    kx3_pcygrpprop_manager manager("KX3", "PCYGRPPROP");
    PropertyRow row(&manager);
    kx3_pcygrpprop_data_t rows[2] = {};
    ASSERT_EQ(row.AddData(rows, 2), 0);
    // Each row is announced by its index before InsertRow, between the Entry and Exit of AddData.
    EXPECT_EQ(trace.Texts("zelx3gpb", "AddData"),
              (std::vector<std::string>{"Entry", "Passing row 0 to InsertRow().", "Passing row 1 to InsertRow().",
                                        "Exit"}));
    // The constructor traces its own Entry and Exit under the base class's name.
    EXPECT_EQ(trace.Texts("zelx3gpb", "kx3_pcygrpprop_base"), (std::vector<std::string>{"Entry", "Exit"}));
}

}  // namespace
