// Counts every allocation of this test program, to show that steps and frames make none.
#include "effect_fixture.h"

#include "effect/band_pool.h"
#include "tests/support/replaced_allocator.h"

namespace {

using nubilo::test::gAllocationCount;
int* volatile gProbe = nullptr;  // keeps the probe's allocation from being optimised away
using NoAllocationTest = EffectTest;

void ExpectNoAllocationOver400Steps()
{
    const std::size_t before = gAllocationCount.load();
    gProbe = new int(1);  // the hook is in place
    delete gProbe;
    ASSERT_EQ(gAllocationCount.load(), before + 1);

    const std::size_t start = gAllocationCount.load();
    for (int n = 0; n < 400; ++n) {
        if (n == 50) EffectTest::PenDownAt(120, 160);
        if (n > 50) gHeatEffect.OnStylusMove(120 + n % 40, 160 - n % 30);
        if (n == 300) gHeatEffect.OnStylusButton(false);
        gHeatEffect.Update(kFrameStep);
        gHeatEffect.Render();
    }
    EXPECT_EQ(gAllocationCount.load(), start);
}

TEST_F(NoAllocationTest, StepsAndFramesAllocateNothing) { ExpectNoAllocationOver400Steps(); }

// The pool is made at Init; its threads wait between steps and take their bands without
// allocating, for the fused step and for a Render that maps the field itself.
TEST_F(NoAllocationTest, StepsAndFramesInBandsAllocateNothing)
{
    nubilo::effect::ForceBandThreads(4);
    UseDisplay(240, 320);
    nubilo::effect::ForceBandThreads(0);
    ASSERT_NE(gHeatEffect.mBands, nullptr);
    ExpectNoAllocationOver400Steps();
    const std::size_t start = gAllocationCount.load();
    for (int n = 0; n < 20; ++n) gHeatEffect.Render();
    EXPECT_EQ(gAllocationCount.load(), start);
}

}  // namespace
