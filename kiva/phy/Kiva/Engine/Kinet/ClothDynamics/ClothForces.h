// Forces that push chain particles: gravity (a direction) and an external force (a vector),
// both able to turn with a bone, and a wind of a base value and three sine oscillations
// that only keeps its clock and draws itself (scene wind reaches chains through Shift).
#pragma once
#include <Kiva/Engine/Kinet/ClothDynamics/ClothItems.h>

namespace Varn::Kiva::Engine::Kinet::ClothDynamics {

class GravityForce : public IForce {
public:
    explicit GravityForce(const Vector& direction);
    float GetStrength() const override { return strength_; }
    void SetStrength(float strength) override { strength_ = strength; }
    void Advance(float) override {}
    void DebugDraw() override;

    // R turns the base direction into the bone's frame.
    void SetBone(IJointObjectProxy* skeleton, const char* boneName, const Matrix44& setup);
    void UpdateFromBone();
    void GetWorldDirection(Vector& out) const { out = world_; }
    void SetWorldDirection(const Vector& v) { world_ = v; }
    void SetWorldFromMatrix(const Matrix44& m);
    const Vector& GetLocalDirection() const { return local_; }

private:
    Vector world_;
    Vector base_;
    Vector local_;
    float strength_ = 1.0f;
    IJointObjectProxy* skeleton_ = nullptr;
    std::int32_t bone_ = -1;
};

class ExForce : public IForce {
public:
    explicit ExForce(const Vector& vector);
    float GetStrength() const override { return strength_; }
    void SetStrength(float strength) override { strength_ = strength; }
    void Advance(float) override {}
    void DebugDraw() override;

    void SetBone(IJointObjectProxy* skeleton, const char* boneName, const Matrix44& setup);
    void ClearSkeleton() { skeleton_ = nullptr; }
    void UpdateFromBone();
    void GetWorldVector(Vector& out) const { out = world_; }
    void SetWorldVector(const Vector& v) { world_ = v; }
    void SetWorldFromMatrix(const Matrix44& m);
    void GetEffectiveVector(Vector& out) const;

private:
    Vector base_;
    Vector world_;
    Vector local_;
    float strength_ = 1.0f;
    IJointObjectProxy* skeleton_ = nullptr;
    std::int32_t bone_ = -1;
};

class WindForce : public IForce {
public:
    WindForce(float baseX, float amplitudeX, float periodX, float phaseX, float baseY, float amplitudeY,
              float periodY, float phaseY, float baseZ, float amplitudeZ, float periodZ, float phaseZ,
              float extra);
    float GetStrength() const override { return strength_; }
    void SetStrength(float strength) override { strength_ = strength; }
    void Advance(float timeRatio) override { clock_ += timeRatio; }
    void DebugDraw() override;

    void SetBone(IJointObjectProxy* skeleton, const char* boneName, const Matrix44& frame);
    void ClearSkeleton() { skeleton_ = nullptr; }
    void UpdateFromBone();
    // The wind vector through the world frame. A period of 0 leaves that axis at its phase.
    void ComputeWind(Vector& out) const;
    void SetWorldFrame(const Matrix44& frame) { world_ = frame; }
    void SetPhaseOffset(float value) { phaseOffset_ = value; }
    float GetExtraParameter() const { return extra_; }
    void SetExtraParameter(float value) { extra_ = value; }
    float GetClock() const { return clock_; }
    float GetBase(int axis) const { return base_[axis]; }
    void SetBase(int axis, float v) { base_[axis] = v; }
    float GetAmplitude(int axis) const { return amplitude_[axis]; }
    void SetAmplitude(int axis, float v) { amplitude_[axis] = v; }
    float GetPeriod(int axis) const { return period_[axis]; }
    void SetPeriod(int axis, float v) { period_[axis] = v; }
    float GetPhase(int axis) const { return phase_[axis]; }
    void SetPhase(int axis, float v) { phase_[axis] = v; }

private:
    Matrix44 world_;
    Matrix44 local_;
    float clock_ = 0.0f;
    float phaseOffset_ = 0.0f;
    float extra_ = 0.0f;
    float strength_ = 1.0f;
    float base_[3];
    float amplitude_[3];
    float period_[3];
    float phase_[3];
    IJointObjectProxy* skeleton_ = nullptr;
    std::int32_t bone_ = -1;
};

// A force from a physics resource's force record (already checked and in machine order):
// type byte 1 gravity, 2 wind, 3 external force, bound to the record's joint (none when its
// name reference is 0). Null for any other type, or when the allocator refuses (one line).
IForce* CreateForce(IJointObjectProxy* skeleton, const void* record);
// Gravity along (0, -1, 0), strength 1, bound to the skeleton without a bone.
GravityForce* CreateDefaultGravity(IJointObjectProxy* skeleton);

}  // namespace Varn::Kiva::Engine::Kinet::ClothDynamics
