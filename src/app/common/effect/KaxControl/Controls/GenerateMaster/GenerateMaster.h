// The distance walk of the generate-master control: points spaced along the path the unit
// travels (at most 100 a frame), each passing a chance before its children are made; and the
// generation chance the generating controls share.
#pragma once
#include "../Common/ControlCommon.h"

#include <cstdint>

namespace vireo::effect::KaxControl::Controls::GenerateMaster {

inline constexpr std::int32_t kMaxPointsPerFrame = 100;
inline constexpr float kMinimumSpacing = 0.001f;

struct MasterWalk {
    float walked = -0.00001f;
    float spacing = 0.0f;
    bool firstFrame = true;
    Vector previous{0, 0, 0, 1};
};

struct Spacing {
    float base = 1.0f;
    float random = 0.0f;
};

// Reached by each point of the walk.
class PointSink {
public:
    virtual ~PointSink() = default;
    virtual void point(const Vector& at) = 0;
};

// One frame's walk to position; answers the points made.
std::int32_t walk(MasterWalk& state, const Vector& position, const Spacing& spacing, EffectRandom& random,
                  PointSink& sink);
// The unit's matrix was reset.
void resetWalk(MasterWalk& state);

// The field world's generation switch (bit 0 of the flags asks for it): the field installs
// it; without one it reads as off.
void setGenerationSwitch(bool (*isOn)());
bool generationSwitchOn();

// A request passes when the generation rate is at least 1 or at least a unit random number.
bool passesGenerationChance(float rate, EffectRandom& random);

}  // namespace vireo::effect::KaxControl::Controls::GenerateMaster
