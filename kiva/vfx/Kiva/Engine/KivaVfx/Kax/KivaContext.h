// The bridge's effects context: the default context that, once the engine world exists, is
// bound to that world's resource scene graph through a fixed resource reference (the
// context's reference for the effects engine, and the one effect resource nodes are given),
// with the effects' root node hung under the graph. Its effect factory makes bridge effects and
// its resource and shader manager is the bridge's own.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Context.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace Resource {
class KivaResourceReference;
}

class KivaContext final : public ::Varn::Kiva::Engine::Vfx::Kax::DefaultContext {
public:
    using IWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    explicit KivaContext(::Varn::Kiva::Engine::Vfx::Kax::Manager* manager);
    ~KivaContext() override;

    // Once, after Context::SetWorld: a second call stops with "[KivaContext] multiple
    // initialization SetWorld()", a call before SetWorld with "[KivaContext] call SetWorld()
    // ahead of call this". Binds the fixed reference and the draw layers to the world's.
    void SetCommonWorld(IWorld* commonWorld);
    IWorld* GetCommonWorld() const { return commonWorld_; }
    Resource::KivaResourceReference* GetKivaResourceReference() const { return reference_; }
    // The reference goes (its listeners told) and is no longer the nodes' default.
    void ReleaseResourceReference();
    // The resource and shader manager goes while the render interface it made its device
    // objects through is still published.
    void ReleaseResourceManager() { ReplaceResourceManager_(nullptr); }

private:
    // The effects' draw layers from the world's (a world that cannot resolve its layers yet
    // leaves them empty, said once).
    void InitializeDrawLayers_();
    IWorld* commonWorld_ = nullptr;
    Resource::KivaResourceReference* reference_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
