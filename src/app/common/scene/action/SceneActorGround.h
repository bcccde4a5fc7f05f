// What the foot adjuster, the ground fit and the ground joint pairs of a scene actor's main
// part reach: the actor's scene object (position, speed, role, state and motion flags, level
// of detail), its current action, its part's engine model (matrix, joints, joints as attach
// points) and the scene's interval frames and frame count; its rays go down the BG's physics
// world through the scene data sheet's map services. What the scene keeps no source for (a
// vertical model offset, a root-motion offset, the turn test, a joint's driven mark) answers
// absent, each with one log line. Borrows the actor and the part for its life; the thread
// that updates the actor.
#pragma once
#include <app/common/animation/GroundActor.h>
#include <app/common/scene/action/SceneActorModelJointControls.h>

#include <cstdint>
#include <string>

namespace vireo::scene {

class SceneActor;
class SceneActorActionPlayer;

class SceneActorGround final : public animation::GroundActor,
                               public animation::GroundRays,
                               public GroundJointPairHost {
public:
    using Vector = animation::GroundActor::Vector;
    using Matrix44 = animation::GroundActor::Matrix44;
    SceneActorGround(SceneActor* actor, SceneActorActionPlayer* part) : actor_(actor), part_(part) {}

    Vector position() const override;
    Matrix44 modelMatrix() const override;
    bool hasCurrentAction() const override;
    std::string currentMotionName() const override;
    std::int32_t charaKind() const override;
    bool hasSceneObject() const override { return actor_ != nullptr; }
    std::int32_t role() const override;
    float rootOffsetHeight() const override;
    void setVerticalModelOffset(const Vector& offset) override;
    Vector objectPosition() const override { return position(); }
    void setObjectPosition(const Vector& position) override;
    void setObjectSpeed(float speed) override;
    bool alwaysCastRays() const override;
    std::uint32_t levelOfDetailBits() const override;
    bool noGroundFit() const override;
    bool intervalFrame(std::uint8_t phase, std::int32_t interval) const override;
    std::uint8_t nextStamp() override;
    bool attachPoint(const char* name, Vector& offset, std::string& joint) const override;
    bool jointWorldMatrix(std::int32_t joint, Matrix44& out) const override;

    bool castRay(const Vector& from, const Vector& to, Vector& hit, Vector& normal) override;

    bool hasActor() const override { return actor_ != nullptr; }
    bool everyFrame() const override { return alwaysCastRays(); }
    std::uint8_t updateClass() const override { return std::uint8_t(levelOfDetailBits()); }
    bool turnFrame(std::uint32_t slot, std::int32_t interval) const override;
    std::uint32_t frameCount() const override;
    std::int32_t findJoint(const char* name) const override;
    void setJointWorldMatrix(std::int32_t joint, const Matrix44& m) override;
    void markJointDriven(std::int32_t joint) override;
    // The model's origin height.
    float rootHeight() const override { return modelMatrix().row[3].y; }

    // The character proxy's capsule: its radius and full height; false without a proxy.
    bool proxySize(float& radius, float& height) const;

private:
    SceneActor* actor_;
    SceneActorActionPlayer* part_;
};

}  // namespace vireo::scene
