/*
 * Holds the process-wide transport factory, a flag table packed into eight atomic words, and the
 * single feed position record.
 */
#include <app/common/sns/SnsClient.h>
#include <app/common/sns/SocialTransport.h>

namespace vireo::sns {
namespace {
std::atomic<TransportFactory> gFactory{nullptr};
std::atomic<std::uint32_t> gFlags[8] = {};
SocialFeedPositionRecord gPosition;
}  // namespace

void setTransportFactory(TransportFactory factory) {
    gFactory.store(factory);
}

TransportFactory transportFactory() {
    return gFactory.load();
}

void storeApplicationFlags(const std::uint8_t block[32]) {
    for (std::int32_t w = 0; w < 8; ++w) {
        const std::uint8_t* b = block + 4 * w;
        // The first byte goes on top, so flags count from the most significant bit. Flag 37 is in
        // word 1 at shift 31 - 5 = 26, which is bit 0x04 of block[4].
        gFlags[w].store(std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3],
                        std::memory_order_relaxed);
    }
}

bool applicationFlag(std::int32_t index) {
    if (index < 0 || index >= 256) return false;
    return (gFlags[index >> 5].load(std::memory_order_relaxed) >> (31 - (index & 31)) & 1u) != 0;
}

void clearApplicationFlags() {
    for (auto& w : gFlags) w.store(0);
}

SocialFeedPositionRecord& feedPosition() {
    return gPosition;
}

}  // namespace vireo::sns
