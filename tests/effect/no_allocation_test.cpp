// Counts every allocation of this test program, to show that steps and frames make none.
#include "effect_fixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> gAllocationCount{0};
int* volatile gProbe = nullptr;  // keeps the probe's allocation from being optimised away
}

// The replacements pair malloc with free; GCC cannot see that new and delete are both ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using NoAllocationTest = EffectTest;

TEST_F(NoAllocationTest, StepsAndFramesAllocateNothing)
{
    const std::size_t before = gAllocationCount.load();
    gProbe = new int(1);  // the hook is in place
    delete gProbe;
    ASSERT_EQ(gAllocationCount.load(), before + 1);

    const std::size_t start = gAllocationCount.load();
    for (int n = 0; n < 400; ++n) {
        if (n == 50) PenDownAt(120, 160);
        if (n > 50) gHeatEffect.OnStylusMove(120 + n % 40, 160 - n % 30);
        if (n == 300) gHeatEffect.OnStylusButton(false);
        gHeatEffect.Update(kFrameStep);
        gHeatEffect.Render();
    }
    EXPECT_EQ(gAllocationCount.load(), start);
}

}  // namespace
