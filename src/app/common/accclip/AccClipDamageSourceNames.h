// The names the damage-source clips resolve on the field. A damage-source name that starts
// with "?" stands for a row found from the character's and the action's names (with the
// text after the "?" as a suffix), tried in a fixed order against the damage-source sheet,
// then through the character's weapon row. Every candidate is composed with bounds: one
// longer than a name's 15 characters is skipped, never cut. Any thread; no state.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::accclip {

// A character's weapon row: four motion names, each with its damage-source name.
struct DamageSourceWeaponRow {
    FixedName motions[4];
    FixedName sources[4];
};

// Answers whether the damage-source sheet has a row of that name.
using DamageSourceKnown = bool (*)(const FixedName& name, void* context);

// The pieces joined (null pieces are empty); false, with `out` empty, when the text would be
// longer than 15 characters.
bool composeDamageSourceName(FixedName& out, const char* a, const char* b = nullptr, const char* c = nullptr);

// The name a clip's damage-source name stands for (the empty name: none). `name` is used
// unchanged unless it starts with "?". `weapon` may be null (no weapon row).
FixedName resolveDamageSourceName(const FixedName& name, const FixedName& chara, const FixedName& action,
                                  const DamageSourceWeaponRow* weapon, DamageSourceKnown known, void* context);

// The damage sources the player's own action schedules may create on the field.
bool isPlayerFieldDamageSource(const FixedName& name);

}  // namespace vireo::accclip
