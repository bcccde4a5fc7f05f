// The field's player controller, as far as the scene reaches it: the handle of the player's
// scene object, which the scene puts in place of the handle -2. The field does not make a
// controller yet: getInstance is null (logged once) and the player handle is -1.
#pragma once
#include <cstdint>

namespace vireo::field {

class PlayerController {
public:
    // Null while the field has no player controller.
    static PlayerController* getInstance();
    // The player's handle through the controller, -1 without one.
    static std::int32_t currentPlayerHandle();

    std::int32_t playerHandle() const { return playerHandle_; }

private:
    std::int32_t playerHandle_ = -1;
};

}  // namespace vireo::field
