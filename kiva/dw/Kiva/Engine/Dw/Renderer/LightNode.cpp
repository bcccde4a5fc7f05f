/*
 * Resolves a light's position, direction and matrix and draws its debug gizmo. While a transform
 * record is attached, reads go through its current matrix and its owner, if there is one, and
 * writes go into the record. Otherwise the light's own fields serve. The two sources are not
 * synchronised, so detaching brings back the fields as last set.
 */
#include <Kiva/Engine/Dw/Renderer/LightNode.h>

#include <Kiva/Engine/Dw/RenderInterface/DebugDraw.h>
#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>

#include <cmath>
#include <cstdio>

namespace Varn::Kiva::Engine::Dw::Renderer {

namespace Math = ::Varn::Kiva::Engine::Math;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;

VIREO_REGISTER_NODE_TYPE(LightNode, &SceneGraph::TransformNode::typeInfo);

namespace {
constexpr float kDegrees = 3.1415927f / 180.0f;

float Dot3(const Math::Vector& a, const Math::Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

LightAttachment::LightAttachment() {
    matrices[0].setIdentity();
    matrices[1].setIdentity();
}

void LightAttachment::SetRotation(const Math::Quaternion& rotation) {
    Math::Matrix44& m = Current();
    // Copied by value, because the call below overwrites the matrix that holds this row.
    const Math::Vector translation = m[3];
    Math::Matrix44::makeFromQuaternionTranslation(m, rotation, translation);
}

Math::Matrix44 LightNode::WorldOfAttachment() const {
    if (!attachedOwner) return attached->Current();
    Math::Matrix44 world;
    attachedOwner->multiply(world, attached->Current());  // the attachment applies first
    return world;
}

void LightNode::SetPosition(const Vector& p) {
    // The record is written in its own space, so with an owner GetPosition returns p carried
    // through the owner; w = 1 lets the owner's translation apply.
    if (attached)
        attached->Current()[3] = Vector(p.x, p.y, p.z, 1.0f);
    else
        position = p;
}

LightNode::Vector LightNode::GetPosition() const { return attached ? WorldOfAttachment()[3] : position; }

LightNode::Vector LightNode::GetDirection() const {
    Vector out;
    if (attached) {
        Vector d;
        WorldOfAttachment().transformVector(d, Vector(0, 0, -1, 0));
        d.normalize3(out);
    } else {
        // The default (0, 0, 0, 1) has unit length only when w counts; after SetDirection w is 0
        // and only x, y and z matter.
        direction.normalize4(out);
    }
    return out;
}

void LightNode::SetDirection(const Vector& d) {
    if (!attached) {
        direction = Vector(d.x, d.y, d.z, 0.0f);
        return;
    }
    // Angles are measured from (0, 0, -1), the axis GetDirection reads: for that d, pitch is 0 and
    // yaw is -1.5708, so adding 1.570796 leaves no turn.
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const float yaw = std::atan2(d.z, d.x);
    attached->SetRotation(Math::Quaternion::fromEuler(0.0f, -(yaw + 1.570796f), pitch));
}

LightNode::Matrix44 LightNode::MakeLookAt(const Vector& e, const Vector& t, const Vector& u) {
    Vector z, x, y;
    Vector(t.x - e.x, t.y - e.y, t.z - e.z, 0.0f).normalize3(z);
    Vector ux;
    u.cross3(ux, z);
    ux.normalize3(x);
    z.cross3(y, x);
    Matrix44 m;
    // The axes fill the columns, so a row vector times m lands in eye space, looking along
    // negative z: with e = (0, 0, 10) and t at the origin, t lands at depth -10.
    m[0] = Vector(x.x, y.x, -z.x, 0.0f);
    m[1] = Vector(x.y, y.y, -z.y, 0.0f);
    m[2] = Vector(x.z, y.z, -z.z, 0.0f);
    m[3] = Vector(-Dot3(e, x), -Dot3(e, y), Dot3(e, z), 1.0f);
    return m;
}

LightNode::Matrix44 LightNode::GetLightMatrix() const {
    if (attached) return WorldOfAttachment();
    Matrix44 m = MakeLookAt(Vector(0, 0, 0, 0), direction, Vector(0, 1, 0, 1));
    m[3] = position;
    return m;
}

const char* LightNode::GetDisplayName() const { return attached ? attached->name : GetName(); }

bool LightNode::SetAttribute(const char* name, float v) {
    // Tested in order, so name[1] is read only when name[0] is not the terminator.
    if (!name || !name[0] || !name[1]) return true;
    const char a = name[0], b = name[1];
    if (a == 'c' && b == 'R') colour[0] = v;
    else if (a == 'c' && b == 'G') colour[1] = v;
    else if (a == 'c' && b == 'B') colour[2] = v;
    else if (a == 'c' && b == 'A') colour[3] = v;
    else if (a == 'c' && b == 'n') coneAngle = v * kDegrees;
    else if (a == 'i' && b == 'n') intensity = v;
    else if (a == 'd' && b == 'r') drValue = v;
    else if (a == 'p' && b == 'a') penumbraAngle = v * kDegrees;
    else if (a == 'r' && b == 'a') range = v;
    return true;
}

void LightNode::FormatGizmoText(char* out, std::size_t size) const {
    static const char kKinds[3] = {'D', 'P', 'S'};
    const Vector p = GetLightMatrix()[3];
    // The index prints unsigned, so -1 shows as 4294967295. Colours include the intensity: 0.5 at
    // intensity 3 reads 1.50. Longer text is cut to size.
    std::snprintf(out, size, "%1c %1c %08x %2u (%8.2f %8.2f %8.2f) %2.1f (%3.2f %3.2f %3.2f) %1c", mode == 0 ? 'V' : 'P',
                  kind >= 0 && kind < 3 ? kKinds[kind] : '?', tag, static_cast<unsigned>(index), double(p.x),
                  double(p.y), double(p.z), double(range), double(colour[0] * intensity),
                  double(colour[1] * intensity), double(colour[2] * intensity), marker ? 'O' : 'X');
}

void LightNode::DrawGizmo() const {
    RI::ApplyDefaultPixelShader();
    RI::ApplyDefaultVertexShader();
    static const float kWhite[4] = {1, 1, 1, 1};
    const Vector p = GetLightMatrix()[3];
    const float at[3] = {p.x, p.y, p.z};
    const Vector d = GetDirection();
    switch (kind) {
        case kDirectional: {
            const float to[3] = {p.x + d.x, p.y + d.y, p.z + d.z};
            RI::DebugArrow(at, to, 1.0f, kWhite, 0);
            break;
        }
        case kPoint: {
            float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1};
            RI::DebugSphere(transform, range, kWhite, 0);
            break;
        }
        case kSpot: {
            const float base[3] = {p.x + d.x * range, p.y + d.y * range, p.z + d.z * range};
            // Stored angles span the whole cone, hence the halves: 90 degrees gives tan 45 = 1, a
            // base radius equal to the range.
            RI::DebugCone(at, base, range * std::tan(coneAngle * 0.5f), kWhite, 0);
            RI::DebugCone(at, base, range * std::tan((coneAngle + penumbraAngle) * 0.5f), kWhite, 0);
            break;
        }
        default:
            break;
    }
    char text[96];
    FormatGizmoText(text, sizeof text);
    RI::DebugText3D(at, text, 0xFFFFFFFFu);
}

}  // namespace Varn::Kiva::Engine::Dw::Renderer
