// The scene API's equipment-preview poses, which the menus' model viewer asks of its model
// (0 weapon, 1 garment, 2 shield). A missing object does nothing and answers false (-1 for
// the pose).
#pragma once
#include <cstdint>

namespace vireo::scene::api {

void StartEquipPose(std::int32_t object, std::int32_t pose);
void EndEquipPose(std::int32_t object);
bool IsInEquipPose(std::int32_t object);
// Started again while in the same pose, which it then keeps rather than starting over.
bool IsEquipPoseHeld(std::int32_t object);
std::int32_t GetEquipPose(std::int32_t object);

}  // namespace vireo::scene::api
