/*
 * Reads the fixed header at the start of a light set byte by byte, so neither alignment nor the
 * machine's byte order matters. It reports problems through the debug log and returns flags and
 * two floats for the caller to act on.
 */
#include "FieldStreamLightSet.h"

#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldStreamLightSet";
constexpr std::uint32_t kRoleFieldPlanner = 18;
// In file order the bytes are 42 4C 50 4F, which le32 joins to this number.
constexpr std::uint32_t kMagic = 0x4F504C42;  // "BLPO"
constexpr std::int64_t kHeaderSize = 16;

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
float leFloat(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void reportBad(std::int32_t location, std::int32_t block, std::int32_t lightSet) {
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                     "Stream : LightProbeデータが不正です。loc%03d block%03d hour[%d]", location, block, lightSet);
}

}  // namespace

LightSetHeaderCheck checkLightSetHeader(const std::uint8_t* data, std::int64_t size, std::int32_t location,
                                        std::int32_t block, std::int32_t lightSet) {
    LightSetHeaderCheck r;
    if (data == nullptr || size < kHeaderSize) {
        r.bad = true;
        reportBad(location, block, lightSet);
        return r;
    }
    r.handOn = true;
    const std::uint8_t version = data[4], kind = data[5];
    const std::uint16_t count = std::uint16_t(data[6] | data[7] << 8);
    const float at8 = leFloat(data + 8);
    // Version 8 alone passes, and a count of 0 is bad for any kind.
    r.bad = le32(data) != kMagic || version != 8 || (kind == 0 && count == 0 && at8 == 0.0f) ||
            (kind == 1 && at8 == 0.0f) || count == 0;
    if (r.bad) reportBad(location, block, lightSet);
    // Independent of the test above: version 5 is reported both bad and old, yet still yields its
    // floats. Version 3 keeps the defaults 0 and 1.
    if (version <= 6) {
        r.old = true;
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "Stream : LightProbeデータが古いです。loc%03d block%03d hour[%d]", location, block, lightSet);
    }
    if (version >= 4) {
        r.value8 = at8;
        r.value12 = leFloat(data + 12);
    }
    return r;
}

}  // namespace vireo::field
