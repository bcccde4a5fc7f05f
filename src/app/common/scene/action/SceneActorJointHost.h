// What the contact lean and move joint controls of a scene actor's main part reach of the
// actor: its motion state, role, flag words and move control, and its model's root
// orientation, its push word and push vector; for the contact search and start, the party
// members near it and other actors' placement, motion state and contact lean. Borrows the actor and the part for its life;
// the thread that updates the actor.
#pragma once
#include <app/common/scene/action/SceneActorModelJointControls.h>

namespace vireo::scene {

class SceneActor;
class SceneActorActionPlayer;

class SceneActorJointHost final : public SceneActorJointControlHost {
public:
    SceneActorJointHost(SceneActor* actor, SceneActorActionPlayer* part) : actor_(actor), part_(part) {}
    std::int32_t motionState() const override;
    bool isPlayer() const override;
    bool objectFlag(std::int32_t bit) const override;
    void setObjectFlag(std::int32_t bit, bool on) override;
    // Through the scene's command, as the scene API stops an object's turning.
    void stopTurn() override;
    std::uint32_t secondFlags() const override;
    void setPushWordBit0(bool on) override;
    void handPushVector(const ::Varn::Kiva::Engine::Math::Vector& push) override;
    // The rotation of the part's model matrix (identity without a model).
    ::Varn::Kiva::Engine::Math::Quaternion rootOrientation() const override;
    std::int32_t nearestPartyMember() const override;
    // Its placement before and after the last sync.
    bool hasMoved() const override;
    std::int32_t motionStateOf(std::int32_t object) const override;
    ContactLeanControl* contactLeanOf(std::int32_t object) const override;
    bool hasEngineActor(std::int32_t object) const override;
    // The radius is the first component of the actor's size.
    bool placementOf(std::int32_t object, ::Varn::Kiva::Engine::Math::Matrix44& out, float& radius) const override;
    void stopMove(std::int32_t object) override;
    // Joint "k_kubi" toward the point "generate_in_front_of_eyes", request code 32001.
    std::int32_t addGaze(std::int32_t from, std::int32_t toward) override;
    void removeGaze(std::int32_t object, std::int32_t id) override;

private:
    SceneActor* actor_;
    SceneActorActionPlayer* part_;
};

}  // namespace vireo::scene
