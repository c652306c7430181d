// A global operator new that counts allocations and can fail on request.
#include "tests/support/counting_allocator.h"

#include <cstdlib>
#include <new>

namespace counting_allocator {

std::atomic<long> allocationCount{0};
std::atomic<long> liveBlocks{0};
std::atomic<long> failAtAllocation{-1};

namespace {

void* Allocate(std::size_t size) {
  // fetch_add returns the count before this call: with the count reset to 0 and failAtAllocation
  // at 3, the fourth allocation throws, counted but never live.
  const long n = allocationCount.fetch_add(1);
  if (failAtAllocation.load() >= 0 && n == failAtAllocation.load()) throw std::bad_alloc();
  // malloc(0) may return null, which the check below would take for exhausted memory.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  liveBlocks.fetch_add(1);
  return p;
}

void Release(void* p) {
  // Deleting null is legal and must not lower a count that no allocation raised.
  if (p == nullptr) return;
  liveBlocks.fetch_sub(1);
  std::free(p);
}

}  // namespace
}  // namespace counting_allocator

void* operator new(std::size_t size) { return counting_allocator::Allocate(size); }
void* operator new[](std::size_t size) { return counting_allocator::Allocate(size); }
void operator delete(void* p) noexcept { counting_allocator::Release(p); }
void operator delete[](void* p) noexcept { counting_allocator::Release(p); }
// Sized deletes may be called instead of the plain ones, so they must lower liveBlocks too.
void operator delete(void* p, std::size_t) noexcept { counting_allocator::Release(p); }
void operator delete[](void* p, std::size_t) noexcept { counting_allocator::Release(p); }
