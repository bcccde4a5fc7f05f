// Eight threads taking the sound layer's reader-writer lock shared (95 %) and exclusive
// (5 %) around a short critical section, against glibc's pthread_rwlock_t set to prefer
// writers, in the same run.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>

#include <app/common/sound/thread/SoundThread.h>

#include "RatioReporter.h"

namespace {

// What the lock guards: a small table read by many, written by few.
struct Table {
    // Both operations walk all eight words, so a reader and a writer touch the same 64 bytes.
    std::uint64_t words[8] = {};
    std::uint64_t read() const {
        std::uint64_t sum = 0;
        for (std::uint64_t w : words) sum += w;
        return sum;
    }
    void write(std::uint64_t v) {
        for (std::uint64_t& w : words) w += v;
    }
};

// Each lock has its own table, so neither benchmark works on data the other has changed.
Table gSoundTable, gPthreadTable;
vireo::sound::thread::ReadWriteLock gSoundLock;
// Set up in main, before any benchmark thread runs, because its writer preference needs an
// attribute object.
pthread_rwlock_t gPthreadLock;

// One in twenty is a write.
inline bool isWrite(std::uint64_t i, int thread) { return (i + std::uint64_t(thread) * 7) % 20 == 0; }

void BM_SoundReadWriteLock(benchmark::State& state) {
    std::uint64_t i = 0;
    for (auto _ : state) {
        // i is local to the thread, and the thread index shifts the pattern: thread 0 writes at i
        // = 0, 20, 40, thread 1 first at 13 (13 + 7 = 20), thread 2 at 6. The eight offsets
        // differ, so the threads do not all write on the same count.
        if (isWrite(i++, state.thread_index())) {
            gSoundLock.lockExclusive();
            gSoundTable.write(1);
            gSoundLock.unlockExclusive();
        } else {
            gSoundLock.lockShared();
            // The sum is consumed while the lock is still held, which keeps the compiler from
            // dropping the loads.
            benchmark::DoNotOptimize(gSoundTable.read());
            gSoundLock.unlockShared();
        }
    }
}
BENCHMARK(BM_SoundReadWriteLock)->Threads(8)->UseRealTime();

void BM_PthreadRwlockPreferWriter(benchmark::State& state) {
    std::uint64_t i = 0;
    for (auto _ : state) {
        if (isWrite(i++, state.thread_index())) {
            pthread_rwlock_wrlock(&gPthreadLock);
            gPthreadTable.write(1);
            pthread_rwlock_unlock(&gPthreadLock);
        } else {
            pthread_rwlock_rdlock(&gPthreadLock);
            benchmark::DoNotOptimize(gPthreadTable.read());
            pthread_rwlock_unlock(&gPthreadLock);
        }
    }
}
BENCHMARK(BM_PthreadRwlockPreferWriter)->Threads(8)->UseRealTime();

void PrintRatios(const bench::RatioReporter& r) {
    // The names must match the registrations: UseRealTime and Threads(8) append these suffixes.
    const double ratio = r.Ratio("BM_SoundReadWriteLock/real_time/threads:8", "BM_PthreadRwlockPreferWriter/real_time/threads:8");
    if (ratio < 0) return;
    std::printf("sound reader-writer lock / pthread rwlock (writers preferred), 8 threads: %.2fx\n", ratio);
    bench::PrintFigure("rwlock_8_threads", ratio, "pthread_rwlock");
}

}  // namespace

int main(int argc, char** argv) {
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    // glibc honours writer preference only for this non-recursive kind, so a thread must not take
    // the read lock again while holding it; the benchmark takes it once per iteration.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&gPthreadLock, &attributes);
    pthread_rwlockattr_destroy(&attributes);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(&PrintRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The run has returned, so no benchmark thread can still hold the lock.
    pthread_rwlock_destroy(&gPthreadLock);
    return 0;
}
