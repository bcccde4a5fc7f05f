// Capsules whose two ends are bound to joints (the same joint or two). The outside capsule
// keeps particles out, remembers its ends before the latest Update and, for chains asking
// for it, sweeps each particle's move of the iteration against its own move over the step.
// The inside capsule keeps particles within the radius of its axis.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class InsideCapsuleCollision : public ICollision {
public:
    InsideCapsuleCollision(const Vector& start, const Vector& end, float radius);

    void CollideParticles(IObject* object, int particle) override;
    void Update() override;
    void Translate(const Vector& offset) override;
    void DebugDraw() override;

    // Binds only: the ends move at the next Update.
    void BindJoints(IJointObjectProxy* skeletonProxy, const char* nameA, const Vector& localStart, const char* nameB,
                    const Vector& localEnd);
    void GetEnds(Vector* start, Vector* end) const {
        *start = start_;
        *end = end_;
    }
    virtual void SetEnds(const Vector& start, const Vector& end) {
        start_ = start;
        end_ = end;
    }
    float GetRadius() const { return radius_; }
    void SetRadius(float r) { radius_ = r; }
    void ClearSkeleton() { skeleton = nullptr; }
    const Vector& GetLocalStart() const { return localStart_; }
    const Vector& GetLocalEnd() const { return localEnd_; }

protected:
    InsideCapsuleCollision(std::uint32_t kind, const Vector& start, const Vector& end, float radius);

    Vector start_;
    Vector end_;
    Vector localStart_;
    Vector localEnd_;
    float radius_;
    std::int32_t jointA_ = -1;
    std::int32_t jointB_ = -1;
};

class CapsuleCollision : public InsideCapsuleCollision {
public:
    CapsuleCollision(const Vector& start, const Vector& end, float radius);

    void CollideParticles(IObject* object, int particle) override;
    // A capsule chain's links (each a capsule between its particles): discrete, or swept
    // against the capsule's move for chains asking for continuous collision.
    void CollideLinks(IObject* object, int link) override;
    void Translate(const Vector& offset) override;
    // Updates, then forgets the move: the next sweep sees the capsule standing.
    void Reset() override;

    // Binds and moves the ends at once.
    void BindJoints(IJointObjectProxy* skeletonProxy, const char* nameA, const Vector& localStart, const char* nameB,
                    const Vector& localEnd);
    void SetEnds(const Vector& start, const Vector& end) override {
        previousStart_ = start_;
        previousEnd_ = end_;
        start_ = start;
        end_ = end;
    }
    const Vector& GetPreviousStart() const { return previousStart_; }
    const Vector& GetPreviousEnd() const { return previousEnd_; }

private:
    Vector previousStart_;
    Vector previousEnd_;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
