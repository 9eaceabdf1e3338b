// libFuzzer target for the console's command parser. The input is a session:
// its lines go through one console, as from standard input, until QUIT or
// the end, against a small table of the target's own served by the
// framework's workers. Besides crashes, leaks and undefined behaviour it
// checks that every request the session opened is closed with its console
// and that the trace configuration TRACE commands leave behind reads back as
// what it is.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "hoa.h"
#include "hoa_console.h"
#include "ras1.h"

namespace {

struct FuzzRow {
    int32_t number;  // NUMBER, type 3
    char text[30];   // TEXT, type 12
    char pad[2];
};
static_assert(sizeof(FuzzRow) == 36, "row layout");

constexpr int kNumberOffset = 0;
constexpr int kTextOffset = 4;
constexpr int kTextWidth = 30;

FuzzRow MakeRow(int32_t number, const char* text, size_t length) {
    FuzzRow row;
    std::memset(&row, ' ', sizeof row);
    row.number = number;
    std::memcpy(row.text, text, length < sizeof row.text ? length : sizeof row.text);
    row.pad[0] = row.pad[1] = 0;
    return row;
}

// Plain text, a quote, a full field without terminator, control and
// non-UTF-8 bytes, an embedded zero byte and the integer extremes.
const FuzzRow kRows[] = {
    MakeRow(1, "alpha", 5),
    MakeRow(-2147483647 - 1, "abcdefghijklmnopqrstuvwxyz0123", 30),
    MakeRow(2147483647, "it's \"quoted\" \\", 15),
    MakeRow(0, "\t\x01\xc3\xa9\xe9\x7f", 6),
    MakeRow(42, "ze\0ro", 5),
};

std::atomic<int> g_live{0};  // row objects in existence

class FuzzManager : public TableManager {
public:
    FuzzManager() : TableManager("KX3", "FUZZTAB") {}
    cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info) override;
};

class FuzzRowObject : public cthoa {
public:
    FuzzRowObject(RequestDetail* detail, ContextInfo* info, TableManager* manager) : cthoa(detail, info, manager) {
        SetRowLength(sizeof(FuzzRow));
        SetAllocIncrement(2);
        ++g_live;
    }
    ~FuzzRowObject() override { --g_live; }

    void TakeSample() override {
        for (FuzzRow row : kRows)
            if (CheckForException(reinterpret_cast<char*>(&row))) InsertRow(reinterpret_cast<char*>(&row));
    }
    int NumColumns() override { return 2; }
    int GetColumnInfo(ColumnInfo* info, int index) override {
        static const ColumnInfo columns[] = {
            {"number", kNumberOffset, 4, COLUMN_TYPE_INTEGER},
            {"text", kTextOffset, kTextWidth, COLUMN_TYPE_TEXT},
        };
        if (index < 0 || index >= NumColumns()) return HOA_STATUS_BAD_COLUMN;
        *info = columns[index];
        return 0;
    }
    int ColumnIsException(char* row, char* column, _IntfOper op, char* value) override {
        int32_t number;
        std::memcpy(&number, row + kNumberOffset, sizeof number);
        if (std::strcmp(column, "NUMBER") == 0) return IsException(op, static_cast<long>(number), value);
        if (std::strcmp(column, "TEXT") == 0) return IsException(op, row + kTextOffset, value, kTextWidth);
        return 0;
    }
};

cthoa* FuzzManager::CreateCthoa(RequestDetail* detail, ContextInfo* info) {
    return new FuzzRowObject(detail, info, this);
}

std::string g_traceConfiguration;

void StartOnce() {
    static FuzzManager* manager = [] {
        auto* created = new FuzzManager;  // serves for the life of the process
        if (TableManager::RegisterWithManager(created) != HOA_STATUS_OK) std::abort();
        hoa::StartWorkers(2);
        char buffer[4096];
        g_traceConfiguration = ras1::CurrentConfiguration(buffer, sizeof buffer);
        return created;
    }();
    (void)manager;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartOnce();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::ostringstream out;
    {
        hoa::Console console(out);
        size_t start = 0;
        while (start <= input.size()) {
            size_t end = input.find('\n', start);
            if (end == std::string::npos) end = input.size();
            if (!console.Execute(input.substr(start, end - start))) break;  // QUIT
            start = end + 1;
        }
    }
    if (g_live.load() != 0) std::abort();  // a request outlived its console

    // The configuration as text is in the syntax Configure accepts, and
    // reads back to itself. A rule's text is its unit and a few characters,
    // so twice the input is room enough.
    std::vector<char> buffer(2 * size + 4096);
    const std::string current = ras1::CurrentConfiguration(buffer.data(), buffer.size());
    if (current != g_traceConfiguration) {
        if (!ras1::Configure(current.c_str())) std::abort();
        if (current != ras1::CurrentConfiguration(buffer.data(), buffer.size())) std::abort();
        // Every input starts from the same configuration.
        if (!ras1::Configure(g_traceConfiguration.c_str())) std::abort();
    }
    return 0;
}
