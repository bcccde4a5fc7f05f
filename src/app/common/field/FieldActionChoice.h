// The heroine's choice among the field objects the decide button could act on: treasure boxes
// to open, characters to talk to and enemy symbols to strike. Each kind has its reach on the
// ground (the objects within kActionHeight above or below her) and a priority; the target is
// a candidate of the highest priority within its reach, the nearest of those (the first of
// equals). Pure arithmetic: any thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

struct ActionCandidate {
    std::int32_t object = -1;
    std::int32_t action = 0;           // a PlayerAction other than none
    float position[3] = {0, 0, 0};     // where the object stands
};

// Reach on the ground in metres and the height band, by action.
constexpr float kAttackReach = 4.0f, kTalkReach = 3.0f, kOpenReach = 2.0f, kActionHeight = 2.0f;
// The reach of an action; 0 for none or an unknown action.
float actionReach(std::int32_t action);
// Lower is chosen first: open 0, talk 1, attack 2; 3 for anything else (never chosen).
std::int32_t actionPriority(std::int32_t action);
// The text id the action sign shows and the cursor kind for the action.
FixedName actionTextId(std::int32_t action);
std::int32_t actionCursorKind(std::int32_t action);
// The index of the chosen candidate, or -1 when none lies within its reach.
std::int32_t chooseActionCandidate(const ActionCandidate* candidates, std::int32_t count, const float player[3]);

}  // namespace vireo::field
