// The 46 action states of a battle character's frame update, with the names the debug status
// view prints.
#pragma once
#include <cstdint>

namespace vireo::battle {

enum class BattleCharaState : std::uint8_t {
    IDLE,
    IDLE_MOVE,
    DASH_FRONT_REQUEST,
    DASH_FRONT,
    BACK_STEP_REQUEST,
    BACK_STEP,
    TO_ACTION,
    TO_REVENGE_ACTION,
    ROT_TO_TARGET,
    MOVE_TO_ACTION_POS_REQUEST,
    MOVE_TO_ACTION_POS,
    BACK_STEP_TO_ACTION_POS_REQUEST,
    BACK_STEP_TO_ACTION_POS,
    ACTION_REQUEST,
    ACTION,
    JUMP_ATTACK_ACTION,
    ACTION_END,
    WAIT_JUMP_ATTACK_END,
    DEAD,
    DAMAGE,
    HARD_DAMAGE,
    SLAM,
    SLAM_DOWN,
    BLAST,
    BLAST_DOWN,
    MOVE_TO_FORMATION_LOC_REQUEST,
    MOVE_TO_FORMATION,
    DODGE_ACTION,
    COUNTER_ACTION,
    FORCE_ACTION_INIT,
    FORCE_ACTION,
    RETIRE_REQUEST,
    RETIRE_WAIT,
    RETIRE,
    BATTLE_END_WAIT,
    BATTLE_END_ACTION,
    BATTLE_END,
    ROLE_CHANGE,
    RETIRE_ABILITY,
    STATE_COMEBACK_START,
    STATE_COMEBACK_WAIT,
    STATE_COMEBACK_END,
    STATE_RAISE,
    STATE_ON_EVENT,
    STATE_ON_APPEAR,
    BREAK,
};

constexpr std::int32_t kBattleCharaStateCount = 46;

constexpr std::int32_t stateNumber(BattleCharaState s) {
    return std::int32_t(s);
}

// The state's name; "?" for a number outside 0..45.
const char* battleCharaStateName(std::int32_t state);

}  // namespace vireo::battle
