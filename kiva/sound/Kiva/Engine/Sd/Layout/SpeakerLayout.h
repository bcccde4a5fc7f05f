// Speaker layouts and the pan maths of the listener manager. Angles are radians in the
// listener's horizontal plane, atan2(z, x) of a listener-space direction in [0, 2pi): 0 right,
// 3pi/2 straight ahead, pi left, pi/2 behind. A pan result is eight gains in the driver's
// output order: front left, front right, front centre, low frequency, back left, back right,
// side left, side right; speaker numbers 0-5 go to outputs 0, 1, 4, 5, 6 and 7.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

inline constexpr std::int32_t kSpeakerLayoutCount = 5;
inline constexpr std::int32_t kMaxSpeakers = 6;

struct SpeakerLayout {
    std::uint8_t count = 0;         // at most 6
    std::uint8_t lowFrequency = 0;  // 0 or 1
    float angles[kMaxSpeakers] = {};  // sorted ascending (the first count)
    std::uint8_t index[kMaxSpeakers] = {};  // speaker number of each sorted position, below count
    float gains[kMaxSpeakers] = {};  // kept and sent, not used by the pan
};

// The pan settings record the placed sounds fill: f32 minimum spread at 0, f32 centre
// selector at 4 (exactly 1.0 selects the centre), flag byte at 12.
enum PanFlag : std::uint8_t {
    kPanAllSpeakers = 1,
    kPanFrontPair = 2,
    kPanFrontLeak = 4,
    kPanLowFrequencyOnly = 8,
    kPanSidePair = 16,
};

// Built-in layout 0-4 (count, flag, angles in speaker order, gains 1.0), then sorted.
void ResetSpeakerLayout(SpeakerLayout& layout, std::int32_t builtIn);
// Reduces the first count angles, taken in speaker-number order, to [0, 2pi) and sorts them,
// recording each position's speaker number.
void SortSpeakerLayout(SpeakerLayout& layout);
// The angles back in speaker-number order (unused entries 0).
void SpeakerOrderAngles(const SpeakerLayout& layout, float out[kMaxSpeakers]);
// (cos a, 0, sin a, 0) per sorted position; unused entries zero.
void MakeSpeakerDirections(const SpeakerLayout& layout, Math::Vector out[kMaxSpeakers]);

float ReduceAngle(float angle);
float MirrorAngleSigned(float x);  // 3pi/2 - x, minus 2pi when above pi
float ShiftAngleSigned(float x);   // x - 3pi/2, plus 2pi when below -pi
float MirrorAngle(float x);        // 3pi/2 - x, plus 2pi when negative
float ShiftAngle(float x);         // x - pi/2, plus 2pi when negative
// Quarter turns clockwise from straight ahead -> (10 cos, 0, 10 sin, 1).
void PanPositionToVector(float position, Math::Vector& out);

// The side-mix angles A and B as degrees / 90.
struct SideMix {
    float a = 1.0f / 6.0f;
    float b = 2.0f / 3.0f;
};

// Constant-power pan of listener-space direction v between the two enclosing speakers,
// widened by spread s toward an even 0.5. A layout of no speakers gives zeros.
void PanByDirection(const SpeakerLayout& layout, const Math::Vector& v, float spread, float gains[8]);
// The same by angle, with the side mix of selector c when side is set.
void PanByAngle(const SpeakerLayout& layout, float theta, float spread, float c, bool side, const SideMix& mix,
                float gains[8]);
// The sound pan of (a, b, c) under a pan settings record.
void ComputePan(const SpeakerLayout& layout, float a, float b, float c, const void* settings, const SideMix& mix,
                float gains[8]);

}  // namespace Varn::Kiva::Engine::Sd::Layout
