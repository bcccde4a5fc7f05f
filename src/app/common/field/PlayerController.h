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
    // The player's state flags (bit 25: field encounters may pop) and matrix (row-major,
    // translation in the last row). Without a controller: the flags tests set (0 at start)
    // and the identity.
    static constexpr std::uint32_t kStateEncountable = 1u << 25;
    static std::uint32_t currentStateFlags();
    static void setStateFlagsWithoutController(std::uint32_t flags);
    static void currentMatrix(float out[16]);

    std::int32_t playerHandle() const { return playerHandle_; }

private:
    std::int32_t playerHandle_ = -1;
};

}  // namespace vireo::field
