// What every game control shares: the one report line of a control and small helpers for
// bounds, random signs, shuffled index orders, sorting and distance fades.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Vfx/Common/EffectRandom.h>

#include <cstdint>

namespace vireo::effect::KaxControl::Controls {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using EffectRandom = Varn::Kiva::Engine::Vfx::Common::EffectRandom;

// Report levels of a control: 0 fatal (the program stops after the line), 2 warning,
// 3 a failed step the control survives, 4 information.
enum ControlReportLevel : std::uint32_t {
    kReportFatal = 0,
    kReportWarning = 2,
    kReportNotice = 3,
    kReportInfo = 4,
};

// Prints "<message> veff: <effect> unit: <unit> control: <control> [<file>][<line>]" through
// the effects printer; names come from the control's work ("unknown" without an effect, "..."
// without a unit or control). Level 0 then stops the program.
void reportControlError(const void* work, std::uint32_t level, const char* message, const char* file,
                        std::int32_t line);
#define VIREO_CONTROL_REPORT(work, level, message) \
    ::vireo::effect::KaxControl::Controls::reportControlError((work), (level), (message), __FILE__, __LINE__)

struct ControlBounds {
    Vector minimum;
    Vector maximum;
};
// Ready for accumulation: minimum (1e5, 1e5, 1e5, 1), maximum (-1e5, -1e5, -1e5, 1).
void initBounds(Vector& minimum, Vector& maximum);
void initBounds(ControlBounds& bounds);
void copyBounds(ControlBounds& to, const ControlBounds& from);

// Kind 1: -1; kind 2: the sign of a signed draw; any other kind +1. The twin keeps the rule.
float randomSign(EffectRandom& random, std::int32_t kind);
float randomSignTwin(EffectRandom& random, std::int32_t kind);

// Slots 0..n-1 in order; when shuffled, slot j (j = 0..n-1) swaps with a drawn slot. One slot
// draws nothing.
void makeIndexOrder(std::int32_t* slots, std::int32_t count, bool shuffle, EffectRandom& random);

// qsort comparators.
int compareIntAscending(const void* a, const void* b);
int compareIntDescending(const void* a, const void* b);
int compareFloatAscending(const void* a, const void* b);

// 1 with start 0 or while the camera is within start of the matrix's position, else
// 1 - (d - start) / range (range 0 taken as 1), clamped to [0, 1].
float distanceFade(float start, float range, const Vector& cameraPosition, const Matrix44& matrix);

}  // namespace vireo::effect::KaxControl::Controls
