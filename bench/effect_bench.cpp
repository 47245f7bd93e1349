// Times the field update, the filter, the render and a whole frame at four display sizes, and in
// the same run memcpy of one field buffer and the plain kernels, then prints each case as a
// multiple of memcpy of the same bytes and as a speed-up over its plain version. First it names
// the CPU model and the kernel paths the effect chose. With --threads first, it times instead the
// step and the frame of the two largest sizes over 1, 2, 4 and 8 threads and over the count the
// program chooses, against one core's memcpy in the same run.
#include "bench/cpu_model.h"
#include "bench/heat_rings.h"
#include "bench/steady_effect.h"
#include "diag/profile_markers.h"
#include "effect/band_pool.h"
#include "effect/heat_effect.h"
#include "effect/heat_field_filter.h"
#include "effect/kernel_choice.h"
#include "effect/store_calibration.h"
#include "platform/debug_output.h"
#include "platform/display_device.h"
#include "platform/display_support.h"
#include "platform/gx.h"
#include "tests/support/reference_kernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using nubilo::effect::FilterHeatField;
using nubilo::effect::FilterScratchSize;
using nubilo::effect::StoreChoice;
using nubilo::effect::WrapAdd;
namespace reference = nubilo::test::reference;

namespace {

struct Size {
    std::uint32_t width, height;
};

constexpr Size kSizes[] = {{240, 320}, {480, 640}, {1920, 1080}, {3840, 2160}};
constexpr Size kThreadedSizes[] = {{3840, 2160}, {7680, 4320}};
// Forced thread counts of the threaded table; 0 is the program's own choice.
constexpr unsigned kThreadCounts[] = {0, 1, 2, 4, 8};
// The whole step at 7680x4320 is to take at most this multiple of one core's memcpy of its field.
constexpr double kStepTarget = 0.75;

// The one effect, set up for a size when a case of another size comes first.
class Stage {
public:
    // Built on the first call and shared by all cases, so the buffers and the size last set up
    // carry over from one case to the next.
    static Stage& Get()
    {
        static Stage stage;
        return stage;
    }

    // threads: forced for the effect's Init, 0 for its own choice; the single-core table has one.
    void Use(const Size& s, unsigned threads = 1)
    {
        if (mReady && mSize.width == s.width && mSize.height == s.height && mThreads == threads) return;
        mSize = s;
        mThreads = threads;
        mReady = true;
        nubilo::effect::ForceBandThreads(threads);
        nubilo::bench::OpenSteadyEffect(s.width, s.height);
        nubilo::effect::ForceBandThreads(0);
        const std::size_t cells = gHeatEffect.mCellCount;
        mSource.assign(cells, 0);
        mTarget.assign(cells, 0);
        mColumnSums.assign(FilterScratchSize(gHeatEffect.mGridWidth), 0);
        nubilo::bench::FillHeatRings(mSource.data(), gHeatEffect.mGridWidth, gHeatEffect.mGridHeight);
    }

    // Puts the rings into the buffer the next step or render reads. Only the field is reset: the
    // particles and the effect's clock run on from case to case.
    void ResetField()
    {
        std::copy(mSource.begin(), mSource.end(), gHeatEffect.mHeat[gHeatEffect.mCurrentBuffer]);
    }

    // The rings, written only in Use. Memcpy and Filter read them and write to mTarget, so each of
    // their iterations gets the same input and the effect's own buffers stay untouched.
    std::vector<Fixed12> mSource;
    std::vector<Fixed12> mTarget;
    // Working space for the fast filter, sized from the grid width. The plain filter takes none.
    std::vector<std::uint32_t> mColumnSums;

private:
    Size mSize{};
    unsigned mThreads = 0;
    bool mReady = false;
};

// Bytes in one field buffer, the amount the Memcpy case copies and so the unit of the table's "x
// memcpy" column.
std::size_t FieldBytes() { return static_cast<std::size_t>(gHeatEffect.mCellCount) * sizeof(Fixed12); }

// Update with the plain filter: what the step costs without the fast kernel; with mapToo also
// the plain mapping into the image, the work the fused step does.
void PlainUpdate(Fixed12 step, bool mapToo)
{
    cHeatEffect& e = gHeatEffect;
    e.mTotalTime = WrapAdd(e.mTotalTime, step);
    Fixed12* src = e.mHeat[e.mCurrentBuffer];
    Fixed12* dst = e.mHeat[1 - e.mCurrentBuffer];
    // The particles get the source buffer before the filter reads it, so what they write there is
    // spread in this same step.
    gParticleSystem.Update(src, e.mTotalTime, StylusPen{e.mStylusDown, e.mStylusX, e.mStylusY});
    reference::FilterHeatField(src, dst, e.mGridWidth, e.mGridHeight);
    // Writes the image from the freshly filtered buffer. A caller that goes on to PlainRender
    // passes false, since that maps the field itself and the work would be counted twice.
    if (mapToo) reference::MapHeatToColour(dst, e.mGridWidth, e.mGridHeight, e.mPalette, e.mColourImage);
    // The two buffers swap roles, 0 to 1 or 1 to 0, so PlainRender and the next step read the
    // result just written.
    e.mCurrentBuffer = 1 - e.mCurrentBuffer;
}

// Render as first written: ColourForHeight per pixel into the image, one block copy, the button.
int PlainRender()
{
    cHeatEffect& e = gHeatEffect;
    // The grid is two cells larger than the image each way: a row of 242 cells gives 240 pixels.
    const std::size_t w = e.mGridWidth - 2;
    const std::size_t h = e.mGridHeight - 2;
    ProfileBegin("HeightToColour");
    reference::MapHeatToColour(e, e.mHeat[e.mCurrentBuffer], e.mColourImage, nullptr);
    ProfileEnd("HeightToColour");
    ProfileBegin("CopyToFrameBuffer");
    // With no frame to draw into, the copy is skipped, but GXEndDraw is still called and its
    // result returned.
    if (auto* frame = static_cast<RGB565*>(GXBeginDraw())) {
        // One copy for all rows works only because the frame has no padding: OpenSteadyEffect sets
        // the pitch to width * 2 bytes, exactly one row of 16-bit pixels.
        std::memcpy(frame, e.mColourImage, w * h * sizeof(RGB565));
        // Draws the 16 x 16 button in the top right corner, after the block copy, which would
        // otherwise cover it. For w = 240, row 1 starts at pixel 1 * 240 + 240 - 16 = 464, which
        // is column 224 of that row.
        for (std::size_t r = 0; r < 16; ++r)
            std::memcpy(frame + r * w + w - 16, e.mExitButtonImage + r * 16, 16 * sizeof(RGB565));
    }
    ProfileEnd("CopyToFrameBuffer");
    return GXEndDraw();
}

void Memcpy(benchmark::State& state, Size size)
{
    Stage& stage = Stage::Get();
    stage.Use(size);
    for (auto _ : state) {
        std::memcpy(stage.mTarget.data(), stage.mSource.data(), FieldBytes());
        // Makes the compiler treat memory as read here, so it can't drop copies whose result
        // nobody uses.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FieldBytes()));
}

template <bool kPlain>
void Filter(benchmark::State& state, Size size, StoreChoice stores)
{
    Stage& stage = Stage::Get();
    stage.Use(size);
    // The store choice is global to the effect, so it is set before the timed loop and put back to
    // Measured after it. Otherwise later cases would run with this one's stores.
    nubilo::effect::ChooseStores(stores);
    for (auto _ : state) {
        if constexpr (kPlain) {
            reference::FilterHeatField(stage.mSource.data(), stage.mTarget.data(), gHeatEffect.mGridWidth,
                                       gHeatEffect.mGridHeight);
        } else {
            FilterHeatField(stage.mSource.data(), stage.mTarget.data(), gHeatEffect.mGridWidth,
                            gHeatEffect.mGridHeight, stage.mColumnSums.data());
        }
        benchmark::ClobberMemory();
    }
    nubilo::effect::ChooseStores(StoreChoice::Measured);
}

// Times rendering alone. No step runs between the iterations, so the field stays as ResetField
// left it.
template <bool kPlain>
void Render(benchmark::State& state, Size size)
{
    Stage& stage = Stage::Get();
    stage.Use(size);
    stage.ResetField();
    for (auto _ : state) benchmark::DoNotOptimize(kPlain ? PlainRender() : gHeatEffect.Render());
}

// Render as the frame loop runs it, after a fused step: only Render is timed.
void RenderAfterStep(benchmark::State& state, Size size)
{
    Stage& stage = Stage::Get();
    stage.Use(size);
    stage.ResetField();
    for (auto _ : state) {
        // Run before the clock is read, so each timed Render follows a fused step whose own cost
        // is left out.
        gHeatEffect.Update(kFrameStep);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(gHeatEffect.Render());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Replaces the library's own timing of the iteration. It counts only because RegisterCases
        // registers this case with UseManualTime.
        state.SetIterationTime(took.count());
    }
}

// Times the step alone. The field is reset once, before the loop, and then develops from one
// iteration to the next as in a running program.
template <bool kPlain>
void Update(benchmark::State& state, Size size)
{
    Stage& stage = Stage::Get();
    stage.Use(size);
    stage.ResetField();
    for (auto _ : state) {
        if constexpr (kPlain) {
            // The fast step also maps the field into the image, so the plain one must do so too
            // for a fair speed-up.
            PlainUpdate(kFrameStep, true);
        } else {
            gHeatEffect.Update(kFrameStep);
        }
        benchmark::ClobberMemory();
    }
}

template <bool kPlain>
void Frame(benchmark::State& state, Size size, StoreChoice stores)
{
    Stage& stage = Stage::Get();
    stage.Use(size);
    stage.ResetField();
    nubilo::effect::ChooseStores(stores);
    for (auto _ : state) {
        if constexpr (kPlain) {
            // No mapping here, because PlainRender does it next.
            PlainUpdate(kFrameStep, false);
            benchmark::DoNotOptimize(PlainRender());
        } else {
            gHeatEffect.Update(kFrameStep);
            benchmark::DoNotOptimize(gHeatEffect.Render());
        }
    }
    nubilo::effect::ChooseStores(StoreChoice::Measured);
}

// The step, or the whole frame, of a field stepped on the given number of threads.
void Threaded(benchmark::State& state, Size size, unsigned threads, bool frame, StoreChoice stores)
{
    Stage& stage = Stage::Get();
    stage.Use(size, threads);
    stage.ResetField();
    nubilo::effect::ChooseStores(stores);
    for (auto _ : state) {
        gHeatEffect.Update(kFrameStep);
        if (frame) benchmark::DoNotOptimize(gHeatEffect.Render());
        benchmark::ClobberMemory();
    }
    nubilo::effect::ChooseStores(StoreChoice::Measured);
}

unsigned ThreadsOf(unsigned forced, const Size& size)
{
    return forced != 0 ? forced
                       : nubilo::effect::BandThreadsForField(std::size_t{size.width + 2} * (size.height + 2));
}

// Names are formatted, not concatenated: GCC 12 warns falsely (-Wrestrict) on string + string at -O3.
std::string CaseName(const char* kind, const Size& size)
{
    // The same text registers a case and finds its result, so both sides must build it here. The
    // longest name, FilterStreamed/3840x2160, takes 24 characters; a name over 63 would be cut.
    char name[64];
    std::snprintf(name, sizeof name, "%s/%ux%u", kind, size.width, size.height);
    return name;
}

std::string ThreadedName(const char* kind, const Size& size, unsigned threads)
{
    char name[80];
    std::snprintf(name, sizeof name, "%s/%ux%u/threads:%s", kind, size.width, size.height,
                  threads == 0 ? "chosen" : std::to_string(threads).c_str());
    return name;
}

// Keeps the fastest repetition of every case; prints nothing itself.
class Collector : public benchmark::BenchmarkReporter {
public:
    // Returning false would make the library stop before running the cases.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // Leaves out failed runs and the aggregate rows, such as mean and median, that the
            // library adds when it repeats a case.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // The accumulated time covers all iterations of the run: 0.5 s over 1000 iterations
            // gives 0.0005 s a call. For a case with manual time it is the sum of the times the
            // case set.
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            // The function name alone is the key, since the full run name also carries suffixes,
            // for example for a fixed iteration count or manual time, and would not match
            // CaseName.
            auto [it, inserted] = mSeconds.emplace(run.run_name.function_name, seconds);
            if (!inserted) it->second = std::min(it->second, seconds);
        }
    }
    double Seconds(const std::string& name) const
    {
        const auto it = mSeconds.find(name);
        // Zero stands for a case with no result, for example one left out by a benchmark filter;
        // PrintTable tests for it.
        return it == mSeconds.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> mSeconds;
};

void PrintTable(const Collector& results)
{
    std::printf("%-14s %-10s %11s %9s %11s %9s\n", "case", "size", "time (us)", "x memcpy", "plain (us)", "speed-up");
    // Each name must match one in RegisterCases, or its row is silently left out. The plain
    // versions get no rows of their own but fill the last two columns.
    const char* cases[] = {"Filter", "FilterOrdinary", "FilterStreamed", "RenderPass", "Render",
                           "Update", "Frame",  "FrameOrdinary",  "FrameStreamed"};
    for (const Size& size : kSizes) {
        char sizeName[32];
        std::snprintf(sizeName, sizeof sizeName, "%ux%u", size.width, size.height);
        const double copy = results.Seconds(CaseName("Memcpy", size));
        std::printf("%-14s %-10s %11.1f %9s\n", "memcpy", sizeName, copy * 1e6, "1.00");
        for (const char* name : cases) {
            const double fast = results.Seconds(CaseName(name, size));
            // Render after a fused step only draws the button: no plain version does that alone.
            const std::string base = std::strncmp(name, "Frame", 5) == 0    ? "Frame"
                                     : std::strncmp(name, "Filter", 6) == 0  ? "Filter"
                                     : std::strcmp(name, "RenderPass") == 0 ? "Render"
                                                                            : name;
            // FrameStreamed has the base Frame and so is compared with FramePlain; RenderPass is
            // compared with RenderPlain. Zero means there is nothing to compare with.
            const double plain =
                std::strcmp(name, "Render") == 0 ? 0.0 : results.Seconds(CaseName((base + "Plain").c_str(), size));
            if (fast <= 0.0) continue;
            if (plain <= 0.0) {
                std::printf("%-14s %-10s %11.1f %9.2f\n", name, sizeName, fast * 1e6, copy > 0.0 ? fast / copy : 0.0);
                continue;
            }
            // With memcpy at 50 us, this case at 100 us and its plain version at 400 us, the row
            // shows 2.00 and 4.00x. If memcpy was not run, the ratio prints as 0.00 instead of
            // dividing by zero.
            std::printf("%-14s %-10s %11.1f %9.2f %11.1f %8.2fx\n", name, sizeName, fast * 1e6,
                        copy > 0.0 ? fast / copy : 0.0, plain * 1e6, plain / fast);
        }
    }
    std::printf("x memcpy: time / memcpy of one field buffer (4 bytes a cell) of the same size.\n"
                "speed-up: the plain version's time / this time. Fastest of the repetitions.\n"
                "Update is the fused step (filter, particles and the colour mapping); Render is Render\n"
                "after it (the exit button); RenderPass is Render with no step before it, which maps\n"
                "the field itself; Frame is Update + Render, with the\n"
                "stores the start-up measurement chose, FrameOrdinary and FrameStreamed with each kind\n"
                "(FilterOrdinary and FilterStreamed the same for Filter).\n");
}

void PrintThreadedTable(const Collector& results)
{
    std::printf("%-14s %-10s %-8s %11s %9s %9s\n", "case", "size", "threads", "time (us)", "x memcpy", "speed-up");
    const char* cases[] = {"Step", "StepOrdinary", "StepStreamed", "Frame"};
    for (const Size& size : kThreadedSizes) {
        char sizeName[32];
        std::snprintf(sizeName, sizeof sizeName, "%ux%u", size.width, size.height);
        const double copy = results.Seconds(CaseName("Memcpy", size));
        if (copy > 0.0) std::printf("%-14s %-10s %-8s %11.1f %9s\n", "memcpy", sizeName, "1", copy * 1e6, "1.00");
        for (const char* name : cases) {
            const double one = results.Seconds(ThreadedName(name, size, 1));
            for (unsigned threads : kThreadCounts) {
                const double t = results.Seconds(ThreadedName(name, size, threads));
                if (t <= 0.0) continue;
                char count[24];
                std::snprintf(count, sizeof count, threads == 0 ? "%u (own)" : "%u", ThreadsOf(threads, size));
                std::printf("%-14s %-10s %-8s %11.1f %9.2f %8.2fx\n", name, sizeName, count, t * 1e6,
                            copy > 0.0 ? t / copy : 0.0, one > 0.0 ? one / t : 0.0);
            }
        }
    }
    const Size& largest = kThreadedSizes[std::size(kThreadedSizes) - 1];
    const double copy = results.Seconds(CaseName("Memcpy", largest));
    const double step = results.Seconds(ThreadedName("Step", largest, 0));
    if (copy > 0.0 && step > 0.0)
        std::printf("Step at %ux%u on the program's %u threads: %.2fx one core's memcpy of the field (target at "
                    "most %.2fx): %s\n",
                    largest.width, largest.height, ThreadsOf(0, largest), step / copy, kStepTarget,
                    step / copy <= kStepTarget ? "met" : "not met");
    std::printf("x memcpy: time / one core's memcpy of one field buffer (4 bytes a cell) of the same size.\n"
                "speed-up: the time on one thread / this time. Fastest of the repetitions. Step is Update\n"
                "(particles, then the filter and the colour mapping in bands) with the stores the start-up\n"
                "measurement chose, StepOrdinary and StepStreamed with each kind; Frame is Update + Render.\n"
                "Threads: own is the program's choice (usable cores, at most %u).\n",
                nubilo::effect::kMaxBandThreads);
}

// After the run: the kernels in use and what the start-up measurement chose for large fields.
void PrintKernelPaths()
{
    const auto& m = nubilo::effect::LastStoreMeasurement();
    std::printf("Kernels: %s\n", nubilo::effect::UsingAvx2Kernels() ? "AVX2" : "portable");
    // False when no field was large enough for the measurement; the other branch reports that.
    if (m.made) {
        std::printf("Large-field stores (from %zu cells), measured at start over %u rows:\n", nubilo::effect::kMinStreamCells,
                    m.rows);
        const struct {
            const char* label;
            nubilo::effect::StoreUse use;
            const nubilo::effect::StoreTimes& times;
        } uses[] = {{"fused step", nubilo::effect::StoreUse::FusedStep, m.fusedStep},
                    {"filter alone", nubilo::effect::StoreUse::Filter, m.filter}};
        for (const auto& u : uses)
            std::printf("  %s: %s (%.2f ms streaming, %.2f ms ordinary)\n", u.label,
                        nubilo::effect::StreamingMeasuredFaster(u.use) ? "streaming" : "ordinary",
                        u.times.streamingSeconds * 1e3, u.times.plainSeconds * 1e3);
    } else {
        std::printf("Large-field stores: ordinary (no field of %zu cells or more measured)\n",
                    nubilo::effect::kMinStreamCells);
    }
}

// The program's own count first, so that the start-up measurement of the stores is made on the
// pool the program would have.
void RegisterThreadedCases()
{
    const unsigned usable = nubilo::effect::BandThreadsForField(std::size_t{1} << 30);
    for (const Size& size : kThreadedSizes) {
        benchmark::RegisterBenchmark(CaseName("Memcpy", size).c_str(), Memcpy, size);
        for (unsigned threads : kThreadCounts) {
            if (threads > 1 && threads > usable) continue;  // more threads than cores tells nothing
            benchmark::RegisterBenchmark(ThreadedName("Step", size, threads).c_str(), Threaded, size, threads, false,
                                         StoreChoice::Measured);
            benchmark::RegisterBenchmark(ThreadedName("StepOrdinary", size, threads).c_str(), Threaded, size, threads,
                                         false, StoreChoice::Plain);
            benchmark::RegisterBenchmark(ThreadedName("StepStreamed", size, threads).c_str(), Threaded, size, threads,
                                         false, StoreChoice::Streaming);
            benchmark::RegisterBenchmark(ThreadedName("Frame", size, threads).c_str(), Threaded, size, threads, true,
                                         StoreChoice::Measured);
        }
    }
}

// Sizes form the outer loop, so in registration order all cases of one size run together and Stage
// sets up the effect once per size.
void RegisterCases()
{
    for (const Size& size : kSizes) {
        benchmark::RegisterBenchmark(CaseName("Memcpy", size).c_str(), Memcpy, size);
        benchmark::RegisterBenchmark(CaseName("FilterPlain", size).c_str(), Filter<true>, size, StoreChoice::Measured);
        benchmark::RegisterBenchmark(CaseName("Filter", size).c_str(), Filter<false>, size, StoreChoice::Measured);
        benchmark::RegisterBenchmark(CaseName("FilterOrdinary", size).c_str(), Filter<false>, size, StoreChoice::Plain);
        benchmark::RegisterBenchmark(CaseName("FilterStreamed", size).c_str(), Filter<false>, size,
                                     StoreChoice::Streaming);
        benchmark::RegisterBenchmark(CaseName("RenderPlain", size).c_str(), Render<true>, size);
        benchmark::RegisterBenchmark(CaseName("RenderPass", size).c_str(), Render<false>, size);
        // A fixed count: the untimed step would otherwise run until Render alone fills the minimum time.
        benchmark::RegisterBenchmark(CaseName("Render", size).c_str(), RenderAfterStep, size)->UseManualTime()->Iterations(300);
        benchmark::RegisterBenchmark(CaseName("UpdatePlain", size).c_str(), Update<true>, size);
        benchmark::RegisterBenchmark(CaseName("Update", size).c_str(), Update<false>, size);
        benchmark::RegisterBenchmark(CaseName("FramePlain", size).c_str(), Frame<true>, size, StoreChoice::Measured);
        benchmark::RegisterBenchmark(CaseName("Frame", size).c_str(), Frame<false>, size, StoreChoice::Measured);
        // Both store kinds, whichever was chosen: the choice is checked in the same run.
        benchmark::RegisterBenchmark(CaseName("FrameOrdinary", size).c_str(), Frame<false>, size, StoreChoice::Plain);
        benchmark::RegisterBenchmark(CaseName("FrameStreamed", size).c_str(), Frame<false>, size,
                                     StoreChoice::Streaming);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The effect looks for its configuration file on every set-up; the note is not wanted here.
    nubilo::platform::SetDebugOutputSink([](std::u16string_view, void*) {}, nullptr);
    const bool threaded = argc > 1 && std::strcmp(argv[1], "--threads") == 0;
    if (threaded) {
        argv[1] = argv[0];
        ++argv;
        --argc;
        RegisterThreadedCases();
    } else {
        RegisterCases();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    nubilo::bench::PrintCpu();
    Collector results;
    benchmark::RunSpecifiedBenchmarks(&results);
    PrintKernelPaths();
    if (threaded)
        PrintThreadedTable(results);
    else
        PrintTable(results);
    benchmark::Shutdown();
    return 0;
}
