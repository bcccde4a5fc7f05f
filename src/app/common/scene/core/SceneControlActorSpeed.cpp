/*
 * Stores one process-wide float as given, unclamped, and returns the last value set.
 */
#include <app/common/scene/core/SceneControlActorSpeed.h>

namespace vireo::scene {

namespace {
float gSpeed = 1.0f;
}  // namespace

void setControlActorSpeed(float speed) { gSpeed = speed; }

float getControlActorSpeed() { return gSpeed; }

}  // namespace vireo::scene
