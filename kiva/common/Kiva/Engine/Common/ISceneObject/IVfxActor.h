// The joint questions the effects engine asks of the actor an effect follows.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IVfxActor {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    // 0 (the model's root) for a null name.
    virtual std::int32_t GetJointIndex(const char* name) = 0;
    // The joint relative to the model; returns out.
    virtual Matrix44& GetJointLocalMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual Matrix44& GetJointWorldMatrix(Matrix44& out, std::int32_t joint) = 0;
    virtual void SetJointMatrix(std::int32_t joint, const Matrix44& matrix) = 0;  // world space
    virtual void SetJointLocalMatrix(std::int32_t joint, const Matrix44& matrix) = 0;
    virtual ~IVfxActor() = default;
    // Questions by kind number (pointers travel as words); 0 and nothing done by default.
    virtual std::uintptr_t GetParameter(std::uint32_t, std::uintptr_t) { return 0; }
    virtual void SetParameter(std::uint32_t, std::uintptr_t) {}
    virtual std::int32_t GetJointCount() { return 0; }
    virtual void SetAlpha(float) {}
    virtual float GetAlpha() { return 1.0f; }
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
