// Spheres bound to one joint. The outside sphere keeps particles out, remembers its centre
// before the latest Update and, for chains asking for it, sweeps each particle's move of the
// iteration against its own move over the step. The inside sphere keeps particles in.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class InsideSphereCollision : public ICollision {
public:
    InsideSphereCollision(const Vector& center, float radius);

    void CollideParticles(IObject* object, int particle) override;
    void Update() override;
    void Translate(const Vector& offset) override;
    void DebugDraw() override;

    // Binds only: the centre moves at the next Update.
    void BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Vector& localCenter);
    Vector* GetCenter(Vector* out) const {
        *out = center_;
        return out;
    }
    virtual void SetCenter(const Vector& c) { center_ = c; }
    float GetRadius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; }
    void ClearSkeleton() { skeleton = nullptr; }
    const Vector& GetLocalCenter() const { return localCenter_; }

protected:
    InsideSphereCollision(std::uint32_t kind, const Vector& center, float radius);

    Vector center_;
    Vector localCenter_;
    float radius_;
    std::int32_t joint_ = -1;
};

class SphereCollision : public InsideSphereCollision {
public:
    SphereCollision(const Vector& center, float radius);

    void CollideParticles(IObject* object, int particle) override;
    // A capsule chain's links: discrete, or swept against the sphere's move for chains asking
    // for continuous collision.
    void CollideLinks(IObject* object, int link) override;
    void Translate(const Vector& offset) override;
    // Updates, then forgets the move: the next sweep sees the sphere standing.
    void Reset() override;

    // Binds and moves the centre at once.
    void BindJoint(IJointObjectProxy* skeletonProxy, const char* jointName, const Vector& localCenter);
    void SetCenter(const Vector& c) override {
        previousCenter_ = center_;
        center_ = c;
    }
    const Vector& GetPreviousCenter() const { return previousCenter_; }

private:
    Vector previousCenter_;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
