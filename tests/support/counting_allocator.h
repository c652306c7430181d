// Allocation accounting for a whole test program: linking
// counting_allocator.cpp replaces the global operator new and delete with
// versions that count every allocation and the blocks still live, and that
// throw std::bad_alloc at one chosen allocation.
#pragma once

#include <atomic>

namespace counting_allocator {

// Allocations since the last reset of the count.
extern std::atomic<long> allocationCount;
// Blocks allocated and not yet freed.
extern std::atomic<long> liveBlocks;
// The allocation (counted from 0 by allocationCount) that fails; -1 for none.
extern std::atomic<long> failAtAllocation;

}  // namespace counting_allocator
