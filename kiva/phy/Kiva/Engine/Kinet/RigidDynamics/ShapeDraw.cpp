// Debug drawing of each shape kind through the registered renderer; nothing without one.
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/DebugRenderable.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Kinet::RigidDynamics {

namespace {

const float* Floats(const Matrix44& m) { return &m.row[0].x; }

::Varn::Kiva::Engine::SaidOnce gNoMeshDrawing;

}  // namespace

void BoxShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& h = GetShapeData()->params;
    const float half[3] = {h.x, h.y, h.z};
    r->DrawBox(Floats(pose), half);
}

void SphereShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    r->DrawSphere(Floats(pose), GetShapeData()->params.x);
}

void PlaneShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    Vector n;
    pose.transformDirection(n, GetShapeData()->params);
    const float normal[3] = {n.x, n.y, n.z};
    const float offset = n.x * pose[3].x + n.y * pose[3].y + n.z * pose[3].z;
    r->DrawPlane(normal, offset);
}

void CapsuleShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    r->DrawCapsuleUpright(Floats(pose), GetShapeData()->params.x, GetShapeData()->params.y);
}

void CylinderShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    r->DrawCylinderUpright(Floats(pose), GetShapeData()->params.x, GetShapeData()->params.y);
}

void EllipseShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& radii = GetShapeData()->params;
    for (int i = 0; i < 3; ++i) {
        const float s = radii[i];
        pose[i] = Vector(pose[i].x * s, pose[i].y * s, pose[i].z * s, pose[i].w * s);
    }
    r->DrawSphere(Floats(pose), 1.0f);
}

void HemiSphereShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    Matrix44 pose = WorldPose(bodyMatrix);
    const Vector& radii = GetShapeData()->params;
    for (int i = 0; i < 3; ++i) {
        const float s = radii[i];
        pose[i] = Vector(pose[i].x * s, pose[i].y * s, pose[i].z * s, pose[i].w * s);
    }
    const float base[4] = {0.0f, -0.375f, 0.0f, 1.0f};
    r->DrawHemiSphere(Floats(pose), base);
}

void ConvexShape::DebugDraw(const Matrix44& bodyMatrix) const {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r) return;
    const Matrix44 pose = WorldPose(bodyMatrix);
    Base::Memory::Array<float> points;
    if (!points.Reserve(convex_.vertices.Size() * 3)) return;
    for (std::size_t i = 0; i < convex_.vertices.Size(); ++i) {
        const Vector& v = convex_.vertices[i];
        points.PushBack(v.x), points.PushBack(v.y), points.PushBack(v.z);
    }
    r->DrawTriangles(Floats(pose), points.Data(), std::uint32_t(convex_.vertices.Size()),
                     convex_.faceIndices.Data(), std::uint32_t(convex_.faceIndices.Size()));
}

void TriangleMeshShape::DebugDraw(const Matrix44&) const {
    if (!GetDebugRenderer()) return;
    // The walk over the mesh's leaf trees comes with the mesh detector that reads them.
    gNoMeshDrawing.Log("[Kinet] triangle mesh shapes are not drawn yet\n", 5);
}

}  // namespace Varn::Kiva::Engine::Kinet::RigidDynamics
