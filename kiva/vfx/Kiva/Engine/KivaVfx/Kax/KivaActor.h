// The effects engine's view of a scene actor: a name and a world matrix that effects
// following the actor read. The scene's effect actor derives from it and answers from its
// actor; this base answers the engine's shared identity.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <string>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class KivaActor {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    explicit KivaActor(const char* name) : name_(name ? name : "") {}
    virtual ~KivaActor() = default;
    KivaActor(const KivaActor&) = delete;
    KivaActor& operator=(const KivaActor&) = delete;

    const char* GetName() const { return name_.c_str(); }
    virtual const Matrix44& GetWorldMatrix();

    // The questions effects and their controls ask of the actor they follow, by kind number;
    // pointers travel as words. The base keeps nothing: 0, nothing done, never suppressed,
    // alpha 1.0, joint 0.
    virtual bool IsEffectSuppressed(std::uint32_t, ::Varn::Kiva::Engine::Common::ISceneObject::IEffect*) {
        return false;
    }
    virtual std::uintptr_t GetParameter(std::uint32_t, std::uintptr_t) { return 0; }
    virtual void SetParameter(std::uint32_t, std::uintptr_t) {}
    virtual void SetAlpha(float) {}
    virtual float GetAlpha() { return 1.0f; }
    virtual std::int32_t FindJointIndex(const char*) { return 0; }

    // The identity every actor without a placement answers.
    static const Matrix44& SharedIdentity();

private:
    std::string name_;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
