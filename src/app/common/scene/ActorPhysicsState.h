// The physics side of one action player: which physics controller drives its model, the
// masks the player and its hooks request, and the feature mask they fold into once a frame.
// Until physics instances are bound to it, the operations that need them (contact
// animation, partial motions) do nothing and say so once. The thread that updates the scene.
#pragma once
#include <app/common/scene/ActorIkTargetList.h>
#include <app/common/scene/IKTargetLimitResourceNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {
class PhysicsController;
}

namespace vireo::scene {

class SceneActorActionPlayer;

class ActorPhysicsState {
public:
    using PhysicsController = ::Varn::Kiva::Engine::Fw::SceneObject::Controllers::PhysicsController;
    // Kinds: 0 none, 1 a main part, 2 another part.
    static constexpr std::int32_t kNone = 0;
    static constexpr std::int32_t kMain = 1;
    static constexpr std::int32_t kPart = 2;

    // Borrowed player and controller (null: no physics); the flags word as given.
    void setUp(SceneActorActionPlayer* player, PhysicsController* controller, bool mainPart, std::uint32_t flags);
    // Folds the requested and ground masks into the feature mask; elapsed ticks may be null.
    void update(const std::int32_t* elapsedTicks);
    void updateAttachment();
    void setSpeed(float speed) { speed_ = speed; }
    float speed() const { return speed_; }
    void restartContactAnimation(bool extraOption);
    void stopPartialMotion();
    // Back to the flags word of the set-up.
    void resetFlags() { flags_ = setUpFlags_; }
    // Lets the controller go; the state is as before set-up.
    void release();

    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    void setRequestedMask(std::uint32_t mask) { requestedMask_ = mask; }
    void setGroundMask(std::uint32_t mask) { groundMask_ = mask; }
    std::uint32_t groundMask() const { return groundMask_; }
    std::uint32_t featureMask() const { return featureMask_; }
    std::int32_t kind() const { return kind_; }
    PhysicsController* controller() const { return controller_; }
    SceneActorActionPlayer* player() const { return player_; }
    // Ticks seen by the updates since set-up.
    std::int64_t elapsedTicks() const { return elapsed_; }
    // The part's IK target list (its owner is the part's scene actor). A main part's update
    // runs the list's cleanup and drive once a frame while it has an owner.
    ActorIkTargetList& ikTargets() { return ikTargets_; }
    // The IK target limit group applied last (255: none). A group is applied only when it
    // differs from that one; true when the node applied it.
    static constexpr std::uint8_t kNoLimitGroup = 255;
    std::uint8_t appliedLimitGroup() const { return appliedLimitGroup_; }
    bool applyLimitGroup(const IKTargetLimitResourceNode* node, IIkLimitJoints& joints, std::int32_t group);
    // The physics objects of the controller's instance (0 without one); the one named sets or
    // clears its bit in the list's eligibility mask (enabling is refused while flags bit 4 is
    // set; false when the name is not found).
    std::int32_t objectCount() const;
    bool setObjectEligible(const char* name, bool on);
    // The instance's float value (its rate B): 0.0 without a physics controller.
    float instanceValue() const;
    void setInstanceValue(float value);

private:
    SceneActorActionPlayer* player_ = nullptr;
    PhysicsController* controller_ = nullptr;
    std::int32_t kind_ = kNone;
    std::uint32_t flags_ = 0;
    std::uint32_t setUpFlags_ = 0;
    std::uint32_t requestedMask_ = 0;
    std::uint32_t groundMask_ = 0;
    std::uint32_t featureMask_ = 0;
    float speed_ = 1.0f;
    std::int64_t elapsed_ = 0;
    ActorIkTargetList ikTargets_;
    std::uint8_t appliedLimitGroup_ = kNoLimitGroup;
};

}  // namespace vireo::scene
