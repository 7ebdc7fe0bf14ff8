#include "MallocSeam.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

extern "C" {
void* __real_malloc(size_t size);
void __real_free(void* block);
void* __wrap_malloc(size_t size);
void __wrap_free(void* block);
}

namespace {
// Only the arming thread counts down; -1: nothing armed.
volatile DWORD g_thread = 0;
volatile long g_countdown = -1;
volatile bool g_failed = false;
// The thread a HeapPeak counts, 0 for none; its bytes held and their peak.
volatile DWORD g_peakThread = 0;
long long g_held = 0, g_peak = 0;

bool Counting() { return g_peakThread && GetCurrentThreadId() == g_peakThread; }
}  // namespace

extern "C" void* __wrap_malloc(size_t size) {
  if (g_countdown >= 0 && GetCurrentThreadId() == g_thread) {
    long left = g_countdown;
    g_countdown = left - 1;
    if (left == 0) {
      g_failed = true;
      return nullptr;
    }
  }
  void* block = __real_malloc(size);
  if (block && Counting()) {
    g_held += static_cast<long long>(_msize(block));
    if (g_held > g_peak) g_peak = g_held;
  }
  return block;
}

extern "C" void __wrap_free(void* block) {
  if (block) {
    size_t size = _msize(block);
    if (size != static_cast<size_t>(-1) && Counting()) g_held -= static_cast<long long>(size);
    if (size != static_cast<size_t>(-1) && size > 0) {
      std::memset(block, 0xDD, size);
      static_cast<unsigned char*>(block)[size - 1] = 0;
    }
  }
  __real_free(block);
}

namespace qztest {

FailingMalloc::FailingMalloc(unsigned skip) {
  g_failed = false;
  g_thread = GetCurrentThreadId();
  g_countdown = static_cast<long>(skip);
}

FailingMalloc::~FailingMalloc() { g_countdown = -1; }

bool FailingMalloc::failed() const { return g_failed; }

HeapPeak::HeapPeak() {
  g_held = g_peak = 0;
  g_peakThread = GetCurrentThreadId();
}

HeapPeak::~HeapPeak() { g_peakThread = 0; }

long long HeapPeak::bytes() const { return g_peak; }

}  // namespace qztest
