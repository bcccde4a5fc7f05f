/*
 * Forwards the game's calls on one cutscene to its scheduler and relays the scheduler's events to
 * the registered listeners. Calls that need the scheduler test IsBound first and fall back to a
 * neutral answer, so a handle may exist before or after its schedule does. Changes to references,
 * clips and the origin, and adding or removing a listener, run under the player's lock; status,
 * timing and stop or skip requests go straight through. Listener removal and clearing also descend
 * into the objects of nested schedules.
 */
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>

#include <Kiva/Engine/Cut/CutScenePlayer/CutScenePlayer.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceData.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <plat/os/Process.h>

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace Varn::Kiva::Engine::Cut::CutScenePlayer {

CutSceneObject::CutSceneObject(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler) : scheduler_(scheduler) {
    listeners_.reserve(8);
}

// PeekInstance may answer null, so an object that outlives the player is destroyed without a
// report. Neither the listeners nor the scheduler are called from here.
CutSceneObject::~CutSceneObject() {
    if (CutScenePlayer* player = CutScenePlayer::PeekInstance()) player->OnObjectDestroyed(this);
}

namespace {

// Holds the player's lock for one scope, or does nothing when there is no player. The player is
// looked up once and kept, so Leave goes to the same lock as Enter. RemoveListener takes it again
// for nested objects while still holding it, so the lock has to allow re-entry by its own thread.
class PlayerLock {
public:
    PlayerLock() : player_(CutScenePlayer::PeekInstance()) {
        if (player_) player_->Lock().Enter();
    }
    ~PlayerLock() {
        if (player_) player_->Lock().Leave();
    }
    PlayerLock(const PlayerLock&) = delete;
    PlayerLock& operator=(const PlayerLock&) = delete;

private:
    CutScenePlayer* player_;
};

// Each "ScheduleActor" of the schedule with the object of the schedule it runs.
template <class Visit>
void ForEachNestedObject(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler& scheduler, Visit visit) {
    // Covers one level. Deeper schedules are reached because the visitors repeat their operation
    // on the nested object, which then walks its own schedule.
    for (::Varn::Kiva::Engine::Cut::Scheduler::ActorIterator it(scheduler, "ScheduleActor"); it.Valid(); it.Next()) {
        if (it.Current())
            if (CutSceneObject* nested = it.Current()->GetNestedObject()) visit(*nested);
    }
}

}  // namespace

// Swaps the pointer and nothing else: listeners, speed and schedule name carry over to the new
// scheduler.
void CutSceneObject::Bind(::Varn::Kiva::Engine::Cut::Scheduler::Scheduler* scheduler) { scheduler_ = scheduler; }

namespace S = ::Varn::Kiva::Engine::Cut::Scheduler;

void CutSceneObject::Play() { SetStatus(S::kPlaying, 0); }
void CutSceneObject::Pause() { SetStatus(S::kPaused, 0); }
// With flags 0 this does not call EndAll; SetStatus(S::kEnded, 1) does.
void CutSceneObject::Stop() { SetStatus(S::kEnded, 0); }

void CutSceneObject::PlayBlock(const char* name) {
    if (!IsBound()) return;
    Play();
    scheduler_->SetForcedBlock(name);
}

void CutSceneObject::SetStatus(std::int32_t status, std::uint32_t flags) {
    if (!IsBound()) return;
    // The scheduler receives the low byte while the test below compares the full value, so status
    // has to lie within 0 to 255.
    scheduler_->SetStatus(static_cast<std::uint8_t>(status));
    if (status == S::kEnded && (flags & 1)) scheduler_->EndAll();
}

std::int32_t CutSceneObject::GetStatus() const { return IsBound() ? scheduler_->GetStatus() : 0; }

std::uint32_t CutSceneObject::GetTimeBase() const {
    // Timer time less the schedule's own time and the time held: 12,000 - 9,000 - 1,000 gives
    // 2,000. The result is cut to 32 unsigned bits, so a negative difference would read as a very
    // large number.
    return IsBound() ? static_cast<std::uint32_t>(scheduler_->GetTimerTime() - scheduler_->GetScheduleTime() -
                                                  scheduler_->GetHeldTime())
                     : 0;
}

void CutSceneObject::SetTimeBase(std::int32_t ticks) {
    if (IsBound()) scheduler_->SetTimeBase(ticks);
}

std::int32_t CutSceneObject::SetFrameRate(float fps) {
    if (!IsBound()) return 0;
    // Written so that a NaN also fails.
    if (!(fps > 0.0f && fps <= 300000.0f)) {
        char line[128];
        std::snprintf(line, sizeof line, "[WARNING] CutSceneObject::SetFrameRate: rate %g ignored\n",
                      static_cast<double>(fps));
        EngineLog(line, 2);
        return S::GetTicksPerFrame();
    }
    // 60 fps gives 5,000 ticks and 29.97 gives 10,010. At the upper limit of 300,000 fps the
    // result is 1; anything higher would truncate to 0, by which GetFrameRate and GetTimerFrame
    // would then divide.
    S::SetTicksPerFrame(static_cast<std::int32_t>(300000.0f / fps));
    return S::GetTicksPerFrame();
}

// Computed back from the truncated ticks, so it can differ from the rate that was set: 70,000 fps
// is stored as 4 ticks and reads back as 75,000.
float CutSceneObject::GetFrameRate() const {
    return IsBound() ? 300000.0f / static_cast<float>(S::GetTicksPerFrame()) : 0.0f;
}

std::int32_t CutSceneObject::GetScaledTicksPerFrame() const {
    if (!IsBound()) return 1000;
    // Uses the scheduler's effective speed, not the speed_ that SetSpeed stores here. At 5,000
    // ticks and speed 0.5 the answer is 2,500; fractions are dropped.
    return static_cast<std::int32_t>(static_cast<double>(S::GetTicksPerFrame()) * scheduler_->GetEffectiveSpeed());
}

bool CutSceneObject::HasWaitingClips() const { return IsBound() && !scheduler_->WaitingClips().Empty(); }
// Counts whole frames at the current rate, so a new frame rate renumbers the same moment: 60,000
// ticks is frame 12 at 5,000 ticks per frame and frame 6 at 10,000.
std::int32_t CutSceneObject::GetTimerFrame() const {
    return IsBound() ? static_cast<std::int32_t>(scheduler_->GetTimerTime() / S::GetTicksPerFrame()) : 0;
}
std::int32_t CutSceneObject::GetTicksPerFrame() const { return IsBound() ? S::GetTicksPerFrame() : 0; }
std::int64_t CutSceneObject::GetTimerTicks() const { return IsBound() ? scheduler_->GetTimerTime() : 0; }
std::int64_t CutSceneObject::GetHeldTicks() const { return IsBound() ? scheduler_->GetHeldTime() : 0; }

const char* CutSceneObject::GetBlockName(std::uint16_t index) const {
    return IsBound() ? scheduler_->GetBlockName(index) : "";
}
const char* CutSceneObject::GetCurrentBlockName() const {
    return IsBound() ? scheduler_->GetBlockName(scheduler_->GetCurrentBlockIndex()) : "";
}
std::int32_t CutSceneObject::GetCurrentBlockIndex() const {
    return IsBound() ? scheduler_->GetCurrentBlockIndex() : 0;
}

void CutSceneObject::RequestStopAtBlock(const char* name) {
    if (IsBound()) scheduler_->RequestStopAtBlock(name);
}
void CutSceneObject::RequestStop() {
    if (IsBound()) scheduler_->RequestStop();
}
void CutSceneObject::RequestSkip() {
    if (IsBound()) scheduler_->RequestSkip();
}
bool CutSceneObject::HasStopRequest() const { return IsBound() && scheduler_->GetStopRequest() != S::kNoStop; }
bool CutSceneObject::GetSkipFlag() const {
    return IsBound() && (scheduler_->GetFlagsB() & S::Scheduler::kSkipExtra) != 0;
}

// The flag matters on the skip branch alone; when the call turns into a stop it is ignored.
void CutSceneObject::RequestSkipOrStop(bool flag) {
    if (!IsBound()) return;
    if (scheduler_->GetSkipSelection() == 2) {
        scheduler_->RequestSkip();
        scheduler_->SetSkipExtra(flag);
    } else {
        scheduler_->RequestStop();
    }
}

bool CutSceneObject::GetObjectFlag() const {
    return IsBound() && (scheduler_->GetFlagsA() & S::Scheduler::kObjectFlag) != 0;
}

void CutSceneObject::SetObjectFlag(bool on) {
    if (IsBound()) scheduler_->SetObjectFlag(on);
}

bool CutSceneObject::HasListener(const ISchedulerListener* listener) const {
    return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

// Listeners are dropped without being told. The list here is emptied even when unbound, but nested
// objects can be reached only through a scheduler.
void CutSceneObject::StopNestedListeners() {
    listeners_.clear();
    if (IsBound()) ForEachNestedObject(*scheduler_, [](CutSceneObject& nested) { nested.StopNestedListeners(); });
}

bool CutSceneObject::AddListener(ISchedulerListener* listener) {
    if (!IsBound() || !listener) return false;
    PlayerLock lock;
    // Searched inside the lock so that the test and the append form one step; this keeps the list
    // free of duplicates, which RemoveListener relies on when it erases a single entry.
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return false;
    listeners_.push_back(listener);
    return true;
}

bool CutSceneObject::RemoveListener(ISchedulerListener* listener) {
    if (!IsBound()) return false;
    PlayerLock lock;
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    // Noted before the erase, which invalidates the iterator. The answer covers this object's list
    // alone: a listener held just by a nested object is removed there, yet the result is false.
    const bool found = it != listeners_.end();
    if (found) listeners_.erase(it);
    ForEachNestedObject(*scheduler_, [listener](CutSceneObject& nested) { nested.RemoveListener(listener); });
    return found;
}

// Points at the object's own list, so the object must outlive the cursor. Skipping at once means
// that Valid implies a non-null Current, which the Notify loops below rely on when they call
// through it untested.
CutSceneObject::ListenerIterator::ListenerIterator(const CutSceneObject& object) : listeners_(&object.listeners_) {
    SkipEmpty();
}

void CutSceneObject::ListenerIterator::SkipEmpty() {
    while (index_ < listeners_->size() && !(*listeners_)[index_]) ++index_;
}

// Restores the same condition after each step: with entries A, null, B it goes from index 0
// straight to 2. At the end it stays put.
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

// The copy is fixed when the walk begins: a listener added meanwhile is first told at the next
// event, and one removed meanwhile is still called if its turn has not come, so it must stay alive
// until the walk is over.
void CutSceneObject::NotifyStart(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnStart(this, frame)); }
void CutSceneObject::NotifyEnd(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnEnd(this, frame)); }
void CutSceneObject::NotifyBlockChange(std::uint64_t frame, std::int32_t block, std::int32_t instance) {
    CUT_FOR_EACH_LISTENER(OnBlockChange(this, frame, block, instance));
}
void CutSceneObject::NotifyUpdate(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnUpdate(this, frame)); }
void CutSceneObject::NotifyStop(std::uint64_t frame) { CUT_FOR_EACH_LISTENER(OnStop(this, frame)); }
// Passes on the given sender, where the other events pass this object.
void CutSceneObject::NotifyMessage(void* sender, const void* message) {
    CUT_FOR_EACH_LISTENER(OnMessage(sender, message));
}
void CutSceneObject::NotifyDestroy() { CUT_FOR_EACH_LISTENER(OnDestroy(this)); }
void CutSceneObject::NotifyRelease() { CUT_FOR_EACH_LISTENER(OnRelease(this)); }

#undef CUT_FOR_EACH_LISTENER

// Listeners are asked in insertion order, each with the original proposal. With 3 proposed and
// answers 3, 5 and 7 waiting, the result is 5 and the third listener is not asked.
std::int32_t CutSceneObject::NotifySelectNextBlock(std::int32_t proposed) {
    for (ListenerIterator it(*this); it.Valid(); it.Next()) {
        const std::int32_t answer = it.Current()->OnSelectNextBlock(this, proposed);
        if (answer != proposed) return answer;
    }
    return proposed;
}

// The first listener to answer true settles it and later ones are not asked, so a listener cannot
// count on seeing every query. Without listeners the answer is false.
bool CutSceneObject::NotifyQueryPause() {
    for (ListenerIterator it(*this); it.Valid(); it.Next())
        if (it.Current()->OnQueryPause(this)) return true;
    return false;
}

std::int32_t CutSceneObject::GetResourceCount(std::uint32_t kind) {
    return IsBound() ? scheduler_->GetResourceCount(kind) : 0;
}
std::int32_t CutSceneObject::GetReferenceCount() { return IsBound() ? scheduler_->GetReferenceCount() : 0; }
CutSceneObject::ResourceNode* CutSceneObject::GetReference(std::int32_t index) {
    return IsBound() ? scheduler_->GetReference(index) : nullptr;
}
CutSceneObject::ResourceNode* CutSceneObject::FindResource(std::uint32_t kind, const ::FixedName& name) {
    return IsBound() ? scheduler_->FindResource(kind, name) : nullptr;
}
std::int32_t CutSceneObject::GetResources(ResourceNode** out, std::int32_t max, std::uint32_t kind,
                                          std::int32_t start) {
    return IsBound() ? scheduler_->GetResources(out, max, kind, start) : 0;
}
void CutSceneObject::AddReference(ResourceNode* node, std::int32_t position) {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->AddReference(node, position);
}
void CutSceneObject::RemoveReference(ResourceNode* node) {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->RemoveReference(node);
}
void CutSceneObject::ClearReferences() {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->ClearReferences();
}
// The listener's pointer type selects this overload over the scheduler one. It has no return
// statement, so it depends on plat::os::fatal not coming back.
bool CutSceneObject::AddListener(IReferenceResourceListener*) {
    plat::os::fatal("[CutSceneObject] AddListener of a resource listener is not supported on cutscene objects");
}
bool CutSceneObject::RemoveListener(IReferenceResourceListener*) {
    plat::os::fatal("[CutSceneObject] RemoveListener of a resource listener is not supported on cutscene objects");
}

S::CutSceneResourceData* CutSceneObject::GetResourceData() const {
    return IsBound() ? scheduler_->GetResourceData() : nullptr;
}
void CutSceneObject::SetResourceDataPointer(void* pointer) {
    // Without resource data the pointer is silently dropped, so it has to be set once that data
    // exists.
    if (IsBound() && scheduler_->GetResourceData()) scheduler_->GetResourceData()->SetUserPointer(pointer);
}
void CutSceneObject::Reset() {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->Reset();
}
bool CutSceneObject::HasConnections(std::int32_t instance) const {
    return IsBound() && scheduler_->HasConnections(instance);
}
const std::uint8_t* CutSceneObject::GetBlockAtTime(std::int64_t time) const {
    return IsBound() ? scheduler_->GetBlockAtTime(time) : nullptr;
}
bool CutSceneObject::TestControlFlags(std::uint8_t mask) const {
    // With a setting of 0x0500 the high byte is 0x05: mask 0x04 answers true, mask 0x02 false, and
    // mask 0 is false for every setting.
    return IsBound() && ((scheduler_->GetNestedSetting() >> 8) & mask) != 0;
}
void CutSceneObject::SetClipFilter(std::uint16_t filter) {
    if (IsBound()) scheduler_->SetClipFilter(filter);
}
// The register belongs to the scheduler bound at the time; a later Bind does not update pointers
// already handed out.
S::ScheduleRegister* CutSceneObject::GetScheduleRegister() const {
    return IsBound() ? &scheduler_->GetRegister() : nullptr;
}
void* CutSceneObject::GetUserData() const { return IsBound() ? scheduler_->GetUserData() : nullptr; }
void CutSceneObject::SetUserData(void* data) {
    if (IsBound()) scheduler_->SetUserData(data);
}
// Tests kNested in flags A.
bool CutSceneObject::GetStateFlag6() const {
    return IsBound() && (scheduler_->GetFlagsA() & S::Scheduler::kNested) != 0;
}
void CutSceneObject::RestoreClips() {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->RestoreClips();
}
void CutSceneObject::SuspendClips() {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->SuspendClips();
}
// The function runs before this returns and with the lock held throughout, so several scheduler
// changes can be made as one step. Unbound it is not called at all, so it must not be the sole
// place where the user word is released.
void CutSceneObject::CallLocked(LockedCall function, void* user) {
    if (!IsBound()) return;
    PlayerLock lock;
    if (function) function(scheduler_, user);
}
CutSceneObject::Matrix44 CutSceneObject::GetOriginMatrix() const {
    Matrix44 out;
    // Set before the bound test so that the early return already carries the identity.
    out.setIdentity();
    if (!IsBound()) return out;
    PlayerLock lock;
    scheduler_->GetOriginMatrix(out);
    return out;
}
void CutSceneObject::SetOriginMatrix(const Matrix44& matrix) {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->SetOriginMatrix(matrix);
}
// Calling this and then SetOriginPosition releases the lock in between; a change that has to
// appear whole belongs in SetOriginMatrix or CallLocked.
void CutSceneObject::SetOriginRotation(const Quaternion& rotation) {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->SetOriginRotation(rotation);
}
void CutSceneObject::SetOriginPosition(const Vector& position) {
    if (!IsBound()) return;
    PlayerLock lock;
    scheduler_->SetOriginPosition(position);
}

void CutSceneObject::BindActor(::Varn::Kiva::Engine::Common::ISceneObject::IActor* object, const char* actorName) {
    if (!IsBound() || !actorName) return;
    PlayerLock lock;
    const ::Varn::Kiva::Engine::Cut::Scheduler::ScheduleBinary* binary = scheduler_->GetBinary();
    if (!binary) return;
    std::int32_t index = -1;
    // The first exact, case-sensitive match wins, and its place in the type table serves as the
    // actor index: with "Camera" and "Hero" in the table, "Hero" leads to GetActor(1). This needs
    // both to keep the same order.
    for (std::uint32_t i = 0; i < binary->ActorTypeCount(); ++i) {
        const char* name = binary->ActorTypeName(i);
        if (name && std::strcmp(name, actorName) == 0) {
            index = static_cast<std::int32_t>(i);
            break;
        }
    }
    if (index < 0) return;
    // A missing actor, one of another class and one that is not a proxy all end as a null proxy,
    // so the call does nothing. A null object is still passed on to a proxy.
    auto* actor = dynamic_cast<::Varn::Kiva::Engine::Cut::Scheduler::ActorBase*>(scheduler_->GetActor(index));
    if (::Varn::Kiva::Engine::Cut::Scheduler::ProxyActor* proxy = actor ? actor->AsProxy() : nullptr)
        proxy->BindEngineActor(object);
}

::FixedName CutSceneObject::GetResourceName() const {
    ::FixedName name{};
    if (!IsBound()) return name;
    ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference* reference = scheduler_->GetResourceReference();
    // Read from the resource node on each call, unlike GetScheduleName, which answers the copy
    // stored by SetScheduleName.
    const auto* node = reference ? reference->GetResourceNode() : nullptr;
    const char* text = node ? node->GetName() : nullptr;
    // strncpy adds no terminator when the text fills the count; the last byte stays 0 because name
    // starts zeroed and the count stops one short.
    if (text) std::strncpy(name.chars, text, sizeof name.chars - 1);
    return name;
}

}  // namespace Varn::Kiva::Engine::Cut::CutScenePlayer
