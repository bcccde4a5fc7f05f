// "HomingSP1": the homing flight with its wave toward a point placed in the target's own
// facing frame; it ends its flight itself when it reaches that point.
#pragma once
#include <app/common/battle/damage/BattleMagicControlHoming.h>

namespace vireo::battle {

class BattleMagicControlHomingSP1 : public ShadowedProgram<BattleMagicControlHomingSP1> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;
    // Hands the frame's starting matrix to the obstacle again (for a seeking source, only on
    // a hit of its target).
    std::int32_t onHit(BattleDamageSourceControl* control, std::int32_t chara) override;
    void onMoved(const Matrix44& m, std::int32_t extra) override;

    Matrix44 previousMatrix{};
    HomingPath path;
    float shadowFadeExtra = 0.0f;
    std::int32_t faceAlongPath = 0;
    Vector destination{0, 0, 0, 1};
    Vector localOffset{0, 0, 0, 1};
    Vector offsetBase{0, 0, 0, 1};
    float offsetJitter = 0.0f;
    Vector targetFacing{0, 0, 1, 1};
    std::int32_t fixedDestination = 0;
    std::int32_t flatFacing = 0;
    std::int32_t noVerticalJitter = 0;

private:
    bool initialise(BattleDamageSourceControl* control, std::int32_t object);
    void computeDestination(BattleDamageSourceControl* control);
};

}  // namespace vireo::battle
