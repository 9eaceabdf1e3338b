// Allocation failures on demand for the framework's tests: while a
// FailingAllocations is alive, every allocation on its thread throws
// std::bad_alloc, as it would when memory runs out.
#pragma once

class FailingAllocations {
public:
    FailingAllocations();
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};
