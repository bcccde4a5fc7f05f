// The bridge's effects manager: the effects manager bound to the engine's memory spaces, scene
// and renderer. The host creates it once (the framework through its KaxManager), installs the
// memory callbacks before anything of the effects engine allocates, calls InitializeAfterWorld
// once the application world exists, then drives the frame phases of Vfx::Kax::Manager.
// Its default context is the bridge's KivaContext; InitializeAfterWorld makes the bridge's world
// and binds the context to the host's world (SetWorld, then SetCommonWorld). The context's
// effect factory makes bridge effects.
#pragma once
#include <Kiva/Engine/Vfx/Kax/Manager.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {
namespace Resource {
class KivaResourceReference;
}
class KivaWorld;

class KivaManager : public ::Varn::Kiva::Engine::Vfx::Kax::Manager {
public:
    using ManagerSettings = ::Varn::Kiva::Engine::Vfx::Kax::ManagerSettings;
    using IWorld = ::Varn::Kiva::Engine::Common::ISceneObject::IWorld;
    using Effect = ::Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect;
    static constexpr std::int32_t kMaxListedEffects = 1024;

    explicit KivaManager(const ManagerSettings* settings);
    ~KivaManager() override;

    // Requests of the effects for intermediate copies of the colour and depth buffers; no
    // effect of this engine asks for one, so both read 0.
    void GetResolveCounts(std::uint32_t& color, std::uint32_t& depth) const {
        color = 0;
        depth = 0;
    }

    // Installs the bridge's memory callbacks (KivaMemory.h) over these spaces: general for
    // every category but 14, resource for 14; null means "GlobalSpace". Main thread, before
    // the first effects allocation.
    static void InstallMemoryCallbacks(::Varn::Kiva::Engine::Memory::Space* general,
                                       ::Varn::Kiva::Engine::Memory::Space* resource);

    // Once the world exists; a second call stops with "multiple initialization". The world is
    // borrowed for the manager's life.
    void InitializeAfterWorld(IWorld* commonWorld);
    IWorld* GetCommonWorld() const { return commonWorld_; }
    // The default context's fixed reference; null before the world is bound.
    Resource::KivaResourceReference* GetResourceReference() const;
    // The effects engine's view of the common world; made by InitializeAfterWorld.
    KivaWorld* GetKivaWorld() const { return kivaWorld_; }

    void CreateDefaultContext() override;
    void Terminate() override;

    // Up to max listed effects of the current context after skip; max of 1024 or more stops
    // with "GetAllEffects buffer error.".
    std::int32_t GetAllEffects(Effect** out, std::int32_t max, std::int32_t skip);

private:
    // The fixed reference bound to the world's resource scene graph: the context's resource
    // reference and the one effect resource nodes are given.
    [[maybe_unused]] Resource::KivaResourceReference* reference_ = nullptr;
    // The context's reference, then its resource and shader manager (before the render
    // interface it made device objects through is withdrawn).
    void DestroyReference_();
    KivaWorld* kivaWorld_ = nullptr;
    IWorld* commonWorld_ = nullptr;
    bool initialized_ = false;
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
