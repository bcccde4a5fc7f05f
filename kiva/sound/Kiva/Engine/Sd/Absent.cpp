/*
 * Turns an AbsentPart into a log line through two arrays indexed by its value, so kNames must keep
 * the enum's order; the static_assert catches a wrong count but not swapped names.
 */
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Sd/Absent.h>
#include <Kiva/Engine/Sd/SdLog.h>

namespace Varn::Kiva::Engine::Sd {
namespace {

constexpr const char* kNames[] = {
    "sound container (no sounds start)",
    "stream banks (nothing streams)",
    "sound layout manager (no placed sounds)",
};
static_assert(sizeof kNames / sizeof kNames[0] == int(AbsentPart::kCount));

SaidOnce gSaid[int(AbsentPart::kCount)];

}  // namespace

void NoteAbsent(AbsentPart part) {
    if (gSaid[int(part)].First()) SdLog(2, "[sd][driver] not in this build: %s", kNames[int(part)]);
}

}  // namespace Varn::Kiva::Engine::Sd
