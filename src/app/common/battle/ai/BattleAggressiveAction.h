// An aggressive action: the shape group through which an attacking character's own body hurts
// others. The battle main object makes at most four at once from their pool and keeps them in
// its aggressive-action table and chain; the owner counts its live actions. The shapes and
// their hits come with the enemy AI; until then an action is started and stopped only.
#pragma once
#include <app/common/battle/main/BattleObject.h>

#include <cstdint>

namespace vireo::battle {

class BattleAggressiveAction : public BattleObject {
public:
    // One more live action of the owner (when it is a character).
    BattleAggressiveAction(std::int32_t owner, std::int32_t parameter);
    ~BattleAggressiveAction() override;
    BattleAggressiveAction(const BattleAggressiveAction&) = delete;
    BattleAggressiveAction& operator=(const BattleAggressiveAction&) = delete;

    std::int32_t getHandle() const override { return handle(); }
    BattleAggressiveAction* asBattleAggressiveAction() override { return this; }

    void start() { running_ = true; }
    void stop() { running_ = false; }
    bool running() const { return running_; }
    std::int32_t owner() const { return owner_; }
    std::int32_t parameter() const { return parameter_; }
    // The value its clip gives it (0 until one does).
    void setValue(std::int32_t value) { value_ = value; }
    std::int32_t value() const { return value_; }

private:
    std::int32_t owner_ = -1;
    std::int32_t parameter_ = 0;
    std::int32_t value_ = 0;
    bool running_ = false;
};

// The pool of four blocks, made with the battle main object and destroyed with it.
bool createBattleAggressiveActionPool();
void destroyBattleAggressiveActionPool();
std::int32_t battleAggressiveActionPoolFree();
void* allocateBattleAggressiveActionBlock();
bool freeBattleAggressiveActionBlock(void* block);

}  // namespace vireo::battle
