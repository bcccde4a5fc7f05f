// The handle of one running cutscene. This half holds the scheduler binding and the
// listeners the scheduler reports to (insertion order, no duplicates, not owned); the
// scheduler calls the Notify operations. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Scheduler/ISchedulerListener.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {
class CutSceneResourceData;
class ScheduleRegister;
class Scheduler;

// The game's view of a running cutscene: its resources first.
class ICutSceneObject : public ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource {};
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {

class CutSceneObject : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                       public ::Varn::Kiva::Engine::Cut::Scheduler::ICutSceneObject {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using IReferenceResourceListener = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
    using ISchedulerListener = ::Varn::Kiva::Engine::Cut::Scheduler::ISchedulerListener;
    explicit CutSceneObject(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler = nullptr);
    // Tells the cutscene player, which reports an object it still holds.
    ~CutSceneObject() override;
    CutSceneObject(const CutSceneObject&) = delete;
    CutSceneObject& operator=(const CutSceneObject&) = delete;

    bool IsBound() const { return scheduler_ != nullptr; }

    // The game's controls. Unbound, each does nothing and answers 0, false, "", 1.0 for the
    // speed or 1000 for the scaled ticks per frame.
    void Play();
    void Pause();
    void Stop();
    void PlayBlock(const char* name);
    // Status 4 with flag bit 0 also ends every active and waiting clip at once.
    void SetStatus(std::int32_t status, std::uint32_t flags);
    std::int32_t GetStatus() const;
    bool IsPlaying() const { return GetStatus() == 2; }
    std::uint32_t GetTimeBase() const;
    void SetTimeBase(std::int32_t ticks);
    // Ticks per frame of every cutscene = 300,000 / fps, truncated. A rate that would make it
    // 0, negative or infinite (fps <= 0, above 300,000, not a number) changes nothing, logs at
    // level 2 and answers the current value.
    std::int32_t SetFrameRate(float fps);
    float GetFrameRate() const;
    void SetSpeed(float speed) { speed_ = speed; }
    float GetSpeed() const { return IsBound() ? speed_ : 1.0f; }
    std::int32_t GetScaledTicksPerFrame() const;
    bool HasWaitingClips() const;
    std::int32_t GetTimerFrame() const;
    std::int32_t GetTicksPerFrame() const;
    std::int32_t GetTicksPerSecond() const { return IsBound() ? 300000 : 0; }
    std::int64_t GetTimerTicks() const;
    std::int64_t GetHeldTicks() const;
    std::int64_t GetPlayTicks() const { return GetTimerTicks() - GetHeldTicks(); }
    // The schedule's name (its resource node's, at most 15 characters); "" unbound.
    const char* GetScheduleName() const { return IsBound() ? scheduleName_.chars : ""; }
    void SetScheduleName(const char* name) { scheduleName_ = ::FixedName::fromText(name != nullptr ? name : ""); }
    // The schedule's time runs with the frames: no clip holds it waiting.
    bool IsSynced() const { return IsBound() && !HasWaitingClips(); }
    const char* GetBlockName(std::uint16_t index) const;
    const char* GetCurrentBlockName() const;
    std::int32_t GetCurrentBlockIndex() const;
    void RequestStopAtBlock(const char* name);
    void RequestStop();
    void RequestSkip();
    bool HasStopRequest() const;
    bool GetSkipFlag() const;
    // With skip selection 2 a skip (flags B bit 5 = flag), else a stop.
    void RequestSkipOrStop(bool flag);
    bool GetObjectFlag() const;
    void SetObjectFlag(bool on);
    // The scheduler's resources, forwarded (0 or null unbound); the changes under the
    // player's lock. Resource listeners are not supported: adding or removing one stops
    // the program.
    std::int32_t GetResourceCount(std::uint32_t kind) override;
    std::int32_t GetReferenceCount() override;
    ResourceNode* GetReference(std::int32_t index) override;
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override;
    void AddReference(ResourceNode* node, std::int32_t position) override;
    void RemoveReference(ResourceNode* node) override;
    void ClearReferences() override;
    bool AddListener(IReferenceResourceListener* listener) override;
    bool RemoveListener(IReferenceResourceListener* listener) override;

    ::Varn::Kiva::Engine::Cut::Scheduler::CutSceneResourceData* GetResourceData() const;
    void SetResourceDataPointer(void* pointer);
    void Reset();  // under the lock
    bool HasConnections(std::int32_t instance) const;
    const std::uint8_t* GetBlockAtTime(std::int64_t time) const;
    // Any of the mask's bits in the high byte of the nested-schedule setting.
    bool TestControlFlags(std::uint8_t mask) const;
    void SetClipFilter(std::uint16_t filter);
    ::Varn::Kiva::Engine::Cut::Scheduler::ScheduleRegister* GetScheduleRegister() const;
    void* GetUserData() const;
    void SetUserData(void* data);
    bool GetStateFlag6() const;
    void RestoreClips();  // under the lock
    void SuspendClips();  // under the lock
    // Under the lock: function(scheduler, user word) when function is not null.
    using LockedCall = void (*)(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler, void* user);
    void CallLocked(LockedCall function, void* user);
    // The origin operations take the lock; unbound the matrix is the identity.
    Matrix44 GetOriginMatrix() const;
    void SetOriginMatrix(const Matrix44& matrix);
    void SetOriginRotation(const Quaternion& rotation);
    void SetOriginPosition(const Vector& position);
    // Under the lock: the actor whose index is that of `actorName` in the schedule's actor
    // type table is bound to `object` when it is a proxy; nothing otherwise.
    void BindActor(::Varn::Kiva::Engine::Common::ISceneObject::IActor* object, const char* actorName);
    // The name of the schedule's resource node; empty when unbound or without a node.
    ::FixedName GetResourceName() const;

    ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* GetScheduler() const { return scheduler_; }
    // Binds or (null) unbinds; the scheduler then reports to this object.
    void Bind(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler);

    // Both false when unbound, both under the player's lock. Add: true when appended (not
    // already held). Remove: true when it was held here (the order of the rest is kept); it
    // is also removed from the objects of the schedule's nested schedules.
    bool AddListener(ISchedulerListener* listener);
    bool RemoveListener(ISchedulerListener* listener);
    std::size_t ListenerCount() const { return listeners_.size(); }
    bool HasListener(const ISchedulerListener* listener) const;
    // Empties the listeners here and, when bound, in the nested schedules' objects.
    void StopNestedListeners();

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
    float speed_ = 1.0f;
    ::FixedName scheduleName_{};
};

}  // namespace Varn::Kiva::Engine::Cut::CutScenePlayer
