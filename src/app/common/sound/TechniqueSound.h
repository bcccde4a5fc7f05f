// The game sound's technique-sound lookup: a sound name beginning "tech" may stand for the
// sound of the technique being played. The game sound layer does not exist yet, so the
// lookup answers "no replacement" and the request keeps its name.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::sound {

// True with the replacement in out; false (out untouched) when there is none.
bool findTechniqueSound(const FixedName& name, FixedName* out);

namespace testing {
using TechniqueSoundLookup = bool (*)(const FixedName& name, FixedName* out);
// Replaces the lookup (null restores the built-in one).
void setTechniqueSoundLookup(TechniqueSoundLookup lookup);
}  // namespace testing

}  // namespace vireo::sound
