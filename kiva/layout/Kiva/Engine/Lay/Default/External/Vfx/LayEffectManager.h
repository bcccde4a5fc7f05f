// The layout's effect bridge: a manager that hands out effect manipulators through its
// factory, and the manipulator, which holds one effect of the effects engine for a placement
// and listens to it. The engine calls the listener from its own threads; everything else
// runs on the layout's thread.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayoutMemoryObject.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalManagers.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Default::External::Vfx {

namespace CE = Calyra::External;

class LayEffectManager : public Calyra::LayoutMemoryObject, public CE::ILayEffectManager {
public:
    // Installs the default factory (none when it cannot be allocated).
    LayEffectManager();
    ~LayEffectManager() override;
    LayEffectManager(const LayEffectManager&) = delete;
    LayEffectManager& operator=(const LayEffectManager&) = delete;

    void SetManipulatorFactory(CE::ILayEffectManipulatorFactory* factory) override;
    CE::ILayEffectManipulatorFactory* GetManipulatorFactory() override { return factory_; }
    CE::ILayEffectManipulator* CreateManipulator() override;
    void Reset() override {}

private:
    CE::ILayEffectManipulatorFactory* factory_ = nullptr;
};

class _DefaultLayEffectManipulatorFactory : public Calyra::LayoutMemoryObject,
                                            public CE::ILayEffectManipulatorFactory {
public:
    CE::ILayEffectManipulator* CreateManipulator() override;
};

class LayEffectManipulator : public Calyra::LayoutMemoryObject,
                             public CE::ILayEffectManipulator,
                             public ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener {
public:
    // The effect creator bound to one layout instance; it resolves the effects' bind targets
    // to actors of the layout's drawables. Lives in the effects engine's memory.
    class LayEffectManipulatorLeaf : public ::Varn::Kiva::Engine::KivaVfx::Kax::EffectCreator {
    public:
        static constexpr std::uint32_t kCategory = 100;
        static constexpr std::uint32_t kAlignment = 16;

        LayEffectManipulatorLeaf(const CE::EffectBindRequest& request);
        // Null when the effects engine's memory is exhausted.
        static LayEffectManipulatorLeaf* New(const CE::EffectBindRequest& request);
        static void Delete(LayEffectManipulatorLeaf* leaf);  // null does nothing

        std::uint32_t GetKind() const override { return 100; }
        // The actor of the named instance's first drawable (its actor value); null (with a
        // level-1 line) when there is none.
        ::Varn::Kiva::Engine::Vfx::IVfxObject::IActor* GetActor(const char* targetId, std::int32_t ignored) override;
        std::uint32_t GetMemoryCategory() const override { return kCategory; }
        std::uint32_t GetQuery3() const override { return 5; }
        std::uint32_t GetQuery4() const override { return 128; }
        bool GetQuery5() const override { return false; }
        void* Get6(std::uintptr_t, std::uintptr_t) const override { return nullptr; }
        bool GetQuery7() const override { return false; }
        bool GetQuery8() const override { return false; }
        void* GetBindInstance(std::uintptr_t ignored = 0) const { return bindInstance_; }
        std::uintptr_t GetBindCompanion() const { return bindCompanion_; }
        Calyra::Layout::ILayoutManager* GetTargetFolder() const { return targetFolder_; }

    private:
        void* bindInstance_;
        std::uintptr_t bindCompanion_;
        Calyra::Layout::ILayoutManager* targetFolder_;
    };

    // Play states.
    static constexpr std::int32_t kIdle = 0;
    static constexpr std::int32_t kHeld = 2;       // asked to play while it could not start
    static constexpr std::int32_t kModeHeld = 3;   // mode 1 was asked: the next play holds

    LayEffectManipulator() = default;
    ~LayEffectManipulator() override;
    LayEffectManipulator(const LayEffectManipulator&) = delete;
    LayEffectManipulator& operator=(const LayEffectManipulator&) = delete;

    bool Setup(const CE::EffectBindRequest& request) override;
    void Release() override;
    bool Restart() override;
    bool Create(bool play, const void* resource) override;
    void Destroy() override;
    void Play() override;
    void Stop() override;
    void Resume() override;
    bool Query9() override;
    bool Query10() override;
    bool Query11() override;
    bool HasEffect() override { return effect_ != nullptr; }
    void SetWorldMatrix(const Math::Matrix44* source) override;
    bool IsFinished() override;
    void SetActive(std::int32_t value) override;
    EffectVector Apply16(const EffectVector& vector) override;
    void Get17(EffectVector* out) override;
    void SetEffectMode(std::int32_t mode) override;
    void SetValue19(std::int32_t value) override;
    void SetValue20(std::int32_t value) override;
    void SetValue21(std::int32_t value) override;
    void Action22() override;
    IEffect* GetEffect() override { return effect_; }

    void OnEffectEvent(IEffect*, std::int32_t) override {}
    // The effect ended: by play state, it restarts (1), resumes (2) or is destroyed when the
    // auto-release switch is on (0, 3, 4).
    void OnEffectFinished(IEffect* effect) override;
    // The effect is gone: it is never touched again.
    void OnEffectDestroyed(IEffect* effect, std::int32_t value) override;

    LayEffectManipulatorLeaf* GetLeaf() const { return leaf_; }
    const void* GetResource() const { return resource_; }
    std::int32_t GetPlayState() const { return playState_; }

private:
    void DropEffect();  // detaches the listener and releases the effect

    LayEffectManipulatorLeaf* leaf_ = nullptr;
    IEffect* effect_ = nullptr;
    const void* resource_ = nullptr;
    std::int32_t playState_ = kIdle;
};

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Vfx
