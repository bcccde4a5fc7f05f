// Constraints on chain particles: a pin holds a particle at a point that follows a bone, a
// nail keeps it at a rest distance from such a point, a spring keeps two particles at a rest
// distance. Pins and nails enter their object's constraint list and act in its iterations;
// springs act once per group step. Attach checks the particle indices: outside the object,
// one log line, false, and the constraint stays inert.
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

struct ChainParticle;

class PinConstraint : public IConstraint {
public:
    PinConstraint() : IConstraint(kPinKind) {}
    ~PinConstraint() override { Release(); }
    void Release() override;
    void SolveGroup() override {}
    void Solve(IObject* owner) override;
    void SetDebugDraw(bool on) override { debugDraw_ = on; }
    bool IsDebugDraw() const override { return debugDraw_; }
    void Update() override;
    void Translate(const Vector& offset) override;
    void Reset() override { Update(); }
    void DebugDraw() override;

    bool Attach(IObject* owner, int particle, Vector* externalTarget);
    void SetBone(IJointObjectProxy* skeleton, const char* boneName, const Vector& localOffset);
    void ClearSkeleton() { skeleton_ = nullptr; }
    void GetAttachment(IObject*& owner, int& particle) const {
        owner = owner_;
        particle = particle_;
    }
    void GetTarget(Vector& out) const { out = external_ ? *external_ : target_; }

private:
    Vector target_;
    Vector offset_;
    IObject* owner_ = nullptr;
    std::int32_t particle_ = -1;
    Vector* external_ = nullptr;
    bool debugDraw_ = false;
    IJointObjectProxy* skeleton_ = nullptr;
    std::int32_t bone_ = -1;
};

class NailConstraint : public IConstraint {
public:
    NailConstraint() : IConstraint(kNailKind) {}
    ~NailConstraint() override { Release(); }
    void Release() override;
    void SolveGroup() override {}
    void Solve(IObject* owner) override;
    void SetDebugDraw(bool on) override { debugDraw_ = on; }
    bool IsDebugDraw() const override { return debugDraw_; }
    void Update() override;
    void Translate(const Vector& offset) override;
    void Reset() override { Update(); }
    void DebugDraw() override;

    bool Attach(IObject* owner, int particle, Vector* externalTarget, float restLength, float stiffness);
    void SetBone(IJointObjectProxy* skeleton, const char* boneName, const Vector& localOffset);
    void ClearSkeleton() { skeleton_ = nullptr; }
    void GetAttachment(IObject*& owner, int& particle) const {
        owner = owner_;
        particle = particle_;
    }
    void GetEndpoints(Vector& point, Vector& particlePosition) const;
    const Vector& GetPreviousTarget() const { return previous_; }
    float GetRestLength() const { return restLength_; }
    void SetRestLength(float v) { restLength_ = v; }
    float GetStiffness() const { return stiffness_; }
    void SetStiffness(float v) { stiffness_ = v; }

private:
    Vector& Point() { return external_ ? *external_ : target_; }
    const Vector& Point() const { return external_ ? *external_ : target_; }

    Vector target_;
    Vector previous_;
    Vector offset_;
    IObject* owner_ = nullptr;
    std::int32_t particle_ = -1;
    Vector* external_ = nullptr;
    float restLength_ = 0.0f;
    float stiffness_ = 0.0f;
    bool debugDraw_ = false;
    bool hasTarget_ = false;
    bool usePrevious_ = false;
    IJointObjectProxy* skeleton_ = nullptr;
    std::int32_t bone_ = -1;
};

class SpringConstraint : public IConstraint {
public:
    SpringConstraint() : IConstraint(kSpringKind) {}
    void Release() override {}
    void SolveGroup() override;
    void Solve(IObject*) override {}
    void SetDebugDraw(bool on) override { debugDraw_ = on; }
    bool IsDebugDraw() const override { return debugDraw_; }
    void Update() override {}
    void Translate(const Vector&) override {}
    void Reset() override {}
    void DebugDraw() override;

    bool Attach(IObject* first, int firstParticle, IObject* second, int secondParticle, float restLength,
                float stiffness);
    void GetAttachment(IObject*& first, int& firstParticle, IObject*& second, int& secondParticle) const {
        first = first_, firstParticle = firstParticle_, second = second_, secondParticle = secondParticle_;
    }
    void GetEndpoints(Vector& a, Vector& b) const;
    float GetRestLength() const { return restLength_; }
    void SetRestLength(float v) { restLength_ = v; }
    float GetStiffness() const { return stiffness_; }
    void SetStiffness(float v) { stiffness_ = v; }

private:
    IObject* first_ = nullptr;
    std::int32_t firstParticle_ = -1;
    IObject* second_ = nullptr;
    std::int32_t secondParticle_ = -1;
    float restLength_ = 0.0f;
    float stiffness_ = 0.0f;
    bool debugDraw_ = false;
};

// The particle record of a chain object's particle, null for another kind or an index
// outside the object.
ChainParticle* ParticleRecord(IObject* object, int particle);
// The particle records of a chain of either kind (count particles), null for none.
ChainParticle* ParticleArray(IObject* object, int& count);

// Owns one array of constraints of one kind.
template <class T>
class ConstContainer : public IConstContainer {
public:
    // Null when the array cannot be had (one log line).
    static ConstContainer* Create(int count);
    ~ConstContainer() override { Release(); }
    void Release() override;
    IConstraint* GetConstraint(int index) override { return &items_[index]; }
    int GetCount() const override { return count_; }
    T* Get(int index) { return &items_[index]; }

private:
    ConstContainer() = default;
    T* items_ = nullptr;
    int count_ = 0;
};

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
