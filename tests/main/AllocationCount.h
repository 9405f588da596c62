// The allocations of a test program, counted: its operator new and delete
// are replaced by ones that count, while a count is on, the bytes asked for
// and the bytes held (with their peak), and that fail one allocation on
// purpose where a test plans it. The replacements are the program's own:
// one file of a test program includes this, no other file of it.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qv::test {

namespace allocation {
inline std::atomic<bool> counting{false};
inline std::atomic<long long> asked{0}, held{0}, peak{0};
// The allocation that fails: the one this many allocations on (0 the next),
// once; negative for none.
inline std::atomic<long long> failIn{-1};

inline void* Allocate(std::size_t N) {
  if (failIn.load(std::memory_order_relaxed) >= 0 && failIn-- == 0) return nullptr;
  void* p = std::malloc(N ? N : 1);
  if (!p || !counting.load(std::memory_order_relaxed)) return p;
  asked += (long long)N;
  const long long now = held += (long long)malloc_usable_size(p);
  long long most = peak.load(std::memory_order_relaxed);
  while (now > most && !peak.compare_exchange_weak(most, now)) {
  }
  return p;
}

inline void Free(void* P) {
  if (P && counting.load(std::memory_order_relaxed)) held -= (long long)malloc_usable_size(P);
  std::free(P);
}

template <class F>
void Count(F&& Run) {
  asked = 0;
  held = 0;
  peak = 0;
  counting = true;
  Run();
  counting = false;
}
}  // namespace allocation

// The bytes Run asks for.
template <class F>
std::size_t BytesAskedBy(F&& Run) {
  allocation::Count(Run);
  return std::size_t(allocation::asked.load());
}

// The most bytes held at once while Run runs, above what was held before.
template <class F>
long long PeakBytesHeldBy(F&& Run) {
  allocation::Count(Run);
  return allocation::peak.load();
}

// While it lives, the allocation N allocations on (0 the next) fails, once.
class TFailedAllocation {
 public:
  explicit TFailedAllocation(long long N) { allocation::failIn = N; }
  ~TFailedAllocation() { allocation::failIn = -1; }
  TFailedAllocation(const TFailedAllocation&) = delete;
  TFailedAllocation& operator=(const TFailedAllocation&) = delete;
  // Whether that allocation came (and failed).
  bool Happened() const { return allocation::failIn.load() < 0; }
};

}  // namespace qv::test

void* operator new(std::size_t n) {
  if (void* p = qv::test::allocation::Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = qv::test::allocation::Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return qv::test::allocation::Allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return qv::test::allocation::Allocate(n);
}
void operator delete(void* p) noexcept { qv::test::allocation::Free(p); }
void operator delete[](void* p) noexcept { qv::test::allocation::Free(p); }
void operator delete(void* p, std::size_t) noexcept { qv::test::allocation::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { qv::test::allocation::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { qv::test::allocation::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { qv::test::allocation::Free(p); }
