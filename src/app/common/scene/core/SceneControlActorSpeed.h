// The speed of the scene's control actor (the one the player steers), as the battle pause menu
// sets it: 0 while the menu stands, then back to normal or the battle's slow time. The scene
// has no control actor of its own yet, so the speed is kept here for it and read back; nothing
// moves by it. Main thread.
#pragma once

namespace vireo::scene {

void setControlActorSpeed(float speed);
// 1.0 until set.
float getControlActorSpeed();

}  // namespace vireo::scene
