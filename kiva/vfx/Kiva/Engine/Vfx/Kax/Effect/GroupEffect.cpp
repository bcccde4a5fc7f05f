/*
 * Keeps a growable array of child effects and drives them as one set. Playback calls and setters
 * such as SetMatrix go through ForChildren_, which does nothing when IsAlive() is false, while
 * queries such as IsPlaying go through AnyChild_, which has no such check and stops at the first
 * hit. News travels the other way: AddChild makes the group a listener of the child, and the
 * OnEffect methods turn the children's events into events of the group. ReleaseChildren_ ends it
 * by taking the group off the context's list before the children are deleted.
 */
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Effect/GroupEffect.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Kax {

namespace {

Common::Io::Printer* Out() { return Common::Io::Printer::GetInstance(); }
void Unhandled(const char* message) { Out()->Print(2, "%s", message); }

BaseUpdatableEffect** AllocateChildren(std::uint32_t capacity, std::uint32_t category) {
    auto* array = static_cast<BaseUpdatableEffect**>(
        Common::Memory::Malloc(capacity * sizeof(BaseUpdatableEffect*), category, 16,
                               "Varn::Kiva::Engine::Vfx::Kax::GroupEffect::Alloc_", __FILE__, __LINE__));
    // Unused slots stay null; DropChild_ keeps that up by clearing the slot it vacates.
    if (array) std::memset(array, 0, capacity * sizeof *array);
    return array;
}

}  // namespace

GroupEffect::GroupEffect(Context* context, std::uint32_t category) : BaseUpdatableEffect(context) {
    memoryCategory = category;
    placeholderMatrix_.setIdentity();
    // capacity_ already holds 4 from its member initializer here, so the first four children fit
    // without growing the array.
    children_ = AllocateChildren(capacity_, category);
    if (!children_) Common::Io::StopProgram("[GroupEffect] alloc error. unhandled.");
    // A group without a context is allowed; it is then in no group list, and ReleaseChildren_
    // skips the lock as well.
    if (context) {
        context->AddGroup(this);
        context->CountListedEffects();
    }
    // Without it the group only misses actor news; that is not worth a stop.
    if (void* block = Common::Memory::Malloc(sizeof(GroupVfxActorListener), category, 16,
                                             "Varn::Kiva::Engine::Vfx::Kax::GroupEffect::GroupVfxActorListener",
                                             __FILE__, __LINE__))
        actorListener_ = new (block) GroupVfxActorListener(this);
}

void GroupEffect::GroupVfxActorListener::OnActorReleased(IVfxObject::IActor* actor) {
    for (std::uint16_t i = 0; i < group_->count_; ++i) {
        IVfxObject::IActorListener* part = group_->children_[i];
        part->OnActorReleased(actor);
    }
}

GroupEffect::~GroupEffect() {
    // Must run before children_ is freed, since it reads the array to delete each child. A second
    // run returns at once through childrenReleased_.
    ReleaseChildren_();
    Common::Memory::Free(children_);
}

void GroupEffect::ReleaseChildren_() {
    if (childrenReleased_) return;
    childrenReleased_ = true;
    // The group owns its children: they go with it, under the context lock.
    Context* context = GetContext();
    if (context) {
        // The lock is held from leaving the group list until the last child is deleted and the
        // effects are counted again.
        context->Lock();
        if (GroupNode()->IsListed()) context->RemoveGroup(this);
    }
    // Children go from the last to the first, so DropChild_ has nothing to shift. The group stops
    // listening before the delete, so that a dying child cannot call back into OnEffectReleased
    // and be dropped a second time.
    while (count_) {
        BaseUpdatableEffect* child = children_[count_ - 1];
        child->RemoveListener(this);
        DropChild_(child);
        delete child;
    }
    if (context) {
        context->CountListedEffects();
        context->Unlock();
    }
    if (actorListener_) {
        actorListener_->~GroupVfxActorListener();
        Common::Memory::Free(actorListener_);
        actorListener_ = nullptr;
    }
}

void GroupEffect::AddChild(BaseUpdatableEffect* child) {
    // The count is raised before the test: a child already in 126 groups reaches 127 here and
    // stops the program, while the step from 125 to 126 passes.
    if (++child->groupCount > kMaxGroupsPerChild) Common::Io::StopProgram("[GroupEffect] a child in too many groups");
    // Room for one more child, rounded up to a multiple of four. With 3 children this gives 7 & ~3
    // = 4 and the array stays; with 4 it gives 8 and the array grows.
    const std::uint32_t needed = (std::uint32_t(count_) + 4) & ~3u;
    if (needed > capacity_) {
        BaseUpdatableEffect** grown = AllocateChildren(needed, memoryCategory);
        if (!grown) {
            char message[96];
            std::snprintf(message, sizeof message, "[GroupEffect::Alloc_] error. count(%u), size(x%zx)", needed,
                          needed * sizeof(BaseUpdatableEffect*));
            Common::Io::StopProgram(message);
        }
        // The old array must stay until its pointers are copied; the slots after them are already
        // null from AllocateChildren.
        std::memcpy(grown, children_, count_ * sizeof *children_);
        Common::Memory::Free(children_);
        children_ = grown;
        capacity_ = static_cast<std::uint16_t>(needed);
    }
    // From here on the group owns the child and deletes it in ReleaseChildren_, unless
    // OnEffectReleased takes it out of the array first.
    children_[count_++] = child;
    child->AddListener(this);
}

// Removes the child from the array without deleting it and keeps the order of the rest. Dropping B
// from A, B, C moves one pointer, leaves A, C and clears the third slot. A child that is not in
// the array changes nothing, its groupCount included.
void GroupEffect::DropChild_(BaseUpdatableEffect* child) {
    for (std::uint16_t i = 0; i < count_; ++i) {
        if (children_[i] != child) continue;
        std::memmove(children_ + i, children_ + i + 1, (count_ - i - 1) * sizeof *children_);
        children_[--count_] = nullptr;
        if (child->groupCount == 0) Common::Io::StopProgram("[GroupEffect] group count under.");
        --child->groupCount;
        return;
    }
}

// Only marks the group as released; no child is touched or deleted here, whatever the argument
// says.
void GroupEffect::Release(bool) { SetBoth(kStateReleased); }
void GroupEffect::Play() {
    ForChildren_([](BaseUpdatableEffect* c) { c->Play(); });
}
void GroupEffect::Stop() {
    ForChildren_([](BaseUpdatableEffect* c) { c->Stop(); });
}
void GroupEffect::Restart() {
    // Cleared before the children restart, because a child may report its start from within
    // Restart, and OnEffectStarted would swallow that report if the old flag still stood.
    startedSent_ = false;
    endedCount_ = 0;
    ForChildren_([](BaseUpdatableEffect* c) { c->Restart(); });
}
bool GroupEffect::IsPlaying() const {
    return AnyChild_([](const BaseUpdatableEffect* c) { return c->IsPlaying(); });
}
void GroupEffect::Suspend() {
    ForChildren_([](BaseUpdatableEffect* c) { c->Suspend(); });
}
void GroupEffect::Resume() {
    ForChildren_([](BaseUpdatableEffect* c) { c->Resume(); });
}
bool GroupEffect::IsPlayingNow() const {
    return AnyChild_([](const BaseUpdatableEffect* c) { return c->IsPlayingNow(); });
}
bool GroupEffect::HasStartDelay() const {
    return AnyChild_([](const BaseUpdatableEffect* c) { return c->HasStartDelay(); });
}
bool GroupEffect::IsEnded() const {
    // Asks for a child that has not ended and negates the answer, so a group without children
    // counts as ended, while IsPlaying is false for it.
    return !AnyChild_([](const BaseUpdatableEffect* c) { return !c->IsEnded(); });
}
void GroupEffect::SetVisible(bool visible) {
    ForChildren_([visible](BaseUpdatableEffect* c) { c->SetVisible(visible); });
    // Stored even when the group is no longer alive and ForChildren_ has passed nothing on.
    visible_ = visible;
}
void GroupEffect::AddUpdateFlags(std::uint32_t bits) {
    ForChildren_([bits](BaseUpdatableEffect* c) { c->AddUpdateFlags(bits); });
}
void GroupEffect::SetColor(const Math::Vector& colour) {
    ForChildren_([&colour](BaseUpdatableEffect* c) { c->SetColor(colour); });
}
// The children may differ in colour, so there is no single answer; a message is printed and the
// zero placeholder returned. The matrix and position getters below work the same way, the matrix
// ones with the identity.
Math::Vector GroupEffect::GetColor() const {
    Unhandled("[GroupEffect::GetColor] unhandled.");
    return placeholderColour_;
}
Math::Vector GroupEffect::GetResultColor() const {
    Unhandled("[GroupEffect::GetResultColor] unhandled.");
    return placeholderColour_;
}
void GroupEffect::SetMatrix(const Math::Matrix44& matrix) {
    ForChildren_([&matrix](BaseUpdatableEffect* c) { c->SetMatrix(matrix); });
}
void GroupEffect::SetPosition(const Math::Matrix44& matrix) {
    ForChildren_([&matrix](BaseUpdatableEffect* c) { c->SetPosition(matrix); });
}
void GroupEffect::MoveMatrix(const Math::Matrix44& matrix) {
    ForChildren_([&matrix](BaseUpdatableEffect* c) { c->MoveMatrix(matrix); });
}
Math::Matrix44 GroupEffect::GetMatrix() const {
    Unhandled("[GroupEffect::GetMatrix] unhandled.");
    return placeholderMatrix_;
}
// These two lines have never had their opening bracket; log readers match them as they are.
Math::Matrix44 GroupEffect::GetLocalMatrix() const {
    Unhandled("GroupEffect::GetLocalMatrix] unhandled.");
    return placeholderMatrix_;
}
Math::Matrix44 GroupEffect::GetResultMatrix() const {
    Unhandled("GroupEffect::GetResultMatrix] unhandled.");
    return placeholderMatrix_;
}
const Math::Vector& GroupEffect::Get2DPosition() const {
    Unhandled("[GroupEffect::Get2DPosition] unhandled.");
    return placeholderPosition_;
}
void GroupEffect::Set2DPosition(const Math::Vector&) { Unhandled("[GroupEffect::Set2DPosition] unhandled."); }
bool GroupEffect::SetActor(const char*, std::uint32_t, IActor*) {
    Unhandled("[GroupEffect::SetActor] unhandled.");
    return false;
}
bool GroupEffect::SetActor(std::uint32_t, IActor*) {
    Unhandled("[GroupEffect::SetActor] unhandled.");
    return false;
}
std::uint32_t GroupEffect::GetFrameTime() const {
    Unhandled("[GroupEffect::GetFrameTime] unhandled.");
    return 0;
}
void GroupEffect::ResetFrameTime() {
    ForChildren_([](BaseUpdatableEffect* c) { c->ResetFrameTime(); });
}
bool GroupEffect::TestUpdateFlags(std::uint32_t bits) const {
    return AnyChild_([bits](const BaseUpdatableEffect* c) { return c->TestUpdateFlags(bits); });
}
void GroupEffect::SetTimeControlMode(std::uint32_t mode) {
    // Goes to the control on the child's root unit and not through the child's own
    // SetTimeControlMode; the start and end setters below do likewise.
    ForChildren_([mode](BaseUpdatableEffect* c) { Control::SetTimeControlMode(c->GetRootUnit(), mode); });
}
void GroupEffect::SetTimeControlStart(std::int32_t ticks) {
    ForChildren_([ticks](BaseUpdatableEffect* c) { Control::SetTimeControlStart(c->GetRootUnit(), ticks); });
}
void GroupEffect::SetTimeControlEnd(std::int32_t ticks) {
    ForChildren_([ticks](BaseUpdatableEffect* c) { Control::SetTimeControlEnd(c->GetRootUnit(), ticks); });
}
std::uint8_t GroupEffect::GetTimeControlMode() const {
    return AnyChild_([](const BaseUpdatableEffect* c) { return c->GetTimeControlMode() != 0; }) ? 1 : 0;
}
bool GroupEffect::SetActorByIndex(std::uint32_t, IActor*) {
    Unhandled("[GroupEffect::SetActorByIndex] unhandled.");
    return false;
}
GroupEffect::IActor* GroupEffect::GetActor(std::uint32_t) const {
    Unhandled("[GroupEffect::GetActor] unhandled.");
    return nullptr;
}
void GroupEffect::AddFrameTime(std::int32_t ticks) {
    ForChildren_([ticks](BaseUpdatableEffect* c) { c->AddFrameTime(ticks); });
}
void GroupEffect::AddStartDelay(std::int32_t ticks) {
    ForChildren_([ticks](BaseUpdatableEffect* c) { c->AddStartDelay(ticks); });
}
void GroupEffect::SetTimeControlFromNow(std::int32_t end) {
    ForChildren_([end](BaseUpdatableEffect* c) { c->SetTimeControlFromNow(end); });
}
void GroupEffect::SetSpeedScale(float scale) {
    ForChildren_([scale](BaseUpdatableEffect* c) { c->SetSpeedScale(scale); });
}
bool GroupEffect::SetUnitParameterByName(const char* name, std::uintptr_t a, std::uintptr_t b) {
    if (!IsAlive()) return false;
    bool all = true;
    // The call stands to the left of &&, so a child that fails does not keep the later ones from
    // being asked. A group without children returns true.
    for (std::uint16_t i = 0; i < count_; ++i) all = children_[i]->SetUnitParameterByName(name, a, b) && all;
    return all;
}

void GroupEffect::SetTag(std::uintptr_t word) {
    // Unlike SetVisible, a group that is not alive keeps its old tag too.
    if (!IsAlive()) return;
    tag = word;
    ForChildren_([word](BaseUpdatableEffect* c) { c->SetTag(word); });
}

void GroupEffect::OnEffectReleased(BaseUpdatableEffect* child, std::uint32_t code) {
    // Code 0 leaves an earlier reason in place; a larger code is cut to its low byte.
    if (code) killReason = static_cast<std::uint8_t>(code);
    DropChild_(child);
}

// The first child to start speaks for the whole group; later starts are ignored until Restart
// clears the flag.
void GroupEffect::OnEffectStarted(BaseUpdatableEffect*) {
    if (startedSent_) return;
    startedSent_ = true;
    OnStarted_();
}

void GroupEffect::OnEffectEnded(BaseUpdatableEffect*) {
    // With three children the third report makes the count 3 and ends the group. Restart sets the
    // count back to 0 for the next round.
    if (++endedCount_ == count_) OnEnded_();
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax
