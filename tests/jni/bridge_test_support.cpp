/*
 * Helpers for the bridge tests: Cell reads one result field into a 0x7f-filled buffer so that
 * unwritten bytes show, RunRequest chains the three request steps, and LiveObjects runs a probe
 * request.
 */
#include "bridge_test_support.h"

std::string Cell(SimpleJNI* bridge, int row, int column, int width) {
    std::string field(static_cast<size_t>(width), '\x7f');
    bridge->getElementString(&field[0], width, row, column);
    return field;
}

std::string TrimmedCell(SimpleJNI* bridge, int row, int column, int width) {
    std::string field = Cell(bridge, row, column, width);
    // An all-blank field gives npos, which plus one wraps to 0, so the whole string is erased.
    field.erase(field.find_last_not_of(' ') + 1);
    return field;
}

int BridgeTest::RunRequest(SimpleJNI* bridge, const std::string& name) {
    if (!bridge->setUpRequest(TestClass(name).c_str())) return -1;
    if (!bridge->makeRequest()) return -2;
    return bridge->getNumberRows();
}

int BridgeTest::LiveObjects(SimpleJNI* bridge, const char* kind) {
    if (!bridge->setUpRequest(TestClass("LivenessProbe").c_str())) return -1;
    if (!bridge->setFilters(kind, 0)) return -1;
    if (!bridge->makeRequest() || bridge->getNumberRows() != 1) return -1;
    int live = bridge->getElementInt(0, 0);
    bridge->cleardataList();
    return live;
}
