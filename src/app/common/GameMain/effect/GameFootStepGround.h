// The effects' ground as the running game answers it: the walkable ground the characters stand
// on in the scene's physics world, the nearest of it straight below a point.
#pragma once
#include <app/common/effect/KaxControl/Controls/Common/ControlCommon.h>
#include <app/common/effect/KaxControl/Controls/Utility.h>

namespace vireo::effect::KaxControl::Controls::ManyGenerateDrawFootStep {
class FootStepGround;
}

namespace vireo {

// The one instance the foot-step marks are given; it lives as long as the program.
effect::KaxControl::Controls::ManyGenerateDrawFootStep::FootStepGround* gameFootStepGround();
// The controls' shared ground ray and the leaf's: the height of the ground below from.
effect::KaxControl::Controls::GroundCast worldGroundBelow(const effect::KaxControl::Controls::Vector& from,
                                                          float& height);
bool leafGroundBelow(const effect::KaxControl::Controls::Vector& from, float& height);

}  // namespace vireo
