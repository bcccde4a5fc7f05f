// A light in the scene graph: kind, colour, intensity, cone and penumbra angles and range,
// either at its own position and direction or following a transform record (a joint, say).
// Motions drive its attributes by the first two characters of their names. The light manager
// collects lights into light sets and writes their importance and culled flag. Main thread.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {

// The transform a light can follow: two matrices of which one is current, owned elsewhere.
struct LightAttachment {
    const char* name = "";
    ::Varn::Kiva::Engine::Math::Matrix44 matrices[2];
    std::uint8_t firstIsCurrent = 1;

    LightAttachment();
    ::Varn::Kiva::Engine::Math::Matrix44& Current() { return firstIsCurrent ? matrices[0] : matrices[1]; }
    const ::Varn::Kiva::Engine::Math::Matrix44& Current() const { return firstIsCurrent ? matrices[0] : matrices[1]; }
    // New rotation rows for the current matrix; its translation row is kept.
    void SetRotation(const ::Varn::Kiva::Engine::Math::Quaternion& rotation);
};

class LightNode : public SceneGraph::NodeTrait<LightNode, SceneGraph::TransformNode> {
public:
    static SceneGraph::NodeTypeInfo typeInfo;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    enum Kind : std::int32_t { kDirectional = 0, kPoint = 1, kSpot = 2, kAmbient = 3 };

    LightNode() = default;

    // Attached: the translation row of the attachment's current matrix; else the position.
    void SetPosition(const Vector& p);
    // Attached: the translation row of (attachment x owner); else the position.
    Vector GetPosition() const;
    // Attached: (0, 0, -1, 0) through (attachment x owner), normalised; else the direction
    // normalised over all four components.
    Vector GetDirection() const;
    // Unattached: stored with w = 0. Attached: turns the attachment (translation kept).
    void SetDirection(const Vector& d);
    // Attached: attachment x owner; else a look-at along the direction placed at the position.
    Matrix44 GetLightMatrix() const;
    // The attachment's name when attached, else the node's.
    const char* GetDisplayName() const;
    // Only the first two characters count ("cR", "cG", "cB", "cA", "cn" degrees, "in", "dr",
    // "pa" degrees, "ra"); anything else is ignored. Always true.
    bool SetAttribute(const char* name, float value) override;
    // The gizmo by kind (arrow, sphere, two cones) and the light's line of text.
    void DrawGizmo() const;
    // The gizmo text, as drawn.
    void FormatGizmoText(char* out, std::size_t size) const;

    static Matrix44 MakeLookAt(const Vector& eye, const Vector& target, const Vector& up);

    Vector position{0, 0, 0, 0};
    Vector direction{0, 0, 0, 1};
    float colour[4] = {1, 1, 1, 1};
    float intensity = 1.0f;
    LightAttachment* attached = nullptr;
    const Matrix44* attachedOwner = nullptr;  // parent of the attachment's matrix; null: none
    std::int32_t kind = kDirectional;
    std::int32_t mode = 1;  // 0 or 1: candidate list and light group
    float drValue = 0.0f;
    float coneAngle = 0.0f;      // radians
    float penumbraAngle = 0.0f;  // radians
    float range = 1.0f;
    std::uint32_t tag = 0;   // order of mode-1 lights
    std::int32_t index = -1;  // light mask matched against a drawable's
    std::uint8_t marker = 0;
    std::uint8_t conditional = 0;  // takes part only while the condition value is not 0
    std::uint8_t enabled = 1;
    std::uint8_t lightSetMask = 255;  // which light sets it takes part in; cutscene lights set it
    std::uint8_t inLightSet = 0;  // collected by a draw environment's light set
    float value = 0.0f;     // importance, written by the light selection
    std::uint8_t flag = 0;  // culled, written by the light selection

private:
    Matrix44 WorldOfAttachment() const;
};

}  // namespace Varn::Kiva::Engine::Dw::Renderer
