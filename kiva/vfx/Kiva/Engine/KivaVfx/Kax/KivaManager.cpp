/*
 * Brings the effects engine up on top of the host's world and takes it down again. The constructor
 * creates the global resource-model manager, and InitializeAfterWorld then adds the render
 * interface, the world, the dummy resources and the default context. The context and the world's
 * adapter are allocated through the effects memory functions, so the callbacks must be installed
 * before that. Teardown releases what the context holds first and withdraws the render interface
 * last. Both Terminate and the destructor follow that order.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaContext.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaMemory.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaResourceReference.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaWorld.h>
#include <Kiva/Engine/KivaVfx/Kax/Sgnode/BaseResourceSgnode.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/VfxResourceModel/VfxResourceModelManager.h>

#include <new>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace {

namespace Vfx = ::Varn::Kiva::Engine::Vfx;

}  // namespace

void KivaManager::InstallMemoryCallbacks(::Varn::Kiva::Engine::Memory::Space* general,
                                         ::Varn::Kiva::Engine::Memory::Space* resource) {
    // The spaces are stored before the callbacks go live; otherwise an allocation arriving in
    // between would come from the fallback space.
    SetKivaMemorySpaces(general, resource);
    Vfx::Common::Memory::SetCallbacks(&KivaAllocate, &KivaFree, &KivaBlockSize, &KivaSwitchNotification);
}

KivaManager::KivaManager(const ManagerSettings* settings) : Manager(settings) {
    Vfx::VfxResourceModel::VfxResourceModelManager::CreateGlobalInstance_Static();
}

KivaManager::~KivaManager() {
    // Goes through the default context, so it must run while that context still exists; the base
    // destructor follows only after this body.
    DestroyReference_();
    // The adapter goes with the world: nobody may keep it in the resource-model manager.
    Vfx::VfxResourceModel::VfxResourceModelManager::DestroyGlobalInstance_Static();
    // Still null if InitializeAfterWorld never ran, which delete accepts.
    delete kivaWorld_;
    kivaWorld_ = nullptr;
    // The base destructor's Terminate is the base's own: the dummies and the singletons go here.
    Vfx::Kax::ExResource::ExTextureResource::DeleteDummyExTextureResource();
    // After an earlier Terminate these deletions run a second time, so they must accept having
    // nothing left to remove.
    Vfx::Kax::ExResource::ExModelResource::DeleteDummyExModelResource();
    KivaVfx::RenderInterface::DestroySingletons();
}

// Binds the manager to the world, once. The steps build on each other: the adapter comes from
// kivaWorld_, and the root effect is made only when the context has its world and control modules.
// With a null world the context is still created and gets its root effect, but no world is bound
// to it.
void KivaManager::InitializeAfterWorld(IWorld* commonWorld) {
    if (initialized_) Vfx::Common::Io::StopProgram("multiple initialization");
    initialized_ = true;
    commonWorld_ = commonWorld;
    KivaVfx::RenderInterface::CreateSingletons();
    kivaWorld_ = new KivaWorld(commonWorld);
    Vfx::Kax::ExResource::ExModelResource::CreateDummyExModelResource_Static();
    Vfx::Kax::ExResource::ExTextureResource::CreateDummyExTextureResource_Static();
    // The adapter's address is lent as a plain integer, which keeps nothing alive. It is valid
    // only until kivaWorld_ is deleted, so the destructor removes the model manager first.
    if (auto* models = Vfx::VfxResourceModel::VfxResourceModelManager::GetGlobalInstance())
        models->word = reinterpret_cast<std::uintptr_t>(kivaWorld_->GetHandleAdapter());
    CreateDefaultContext();
    if (Vfx::Kax::Context* context = GetDefaultContext()) {
        if (commonWorld) context->SetWorld(commonWorld);
        // The cast holds because CreateDefaultContext installs a KivaContext. An override that
        // installs another context type would break this cast and those in DestroyReference_ and
        // GetResourceReference.
        if (commonWorld) static_cast<KivaContext*>(context)->SetCommonWorld(commonWorld);
        // The engine's modules first: the game's table names them as bases.
        context->SetControlModuleTable(Vfx::Kax::Control::Controls::GetEngineControlModuleTable());
        context->CreateRootEffect_();
    }
}

void KivaManager::CreateDefaultContext() {
    // An existing default context is kept, so calling this before InitializeAfterWorld does not
    // produce a second one.
    if (GetDefaultContext()) return;
    void* block = Vfx::Common::Memory::Malloc(sizeof(KivaContext), Vfx::Common::Memory::kCategoryMustFix, 16,
                                              "Varn::Kiva::Engine::KivaVfx::Kax::KivaManager::CreateDefaultContext",
                                              "kiva/vfx/Kiva/Engine/KivaVfx/Kax/KivaManager", __LINE__);
    if (!block) Vfx::Common::Io::StopProgram("[KivaManager] no memory for the default context");
    auto* context = new (block) KivaContext(this);
    SetDefaultContext_(context);
    // The same context becomes default and current. Later code differs in which it reads:
    // GetAllEffects asks the current one, while the reference and teardown code uses the default.
    SetCurrentContext(context);
}

void KivaManager::DestroyReference_() {
    if (auto* context = static_cast<KivaContext*>(GetDefaultContext())) {
        context->ReleaseResourceReference();
        context->ReleaseResourceManager();
    }
}

Resource::KivaResourceReference* KivaManager::GetResourceReference() const {
    auto* context = static_cast<KivaContext*>(GetDefaultContext());
    return context ? context->GetKivaResourceReference() : nullptr;
}

// Releases the context's reference and resource manager before the base shuts down. kivaWorld_ and
// initialized_ are left as they are, so the world lives on until the destructor and a new
// InitializeAfterWorld call still stops.
void KivaManager::Terminate() {
    DestroyReference_();
    Manager::Terminate();
    Vfx::Kax::ExResource::ExTextureResource::DeleteDummyExTextureResource();
    Vfx::Kax::ExResource::ExModelResource::DeleteDummyExModelResource();
    KivaVfx::RenderInterface::DestroySingletons();
}

std::int32_t KivaManager::GetAllEffects(Effect** out, std::int32_t max, std::int32_t skip) {
    // Checked before anything else, so a max of 1024 stops even with a null out; 1023 is the
    // largest accepted. This also keeps the request within the local array below.
    if (max >= kMaxListedEffects) Vfx::Common::Io::StopProgram("GetAllEffects buffer error.");
    Vfx::Kax::Context* context = GetCurrentContext();
    if (!context || !out || max <= 0) return 0;
    Effect* listed[kMaxListedEffects];
    const std::int32_t count = context->GetEffects(listed, max, skip);
    // Each becomes its bridge effect once bridge effects exist; until then the engine's own.
    for (std::int32_t i = 0; i < count; ++i) out[i] = listed[i];
    return count;
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
