// The engine actor binding's free functions.
#include <app/common/scene/actor/SceneActorKivaInterface.h>

#include <cmath>

namespace vireo::scene {

// Returns the launch speed that reaches height when the motion is stepped at 30 updates a second.
// Each step loses c = gravity/30 of speed and e = c/30 is the matching distance, so n steps climb
// e*n*(n+1)/2; solving that for n and multiplying by c gives v. Gravity 9 and height 0.1 give c =
// 0.3, e = 0.01, the root of 81, n = 4 and v = 1.2: the steps at 1.2, 0.9, 0.6 and 0.3 add up to
// 3.0/30 = 0.1.
float jumpStartSpeed(float gravity, float height) {
    // Gravity must be above zero because the height is divided by a multiple of it below. A height
    // of zero is allowed and gives speed 0.
    if (!std::isfinite(gravity) || !std::isfinite(height) || gravity <= 0.0f || height < 0.0f) return 0.0f;
    const float c = gravity * 0.033333335f;
    const float e = c * 0.033333335f;
    const float v = c * (std::sqrt(8.0f * height / e + 1.0f) - 1.0f) * 0.5f;
    // A tiny gravity can make e underflow to zero, so the quotient may be infinite or not a
    // number; such a result becomes 0.
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace vireo::scene

#include <app/common/effect/VireoVfxActor.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundModule.h>
#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

namespace {
constexpr const char* kSeFile = "SceneActorKivaInterface";
constexpr std::uint32_t kRoleActor = 21;
constexpr std::uint32_t kRoleSound = 37;
constexpr std::uint32_t kRoleSoundCapacity = 38;
constexpr float kStopFade = 0.25f;

// One lock serves every table, not one lock per actor. The local static is built on first use, so
// it does not depend on the order in which globals are initialised.
plat::os::CriticalSection& seBindingLock() {
    static plat::os::CriticalSection lock;
    return lock;
}

// Holds the binding lock for a scope, so early returns release it too. bindSe calls purgeStoppedSe
// while already holding it, so the lock has to let the same thread enter again.
struct SeLock {
    SeLock() { seBindingLock().Enter(); }
    ~SeLock() { seBindingLock().Leave(); }
    SeLock(const SeLock&) = delete;
    SeLock& operator=(const SeLock&) = delete;
};

// The name of the loaded sound resource a handle plays; empty when it is no longer loaded.
// The sound layer's storage; null while no sound module runs (none is made for the asking).
sound::ResourceStorage* resourceStorage() {
    return sound::SoundModule::peekInstance() ? sound::SoundModule::getResourceStorage() : nullptr;
}

// Looks the name up by the handle's bank id. Without a sound module the name is empty, which the
// listing in bindSe prints as [].
FixedName resourceNameOf(const sound::SoundHandle& handle) {
    sound::ResourceStorage* storage = resourceStorage();
    return storage ? storage->findNameByDataId(handle.getBankId()) : FixedName{};
}
}  // namespace

// The sounds are asked to fade out before the handles are reset, because a reset handle could no
// longer pass on the stop.
BoundSeTable::~BoundSeTable() {
    stopAllBoundSe();
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.reset();
    count_ = 0;
}

std::uint32_t BoundSeTable::count() const {
    SeLock lock;
    return count_;
}

// Answers a copy made under the lock, or a default entry when i is past the end. Indices are not
// stable: a purge or an eviction moves later entries down.
BoundSeTable::Entry BoundSeTable::entry(std::uint32_t i) const {
    SeLock lock;
    return i < count_ ? entries_[i] : Entry{};
}

// Needs the lock held and i below count_; on an empty table the unsigned count would wrap.
// Shifting down, rather than swapping in the last entry, keeps the table oldest first, which the
// eviction in bindSe relies on. The vacated last slot is cleared so that it keeps no second copy
// of a handle.
void BoundSeTable::removeAt(std::uint32_t i) {
    for (std::uint32_t k = i + 1; k < count_; ++k) entries_[k - 1] = entries_[k];
    --count_;
    entries_[count_] = Entry{};
}

void BoundSeTable::bindSeByName(const sound::SoundHandle& handle, const char* name, bool useAttachPoint, bool keep) {
    if (!name) {
        reportDebugError(nullptr, kSeFile, 1253, kRoleActor, "エレメント名が指定されていない");
        return;
    }
    // Attach points are looked up in the action player and joints in the owner's model, so the
    // same number means different places depending on useAttachPoint. A table without an owner
    // cannot resolve joints and ends in the report below.
    const std::int32_t index = useAttachPoint ? SceneActorActionPlayer::findAttachPoint(name)
                                              : (owner_ ? owner_->boundSeJointIndex(name) : -1);
    if (index < 0) {
        reportDebugError(nullptr, kSeFile, 1268, kRoleActor, "不正な階層ＩＤ %d : \"%s\"", index, name);
        return;
    }
    bindSe(handle, index, useAttachPoint, keep);
}

// Adds a started sound to the table and places it at its joint or attach point. When the table is
// full it first drops stopped sounds, then the oldest one, so a new sound is still taken after the
// overflow reports.
void BoundSeTable::bindSe(const sound::SoundHandle& handle, std::int32_t jointIndex, bool useAttachPoint, bool keep) {
    if (jointIndex < 0) {
        reportDebugError(nullptr, kSeFile, 1277, kRoleActor, "不正な階層ＩＤ %d", jointIndex);
        return;
    }
    {
        // With binding disabled the new sound is stopped at once, with no fade, instead of being
        // left playing with nothing to move or stop it. The stop goes through a copy because the
        // handle is const here. The lock is released at the end of this block and taken again
        // below.
        SeLock lock;
        if (!enabled_) {
            sound::SoundHandle copy = handle;
            copy.stop(0.0f);
            return;
        }
    }
    // A handle that has not started takes no slot.
    if (!handle.isStarted()) return;
    SeLock lock;
    const char* actor = owner_ ? owner_->boundSeActorName() : "";
    const char* last = owner_ ? owner_->boundSeLastRequestName() : "";
    // The listing is printed before the purge, so it also shows entries whose sound has already
    // ended.
    if (count_ == kCapacity) {
        reportDebugError(nullptr, kSeFile, 1297, kRoleSound,
                         "サウンド: キャラ[%s : %s]へのSEバインド数が上限を越えました。ループSEの止め忘れ等無いですか?",
                         actor, last);
        reportDebugError(nullptr, kSeFile, 1299, kRoleSound,
                         "バインドされている resource 一覧(名前が[]のときは、僅差で停止された場合です)");
        reportDebugError(nullptr, kSeFile, 1300, kRoleSound,
                         "    全ての名前が [] になっている場合は、Footなどの短いSEが大量に同時再生された可のう性があります");
        for (std::uint32_t i = 0; i < count_; ++i)
            reportDebugError(nullptr, kSeFile, 1303, kRoleSound, " [%s]", resourceNameOf(entries_[i].handle).c_str());
        reportDebugError(nullptr, kSeFile, 1305, kRoleSound, "Caution!: このメッセージは必ず報告して下さい");
        reportDebugError(nullptr, kSeFile, 1307, kRoleSoundCapacity, "seInfos_のキャパオーバー");
        purgeStoppedSe();
        // The purge freed nothing, so every entry still has a valid handle and one must be given
        // up.
        if (count_ == kCapacity) {
            reportDebugError(nullptr, kSeFile, 1311, kRoleSound,
                             "サウンド: キャラ[%s : %s]へのSEバインドがキャパを越えました。古いSEを強制停止します", actor,
                             last);
            // Entry 0 is the oldest. It is stopped before removeAt, which overwrites the slot with
            // the next entry.
            entries_[0].handle.stop(kStopFade);
            removeAt(0);
        }
    }
    // There is room here in every case: either the table was not full, or the purge or the
    // eviction freed at least one slot.
    Entry& e = entries_[count_++];
    e.handle = handle;
    e.jointIndex = jointIndex;
    e.flags = static_cast<std::uint8_t>((useAttachPoint ? kUseAttachPoint : 0) | (keep ? kKeep : 0));
    // The count already includes the new entry. With a capacity of 10 the limit would be 8, so the
    // ninth binding would be the first one reported, and so would each later one while the table
    // stays that full.
    if (static_cast<float>(count_) > static_cast<float>(kCapacity) * 0.8f)
        reportDebugError(nullptr, kSeFile, 1321, kRoleSound,
                         "%s():  サウンド: キャラ[%s : %s ]へのバインド数が上限に達しつつあります。ループ音の止め忘れはありませんか？ (%d/%d)",
                         "vireo::scene::SceneKivaActor::bindSe", actor, last, static_cast<int>(count_),
                         static_cast<int>(kCapacity));
    // The sound is placed right away rather than at the next updateBoundSePositions. If the
    // position cannot be found, the handle is left as it is and the default here is not used.
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const bool placed = owner_ && (useAttachPoint ? owner_->boundSeAttachPointPosition(jointIndex, position)
                                                  : owner_->boundSeJointPosition(jointIndex, position));
    if (placed) e.handle.setPosition(position);
}

// Does nothing when the data id names no loaded resource. Matching sounds are only told to fade;
// their entries stay until purgeStoppedSe finds the handles no longer valid.
void BoundSeTable::stopBoundSeOfResource(std::uint32_t dataId, float fadeSeconds) {
    sound::ResourceStorage* storage = resourceStorage();
    if (!storage || storage->findNameByDataId(dataId).chars[0] == '\0') return;
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i)
        if (entries_[i].handle.isValid() && entries_[i].handle.isFromBank(dataId)) entries_[i].handle.stop(fadeSeconds);
}

// Works on the pitch of each bound sound and stops none, so the entries stay bound and
// resumeBoundSe can undo it.
void BoundSeTable::pauseBoundSe() {
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.silencePitch();
}

void BoundSeTable::resumeBoundSe() {
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.restorePitch();
}

// Moves each bound sound to where its joint or attach point is now. The flag stored at binding
// time decides which of the two jointIndex refers to. When a position cannot be had, as after the
// model is deleted, the sound keeps its last one.
void BoundSeTable::updateBoundSePositions() {
    if (!owner_) return;
    SeLock lock;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        const bool found = (e.flags & kUseAttachPoint) != 0 ? owner_->boundSeAttachPointPosition(e.jointIndex, position)
                                                            : owner_->boundSeJointPosition(e.jointIndex, position);
        if (found) e.handle.updatePosition(position);
    }
}

void BoundSeTable::stopAllBoundSe() {
    SeLock lock;
    stopAllBoundSeLocked();
}

// The caller holds the lock. Entries are not removed, because the sounds are still fading.
void BoundSeTable::stopAllBoundSeLocked() {
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i].handle.stop(kStopFade);
}

// Closes the gaps in place and keeps the order. With entries A, B, C and B ended, A stays in slot
// 0, C moves to slot 1, slot 2 is cleared and the count becomes 2.
void BoundSeTable::purgeStoppedSe() {
    SeLock lock;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        if (!entries_[i].handle.isValid()) continue;
        if (kept != i) entries_[kept] = entries_[i];
        ++kept;
    }
    for (std::uint32_t i = kept; i < count_; ++i) entries_[i] = Entry{};
    count_ = kept;
}

// Sounds already bound play on and are still updated; only later calls of bindSe are turned away.
void BoundSeTable::disableSeBinding() {
    SeLock lock;
    enabled_ = false;
}

}  // namespace vireo::scene

#include <Kiva/Engine/Dw/Renderer/DrawableObject.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/ScheduleController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/scene/action/SceneActorParts.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo::scene {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace DwR = Varn::Kiva::Engine::Dw::Renderer;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {
// Set by the first matching background whose drawable arrives, and cleared when that same actor is
// destroyed. It does not own the actor.
SceneKivaActor* gSpecialBackground = nullptr;
SceneKivaActorContainer* gContainer = nullptr;

// The background maps whose actor other subsystems reach as the special one, in order.
constexpr const char* kSpecialBackgrounds[] = {"lbg_460_00001", "lbg_460_00002", "lbg_461_00001", "lbg_462_00001"};

// The name is cut to 15 characters. strncpy adds no terminator to a text that fills its limit, so
// the zeroed 16th byte supplies it.
FixedName nameOf(const SO::Actor& actor) {
    char text[16] = {};
    std::strncpy(text, actor.GetName(), 15);
    return FixedName::fromText(text);
}

// One line at level 2, cut to 1,022 characters and ended with a newline.
void logFixedMemory(const char* text) {
    // 1,022 characters, the newline and the terminator fill the buffer exactly.
    char line[1024];
    std::snprintf(line, sizeof line, "%.1022s\n", text);
    Varn::Kiva::Engine::EngineLog(line, 2);
}

// Does not return, so callers need no failure path after it.
[[noreturn]] void stopInOrder(const char* what) {
    debugPrintf("[SceneKivaActor] %s\n", what);
    std::abort();
}
void freeLayoutBlock(void* block) { Varn::Kiva::Engine::Lay::Calyra::LayMemorySpace::Free(block); }

// Models take their fixed memory from the layout space first, the default space second.
void* actorFixedMemory(std::size_t size, const Mem::AllocTag& tag, SO::ModelObject::FixedBlockFree* free) {
    // The free callback has to match the space the block came from: the layout space's own release
    // here, and null for a block from the default space.
    if (void* block = Varn::Kiva::Engine::Lay::Calyra::LayMemorySpace::Allocate(size, tag)) {
        *free = &freeLayoutBlock;
        return block;
    }
    *free = nullptr;
    if (void* block = Mem::GetGlobalSpace()->Allocate(size, tag)) {
        logFixedMemory("\xE2\x86\x91[Actor-Fixed] Don't worry lay memory fail, You got memory from default space");
        return block;
    }
    logFixedMemory("[Actor-Fixed] You can't get memory");
    stopInOrder("no memory for a model");
}
}  // namespace

// Builds the parts the actor's kind needs: a character gets constraints and a schedule, a
// background only a schedule. The update task is linked last, so UpdateBefore cannot run before
// the schedule controller it uses has been made.
SceneKivaActor::SceneKivaActor(const char* name, std::int32_t kind, SceneKivaActorContainer* container)
    : Actor(name, kind, container), boundSe_(this) {
    updateBeforeTask_.Set<&SceneKivaActor::UpdateBefore>(this, kUpdateBeforeRow, Varn::Kiva::Engine::Common::kSharedSlot,
                                                         "UPDATE_ACTOR_BEFORE_VIREO");
    CreateVfxActor();
    CreateReferenceResource();
    if (kind == kKindCharacter) {
        CreateConstraintInfo();
        CreateScheduleController();
    } else if (kind == kKindBackground) {
        CreateScheduleController();
    }
    if (hasUpdateBeforeTask()) SO::AddSceneTask(updateBeforeTask_);
}

// The task is unlinked first, so no update reaches a half-destroyed actor. The field hook gets the
// name while the base part, which holds it, still exists.
SceneKivaActor::~SceneKivaActor() {
    if (hasUpdateBeforeTask()) SO::UnlinkSceneTask(updateBeforeTask_);
    // Another background may hold the global, so it is cleared only when it points at this actor.
    if (isSpecialBackground_ && gSpecialBackground == this) gSpecialBackground = nullptr;
    isSpecialBackground_ = 0;
    if (const auto released = sceneActorFieldHooks().engineActorDestroyed) released(nameOf(*this));
    // The field's shutter and clock managers hold no background names yet.
    if (GetKind() == kKindBackground) detail::logAbsentOnce("the shutter and clock managers' background bindings");
    boundSe_.stopAllBoundSe();
    updateBeforeTask_.Unlink();
    // Effects still bound to it are told by its destruction and let it go.
    delete gameVfxActor_;
    gameVfxActor_ = nullptr;
}

std::uint32_t SceneKivaActor::GetMemorySize() {
    return Actor::GetMemorySize() + (gameVfxActor_ ? std::uint32_t(sizeof(effect::VireoVfxActor)) : 0u);
}

// Makes the effect actor once; later calls answer the same one. This class owns it and its
// destructor deletes it.
SO::VfxActor* SceneKivaActor::CreateVfxActor() {
    if (gameVfxActor_) return gameVfxActor_;
    auto* actor = new effect::VireoVfxActor(GetName());
    if (!actor) return nullptr;
    actor->SetTarget(this);
    gameVfxActor_ = actor;
    return gameVfxActor_;
}

namespace {
ActorResourceRequest gActorResourceRequest = nullptr;
PlayerColourCorrection gPlayerColourCorrection = nullptr;
}  // namespace

// Null removes the hook: FindResource then uses the engine's lookup and requestResource answers 0.
void setActorResourceRequest(ActorResourceRequest request) { gActorResourceRequest = request; }
void setPlayerColourCorrection(PlayerColourCorrection apply) { gPlayerColourCorrection = apply; }

// Tells whether a player is attached to the actor. spec may be null when only the yes or no
// matters, and it is left untouched when the answer is false.
bool SceneKivaActor::boundCharaSpec(SO::Actor* actor, ::FixedName* spec) {
    const auto* data = actor ? reinterpret_cast<const ActorUserData*>(actor->GetUserData()) : nullptr;
    if (!data || !data->player) return false;
    if (spec) *spec = data->player->charaSpec();
    return true;
}

SceneKivaActor::ResourceNode* SceneKivaActor::FindResource(std::uint32_t kind, const ::FixedName& name) {
    // A character's requests go to the resource manager, which answers them from its action
    // packs and never asks the world's graph (whose miss would be reported). An actor without
    // a character keeps the engine's lookup: the resource manager would come back to it.
    if (GetKind() == kKindBackground || !gActorResourceRequest || !boundCharaSpec(this, nullptr))
        return Actor::FindResource(kind, name);
    return gActorResourceRequest(this, kind, name);
}

// Follows actor, user data, player and action controller to the owner, and answers null as soon as
// one of them is missing. The user data is read as ActorUserData without a check, so nothing else
// may be stored there.
SceneActor* SceneKivaActor::getOwnerSceneActor(SO::Actor* actor) {
    if (!actor) return nullptr;
    const auto* data = reinterpret_cast<const ActorUserData*>(actor->GetUserData());
    if (!data || !data->player) return nullptr;
    SceneActorActionController* controller = data->player->actionController();
    return controller ? controller->owner : nullptr;
}

// The answer points at link_ inside this actor: it lives no longer than the actor, and the next
// call rewrites it. An owner handle of -1 means there is no link.
const SceneObjectLink* SceneKivaActor::sceneLink() const {
    const auto* data = reinterpret_cast<const ActorUserData*>(const_cast<SceneKivaActor*>(this)->GetUserData());
    const SceneActorActionController* controller = data && data->player ? data->player->actionController() : nullptr;
    if (!controller || controller->ownerHandle == -1) return nullptr;
    link_.handle = controller->ownerHandle;
    return &link_;
}

SceneKivaActor* SceneKivaActor::specialBackground() { return gSpecialBackground; }

bool SceneKivaActor::CreateModel(ResourceNode* root, bool withPhysics, bool withIK) {
    const bool ok = Actor::CreateModel(root, withPhysics, withIK);
    if (!ok) return ok;
    SO::ModelObject* model = GetModelObject();
    DwR::DrawableObject* drawable = model ? model->GetDrawable() : nullptr;
    if (drawable) drawable->SetDrawableFlag(kDrawableFlags);
    if (GetKind() == kKindCharacter) {
        // From here on UpdateBefore advances the schedule, until DeleteModel clears the mark.
        modelReady_ = 1;
        // Group 1 shows and group 2 hides by default on every character.
        const std::uint32_t current = drawable ? drawable->GetMeshGroupVisibility() : ~0u;
        // Clears bit 2 and sets bit 1, leaving the other groups alone: 0x5 (groups 0 and 2)
        // becomes 0x3 (groups 0 and 1). Without a drawable the start value has every group shown.
        const std::uint32_t mask = (current & ~(1u << 2)) | (1u << 1);
        if (model) model->SetMeshGroupMask(static_cast<std::int32_t>(mask));
        if (drawable) drawable->SetMeshGroupVisibility(mask);
    }
    return ok;
}

// The ready mark is cleared and the player told before the base class deletes the model, so
// neither goes on working with parts that are about to disappear.
void SceneKivaActor::DeleteModel() {
    if (GetKind() == kKindCharacter) modelReady_ = 0;
    // A model deleted under its player (a cut's delete clip, the early update's owner) takes
    // the physics controller the player's overlap controller and model controls work on.
    const auto* data = reinterpret_cast<const ActorUserData*>(GetUserData());
    if (data && data->player) data->player->onModelDeleting();
    Actor::DeleteModel();
}

// The cases are tried in order and the first match ends the work: an owner with bit 23 set in its
// state flags, then a background, then a character with an owner. Only a player gets as far as the
// colour correction.
void SceneKivaActor::OnModelCreated(DwR::DrawableObject* drawable) {
    SceneActor* owner = getOwnerSceneActor(this);
    // Such an owner's model goes to the insertion layer and starts out hidden.
    if (owner && (owner->stateFlags & 0x800000u) != 0) {
        if (drawable) drawable->layerIndex = kLayerInsertion;
        api::SetObjectVisible(owner->handle(), false);
        detail::logAbsentOnce("the field colour correction of insertion owners");
        return;
    }
    if (GetKind() == kKindBackground) {
        onBackgroundDrawable(drawable);
        return;
    }
    if (GetKind() != kKindCharacter || !owner) return;
    if (owner->resourceName == FixedName::fromText("f319")) SetUpdateLevelOffset(0);
    if (!owner->isPlayer(true)) return;
    // The player wears the current style's garb in its colours.
    if (gPlayerColourCorrection && drawable)
        gPlayerColourCorrection(drawable);
    else
        detail::logAbsentOnce("the player's style-equipment colour correction");
}

void SceneKivaActor::onBackgroundDrawable(DwR::DrawableObject* drawable) {
    if (drawable) drawable->layerIndex = kLayerBg;
    SetUpdateLevelOffset(kBackgroundRowOffset);
    // The first match wins; while one special background is alive, a second one with a listed name
    // is not recorded.
    if (!gSpecialBackground) {
        const FixedName name = nameOf(*this);
        for (const char* special : kSpecialBackgrounds) {
            if (name != FixedName::fromText(special)) continue;
            gSpecialBackground = this;
            isSpecialBackground_ = 1;
            break;
        }
    }
    // The engine actor as the field finds it by name (createVfxActor answers the same pointer).
    if (const auto offered = sceneActorFieldHooks().backgroundActorCreated)
        offered(nameOf(*this), static_cast<SO::Actor*>(this));
    detail::logAbsentOnce("the background drawable's wind record and its shutter and clock bindings");
}

void SceneKivaActor::OnUpdatePhysicsFirst(std::int32_t* ticks) {
    if (physicsFirstHook_) physicsFirstHook_(this, ticks);
}

void SceneKivaActor::OnUpdatePhysicsSecondBegin(std::int32_t* ticks) {
    if (physicsSecondHook_) physicsSecondHook_(this, ticks);
}

// The bound sounds are placed after the hook, so a joint the hook moves is heard at its new place
// in the same update.
void SceneKivaActor::OnUpdatePhysicsSecondWait(std::int32_t* ticks) {
    if (physicsWaitHook_) physicsWaitHook_(this, ticks);
    boundSe_.updateBoundSePositions();
}

// Ended sounds are purged here on each update, so bindSe normally finds free slots without purging
// by itself.
void SceneKivaActor::UpdateAttachment(std::int32_t* ticks) {
    Actor::UpdateAttachment(ticks);
    if (transformUpdatedHook_) transformUpdatedHook_(this, ticks);
    boundSe_.purgeStoppedSe();
}

void SceneKivaActor::OnTransformUpdated(std::int32_t* ticks) {
    if (attachmentHook_) attachmentHook_(this, ticks);
}

// Does nothing while no model is ready, because the schedule would have nothing to drive.
void SceneKivaActor::UpdateBefore(std::int32_t* ticks) {
    if (!modelReady_) return;
    if (SO::Controllers::ScheduleController* schedule = GetScheduleController()) schedule->Update(ticks);
}

// Answers the resource node's address as an integer, 0 when there is none. A background answers 0
// for every tag; the three tags tested below only add a log line.
std::uintptr_t SceneKivaActor::requestResource(std::uint32_t tag, const char* name) {
    if (GetKind() == kKindBackground) {
        if (tag != tagOf("btm\0") && tag != tagOf("bcm\0") && tag != tagOf("sniv")) return 0;
        // The data sheet's layout manager does not hand out layout instances by name yet.
        detail::logAbsentOnce("the background layout instance's resource request");
        return 0;
    }
    ResourceNode* node = nullptr;
    if (gActorResourceRequest && name) node = gActorResourceRequest(this, tag, ::FixedName::fromText(name));
    // The name is recorded whether or not the request found anything, and a null name clears the
    // record.
    setLastRequestName(name);
    return reinterpret_cast<std::uintptr_t>(node);
}

void SceneKivaActor::setLastRequestName(const char* name) {
    // Zeroing the buffer and copying at most one byte less than its size keeps the text
    // terminated; a longer name is cut.
    std::memset(lastRequestName_, 0, sizeof lastRequestName_);
    if (name) std::strncpy(lastRequestName_, name, sizeof lastRequestName_ - 1);
}

void SceneKivaActor::attachSoundToJoint(const sound::SoundHandle& handle, const char* joint) {
    boundSe_.bindSeByName(handle, joint, false, false);
}

// Binding returns nothing, so the answer is worked out separately: true when the handle has
// started and the joint exists on the actor.
bool SceneKivaActor::attachSoundToJoint(Actor* actor, const sound::SoundHandle& handle, const char* joint) {
    // The cast also gives null for a null actor, so a missing actor and one of another class share
    // the report below.
    auto* kiva = dynamic_cast<SceneKivaActor*>(actor);
    if (kiva == nullptr) {
        reportDebugError(nullptr, kSeFile, 1250, kRoleActor, "SE[%s]をバインドするアクタ[%s]がない", handle.name(),
                         actor != nullptr ? actor->GetName() : "");
        return false;
    }
    kiva->attachSoundToJoint(handle, joint);
    return handle.isStarted() && joint != nullptr && kiva->boundSeJointIndex(joint) >= 0;
}

std::int32_t SceneKivaActor::boundSeJointIndex(const char* name) const {
    return const_cast<SceneKivaActor*>(this)->FindJoint(name);
}

// Writes the joint's world position, which is row 3 of its matrix. On false, out is untouched, so
// the caller must not use it as a position.
bool SceneKivaActor::boundSeJointPosition(std::int32_t joint, float out[4]) const {
    if (joint < 0 || !GetModelObject()) return false;
    Matrix44 m;
    const_cast<SceneKivaActor*>(this)->GetJointWorldMatrix(m, joint);
    const auto t = m[3];
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
    out[3] = t.w;
    return true;
}

// Attach points belong to the player, not the model, so this needs both a player and an owning
// scene actor.
bool SceneKivaActor::boundSeAttachPointPosition(std::int32_t index, float out[4]) const {
    const auto* data = reinterpret_cast<const ActorUserData*>(const_cast<SceneKivaActor*>(this)->GetUserData());
    if (!data || !data->player || !getOwnerSceneActor(const_cast<SceneKivaActor*>(this))) return false;
    Matrix44 m;
    if (!data->player->getAttachPointMatrix(m, index, false)) return false;
    const auto t = m[3];
    out[0] = t.x;
    out[1] = t.y;
    out[2] = t.z;
    out[3] = t.w;
    return true;
}

// The newest container becomes the instance. The allocator it installs is shared by all model
// objects, not just those of this container.
SceneKivaActorContainer::SceneKivaActorContainer(IWorld* world) : ActorContainer(world) {
    ReserveActors(kReservedActors);
    gContainer = this;
    SO::ModelObject::SetFixedMemoryAllocator(&actorFixedMemory);
}

// Only the current instance undoes the setup: if A and then B were made, destroying A changes
// nothing. An allocator that someone else has installed since is left in place.
SceneKivaActorContainer::~SceneKivaActorContainer() {
    if (gContainer != this) return;
    gContainer = nullptr;
    if (SO::ModelObject::GetFixedMemoryAllocator() == &actorFixedMemory) SO::ModelObject::SetFixedMemoryAllocator(nullptr);
}

SceneKivaActorContainer* SceneKivaActorContainer::instance() { return gContainer; }

// Does not answer null: an actor that cannot be made, or that has no model object after
// construction, ends the program.
SceneKivaActorContainer::IActor* SceneKivaActorContainer::CreateActor(const char* name, std::int32_t kind) {
    auto* actor = new (SO::MemorySpace(nullptr), Mem::MakeTag("Vireo.Scene.KivaActor")) SceneKivaActor(name, kind, this);
    if (!actor || !actor->GetModelObject()) stopInOrder("an actor could not be made");
    return actor;
}

}  // namespace vireo::scene
