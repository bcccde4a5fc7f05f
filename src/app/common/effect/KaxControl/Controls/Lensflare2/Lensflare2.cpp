/*
 * Computes lens flare geometry in free functions that keep no state; random numbers come from the
 * caller's generator. layoutGroup fills one group's stretch of a shared element array and returns
 * the index where the next group starts. Once the groups are laid out, sortDrawOrder links the
 * whole array into one chain through next. flareAxis turns a source position into axis, intensity
 * and angle, and shapes the intensity with flareCurve.
 */
#include "Lensflare2.h"

#include "../Utility.h"

#include <cmath>

namespace vireo::effect::KaxControl::Controls::Lensflare2 {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
constexpr std::int32_t kLargestKey = 100000;
}  // namespace

float flareCurve(float i, float slopeStart, float slopeEnd) {
    // The ends stay at 0 and 1 whatever the slopes. Slopes of 1 and 1 give i back unchanged, and
    // slopes of 0 ease in and out.
    const float i2 = i * i, i3 = i2 * i;
    // Hermite over (p0 0, slope, slope, p1 1).
    return slopeStart * (i3 - 2.0f * i2 + i) + slopeEnd * (i3 - i2) + (-2.0f * i3 + 3.0f * i2);
}

FlareAxis flareAxis(const float axisPoint[3], float sourceX, float sourceY, float falloffRadius, float slopeStart,
                    float slopeEnd) {
    FlareAxis a;
    a.x = (axisPoint[0] - sourceX) * 2.0f;
    a.y = (axisPoint[1] - sourceY) * 2.0f;
    // The length is that of the doubled vector, so the falloff radius is in doubled units: a
    // source 0.25 away with radius 1 has length 0.5 and intensity 0.5.
    const float length = std::sqrt(a.x * a.x + a.y * a.y);
    // A radius of 0 or less would break the division, so then only a source exactly on the axis
    // point gets 1.
    a.intensity = falloffRadius > 0.0f ? std::fmax(0.0f, 1.0f - length / falloffRadius) : (length > 0.0f ? 0.0f : 1.0f);
    a.curve = flareCurve(a.intensity, slopeStart, slopeEnd);
    if (length > 0.00001f) {
        a.angle = std::atan2(a.y, a.x);
        // atan2 answers negative angles for the lower half; -pi/2 becomes 3 pi/2.
        if (a.angle < 0.0f) a.angle += kTwoPi;
    }
    return a;
}

std::int32_t layoutGroup(const FlareGroupLayout& group, std::int32_t groupIndex, FlareElement* elements,
                         std::int32_t first, EffectRandom& random) {
    const std::int32_t n = group.elementCount;
    // One step fewer than elements puts the last one on lastPosition before jitter; a single
    // element still divides by 1.
    const std::int32_t steps = n < 2 ? 1 : n - 1;
    const float positionStep = (group.lastPosition - group.firstPosition) / static_cast<float>(steps);
    // Integer division drops the remainder: keys 0 to 10 over four elements give 0, 3, 6 and 9.
    const std::int32_t keyStep = (group.lastKey - group.firstKey) / steps;
    for (std::int32_t j = 0; j < n; ++j) {
        FlareElement& e = elements[first + j];
        e.group = groupIndex;
        e.next = -2;
        e.time = 0;
        // Six numbers are drawn per element, even for zero jitter, in the order position, four
        // colours, size. Changing that order changes the layout a given random sequence produces.
        e.position = group.firstPosition + j * positionStep + randomSigned(random) * group.positionJitter;
        e.key = group.firstKey + j * keyStep;
        for (int c = 0; c < 4; ++c) e.colourJitter[c] = randomSigned(random) * group.colourJitter[c];
        e.sizeJitter = randomSigned(random) * group.sizeJitter;
    }
    return first + (n > 0 ? n : 0);
}

// A selection sort that uses next as its mark: -2 is not yet taken, -1 is taken and last so far.
// Keys 5, 2, 5 give the chain 1, 2, 0. A count of 0 answers -1.
std::int32_t sortDrawOrder(FlareElement* elements, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) elements[i].next = -2;
    std::int32_t start = -1, previous = -1;
    for (std::int32_t round = 0; round < count; ++round) {
        std::int32_t best = -1;
        std::int32_t bestKey = kLargestKey;
        for (std::int32_t i = 0; i < count; ++i) {
            if (elements[i].next != -2) continue;
            // <= keeps walking, so of equal keys the highest index is taken.
            if (best < 0 || elements[i].key <= bestKey) {
                best = i;
                bestKey = elements[i].key;
            }
        }
        elements[best].next = -1;
        if (previous >= 0)
            elements[previous].next = best;
        else
            start = best;
        previous = best;
    }
    return start;
}

bool sourceOnScreen(const Vector& viewPosition, const Vector& projected, float& x, float& y) {
    // The negated test also turns away a w that is not a number. On false, x and y are left
    // untouched.
    if (viewPosition.z > 0.0f || !(projected.w > 0.0f)) return false;
    x = projected.x / projected.w;
    y = projected.y / projected.w;
    return true;
}

}  // namespace vireo::effect::KaxControl::Controls::Lensflare2
