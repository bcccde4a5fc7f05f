// Additions of a defeated character's drops to the current battle result.
#pragma once

#include <app/common/db/battle/DatabaseBattleCharaSpec.h>

#include <cstdint>

namespace vireo::battle {

// Under the result store's lock (held once per thread), the drop goes to the record of the
// current result slot; false, with one log line, without a store.
bool addDropToBattleResult(const db::BattleCharaSpecDrop& entry, std::int32_t count, std::int32_t rankMargin,
                           std::uint8_t flags);

}  // namespace vireo::battle
