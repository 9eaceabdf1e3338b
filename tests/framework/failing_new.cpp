// The replaceable allocation functions of the framework's test program, with
// a per-thread switch that makes them fail.
#include "failing_new.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool t_failing = false;
}

FailingAllocations::FailingAllocations() { t_failing = true; }
FailingAllocations::~FailingAllocations() { t_failing = false; }

void* operator new(std::size_t size) {
    if (t_failing) throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
