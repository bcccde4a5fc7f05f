// Private to platform/gpu: the process-wide probe state, pixel codecs and the journal.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

namespace plat::gpu::detail {

// One lock for the device, its resources and the probe (the device is "multithreaded").
std::recursive_mutex& lock();

struct Probe {
    bool lost = false;
    bool resetAllowed = false;
    int failResets = 0;
    int failCreates = 0;
    std::uint32_t queryLatency = 0;
    bool composition = false;
    bool compositionAvailable = true;
    bool exAvailable = true;
    std::uint32_t compositionQueries = 0;
    std::uint32_t modeWidth = 1920, modeHeight = 1080;
    Device* device = nullptr;
    std::uint32_t defaultPoolCount = 0;
    std::uint32_t liveResources = 0;
    std::uint32_t pitchPadding = 0;
    bool failDisplayMode = false, failCaps = false;
    Result queryAnswer = Result::Ok;
    std::uint64_t timestampFrequency = 0;  // 0: the performance-counter frequency
    bool noTimestampFrequency = false;
    std::vector<std::uint64_t> timestamps;  // next completed timestamp values
    std::uint32_t profilingOptions = 0;
    std::uint32_t frameLatency = 0;
    std::vector<testing::Entry> journal;
};
Probe& probe();  // call under lock()

// True (and counts down) when an injected creation failure is due.
bool takeCreateFailure();
void record(testing::Entry entry);

// Pixel codecs for the uncompressed formats; depth formats hold {float depth, u32 stencil}
// in memory whatever their nominal size.
std::uint32_t storedBytesPerPixel(Format format);
Color decodePixel(Format format, const std::uint8_t* p);
void encodePixel(Format format, const Color& c, std::uint8_t* p);
float halfToFloat(std::uint16_t h);
std::uint16_t floatToHalf(float f);

}  // namespace plat::gpu::detail
