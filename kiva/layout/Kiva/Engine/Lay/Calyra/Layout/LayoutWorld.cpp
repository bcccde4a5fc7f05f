/*
 * Runs a set of layouts through their lifetime and their frame passes, and passes events on to
 * registered listeners. Layouts come from the object factory and go back to it, while the world's
 * list decides which of them get the Update, PostUpdate and PrepareDisplay passes. PrepareDisplay
 * opens the display manager's frame and Display ends it, so the two belong together in that order.
 * The destroyingAll_ flag ties creation and destruction together: while it is set, CreateLayout,
 * DestroyLayout and a nested DestroyAllLayouts all refuse to act.
 */
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDisplayManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Memory/EngineLog.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

namespace {

// Adding an entry twice succeeds without storing it twice, so a listener gets one call per event
// and one removal is enough. False means a null entry or a failed PushBack.
template <class T>
bool AddUnique(Common::TDynamicPointerArray<T>& list, T* entry) {
    if (!entry) return false;
    if (list.Contains(entry)) return true;
    return list.PushBack(entry);
}

template <class T>
bool RemoveEntry(Common::TDynamicPointerArray<T>& list, T* entry) {
    if (!entry) return false;
    const std::ptrdiff_t i = list.Find(entry);
    if (i < 0) return false;
    list.RemoveSwap(std::size_t(i));
    // Removing the last entry leaves the list in the same Reset state as the RemoveAll methods do.
    if (list.IsEmpty()) list.Reset();
    return true;
}

}  // namespace

LayoutWorld::LayoutWorld() {
    globalTime_ = new (LayTag("Kiva.Lay.Layout.World")) _DefaultLayoutWorldGlobalTime();
    ownsGlobalTime_ = true;
}

// Listeners hear of the destruction while the layouts still exist and can be looked up. They are
// dropped before the layouts go, so the teardown here sends them no OnLayoutRemoved.
LayoutWorld::~LayoutWorld() {
    // Listeners may remove themselves here, so walk a copy.
    Common::TDynamicPointerArray<ILayoutWorldListener> listeners;
    for (ILayoutWorldListener* l : listeners_) listeners.PushBack(l);
    for (ILayoutWorldListener* l : listeners) l->OnWorldDestroyed(this);
    RemoveAllListeners();
    DestroyAllLayouts();
    if (ownsGlobalTime_) delete globalTime_;
    globalTime_ = nullptr;
    layouts_.Reset();
    screenEnvListeners_.Reset();
}

bool LayoutWorld::Initialize(const LayoutWorldParameters& parameters) {
    parameters_ = parameters;
    return true;
}

void LayoutWorld::Finalize() {
    parameters_ = LayoutWorldParameters{};
}

// Listener callbacks and layout finalisation may call back into the world. The flag stops a nested
// teardown, and the list is copied and emptied first, so such a call finds a layout count of 0 and
// no half-destroyed layout.
void LayoutWorld::DestroyAllLayouts() {
    if (destroyingAll_) return;
    destroyingAll_ = true;
    Common::TDynamicPointerArray<ILayoutManager> doomed;
    for (ILayoutManager* layout : layouts_) doomed.PushBack(layout);
    layouts_.Reset();
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    for (ILayoutManager* layout : doomed) {
        // The layout is still intact when listeners are told; Finalize and the factory's
        // destruction come after.
        for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnLayoutRemoved(this, layout);
        layout->Finalize();
        if (factory) factory->DestroyLayout(layout);
    }
    doomed.Reset();
    destroyingAll_ = false;
    // The teardown emptied pools; give them back.
    LayMemorySpace::ReleaseUnusedPools();
}

// The global time advances after the layouts, so a layout reading it during its update sees the
// value before this step. With time 1000 and step 5000, layouts read 1000 and OnAfterUpdate reads
// 6000. The default time object dereferences step, so it must not be null. The loops read the
// count afresh on each pass, so a list that grows during a callback is still walked to its new
// end.
void LayoutWorld::Update(const std::uint32_t* step) {
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnBeforeUpdate(step);
    for (std::size_t i = 0; i < layouts_.GetCount(); ++i) layouts_[i]->Update(step);
    if (globalTime_) globalTime_->Advance(step);
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnAfterUpdate(step);
}

void LayoutWorld::PostUpdate() {
    for (std::size_t i = 0; i < layouts_.GetCount(); ++i) layouts_[i]->PostUpdate();
}

void LayoutWorld::PrepareDisplay() {
    // The display manager is optional; without one the layouts and listeners still get their
    // calls.
    if (Display::ILayoutDisplayManager* display = GetLayoutDisplayManager()) display->RunFrameBegin(this);
    for (std::size_t i = 0; i < layouts_.GetCount(); ++i) layouts_[i]->PrepareDisplay();
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnAfterPrepareDisplay();
}

void LayoutWorld::Display() {
    if (Display::ILayoutDisplayManager* display = GetLayoutDisplayManager()) display->RunFrameEnd(this);
    for (std::size_t i = 0; i < listeners_.GetCount(); ++i) listeners_[i]->OnAfterDisplay();
}

void LayoutWorld::BroadcastToInstances(std::uintptr_t value) {
    for (std::size_t i = 0; i < layouts_.GetCount(); ++i) layouts_[i]->BroadcastToInstances(value);
}

void LayoutWorld::GetGlobalTime(std::uint32_t* out) {
    if (out) *out = globalTime_ ? *globalTime_->GetTime() : 0;
}

// Passing the current object again does not delete it, only changes who owns it. A null time is
// never owned, and GetGlobalTime then reports 0.
void LayoutWorld::SetGlobalTime(ILayoutWorldGlobalTime* time, bool owned) {
    if (ownsGlobalTime_ && globalTime_ != time) delete globalTime_;
    globalTime_ = time;
    ownsGlobalTime_ = time && owned;
}

ILayoutManager* LayoutWorld::CreateLayout() {
    if (destroyingAll_) {
        EngineLog("[Lay] WorldでLayout全削除中にLayout生成を呼び出しましたがスキップ\n", 2);
        return nullptr;
    }
    ILayoutObjectFactory* factory = GetLayoutObjectFactory();
    ILayoutManager* layout = factory ? factory->CreateLayout(this) : nullptr;
    if (!layout) return nullptr;
    // A layout that cannot be listed would never be updated or destroyed by the world, so it goes
    // straight back to the factory. The factory is not null here, since it made the layout.
    if (!layouts_.PushBack(layout)) {
        factory->DestroyLayout(layout);
        return nullptr;
    }
    return layout;
}

bool LayoutWorld::DestroyLayout(ILayoutManager* layout) {
    if (destroyingAll_ || !layout) return false;
    const std::ptrdiff_t i = layouts_.Find(layout);
    if (i < 0) return false;
    // Taken out of the list before the callbacks, so a listener that searches the world no longer
    // finds it.
    layouts_.RemoveSwap(std::size_t(i));
    for (std::size_t j = 0; j < listeners_.GetCount(); ++j) listeners_[j]->OnLayoutRemoved(this, layout);
    layout->Finalize();
    if (ILayoutObjectFactory* factory = GetLayoutObjectFactory()) factory->DestroyLayout(layout);
    return true;
}

ILayoutManager* LayoutWorld::GetLayout(std::int32_t index) {
    return index >= 0 && std::size_t(index) < layouts_.GetCount() ? layouts_[std::size_t(index)] : nullptr;
}

std::int32_t LayoutWorld::GetLayoutIndex(ILayoutManager* layout) {
    return std::int32_t(layouts_.Find(layout));
}

ILayoutManager* LayoutWorld::FindLayoutById(std::uint32_t id) {
    for (ILayoutManager* layout : layouts_)
        if (layout->GetLayoutId() == id) return layout;
    return nullptr;
}

// When layouts overlap, the first match in list order wins.
ILayoutManager* LayoutWorld::FindLayoutAt(const Math::Vector& position) {
    for (ILayoutManager* layout : layouts_)
        if (layout->ContainsPosition(position)) return layout;
    return nullptr;
}

// Entries past the written ones stay untouched: with 5 layouts and a capacity of 3, three ids are
// written. The caller learns the total from GetLayoutCount.
void LayoutWorld::GetLayoutIds(std::uint32_t* ids, std::int32_t capacity) {
    if (!ids || capacity <= 0) return;
    const std::size_t n = std::min(layouts_.GetCount(), std::size_t(capacity));
    for (std::size_t i = 0; i < n; ++i) ids[i] = layouts_[i]->GetLayoutId();
}

bool LayoutWorld::AddListener(ILayoutWorldListener* listener) {
    return AddUnique(listeners_, listener);
}

bool LayoutWorld::RemoveListener(ILayoutWorldListener* listener) {
    return RemoveEntry(listeners_, listener);
}

void LayoutWorld::RemoveAllListeners() {
    listeners_.Reset();
}

// The return value is the hook held before the call, whether or not it was cleared; a caller
// compares it with its own pointer to tell. The world does not delete hooks.
ILayoutWorldHook* LayoutWorld::ReleaseHook(ILayoutWorldHook* hook) {
    ILayoutWorldHook* stored = hook_;
    if (stored == hook) hook_ = nullptr;
    return stored;
}

void LayoutWorld::InvokeHookFirst(std::uintptr_t value) {
    if (hook_) hook_->OnFirst(value);
}

void LayoutWorld::InvokeHookSecond(std::uintptr_t value) {
    if (hook_) hook_->OnSecond(value);
}

bool LayoutWorld::AddScreenEnvAuthoringListener(ILayoutScreenEnvObjectAuthoringListener* listener) {
    return AddUnique(screenEnvListeners_, listener);
}

bool LayoutWorld::RemoveScreenEnvAuthoringListener(ILayoutScreenEnvObjectAuthoringListener* listener) {
    return RemoveEntry(screenEnvListeners_, listener);
}

void LayoutWorld::RemoveAllScreenEnvAuthoringListeners() {
    screenEnvListeners_.Reset();
}

void LayoutWorld::NotifyScreenEnvAuthoringListeners(std::uintptr_t value) {
    for (std::size_t i = 0; i < screenEnvListeners_.GetCount(); ++i) screenEnvListeners_[i]->OnScreenEnvAuthoring(value);
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
