// The effects engine's view of a scene actor: a name and a world matrix that effects
// following the actor read. The scene's effect actor derives from it and answers from its
// actor; this base answers the engine's shared identity.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <string>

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

    // The identity every actor without a placement answers.
    static const Matrix44& SharedIdentity();

private:
    std::string name_;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
