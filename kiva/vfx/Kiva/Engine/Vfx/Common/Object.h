// The base class of the effects engine's own objects.
#pragma once
#include <Kiva/Engine/Vfx/IVfxObject/IObject.h>

namespace Varn::Kiva::Engine::Vfx::Common {

class Object : public IVfxObject::IObject {};

}  // namespace Varn::Kiva::Engine::Vfx::Common
