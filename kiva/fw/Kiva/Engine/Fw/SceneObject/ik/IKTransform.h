// The transform record of the IK pose buffer (scale, rotation, translation with w 1) and the
// timed blend channel that presets and constraints use. Pure value types.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

struct IKTransform {
    ::Varn::Kiva::Engine::Math::Vector scale{1.0f, 1.0f, 1.0f, 1.0f};  // w not read
    ::Varn::Kiva::Engine::Math::Quaternion rotation{};
    ::Varn::Kiva::Engine::Math::Vector translation{0.0f, 0.0f, 0.0f, 1.0f};

    static IKTransform Identity() { return IKTransform{}; }
    // child seen through parent: scales multiply, parent's rotation after the child's, and
    // the child's translation scaled and turned by the parent.
    static IKTransform Compose(const IKTransform& parent, const IKTransform& child);
    // Exact for a uniform scale; the rotation is taken as unit length.
    IKTransform Inverse() const;
    // Scale from the lengths of rows 0-2, rotation from the normalised rows, row 3.
    static IKTransform FromMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& m);
    ::Varn::Kiva::Engine::Math::Matrix44 ToMatrix() const;
    // scale x p, turned, plus the translation (w from the translation).
    ::Varn::Kiva::Engine::Math::Vector TransformPoint(const ::Varn::Kiva::Engine::Math::Vector& p) const;
    // v turned by the rotation, w 0.
    ::Varn::Kiva::Engine::Math::Vector RotateVector(const ::Varn::Kiva::Engine::Math::Vector& v) const;
};

// v turned by unit q, w 0.
::Varn::Kiva::Engine::Math::Vector Rotate(const ::Varn::Kiva::Engine::Math::Quaternion& q,
                                           const ::Varn::Kiva::Engine::Math::Vector& v);

// The rotation turning unit f onto unit t by the shortest arc. Opposite or non-number
// vectors, a zero vector or a non-number give the identity (no turn).
::Varn::Kiva::Engine::Math::Quaternion ShortestArc(const ::Varn::Kiva::Engine::Math::Vector& f,
                                                   const ::Varn::Kiva::Engine::Math::Vector& t);
bool HasNaN(const ::Varn::Kiva::Engine::Math::Quaternion& q);

struct IKBlend {
    ::Varn::Kiva::Engine::Math::Vector start{};
    ::Varn::Kiva::Engine::Math::Vector goal{};
    ::Varn::Kiva::Engine::Math::Vector current{};
    float duration = 0.0f;  // seconds
    float elapsed = 0.0f;

    // current = start, elapsed 0.
    void Set(const ::Varn::Kiva::Engine::Math::Vector& from, const ::Varn::Kiva::Engine::Math::Vector& to,
             float seconds);
    // Moves current linearly toward goal; once the time is up, current = goal (x, y, z; w kept)
    // and duration and elapsed become 0.
    void Advance(float seconds);
    bool Running() const { return duration > 0.0f; }
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
