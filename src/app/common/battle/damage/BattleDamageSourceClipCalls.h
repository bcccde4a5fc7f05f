// The battle side of the action schedules' damage-source clips, by battle character index:
// fire the single clip's source, create the span clips' sources (an id, -1 when refused),
// report a source's progress. The battle holds no characters while it is idle, so every
// creation is refused and nothing fires yet (one log line).
#pragma once
#include <cstdint>

namespace vireo::battle {

void fireDamageSource(std::int32_t index, const void* clip);
std::int32_t createDamageSource(std::int32_t index, const void* clip);
std::int32_t createWeaponDamageSource(std::int32_t index, const void* clip);
// The source's length in frames (the weapon clip's span).
void setDamageSourceLength(std::int32_t id, std::int32_t frames);
// Id -1 is ignored.
void setDamageSourceProgress(std::int32_t id, std::int32_t value);

}  // namespace vireo::battle
