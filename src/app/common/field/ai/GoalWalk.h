// A field character's walk to a goal position: it asks the path search for a path from where
// it stands to the goal under its own key, then follows the found points, and the goal last,
// at a walking pace. Without a path (no node under it, none by the goal, or no way between)
// the walk is stuck and the character stays where it stands. Field thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field::ai {

class GoalWalk {
public:
    enum class State : std::int32_t { kIdle, kSearching, kWalking, kArrived, kStuck };
    static constexpr std::int32_t kMaxPoints = 64;
    static constexpr float kWalkSpeed = 1.4f;  // metres a second
    static constexpr float kNear = 0.05f;      // a point this close counts as reached

    // A new walk under the key towards the goal (y is the walker's own); range: how near the
    // goal ends it (at least kNear).
    void start(const FixedName& key, const float goal[3], float range);
    // One frame of the walker of that scene handle over seconds; its state after it.
    State step(std::int32_t walker, float seconds);
    // Drops a search still posted; the walk becomes idle.
    void stop();
    // Turns the character of that scene handle where it stands to face the point (on the
    // ground); false without the character, or with the point under it.
    static bool face(std::int32_t walker, const float point[3]);

    State state() const { return state_; }
    const FixedName& key() const { return key_; }
    std::int32_t pointCount() const { return count_; }
    const float* point(std::int32_t i) const { return points_[i]; }

private:
    bool search(std::int32_t walker);
    void walk(std::int32_t walker, float seconds);

    FixedName key_{};
    float goal_[3] = {0.0f, 0.0f, 0.0f};
    float range_ = kNear;
    State state_ = State::kIdle;
    bool posted_ = false;
    float points_[kMaxPoints + 1][3] = {};
    std::int32_t count_ = 0, next_ = 0;
};

}  // namespace vireo::field::ai
