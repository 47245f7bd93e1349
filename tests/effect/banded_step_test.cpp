// The step and the frame of a large field shared among threads in bands: bit for bit the plain
// single-threaded path, whatever the number of threads; and which fields get threads at all.
#include "effect/band_pool.h"
#include "effect/kernel_choice.h"
#include "effect_fixture.h"
#include "tests/support/reference_kernels.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

using nubilo::effect::BandOfRows;
using nubilo::effect::BandPool;
using nubilo::effect::BandThreadsForField;
using nubilo::effect::ChooseStores;
using nubilo::effect::StoreChoice;
using nubilo::effect::ForceBandThreads;
using nubilo::effect::kMaxBandThreads;
using nubilo::effect::kMinBandedCells;
namespace reference = nubilo::test::reference;

namespace {

class BandedStep : public EffectTest {
protected:
    void TearDown() override
    {
        ForceBandThreads(0);
        ChooseStores(StoreChoice::Measured);
        EffectTest::TearDown();
    }
};

// Every row from 1 to rows - 2 in exactly one band, in order, each band starting a row pair.
TEST(BandOfRows, CoversTheInteriorOnceInPairs)
{
    for (std::size_t rows : {2u, 3u, 4u, 5u, 6u, 17u, 322u, 4322u}) {
        for (unsigned bands = 1; bands <= kMaxBandThreads; ++bands) {
            std::size_t next = 1;
            for (unsigned band = 0; band < bands; ++band) {
                const auto b = BandOfRows(rows, band, bands);
                EXPECT_EQ(b.first, next) << rows << " rows, band " << band << " of " << bands;
                EXPECT_LE(b.first, b.end);
                if (b.first < b.end) {
                    EXPECT_EQ((b.first - 1) % 2, 0u) << "a band starts a pair";
                }
                next = b.end;
            }
            EXPECT_EQ(next, rows - 1) << rows << " rows in " << bands << " bands";
        }
    }
}

// Many steps in a row, as a running program makes them: every part once per step, never two at
// once on one worker (whose scratch it is), and all of a step's writes seen when Run returns.
TEST(BandPool, EveryPartOnceAndEachWorkerOnOnePartAtATime)
{
    struct Tally {
        std::atomic<unsigned> runs[kMaxBandThreads * BandPool::kPartsPerThread];
        std::atomic<bool> busy[kMaxBandThreads];
        unsigned written[kMaxBandThreads * BandPool::kPartsPerThread];  // plain: Run publishes it
        unsigned step;
        bool overlapped;
    };
    for (unsigned threads = 1; threads <= kMaxBandThreads; ++threads) {
        BandPool pool(threads);
        ASSERT_EQ(pool.Parts(), threads == 1 ? 1 : threads * BandPool::kPartsPerThread);
        Tally tally{};
        for (unsigned step = 1; step <= 300; ++step) {
            tally.step = step;
            pool.Run(
                [](void* context, unsigned part, unsigned parts, unsigned worker) {
                    auto& t = *static_cast<Tally*>(context);
                    if (t.busy[worker].exchange(true)) t.overlapped = true;
                    t.runs[part].fetch_add(1, std::memory_order_relaxed);
                    t.written[part] = t.step * parts;
                    t.busy[worker].store(false);
                },
                &tally);
            for (unsigned part = 0; part < pool.Parts(); ++part) {
                ASSERT_EQ(tally.runs[part].load(), step) << threads << " threads, part " << part;
                ASSERT_EQ(tally.written[part], step * pool.Parts()) << threads << " threads, part " << part;
            }
        }
        EXPECT_FALSE(tally.overlapped) << threads << " threads";
    }
}

TEST_F(BandedStep, SmallFieldsStayOnOneThreadAndLargeOnesUseTheCores)
{
    EXPECT_EQ(BandThreadsForField(242 * 322), 1u);
    EXPECT_EQ(BandThreadsForField(1922 * 1082), 1u) << "a 1080p field too";
    EXPECT_EQ(BandThreadsForField(kMinBandedCells - 1), 1u);
    EXPECT_GE(BandThreadsForField(kMinBandedCells), 1u);
    EXPECT_LE(BandThreadsForField(kMinBandedCells), kMaxBandThreads);
    EXPECT_EQ(gHeatEffect.mBands, nullptr) << "240x320 has no pool";

    ForceBandThreads(3);
    EXPECT_EQ(BandThreadsForField(242 * 322), 3u) << "forced at every size";
    UseDisplay(240, 320);
    ASSERT_NE(gHeatEffect.mBands, nullptr);
    EXPECT_EQ(gHeatEffect.mBands->Threads(), 3u);
    ForceBandThreads(100);
    EXPECT_EQ(BandThreadsForField(10), kMaxBandThreads) << "capped";
    ForceBandThreads(1);
    UseDisplay(240, 320);
    EXPECT_EQ(gHeatEffect.mBands, nullptr);
}

// Steps with particles falling and the pen writing heat near a band's edge, each checked against
// the plain filter of the field it read and the plain mapping of the field it made; then a Render
// with no step before it, which maps the field in bands. Each kind of store forced, so both
// kernels run in bands (and the start-up measurement is left to its own test).
void ExpectThePlainFramesForAnyThreadCount(std::uint32_t width, std::uint32_t height, int steps)
{
    const struct {
        StoreChoice stores;
        unsigned threads;
    } runs[] = {
        {StoreChoice::Plain, 2}, {StoreChoice::Plain, 8}, {StoreChoice::Streaming, 5}, {StoreChoice::Streaming, 8}};
    for (const auto& [stores, threads] : runs) {
        SCOPED_TRACE(stores == StoreChoice::Streaming ? "streaming stores" : "ordinary stores");
        ChooseStores(stores);
        ForceBandThreads(threads);
        EffectTest::UseDisplay(width, height);
        ASSERT_NE(gHeatEffect.mBands, nullptr);
        ASSERT_EQ(gHeatEffect.mBands->Threads(), threads);
        // Row height / 2 is a band's edge for two threads.
        EffectTest::PenDownAt(width / 3, height / 2);
        std::vector<Fixed12> expectedField(gHeatEffect.mCellCount);
        for (int n = 0; n < steps; ++n) {
            if (n == steps - 2) gHeatEffect.OnStylusMove(width - 5, 7);
            gHeatEffect.Update(kFrameStep);
            ASSERT_EQ(gHeatEffect.Render(), 1);
            reference::FilterHeatField(EffectTest::Previous(), expectedField.data(), gHeatEffect.mGridWidth,
                                       gHeatEffect.mGridHeight);
            ASSERT_EQ(std::memcmp(EffectTest::Current(), expectedField.data(), expectedField.size() * sizeof(Fixed12)),
                      0)
                << width << "x" << height << ", " << threads << " threads, step " << n;
            ASSERT_TRUE(EffectTest::FramePixels() == EffectTest::ExpectedFrame())
                << width << "x" << height << ", " << threads << " threads, step " << n;
        }
        EXPECT_GT(EffectTest::LiveParticles(), 0) << "particles fell";
        ASSERT_EQ(gHeatEffect.Render(), 1);
        ASSERT_TRUE(EffectTest::FramePixels() == EffectTest::ExpectedFrame()) << threads << " threads, mapped again";
    }
}

TEST_F(BandedStep, Field3840x2160IsThePlainFieldForAnyThreadCount)
{
    ExpectThePlainFramesForAnyThreadCount(3840, 2160, 5);
}

TEST_F(BandedStep, Field7680x4320IsThePlainFieldForAnyThreadCount)
{
    ExpectThePlainFramesForAnyThreadCount(7680, 4320, 3);
}

}  // namespace
