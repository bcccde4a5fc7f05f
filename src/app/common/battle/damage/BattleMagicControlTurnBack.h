// "TurnBack": the source flies at the target like a thrown blade, waits, and flies back to
// its owner's joint, where the battle hears of it; in stay mode it does not move and only
// tells when its target is hit, defeated, inactive or gone.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlTurnBack : public BattleMagicControlBase<BattleMagicControlTurnBack> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // A hit of its target turns it back (in stay mode: marks the hit).
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;

    std::int32_t state = 0;
    std::int32_t phase = 0;  // 0 out, 1 wait, 2 back
    float elapsed = 0.0f;
    Vector direction{0, 0, 1, 1};
    Vector returnPoint{};
    float outSpeed = 0.0f;
    float backSpeed = 0.0f;
    float waitTime = 0.0f;  // seconds
    std::int32_t ownerCommand = 0;
    float groundHeight = 0.0f;
    std::int32_t stayMode = 0;
    std::int32_t targetHit = 0;

private:
    void tellOver(BattleDamageSourceControl* control);
};

}  // namespace vireo::battle
