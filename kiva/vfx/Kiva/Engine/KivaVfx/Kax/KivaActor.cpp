#include <Kiva/Engine/KivaVfx/Kax/KivaActor.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

const KivaActor::Matrix44& KivaActor::SharedIdentity() {
    static const Matrix44 identity = [] {
        Matrix44 m;
        m.setIdentity();
        return m;
    }();
    return identity;
}

const KivaActor::Matrix44& KivaActor::GetWorldMatrix() {
    return SharedIdentity();
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
