// The test program's own global operator new and delete, over malloc and free: it counts every
// allocation and can refuse the next one. Include it in exactly one file of a test program.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace nubilo::test {
inline std::atomic<std::size_t> gAllocationCount{0};
// While set, the next allocation fails (one only, so the line that reports it can still be
// formed, as when one large request is what does not fit).
inline std::atomic<bool> gRefuseNextAllocation{false};
}  // namespace nubilo::test

// The replacements pair malloc with free; GCC cannot see that new and delete are both ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    nubilo::test::gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (!nubilo::test::gRefuseNextAllocation.exchange(false, std::memory_order_relaxed))
        if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop
