// The bridge's resource and shader manager, which the bridge's context installs in place of the
// one the effects context makes for itself.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Resource/Manager.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource {

class KivaResourceManager final : public ::Varn::Kiva::Engine::Vfx::Kax::Resource::Manager {
public:
    explicit KivaResourceManager(::Varn::Kiva::Engine::Vfx::Kax::Context* context);
    ~KivaResourceManager() override;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax::Resource
