// Agent host framework: table managers, row objects, request filters, the
// main routine zelmain and the programmatic request interface that the
// console and tests drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bss1.h"

class cthoa;
class TableManager;
class CthoaAutomationCapsule;
struct RequestDetail;  // a request as the framework holds it (hoa_request.h)
struct ContextInfo;    // the serving context of a request (hoa_request.h)

// ---------------------------------------------------------------------------
// Status codes.
enum : unsigned long {
    HOA_STATUS_OK = 0,
    HOA_STATUS_FAILED = 0x21060001,
    HOA_STATUS_NO_MANAGER = 0x21060002,
    HOA_STATUS_DUPLICATE_TABLE = 0x21060003,
    HOA_STATUS_ROW_REFUSED = 0x21060004,  // InsertRow: no row length, or no memory
    HOA_STATUS_NO_REQUESTER = 0x21060005, // Dispatch: nobody to hand rows to
    HOA_STATUS_BAD_COLUMN = 0x21060007,
};

// ---------------------------------------------------------------------------
// Filter conditions.
enum _IntfOper { INTF_EQ = 1, INTF_NE = 2, INTF_LT = 3, INTF_LE = 4, INTF_GT = 5, INTF_GE = 6 };

enum : int32_t {
    FLT1_TYPE_CHAR = 452,     // fixed character column (type code 9)
    FLT1_TYPE_VARCHAR = 460,  // text column (type code 12)
    FLT1_TYPE_INTEGER = 496,  // 32-bit integer, value points at an int32_t
};
enum : uint16_t { FLT1_LOGICAL_AND = 1 };
enum : int { FLT1_END_OF_FILTERS = 63 };

// One condition of a request. Text values are counted and blank-padded to
// the column's width; they are not terminated.
struct FLT1_FILTERINFO {
    uint16_t logicalOperator;
    uint16_t compareOperator;  // an _IntfOper
    char* columnName;
    int32_t dataType;
    uint16_t valueLength;
    char* value;
};

// ---------------------------------------------------------------------------
// Column descriptions.
enum : uint16_t { COLUMN_TYPE_INTEGER = 3, COLUMN_TYPE_CHARACTER = 9, COLUMN_TYPE_TEXT = 12 };

struct ColumnInfo {
    const char* name;  // field label, lower case
    uint16_t offset;
    uint16_t length;
    uint16_t type;
};

// ---------------------------------------------------------------------------
// Lists of row objects.
class LinkedList {
public:
    LinkedList();
    ~LinkedList();
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    void Append(void* item);
    bool Remove(void* item);
    size_t Count() const;

private:
    friend class LinkedListIter;
    struct Node {
        void* item;
        Node* next;
    };
    Node* head_;
    Node* tail_;
    size_t count_;
};

class LinkedListIter {
public:
    explicit LinkedListIter(LinkedList& list);
    virtual ~LinkedListIter();
    void* NextItem();

private:
    LinkedList::Node* next_;
};

class CthoaListIter : private LinkedListIter {
public:
    explicit CthoaListIter(LinkedList& list);
    virtual ~CthoaListIter();
    cthoa* Next();
};

// ---------------------------------------------------------------------------
// One manager per table. Virtual slots: destructor, Shutdown, CreateCthoa.
class TableManager {
public:
    TableManager(const char* application, const char* table);
    TableManager(const TableManager&) = delete;
    TableManager& operator=(const TableManager&) = delete;
    virtual ~TableManager();
    virtual void Shutdown(unsigned long reason);
    virtual cthoa* CreateCthoa(RequestDetail* detail, ContextInfo* info);

    // Registers the manager under its table name. HOA_STATUS_OK, or
    // HOA_STATUS_NO_MANAGER for null, HOA_STATUS_DUPLICATE_TABLE for a name
    // already registered.
    static unsigned long RegisterWithManager(TableManager* manager);

    const char* GetApplicationName() const { return application_; }
    const char* GetTableName() const { return table_; }
    BSS1_Lock* GetLock() { return &lock_; }
    LinkedList* GetRowObjectList() { return &rowObjects_; }

private:
    const char* application_;
    const char* table_;
    BSS1_Lock lock_;
    LinkedList rowObjects_;
};

// ---------------------------------------------------------------------------
// Row object, one per request. Virtual slots, in order: PrintSelf,
// TakeSample, NumColumns, GetColumnInfo, ExecuteCommand, destructor,
// InsertRow, CheckForException, ColumnIsException, CommandCompleted.
class cthoa {
public:
    cthoa(RequestDetail* detail, ContextInfo* info, TableManager* manager);
    cthoa(const cthoa&) = delete;
    cthoa& operator=(const cthoa&) = delete;

    virtual void PrintSelf();
    virtual void TakeSample() = 0;
    virtual int NumColumns();
    virtual int GetColumnInfo(ColumnInfo* info, int index);
    virtual int ExecuteCommand(char* command, int length, char* reply);
    virtual ~cthoa();
    // Appends one row of GetRowLength() bytes to the row buffer; 0 when taken.
    virtual int InsertRow(char* row);
    // Nonzero when the row meets every condition of the request; asks
    // ColumnIsException once per tested column.
    virtual int CheckForException(char* row);
    virtual int ColumnIsException(char* row, char* column, _IntfOper op, char* value);
    virtual int CommandCompleted(CthoaAutomationCapsule* capsule);

    // Next condition of the request: 0 and *filter set, or FLT1_END_OF_FILTERS
    // when none is left (the next call starts again at the first).
    int GetFilterInfo(FLT1_FILTERINFO** filter);
    // Compares a text field of width bytes with a terminated value, both
    // without trailing blanks. Nonzero when "field op value" holds.
    int IsException(_IntfOper op, char* field, char* value, int width);
    // Compares an integer with the decimal value text. Nonzero when it holds.
    int IsException(_IntfOper op, long number, char* value);
    // Writes the request's conditions to the trace.
    void DumpThresholds();
    // Hands the buffered rows to the requester.
    int Dispatch();
    // Pins a row object's resource handle; released with RES1_Drop.
    static void UseHandle(unsigned long handle);

    // Request data.
    TableManager* GetManager() const { return manager_; }
    RequestDetail* GetRequestDetail() const { return detail_; }
    int GetSampleType() const;
    int GetInterval() const;  // seconds
    unsigned GetId() const { return id_; }
    unsigned GetHandle() const { return handle_; }

    // Row buffer.
    char* GetRows() const { return rows_; }
    int GetRowCount() const { return rowCount_; }
    void SetRowCount(int count) { rowCount_ = count; }
    int GetRowsAllocated() const { return rowsAllocated_; }
    int GetAllocIncrement() const { return allocIncrement_; }
    void SetAllocIncrement(int rows) { allocIncrement_ = rows; }
    int GetRowLength() const { return rowLength_; }
    void SetRowLength(int bytes) { rowLength_ = bytes; }

private:
    RequestDetail* detail_;
    ContextInfo* info_;
    TableManager* manager_;
    unsigned id_;
    unsigned handle_;
    size_t nextFilter_;
    char* rows_;
    int rowCount_;
    int rowsAllocated_;
    int allocIncrement_;
    int rowLength_;
    size_t rowBytes_;  // bytes allocated at rows_
};

// ---------------------------------------------------------------------------
// Framework entry points used by the agent.
using HOA_AgentLoader = int (*)();
void HOA_RegisterAgentLoader(HOA_AgentLoader loader);
// Writes the product's version text (terminated) into buffer; 0 on success.
int HOA_SetVersionUsingProduct(const char* product, char* buffer, int size);
void HOA_SetSubsystemId(const char* id);
void HOA_SetNodeType(const char* type);
void HOA_SetHostname(const char* hostname);
void HOA_SetAffinity(const char* affinity);
// The origin node name of this agent ("<hostname>:<node type>").
const char* HOA_GetOriginnode();
// Asks zelmain to stop; it returns once requests in flight have ended.
void HOA_Shutdown(int reason);

// Runs the loader once, starts the worker threads and serves the console
// (standard input and output) until QUIT, end of input, SIGINT, SIGTERM or
// HOA_Shutdown; then stops in order and returns 0, or HOA_EXIT_OUTPUT_LOST
// when the console's answers could not be written (standard output closed),
// which ends the console as end of input does.
enum : int { HOA_EXIT_OUTPUT_LOST = 2 };
int zelmain(int argc, char** argv);

// ---------------------------------------------------------------------------
// Programmatic request interface (the console's and the tests' way in).
namespace hoa {

struct Condition {
    std::string column;   // column name, upper case
    _IntfOper op;
    std::string value;    // text value, or an integer in decimal
};

struct Sample {
    std::string table;
    int rowLength = 0;
    int count = 0;
    std::vector<char> rows;  // count rows of rowLength bytes
};

// Registered tables, in registration order.
std::vector<std::string> TableNames();
TableManager* FindTable(const std::string& table);
// Column descriptions through NumColumns/GetColumnInfo of a row object.
bool DescribeTable(const std::string& table, std::vector<ColumnInfo>* columns, std::string* error);

// Requests run on the framework's worker threads; these calls wait for them.
unsigned long OpenRequest(const std::string& table, const std::vector<Condition>& where,
                          std::string* error);  // request id, 0 on error
bool SampleRequest(unsigned long id, Sample* sample, std::string* error);
bool CloseRequest(unsigned long id, std::string* error);

// Requests open at once: KX3_MAX_REQUESTS (1 to 100000), else this default.
// An open past the limit is refused until a request closes, so that open
// files cannot use up the process's descriptors (the trace needs one).
constexpr int kDefaultMaxRequests = 256;
int MaxOpenRequests();

// Framework lifetime, for zelmain and for tests that drive requests
// without the console.
int RunLoader();                 // calls the registered loader once
void StartWorkers(int count);    // count <= 0: the default (KX3_WORKERS, else 4)
void StopWorkers();              // closes open requests, joins the workers
bool Stopping();
// Stops the workers (closing open requests), unregisters every table,
// forgets the affinities and a pending shutdown (tests only).
void ResetForTest();

// True on a framework worker thread.
bool OnWorkerThread();
// Number of worker threads running (0 when stopped).
int WorkerCount();

// What the agent told the framework about itself.
std::vector<std::string> Affinities();  // in the order they were set
std::string Hostname();
std::string NodeType();
std::string SubsystemId();

}  // namespace hoa
