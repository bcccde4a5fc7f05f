/*
 * Sizes and indexes a ring mesh, decides who may write a shared blur slot, and lays out the
 * nine-vertex grid of a rectangle filter. Both acceptsCircle and writeCircleIndices take their
 * sizes from circleCounts, so the limit check and the written strip agree. A slot is asked about
 * with mayWrite before markWritten changes the flags that mayWrite reads.
 */
#include "FilterRadialBlurCircle.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vireo::effect::KaxControl::Controls::FilterRadialBlurCircle {

namespace {
// -1 for any negative count, INT32_MAX for any count past it.
std::int32_t clampedCount(double count) {
    if (count < -1.0) return -1;
    if (count > double(INT32_MAX)) return INT32_MAX;
    return static_cast<std::int32_t>(count);
}
}  // namespace

void circleCounts(std::int32_t rings, std::int32_t points, std::int32_t& vertices, std::int32_t& indices) {
    // In doubles, so counts from data cannot overflow on the way to the check: each factor is
    // exact, and so is every product small enough to pass it.
    vertices = clampedCount(double(rings) * double(points));
    // 4 rings of 8 points give 32 vertices and 6 x 9 = 54 indices; a single ring gives 0 indices.
    indices = clampedCount((2.0 * double(rings) - 2.0) * (double(points) + 1.0));
}

bool acceptsCircle(const void* work, std::int32_t rings, std::int32_t points) {
    std::int32_t vertices = 0, indices = 0;
    circleCounts(rings, points, vertices, indices);
    // Rings and points are tested on their own because two negative factors multiply to a positive
    // count: -2 and -3 would otherwise pass as 6 vertices and 12 indices.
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
    // The whole strip is checked against the capacity here, so the loops below write without
    // testing again.
    if (indices <= 0 || indices > capacity || !out) return 0;
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < rings - 1; ++i) {
        for (std::int32_t j = 0; j <= points; ++j) {
            // With 4 points the first row runs 0 4 1 5 2 6 3 7, then repeats 0 4 to close the
            // ring.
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
    // Texture space spans 1 where the screen spans 2, so the offsets are halved; py is subtracted
    // because v grows downwards.
    uv[0] = u + px * 8.0f / 9.0f;
    uv[1] = v - py / 2.0f;
}

bool mayWrite(const RadialBlurSlot& slot, bool claimsExclusive) {
    // A slot written with alpha 0 still counts as free.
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

void rectCentreFromValues(float down, float across, float& x, float& y) {
    x = -1.0f + 2.0f * across;
    y = 1.0f - 2.0f * down;
}

void rectGrid(const RectGridInput& input, RectVertex out[9]) {
    static const float kCorners[9][2] = {{-1, 1}, {0, 1}, {1, 1}, {-1, 0}, {0, 0}, {1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    const float cx = std::clamp(input.centreX, -1.0f, 1.0f);
    const float cy = std::clamp(input.centreY, -1.0f, 1.0f);
    for (int i = 0; i < 9; ++i) {
        float x = kCorners[i][0], y = kCorners[i][1];
        if (i == 4) x = cx, y = cy;
        // Edge vertices slide along their own edge only: factor 1 lines them up with the centre, 0
        // leaves them at the edge's middle.
        if (i == 1 || i == 7) x = cx * input.columnSqueeze;
        if (i == 3 || i == 5) y = cy * input.rowSqueeze;
        const int row = i / 3, column = i % 3;
        int source = i;
        if ((input.symmetry & 1) && row != 1) source = 3 + column;
        // Works on the source the row step chose, so with both bits set corner 0 goes to 3 and
        // then to 4, the centre's colour.
        if ((input.symmetry & 2) && column != 1) source = (source / 3) * 3 + 1;
        const Vector& c = input.colours[source];
        const Vector& l = input.layerColour;
        out[i] = RectVertex{x, y, (x + 1.0f) / 2.0f, (1.0f - y) / 2.0f, Vector(c.x * l.x, c.y * l.y, c.z * l.z, c.w * l.w)};
    }
}

}  // namespace vireo::effect::KaxControl::Controls::FilterRadialBlurCircle
