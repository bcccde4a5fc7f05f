/*
 * Pushes particle spheres to the upper side of a plane or, for the lock plane, projects them onto
 * it. The one-joint planes hold a world point and unit normal, the three-point plane a normal and
 * w; Update rebuilds either from the skeleton, and CollideParticles reads only this stored result.
 * Update thus belongs after the joints move and before the particles collide. The two half-space
 * kinds share PushOutOfHalfSpace, which relies on a unit normal and moves nothing for a zero one.
 */
#include <Kiva/Engine/Kinet/ClothDynamics/PlaneCollisions.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/ClothDynamics/CollisionShared.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

namespace {

Vector Direction(const Vector& v) { return Vector(v.x, v.y, v.z, 0.0f); }
Vector Minus3(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

// x, y, z normalised with w 0; zero stays zero.
Vector UnitDirection(const Vector& v) {
    const Vector d = Direction(v);
    const float len2 = Dot3(d, d);
    if (!(len2 > 0.0f)) return d;
    const float k = RefinedRsqrt(len2);
    return Vector(d.x * k, d.y * k, d.z * k, 0.0f);
}

// Uses rows 0-2 only, so the joint's translation does not enter; any scale in those rows stays in
// the result.
Vector JointDirection(IJointObjectProxy* skeleton, int joint, const Vector& local) {
    Matrix44 m;
    skeleton->GetJointWorldMatrix(&m, joint);
    return Vector(local.x * m.row[0].x + local.y * m.row[1].x + local.z * m.row[2].x,
                  local.x * m.row[0].y + local.y * m.row[1].y + local.z * m.row[2].y,
                  local.x * m.row[0].z + local.y * m.row[1].z + local.z * m.row[2].z, 0.0f);
}

// Pushes every particle sphere reaching below the plane through `point` with unit `normal`.
void PushOutOfHalfSpace(const ICollision& c, IObject* object, int particle, const Vector& point,
                        const Vector& normal) {
    ForEachCollidingParticle(object, particle, [&](ChainParticle& p) {
        const float r = p.radius;
        // Lifting the plane by the radius lets the sphere's centre be tested as a point.
        const Vector surface(point.x + normal.x * r, point.y + normal.y * r, point.z + normal.z * r, 0.0f);
        const float s = normal.x * (p.position.x - surface.x) + normal.y * (p.position.y - surface.y) +
                        normal.z * (p.position.z - surface.z);
        if (!(s < 0.0f)) return;
        // s is negative here, so subtracting v moves along the normal. The 5% excess leaves the
        // sphere just clear: radius 0.1 with the centre 0.02 above the plane gives s -0.08, and
        // mode 0 ends at 0.104.
        const float k = 1.05f * s;
        const Vector v(normal.x * k, normal.y * k, normal.z * k, 0.0f);
        if (c.pushMode == 0) {
            p.position.x -= v.x, p.position.y -= v.y, p.position.z -= v.z;
            p.velocity.x -= v.x * c.pushFactor, p.velocity.y -= v.y * c.pushFactor,
                p.velocity.z -= v.z * c.pushFactor;
        } else if (c.pushMode == 1) {
            p.position.x -= v.x * c.pushFactor, p.position.y -= v.y * c.pushFactor,
                p.position.z -= v.z * c.pushFactor;
        }
        p.mobility = 1.0f - c.friction;
    });
}

constexpr float kPlaneColour[4] = {0.7529412f, 0.7529412f, 0.3764706f, 0.3764706f};

// The renderer is used unchecked, so callers test GetDebugRenderer first. `size` is half the side
// of the quad.
void DrawQuad(const Vector& point, const Vector& normal, float size) {
    IDebugRenderable* r = GetDebugRenderer();
    r->SetColor(kPlaneColour[0], kPlaneColour[1], kPlaneColour[2], kPlaneColour[3]);
    // Shortest arc from +Y onto the normal; straight down it is a half turn about x.
    Vector q(1.0f, 0.0f, 0.0f, 0.0f);
    // s2 reaches zero for normal (0, -1, 0), where the divisions below would fail. For normal (1,
    // 0, 0) s is 1.414 and q is (0, 0, -0.707, 0.707), a quarter turn taking +Y to +X.
    const float s2 = 2.0f + 2.0f * normal.y;
    if (s2 > 0.0f) {
        const float s = std::sqrt(s2);
        q = Vector(normal.z / s, 0.0f, -normal.x / s, s * 0.5f);
    }
    Matrix44 frame;
    RotationFromQuaternion(frame, q);
    frame.row[3] = Vector(point.x, point.y, point.z, 1.0f);
    const float vertices[12] = {-size, 0.0f, -size, -size, 0.0f, size, size, 0.0f, -size, size, 0.0f, size};
    static const std::uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    r->DrawTriangles(&frame.row[0].x, vertices, 4, indices, 6);
}

}  // namespace

Vector MakePlaneFromPoints(const Vector& a, const Vector& b, const Vector& c) {
    // For (0, 2, 0), (0, 2, 1) and (1, 2, 1) the edges cross to (0, 1, 0) and w is -2, the plane y
    // = 2.
    const Vector n = UnitDirection(Cross3(Minus3(b, a), Minus3(c, b)));
    return Vector(n.x, n.y, n.z, -Dot3(n, b));
}

// Plane and lock plane.

PlaneCollision::PlaneCollision(const Vector& point, const Vector& normal)
    : PlaneCollision(kPlaneCollisionKind, point, normal, 0.1f) {}

PlaneCollision::PlaneCollision(std::uint32_t kind, const Vector& point, const Vector& normal, float drawSize)
    : ICollision(kind), point_(point), normal_(UnitDirection(normal)), drawSize_(drawSize) {}

// Stores the binding only; point_ and normal_ keep their values until the next Update.
void PlaneCollision::BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Vector& localPointIn,
                               const Vector& localNormalIn) {
    skeleton = skeletonProxy;
    joint_ = skeletonProxy ? skeletonProxy->FindJoint(jointName) : -1;
    localPoint_ = localPointIn;
    localNormal_ = localNormalIn;
}

void PlaneCollision::SetNormal(const Vector& n) {
    if (Dot3(Direction(n), Direction(n)) > 0.0f) normal_ = UnitDirection(n);
}

void PlaneCollision::Update() {
    if (!skeleton) return;
    point_ = JointPoint(skeleton, joint_, Anchor(localPoint_));
    // Normalised again because scale in the joint's rows would change the length, and the push
    // distances depend on length 1.
    normal_ = UnitDirection(JointDirection(skeleton, joint_, localNormal_));
}

void PlaneCollision::CollideParticles(IObject* object, int particle) {
    PushOutOfHalfSpace(*this, object, particle, point_, normal_);
}

// Moves the world point alone; on a bound plane the next Update derives it from the joint again.
void PlaneCollision::Translate(const Vector& offset) {
    point_ = Vector(point_.x + offset.x, point_.y + offset.y, point_.z + offset.z, point_.w + offset.w);
}

void PlaneCollision::DebugDraw() {
    if (!GetDebugRenderer() || !debugDraw) return;
    DrawQuad(point_, normal_, drawSize_);
}

LockPlaneCollision::LockPlaneCollision(const Vector& point, const Vector& normal)
    : PlaneCollision(kLockPlaneCollisionKind, point, normal, 5.0f) {}

void LockPlaneCollision::CollideParticles(IObject* object, int particle) {
    const Vector n = normal_;
    const Vector o = point_;
    ForEachCollidingParticle(object, particle, [&](ChainParticle& p) {
        // t is the signed distance, so both sides land on the plane: with the plane y = 1, a
        // particle at y 3 has t 2 and one at y -1 has t -2.
        const float t = n.x * (p.position.x - o.x) + n.y * (p.position.y - o.y) + n.z * (p.position.z - o.z);
        p.position.x -= n.x * t, p.position.y -= n.y * t, p.position.z -= n.z * t;
    });
}

void LockPlaneCollision::DebugDraw() {
    if (!GetDebugRenderer() || !debugDraw || !skeleton) return;
    DrawQuad(point_, normal_, drawSize_);
}

// Three-point plane.

ThreePointPlaneCollision::ThreePointPlaneCollision(bool givenOrder)
    : ICollision(kThreePointPlaneCollisionKind), plane_(0.0f, 1.0f, 0.0f, 0.0f), givenOrder_(givenOrder) {}

void ThreePointPlaneCollision::BindJoints(IJointObjectProxy* skeletonProxy, const char* name0, const Vector& point0,
                                          const char* name1, const Vector& point1, const char* name2,
                                          const Vector& point2) {
    skeleton = skeletonProxy;
    const char* names[3] = {name0, name1, name2};
    for (int i = 0; i < 3; ++i) joints_[i] = skeletonProxy ? skeletonProxy->FindJoint(names[i]) : -1;
    localPoints_[0] = point0, localPoints_[1] = point1, localPoints_[2] = point2;
}

// Needs a skeleton; both callers check for one first.
void ThreePointPlaneCollision::WorldPoints(Vector out[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = JointPoint(skeleton, joints_[i], Anchor(localPoints_[i]));
}

void ThreePointPlaneCollision::Update() {
    if (!skeleton) return;
    Vector w[3];
    WorldPoints(w);
    // Swapping the last two points reverses the cross product and so the side that particles are
    // kept on. Collinear points give an all-zero plane, which pushes nothing until a later Update
    // finds a proper one.
    plane_ = givenOrder_ ? MakePlaneFromPoints(w[0], w[1], w[2]) : MakePlaneFromPoints(w[0], w[2], w[1]);
}

void ThreePointPlaneCollision::CollideParticles(IObject* object, int particle) {
    const Vector n(plane_.x, plane_.y, plane_.z, 0.0f);
    // -w n is the point of the plane nearest the origin, which holds only for a unit normal;
    // SetPlane stores its argument as given.
    const Vector p(-plane_.w * n.x, -plane_.w * n.y, -plane_.w * n.z, 1.0f);
    PushOutOfHalfSpace(*this, object, particle, p, n);
}

void ThreePointPlaneCollision::Translate(const Vector& offset) {
    // Moving the plane lowers w by dot(n, offset): normal (0, 1, 0) with w -2 and offset (0, 3, 0,
    // 0) gives -5, the plane y = 5.
    plane_.w = plane_.w - (Dot3(Direction(plane_), offset) + plane_.w * offset.w);
}

void ThreePointPlaneCollision::DebugDraw() {
    IDebugRenderable* r = GetDebugRenderer();
    if (!r || !debugDraw || !skeleton) return;
    r->SetColor(kPlaneColour[0], kPlaneColour[1], kPlaneColour[2], kPlaneColour[3]);
    Vector w[3];
    WorldPoints(w);
    const float vertices[9] = {w[0].x, w[0].y, w[0].z, w[1].x, w[1].y, w[1].z, w[2].x, w[2].y, w[2].z};
    static const std::uint32_t given[3] = {0, 1, 2};
    static const std::uint32_t swapped[3] = {0, 2, 1};
    Matrix44 frame;
    // The vertices are already in world space, so the frame adds nothing. The index order follows
    // givenOrder_ to keep the winding in step with the normal.
    frame.setIdentity();
    r->DrawTriangles(&frame.row[0].x, vertices, 3, givenOrder_ ? given : swapped, 3);
}

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
