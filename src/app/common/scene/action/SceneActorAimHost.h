// What the aiming pose controller of a scene actor's main part reaches: the part's current
// action and its action schedules (the aiming action plays as an additive slot of the part,
// its time and weight set on the slot's schedule), the part's model and joints, and the
// joints of other scene objects' models. A clip action's first motion clip is not read yet:
// its motion answers empty with one log line. Borrows the actor and the part for its life;
// the thread that updates the actor.
#pragma once
#include <app/common/animation/TargettingPoseController.h>

namespace vireo::scene {

class SceneActor;
class SceneActorActionPlayer;
struct ActionSlot;

class SceneActorAimHost final : public animation::TargettingPoseHost {
public:
    SceneActorAimHost(SceneActor* actor, SceneActorActionPlayer* part) : actor_(actor), part_(part) {}
    bool currentAction(CurrentAction& out) const override;
    bool hasAction(const char* name) const override;
    void* playActionOnLayer(const char* name) override;
    bool layerPlays(void* layer, const char* name) const override;
    void stopAction(const char* name) override;
    void setLayerPose(void* layer, std::int64_t ticks, float weight) override;
    void setLayerWeight(void* layer, float weight) override;
    bool modelMatrix(Matrix44& out) const override;
    std::int32_t findJoint(const char* name) const override;
    bool jointWorldPosition(std::int32_t joint, Vector& out) const override;
    bool objectJointPosition(std::int32_t handle, std::int32_t joint, Vector& out) const override;
    std::int32_t objectAttachJoint(std::int32_t handle, std::int32_t attachPoint) const override;

private:
    // The layer when it is still one of the part's playing slots; null otherwise.
    ActionSlot* liveSlot(void* layer) const;
    SceneActor* actor_;
    SceneActorActionPlayer* part_;
};

}  // namespace vireo::scene
