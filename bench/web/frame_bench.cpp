// The effect's step pieces timed the same way in the browser build and natively, so the two can
// be set side by side (scripts/bench-web): memcpy of one field buffer, the field filter, the
// palette mapping of the field alone (Map), the render into the frame buffer, the step and the
// whole frame, at four display sizes. Each time
// is the fastest of five repetitions. Natively the portable kernels run (--fastest: the best the
// CPU has); the browser page passes --fastest, which there is WebAssembly's 128-bit SIMD. Showing the
// frame is measured on the real page (scripts/bench-web), since the browser does it apart.
//   frame_bench [--fastest] [--quick]
#include "bench/heat_rings.h"
#include "bench/steady_effect.h"
#include "effect/colour_mapping.h"
#include "effect/heat_effect.h"
#include "effect/heat_field_filter.h"
#include "effect/kernel_choice.h"
#include "platform/device_backend.h"
#include "platform/gx.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using nubilo::effect::FilterHeatField;
using nubilo::effect::FilterScratchSize;
using nubilo::effect::MapHeatToColour;

namespace {

struct Size {
    std::uint32_t width, height;
};

// Microseconds a call, the fastest of five repetitions of enough calls to fill minSeconds.
double Time(const std::function<void()>& body, double minSeconds)
{
    using Clock = std::chrono::steady_clock;
    body();  // warm the caches
    int calls = 1;
    for (;;) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i) body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (seconds >= minSeconds / 5 || calls >= (1 << 20)) break;
        calls *= 2;
    }
    double best = 1e300;
    for (int repetition = 0; repetition < 5; ++repetition) {
        const auto start = Clock::now();
        for (int i = 0; i < calls; ++i) body();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / calls);
    }
    return best * 1e6;
}

volatile std::uint32_t gSink;

}  // namespace

int main(int argc, char** argv)
{
    bool fastest = false;
    bool quick = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--fastest") fastest = true;
        else if (arg == "--quick") quick = true;
        else {
            std::fprintf(stderr, "usage: frame_bench [--fastest] [--quick]\n");
            return 2;
        }
    }
    nubilo::effect::ChooseKernels(fastest ? nubilo::effect::KernelChoice::Fastest : nubilo::effect::KernelChoice::Portable);
    const double minSeconds = quick ? 0.05 : 0.25;
    const Size sizes[] = {{240, 320}, {480, 640}, {1920, 1080}, {3840, 2160}};

    std::printf("| case | size | time (us) | x memcpy |\n|---|---|---:|---:|\n");
    for (const Size& s : sizes) {
        nubilo::bench::OpenSteadyEffect(s.width, s.height);
        const std::size_t cells = gHeatEffect.mCellCount;
        std::vector<Fixed12> source(cells, 0), target(cells, 0);
        std::vector<std::uint32_t> sums(FilterScratchSize(gHeatEffect.mGridWidth), 0);
        std::vector<RGB565> pixels(static_cast<std::size_t>(s.width) * s.height, 0);
        nubilo::bench::FillHeatRings(source.data(), gHeatEffect.mGridWidth, gHeatEffect.mGridHeight);
        std::copy(source.begin(), source.end(), gHeatEffect.mHeat[gHeatEffect.mCurrentBuffer]);

        const double copy = Time([&] {
            std::memcpy(target.data(), source.data(), cells * sizeof(Fixed12));
            gSink = static_cast<std::uint32_t>(target[cells / 2]);
        }, minSeconds);
        const double filter = Time([&] {
            FilterHeatField(source.data(), target.data(), gHeatEffect.mGridWidth, gHeatEffect.mGridHeight, sums.data());
            gSink = static_cast<std::uint32_t>(target[cells / 2]);
        }, minSeconds);
        const double map = Time([&] {
            MapHeatToColour(source.data(), gHeatEffect.mGridWidth, gHeatEffect.mGridHeight, gHeatEffect.mPalette,
                            pixels.data());
            gSink = pixels[pixels.size() / 2];
        }, minSeconds);
        const double render = Time([] { gHeatEffect.Render(); }, minSeconds);
        const double update = Time([] { gHeatEffect.Update(kFrameStep); }, minSeconds);
        const double frame = Time([] {
            gHeatEffect.Update(kFrameStep);
            gHeatEffect.Render();
        }, minSeconds);
        const char* names[] = {"memcpy", "Filter", "Map", "Render", "Update", "Frame"};
        const double times[] = {copy, filter, map, render, update, frame};
        const int cases = 6;
        for (int i = 0; i < cases; ++i)
            std::printf("| %s | %ux%u | %.1f | %.2f |\n", names[i], s.width, s.height, times[i], times[i] / copy);
        std::fflush(stdout);
    }
    return 0;
}
