// The field's player controller, as far as the scene and the field API reach it: the player's
// field object id, the three scene handles it holds for the player (its own object first) and
// the player's world matrix under the controller's lock. One controller, made with the field
// root; getInstance is null without one (logged once) and the player handle is then -1.
#pragma once
#include <util/lib_sys/ThreadUtil.h>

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

    static PlayerController* create();
    static void destroy();

    std::int32_t playerHandle() const { return handles_[0]; }
    // The player's field object id, -1 while there is no player object.
    std::int32_t playerObjectId() const { return objectId_; }
    // Handle i (0 the player's object, 1 and 2 the two others held), -1 none.
    std::int32_t heldHandle(std::int32_t i) const { return i >= 0 && i < 3 ? handles_[i] : -1; }
    void setPlayer(std::int32_t objectId, std::int32_t handle, std::int32_t second, std::int32_t third);
    // Copies the player's 4x4 world matrix (row-major) under the controller's lock; any thread.
    void copyWorldMatrix(float out[16]);
    void setWorldMatrix(const float m[16]);

    ~PlayerController();
    PlayerController(const PlayerController&) = delete;
    PlayerController& operator=(const PlayerController&) = delete;

private:
    PlayerController();
    std::int32_t objectId_ = -1;
    std::int32_t handles_[3] = {-1, -1, -1};
    ThreadUtil::MutexEx* lock_ = nullptr;
    float matrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

}  // namespace vireo::field
