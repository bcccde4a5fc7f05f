// "Rain": the source drops along a straight line from a start point (on a circle around the
// target or the owner, raised by a height) to an end point on a circle around the target,
// with a sine wave across the line; the line may follow the target's horizontal position and
// the model turns with its path by shortest arcs.
#pragma once
#include <app/common/battle/damage/BattleMagicControl.h>

namespace vireo::battle {

class BattleMagicControlRain : public BattleMagicControlBase<BattleMagicControlRain> {
public:
    static IBattleMagicControl* create();
    std::int32_t update(BattleDamageSourceControl* control, std::int32_t sceneObject, std::int32_t stepMs) override;

    std::int32_t state = 0;
    Matrix44 matrix{};
    float speed = 0.0f;
    float acceleration = 0.0f;
    float elapsed = 0.0f;
    Vector direction{0, -1, 0, 0};
    Vector facing{0, -1, 0, 0};
    Vector startBase{};
    float startRadius = 0.0f;
    Vector startPoint{};
    Vector endBase{};
    Vector endPoint{};
    Vector endOffset{};
    float endRadius = 0.0f;
    Vector basePosition{};
    Vector previousBase{};
    Vector waveSide{0, 1, 0, 0};
    float baseAmplitude = 0.0f;
    float amplitudeRange = 0.0f;
    float amplitude = 0.0f;
    float amplitudeFrom = 0.0f;
    float amplitudeTo = 0.0f;
    float travelled = 0.0f;
    float pathLength = 0.0f;
    std::int32_t waveCount = 0;
    std::int32_t halfWaveIndex = 0;
    std::int32_t sideFlips = 0;
    std::int32_t endFollowsTarget = 0;

private:
    void initialise(BattleDamageSourceControl* control, std::int32_t object);
    float drawAmplitude() const;
};

}  // namespace vireo::battle
