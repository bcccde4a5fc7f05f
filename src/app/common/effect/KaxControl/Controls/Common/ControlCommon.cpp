/*
 * Resolves a control's work pointer into names for one report line, and gives controls small
 * arithmetic helpers. Nothing here keeps data between calls: results go to return values or output
 * arguments, and the random generator belongs to the caller. Some helpers draw from it only in
 * certain cases, so a changed draw shifts every later result of that generator.
 */
#include "ControlCommon.h"

#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vireo::effect::KaxControl::Controls {

namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;

void reportControlError(const void* work, std::uint32_t level, const char* message, const char* file,
                        std::int32_t line) {
    // Null strings are replaced because passing a null pointer to %s is undefined.
    const char* text = message ? message : "";
    const char* effect = work ? S::GetEffectName_Static(work) : "unknown";
    const char* unit = work ? S::GetUnitName_Static(work) : "...";
    const char* control = work ? S::GetModuleName_Static(work) : "...";
    const char* where = file ? file : "";
    if (level == kReportFatal) {
        // snprintf cuts an overlong line to the buffer, so the stop message stays terminated.
        char buffer[Io::Printer::kFormatBufferSize];
        std::snprintf(buffer, sizeof buffer, "%s veff: %s unit: %s control: %s [%s][%d]", text, effect, unit, control,
                      where, line);
        Io::StopProgram(buffer);
    }
    Io::Printer::GetInstance()->Print(level, "%s veff: %s unit: %s control: %s [%s][%d]", text, effect, unit, control,
                                      where, line);
}

// The box starts inside out so that the first accumulated point replaces both corners: x = 5 gives
// minimum 5 and maximum 5.
void initBounds(Vector& minimum, Vector& maximum) {
    minimum = Vector(100000.0f, 100000.0f, 100000.0f, 1.0f);
    maximum = Vector(-100000.0f, -100000.0f, -100000.0f, 1.0f);
}

void initBounds(ControlBounds& bounds) { initBounds(bounds.minimum, bounds.maximum); }

void copyBounds(ControlBounds& to, const ControlBounds& from) { to = from; }

float randomSign(EffectRandom& random, std::int32_t kind) {
    if (kind == 1) return -1.0f;
    // Only this case uses up a draw; the top bit of the word decides, so 0x80000000 gives -1 and 0
    // gives +1.
    if (kind == 2) return static_cast<std::int32_t>(random.Next()) < 0 ? -1.0f : 1.0f;
    return 1.0f;
}

float randomSignTwin(EffectRandom& random, std::int32_t kind) { return randomSign(random, kind); }

void makeIndexOrder(std::int32_t* slots, std::int32_t count, bool shuffle, EffectRandom& random) {
    if (!slots || count <= 0) return;
    for (std::int32_t i = 0; i < count; ++i) slots[i] = i;
    if (count == 1 || !shuffle) return;
    const std::uint32_t bound = static_cast<std::uint32_t>(count - 1);
    for (std::int32_t j = 0; j < count; ++j) {
        // The remainder keeps k inside the array, and since slots are only swapped, each index
        // still occurs exactly once.
        const std::int32_t k = static_cast<std::int32_t>(random.NextRange(bound) % static_cast<std::uint32_t>(count));
        std::swap(slots[j], slots[k]);
    }
}

int compareIntAscending(const void* a, const void* b) {
    const std::int32_t x = *static_cast<const std::int32_t*>(a), y = *static_cast<const std::int32_t*>(b);
    // Comparing instead of subtracting avoids signed overflow for values far apart.
    return (x > y) - (x < y);
}

int compareIntDescending(const void* a, const void* b) { return compareIntAscending(b, a); }

int compareFloatAscending(const void* a, const void* b) {
    const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    return (x > y) - (x < y);
}

float distanceFade(float start, float range, const Vector& cameraPosition, const Matrix44& matrix) {
    if (start == 0.0f) return 1.0f;
    const Vector& at = matrix.row[3];
    const float dx = at.x - cameraPosition.x, dy = at.y - cameraPosition.y, dz = at.z - cameraPosition.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d <= start) return 1.0f;
    const float divisor = range == 0.0f ? 1.0f : range;
    // With start 10, range 5 and distance 12 this gives 1 - 2/5 = 0.6; from distance 15 on it is
    // 0.
    return std::clamp(1.0f - (d - start) / divisor, 0.0f, 1.0f);
}

}  // namespace vireo::effect::KaxControl::Controls
