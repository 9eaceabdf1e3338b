// The tables' row makers: each table's collector, connected from the layer
// that knows both (the binding below knows only the row-object base).
#include <memory>

#include "collectors/kx3collectors.h"
#include "tables/kx3tables.h"

namespace {

template <class Collector>
cthoa* MakeRow(RequestDetail* detail, ContextInfo* info, TableManager* manager) {
    // A throw from either step frees the object and passes on.
    std::unique_ptr<Collector> row(new Collector(detail, info, manager));
    row->TakeSampleConstructor();
    return row.release();
}

}  // namespace

// A table of the catalogue without a collector class does not build.
void kx3_ConnectCollectors() {
#define KX3_TABLE(t, TABLE, cc, version, date) kx3_##t##_row_maker = &MakeRow<kx3_##t##_agent>;
#include "tables/kx3catalogue.def"
}
