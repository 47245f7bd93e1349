#include "effect/band_pool.h"

#include <algorithm>
#include <atomic>

#if NUBILO_BAND_THREADS
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace nubilo::effect {

namespace {

std::atomic<unsigned> gForcedThreads{0};

// The cores this process may run on (taskset and cgroups narrow it), not all the machine has.
unsigned UsableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
#if NUBILO_BAND_THREADS
    return std::thread::hardware_concurrency();
#else
    return 1;
#endif
}

}  // namespace

unsigned BandThreadsForField(std::size_t cells)
{
#if NUBILO_BAND_THREADS
    const unsigned forced = gForcedThreads.load(std::memory_order_relaxed);
    if (forced != 0) return std::min(forced, kMaxBandThreads);
    if (cells < kMinBandedCells) return 1;
    return std::clamp(UsableCores(), 1u, kMaxBandThreads);
#else
    (void)cells;
    return 1;
#endif
}

void ForceBandThreads(unsigned threads) { gForcedThreads.store(threads, std::memory_order_relaxed); }

RowBand BandOfRows(std::size_t rows, unsigned band, unsigned bands)
{
    if (rows < 2) return {1, 1};
    const std::size_t interior = rows - 2;
    const std::size_t pairs = (interior + 1) / 2;
    const std::size_t first = 1 + 2 * (pairs * band / bands);
    const std::size_t end = band + 1 == bands ? rows - 1 : 1 + 2 * (pairs * (band + 1) / bands);
    return {std::min(first, rows - 1), std::min(end, rows - 1)};
}

#if NUBILO_BAND_THREADS

// The job is published under the mutex with a new generation; each worker runs its band once per
// generation and the last to finish wakes the caller.
struct BandPool::Shared {
    std::mutex mutex;
    std::condition_variable start;
    std::condition_variable finished;
    BandCall call = nullptr;
    void* context = nullptr;
    unsigned generation = 0;
    unsigned running = 0;
    bool stopping = false;
    std::vector<std::thread> workers;
};

BandPool::BandPool(unsigned threads) : mThreads(std::clamp(threads, 1u, kMaxBandThreads)), mShared(new Shared)
{
    Shared& s = *mShared;
    s.workers.reserve(mThreads - 1);
    for (unsigned band = 1; band < mThreads; ++band) {
        s.workers.emplace_back([&s, band, bands = mThreads] {
            unsigned seen = 0;
            std::unique_lock lock(s.mutex);
            for (;;) {
                s.start.wait(lock, [&] { return s.stopping || s.generation != seen; });
                if (s.stopping) return;
                seen = s.generation;
                const BandCall call = s.call;
                void* const context = s.context;
                lock.unlock();
                call(context, band, bands);
                lock.lock();
                if (--s.running == 0) s.finished.notify_one();
            }
        });
    }
}

BandPool::~BandPool()
{
    {
        const std::lock_guard lock(mShared->mutex);
        mShared->stopping = true;
    }
    mShared->start.notify_all();
    for (std::thread& t : mShared->workers) t.join();
}

void BandPool::Run(BandCall call, void* context)
{
    Shared& s = *mShared;
    if (mThreads > 1) {
        const std::lock_guard lock(s.mutex);
        s.call = call;
        s.context = context;
        s.running = mThreads - 1;
        ++s.generation;
    }
    if (mThreads > 1) s.start.notify_all();
    call(context, 0, mThreads);
    if (mThreads > 1) {
        std::unique_lock lock(s.mutex);
        s.finished.wait(lock, [&] { return s.running == 0; });
    }
}

#else

struct BandPool::Shared {};

BandPool::BandPool(unsigned) : mThreads(1) {}
BandPool::~BandPool() = default;
void BandPool::Run(BandCall call, void* context) { call(context, 0, 1); }

#endif

}  // namespace nubilo::effect
