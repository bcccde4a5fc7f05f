/*
 * Forwards the host's per-frame calls and layout requests to the world in the process-wide slot.
 * The slot is read and tested for null on each call, so without a world updates do nothing and
 * creation fails. A layout is first made by the world and then set up; when setup at once fails,
 * it goes back to the world to be destroyed. Time-sliced creation runs through one shared pointer,
 * pending_: BeginLayoutCreation sets it, PollLayoutCreation steps it, and the destroy calls clear
 * it.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>

namespace Varn::Kiva::Engine::Lay::Calyra::API::Interfaces {

namespace {

// The coordinates are gathered into a local array before the first rebuild, so the loop does not
// depend on the layout's own block list while RebuildBlock works on it.
void BuildAllBlocksWhenAsked(Layout::ILayoutManager* layout, const std::uint8_t* flag) {
    if (!flag || *flag == 0) return;
    Common::TDynamicArray<Layout::LayoutBlockCoordinate> coordinates;
    layout->GetBlockCoordinates(&coordinates);
    for (const Layout::LayoutBlockCoordinate& c : coordinates) layout->RebuildBlock(c);
}

}  // namespace

void LayoutSystem::Initialize(Layout::LayoutScene* scene,
                              Layout::LayoutResourceManager* resourceManager) {
    // With no world bound the parameters are dropped, not kept for a world that is set later.
    if (Layout::ILayoutWorld* world = GetLayoutWorld())
        world->Initialize(Layout::LayoutWorldParameters{scene, 0, resourceManager});
}

Layout::LayoutScene* LayoutSystem::GetScene() {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    return world ? world->GetScene() : nullptr;
}

Layout::ILayoutWorld* LayoutSystem::GetLayoutWorld() {
    // The qualifier is needed: an unqualified call would find this member again and recurse
    // without end.
    return Calyra::GetLayoutWorld();
}

void LayoutSystem::Update(std::uint32_t step) {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    if (!world) return;
    const std::uint32_t copy = step;
    world->Update(&copy);
    world->PostUpdate();
}

void LayoutSystem::Display() {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    if (!world) return;
    world->PrepareDisplay();
    world->Display();
}

Layout::ILayoutManager* LayoutSystem::CreateLayoutFromNode(Layout::LayoutResourceNode* node,
                                                           Layout::ILayoutSetupListener* listener) {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    Layout::ILayoutManager* layout = world ? world->CreateLayout() : nullptr;
    if (!layout) return nullptr;
    if (!layout->SetupFromNode(node, listener)) {
        // The world has already made the layout, so returning null alone would leave a half-built
        // one behind.
        world->DestroyLayout(layout);
        return nullptr;
    }
    return layout;
}

Layout::ILayoutManager* LayoutSystem::CreateLayoutWithBinder(const LayoutCreationRequest& request) {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    Layout::ILayoutManager* layout = world ? world->CreateLayout() : nullptr;
    if (!layout) {
        // No layout exists to take the binder over, so it is deleted here. Once SetupWithBinder
        // has been called the binder belongs to the layout, which is why the failure branch below
        // does not delete it.
        delete request.binder;
        return nullptr;
    }
    if (!layout->SetupWithBinder(request.node, request.binder, request.listener)) {
        world->DestroyLayout(layout);
        return nullptr;
    }
    BuildAllBlocksWhenAsked(layout, request.buildAllBlocks);
    return layout;
}

bool LayoutSystem::DestroyLayout(Layout::ILayoutManager* layout) {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    if (!world) return false;
    const bool destroyed = world->DestroyLayout(layout);
    // A pending layout that is gone must not be stepped again.
    if (destroyed && layout == pending_) pending_ = nullptr;
    return destroyed;
}

void LayoutSystem::DestroyAllLayouts() {
    if (Layout::ILayoutWorld* world = GetLayoutWorld()) world->DestroyAllLayouts();
    pending_ = nullptr;
}

bool LayoutSystem::PollLayoutCreation(const LayoutCreationRequest& request, Layout::ILayoutManager** out) {
    // A pending layout that left the world by another road is no longer ours to step.
    Layout::ILayoutWorld* current = GetLayoutWorld();
    // This must come before StepSetup, which would otherwise be called through a pointer to a
    // destroyed layout. A negative index means the world does not hold it.
    if (pending_ && (!current || current->GetLayoutIndex(pending_) < 0)) pending_ = nullptr;
    // Nothing pending counts as finished, so a caller that polls until true still stops, with a
    // null layout.
    if (!pending_) {
        if (out) *out = nullptr;
        return true;
    }
    bool success = false;
    // While setup is unfinished *out is left untouched. The node and listener are passed again on
    // each step, so they must stay valid between polls; the request's binder is not read here.
    if (!pending_->StepSetup(request.node, request.listener, &success)) return false;
    if (success) {
        if (out) *out = pending_;
        BuildAllBlocksWhenAsked(pending_, request.buildAllBlocks);
        return true;
    }
    if (Layout::ILayoutWorld* world = GetLayoutWorld()) world->DestroyLayout(pending_);
    pending_ = nullptr;
    if (out) *out = nullptr;
    return true;
}

bool LayoutSystem::BeginLayoutCreation(Layout::LayoutBinder* binder) {
    Layout::ILayoutWorld* world = GetLayoutWorld();
    Layout::ILayoutManager* layout = world ? world->CreateLayout() : nullptr;
    if (!layout) {
        delete binder;
        return false;
    }
    pending_ = layout;
    // No setup step runs from here; StepSetup is first called by the next PollLayoutCreation.
    layout->BeginSetup(binder);
    return true;
}

Display::ILayoutDisplayManager* LayoutSystem::GetDisplayManager() {
    return GetLayoutDisplayManager();
}

External::ILaySoundManager* LayoutSystem::GetSoundManager() {
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    return external ? external->GetSoundManager() : nullptr;
}

External::ILayEffectManager* LayoutSystem::GetEffectManager() {
    External::ILayExternalObjectManager* external = GetLayExternalObjectManager();
    return external ? external->GetEffectManager() : nullptr;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::API::Interfaces
