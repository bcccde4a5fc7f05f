/*
 * Maps each action to its reach, priority, text id and cursor kind, and picks the candidate to act
 * on from reach and priority. An action missing from the switches falls to the defaults, and
 * priority 3 alone is enough to drop it from the choice.
 */
#include <app/common/field/FieldActionChoice.h>
#include <app/common/field/PlayerController.h>

#include <cmath>

namespace vireo::field {

float actionReach(std::int32_t action) {
    switch (action) {
    case kPlayerActionAttack: return kAttackReach;
    case kPlayerActionTalk: return kTalkReach;
    case kPlayerActionOpen: return kOpenReach;
    default: return 0.0f;
    }
}

std::int32_t actionPriority(std::int32_t action) {
    switch (action) {
    case kPlayerActionOpen: return 0;
    case kPlayerActionTalk: return 1;
    case kPlayerActionAttack: return 2;
    default: return 3;
    }
}

FixedName actionTextId(std::int32_t action) {
    switch (action) {
    case kPlayerActionAttack: return FixedName::fromText("$fld_act_attack");
    case kPlayerActionTalk: return FixedName::fromText("$fld_act_talk");
    case kPlayerActionOpen: return FixedName::fromText("$fld_act_open");
    default: return FixedName{};
    }
}

// The cursor's reason icons tell what the button does: a symbol keeps the plain marker, a
// talk partner shows the first icon and a box the second.
std::int32_t actionCursorKind(std::int32_t action) {
    switch (action) {
    case kPlayerActionTalk: return 2;
    case kPlayerActionOpen: return 3;
    default: return 0;
    }
}

std::int32_t chooseActionCandidate(const ActionCandidate* candidates, std::int32_t count, const float player[3]) {
    std::int32_t best = -1, bestPriority = 3;
    float bestDistance = 0.0f;
    for (std::int32_t i = 0; i < count; ++i) {
        const ActionCandidate& c = candidates[i];
        const std::int32_t priority = actionPriority(c.action);
        if (priority >= 3) continue;
        const float reach = actionReach(c.action);
        const float dx = c.position[0] - player[0], dz = c.position[2] - player[2];
        const float d2 = dx * dx + dz * dz;
        // Ground distance is compared squared, so no root is needed: an attack at dx 3, dz 2 gives
        // 13 against 16 and is in reach. Height is tested apart and does not add to the distance.
        if (d2 > reach * reach || std::fabs(c.position[1] - player[1]) > kActionHeight) continue;
        // Distance decides only between equal priorities: a talk partner at 2 m beats a symbol at
        // 1 m. On equal distance the earlier candidate stays.
        if (best >= 0 && (priority > bestPriority || (priority == bestPriority && d2 >= bestDistance))) continue;
        best = i;
        bestPriority = priority;
        bestDistance = d2;
    }
    return best;
}

}  // namespace vireo::field
