// Plays one schedule: walks the block graph and, within the current block, enters, updates,
// exits and releases clips at their start times on a tick clock, over tracks that switch
// clips on and off. Built by SchedulerFactory into one schedule block; driven once per frame
// by its owner (SetStatus, SetSpeed, Execute) and reporting through its cutscene object.
// Schedule time t = timer time - time base - held time. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Arena.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/Conditions.h>
#include <Kiva/Engine/Common/ISceneObject/IReferenceResource.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleRegister.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {
class CutSceneObject;
}

namespace Varn::Kiva::Engine::Cut::Scheduler {

class ActorBase;
class ActorFactory;
class ClipListenerHolderContainer;
class CutLeaf;
class CutSceneResourceData;
class ResourceReference;
class IScheduleActor;
class ScheduleBinary;
class ProxyActor;
class TrackContainer;
template <class T>
class RegistClassFactory;

enum SchedulerKind : std::uint8_t { kFullSchedule = 1, kMotionSchedule = 2, kActionSchedule = 3 };
enum ScheduleStatus : std::uint8_t { kStatusNone = 0, kReady = 1, kPlaying = 2, kPaused = 3, kEnded = 4 };
enum StopRequest : std::uint8_t { kNoStop = 0, kStop = 1, kSkip = 2, kStopAtBlock = 3 };

// Time in ticks, a pending offset and a speed (negative speeds store 0).
struct ScheduleTimer {
    std::int64_t time = 0;
    std::int32_t pendingOffset = 0;
    float speed = 1.0f;
    bool speedEnabled = true;
    float EffectiveSpeed() const { return speedEnabled ? speed : 1.0f; }
    std::int64_t Step() const;
    void Advance();
    void StepBack() { time -= Step(); }
};

// An intrusive list of clips {head; count}, appended at the tail.
class ClipList {
public:
    ClipBase* Head() const { return head_; }
    std::uint32_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    void Append(ClipBase* clip);
    void Remove(ClipBase* clip);
    void Clear();

private:
    ClipBase* head_ = nullptr;
    ClipBase* tail_ = nullptr;
    std::uint32_t count_ = 0;
};

// The scheduler is also its schedule's reference resource: the lookups are those of the
// reference resource it owns (0 or null without one); listeners cannot be added to it.
class Scheduler : public ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource,
                  public IClipResults,
                  public ::Varn::Kiva::Engine::Memory::Alternative::IHandleListener {
public:
    // Flags A.
    static constexpr std::uint8_t kLeafCreated = 1, kPlaybackOn = 2, kStarted = 4, kRanOut = 8, kSeekPending = 16,
                                  kRestartPending = 32, kNested = 64, kObjectFlag = 128;
    // Flags B.
    static constexpr std::uint8_t kWaitedLast = 1, kDueNotStarted = 2, kSeeking = 4, kEnding = 8, kResetting = 16,
                                  kSkipExtra = 32, kPostEffectCut = 64;
    static constexpr std::uint16_t kNoBlock = 0xFFFF;

    // `binary` is the opened view of the schedule (null: nothing can run); it is not owned
    // and must outlive the scheduler.
    Scheduler(const ScheduleBinary* binary, SchedulerKind kind, ActorFactory* actors,
              RegistClassFactory<IClip>* clips);
    ~Scheduler() override;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    using IReferenceResource = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResource;
    using IReferenceResourceListener = ::Varn::Kiva::Engine::Common::ISceneObject::IReferenceResourceListener;
    // Takes the reference resource (deleted with the scheduler; an earlier one is deleted now).
    void AdoptReferenceResource(IReferenceResource* owned);
    IReferenceResource* GetOwnedReferenceResource() const { return owned_; }
    std::int32_t GetResourceCount(std::uint32_t kind) override;
    std::int32_t GetReferenceCount() override;
    ResourceNode* GetReference(std::int32_t index) override;
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override;
    std::int32_t GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind, std::int32_t start) override;
    void AddReference(ResourceNode* node, std::int32_t position) override;
    void RemoveReference(ResourceNode* node) override;
    void ClearReferences() override;
    // Programming errors: they stop the program with a message naming the call.
    bool AddListener(IReferenceResourceListener* listener) override;
    bool RemoveListener(IReferenceResourceListener* listener) override;

    // The owner of the schedule block the factory allocates (freed with the scheduler).
    ScheduleArena& Arena() { return arena_; }
    void AdoptBlock(std::uint8_t* block, std::uint32_t size);
    // Build steps, in the factory's order. Each places its objects in the arena; false when
    // the arena refuses a placement.
    // The leaf for the "Effect" resource, when it names a resource and the effects engine
    // places one (flags A bit 0).
    void CreateEffectLeaf();
    bool BuildActors();
    bool BuildTracks(std::uint32_t trackSection);
    bool BuildClips(std::int32_t hour);

    void SetStatus(std::uint8_t status);
    void ApplyStatus();
    void Execute();
    void Reset();
    void Restart(std::int64_t time);
    void RequestStop() { Request(kStop, nullptr); }
    void RequestSkip() { Request(kSkip, nullptr); }
    void RequestStopAtBlock(const char* name) { Request(kStopAtBlock, name); }
    std::uint8_t GetStopRequest() const { return stopRequest_; }
    // Cancels a pending stop, skip or stop-at-block request.
    void ClearStopRequest() {
        stopRequest_ = kNoStop;
        stopBlock_[0] = '\0';
    }
    // Set by the skip selection clip: 2 makes a skip-or-stop request a skip.
    void SetSkipSelection(std::uint8_t selection) { skipSelection_ = selection; }
    std::uint8_t GetSkipSelection() const { return skipSelection_; }
    void SetObjectFlag(bool on) {
        if (on) flagsA_ |= kObjectFlag;
        else flagsA_ &= ~kObjectFlag;
    }
    void SetSkipExtra(bool on) {
        if (on) flagsB_ |= kSkipExtra;
        else flagsB_ &= ~kSkipExtra;
    }
    void EndAll();
    void EndClipsFor(const void* object);

    void SetSpeed(float speed) { timer_.speed = speed < 0.0f ? 0.0f : speed; }
    float GetEffectiveSpeed() const { return timer_.EffectiveSpeed(); }
    void SetPendingOffset(std::int32_t ticks) { timer_.pendingOffset = ticks; }
    std::int64_t GetTimerTime() const { return timer_.time; }
    void SetTimerTime(std::int64_t time) { timer_.time = time; }
    std::int64_t GetScheduleTime() const { return timer_.time - timeBase_ - heldTime_; }
    std::int64_t GetHeldTime() const { return heldTime_; }
    std::uint64_t GetFrame() const;
    virtual void SetTimeBase(std::int64_t time) { timeBase_ = time - heldTime_; }

    std::uint8_t GetStatus() const { return status_; }
    SchedulerKind GetKind() const { return kind_; }
    std::uint8_t GetFlagsA() const { return flagsA_; }
    void MarkNested() { flagsA_ |= kNested; }  // a schedule run by a clip or actor of another
    std::uint8_t GetFlagsB() const { return flagsB_; }
    void SetPostEffectCutMode(bool on) {
        if (on) flagsB_ |= kPostEffectCut;
        else flagsB_ &= ~kPostEffectCut;
    }
    std::uint16_t GetCurrentBlockIndex() const { return instance_ < 0 ? kNoBlock : blockIndex_; }
    std::int32_t GetCurrentInstance() const { return instance_; }
    // "" for kNoBlock or no such block; the text stays valid until the next call on this thread.
    const char* GetBlockName(std::uint16_t index) const;
    void SetForcedBlock(const char* name);                // none when no block has that name
    bool IsBlockTimeUp() const;
    // True without a schedule, and once the schedule has run to its end (its clips hear it
    // while they exit at the end).
    bool IsFinished() const { return !binary_ || (flagsA_ & kRanOut) || (flagsB_ & kEnding); }
    virtual bool IsBlockEnd(std::uint16_t block);
    virtual void AddWaitingClip(ClipBase* clip) { waiting_.Append(clip); }

    // Clips by clip index (null outside the container or for an empty slot).
    ClipBase* GetClip(std::int32_t clipIndex) const;
    std::uint32_t GetClipCount() const { return clipCount_; }
    bool FindResult(std::int16_t clipIndex, std::int16_t* value, const char** text) const override;
    std::int32_t GetClipTypeIndex(const char* name) const;
    const ClipList& ActiveClips() const { return active_; }
    const ClipList& WaitingClips() const { return waiting_; }
    bool IsEntered(std::int32_t clipIndex) const;

    // Actors by index (null outside the container or for an empty slot).
    IScheduleActor* GetActor(std::int32_t index) const;
    std::uint32_t GetActorCount() const { return actorCount_; }
    bool IsActorUsable(std::int32_t index) const;  // no actor counts as usable
    IScheduleActor* FindAddressableActor(std::uint32_t id) const;
    // The actor an effect names by its four bytes e: with bit 30 set, in a full schedule whose
    // actor 0 is addressable, the actor addressable by id (e >> 12) & 0x3FFFF; else actor e & 0xFFF.
    IScheduleActor* ResolveEffectActor(std::uint32_t e) const;
    // Puts an actor on the deferred-binding list, flushed at the next reset or EndAll.
    void DeferRelease(ActorBase* actor);
    // Binds the proxy to the engine actor the game's proxy binder (the scheduler parameter's)
    // answers for it; true when it answered one, false without a binder or an answer.
    bool BindProxy(ProxyActor* proxy);

    TrackContainer* GetTracks() const { return tracks_; }
    // The reference placed first in the schedule block (destroyed with the scheduler).
    void SetResourceReference(ResourceReference* reference) { reference_ = reference; }
    ResourceReference* GetResourceReference() const { return reference_; }
    CutLeaf* GetEffectLeaf() const { return leaf_; }
    ScheduleRegister& GetRegister() { return register_; }
    ActorFactory* GetActorFactory() const { return actorFactory_; }
    RegistClassFactory<IClip>* GetClipFactory() const { return clipFactory_; }
    const ScheduleBinary* GetBinary() const { return binary_; }
    std::int32_t GetHour() const { return hour_; }

    // The holders clips find their listeners in (not owned; null: none).
    void SetClipListenerHolders(const ClipListenerHolderContainer* holders) { holders_ = holders; }
    const ClipListenerHolderContainer* GetClipListenerHolders() const { return holders_; }

    void SetOwner(CutScenePlayer::CutSceneObject* owner) { owner_ = owner; }
    CutScenePlayer::CutSceneObject* GetOwner() const { return owner_; }

    // The schedule's placement in the world, read by clips that place actors relative to it.
    void SetOriginRotation(const ::Varn::Kiva::Engine::Math::Quaternion& rotation) { originRotation_ = rotation; }
    void SetOriginPosition(const ::Varn::Kiva::Engine::Math::Vector& position) { originPosition_ = position; }
    // Translation from row 3, rotation from the upper 3 x 3.
    void SetOriginMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& matrix);
    void GetOriginMatrix(::Varn::Kiva::Engine::Math::Matrix44& out) const;
    const ::Varn::Kiva::Engine::Math::Quaternion& GetOriginRotation() const { return originRotation_; }
    const ::Varn::Kiva::Engine::Math::Vector& GetOriginPosition() const { return originPosition_; }

    // A pointer word the game keeps with the schedule.
    void SetUserData(void* data) { userData_ = data; }
    void* GetUserData() const { return userData_; }
    // The node's tables of a full schedule (null for the others); not owned.
    void SetResourceData(CutSceneResourceData* data) { resourceData_ = data; }
    CutSceneResourceData* GetResourceData() const { return resourceData_; }

    // Whether the block instance (>= 0) has at least one connection.
    bool HasConnections(std::int32_t instance) const;
    // The block record reached at schedule time t from instance 0 along first connections;
    // null beyond the last one (or a cycle walked once).
    const std::uint8_t* GetBlockAtTime(std::int64_t t) const;
    // Restore or Suspend on every active clip in state 1 or 2 not forced to end.
    void RestoreClips();
    void SuspendClips();

    // Nested schedules: each reaches the active schedule clips with a nested scheduler.
    void SetNestedSetting(std::uint16_t value);
    std::uint16_t GetNestedSetting() const { return nestedSetting_; }
    void SetClipFilter(std::uint16_t filter);
    std::uint16_t GetClipFilter() const { return clipFilter_; }
    void SetClipPlayback(bool on);
    // A look-ahead of `ticks` for the active schedule clips (each may announce its end early).
    void PassValue(std::int32_t ticks);
    void PauseClips();
    void ResumeClips();

    // Re-points every clip, actor and track at its record after the binary moved.
    void RebindRecords();
    // Follows moves of the binary's block (until the scheduler is destroyed).
    void ListenTo(::Varn::Kiva::Engine::Memory::Alternative::IHandle* block);
    // The movable block holding the binary (the node's), or null for a scheduler over loose bytes.
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* GetDataBlock() const { return block_; }
    // Records move with the block whichever of its listeners is told first.
    void OnHandleMoved(::Varn::Kiva::Engine::Memory::Alternative::IHandle* handle, std::uint32_t userValue,
                       std::int32_t delta) override;
    void OnHandleReleased(::Varn::Kiva::Engine::Memory::Alternative::IHandle*, std::uint32_t) override {}

protected:
    // The light schedules' forms. A light schedule never leaves its block: reaching the
    // block's length sets kRanOut and keeps the held time.
    bool LightBlockEnd(std::uint16_t block);
    void LightTimeBase() { timeBase_ = -heldTime_; }
    // The clip joins the active list already told to end, so the next update exits it.
    void EndWaitingClipNow(ClipBase* clip) {
        active_.Append(clip);
        clip->SetForceEnd(true);
    }

private:
    void Request(std::uint8_t request, const char* name);
    void ApplyRequest(std::uint8_t request);
    bool Update();
    void UpdateActiveClips(ClipParameter& parameter);
    void ExecuteClips(std::int64_t t);
    void Seek(std::int64_t time);
    void SetBlockInstance(std::int32_t instance);
    void GoToBlock(std::int32_t instance);
    void GoToNextBlock();
    std::int32_t ChooseNext(std::int32_t instance);
    void EndClips(ClipList& list);
    void ExitAndRelease(ClipBase* clip, ClipParameter& parameter);
    bool Finished(const ClipBase* clip) const;
    void ClearMarks();
    void FlushDeferred();
    void ForceUnbind(ClipParameter& parameter);
    const std::uint8_t* CurrentBlock(std::size_t* length = nullptr) const;
    std::int64_t FrameStep() const { return timer_.Step(); }
    void NotifyOwnerUpdate();

    const ScheduleBinary* binary_;
    SchedulerKind kind_;
    ActorFactory* actorFactory_;
    RegistClassFactory<IClip>* clipFactory_;
    const ClipListenerHolderContainer* holders_ = nullptr;
    ScheduleArena arena_;
    bool ownsBlock_ = false;

    ClipBase** allClips_ = nullptr;  // by running clip index, in block and record order
    std::uint32_t clipCount_ = 0;
    ClipBase** order_ = nullptr;      // the current block's clips in record order
    std::uint32_t orderCount_ = 0;
    std::uint8_t* entered_ = nullptr;  // one mark per clip
    ClipList active_, waiting_;
    ActorBase** actors_ = nullptr;
    std::uint32_t actorCount_ = 0;
    TrackContainer* tracks_ = nullptr;
    ResourceReference* reference_ = nullptr;
    IReferenceResource* owned_ = nullptr;
    CutLeaf* leaf_ = nullptr;

    ::Varn::Kiva::Engine::Math::Quaternion originRotation_;
    ::Varn::Kiva::Engine::Math::Vector originPosition_{0.0f, 0.0f, 0.0f, 1.0f};
    void* userData_ = nullptr;
    CutSceneResourceData* resourceData_ = nullptr;
    std::uint16_t nestedSetting_ = 0;
    std::uint8_t requested_ = kStatusNone;
    std::uint8_t status_ = kReady;
    std::uint8_t flagsA_ = kPlaybackOn | kSeekPending;
    std::uint8_t flagsB_ = kPostEffectCut;
    std::uint16_t blockIndex_ = kNoBlock;
    std::uint16_t forcedBlock_ = kNoBlock;
    std::int16_t nextClip_ = 0;
    std::uint16_t clipFilter_ = 0;
    std::int64_t timeBase_ = 0;
    std::int64_t heldTime_ = 0;
    std::int32_t instance_ = -1;
    CutScenePlayer::CutSceneObject* owner_ = nullptr;
    std::uint8_t stopRequest_ = kNoStop;
    std::uint8_t skipSelection_ = 0;
    char stopBlock_[17] = {};
    ScheduleTimer timer_;
    ScheduleRegister register_;
    std::int32_t hour_ = -1;
    std::vector<ActorBase*> deferred_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::HandleListenerElement* registration_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
