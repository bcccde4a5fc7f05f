/*
 * Runs the life of one effect: it builds a tree of units from a leaf's data, takes play, time,
 * matrix and actor requests, and tears everything down again. The effect hangs in its parent's
 * child list and in the lists of its context, and play, stop, suspend and resume pass down to the
 * children. Requests are mostly refused once the effect is no longer alive. State and visibility
 * are kept in several copies: requests write the pending one, and BeginFrame_ moves it into the
 * current frame. Release only queues the removal, while TearDown_ does the real destruction in a
 * fixed order.
 */
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Vfx/Common/Camera/Camera.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Data/UnitData.h>
#include <Kiva/Engine/Vfx/Kax/Draw/EffectDrawable.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitDrawDestructor.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>

#include <cstdio>

#include <cinttypes>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Bits Reset_ keeps of the interface state. The queued bit is not among them: an ended effect
// is queued, and a restart must let the waiting pass start it again.
constexpr std::uint32_t kResetKeep = 0xC581EF01u & ~kStateQueuedForRemoval;
// Every reset adds these: the effect waits for its start again, and the restarted bit stays in
// state2 until the next BeginFrame_ clears it.
constexpr std::uint32_t kResetSet = kStateWaitingFirstStart | kStateRestarted;

// A constructor has no return value, so failures are left here for the creating thread. The flag
// describes the latest construction on that thread and has to be read before another one clears
// it.
thread_local bool gConstructionError = false;

}  // namespace

bool BaseUpdatableEffect::HasConstructionError() { return gConstructionError; }
void BaseUpdatableEffect::SetConstructionError(bool on) { gConstructionError = on; }

void BaseUpdatableEffect::ClearUnitFlags_(Unit::UnitNode* unit, std::uint16_t bits) {
    unit->flags_ = static_cast<std::uint16_t>(unit->flags_ & ~bits);
}

void BaseUpdatableEffect::SetUnitTime_(Unit::UnitNode* unit, std::int32_t time) { unit->time_ = time; }

BaseUpdatableEffect::BaseUpdatableEffect(Context* context) : context_(context) {
    // The context and parent lists link these nodes, not the effects, so each node needs its owner
    // to lead back to the effect.
    for (Tag& node : nodes_) node.owner = this;
    groupNode_.owner = this;
    if (const Dw::Renderer::DrawManager* draw = Dw::Renderer::GetDrawManager())
        tag = reinterpret_cast<std::uintptr_t>(draw->lightManager.AlternativeSet());
}

// Failures of memory or unit creation do not break off the construction: they set the error flag
// and the remaining steps still run, so the object can be destroyed in the normal way. Actors are
// bound before the root unit generates its first keys.
BaseUpdatableEffect::BaseUpdatableEffect(const Data::BaseLeaf* leaf, BaseUpdatableEffect* parent, std::uint32_t category,
                                         std::uint32_t callerWord, Leaf* resolver)
    : BaseUpdatableEffect(leaf->GetContext()) {
    leaf_ = leaf;
    data_ = leaf->GetEffectData();
    callerWord_ = callerWord;
    Context* context = context_;
    // Without a given parent the effect goes under the context's root effect. While the context
    // has none, parent stays null, and this effect is treated as the root.
    if (!parent && context) parent = context->GetRootEffect();
    if (parent && parent->GetContext() != context)
        Common::Io::StopProgram("エフェクトは同じコンテキスト内でのみツリー可 ");
    SetConstructionError(false);
    Out()->Print(3, "BaseUpdatableEffect(x%08" PRIxPTR ")(file=%s) construct start", Address(this), GetDataName());
    // Set before the actor table is allocated, because GrowActors_ takes its memory from this
    // category.
    memoryCategory = category;
    // Paired with RemoveUse in DestructUnits_.
    data_->AddUse();
    cullingMode = data_->GetCullingMode() & Data::Effect::kCullingMask;
    // Held until the effect is in its lists and its units exist, so code that takes the same lock
    // does not meet it half built.
    if (context) context->Lock();
    if (context) context->InsertIntoList(kListAll, this, false);

    // Without an actor resolver every actor slot starts empty.
    if (leaf->GetActorIdCount() && !GrowActors_(leaf->GetActorIdCount()))
        SetConstructionError(true);
    else if (resolver)
        ResolveActors_(*leaf, resolver);

    if (data_->Has2DCamera()) {
        SetBoth(kStateHas2DCamera);
        void* block = Common::Memory::Malloc(sizeof(Common::Camera::D2Camera), category, 16,
                                             "Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect::BaseUpdatableEffect");
        if (block) {
            camera2D_ = new (block) Common::Camera::D2Camera();
            camera2D_->Update();
        } else {
            SetConstructionError(true);
        }
    }
    if (parent && cullingMode != 0 && !MakeCullingObject_()) SetConstructionError(true);

    root_ = Unit::UnitNode::CreateUnitNode_Static(this, nullptr, leaf->GetUnitInstance(), 0);
    if (!root_) {
        Out()->Print(3, "[BaseUpdatableEffect] not create root unit.");
        SetConstructionError(true);
    } else {
        // The controls are linked and given the leaf's parameters before the first keys are
        // generated. A nonzero result from GenerateKeys counts as failure.
        root_->LinkRootControls(context);
        root_->BindLeafParameters(leaf->MergeLeafControls());
        if (root_->GenerateKeys(true) != 0) SetConstructionError(true);
    }

    SetParent(parent);
    // The node of kListUnused serves as the link in the parent's child list; TearDown_ takes it
    // out there again.
    if (parent) parent->children_.PushBack(&nodes_[kListUnused]);
    // A root effect hangs from nothing; every other waits in "Exception" for its start.
    if (context && (parent || !context->GetRootEffect())) context->InsertIntoList(kListException, this, false);
    if (context) {
        context->CountListedEffects();
        context->Unlock();
    }
    Out()->Print(4, "BaseUpdatableEffect(x%08" PRIxPTR ") construct end", Address(this));
}

// Looks up each actor slot of the leaf by name. A name that is not found is reported and its slot
// is bound to null; the effect is still built. No bind event is sent, since the root unit does not
// exist yet.
void BaseUpdatableEffect::ResolveActors_(const Data::BaseLeaf& leaf, Leaf* resolver) {
    for (std::uint32_t i = 0; i < actorCount_; ++i) {
        const Data::IdInfo* info = leaf.GetActorIdInfo(i);
        char name[256] = {};
        if (info && info->name) std::memcpy(name, info->name, info->length);
        IActor* actor = resolver->GetActor(name, info ? info->length : 0);
        if (!actor) {
            Out()->PrintResult(this, 0x10003,
                               "unespied VfxActor(%s), info(x%08" PRIxPTR "), info.flag(x%02x), info.pid(x%08x), "
                               "veff(%s) bind error!",
                               name, Address(info), info ? info->flags : 0u,
                               info ? std::uint32_t(std::uint16_t(info->id)) : 0u, GetDataName());
            if (name[0]) {
                // One line of at most 1,022 characters, the line feed included.
                char text[1023];
                const int n = std::snprintf(text, sizeof text - 1, "[VFX] unespied VfxActor(%s), veff(%s) bind error!",
                                            name, GetDataName());
                // snprintf returns the length it wanted, not what it wrote. A wanted length of
                // 2000 is cut to 1021, so the line feed lands at 1021 and the terminator at 1022,
                // the last element.
                const std::size_t end = n < 0 ? 0 : std::size_t(n) < sizeof text - 2 ? std::size_t(n) : sizeof text - 2;
                text[end] = '\n';
                text[end + 1] = 0;
                ::Varn::Kiva::Engine::EngineLog(text, 1);
            }
        }
        SetActorAt(i, actor, false);
    }
}

void BaseUpdatableEffect::DrawConstruct_() {
    for (Tag* child = children_.Head(); child; child = child->next) child->owner->DrawConstruct_();
}

// Frees the units below the root in one of two ways. With keep false, a record of the cleanup
// their drawing still needs is saved first, and the pending bit stays set so that a second such
// call does nothing. With keep true, an earlier record is executed and destroyed, and the pending
// bit is cleared at the end.
void BaseUpdatableEffect::Empty_(bool keep) {
    if (!keep && HasState(kStateEmptiedPending)) return;
    SetBoth(kStateEmptiedPending);
    Context* context = context_;
    if (context) context->Lock();
    Unit::UnitDrawDestructor* built = nullptr;
    if (!keep) {
        Manager* manager = Manager::GetInstance();
        void* temporal = manager ? manager->GetTemporalBuffer() : nullptr;
        const std::uint32_t free = manager ? manager->GetTemporalBufferSize() : 0;
        // The measured size must be strictly below the buffer size. Without a manager or a buffer,
        // or with too much data, no record is built.
        if (temporal && Unit::MeasureUnitDrawData(this) < free) {
            // Has to run before FreeChildren below, because the record is gathered from units that
            // are about to go.
            built = Unit::BuildUnitDrawDestructor(temporal, this, free);
            if (!built || !(built->flags & Unit::UnitDrawDestructor::kValid))
                Common::Io::StopProgram("[BaseUpdatableEffect::Empty_] not supplied temporal memory.");
        }
    } else {
        DeleteDrawDestructor_();
    }
    // The root unit itself survives; it is left without a next key and without pending generation.
    if (root_) {
        root_->FreeChildren(keep);
        root_->nextKey_ = -1;
        root_->flags_ = static_cast<std::uint16_t>(root_->flags_ & ~Unit::UnitNode::kGenerationPending);
    }
    if (built) {
        if (drawDestructor_) Common::Io::StopProgram("[BaseUpdatableEffect::Empty_] double construct EffectDrawDestructor.");
        // The record was built in the manager's temporal buffer, so the effect takes its own copy
        // before the lock is given up.
        drawDestructor_ = Control::CopyDrawDestructor(memoryCategory, built);
        if (!drawDestructor_) Common::Io::StopProgram("[BaseUpdatableEffect::Empty_] not supplied memory.");
        if (!(drawDestructor_->flags & 0x1)) Common::Io::StopProgram("[BaseUpdatableEffect::Empty_] not supplied memory 2.");
    }
    if (keep) ClearBoth(kStateEmptiedPending);
    if (context) context->Unlock();
}

// Executes the saved record before destroying it. The pointer is then cleared, so a further call
// does nothing and Empty_ may store a new record.
void BaseUpdatableEffect::DeleteDrawDestructor_() {
    if (!drawDestructor_) return;
    Control::ExecuteDrawDestructor(drawDestructor_);
    Control::DestroyDrawDestructor(drawDestructor_);
    drawDestructor_ = nullptr;
}

// Needs data_, which TearDown_ checks before the call. Clearing and freeing the root must bring
// both counters back to zero; a rest means that a unit or control was not given back, and the
// program stops.
void BaseUpdatableEffect::DestructUnits_() {
    Context* context = context_;
    if (context) context->Lock();
    Out()->Print(3, "BaseUpdatableEffect(x%08" PRIxPTR ")(file=%s) destruct start", Address(this), GetDataName());
    if (root_) {
        root_->Clear_(true);
        Unit::UnitNode::FreeUnitNode_Static(root_);
        root_ = nullptr;
    }
    char message[96];
    if (GetUnitCount() != 0) {
        std::snprintf(message, sizeof message, "[~BaseUpdatableEffect] unit node count(%d) error.", GetUnitCount());
        Common::Io::StopProgram(message);
    }
    if (GetControlCount() != 0) {
        std::snprintf(message, sizeof message, "[~BaseUpdatableEffect] control node count(%d) error.", GetControlCount());
        Common::Io::StopProgram(message);
    }
    data_->RemoveUse();
    if (context) context->Unlock();
    Out()->Print(4, "BaseUpdatableEffect(x%08" PRIxPTR ") destruct end", Address(this));
}

BaseUpdatableEffect::~BaseUpdatableEffect() { TearDown_(); }

// Runs once per effect, guarded by tearDown_. Units go first, then children, actors, the culling
// object, the camera and the list entries. Only then are the listeners told, and their array is
// freed last because that call still reads it.
void BaseUpdatableEffect::TearDown_() {
    if (tearDown_ == kTearDownDone) return;
    if (tearDown_ == kTearDownRunning) {
        // Deleted again by one of its own listeners: the manager stops on the second delete.
        if (Manager* manager = Manager::GetInstance()) manager->QueueDelete(this);
        return;
    }
    tearDown_ = kTearDownRunning;
    // The renderer may still be reading what the effect's drawing prepared.
    if (Has(kStateDrawing) && context_ && (context_->GetFlags() & Context::kFlagDrawing)) {
        char message[96];
        std::snprintf(message, sizeof message,
                      "[BaseUpdatableEffect(x%08" PRIxPTR ")] destruct error. now duration of drawing.", Address(this));
        Common::Io::StopProgram(message);
    }
    // The manager keeps the effect as being deleted until its listeners were told, so a
    // second delete from one of them stops instead of freeing it twice.
    Manager* manager = Manager::GetInstance();
    if (manager) manager->QueueDelete(this);
    DeleteDrawDestructor_();
    if (data_) DestructUnits_();
    ReleaseEffectDrawables_();
    SetBoth(kStateDestructing);
    while (Tag* child = children_.Head()) delete child->owner;
    // This unlinking is also what ends the loop above when a parent deletes its children: each
    // deleted child takes itself off the parent's list, so the head moves on.
    if (parent_ && nodes_[kListUnused].IsListed()) parent_->children_.Remove(&nodes_[kListUnused]);
    // The actors outlive this effect, so they must drop it as a listener before the table goes;
    // otherwise they would later call a dead object.
    for (std::uint32_t i = 0; i < actorCount_; ++i)
        if (actors_[i]) actors_[i]->RemoveListener(this);
    Common::Memory::Free(actors_);
    actors_ = nullptr;
    actorCount_ = 0;
    DropCullingObject_();
    if (camera2D_) {
        camera2D_->~D2Camera();
        Common::Memory::Free(camera2D_);
        camera2D_ = nullptr;
    }
    if (context_) {
        context_->RemoveFromAllLists(this);
        if (groupNode_.IsListed()) context_->RemoveGroup(this);
    }
    // Listeners still get a valid pointer here, but the effect behind it no longer has units,
    // children, actors or context lists.
    OnReleased_();
    if (manager) manager->OnDeletedEffect_(this);
    Common::Memory::Free(listeners_);
    listeners_ = nullptr;
    listenerCount_ = listenerCapacity_ = 0;
    tearDown_ = kTearDownDone;
}

// Adding a listener twice keeps one entry. If the array cannot grow, the listener is left out and
// only a message tells of it.
void BaseUpdatableEffect::AddListener(IEffectListener* listener) {
    for (std::uint32_t i = 0; i < listenerCount_; ++i)
        if (listeners_[i] == listener) return;
    if (listenerCount_ == listenerCapacity_ && !GrowListeners_()) {
        Out()->Print(1, "[BaseUpdatableEffect(x%08" PRIxPTR ")] no memory for a listener", Address(this));
        return;
    }
    listeners_[listenerCount_++] = listener;
}

void BaseUpdatableEffect::RemoveListener(IEffectListener* listener) {
    for (std::uint32_t i = 0; i < listenerCount_; ++i) {
        if (listeners_[i] != listener) continue;
        // Closes the gap and keeps the calling order: removing the first of three moves two
        // entries down.
        std::memmove(listeners_ + i, listeners_ + i + 1, (listenerCount_ - i - 1) * sizeof *listeners_);
        --listenerCount_;
        return;
    }
}

// Capacity goes 4, 8, 16 and so on. The old array is replaced only after the new one was obtained,
// so a failure leaves the listeners as they were.
bool BaseUpdatableEffect::GrowListeners_() {
    const std::uint32_t capacity = listenerCapacity_ ? listenerCapacity_ * 2 : 4;
    auto* grown = static_cast<IEffectListener**>(Common::Memory::Malloc(
        capacity * sizeof(IEffectListener*), Common::Memory::kCategoryStl, 16,
        "Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect::AddListener", __FILE__, __LINE__));
    if (!grown) return false;
    if (listenerCount_) std::memcpy(grown, listeners_, listenerCount_ * sizeof *listeners_);
    Common::Memory::Free(listeners_);
    listeners_ = grown;
    listenerCapacity_ = capacity;
    return true;
}

// Marks the effect and queues it with the context; the object itself is not deleted here. Clearing
// the alive bit makes the control methods below refuse further requests. Only the first call
// counts. With immediate set, the units are freed at once instead of waiting for the removal.
void BaseUpdatableEffect::Release(bool immediate) {
    if (immediate)
        Out()->Print(2, "[BaseUpdatableEffect(x%08" PRIxPTR ")] queue delete immediate free mode.", Address(this));
    else
        Out()->Print(4, "[BaseUpdatableEffect(x%08" PRIxPTR ")] queue delete.", Address(this));
    if (HasState(kStateReleased)) return;
    SetBoth(kStateReleased);
    if (context_) context_->QueueRemoval(this);
    ClearBoth(kStateAlive);
    if (immediate) Empty_(false);
}

// An effect that already plays returns before its children are visited, so a child stopped on its
// own is not started again through its parent. An ended effect needs Restart instead.
void BaseUpdatableEffect::Play() {
    if (!IsAlive() || IsEnded() || IsPlaying()) return;
    SetBoth(kStatePlaying);
    for (Tag* child = children_.Head(); child; child = child->next) child->owner->Play();
}

void BaseUpdatableEffect::Stop() {
    if (!IsAlive() || HasState(kStateQueuedForRemoval)) return;
    if (!IsPlaying()) return;
    ClearBoth(kStatePlaying);
    for (Tag* child = children_.Head(); child; child = child->next) child->owner->Stop();
}

void BaseUpdatableEffect::Restart() {
    if (IsAlive()) Rewind_(0);
}

// Suspends the children too, unless this effect refuses or is suspended already. An effect in the
// root list is moved to the exception list.
void BaseUpdatableEffect::Suspend() {
    if (!IsAlive()) return;
    if (HasState(kStateSuspendRefused)) {
        Out()->Print(2, "[suspend spu] invalidate Suspend() method.");
        return;
    }
    if (HasState(kStateSuspended)) return;
    SetBoth(kStateSuspended);
    if (context_ && context_->IsInList(kListRoot, this)) context_->MoveToException(this);
    for (Tag* child = children_.Head(); child; child = child->next) child->owner->Suspend();
}

// Clears the bit here and in the children; it does not itself undo the list move made by Suspend.
void BaseUpdatableEffect::Resume() {
    if (!IsAlive() || !HasState(kStateSuspended)) return;
    ClearBoth(kStateSuspended);
    for (Tag* child = children_.Head(); child; child = child->next) child->owner->Resume();
}

// Writes only the pending entry, which BeginFrame_ copies into the current one, so the change
// shows from the next frame on.
void BaseUpdatableEffect::SetVisible(bool visible) {
    if (!IsAlive()) return;
    if (visible)
        invisibility[1] = static_cast<std::uint16_t>(invisibility[1] & ~kInvisibleHidden);
    else
        invisibility[1] = static_cast<std::uint16_t>(invisibility[1] | kInvisibleHidden);
}

void BaseUpdatableEffect::AddUpdateFlags(std::uint32_t bits) {
    if (!IsAlive()) return;
    // Only the first setting of bit 0 starts the finishing phase and its clock. With flags 0,
    // adding 3 sets elapsedTime to 0; adding 1 again later leaves the time running.
    const bool finishing = (bits & 1u) && !(updateFlags & 1u);
    updateFlags |= bits;
    if (!finishing) return;
    SetBoth(kStateFinishing);
    elapsedTime = 0;
}

bool BaseUpdatableEffect::SetActorByIndex(std::uint32_t index, IActor* actor) {
    if (!IsAlive()) return false;
    // The count is 8 bits: a table of 256 would read as empty.
    if (index >= 255) return false;
    // Grows just far enough: with 2 slots, index 5 makes a table of 6 in which slots 2 to 4 are
    // null.
    if (index >= actorCount_ && !GrowActors_(index + 1)) return false;
    return SetActorAt(index, actor, true);
}

// The count must fit 8 bits and not be below the present one, or bound actors would fall out of
// the table. Kept actors stay registered as they are, since only their pointers move.
bool BaseUpdatableEffect::GrowActors_(std::uint32_t count) {
    auto* grown = static_cast<IActor**>(Common::Memory::Malloc(
        count * sizeof(IActor*), memoryCategory, 16, "Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect::SetActorByIndex",
        __FILE__, __LINE__));
    if (!grown) {
        Out()->Print(1, "[BaseUpdatableEffect(x%08" PRIxPTR ")] no memory for the actor table", Address(this));
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) grown[i] = i < actorCount_ ? actors_[i] : nullptr;
    Common::Memory::Free(actors_);
    actors_ = grown;
    actorCount_ = static_cast<std::uint8_t>(count);
    return true;
}

// Unregisters from the old actor and registers with the new one, which lets OnActorReleased clear
// the slot when that actor goes. Null empties the slot.
bool BaseUpdatableEffect::SetActorAt(std::uint32_t index, IActor* actor, bool notify) {
    if (index >= actorCount_) return false;
    if (actors_[index]) actors_[index]->RemoveListener(this);
    actors_[index] = actor;
    if (actor) actor->AddListener(this);
    if (notify && root_) Control::BroadcastEffectEvent(root_, Control::kEventActorBound);
    // Only the actor in slot 0 decides the capabilities, one bit per kind: yes for kinds 0 and 2
    // gives 5.
    if (index == 0 && actor) {
        capabilities_ = 0;
        for (std::uint32_t kind = 0; kind < 3; ++kind)
            if (actor->QueryFlag(kind, nullptr)) capabilities_ = static_cast<std::uint16_t>(capabilities_ | (1u << kind));
    }
    return true;
}

// The name is looked up in the leaf's own id table. Unlike SetActorByIndex this never grows the
// actor table, so an unknown name or an index beyond it returns false.
bool BaseUpdatableEffect::SetActor(const char* name, std::uint32_t length, IActor* actor) {
    if (!IsAlive() || !leaf_ || !name) return false;
    const std::int32_t index = leaf_->FindActorIdByName(name, length);
    return index >= 0 && SetActorAt(std::uint32_t(index), actor, true);
}

bool BaseUpdatableEffect::SetActor(std::uint32_t code, IActor* actor) {
    if (!IsAlive() || !leaf_) return false;
    const std::int32_t index = leaf_->FindActorIdByCode(code);
    return index >= 0 && SetActorAt(std::uint32_t(index), actor, true);
}

void BaseUpdatableEffect::Update2DCamera_() {
    if (!camera2D_) return;
    camera2D_->SetScreenOffset(0.0f, 0.0f);
    camera2D_->Update();
}

const Math::Vector& BaseUpdatableEffect::Get2DPosition() const {
    static const Math::Vector kNoPosition{0, 0, 0, 1};
    return kNoPosition;
}

std::uint32_t BaseUpdatableEffect::GetFrameTime() const { return leaf_ ? leaf_->GetFrameTime() : 0; }

void BaseUpdatableEffect::ResetFrameTime() {
    if (!IsAlive()) return;
    startDelay = 0;
    const std::int32_t duration = data_ ? data_->GetLength() : 0;
    // The offset becomes the time left: length 300 at time 100 gives 200. At time 400, or with
    // length 0, it is 0.
    frameTimeOffset = duration == 0 || duration < elapsedTime ? 0 : duration - elapsedTime;
}

// An empty slot or an index past the table gives the manager's default actor, so callers do not
// see which slots are unbound.
BaseUpdatableEffect::IActor* BaseUpdatableEffect::GetActor(std::uint32_t index) const {
    if (index < actorCount_ && actors_[index]) return actors_[index];
    Manager* manager = Manager::GetInstance();
    return manager ? manager->GetDefaultActor() : nullptr;
}

// One actor may fill several slots, so the whole table is searched. The actor is not called back,
// as it is the one reporting its end.
void BaseUpdatableEffect::OnActorReleased(IActor* actor) {
    for (std::uint32_t i = 0; i < actorCount_; ++i)
        if (actors_[i] == actor) actors_[i] = nullptr;
}

void BaseUpdatableEffect::AddFrameTime(std::int32_t ticks) {
    if (IsAlive()) frameTimeOffset += ticks;
}

void BaseUpdatableEffect::AddStartDelay(std::int32_t ticks) {
    if (!IsAlive()) return;
    startDelay += ticks;
    // Delays add up and may be negative: 10 followed by -10 gives 0 and moves nothing. Only a
    // positive sum takes an effect out of the root list and hides it as waiting, until
    // RestartRootUnit_ clears that bit.
    if (startDelay <= 0 || !context_ || !context_->IsInList(kListRoot, this)) return;
    context_->MoveToException(this);
    invisibility[1] = static_cast<std::uint16_t>(invisibility[1] | kInvisibleWaiting);
}

void BaseUpdatableEffect::SetTimeControlFromNow(std::int32_t end) {
    if (!IsAlive()) return;
    SetBoth(kStateFinishing);
    // Zeroed before it is used as the start below, so the end value counts from this call.
    elapsedTime = 0;
    Control::SetTimeControlStart(root_, elapsedTime);
    Control::SetTimeControlEnd(root_, end);
    Control::SetTimeControlMode(root_, 2);
}

// The id found for the name also tells how to search. Below 0x10000000 it is an index into the
// control data; from there to below 0x20000000 its low 16 bits are a signed control id, so
// 0x1000FFFF looks for -1. Larger ids match nothing.
bool BaseUpdatableEffect::SetUnitParameterByName(const char* name, std::uintptr_t a, std::uintptr_t b) {
    if (!IsAlive() || !data_ || !root_ || !name) return false;
    const std::int32_t id = data_->FindNameId(name);
    if (id < 0) return false;
    Control::ControlNode* node = nullptr;
    if (id < 0x10000000) {
        const Data::ControlData* control = data_->GetControlDataByIndex(static_cast<std::uint32_t>(id));
        if (control) node = root_->FindControl(control, true);
    } else if (id < 0x20000000) {
        node = root_->FindControlById(static_cast<std::int16_t>(id & 0xFFFF), true);
    }
    // A control whose module has no parameter handler returns false, the same as a control that is
    // not found.
    if (!node || !node->GetModule()->handlers.parameter) return false;
    node->GetModule()->handlers.parameter(node->GetWork(), a, b);
    return true;
}

void BaseUpdatableEffect::SetColor(const Math::Vector& colour) {
    if (IsAlive()) Control::SetColor(root_, colour);
}
Math::Vector BaseUpdatableEffect::GetColor() const { return Control::GetColor(root_); }
Math::Vector BaseUpdatableEffect::GetResultColor() const { return Control::GetResultColor(root_); }

// Culling bounds follow matrix changes once the culling object exists.
void BaseUpdatableEffect::SetMatrix(const Math::Matrix44& matrix) {
    if (IsAlive()) Control::SetMatrix(root_, matrix, false);
}
void BaseUpdatableEffect::SetPosition(const Math::Matrix44& matrix) {
    if (IsAlive()) Control::SetPosition(root_, matrix, false);
}
void BaseUpdatableEffect::MoveMatrix(const Math::Matrix44& matrix) {
    if (!IsAlive()) return;
    // Read before SetMatrix replaces it, because the move event carries both the old and the new
    // matrix.
    const Math::Matrix44 old = GetMatrix();
    Control::SetMatrix(root_, matrix, true);
    if (root_) Control::BroadcastMoveEvent(root_, old, matrix);
}
Math::Matrix44 BaseUpdatableEffect::GetMatrix() const {
    Math::Matrix44 m;
    Control::GetMatrix(root_, m);
    return m;
}
Math::Matrix44 BaseUpdatableEffect::GetLocalMatrix() const {
    Math::Matrix44 m;
    Control::GetLocalMatrix(root_, m);
    return m;
}
Math::Matrix44 BaseUpdatableEffect::GetResultMatrix() const {
    Math::Matrix44 m;
    Control::GetResultMatrix(root_, m);
    return m;
}

void BaseUpdatableEffect::SetTimeControlMode(std::uint32_t mode) {
    if (IsAlive()) Control::SetTimeControlMode(root_, mode);
}
void BaseUpdatableEffect::SetTimeControlStart(std::int32_t ticks) {
    if (IsAlive()) Control::SetTimeControlStart(root_, ticks);
}
void BaseUpdatableEffect::SetTimeControlEnd(std::int32_t ticks) {
    if (IsAlive()) Control::SetTimeControlEnd(root_, ticks);
}
std::uint8_t BaseUpdatableEffect::GetTimeControlMode() const { return Control::GetTimeControlMode(root_); }

void BaseUpdatableEffect::SetSpeedScale(float scale) {
    if (!IsAlive()) return;
    speedScale = scale;
    // The state bit tells whether a scale other than exactly 1 is in force, so both must change
    // together.
    if (scale == 1.0f)
        ClearBoth(kStateSpeedScaled);
    else
        SetBoth(kStateSpeedScaled);
}

// Mode 0 drops the culling object. Any other accepted mode reuses the present one or makes it, and
// the registered bit is set only when an object exists.
void BaseUpdatableEffect::SetCullingMode(std::uint32_t mode) {
    if (!IsAlive()) return;
    if (mode & 4u) Common::Io::StopProgram("unknow type.");
    cullingMode = static_cast<std::uint8_t>(mode & 7u);
    if (cullingMode == 0) {
        DropCullingObject_();
        ClearBoth(kStateCullingRegistered);
    } else if (culling_ || MakeCullingObject_()) {
        SetBoth(kStateCullingRegistered);
    }
}

bool BaseUpdatableEffect::MakeCullingObject_() {
    if (culling_) return true;
    culling_ = new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Vfx.Kax.EffectCulling")) Draw::EffectCullingObject(this);
    if (!culling_) return false;
    // This reference belongs to the effect and is given back in DropCullingObject_, which releases
    // rather than deletes because the object is counted.
    culling_->AddRef();
    RefreshCullingBounds();
    return true;
}

void BaseUpdatableEffect::DropCullingObject_() {
    if (!culling_) return;
    culling_->Release();
    culling_ = nullptr;
}

// The box stays in the data's own space and the matrix places it, so both are refreshed together
// before the object is marked as moved.
void BaseUpdatableEffect::RefreshCullingBounds() {
    if (!culling_ || !data_) return;
    culling_->matrix = GetResultMatrix();
    culling_->localBox.set(data_->GetBoundsMin(), data_->GetBoundsMax());
    culling_->flags |= Dw::Renderer::CullingObject::kMoved;
}

// Moves the requests into the new frame. In the visibility and draw arrays, entry 1 is pending,
// entry 0 current and entry 2 the frame before. Entry 0 must be saved to 2 before 1 overwrites it:
// {a, b, c} becomes {b, b, a}.
void BaseUpdatableEffect::BeginFrame_() {
    previousState = state;
    // Taken before the restarted bit is cleared, so this frame's state is still derived from the
    // value that had it.
    const std::uint32_t interfaceState = state2;
    state2 &= ~kStateRestarted;
    state = interfaceState & kStateFrameMask;
    frameScratch = 0;
    invisibility[2] = invisibility[0];
    invisibility[0] = invisibility[1];
    drawState[2] = drawState[0];
    drawState[0] = drawState[1];
    accumulatedAlpha = 0;
    // Past its duration only a screen that sees it keeps it from being culled.
    if (culling_ && data_ && data_->GetDuration() < elapsedTime) Set(kStateOutsideDuration);
}

// Puts the effect and its root unit at the same time. The waiting bit is cleared in both the
// current and the pending entry, so the effect need not wait for another BeginFrame_ to show.
void BaseUpdatableEffect::RestartRootUnit_(std::int32_t start) {
    elapsedTime = start;
    if (Unit::UnitNode* root = GetRootUnit()) {
        SetUnitTime_(root, start);
        ClearUnitFlags_(root, Unit::UnitNode::kNew);
    }
    invisibility[0] = static_cast<std::uint16_t>(invisibility[0] & ~kInvisibleWaiting);
    invisibility[1] = static_cast<std::uint16_t>(invisibility[1] & ~kInvisibleWaiting);
}

// A plain restart (loop 0) calls Play afterwards, and only if Reset_ succeeded. A loop needs no
// Play, because Reset_ sets the playing bit itself.
void BaseUpdatableEffect::Rewind_(std::int32_t loop) {
    if (Reset_(loop != 0) && !loop) Play();
}

// Frees all units below the root, sets the times to 0 and generates the first units again. A plain
// reset goes to the exception list to await its start. A loop goes on at once, so it tells the
// listeners of the start and updates the time here.
bool BaseUpdatableEffect::Reset_(bool loop) {
    Unit::UnitNode* root = GetRootUnit();
    if (root) {
        root->FreeChildren(true);
        SetUnitTime_(root, 0);
    }
    updateFlags = 0;
    const std::uint32_t reset = (state2 & kResetKeep) | kResetSet | (loop ? kStatePlaying : 0u);
    state = state2 = reset;
    // Hiding by SetVisible survives a reset, while the other visibility bits are dropped. A plain
    // reset also sets bit 0; a loop leaves it clear.
    const std::uint16_t shown = static_cast<std::uint16_t>((invisibility[0] & kInvisibleHidden) | (loop ? 0 : 1));
    invisibility[0] = invisibility[1] = shown;
    drawState[0] = drawState[1] = 0;
    elapsedTime = 0;
    if (!loop) {
        if (context_) context_->MoveToException(this);
        return GenerateInitialUnits_();
    }
    OnStarted_();
    UpdateTime_(0);
    return GenerateInitialUnits_();
}

// An effect without a root unit has nothing to generate and counts as success.
bool BaseUpdatableEffect::GenerateInitialUnits_() {
    Unit::UnitNode* root = GetRootUnit();
    if (!root || root->GenerateKeys(true) == 0) return true;
    Out()->Print(2, "[BaseUpdatableEffect(x%08" PRIxPTR ")] fault Reset_() method.", Address(this));
    return false;
}

void BaseUpdatableEffect::OnStarted_() {
    for (std::uint32_t i = 0; i < listenerCount_; ++i) listeners_[i]->OnEffectStarted(this);
}

// Walks a copy, since a listener may add or remove listeners during its call. Each entry is looked
// up again before it is called: if A removes B, B is skipped. Listeners added meanwhile are not
// told in this pass.
void BaseUpdatableEffect::OnEnded_() {
    IEffectListener* copy[kMaxNotifiedListeners + 1];
    if (listenerCount_ > kMaxNotifiedListeners) Common::Io::StopProgram("[BaseUpdatableEffect::OnEnded_] tmp buffer over.");
    const std::uint32_t count = listenerCount_;
    if (count) std::memcpy(copy, listeners_, count * sizeof *copy);
    for (std::uint32_t i = 0; i < count; ++i) {
        bool present = false;
        for (std::uint32_t j = 0; j < listenerCount_ && !present; ++j) present = listeners_[j] == copy[i];
        if (!present) continue;
        copy[i]->OnEffectEnded(this);
        // Once a listener has released the effect, the remaining ones do not hear of the end.
        if (HasState(kStateReleased)) return;
    }
}

void BaseUpdatableEffect::OnReleased_() {
    // A kill reason of 3 is reported as 0x10003; without a reason the code is 0.
    const std::uint32_t code = killReason ? 0x10000u + killReason : 0u;
    for (std::uint32_t i = 0; i < listenerCount_; ++i) listeners_[i]->OnEffectReleased(this, code);
}

void* BaseUpdatableEffect::operator new(std::size_t size) {
    void* block = Common::Memory::Malloc(size, Common::Memory::kCategoryMustFix, 16,
                                         "Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect::operator new", __FILE__,
                                         __LINE__);
    if (!block) Common::Io::StopProgram("[BaseUpdatableEffect] no memory for an effect");
    return block;
}

// Returns null when memory is out, and the new expression then skips the constructor and yields
// null. The plain form above stops the program instead.
void* BaseUpdatableEffect::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Common::Memory::Malloc(size, Common::Memory::kCategoryMustFix, 16,
                                  "Varn::Kiva::Engine::Vfx::Kax::BaseUpdatableEffect::operator new", __FILE__, __LINE__);
}

// The language calls this form only when a constructor throws after the nothrow allocation.
void BaseUpdatableEffect::operator delete(void* block, const std::nothrow_t&) noexcept { Common::Memory::Free(block); }

// The counters are 16 bits wide and are checked before each step, so they stop the program rather
// than wrap. DestructUnits_ relies on them being exact.
void BaseUpdatableEffect::AddUnitCount() {
    if (unitCount_ == 0xFFFF) Common::Io::StopProgram("unit count limit over.");
    ++unitCount_;
}

void BaseUpdatableEffect::RemoveUnitCount() {
    if (unitCount_ == 0) Common::Io::StopProgram("unit count limit under.");
    --unitCount_;
}

void BaseUpdatableEffect::AddControlCount(std::uint32_t n) {
    // Added in 32 bits, so 0xFFFE + 3 is seen as 0x10001 and does not pass as 1.
    if (std::uint32_t(controlCount_) + n > 0xFFFF) Common::Io::StopProgram("control count limit over.");
    controlCount_ = static_cast<std::uint16_t>(controlCount_ + n);
}

void BaseUpdatableEffect::RemoveControlCount(std::uint32_t n) {
    if (n > controlCount_) Common::Io::StopProgram("control count limit under.");
    controlCount_ = static_cast<std::uint16_t>(controlCount_ - n);
}

void BaseUpdatableEffect::AddCalcUnitCount() {
    if (calcUnitCount_ == 0xFFFF) Common::Io::StopProgram("unit count limit over.");
    ++calcUnitCount_;
}

void BaseUpdatableEffect::RemoveCalcUnitCount() {
    if (calcUnitCount_ == 0) Common::Io::StopProgram("unit count limit under.");
    --calcUnitCount_;
}

void BaseUpdatableEffect::operator delete(void* block) { Common::Memory::Free(block); }

const Data::UnitInstance* BaseUpdatableEffect::GetUnitInstance(std::uint32_t i) const {
    return data_ ? data_->GetUnitInstance(i) : nullptr;
}
std::uint32_t BaseUpdatableEffect::GetUnitInstanceCount() const { return data_ ? data_->GetUnitInstanceCount() : 0; }
const Data::UnitData* BaseUpdatableEffect::GetUnitData(std::uint32_t i) const {
    return data_ ? data_->GetUnitData(i) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
