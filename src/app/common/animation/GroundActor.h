// What the foot adjuster and the ground fit reach of their character: its scene object (its
// position, speed, vertical model offset, flags and level of detail), its current action,
// its model (matrix, attach points, joint matrices) and the scene's interval frames; and the
// downward rays of its physics. The scene actor's ground view implements both; the thread that
// updates it.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>
#include <string>

namespace vireo::animation {

class GroundRays {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    virtual ~GroundRays() = default;
    // The first hit between the two points: its position and the surface normal; false for none.
    virtual bool castRay(const Vector& from, const Vector& to, Vector& hit, Vector& normal) = 0;
};

class GroundActor {
public:
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    virtual ~GroundActor() = default;
    virtual Vector position() const = 0;
    // Rows 0-2 the model's axes (row 2 forward), row 3 its position.
    virtual Matrix44 modelMatrix() const = 0;
    virtual bool hasCurrentAction() const = 0;
    // The current action's motion name; empty without one.
    virtual std::string currentMotionName() const = 0;
    virtual std::int32_t charaKind() const = 0;
    virtual bool hasSceneObject() const = 0;
    // The scene object's role (2 an NPC).
    virtual std::int32_t role() const = 0;
    // The vertical component of the current action's root-motion offset; 0 without one.
    virtual float rootOffsetHeight() const = 0;
    virtual void setVerticalModelOffset(const Vector& offset) = 0;
    virtual Vector objectPosition() const = 0;
    virtual void setObjectPosition(const Vector& position) = 0;
    virtual void setObjectSpeed(float speed) = 0;
    // State bit 22: cast the ground-fit rays every frame.
    virtual bool alwaysCastRays() const = 0;
    virtual std::uint32_t levelOfDetailBits() const = 0;
    // Motion flag bit 23: no ground fit.
    virtual bool noGroundFit() const = 0;
    // The scene's interval test: whether this frame is one of every interval (units of 32
    // milliseconds) for the phase.
    virtual bool intervalFrame(std::uint8_t phase, std::int32_t interval) const = 0;
    virtual std::uint8_t nextStamp() = 0;
    // The attach point's offset and the joint it hangs on; false when the model lacks it.
    virtual bool attachPoint(const char* name, Vector& offset, std::string& joint) const = 0;
    virtual bool jointWorldMatrix(std::int32_t joint, Matrix44& out) const = 0;
};

}  // namespace vireo::animation
