// A status-effect item of a battle character as far as the battle's tables reach it: the
// handle the status-item table gave it. The effects themselves come with the battle cast.
#pragma once
#include <cstdint>

namespace vireo::battle {

class BattleCharaStatusModifyInfoItem {
public:
    std::int32_t handle = -1;
};

}  // namespace vireo::battle
