#include "AllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_failingSize{0};
}  // namespace

void FailNextAllocationOfSize(std::size_t size) { g_failingSize = size; }
bool AllocationFailurePending() { return g_failingSize != 0; }

void* operator new(std::size_t size) {
  std::size_t expected = size;
  if (size != 0 && g_failingSize.compare_exchange_strong(expected, 0)) throw std::bad_alloc();
  for (;;) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
