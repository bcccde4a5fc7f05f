#include "FilterRadialBlurCircle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vireo::effect::KaxControl::Controls::FilterRadialBlurCircle {

void circleCounts(std::int32_t rings, std::int32_t points, std::int32_t& vertices, std::int32_t& indices) {
    // Widened so counts from data cannot overflow on the way to the check.
    const std::int64_t v = static_cast<std::int64_t>(rings) * points;
    const std::int64_t i = (2 * static_cast<std::int64_t>(rings) - 2) * (static_cast<std::int64_t>(points) + 1);
    vertices = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(v, -1), INT32_MAX));
    indices = static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(i, -1), INT32_MAX));
}

bool acceptsCircle(const void* work, std::int32_t rings, std::int32_t points) {
    std::int32_t vertices = 0, indices = 0;
    circleCounts(rings, points, vertices, indices);
    if (rings >= 1 && points >= 1 && vertices < kVertexLimit && indices < kIndexLimit) return true;
    char message[256];
    std::snprintf(message, sizeof message,
                  "NumVertex: %d NumIndex: %d RadialBlurCircleでバッファ数がオーバーしたので再生をキャンセルします。",
                  vertices, indices);
    VIREO_CONTROL_REPORT(work, kReportWarning, message);
    return false;
}

std::int32_t writeCircleIndices(std::int32_t rings, std::int32_t points, std::uint16_t* out, std::int32_t capacity) {
    std::int32_t vertices = 0, indices = 0;
    circleCounts(rings, points, vertices, indices);
    if (indices <= 0 || indices > capacity || !out) return 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < rings - 1; ++i) {
        for (std::int32_t j = 0; j <= points; ++j) {
            if (j == points) {
                out[n++] = static_cast<std::uint16_t>(i * points);
                out[n++] = static_cast<std::uint16_t>((i + 1) * points);
            } else {
                out[n++] = static_cast<std::uint16_t>(i * points + j);
                out[n++] = static_cast<std::uint16_t>(i * points + j + points);
            }
        }
    }
    return n;
}

void screenVertex(float u, float v, float px, float py, float position[2], float uv[2]) {
    position[0] = (2.0f * u - 1.0f) + px * 16.0f / 9.0f;
    position[1] = (1.0f - v) * 2.0f - 1.0f + py;
    uv[0] = u + px * 8.0f / 9.0f;
    uv[1] = v - py / 2.0f;
}

bool mayWrite(const RadialBlurSlot& slot, bool claimsExclusive) {
    if (!(slot.setThisFrame && slot.alpha > 0.0f)) return true;
    return claimsExclusive && !slot.exclusive;
}

void markWritten(RadialBlurSlot& slot, float alpha, bool claimsExclusive) {
    slot.setThisFrame = true;
    slot.alpha = alpha;
    if (claimsExclusive) slot.exclusive = true;
}

void rectLayerOrder(std::int32_t layers, std::int32_t* out) {
    for (std::int32_t i = 0; i < layers; ++i) out[i] = layers - 1 - i;
}

}  // namespace vireo::effect::KaxControl::Controls::FilterRadialBlurCircle
