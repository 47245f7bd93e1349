// Times the window's comparison of each new frame with the one before (FrameChanges::Compare) on
// frames of the running effect, at the window's two measured sizes, and in the same run the
// least any comparison must do: one pass reading both frames. Prints the CPU model and each size
// as a multiple of that pass. The caches are flushed between frames, as the step and the display
// server go through them in a running window; the flush is not timed.
#include "bench/cpu_model.h"
#include "bench/steady_effect.h"
#include "device/frame_changes.h"
#include "effect/fixed12.h"
#include "effect/heat_effect.h"
#include "platform/gx.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 16;  // consecutive frames, compared in a ring
// Times each frame is compared: set, as the untimed flush dwarfs what is timed and would make
// the library's own choice of a count run for minutes.
constexpr int kRounds = 40;

struct Size {
    std::uint32_t width, height;
};

constexpr Size kSizes[] = {{240, 320}, {1920, 1080}};

// kFrames consecutive frames of the effect at a size, made once.
const std::vector<std::vector<std::uint16_t>>& Frames(const Size& s)
{
    static std::map<std::uint64_t, std::vector<std::vector<std::uint16_t>>> made;
    auto& frames = made[std::uint64_t{s.width} << 32 | s.height];
    if (!frames.empty()) return frames;
    nubilo::bench::OpenSteadyEffect(s.width, s.height);
    for (int i = 0; i < kFrames; ++i) {
        gHeatEffect.Update(kFrameStep);
        gHeatEffect.Render();
        const auto* pixels = static_cast<const std::uint16_t*>(GXBeginDraw());
        frames.emplace_back(pixels, pixels + std::size_t{s.width} * s.height);
        GXEndDraw();
    }
    return frames;
}

// More than the last level cache holds, written between frames.
void FlushCaches()
{
    static std::vector<std::uint8_t> sweep(std::size_t{64} << 20);
    static std::uint8_t value = 0;
    std::memset(sweep.data(), ++value, sweep.size());
    benchmark::ClobberMemory();
}

void Compare(benchmark::State& state, Size size)
{
    const auto& frames = Frames(size);
    nubilo::device::FrameChanges changes;
    changes.Reset(static_cast<int>(size.width), static_cast<int>(size.height));
    changes.SetJoinAllowance(1024);
    changes.Compare(frames[0].data(), static_cast<int>(size.width * 2));
    int next = 1;
    std::size_t rects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FlushCaches();
        state.ResumeTiming();
        rects += changes.Compare(frames[next].data(), static_cast<int>(size.width * 2)).size();
        next = (next + 1) % kFrames;
    }
    state.counters["rects"] = benchmark::Counter(static_cast<double>(rects), benchmark::Counter::kAvgIterations);
}

// Every pixel of the new frame and of a copy of the frame before read once, nothing kept.
void ReadBoth(benchmark::State& state, Size size)
{
    const auto& frames = Frames(size);
    std::vector<std::uint16_t> before = frames[0];
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        FlushCaches();
        state.ResumeTiming();
        const std::uint16_t* now = frames[next].data();
        std::uint16_t differ = 0;
        for (std::size_t i = 0; i < before.size(); ++i) differ |= static_cast<std::uint16_t>(now[i] ^ before[i]);
        benchmark::DoNotOptimize(differ);
        next = (next + 1) % kFrames;
    }
}

// The ratios, once the runs are done: each size's Compare over its ReadBoth.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) mTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        nubilo::bench::PrintCpu();
        for (const Size& s : kSizes) {
            const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
            const double compare = mTimes["Compare/" + size];
            const double floor = mTimes["ReadBoth/" + size];
            if (floor > 0) std::printf("%s: Compare %.2fx the pass that reads both frames\n", size.c_str(), compare / floor);
        }
    }

private:
    std::map<std::string, double> mTimes;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Size& s : kSizes) {
        const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
        benchmark::RegisterBenchmark(("Compare/" + size).c_str(), Compare, s)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kFrames * kRounds);
        benchmark::RegisterBenchmark(("ReadBoth/" + size).c_str(), ReadBoth, s)
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(kFrames * kRounds);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
