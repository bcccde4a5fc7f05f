/*
 * Swaps the default context's resource manager and effect factory for the bridge's own at
 * construction, and leaves the binding to the engine world to a later call. That call needs the
 * base's world set first; it makes a resource reference the context owns, publishes it to the
 * context and as the resource nodes' static default, and then sets up the draw layers. Release
 * withdraws both publications before deleting the reference; the destructor runs it too, and a
 * repeated release does nothing.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaContext.h>

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/EffectFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/MemoryObject.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace Io = ::Varn::Kiva::Engine::Vfx::Common::Io;

KivaContext::KivaContext(::Varn::Kiva::Engine::Vfx::Kax::Manager* manager) : DefaultContext(manager) {
    // The base's manager goes first: both publish the same process-wide pass and tables.
    ReplaceResourceManager_(nullptr);
    // When no manager can be made here, the context stays with none, since the base's is already
    // gone.
    if (CanMakeResourceManager())
        ReplaceResourceManager_(::Varn::Kiva::Engine::Vfx::Common::NewObject<Resource::KivaResourceManager>(
            ::Varn::Kiva::Engine::Vfx::Common::Memory::kCategoryMustFix,
            "Varn::Kiva::Engine::KivaVfx::Kax::KivaContext::KivaContext",
            "kiva/vfx/Kiva/Engine/KivaVfx/Kax/KivaContext", __LINE__, this));
    SetEffectFactory(Factory::EffectFactory::Get());
}

KivaContext::~KivaContext() { ReleaseResourceReference(); }

void KivaContext::SetCommonWorld(IWorld* commonWorld) {
    // The test is on the stored world, so a call with null does not count as the first. A later
    // call with a real world then passes, and the release below drops the reference the null call
    // made.
    if (commonWorld_) Io::StopProgram("[KivaContext] multiple initialization SetWorld()");
    if (!GetWorld()) Io::StopProgram("[KivaContext] call SetWorld() ahead of call this");
    commonWorld_ = commonWorld;
    ReleaseResourceReference();
    reference_ = new Resource::KivaResourceReference(true);
    SetResourceReference(reference_);
    Sgnode::BaseResourceSgnode::SetDefaultReferenceResource(reference_);
    // The graph is set before the root node is created, because the root is hung under it.
    reference_->SetResourceSceneGraph(commonWorld ? commonWorld->GetResourceSceneGraph() : nullptr);
    reference_->CreateRootNode();
    InitializeDrawLayers_();
}

void KivaContext::InitializeDrawLayers_() {
    auto* layers = commonWorld_ ? commonWorld_->GetDrawLayerManager() : nullptr;
    // A layer table with no renderer behind it cannot name its layers yet (the world's draw
    // manager comes later): the effects' layers stay empty rather than stopping over names
    // that are there.
    const auto* first = layers ? layers->GetLayer(0) : nullptr;
    if (!first || !first->name || layers->FindLayer(first->name) < 0) {
        // One flag for the whole process: a second context in the same state stays silent.
        static bool said = false;
        if (!said)
            ::Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance()->Print(
                3, "[KivaContext] the world's draw layers are not resolvable: no effect draw layers.");
        said = true;
        return;
    }
    GetDrawLayerManager()->Initialize(layers);
}

// The stored world is kept, so releasing does not allow another SetCommonWorld with a world
// already bound.
void KivaContext::ReleaseResourceReference() {
    if (!reference_) return;
    // Each publication is cleared only while it still names this reference, so one that has since
    // been set to another reference survives.
    if (Sgnode::BaseResourceSgnode::GetDefaultReferenceResource() == reference_)
        Sgnode::BaseResourceSgnode::SetDefaultReferenceResource(nullptr);
    if (GetResourceReference() == reference_) SetResourceReference(nullptr);
    delete reference_;
    reference_ = nullptr;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
