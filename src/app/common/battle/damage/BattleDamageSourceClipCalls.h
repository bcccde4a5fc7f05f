// The battle side of the action schedules' damage-source clips, by battle character index (the
// character's handle): fire the single clip's source from its record, create the span clips'
// sources (an id, -1 when refused; not built yet: one log line), report a source's progress.
// Each takes the battle's lock; an index that is no live battle character is ignored.
#pragma once
#include <cstdint>

namespace vireo::battle {

// The single clip's 56-byte record: its damage-source name at 20 (16 bytes), its kind at 36.
void fireDamageSource(std::int32_t index, const void* record);
// The battle character whose scene object this is (its index for the clips), -1 when none or
// without a battle.
std::int32_t battleCharaOfSceneObject(std::int32_t object);
std::int32_t createDamageSource(std::int32_t index, const void* clip);
std::int32_t createWeaponDamageSource(std::int32_t index, const void* clip);
// The source's length in frames (the weapon clip's span).
void setDamageSourceLength(std::int32_t id, std::int32_t frames);
// Id -1 is ignored.
void setDamageSourceProgress(std::int32_t id, std::int32_t value);

}  // namespace vireo::battle
