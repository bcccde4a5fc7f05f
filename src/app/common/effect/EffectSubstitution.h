// The game effects' substitution lookup: an effect request (effect name, argument, sound
// name) may be replaced before it is used. The game effects layer does not exist yet, so the
// lookup answers "no replacement" and the request stays as read.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::effect {

// True when the request was replaced: effectOut, argument and sound hold the substitute.
// False leaves them untouched.
bool substituteEffect(const FixedName& effect, FixedName* effectOut, std::int32_t* argument,
                      FixedName* sound);

namespace testing {
using EffectSubstitution = bool (*)(const FixedName& effect, FixedName* effectOut, std::int32_t* argument,
                                    FixedName* sound);
// Replaces the lookup (null restores the built-in one).
void setEffectSubstitution(EffectSubstitution lookup);
}  // namespace testing

}  // namespace vireo::effect
