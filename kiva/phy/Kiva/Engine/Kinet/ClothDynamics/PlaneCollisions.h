// The plane kinds of cloth collision: the half-space above a plane bound to one joint, the
// lock plane that keeps particles on such a plane, and the half-space above the plane
// through three joint-bound points. Unbound, each keeps its last world shape.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class PlaneCollision : public ICollision {
public:
    PlaneCollision(const Vector& point, const Vector& normal);

    void CollideParticles(IObject* object, int particle) override;
    void Update() override;
    void Translate(const Vector& offset) override;
    void DebugDraw() override;

    // Unknown joint names bind to -1, which the skeleton answers with the root.
    void BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Vector& localPointIn,
                   const Vector& localNormalIn);
    const Vector& GetPoint() const { return point_; }
    void SetPoint(const Vector& p) { point_ = p; }
    const Vector& GetNormal() const { return normal_; }
    // A zero normal is refused (the stored one stays).
    void SetNormal(const Vector& n);
    void ClearSkeleton() { skeleton = nullptr; }
    float GetDrawSize() const { return drawSize_; }
    void SetDrawSize(float size) { drawSize_ = size; }
    const Vector& GetLocalPoint() const { return localPoint_; }
    int GetJoint() const { return joint_; }

protected:
    PlaneCollision(std::uint32_t kind, const Vector& point, const Vector& normal, float drawSize);

    Vector point_;
    Vector normal_;
    Vector localPoint_;
    Vector localNormal_;
    float drawSize_;
    std::int32_t joint_ = -1;
};

// Projects particles onto the plane from either side; radius, push and friction play no part.
class LockPlaneCollision : public PlaneCollision {
public:
    LockPlaneCollision(const Vector& point, const Vector& normal);
    void CollideParticles(IObject* object, int particle) override;
    void DebugDraw() override;
};

class ThreePointPlaneCollision : public ICollision {
public:
    // givenOrder false swaps points 1 and 2, turning the normal over.
    explicit ThreePointPlaneCollision(bool givenOrder);

    void CollideParticles(IObject* object, int particle) override;
    void Update() override;
    void Translate(const Vector& offset) override;
    void DebugDraw() override;

    void BindJoints(IJointObjectProxy* skeletonProxy, const char* name0, const Vector& point0, const char* name1,
                    const Vector& point1, const char* name2, const Vector& point2);
    void ClearSkeleton() { skeleton = nullptr; }
    // Unit normal in x, y, z and w such that dot(n, p) + w = 0 on the plane.
    const Vector& GetPlane() const { return plane_; }
    void SetPlane(const Vector& plane) { plane_ = plane; }
    const Vector& GetLocalPoint(int i) const { return localPoints_[i]; }

private:
    void WorldPoints(Vector out[3]) const;

    Vector plane_;
    Vector localPoints_[3];
    std::int32_t joints_[3] = {-1, -1, -1};
    bool givenOrder_;
};

// The plane (unit normal, w) through a, b, c: normal along (b - a) x (c - b), zero when they
// are collinear.
Vector MakePlaneFromPoints(const Vector& a, const Vector& b, const Vector& c);

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
