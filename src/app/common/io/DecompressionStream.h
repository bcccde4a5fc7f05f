// Whole zlib streams of known size inflated in one call, through a pool of eight zlib
// stream records whose memory comes from one fixed 294,912-byte work heap (no general
// heap is touched while inflating). initDecompressionHeap must have run before the first
// inflate. Holders may live on any thread; the pool and the heap have their own locks.
#pragma once
#include <cstdint>

struct z_stream_s;

namespace vireo::io {

constexpr int kDecompressionStreamCount = 8;
constexpr std::uint32_t kDecompressionHeapSize = 294912;

// Results of inflateWhole.
constexpr int kInflateOk = 0;
constexpr int kInflateDataError = -1;  // corrupt, truncated, or not exactly the expected size
constexpr int kInflateNoMemory = -2;   // the work heap cannot hold one stream even when idle

// Builds the work heap on the first call; later calls do nothing. Thread-safe.
void initDecompressionHeap();

// Holds at most one pool record; the destructor releases it.
class DecompressionStream {
public:
    DecompressionStream() = default;
    ~DecompressionStream() { release(); }
    DecompressionStream(const DecompressionStream&) = delete;
    DecompressionStream& operator=(const DecompressionStream&) = delete;

    // Takes the lowest free record, cleared. No free record, or a holder that already
    // holds one, stops the program.
    void acquire();
    // Gives the record back; a holder that holds none does nothing.
    void release();
    bool holds() const { return record_ != nullptr; }
    // The held record for callers that drive inflate themselves; null when none is held.
    z_stream_s* record() const { return record_; }

    // Inflates the whole zlib stream of sourceLength bytes into exactly destinationLength
    // bytes. A temporary shortage of the work heap is waited out in 10 ms steps; a data
    // error, a stream that ends early or late, or no progress ends the call with
    // kInflateDataError, and a heap too small even when idle with kInflateNoMemory. The
    // destination's content is undefined after a failure. Requires a held record.
    int inflateWhole(const void* source, std::uint32_t sourceLength, void* destination,
                     std::uint32_t destinationLength);

private:
    z_stream_s* record_ = nullptr;
};

namespace testing {
int decompressionStreamsInUse();
// Free bytes of the work heap, and its usable size (0 before initDecompressionHeap).
std::uint32_t decompressionHeapFreeBytes();
std::uint32_t decompressionHeapUsableBytes();
// Holds work-heap memory as another user would (null when it does not fit); give it back.
void* takeWorkHeapBytes(std::uint32_t bytes);
void giveWorkHeapBytes(void* p);
}  // namespace testing

}  // namespace vireo::io
