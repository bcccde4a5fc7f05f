// The field AI's damage sources: an attack of a field character registered with its hit
// volume so that other field characters react to it, and its volume updated while the attack
// runs. The field AI does not take attacks yet: registration answers 0 (none) and updates do
// nothing (one log line).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field {

struct FieldDamageSourceVolume {
    ::Varn::Kiva::Engine::Math::Vector centre{};
    ::Varn::Kiva::Engine::Math::Vector direction{};
    bool first = false;
    bool second = false;
};

// The handle (0: none). objectId: the attacker's field object id.
std::int32_t registerFieldDamageSource(std::int32_t objectId, const FixedName& source, const FixedName& action,
                                       const FixedName& chara, const FieldDamageSourceVolume& volume,
                                       bool guardedRole, bool playerRole);
void updateFieldDamageSource(std::int32_t handle, const FieldDamageSourceVolume& volume);

}  // namespace vireo::field
