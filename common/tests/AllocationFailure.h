// Lets a test make one heap allocation fail: the next operator new of the
// given size throws std::bad_alloc (the nothrow form then yields null). The
// test program that links AllocationFailure.cpp replaces operator new.
#pragma once
#include <cstddef>

void FailNextAllocationOfSize(std::size_t size);
// True while the failure is still to come.
bool AllocationFailurePending();
