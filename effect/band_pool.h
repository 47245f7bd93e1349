// A small pool of threads that each take one band of rows of the step, for fields too large for
// one core to move 30 times a second. Made once, at Init; between steps its threads sleep on a
// condition variable, and a step hands them a plain function and context, so nothing is
// allocated per step. Where the platform has no threads (the browser build without them) the
// pool is compiled out and every field runs on the calling thread.
#pragma once

#include <cstddef>
#include <memory>

namespace nubilo::effect {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define NUBILO_BAND_THREADS 0
#else
#define NUBILO_BAND_THREADS 1
#endif

// At most this many threads share a step: beyond it the memory, not the cores, sets the pace.
inline constexpr unsigned kMaxBandThreads = 8;
// Fields of fewer cells stay on one thread: one core steps them well within a frame, and more
// threads would only cost more processor time (a 1080p window on eight threads took half as much
// again as on one), since the step waits on memory either way. From here on the field no longer
// fits the caches, and a 4K field takes a quarter of a frame on one core.
inline constexpr std::size_t kMinBandedCells = std::size_t{1} << 22;

// How many threads a field of this many cells is stepped on: 1 below kMinBandedCells or without
// threads, else the cores this process may run on, at most kMaxBandThreads; or the forced count.
unsigned BandThreadsForField(std::size_t cells);
// 0 (the default) chooses as above; any other count is used at every size (tests, benchmarks),
// up to kMaxBandThreads. Takes effect at the next Init.
void ForceBandThreads(unsigned threads);

class BandPool {
public:
    // Part part of parts, run by worker worker of Threads() (0 is the thread that called Run):
    // no two parts run on one worker at once, so a worker's scratch is its own.
    using PartCall = void (*)(void* context, unsigned part, unsigned parts, unsigned worker);
    // Parts of a step for each thread: more than one, so that a thread the system keeps waiting
    // (a loaded machine) leaves its share to the others instead of holding up the step.
    static constexpr unsigned kPartsPerThread = 4;

    // threads counts the caller: threads - 1 are started, and they wait.
    explicit BandPool(unsigned threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    unsigned Threads() const { return mThreads; }
    unsigned Parts() const { return mThreads == 1 ? 1 : mThreads * kPartsPerThread; }
    // Runs call for each of Parts() parts, each once, taken in turn by whichever thread is free,
    // and returns when all have finished; their writes are then visible to the caller.
    void Run(PartCall call, void* context);

private:
    struct Shared;
    unsigned mThreads;
    std::unique_ptr<Shared> mShared;
};

// Rows first to end - 1 of the rows from 1 to rows - 1 that band band of bands takes: bands of
// whole row pairs, as even as that allows, so that each part keeps the filter's pairs.
struct RowBand {
    std::size_t first, end;
};
RowBand BandOfRows(std::size_t rows, unsigned band, unsigned bands);

}  // namespace nubilo::effect
