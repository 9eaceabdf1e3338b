// Table managers and the registry of tables, kept in registration order.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "hoa.h"
#include "hoa_internal.h"
#include "ras1.h"

namespace {

// Guards g_registry; each function here holds it for the whole walk or change, so FindTable,
// TableNames and RegisteredManagers never see the vector halfway through an erase or a push_back.
std::mutex g_registryMutex;
std::vector<TableManager*> g_registry;  // registration order


}  // namespace

// Null names are stored as empty strings, so the traces that print application_ and table_ with %s
// are never handed a null pointer.
TableManager::TableManager(const char* application, const char* table)
    : application_(application ? application : ""), table_(table ? table : "") {}

TableManager::~TableManager() {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "~TableManager");
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        // Erase-remove drops every occurrence of this manager under the registry lock, so
        // FindTable and RegisteredManagers stop handing it out before it is torn down.
        g_registry.erase(std::remove(g_registry.begin(), g_registry.end(), this), g_registry.end());
    }
    // The cached column description is keyed by this pointer; forgetting it keeps a later manager
    // built at the same address from inheriting a stale layout.
    hoa::internal::ForgetDescription(this);
    // Row objects still alive at this point are only traced; nothing here destroys them.
    if (rowObjects_.Count() > 0 && (RAS1_Sync(epb) & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: manager of table %s destroyed with %zu row objects alive.\n", table_,
                    rowObjects_.Count());
}

// The base version only traces; zelmain calls it on each registered manager after the HTTP face is
// stopped and the workers are joined, passing StopReason.
void TableManager::Shutdown(unsigned long reason) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "Shutdown");
    if (RAS1_Sync(epb) & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "Table %s.%s shut down, reason %lu.\n", application_, table_, reason);
}

// The default makes no row object, so OpenRequest fails with "made no row object" and
// DescribeTable cannot describe the table.
cthoa* TableManager::CreateCthoa(RequestDetail*, ContextInfo*) { return nullptr; }

unsigned long TableManager::RegisterWithManager(TableManager* manager) {
    static RAS1_EPB epb(hoa::internal::kTraceUnit, "RegisterWithManager");
    unsigned level = RAS1_Sync(epb);
    if (!manager) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: no manager to register.\n");
        return HOA_STATUS_NO_MANAGER;
    }
    if (!*manager->GetTableName()) {
        if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "Error: manager without a table name.\n");
        return HOA_STATUS_FAILED;
    }
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Refuses the same pointer twice and any second table with an exactly equal name; "cpu" and
    // "CPU" are both accepted, since strcmp is case-sensitive.
    for (TableManager* known : g_registry) {
        if (known == manager || std::strcmp(known->GetTableName(), manager->GetTableName()) == 0) {
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: table %s is already registered.\n", manager->GetTableName());
            return HOA_STATUS_DUPLICATE_TABLE;
        }
    }
    // Appending keeps registration order, which TableNames, RegisteredManagers and the first match
    // of FindTable all follow.
    g_registry.push_back(manager);
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "Registered table %s.%s.\n", manager->GetApplicationName(),
                    manager->GetTableName());
    return HOA_STATUS_OK;
}

namespace hoa {

std::vector<std::string> TableNames() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    std::vector<std::string> names;
    names.reserve(g_registry.size());
    for (TableManager* manager : g_registry) names.emplace_back(manager->GetTableName());
    return names;
}

// Accepts the table name or "<application>.<table>", in any case; an exact
// match wins over a case-insensitive one.
TableManager* FindTable(const std::string& table) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // First pass compares the bare table name exactly, so with "cpu" and "CPU" both registered,
    // "CPU" finds the second one.
    for (TableManager* manager : g_registry)
        if (table == manager->GetTableName()) return manager;
    for (TableManager* manager : g_registry) {
        // Second pass folds case on the bare name or on application.table; for example, "app.cpu"
        // matches table CPU of application APP, and the first such manager in registration order
        // wins.
        std::string qualified = std::string(manager->GetApplicationName()) + "." + manager->GetTableName();
        if (internal::SameText(table, manager->GetTableName()) || internal::SameText(table, qualified))
            return manager;
    }
    return nullptr;
}

namespace internal {

std::vector<TableManager*> RegisteredManagers() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Returns a copy, so a caller such as the shutdown loop in zelmain walks it without holding
    // the lock.
    return g_registry;
}

void UnregisterAll() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // Only the pointers are forgotten; the managers themselves are not destroyed.
    g_registry.clear();
}

bool SameText(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only ASCII a to z are folded; bytes above 127 must match exactly, whatever the locale.
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::string UpperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace internal
}  // namespace hoa
