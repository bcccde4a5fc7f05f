/*
 * Owns the factories and frames handed to it and deletes them when they are replaced, removed or
 * cleared. A map from kind to factory serves the requests for new drawables. The frames sit in an
 * array kept in ascending priority at insertion, so the begin and end runs walk it without
 * sorting. A frame's callbacks must not add or remove frames, since those runs iterate the array
 * itself.
 */
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>

namespace Varn::Kiva::Engine::Lay::Default::External::Dw {

namespace {
class LayDefaultLayoutDisplayUtils : public CD::ILayoutDisplayUtils {};
}  // namespace

LayDefaultDisplayManager::LayDefaultDisplayManager() {
    renderer_ = new (Calyra::LayTag("Kiva.Lay")) CD::NullLayoutInstanceObjectRenderer();
    AddRenderFrame(new (Calyra::LayTag("Kiva.Lay")) CD::NullLayoutRenderFrame());
}

LayDefaultDisplayManager::~LayDefaultDisplayManager() {
    delete renderer_;
    ClearRenderFrames();
    ClearDrawableFactories();
    frames_.Reset();
}

CD::ILayoutDrawable* LayDefaultDisplayManager::CreateDrawable(std::int32_t kind) {
    auto it = factories_.find(kind);
    return it == factories_.end() ? nullptr : it->second->CreateDrawable();
}

void LayDefaultDisplayManager::RegisterDrawableFactory(CD::ILayoutDrawableFactory* factory) {
    if (!factory) return;
    // emplace leaves an existing entry alone, so on a taken kind the iterator still shows the old
    // factory. Registering the same pointer twice must stop here, or the delete below would
    // destroy the factory being kept.
    auto [it, added] = factories_.emplace(factory->GetKind(), factory);
    if (added || it->second == factory) return;
    delete it->second;
    it->second = factory;
}

void LayDefaultDisplayManager::ClearDrawableFactories() {
    for (auto& entry : factories_) delete entry.second;
    factories_.clear();
}

CD::ILayoutDisplayUtils* LayDefaultDisplayManager::GetDisplayUtils() {
    static LayDefaultLayoutDisplayUtils utils;
    return &utils;
}

void LayDefaultDisplayManager::AddRenderFrame(CD::ILayoutRenderFrame* frame) {
    if (!frame) return;
    // With priorities 1, 3, 5 and a new 3, the search stops at index 1 and the result is 1, new 3,
    // old 3, 5.
    std::size_t at = 0;
    while (at < frames_.GetCount() && frames_[at]->GetPriority() < frame->GetPriority()) ++at;
    if (!frames_.PushBack(frame)) {
        delete frame;  // owned from here on, and there is no room to keep it
        return;
    }
    // PushBack only made room at the end; shifting from the back opens the slot without
    // overwriting a frame that has not moved yet.
    for (std::size_t i = frames_.GetCount() - 1; i > at; --i) frames_[i] = frames_[i - 1];
    frames_[at] = frame;
}

void LayDefaultDisplayManager::RemoveRenderFrame(CD::ILayoutRenderFrame* frame) {
    const std::ptrdiff_t at = frames_.Find(frame);
    if (at < 0) return;
    delete frame;
    for (std::size_t i = std::size_t(at); i + 1 < frames_.GetCount(); ++i) frames_[i] = frames_[i + 1];
    frames_.Resize(frames_.GetCount() - 1);
}

void LayDefaultDisplayManager::ClearRenderFrames() {
    for (CD::ILayoutRenderFrame* frame : frames_) delete frame;
    frames_.Resize(0);
}

CD::ILayoutRenderFrame* LayDefaultDisplayManager::GetRenderFrame(std::int32_t index) {
    return index >= 0 && std::size_t(index) < frames_.GetCount() ? frames_[std::size_t(index)] : nullptr;
}

void LayDefaultDisplayManager::RunFrameBegin(void*) {
    // Two passes: every frame has finished its A step before the first B step starts.
    for (CD::ILayoutRenderFrame* frame : frames_) frame->OnFrameBeginA();
    for (CD::ILayoutRenderFrame* frame : frames_) frame->OnFrameBeginB();
}

void LayDefaultDisplayManager::RunFrameEnd(void*) {
    for (CD::ILayoutRenderFrame* frame : frames_) frame->OnFrameEndA();
    for (CD::ILayoutRenderFrame* frame : frames_) frame->OnFrameEndB();
}

}  // namespace Varn::Kiva::Engine::Lay::Default::External::Dw
