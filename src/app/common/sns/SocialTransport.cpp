#include <app/common/sns/SocialTransport.h>

#include <new>

namespace vireo::sns {
namespace {
std::atomic<std::uint8_t> gErrorFlags{0};
std::atomic<TransportFactory> gFactory{nullptr};
std::atomic<std::uint32_t> gFlags[8] = {};
SocialFeedPositionRecord gPosition;

std::int32_t errorCode(bool authenticate) {
    const std::uint8_t flags = gErrorFlags.load(std::memory_order_relaxed);
    if (authenticate && flags == 1) return 3;
    if (flags & 1) return 12;
    if (flags & 2) return 4;
    if (flags & 4) return 10;
    if (flags & 8) return 13;
    return 1;
}

class OfflineTransport final : public SocialTransport {
public:
    std::int32_t statusWord() override { return errorCode(false); }
    std::int32_t connect() override { return errorCode(false); }
    std::int32_t authenticate() override { return errorCode(true); }
    std::int32_t requestRecords(std::int32_t, SocialPostRecord*, std::int32_t, std::int32_t* count,
                                SocialReply*) override {
        if (count != nullptr) *count = 0;
        return errorCode(false);
    }
    std::int32_t readText(char*, std::int32_t, std::int32_t* length) override {
        if (length != nullptr) *length = 0;
        return errorCode(false);
    }
    void abort() override {}
};
}  // namespace

SocialTransport* openTransport(std::int32_t kind) {
    if (TransportFactory factory = gFactory.load()) return factory(kind);
    return new (std::nothrow) OfflineTransport();
}

void closeTransport(SocialTransport* transport) {
    delete transport;
}

void setTransportFactory(TransportFactory factory) {
    gFactory.store(factory);
}

void setErrorFlags(std::uint8_t flags) {
    gErrorFlags.store(flags);
}
std::uint8_t errorFlags() {
    return gErrorFlags.load();
}

void storeApplicationFlags(const std::uint8_t block[32]) {
    for (std::int32_t w = 0; w < 8; ++w) {
        const std::uint8_t* b = block + 4 * w;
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
