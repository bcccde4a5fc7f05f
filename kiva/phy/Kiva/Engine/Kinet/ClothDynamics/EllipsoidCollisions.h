// Ellipsoids bound to one joint: particles are kept outside (or inside) the frame whose rows
// 0-2 are the axes scaled by their radii and row 3 the centre. Particles are corrected in
// the unit frame and mapped back. A frame without a finite inverse (a zero radius, say)
// moves no particle; it is reported once per collision.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class EllipsoidCollision : public ICollision {
public:
    explicit EllipsoidCollision(const Matrix44& world);

    void CollideParticles(IObject* object, int particle) override;
    void Update() override;
    void DebugDraw() override;

    void BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Matrix44& local);
    const Matrix44& GetWorldMatrix() const { return worldMatrix_; }
    void SetWorldMatrix(const Matrix44& m) { worldMatrix_ = m; }
    const Matrix44& GetLocalMatrix() const { return localMatrix_; }
    void ClearSkeleton() { skeleton = nullptr; }

protected:
    EllipsoidCollision(std::uint32_t kind, const Matrix44& world);

    Matrix44 localMatrix_;
    Matrix44 worldMatrix_;
    std::int32_t joint_ = -1;
    bool singularSaid_ = false;
};

// Keeps particles inside the ellipsoid.
class InsideEllipsoidCollision : public EllipsoidCollision {
public:
    explicit InsideEllipsoidCollision(const Matrix44& world);
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
