/*
 * Inflates complete zlib streams with memory taken only from a fixed work heap, and hands out the
 * zlib records that hold the stream state. A holder calls acquire, then inflateWhole as often as
 * it likes, then release; the work heap must have been built before the first inflate. The pool
 * and the heap are process-wide and each has its own lock, so inflating threads meet only when
 * they take a record or when zlib allocates and frees. When the heap runs short, inflateWhole
 * restarts its stream until memory is back or an idle heap has failed it twice.
 */
#include <app/common/io/DecompressionStream.h>

#include <zlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::io {
namespace {

using ThreadUtil::MutexEx;

constexpr std::uint32_t kShortageSleepMs = 10;

// Failure lines of this module go to the program's numbered debug print.
void reportInflate(const char* format, ...) __attribute__((format(printf, 1, 2)));
void reportInflate(const char* format, ...) {
    char text[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    debugPrintf("%s", text);
}

// Bit i of occupancy marks records[i] as held, so the byte has room for exactly eight records.
// count must change together with the bits, under lock.
struct Pool {
    z_stream records[kDecompressionStreamCount];
    std::uint8_t occupancy = 0;
    int count = 0;
    MutexEx lock;

    Pool() {
        std::memset(records, 0, sizeof records);
        MutexEx::prepare(&lock);
        MutexEx::create(&lock);
    }
};

Pool& pool() {
    static Pool instance;  // built once, thread-safely, on first use
    return instance;
}

struct WorkHeap {
    alignas(16) unsigned char memory[kDecompressionHeapSize];
    LockedHeap* heap = nullptr;
    MutexEx lock;
};

// The lambda runs once, on first use, so the lock is ready before a caller can see the object.
// heap stays null until initDecompressionHeap.
WorkHeap& workHeap() {
    static WorkHeap* instance = [] {
        static WorkHeap w;
        MutexEx::prepare(&w.lock);
        MutexEx::create(&w.lock);
        return &w;
    }();
    return *instance;
}

// zlib's allocation hook. A null answer makes zlib report Z_MEM_ERROR, which inflateWhole takes as
// a shortage and not as bad data. The heap is used unchecked, so it must exist by now.
voidpf allocateFromWorkHeap(voidpf, uInt count, uInt size) {
    // Multiplied in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32 bits and pass for a
    // small request.
    std::uint64_t bytes = std::uint64_t(count) * size;
    if (bytes == 0 || bytes > kDecompressionHeapSize) return Z_NULL;
    WorkHeap& w = workHeap();
    MutexEx::lock(&w.lock);
    void* p = w.heap->allocate(std::int32_t(bytes), false, 16);
    MutexEx::unlock(&w.lock);
    if (p) std::memset(p, 0, std::size_t(bytes));
    return p;
}

void freeToWorkHeap(voidpf, voidpf p) {
    WorkHeap& w = workHeap();
    MutexEx::lock(&w.lock);
    w.heap->free(p);
    MutexEx::unlock(&w.lock);
}

// True when nothing but the caller could be holding work-heap memory, so waiting for
// others to free some can never help.
bool workHeapIdle() {
    WorkHeap& w = workHeap();
    MutexEx::lock(&w.lock);
    bool idle = w.heap->freeBytes() == w.heap->usableBytes();
    MutexEx::unlock(&w.lock);
    return idle;
}

}  // namespace

void initDecompressionHeap() {
    WorkHeap& w = workHeap();
    MutexEx::lock(&w.lock);
    if (!w.heap) w.heap = LockedHeap::create(w.memory, sizeof w.memory, -1, false);
    MutexEx::unlock(&w.lock);
}

void DecompressionStream::acquire() {
    if (record_) plat::os::fatal("DecompressionStream: acquire while a record is held (release it first)");
    Pool& p = pool();
    MutexEx::lock(&p.lock);
    // The lowest clear bit wins: with occupancy 0b00000101, records 0 and 2 are held and the
    // search stops at 1.
    int index = 0;
    while (index < kDecompressionStreamCount && (p.occupancy & (1u << index))) ++index;
    if (index == kDecompressionStreamCount) {
        MutexEx::unlock(&p.lock);
        reportInflate("[Inflate] all %d stream records are in use\n", kDecompressionStreamCount);
        plat::os::fatal("DecompressionStream: no free stream record (a holder not released?)");
    }
    p.occupancy = std::uint8_t(p.occupancy | (1u << index));
    ++p.count;
    std::memset(&p.records[index], 0, sizeof(z_stream));
    record_ = &p.records[index];
    MutexEx::unlock(&p.lock);
}

void DecompressionStream::release() {
    if (!record_) return;
    Pool& p = pool();
    std::ptrdiff_t index = record_ - p.records;
    // The holder forgets the record before its bit is cleared, so it no longer points at a record
    // that another thread may take.
    record_ = nullptr;
    if (index < 0 || index >= kDecompressionStreamCount) return;
    MutexEx::lock(&p.lock);
    // Testing the bit first keeps count in step with occupancy even if the record was already
    // given back.
    if (p.occupancy & (1u << index)) {
        p.occupancy = std::uint8_t(p.occupancy & ~(1u << index));
        --p.count;
    }
    MutexEx::unlock(&p.lock);
}

int DecompressionStream::inflateWhole(const void* source, std::uint32_t sourceLength, void* destination,
                                      std::uint32_t destinationLength) {
    if (!record_) plat::os::fatal("DecompressionStream::inflateWhole without a held record");
    if (!workHeap().heap) plat::os::fatal("DecompressionStream::inflateWhole before initDecompressionHeap");
    z_stream* z = record_;
    Bytef empty = 0;  // zlib refuses a null output even when no byte is wanted
    if (!destination) destinationLength = 0;
    bool failedWhileIdle = false;
    for (;;) {
        // Every attempt starts from a cleared record with the hooks set again, since a failed
        // attempt leaves its state and counters behind.
        std::memset(z, 0, sizeof *z);
        z->zalloc = allocateFromWorkHeap;
        z->zfree = freeToWorkHeap;
        z->opaque = Z_NULL;
        int ret = inflateInit(z);
        if (ret == Z_OK) {
            z->next_in = static_cast<Bytef*>(const_cast<void*>(source));
            z->avail_in = sourceLength;
            z->next_out = destination ? static_cast<Bytef*>(destination) : &empty;
            z->avail_out = destinationLength;
            do {
                uInt inBefore = z->avail_in, outBefore = z->avail_out;
                ret = inflate(z, Z_FINISH);
                // A call that neither used input nor made output can never finish.
                if (ret == Z_OK && z->avail_in == inBefore && z->avail_out == outBefore) ret = Z_BUF_ERROR;
            } while (ret == Z_OK);
            uLong produced = z->total_out;
            // Must come before the shortage check below: it returns this attempt's own memory, so
            // that workHeapIdle tells only about other users.
            inflateEnd(z);
            if (ret == Z_STREAM_END) {
                // The size must match exactly: a stream that ends after 90 bytes when 100 were
                // expected is a data error, although zlib itself is content.
                if (produced == destinationLength) return kInflateOk;
                reportInflate("[Inflate] stream ended after %lu of %u bytes\n", produced, destinationLength);
                return kInflateDataError;
            }
            if (ret != Z_MEM_ERROR) {
                reportInflate("[Inflate] zlib error %d after %lu of %u bytes\n", ret, produced, destinationLength);
                return kInflateDataError;
            }
        } else if (ret != Z_MEM_ERROR) {
            plat::os::fatal("inflateInit failed with %d (zlib library and header disagree?)", ret);
        }
        // Out of work-heap memory. Other streams free theirs when they finish; with none
        // holding any, waiting would never end. The memory may have come back just after
        // the failed attempt, so an idle heap gets one more attempt before giving up.
        // zlib cannot resume after a memory error, so the stream starts over.
        if (workHeapIdle()) {
            if (failedWhileIdle) {
                reportInflate("[Inflate] the work heap cannot hold one stream\n");
                return kInflateNoMemory;
            }
            failedWhileIdle = true;
            continue;
        }
        // Others hold memory, so an earlier failure on an idle heap no longer counts; giving up
        // takes two idle failures in a row.
        failedWhileIdle = false;
        ThreadUtil::sleep(kShortageSleepMs);
    }
}

namespace testing {

int decompressionStreamsInUse() {
    Pool& p = pool();
    MutexEx::lock(&p.lock);
    int count = p.count;
    MutexEx::unlock(&p.lock);
    return count;
}

std::uint32_t decompressionHeapFreeBytes() {
    WorkHeap& w = workHeap();
    MutexEx::lock(&w.lock);
    std::uint32_t bytes = w.heap ? w.heap->freeBytes() : 0;
    MutexEx::unlock(&w.lock);
    return bytes;
}

void* takeWorkHeapBytes(std::uint32_t bytes) {
    // Goes around zlib but takes the same lock, so inflateWhole sees these bytes as held by
    // another user and keeps waiting until giveWorkHeapBytes returns them.
    WorkHeap& w = workHeap();
    MutexEx::lock(&w.lock);
    void* p = w.heap ? w.heap->allocate(std::int32_t(bytes)) : nullptr;
    MutexEx::unlock(&w.lock);
    return p;
}

void giveWorkHeapBytes(void* p) { freeToWorkHeap(Z_NULL, p); }

std::uint32_t decompressionHeapUsableBytes() {
    WorkHeap& w = workHeap();
    return w.heap ? w.heap->usableBytes() : 0;
}

}  // namespace testing
}  // namespace vireo::io
