// Folding the driver's eight speaker gains (front left, front right, front centre, low
// frequency, back left, back right, side left, side right) onto an output of fewer channels,
// so that a sound placed on a speaker the output lacks is still heard. Output layouts by
// channel count: 1 centre; 2 front pair; 3 front pair and low frequency; 4 front and back
// pairs; 5 front pair, low frequency and back pair; 6 the first six speakers; 7 the first four,
// back centre and the side pair; 8 all eight.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver::XA2 {

constexpr float kMinus3dB = 0.70710678f;

// out receives outputs gains (outputs clamped to 1..8). Missing sides go into the back pair
// of their side, missing backs into the back centre or else into the front pair of their side
// at -3 dB, a missing centre into the front pair at -3 dB; a missing low-frequency channel is
// dropped unless mixLowFrequency (the sound system's setting), which puts it into the front
// pair at -3 dB. Mono takes the
// centre and the front pair at -3 dB.
void FoldSpeakers(const float gains[8], std::uint32_t outputs, bool mixLowFrequency, float* out);

// One source channel's gains laid out for an output of from channels (by the layouts above),
// put on the speakers of an output of to channels (both clamped to 1..8): the same gains when
// the counts agree, else each gain on its speaker and the speakers folded as FoldSpeakers
// does (a back centre goes into the back pair at -3 dB).
void RefoldOutputs(const float* gains, std::uint32_t from, std::uint32_t to, bool mixLowFrequency, float* out);

}  // namespace Varn::Kiva::Engine::Sd::Driver::XA2
