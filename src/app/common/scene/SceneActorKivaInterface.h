// What the scene actor's engine actor binding offers the rest of the actor layer.
#pragma once

namespace vireo::scene {

// The start speed per second that, losing g / 30 every frame at 30 frames a second, climbs
// exactly height. A gravity of 0 or below, a negative height or a value that is not finite
// gives 0: there is no such climb.
float jumpStartSpeed(float gravity, float height);

}  // namespace vireo::scene
