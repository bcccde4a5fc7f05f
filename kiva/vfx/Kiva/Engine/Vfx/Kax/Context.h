// An effects context: one running effects world. It holds every live effect in eight
// intrusive lists ("All", "Exception", "Root", "Calc", "PreDraw", one unused, "Animation" and
// the pre-draw requests), the group effects, the control-module table effect data resolves
// against, the draw-tag collector and the thread manager whose passes it runs. The manager's
// frame phases call the update passes, on the main thread; passes 0-3 run either there alone
// or on every effect thread at once. List changes from outside the passes take the context
// lock (the thread manager's first mutex) while threads are enabled.
//
// Sub-managers of later parts of the engine (runtime resources, shaders, draw layers,
// generations, screens) and the root effect are absent until they exist: the passes then
// run over what there is.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlModule.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/EffectFactory.h>
#include <Kiva/Engine/Vfx/Kax/Thread/ThreadManager.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawTagQueue;
}

namespace Varn::Kiva::Engine::Vfx::Common {
class EffectRandom;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Draw {
class ScreenItem;
class ScreenManager;
}

namespace Varn::Kiva::Engine::Vfx::Kax::Resource {
class Manager;
}

namespace Varn::Kiva::Engine::Vfx::Kax::ExResource {
class ExResourceManager;
}
namespace Varn::Kiva::Engine::Vfx::IVfxObject {
class IResourceReference;
}

namespace Varn::Kiva::Engine::Vfx::Kax {

class Manager;
namespace Unit {
class FrameTimeAccumulator;
}
namespace Control {
class DefaultLeafControl;
}
namespace Graph {
class GenesisManager;
}
namespace DrawLayer {
class DrawLayerManager;
}
namespace Data {
class BaseLeaf;
class Effect;
class Leaf;
}

class Context : public Common::Object, public Thread::PassOwner {
public:
    using EffectQueue = List::QueueListTTT<BaseUpdatableEffect::Tag>;
    static constexpr std::int32_t kMaxCatchUpStep = 5000;
    static constexpr std::int32_t kMaxGroups = 0x100000;
    static constexpr std::uint32_t kFlagDrawing = 1u << 2;
    // MoveIntoRoot acts only for a mask holding all of these.
    static constexpr std::uint32_t kIntoRootMask = (1u << 1) | (1u << 6) | (1u << 7) | (1u << 10) | (1u << 17) |
                                                   (1u << 18);
    static constexpr const char* kRootControlNames[3] = {"Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife",
                                                         "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLeaf",
                                                         "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBALeaf"};

    explicit Context(Manager* manager);
    ~Context() override;

    virtual void ResetThreadResults();
    virtual void UpdateRoot(std::int32_t step);
    virtual void UpdateCalc(std::int32_t step);
    virtual void UpdateDrawConstruct();
    virtual void Settle();
    virtual void UpdateExResource();
    virtual void CollectEnded();
    virtual void DebugDrawRoot();
    virtual void UpdateGraph(std::int32_t step);
    virtual void UpdateGenesis();
    virtual void UpdateCalcAfter();
    virtual void ForwardUpdateCalcAfter() { UpdateCalcAfter(); }

    // Once: a second call stops with "[Context] multiple initialization SetWorld()". The world
    // is the host's, opaque here.
    void SetWorld(void* world);
    void* GetWorld() const { return world_; }

    // Modules are borrowed for the context's life (the table is the host's); each descriptor
    // gets its index and resolved base. Family entries are copied.
    void SetControlModules_(Control::ControlModule* modules, std::uint32_t count);
    void SetFamilyControlInfo_(const Control::FamilyControlInfo* entries, std::uint32_t count);
    void SetControlModuleTable(const Control::ControlModuleTable& table);
    const Control::ControlModule* FindControlModule(const char* name) const;
    // False (with a level-1 line) for an unknown or version-mismatched control; index gets the
    // module's index (-1 when unknown).
    bool ResolveControl(const Control::ControlReference& reference, std::int32_t* index) const;
    std::uint32_t GetControlModuleCount() const { return moduleCount_; }
    const Control::ControlModule* GetControlModule(std::uint32_t i) const {
        return i < moduleCount_ ? modules_[i] : nullptr;
    }
    // Rebuilt by every module registration; null before the first.
    const Control::DefaultLeafControl* GetDefaultLeafControl() const { return defaultLeafControl_; }
    void* GetControlScratch() const { return scratch_; }
    std::uint32_t GetControlScratchSize() const { return scratchSize_; }

    // Optional; borrowed. Gets each calc pass's step at the end of the pass.
    void SetFrameHook(Unit::FrameTimeAccumulator* hook) { frameHook_ = hook; }
    Unit::FrameTimeAccumulator* GetFrameHook() const { return frameHook_; }

    // Borrowed; null restores the engine's own.
    void SetEffectFactory(EffectFactory* factory) { factory_ = factory; }
    EffectFactory* GetEffectFactory() const { return factory_ ? factory_ : EffectFactory::GetBase(); }

    // The root effect every other effect hangs from, made from the built-in root block once
    // the three built-in root controls are registered (silently nothing before); a failure
    // stops with "Context::CreateRootEffect() error". It is never listed, counted or
    // destroyed with the effects below it; Recreate rebuilds it (after the host's modules).
    void CreateRootEffect_();
    void RecreateRootEffect();
    BaseUpdatableEffect* GetRootEffect() const { return rootEffect_; }

    void InsertIntoList(std::uint32_t list, BaseUpdatableEffect* effect, bool lock = true);
    void RemoveFromList(std::uint32_t list, BaseUpdatableEffect* effect, bool lock = true);
    void RemoveFromAllLists(BaseUpdatableEffect* effect, bool lock = true);
    bool IsInList(std::uint32_t list, BaseUpdatableEffect* effect) const;
    bool MoveToException(BaseUpdatableEffect* effect, bool lock = true);
    void MoveIntoRoot(BaseUpdatableEffect* effect, std::uint32_t mask, bool intoRoot, bool lock = true);
    void QueueRemoval(BaseUpdatableEffect* effect, bool lock = true);
    void Lock() { threadManager_->Lock(); }
    void Unlock() { threadManager_->Unlock(); }

    void AddGroup(BaseUpdatableEffect* group);
    void RemoveGroup(BaseUpdatableEffect* group);
    std::int32_t GetGroupCount() const { return groupCount_; }
    std::int32_t CountListedEffects();
    // The listed effects ("All" without parent or hidden bit, then the groups) after skip.
    std::int32_t GetEffects(BaseUpdatableEffect** out, std::int32_t max, std::int32_t skip) const;

    // Destroys every effect hanging from the root (those without a parent).
    void DestroyAllEffects();
    // The same for the effects made from one effect data (BaseUpdatableEffect::GetEffectData).
    void DestroyEffectsOfData(const Data::Effect* data);
    // The same for the effects made from one leaf or leaf instance (BaseUpdatableEffect::GetLeaf).
    void DestroyEffectsOfLeaf(const Data::BaseLeaf* leaf);

    const EffectQueue& GetList(std::uint32_t list) const { return lists_[list]; }
    Thread::ThreadManager* GetThreadManager() const { return threadManager_; }
    // The genesis buffers of this context's effects, cleared once a frame before the graphs.
    Graph::GenesisManager* GetGenesisManager() const { return genesis_; }
    // Empty until Initialize with the framework's draw layers.
    DrawLayer::DrawLayerManager* GetDrawLayerManager() const { return drawLayers_; }
    Dw::Renderer::DrawTagQueue* GetDrawTagCollector() const { return drawTags_; }
    Manager* GetManager() const { return manager_; }
    // The registry of this context's runtime resources (the first context's is the default).
    ExResource::ExResourceManager* GetExResourceManager() const { return exResourceManager_; }
    // The shader manager this context's draws share, made with the context when the render
    // device exists (null otherwise).
    Resource::Manager* GetResourceManager() const { return resourceManager_; }
    // The effects render core is published over a device (logs once when not).
    static bool CanMakeResourceManager();
    // The finder resources take when they are given none (the bridge installs its own once
    // the engine world exists); borrowed. Null until then.
    void SetResourceReference(IVfxObject::IResourceReference* reference) { resourceReference_ = reference; }
    IVfxObject::IResourceReference* GetResourceReference() const { return resourceReference_; }
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    std::uint8_t GetModeByte() const { return modeByte_; }
    void SetModeByte(std::uint8_t mode) { modeByte_ = mode; }
    std::uint8_t GetFrameParity() const { return frameParity_; }
    // Made by SetWorld; null before.
    Draw::ScreenManager* GetScreenManager() const { return screens_; }
    // 1 runs the per-screen steps (and the calc-after pass of a full selection) for screen 0
    // too; 0 skips screen 0; any other value stops a full selection.
    std::uint8_t GetScreenForce() const { return screenForce_; }
    void SetScreenForce(std::uint8_t force) { screenForce_ = force; }

    // The passes' shares (PassOwner).
    bool IsPassListEmpty(std::uint32_t type) const override;
    std::int32_t RunPass(std::uint32_t type, std::int32_t threadIndex, std::int32_t participants,
                         std::int32_t step) override;

protected:
    // Deletes the current resource and shader manager, then takes this one (owned from now on).
    void ReplaceResourceManager_(Resource::Manager* manager);

private:
    struct ListLock;
    std::int32_t RootShare_(std::int32_t index, std::int32_t participants, std::int32_t step);
    std::int32_t ListShare_(std::uint32_t type, std::uint32_t list, std::int32_t index, std::int32_t participants,
                            std::int32_t step);
    // deferRemoval: inside the shared walk of "Root", where unlinking a node would race with
    // the other participants reading its links.
    void RootTimeStep_(BaseUpdatableEffect* effect, std::int32_t step, bool deferRemoval);
    void BuildFrameLists_(std::int32_t step);
    void WaitingPass_(std::int32_t step);
    void EmptyList_(std::uint32_t list);
    void DestroyRootEffect_();
    // Hangs from nothing or from the root effect, and is not the root effect itself.
    bool IsTopLevel_(const BaseUpdatableEffect* effect) const {
        return effect != rootEffect_ && (!effect->GetParent() || effect->GetParent() == rootEffect_);
    }

    Control::ControlModule** modules_ = nullptr;
    std::uint32_t moduleCount_ = 0;
    Control::FamilyControlInfo* family_ = nullptr;
    std::uint32_t familyCount_ = 0;
    BaseUpdatableEffect* rootEffect_ = nullptr;
    Data::Effect* rootData_ = nullptr;
    Data::Leaf* rootLeaf_ = nullptr;
    EffectQueue lists_[kListCount];
    EffectQueue groups_;
    std::int32_t groupCount_ = 0;
    std::int32_t listedCount_ = 0;
    void* scratch_ = nullptr;
    std::uint32_t scratchSize_ = 0;
    Manager* manager_;
    ExResource::ExResourceManager* exResourceManager_ = nullptr;
    Resource::Manager* resourceManager_ = nullptr;
    std::uint32_t flags_ = 0;
    Thread::ThreadManager* threadManager_ = nullptr;
    Dw::Renderer::DrawTagQueue* drawTags_ = nullptr;
    std::int32_t maxStep_ = kMaxCatchUpStep;
    std::uint8_t modeByte_ = 1;
    void* world_ = nullptr;
    Control::ControlModuleMap* moduleMap_ = nullptr;
    Unit::FrameTimeAccumulator* frameHook_ = nullptr;
    Control::DefaultLeafControl* defaultLeafControl_ = nullptr;
    Graph::GenesisManager* genesis_ = nullptr;
    DrawLayer::DrawLayerManager* drawLayers_ = nullptr;
    std::uint8_t frameParity_ = 0;
    IVfxObject::IResourceReference* resourceReference_ = nullptr;
    EffectFactory* factory_ = nullptr;
    Draw::ScreenManager* screens_ = nullptr;
    std::uint8_t screenForce_ = 0;
    void ScreenRootSteps_();
    void MarkSeenEffects_(Draw::ScreenItem* item);
};

// The manager's default context, with the process-wide random generator.
class DefaultContext : public Context {
public:
    explicit DefaultContext(Manager* manager);
    ~DefaultContext() override;
    Common::EffectRandom* GetRandom() const { return random_; }

private:
    Common::EffectRandom* random_ = nullptr;
};

// The generator of the default context (null while none exists).
Common::EffectRandom* GetEffectRandom();

}  // namespace Varn::Kiva::Engine::Vfx::Kax
