#include "effect/band_pool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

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

#if NUBILO_BAND_THREADS
// The cores this process may run on (taskset and cgroups narrow it), not all the machine has.
unsigned UsableCores()
{
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}
#endif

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

// A step is published under the mutex with a new generation. Parts are claimed from one counter
// that holds the generation beside the next part, so a thread that wakes late, after its step
// has finished and maybe another begun, never takes a part of a step that is gone; the caller
// waits for the parts to be done, not for every thread to have woken.
struct BandPool::Shared {
    std::mutex mutex;
    std::condition_variable start;
    std::condition_variable finished;
    PartCall call = nullptr;
    void* context = nullptr;
    unsigned parts = 0;
    std::uint32_t generation = 0;
    unsigned done = 0;
    bool stopping = false;
    std::atomic<std::uint64_t> ticket{0};  // generation << 32 | next part
    std::vector<std::thread> workers;

    // Runs the parts of that generation's step that are still unclaimed.
    void Drain(std::uint32_t seen, PartCall c, void* ctx, unsigned count, unsigned worker)
    {
        for (;;) {
            std::uint64_t t = ticket.load(std::memory_order_relaxed);
            do {
                if (static_cast<std::uint32_t>(t >> 32) != seen || static_cast<std::uint32_t>(t) >= count) return;
            } while (!ticket.compare_exchange_weak(t, t + 1, std::memory_order_relaxed));
            c(ctx, static_cast<std::uint32_t>(t), count, worker);
            const std::lock_guard lock(mutex);
            if (++done == count) finished.notify_one();
        }
    }
};

BandPool::BandPool(unsigned threads) : mThreads(std::clamp(threads, 1u, kMaxBandThreads)), mShared(new Shared)
{
    Shared& s = *mShared;
    s.workers.reserve(mThreads - 1);
    for (unsigned worker = 1; worker < mThreads; ++worker) {
        s.workers.emplace_back([&s, worker] {
            std::uint32_t seen = 0;
            std::unique_lock lock(s.mutex);
            for (;;) {
                s.start.wait(lock, [&] { return s.stopping || s.generation != seen; });
                if (s.stopping) return;
                seen = s.generation;
                const PartCall call = s.call;
                void* const context = s.context;
                const unsigned parts = s.parts;
                lock.unlock();
                s.Drain(seen, call, context, parts, worker);
                lock.lock();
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

void BandPool::Run(PartCall call, void* context)
{
    if (mThreads == 1) {
        call(context, 0, 1, 0);
        return;
    }
    Shared& s = *mShared;
    const unsigned parts = Parts();
    std::uint32_t generation = 0;
    {
        const std::lock_guard lock(s.mutex);
        s.call = call;
        s.context = context;
        s.parts = parts;
        s.done = 0;
        generation = ++s.generation;
        s.ticket.store(std::uint64_t{generation} << 32, std::memory_order_relaxed);
    }
    s.start.notify_all();
    s.Drain(generation, call, context, parts, 0);
    std::unique_lock lock(s.mutex);
    s.finished.wait(lock, [&] { return s.done == parts; });
}

#else

struct BandPool::Shared {};

BandPool::BandPool(unsigned) : mThreads(1) {}
BandPool::~BandPool() = default;
void BandPool::Run(PartCall call, void* context) { call(context, 0, 1, 0); }

#endif

}  // namespace nubilo::effect
