// The root of every effects-engine object: a virtual destructor, so that an owner can
// destroy what it holds through the base.
#pragma once

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IObject {
public:
    virtual ~IObject() = default;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
