#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {

CutSceneObject::CutSceneObject(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler) : scheduler_(scheduler) {
    listeners_.reserve(8);
}

CutSceneObject::~CutSceneObject() = default;

void CutSceneObject::Bind(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler) { scheduler_ = scheduler; }

bool CutSceneObject::AddListener(ISchedulerListener* listener) {
    if (!IsBound() || !listener) return false;
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return false;
    listeners_.push_back(listener);
    return true;
}

bool CutSceneObject::RemoveListener(ISchedulerListener* listener) {
    if (!IsBound()) return false;
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return false;
    listeners_.erase(it);
    return true;
}

CutSceneObject::ListenerIterator::ListenerIterator(const CutSceneObject& object) : listeners_(&object.listeners_) {
    SkipEmpty();
}

void CutSceneObject::ListenerIterator::SkipEmpty() {
    while (index_ < listeners_->size() && !(*listeners_)[index_]) ++index_;
}

void CutSceneObject::ListenerIterator::Next() {
    if (Valid()) ++index_;
    SkipEmpty();
}

// Listeners may remove themselves while told, so each walk goes over a copy.
#define CUT_FOR_EACH_LISTENER(call)                                    \
    do {                                                               \
        std::vector<ISchedulerListener*> copy = listeners_;            \
        for (ISchedulerListener* listener : copy)                      \
            if (listener) listener->call;                              \
    } while (0)

void CutSceneObject::NotifyStart(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnStart(this, frame)); }
void CutSceneObject::NotifyEnd(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnEnd(this, frame)); }
void CutSceneObject::NotifyBlockChange(std::uint64_t frame, std::int32_t block, std::int32_t instance) {
    CUT_FOR_EACH_LISTENER(OnBlockChange(this, frame, block, instance));
}
void CutSceneObject::NotifyUpdate(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnUpdate(this, frame)); }
void CutSceneObject::NotifyStop(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnStop(this, frame)); }
void CutSceneObject::NotifyMessage(void* sender, const void* message) {
    CUT_FOR_EACH_LISTENER(OnMessage(sender, message));
}
void CutSceneObject::NotifyDestroy() { CUT_FOR_EACH_LISTENER(OnDestroy(this)); }
void CutSceneObject::NotifyRelease() { CUT_FOR_EACH_LISTENER(OnRelease(this)); }

#undef CUT_FOR_EACH_LISTENER

std::int32_t CutSceneObject::NotifySelectNextBlock(std::int32_t proposed) {
    for (ListenerIterator it(*this); it.Valid(); it.Next()) {
        const std::int32_t answer = it.Current()->OnSelectNextBlock(this, proposed);
        if (answer != proposed) return answer;
    }
    return proposed;
}

bool CutSceneObject::NotifyQueryPause() {
    for (ListenerIterator it(*this); it.Valid(); it.Next())
        if (it.Current()->OnQueryPause(this)) return true;
    return false;
}

}  // namespace Varn::Kiva::Engine::Cut::CutScenePlayer
