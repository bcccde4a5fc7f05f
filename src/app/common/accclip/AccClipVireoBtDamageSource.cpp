/*
 * Turns the damage-source clips of an action schedule into damage sources while they run. On enter
 * a clip binds actor 0 and takes one of two paths: the battle is asked for a battle character's
 * source, otherwise a bound scene object gets a field record from createFieldDamageSource. The
 * single clip keeps no battle id; clip 2 and the weapon clip store one and report progress through
 * updateSource. The battle's release callback also writes that id, so it is read and written under
 * the clip's lock, and -1 means no battle source. Exit drops the field record and forgets the id.
 */
#include <app/common/accclip/AccClipVireoBtDamageSource.h>

#include <app/common/battle/chara/BattleCharaHandle.h>
#include <app/common/battle/damage/BattleDamageSourceClipCalls.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldDamageSource.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/CutScenePlayer/CutSceneObject.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <atomic>
#include <cstring>

namespace vireo::accclip {

namespace {

using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;
using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;

constexpr std::int64_t kSceneFlagNoFieldSources = 5;
// One past the kinds 0 to 4 that computeHitVolume handles; volumeNow starts from it, so a kind
// nobody filled in makes no volume.
constexpr std::int32_t kNoHitShape = 5;

// Each message is printed once per run: exchange returns the old value, so only the first caller
// sees false, even when several threads arrive together.
std::atomic<bool> gCharaNameSaid{false};
std::atomic<bool> gHitShapeSaid{false};

// Actor 0's engine actor, whether it reports itself active, and its scene binding.
struct Bound {
    IActor* engine = nullptr;
    bool active = false;
    std::int32_t object = -1;
    std::int32_t battleIndex = -1;  // the battle character of the bound scene object, -1 none
};

// Looked up anew on each call rather than kept in the clip, so a binding that changes during the
// span is seen by the next update. Without an engine actor, active stays false.
Bound bound(const Sched::ClipParameter& parameter) {
    const cinema::cutclip::ActorBinding binding = cinema::cutclip::actorBinding(parameter, 0);
    Bound out;
    out.engine = binding.engine;
    out.active = out.engine && out.engine->IsUpdateEnabled();
    out.object = binding.object;
    out.battleIndex = battle::battleCharaOfSceneObject(binding.object);
    return out;
}

// The 16 bytes of a record's name as a name of at most 15 characters.
FixedName recordName(const std::uint8_t* bytes) { return FixedName::fromText(reinterpret_cast<const char*>(bytes), 15); }

// The schedule's name from its third character.
FixedName actionName(const Sched::ClipParameter& parameter) {
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const auto* owner = scheduler ? scheduler->GetOwner() : nullptr;
    const FixedName name = owner ? owner->GetResourceName() : FixedName{};
    // The length is bounded by the name's capacity, so a name that fills its buffer is still
    // measured correctly. "abcde" gives "cde"; a name of two characters or fewer gives an empty
    // one.
    const std::size_t length = ::strnlen(name.chars, FixedName::kMaxLength);
    return length > 2 ? FixedName::fromText(name.chars + 2, length - 2) : FixedName{};
}

// The character's sheet row name: the scene does not tell it yet.
FixedName charaName(std::int32_t) {
    if (!gCharaNameSaid.exchange(true)) debugPrintf("[accclip] the scene does not tell an actor's character name yet\n");
    return FixedName{};
}

// The actor's hit shape (kind and three sizes): the scene does not tell it yet.
bool hitShape(std::int32_t, std::int32_t&, float&, float&, float&) {
    if (!gHitShapeSaid.exchange(true)) debugPrintf("[accclip] the scene does not tell an actor's hit shape yet\n");
    return false;
}

// The lookup test that createFieldDamageSource hands to resolveDamageSourceName: a name counts as
// present when its row can be assigned. The context pointer is unused, hence the null passed
// there.
bool sheetHas(const FixedName& name, void*) {
    db::BattleDamageSourceInfo info;
    return info.assign(name);
}

// The volume in front of the actor now; false without a shape or for a kind without a volume.
bool volumeNow(std::int32_t object, HitVolume& out) {
    std::int32_t kind = kNoHitShape;
    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
    if (!hitShape(object, kind, s1, s2, s3) || kind == kNoHitShape) return false;
    Matrix44 matrix;
    scene::api::GetObjectGlobalMatrix(object, &matrix);
    Vector size(0.0f, 0.0f, 0.0f, 0.0f);
    scene::api::GetObjectSize(object, &size);
    out = computeHitVolume(kind, s1, s2, s3, matrix, size.x, size.y);
    return out.made;
}

// Leaves out the made flag, so callers pass a volume only after volumeNow has returned true.
field::FieldDamageSourceVolume fieldVolume(const HitVolume& v) {
    return field::FieldDamageSourceVolume{v.centre, v.direction, v.first, v.second};
}

FieldDamageSourceRequest requestFor(const Sched::ClipParameter& parameter, const Bound& b, const std::uint8_t* name) {
    FieldDamageSourceRequest r;
    r.name = recordName(name);
    r.chara = charaName(b.object);
    r.action = actionName(parameter);
    r.object = b.object;
    // The -1 test comes first so that an actor without a scene object is not taken for the player
    // when the handle is -1 too.
    r.player = b.object != -1 && b.object == field::PlayerController::currentPlayerHandle();
    return r;
}

// Needs a record whose handle is not 0; both callers test that. When the row or the volume is not
// to be had, the registered volume stays as it was last set.
void fieldUpdate(const FieldDamageSourceRecord& record, std::int32_t object) {
    db::BattleDamageSourceInfo info;
    if (!info.assign(record.source)) return;
    HitVolume volume;
    if (volumeNow(object, volume)) field::updateFieldDamageSource(record.handle, fieldVolume(volume));
}

// One update of a clip's source, under the clip's lock: the battle source's progress in whole
// frames, or without one the field source's volume.
void updateSource(Sched::ClipParameter& parameter, std::int32_t battleId, std::int64_t elapsed,
                  const FieldDamageSourceRecord* field) {
    // A battle source takes precedence and ends the update here. A step below 1 counts as 1, which
    // keeps the division from failing on zero. The division drops the started frame: 35000 elapsed
    // ticks at 10000 per frame report 3.
    if (battleId != -1) {
        const std::int32_t step = parameter.GetTicksPerFrame();
        battle::setDamageSourceProgress(battleId, static_cast<std::int32_t>(elapsed / (step < 1 ? 1 : step)));
        return;
    }
    const Bound b = bound(parameter);
    if (b.object != -1 && b.battleIndex == -1 && field && field->handle != 0) fieldUpdate(*field, b.object);
}

}  // namespace

// Places the volume at distance d along the forward axis and raises it by height. With kind 0, s1
// 2, s2 3, width 1, height 0.5, the actor at the origin and facing +z, d is 4, the centre (0, 0.5,
// 4) with reach 1, and the direction's fourth component 1. Kind 2 leaves the width out, so d would
// be 3.
HitVolume computeHitVolume(std::int32_t kind, float s1, float s2, float s3, const Matrix44& matrix, float width,
                           float height) {
    HitVolume out;
    const Vector t = matrix[3];
    const Vector f = matrix[2];
    float d = 0.0f;
    switch (kind) {
        case 0:
        case 1:
        case 3:
        case 4:
            d = width + s2;
            break;
        case 2:
            d = s2;
            break;
        // An unknown kind returns before anything is filled in, with made still false.
        default:
            return out;
    }
    // Kinds 3 and 4 take the reach from s1 and the depth from s3; the others have a fixed reach of
    // 1 and half of s1 as radius. The two flags come out as first only for kind 0, none for 1 and
    // 2, both for 3, second only for 4.
    const bool box = kind == 3 || kind == 4;
    out.direction = Vector(f.x, f.y, f.z, box ? s3 : s1 * 0.5f);
    out.centre = Vector(t.x + f.x * d, t.y + f.y * d + height, t.z + f.z * d, box ? s1 * 0.5f : 1.0f);
    out.first = kind == 0 || kind == 3;
    out.second = box;
    out.made = true;
    return out;
}

// Subtracts as doubles, so times far apart cannot overflow 32 bits. With a step of 10000, a span
// of 25000 gives 2.5 + 0.5 = 3 frames and a span of 24000 gives 2.
std::int32_t weaponSourceLength(std::int32_t start, std::int32_t end, std::int32_t step) {
    const double d = step < 1 ? 1.0 : static_cast<double>(step);
    return static_cast<std::int32_t>((static_cast<double>(end) - static_cast<double>(start)) / d + 0.5);
}

// The result is never null. A handle of 0 tells the update path that there is no registered volume
// to move, so each early return below hands back a usable record.
std::unique_ptr<FieldDamageSourceRecord> createFieldDamageSource(const FieldDamageSourceRequest& request) {
    auto record = std::make_unique<FieldDamageSourceRecord>();
    if (scene::Scene::getInstance() && scene::api::TestSceneFlag(kSceneFlagNoFieldSources)) return record;
    // Refused before any name is stored, so the player's record comes back with an empty source
    // name.
    if (request.player && !isPlayerFieldDamageSource(request.name)) return record;
    record->source = resolveDamageSourceName(request.name, request.chara, request.action, request.weapon, &sheetHas,
                                             nullptr);
    record->action = request.action;
    record->chara = request.chara;
    db::BattleDamageSourceInfo info;
    // The action and character names are already stored at this point, so a record whose row is
    // missing still carries them.
    if (record->source.isEmpty() || !info.assign(record->source)) return record;

    // The shot effect is played once, here, with the object's matrix of this moment; later updates
    // touch only the volume.
    db::BattleDamageSourceEffectRequest shot{};
    info.getEffectData(&shot, 0);
    if (!shot.effect.isEmpty() && request.object != -1) {
        Matrix44 matrix;
        scene::api::GetObjectGlobalMatrix(request.object, &matrix);
        const scene::api::EffectSoundRequest play{shot.effect, static_cast<std::uint32_t>(shot.argument), shot.position,
                                                  shot.sound};
        scene::api::PlayObjectEffectAndSound(nullptr, request.object, play, matrix, 0, 0, 0, 1);
    }
    HitVolume volume;
    if (request.object != -1 && volumeNow(request.object, volume)) {
        const std::int32_t role = scene::api::GetObjectRole(request.object);
        const bool guarded = role == 3 || scene::api::TestObjectFlag(request.object, 18);
        // Registration takes the object id found for the scene object, not the scene object's own
        // number. The handle it returns is what fieldUpdate later passes back.
        record->handle = field::registerFieldDamageSource(field::api::FindObjectIdBySceneObject(request.object),
                                                          record->source, record->action, record->chara,
                                                          fieldVolume(volume), guarded, role == 1);
    }
    return record;
}

// ---- The single clip ----

void VireoBtDamageSourceClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // A clip can be entered again, so the record of an earlier run must not survive into a path
    // that makes none.
    field_.reset();
    if (Sched::ReadS32(record_ + Record::kKind) == Record::kNoSource) return;
    const Bound b = bound(parameter);
    // A missing engine actor or one with updates disabled is told to the battle as character -1,
    // and no field source is made.
    if (!b.active) {
        battle::fireDamageSource(-1, this);
        return;
    }
    if (b.object == -1) return;
    if (b.battleIndex != -1) {
        // The battle reads the clip's record.
        battle::fireDamageSource(b.battleIndex, record_);
        return;
    }
    field_ = createFieldDamageSource(requestFor(parameter, b, record_ + Record::kName));
}

// The battle source was fired once on enter and needs nothing more; only a registered field volume
// is moved along with the actor.
void VireoBtDamageSourceClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (Sched::ReadS32(record_ + Record::kKind) == Record::kNoSource) return;
    const Bound b = bound(parameter);
    if (b.active && b.object != -1 && b.battleIndex == -1 && field_ && field_->handle != 0)
        fieldUpdate(*field_, b.object);
}

void VireoBtDamageSourceClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    field_.reset();
}

// ---- Clip 2 ----

VireoBtDamageSourceClip2::VireoBtDamageSourceClip2(const std::uint8_t* record, const Sched::TypeEntry& type)
    : BaseClipImpl(record, type) {
    // Created before the clip can be handed to the battle, whose callback and getters take this
    // lock.
    ThreadUtil::MutexEx::create(&lock_);
}

// A lock still held here stops the program (closing a held lock does).
VireoBtDamageSourceClip2::~VireoBtDamageSourceClip2() { ThreadUtil::MutexEx::close(&lock_); }

std::int32_t VireoBtDamageSourceClip2::GetEndTime() const { return Sched::ReadS32(record_ + Record::kEnd); }

const std::uint8_t* VireoBtDamageSourceClip2::getRecordLocked() {
    // The lock covers fetching the pointer only and is free again on return; the caller reads the
    // record's bytes without it.
    ThreadUtil::MutexExLock hold(&lock_);
    return record_;
}

const std::uint8_t* VireoBtDamageSourceClip2::getTrailingBlock() const {
    if (Sched::ReadS32(record_ + Record::kLayout) < 3) return nullptr;
    // Held in 64 bits because the counts may each reach 65535, and the product below would then
    // overflow 32 bits.
    const std::int64_t a = Sched::ReadS32(record_ + Record::kCountA);
    const std::int64_t b = Sched::ReadS32(record_ + Record::kCountB);
    // Counts from the schedule: a block that does not start inside the record is none (counts
    // above a record's greatest length cannot place one inside it).
    const std::int64_t end = Sched::ReadU16(record_);
    if (a < 0 || b < 0 || a > end || b > end) return nullptr;
    // With counts 2 and 1 the block starts at 68 + 4 * (1 + 3 * 2 * 2) = 120; with both counts 0
    // it starts at 68.
    const std::int64_t at = static_cast<std::int64_t>(Record::kTrailing) + 4 * (b + 3 * a * (b + 1));
    return at < end ? record_ + at : nullptr;
}

// After this the next update finds -1 and reports no more progress. The field branch stays idle
// too, since the battle path leaves no field record.
void VireoBtDamageSourceClip2::releasedByBattle(VireoBtDamageSourceClip2* clip) {
    if (!clip) return;
    ThreadUtil::MutexExLock hold(&clip->lock_);
    clip->battleId_ = -1;
}

std::int32_t VireoBtDamageSourceClip2::battleSource() {
    ThreadUtil::MutexExLock hold(&lock_);
    return battleId_;
}

void VireoBtDamageSourceClip2::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    field_.reset();
    const Bound b = bound(parameter);
    if (!b.engine || b.object == -1) return;
    if (b.battleIndex == -1) {
        field_ = createFieldDamageSource(requestFor(parameter, b, record_ + Record::kName));
        return;
    }
    // Held until the new id is stored. Without it, a release arriving from another thread could
    // write its -1 first and then be overwritten by an id the battle has already let go.
    ThreadUtil::MutexExLock hold(&lock_);
    battleId_ = battle::createDamageSource(b.battleIndex, this);
    // Starts one below the 0 that the first update reports for a frame not yet completed.
    battle::setDamageSourceProgress(battleId_, -1);
}

void VireoBtDamageSourceClip2::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    // Held over the whole update, so the battle's callback cannot clear the id between the test
    // and the progress call.
    ThreadUtil::MutexExLock hold(&lock_);
    updateSource(parameter, battleId_, GetElapsed(), field_.get());
}

void VireoBtDamageSourceClip2::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    field_.reset();
    ThreadUtil::MutexExLock hold(&lock_);
    // The battle's source keeps no clip callback yet: forgetting the id is all.
    battleId_ = -1;
}

// ---- The weapon clip ----

VireoBtWeaponDamageSourceClip::VireoBtWeaponDamageSourceClip(const std::uint8_t* record, const Sched::TypeEntry& type)
    : BaseClipImpl(record, type), revision_(type.Version()) {
    ThreadUtil::MutexEx::create(&lock_);
}

VireoBtWeaponDamageSourceClip::~VireoBtWeaponDamageSourceClip() { ThreadUtil::MutexEx::close(&lock_); }

std::int32_t VireoBtWeaponDamageSourceClip::GetEndTime() const { return Sched::ReadS32(record_ + Record::kEnd); }

const std::uint8_t* VireoBtWeaponDamageSourceClip::getWeaponRecordLocked() {
    ThreadUtil::MutexExLock hold(&lock_);
    return record_;
}

// The per-frame part pushes the later blocks back by 28 bytes a frame, counted in fixed steps of
// 10000 ticks and not by GetTicksPerFrame. A span of 30000 puts the name at 40 + 3 * 28 = 124 and
// the extra block at 140. A negative count gives SIZE_MAX, which both callers reject as outside
// the record.
std::size_t VireoBtWeaponDamageSourceClip::perFrameOffset(std::size_t base) const {
    const std::int64_t n = (static_cast<std::int64_t>(GetEndTime()) - GetStartTime()) / 10000;
    if (n < 0) return SIZE_MAX;
    return base + static_cast<std::size_t>(n) * Record::kPerFrame;
}

// The offset is checked before the search for the terminator, so the remaining length cannot wrap
// below zero. The returned text points into the record and is not a copy.
const char* VireoBtWeaponDamageSourceClip::getWeaponNameBlock() const {
    if (revision_ == 0) return nullptr;
    const std::size_t at = perFrameOffset(Record::kWeaponName);
    const std::size_t end = Sched::ReadU16(record_);
    // The text must start and end inside the record.
    if (at >= end || !std::memchr(record_ + at, 0, end - at)) return nullptr;
    const char* text = reinterpret_cast<const char*>(record_ + at);
    return *text ? text : nullptr;
}

const std::uint8_t* VireoBtWeaponDamageSourceClip::getWeaponExtraBlock() const {
    if (revision_ < 2) return nullptr;
    const std::size_t at = perFrameOffset(Record::kWeaponExtra);
    return at < Sched::ReadU16(record_) ? record_ + at : nullptr;
}

void VireoBtWeaponDamageSourceClip::releasedByBattle(VireoBtWeaponDamageSourceClip* clip) {
    if (!clip) return;
    ThreadUtil::MutexExLock hold(&clip->lock_);
    clip->battleId_ = -1;
}

std::int32_t VireoBtWeaponDamageSourceClip::battleSource() {
    ThreadUtil::MutexExLock hold(&lock_);
    return battleId_;
}

void VireoBtWeaponDamageSourceClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    field_.reset();
    const Bound b = bound(parameter);
    if (!b.engine || b.object == -1) return;
    // Stricter than clip 2: a battle index whose handle is no longer valid also leads to a field
    // source.
    if (b.battleIndex == -1 || !battle::BattleCharaHandle(b.battleIndex).isValid()) {
        field_ = createFieldDamageSource(requestFor(parameter, b, record_ + Record::kName));
        return;
    }
    ThreadUtil::MutexExLock hold(&lock_);
    battleId_ = battle::createWeaponDamageSource(b.battleIndex, this);
    // When the battle gives no source there is no length to set, and the id stays -1 for the
    // updates that follow.
    if (battleId_ == -1) return;
    battle::setDamageSourceLength(battleId_, weaponSourceLength(GetStartTime(), GetEndTime(), parameter.GetTicksPerFrame()));
}

void VireoBtWeaponDamageSourceClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    ThreadUtil::MutexExLock hold(&lock_);
    updateSource(parameter, battleId_, GetElapsed(), field_.get());
}

void VireoBtWeaponDamageSourceClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    field_.reset();
    ThreadUtil::MutexExLock hold(&lock_);
    // The battle's source keeps no clip callback yet: forgetting the id is all.
    battleId_ = -1;
}

}  // namespace vireo::accclip
