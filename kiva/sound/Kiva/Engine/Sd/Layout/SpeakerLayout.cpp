/*
 * Turns a direction, an angle or the pan coordinates of a sound into eight output gains. A layout
 * holds its speaker angles sorted, with index leading back to speaker numbers, and the pan depends
 * on that order to find the two speakers around a direction. ComputePan settles the fixed cases
 * itself and passes the rest to PanByAngle, which pans between the pair, mixes in the sides,
 * widens and maps speakers to outputs. PanByDirection takes a shorter path with no side mix.
 */
#include <Kiva/Engine/Sd/Layout/SpeakerLayout.h>

#include <cmath>
#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;
constexpr float kHalfPi = 1.57079632679490f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kDegree = kPi / 180.0f;

struct BuiltIn {
    std::uint8_t count;
    std::uint8_t lowFrequency;
    float degrees[kMaxSpeakers];
};
// Angles are listed by speaker number, not ascending: in the first entry speaker 0 is at 180
// degrees, left, and speaker 1 at 0, right. ResetSpeakerLayout sorts them after copying.
constexpr BuiltIn kBuiltIn[kSpeakerLayoutCount] = {
    {2, 0, {180, 0}},
    {4, 0, {225, 315, 135, 45}},
    {4, 1, {225, 315, 150, 30}},
    {6, 1, {225, 315, 165, 15, 120, 60}},
    {5, 1, {225, 315, 150, 30, 0}},
};

// Constant-power pan between the sorted pair enclosing theta, into speaker-number order.
void PairPan(const SpeakerLayout& layout, float theta, float speaker[kMaxSpeakers]) {
    const std::int32_t n = layout.count > kMaxSpeakers ? kMaxSpeakers : layout.count;
    if (n == 0) return;
    // k becomes the first sorted speaker beyond theta. The negated test also steps past a NaN, so
    // k still ends within 0 to n.
    std::int32_t k = 0;
    while (k < n && !(theta < layout.angles[k])) ++k;
    std::int32_t h;
    // Before the first speaker or past the last, theta lies in the arc that wraps through 0. With
    // speakers at 45, 135, 225 and 315 degrees, 350 pairs 315 with 45: span is -270 + 360 = 90,
    // off is 35, and the gains are cos 35 = 0.82 and sin 35 = 0.57.
    if (k == n || k == 0)
        h = n - 1, k = 0;
    else
        h = k - 1;
    float span = layout.angles[k] - layout.angles[h];
    if (span < 0.0f) span += kTwoPi;
    float off = theta - layout.angles[h];
    if (off < 0.0f) off += kTwoPi;
    const float phi = off / span * kHalfPi;
    float sorted[kMaxSpeakers] = {};
    sorted[h] = std::cos(phi);
    sorted[k] = std::sin(phi);
    for (std::int32_t i = 0; i < n; ++i)
        if (layout.index[i] < kMaxSpeakers) speaker[layout.index[i]] = sorted[i];
}

// Spread 0 leaves the gains alone and spread 1 brings them all to 0.5. At 0.5, a gain of 1 becomes
// 0.71 + 0.35 = 1.06 and a gain of 0 becomes 0.35.
void Widen(float speaker[kMaxSpeakers], std::int32_t n, float spread) {
    const float keep = std::cos(spread * kHalfPi);
    const float even = 0.5f * std::sin(spread * kHalfPi);
    for (std::int32_t i = 0; i < n; ++i) speaker[i] = speaker[i] * keep + even;
}

void ToOutputs(const SpeakerLayout& layout, const float speaker[kMaxSpeakers], float gains[8]) {
    gains[0] = speaker[0];
    gains[1] = speaker[1];
    gains[2] = 0.0f;
    // A fixed level, independent of the direction panned.
    gains[3] = layout.lowFrequency ? 0.3f : 0.0f;
    gains[4] = speaker[2];
    gains[5] = speaker[3];
    gains[6] = speaker[4];
    gains[7] = speaker[5];
}

}  // namespace

float ReduceAngle(float angle) {
    // Half a turn is added away from zero so that truncation rounds to the nearest whole turn. 450
    // degrees becomes 630, one whole turn, leaving 90; -100 becomes -280, no whole turn, and the
    // last step lifts it to 260.
    const float shifted = angle < 0.0f ? angle - kPi : angle + kPi;
    const float turns = std::trunc(shifted / kTwoPi);
    float r = angle - kTwoPi * turns;
    if (r < 0.0f) r += kTwoPi;
    return r;
}

void ResetSpeakerLayout(SpeakerLayout& layout, std::int32_t builtIn) {
    // builtIn indexes the table directly and must be 0 to 4.
    const BuiltIn& b = kBuiltIn[builtIn];
    layout.count = b.count;
    layout.lowFrequency = b.lowFrequency;
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) {
        layout.angles[i] = i < b.count ? b.degrees[i] * kDegree : 0.0f;
        layout.index[i] = std::uint8_t(i);
        layout.gains[i] = 1.0f;
    }
    SortSpeakerLayout(layout);
}

// Reads angles by speaker number and overwrites them in sorted order. Sorting a layout a second
// time would therefore lose the speaker numbers; to change angles, fetch them with
// SpeakerOrderAngles, edit, store and sort again. Angles 225, 315, 150, 30 become 30, 150, 225,
// 315 with index 3, 2, 0, 1.
void SortSpeakerLayout(SpeakerLayout& layout) {
    const std::int32_t n = layout.count > kMaxSpeakers ? kMaxSpeakers : layout.count;
    float angle[kMaxSpeakers];
    std::uint8_t speaker[kMaxSpeakers];
    // Insertion sort: at most six entries, and a NaN angle cannot upset it.
    for (std::int32_t i = 0; i < n; ++i) {
        const float a = ReduceAngle(layout.angles[i]);
        std::int32_t j = i;
        // The strict comparison keeps speakers at equal angles in number order.
        for (; j > 0 && a < angle[j - 1]; --j) angle[j] = angle[j - 1], speaker[j] = speaker[j - 1];
        angle[j] = a;
        speaker[j] = std::uint8_t(i);
    }
    for (std::int32_t i = 0; i < n; ++i) layout.angles[i] = angle[i], layout.index[i] = speaker[i];
}

void SpeakerOrderAngles(const SpeakerLayout& layout, float out[kMaxSpeakers]) {
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i) out[i] = 0.0f;
    const std::int32_t n = layout.count > kMaxSpeakers ? kMaxSpeakers : layout.count;
    for (std::int32_t i = 0; i < n; ++i)
        if (layout.index[i] < kMaxSpeakers) out[layout.index[i]] = layout.angles[i];
}

void MakeSpeakerDirections(const SpeakerLayout& layout, Math::Vector out[kMaxSpeakers]) {
    for (std::int32_t i = 0; i < kMaxSpeakers; ++i)
        out[i] = i < layout.count ? Math::Vector(std::cos(layout.angles[i]), 0.0f, std::sin(layout.angles[i]), 0.0f)
                                  : Math::Vector();
}

// One wrap is enough for x in [0, 2pi). Straight ahead gives 0, left 90 degrees and right -90;
// ShiftAngleSigned gives the opposite signs.
float MirrorAngleSigned(float x) {
    float r = kThreeHalfPi - x;
    if (r > kPi) r -= kTwoPi;
    return r;
}

float ShiftAngleSigned(float x) {
    float r = x - kThreeHalfPi;
    if (r < -kPi) r += kTwoPi;
    return r;
}

float MirrorAngle(float x) {
    float r = kThreeHalfPi - x;
    if (r < 0.0f) r += kTwoPi;
    return r;
}

float ShiftAngle(float x) {
    float r = x - kHalfPi;
    if (r < 0.0f) r += kTwoPi;
    return r;
}

void PanPositionToVector(float position, Math::Vector& out) {
    // Position 0 gives -90 degrees, the vector (0, 0, -10, 1) straight ahead; position 1 gives
    // (10, 0, 0, 1), to the right.
    const float angle = (position - 1.0f) * kHalfPi;
    out = Math::Vector(10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle), 1.0f);
}

void PanByDirection(const SpeakerLayout& layout, const Math::Vector& v, float spread, float gains[8]) {
    const std::int32_t n = layout.count > kMaxSpeakers ? kMaxSpeakers : layout.count;
    float speaker[kMaxSpeakers] = {};
    if (spread >= 1.0f) {
        for (std::int32_t i = 0; i < n; ++i) speaker[i] = 0.5f;
    } else if (n > 0) {
        // The height v.y plays no part in the pan.
        float theta = std::atan2(v.z, v.x);
        if (theta < 0.0f) theta += kTwoPi;
        PairPan(layout, theta, speaker);
        Widen(speaker, n, spread);
    }
    ToOutputs(layout, speaker, gains);
}

void PanByAngle(const SpeakerLayout& layout, float theta, float spread, float c, bool side, const SideMix& mix,
                float gains[8]) {
    const std::int32_t count = layout.count > kMaxSpeakers ? kMaxSpeakers : layout.count;
    float speaker[kMaxSpeakers] = {};
    if (count == 0) return ToOutputs(layout, speaker, gains);  // no speakers: silence
    // The side mix fills speakers 4 and 5 even when the layout has fewer than six, so widening
    // must cover them too.
    const std::int32_t n = side ? kMaxSpeakers : count;
    if (spread >= 1.0f) {
        for (std::int32_t i = 0; i < n; ++i) speaker[i] = 0.5f;
        return ToOutputs(layout, speaker, gains);
    }
    PairPan(layout, ReduceAngle(theta), speaker);
    if (side) {
        float* front = speaker;
        float* back = speaker + 2;
        float* sides = speaker + 4;
        // Each side speaker is rebuilt from its own front and back speaker, replacing what PairPan
        // gave it. As c rises, front fades into side up to mix.a, side carries all of front up to
        // mix.b, and beyond that side and back blend until they are equal at c = 1.
        for (int lr = 0; lr < 2; ++lr) {
            if (c <= 0.0f) {
                sides[lr] = 0.0f;
            } else if (c <= mix.a) {
                // Here c is above 0 and at most mix.a, so the divisor cannot be zero. Halfway, psi
                // is 45 degrees and front and side each get 0.71 of the front gain.
                const float psi = c / mix.a * kHalfPi;
                sides[lr] = front[lr] * std::sin(psi);
                front[lr] = front[lr] * std::cos(psi);
            } else if (c <= mix.b) {
                sides[lr] = front[lr];
                front[lr] = 0.0f;
            } else {
                const float psi = (c - mix.b) / (1.0f - mix.b) * (kPi / 4.0f);
                const float f = front[lr], b = back[lr];
                sides[lr] = b * std::sin(psi) + f * std::cos(psi);
                back[lr] = b * std::cos(psi) + f * std::sin(psi);
                front[lr] = 0.0f;
            }
        }
    }
    // Widening comes after the side mix, so a front speaker silenced there still gets its even
    // share.
    Widen(speaker, n, spread);
    ToOutputs(layout, speaker, gains);
}

void ComputePan(const SpeakerLayout& layout, float a, float b, float c, const void* settings, const SideMix& mix,
                float gains[8]) {
    const auto* record = static_cast<const std::uint8_t*>(settings);
    float minimumSpread, centre;
    // The record arrives as plain bytes and is copied out, so it needs no particular alignment.
    // The tests below run in priority order: low frequency, centre, all speakers, front pair, then
    // the positional pan.
    std::memcpy(&minimumSpread, record, 4);
    std::memcpy(&centre, record + 4, 4);
    const std::uint8_t flags = record[12];
    for (int i = 0; i < 8; ++i) gains[i] = 0.0f;
    if (flags & kPanLowFrequencyOnly) {
        gains[3] = 1.0f;
    } else if (centre == 1.0f) {
        gains[2] = 1.0f;
    } else if (flags & kPanAllSpeakers) {
        for (int i = 0; i < 8; ++i) gains[i] = 0.707f;
        gains[2] = 0.0f;
        gains[3] = 0.3f;
    } else if (flags & kPanFrontPair) {
        gains[0] = gains[1] = 0.707f;
        gains[3] = 0.3f;
    } else {
        // a counts quarter turns clockwise from straight ahead: 0 gives -90 degrees, wrapped below
        // to 270.
        float theta = a * kHalfPi - kHalfPi;
        // b runs from full direction at 0, through none at 0.5, to the opposite direction at 1.
        // With a minimum spread of 0.2, b = 0.25 gives v = 0.5 and a spread of 1 - 0.8 * 0.5 =
        // 0.6.
        float v = 1.0f - 2.0f * b;
        if (v < 0.0f) v = -v, theta += kPi;
        float spread = 1.0f - (1.0f - minimumSpread) * v;
        if (spread < 0.0f) spread = 0.0f;
        if (theta > kTwoPi)
            theta -= kTwoPi;
        else if (theta <= 0.0f)
            theta += kTwoPi;
        PanByAngle(layout, theta, spread, c, (flags & kPanSidePair) != 0, mix, gains);
        if (flags & kPanFrontLeak) {
            // Adds 8 percent of each front output to the back output on the same side; the front
            // keeps its level.
            gains[4] += 0.08f * gains[0];
            gains[5] += 0.08f * gains[1];
        }
    }
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
