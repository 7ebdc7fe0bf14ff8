// A seam in the C heap of a test program that links testkit_malloc_seam:
// every call of malloc and free in the program's own code and in the static
// libraries it links goes through it (the link wraps both symbols).
//   - A FailingMalloc makes one chosen malloc call of its thread return null.
//   - free fills every block with 0xDD before it returns it (the last byte
//     0), so that a read of freed memory sees garbage instead of the text
//     that happened to stay there.
//   - A HeapPeak measures the most heap its thread holds at once.
#pragma once

namespace qztest {

class FailingMalloc {
 public:
  // The malloc call after the next skip calls of this thread fails, once.
  explicit FailingMalloc(unsigned skip = 0);
  ~FailingMalloc();
  FailingMalloc(const FailingMalloc&) = delete;
  FailingMalloc& operator=(const FailingMalloc&) = delete;
  // True once the chosen call has failed.
  bool failed() const;
};

// The most bytes of heap that blocks allocated by this thread hold at once
// while it lives, counted from its start (blocks freed that were allocated
// before it lower the count).
class HeapPeak {
 public:
  HeapPeak();
  ~HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;
  long long bytes() const;
};

}  // namespace qztest
