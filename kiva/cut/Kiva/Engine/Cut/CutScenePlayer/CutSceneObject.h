// The handle of one running cutscene. This half holds the scheduler binding and the
// listeners the scheduler reports to (insertion order, no duplicates, not owned); the
// scheduler calls the Notify operations. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/ISchedulerListener.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class Scheduler;
}

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {

class CutSceneObject {
public:
    using ISchedulerListener = ::Varn::Kiva::Engine::Cut::Scheduler::ISchedulerListener;
    explicit CutSceneObject(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler = nullptr);
    virtual ~CutSceneObject();
    CutSceneObject(const CutSceneObject&) = delete;
    CutSceneObject& operator=(const CutSceneObject&) = delete;

    bool IsBound() const { return scheduler_ != nullptr; }
    ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* GetScheduler() const { return scheduler_; }
    // Binds or (null) unbinds; the scheduler then reports to this object.
    void Bind(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler);

    // Both false when unbound. Add: true when appended (not already held). Remove: true when
    // it was held; the order of the rest is kept.
    bool AddListener(ISchedulerListener* listener);
    bool RemoveListener(ISchedulerListener* listener);
    std::size_t ListenerCount() const { return listeners_.size(); }
    void StopNestedListeners() { listeners_.clear(); }

    void NotifyStart(std::uint64_t frame);
    void NotifyEnd(std::uint64_t frame);
    void NotifyBlockChange(std::uint64_t frame, std::int32_t block, std::int32_t instance);
    void NotifyUpdate(std::uint64_t frame);
    // The first listener answer that differs from `proposed`, else `proposed`.
    std::int32_t NotifySelectNextBlock(std::int32_t proposed);
    bool NotifyQueryPause();
    void NotifyStop(std::uint64_t frame);
    void NotifyMessage(void* sender, const void* message);
    void NotifyDestroy();
    void NotifyRelease();

    // A cursor over the listeners; empty entries are skipped.
    class ListenerIterator {
    public:
        explicit ListenerIterator(const CutSceneObject& object);
        bool Valid() const { return index_ < listeners_->size(); }
        ISchedulerListener* Current() const { return Valid() ? (*listeners_)[index_] : nullptr; }
        void Next();

    private:
        void SkipEmpty();
        const std::vector<ISchedulerListener*>* listeners_;
        std::size_t index_ = 0;
    };

private:
    ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler_;
    std::vector<ISchedulerListener*> listeners_;
};

}  // namespace Varn::Kiva::Engine::Cut::CutScenePlayer
