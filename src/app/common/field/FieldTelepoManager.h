// The field's teleport: the result word the teleport screen leaves for the screen that opened
// it (-1 none, a point number, 98 the "none" row, 99 cancelled), the move of the party leader
// to a teleport point (through the field API's warp of the party leader), the field state flag
// 0x1000 of a chosen point and the notification the player's controller gets after a move.
// Main thread.
#pragma once
#include <cstdint>

namespace vireo::field {

class FieldTelepoManager {
public:
    static constexpr std::int32_t kNoResult = -1, kNoneRow = 98, kCancelled = 99;
    static constexpr std::uint32_t kPointChosenFlag = 0x1000;

    static FieldTelepoManager& instance();

    std::int32_t result() const { return result_; }
    void setResult(std::int32_t value) { result_ = value; }
    void resetResult() { result_ = kNoResult; }
    // The player goes to the position (x, y, z, w) facing as she did; the position is kept.
    void teleportPlayer(const float position[4]);
    const float* lastPosition() const { return position_; }
    std::int32_t teleportCount() const { return teleports_; }
    std::uint32_t stateFlags() const { return stateFlags_; }
    void setStateFlags(std::uint32_t bits, bool on) { stateFlags_ = on ? stateFlags_ | bits : stateFlags_ & ~bits; }
    // The player's controller hears that a teleport is done.
    void notifyController();
    std::int32_t notificationCount() const { return notifications_; }
    // A new game or a test: everything back to its start.
    void reset();

private:
    std::int32_t result_ = kNoResult;
    float position_[4] = {};
    std::int32_t teleports_ = 0;
    std::uint32_t stateFlags_ = 0;
    std::int32_t notifications_ = 0;
};

}  // namespace vireo::field
