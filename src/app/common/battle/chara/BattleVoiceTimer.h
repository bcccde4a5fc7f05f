// The battle voice timer of a character outside the enemy side: timers and the last voice
// trigger, from which the battle script decides once per frame whether the character speaks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vireo::battle {

class BattleVoiceTimer {
public:
    BattleVoiceTimer() { reset(); }
    void init(std::int32_t owner, std::int32_t state);
    void reset();
    // The old state; a change restarts stateTimer.
    std::int32_t setState(std::int32_t state);
    // Trigger 1 (damaged) also restarts damagedTimer.
    void setTrigger(std::int32_t trigger);
    // Damage the owner took, or dealt (restarts attackTimer); nothing for 0 or less.
    void noteDamage(std::int32_t target, std::int32_t attacker, std::int32_t damage);
    // A pending trigger goes to the script's "apiCheckVoiceStatus"; then the timers advance.
    void update(std::int32_t frameMs);
    // The three debug lines, each NUL-terminated in its row.
    void formatDebugLines(char (&lines)[3][96], float playerHpRatio, float enemyHpRatio) const;
    // The three lines at the owner's scene object on the screen, under the voice-info option;
    // nothing when the owner has no scene object or it does not project.
    void drawDebug() const;

    std::int32_t owner;
    float damagedTimer;
    float attackTimer;
    float stateTimer;
    std::int32_t state;
    std::int32_t previousState;
    std::int32_t pendingTrigger;
    std::int32_t pendingDamage;
};

}  // namespace vireo::battle
