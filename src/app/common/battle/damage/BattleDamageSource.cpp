// The damage source object: construction, its scene object and placement, the row readings
// (with the upgrade chain), whom it may hit, its links and its release. The battle main object
// holds `lock` around every call.
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/chara/DatabaseChara.h>
#include <app/common/ds/Datasheet.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <util/lib_gf/GfMemBlockClassWithMutex.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <plat/os/Process.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::battle {

namespace {

// Builds a damage source from its sheet row, puts its obstacle in the scene, answers what the row
// says for a given hit and takes everything down again. Construction binds the row and takes the
// character references; createSceneObjectAndShot then makes the obstacle, its control and the shot
// effect, and needs the handle set by then because obstacle and control carry it. The numeric
// readings go through getInfoForHit and so follow the upgrade chain, while canHit reads the base
// row. On removal release comes first, then the destructor frees the scene objects and drops the
// references. Characters and other sources are kept as handles and looked up at each use.
constexpr std::uint32_t kRoleProgrammer = 14;
constexpr std::uint32_t kRolePlanner = 19;
constexpr std::uint32_t kRoleProgrammerLoud = 0x800e;

using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Vector = Varn::Kiva::Engine::Math::Vector;
using SourcePool = Gf::GfMemBlockClassWithMutex<BattleDamageSource, BattlePoolLock>;

// The 16 characters need not end in a zero, so the copy adds one; `out` is 17 long for that
// reason.
void text16(const FixedName& name, char (&out)[17]) {
    std::memcpy(out, name.chars, 16);
    out[16] = '\0';
}

// Null for -1, for a handle that no longer resolves, for an object that is not a character and
// while no battle exists. Callers lean on this and test the result instead of the handle.
BattleChara* charaOf(std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || handle == -1) return nullptr;
    BattleObject* object = battle->objectOf(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

BattleDamageSource* sourceOf(std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || handle == -1) return nullptr;
    BattleObject* object = battle->getDamageSource(handle);
    return object != nullptr ? object->asBattleDamageSource() : nullptr;
}

// The parent's matrix reduced to its yaw about the vertical axis, with its translation.
Matrix44 yawOnly(const Matrix44& m) {
    Matrix44 out;
    const Vector forward = m.row[2];
    const float yaw = std::atan2(forward.x, forward.z);
    // Only the x and z of the forward row count, so pitch, roll and scale are dropped: forward (1,
    // 0, 0) gives atan2(1, 0), a quarter turn.
    out.makeRotationY(yaw);
    out.row[3] = Vector(m.row[3].x, m.row[3].y, m.row[3].z, 1.0f);
    return out;
}

// The number of rows of the damage-source sheet: the upgrade chain's bound.
std::int32_t sheetRowCount() {
    const ds::Datasheet* sheet = db::getResidentDatasheet(db::kSheetDamageSource);
    // With no sheet the count is 0, which makes getInfoForHit stop at the first upgrade it would
    // follow.
    return sheet != nullptr ? sheet->getCount(true) : 0;
}

}  // namespace

bool ownerHasDatabaseFlag26(const BattleChara* c) {
    if (c == nullptr || c->databaseChara.isEmpty()) return false;
    // Settled at compile time: bit 26 is the 27th, so the record must keep at least 27 bits before
    // it may be asked.
    if constexpr (db::kCharaFlagBits > 26) {
        return const_cast<db::DatabaseCharaHandle&>(c->databaseChara).testFlag(26);
    } else {
        // The database character keeps fewer flag bits, so no owner ever carries this one;
        // asking the record would be refused (and reported) on every hit.
        static ::Varn::Kiva::Engine::SaidOnce said;
        // The static guard lets the message out once, however many hits ask.
        if (said.First())
            debugPrintf("[battle] the database character keeps %u flag bits: an owner's flag 26 reads clear\n",
                        db::kCharaFlagBits);
        return false;
    }
}

bool createBattleDamageSourcePool() { return SourcePool::createPool(kBattleDamageSourceCount); }
void destroyBattleDamageSourcePool() {
    // The free count is asked only of an existing pool. A block still in use stops the program,
    // since its source would outlive its storage: 47 free of 48 reports 1 still live.
    if (SourcePool::poolExists() && SourcePool::freeCount() != std::uint32_t(kBattleDamageSourceCount))
        plat::os::fatal("damage sources: %u of %d still live when their pool goes",
                        unsigned(kBattleDamageSourceCount - SourcePool::freeCount()), kBattleDamageSourceCount);
    SourcePool::destroyPool();
}
std::int32_t battleDamageSourcePoolFree() { return std::int32_t(SourcePool::freeCount()); }
void* allocateBattleDamageSourceBlock() { return SourcePool::allocate(); }
bool freeBattleDamageSourceBlock(void* block) { return SourcePool::free(block); }

BattleDamageSource::BattleDamageSource(std::int32_t owner_, std::int32_t target_, std::int32_t related,
                                       const FixedName& label_, const FixedName& abilityLabel_,
                                       std::uint8_t creationByte_, std::int32_t kind_,
                                       const BattleDamageSourceClip* clip_)
    : owner(owner_), target(target_), relatedChara(related), creationByte(creationByte_), abilityLabel(abilityLabel_),
      kind(kind_), clip(clip_) {
    parentMatrix.setIdentity();
    previousSweepMatrix.setIdentity();
    creationMatrix.setIdentity();
    originMatrix.setIdentity();
    // One reference per role, not per character: an owner that is also the target is counted
    // twice. The destructor walks the same three fields, so changing one of them during the
    // source's life would unbalance the counts.
    for (std::int32_t h : {owner, target, relatedChara})
        if (BattleChara* c = charaOf(h)) ++c->damageSourceRefs;
    // Taken once here; getElementMask and hasElement use this stored value, not the owner's
    // element at the time of the hit.
    if (const BattleChara* c = charaOf(owner)) ownerElement = std::int8_t(c->getElementIndex());
    // The record reports a label that is not in the sheet.
    info = db::BattleDamageSourceInfo(label_);
    // Kept even when no row was found, so that later reports can still name the source.
    label = label_;
    if (info.isBound()) {
        const char* script = info.getScriptId();
        if (script != nullptr && script[0] != '\0') {
            // A path that does not fit is no path: cut, it would name another script.
            BattleServices& services = battleServices();
            // With an owner the common folder is tried first and the owner's own folder second,
            // and a path counts only if the script exists. snprintf returns the length it wanted,
            // so n below 48 means nothing was cut: "btl/damsrc/" takes 11 characters and leaves 36
            // for the script name.
            bool found = false;
            if (const BattleChara* o = charaOf(owner)) {
                std::int32_t n = std::snprintf(scriptPath, sizeof scriptPath, "btl/%s/%s", "damsrc", script);
                found = n >= 0 && std::size_t(n) < sizeof scriptPath && services.damageSourceScriptExists(scriptPath);
                if (!found) {
                    // The owner's downloadable-content folder is named by its spec.
                    char folder[17];
                    text16(o->currentSpecName, folder);
                    n = std::snprintf(scriptPath, sizeof scriptPath, "btldlc/%s/%s/%s", folder, "damsrc", script);
                    found = n >= 0 && std::size_t(n) < sizeof scriptPath && services.damageSourceScriptExists(scriptPath);
                }
                if (!found) scriptPath[0] = '\0';
            } else {
                // Without an owner there is no second folder to try, and the path is taken without
                // asking whether the script exists.
                const std::int32_t n = std::snprintf(scriptPath, sizeof scriptPath, "btl/damsrc/%s", script);
                found = n >= 0 && std::size_t(n) < sizeof scriptPath;
                if (!found) scriptPath[0] = '\0';
            }
            // Arguments and flag are set even when no path was found: kHasScript says that the row
            // names a script, and runScriptEvent tests the path as well.
            scriptArgs[0] = info.getScArg(0);
            scriptArgs[1] = info.getScArg(1);
            // "OnInit" runs once the battle main object has given the source its handle.
            flags |= kHasScript;
        }
    }
    if (kind == 1 && clip != nullptr && clip->flagWord != 0) flags |= kClipFlag;
}

// The scene objects go first, while the fields their release reads are intact. A character that is
// already gone is skipped, and the test for a count above 0 keeps the counter from passing below
// zero.
BattleDamageSource::~BattleDamageSource() {
    releaseSceneObjects();
    if (releaseCallback != nullptr) releaseCallback(releaseUserData);
    for (std::int32_t h : {owner, target, relatedChara})
        if (BattleChara* c = charaOf(h); c != nullptr && c->damageSourceRefs > 0) --c->damageSourceRefs;
}

void BattleDamageSource::runScriptEvent(std::int32_t event) {
    if ((flags & kHasScript) == 0 || scriptPath[0] == '\0') return;
    battleServices().callDamageSourceScript(scriptPath, event, handle(), scriptArgs);
}

// 1 unless the owner resolves and carries flag 26, so for other owners the scaling steps in
// createSceneObject change nothing.
float BattleDamageSource::ownerScale() const {
    const BattleChara* c = charaOf(owner);
    if (c == nullptr || !ownerHasDatabaseFlag26(c)) return 1.0f;
    return c->modelScale;
}

// Joint 0 means the whole object, asked for as node -1. A joint that gives no matrix falls back to
// the whole object too. Without a character or its scene object the answer is false and `out` is
// the identity.
bool BattleDamageSource::charaMatrix(std::int32_t chara, std::int32_t joint, Matrix44& out) const {
    const BattleChara* c = charaOf(chara);
    out.setIdentity();
    if (c == nullptr || c->sceneObjectHandle == -1) return false;
    BattleServices& s = battleServices();
    if (joint != 0 && s.sceneMatrix(c->sceneObjectHandle, joint, &out)) return true;
    return s.sceneMatrix(c->sceneObjectHandle, -1, &out);
}

// Turns the row's origin selector into the matrix the offset is applied to. The base starts as the
// identity and createSceneObject does not look at the result, so a missing character or target
// puts the source at the world origin.
bool BattleDamageSource::placementBase(Matrix44& base, std::int32_t selector, std::int32_t joint) const {
    BattleMain* battle = BattleMain::instance();
    base.setIdentity();
    char name[17];
    switch (selector) {
    case 0: return charaMatrix(originChara, joint, base);
    case 1:
        if (charaOf(target) == nullptr) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "バトルターゲットが不正ですよ。");
            return false;
        }
        return charaMatrix(target, joint, base);
    case 2: base = battle->stageMatrix; return true;
    case 4: return charaMatrix(relatedChara, joint, base);
    case 5:
    case 6:
    case 7: {
        // A row that refers to a parent it does not have is reported and placed on the stage
        // matrix instead.
        if (parent == -1) {
            text16(label, name);
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "親のないダメージそースが親を参照しています<%s>", name);
            base = battle->stageMatrix;
            return true;
        }
        const BattleDamageSource* p = sourceOf(parent);
        // Selector 6 takes the parent's full matrix from its creation; 5 and 7 take where the
        // parent is now, turned about the vertical axis only, and 7 also puts the height at the
        // stage's. Once the parent is gone, the matrix saved by setParent stands in for it.
        if (selector == 6) {
            base = p != nullptr ? p->creationMatrix : parentMatrix;
            return true;
        }
        Matrix44 m = parentMatrix;
        if (p != nullptr && p->sceneObjectHandle != -1) battleServices().sceneMatrix(p->sceneObjectHandle, -1, &m);
        base = yawOnly(m);
        if (selector == 7) base.row[3].y = battle->stageMatrix.row[3].y;
        return true;
    }
    case 8: {
        // Follows the origin character's current action target, which may differ from this
        // source's own target.
        const BattleChara* o = charaOf(originChara);
        return o != nullptr && charaMatrix(o->getActionTarget(), joint, base);
    }
    default: return true;  // 3 and above 8: the world origin
    }
}

// Makes the obstacle, gives it a shape, places it, sets the life of clip sources and makes the
// control. Both early returns come before kSceneObjectCreated is set, and createSceneObjectAndShot
// reads that flag to learn whether the creation worked.
void BattleDamageSource::createSceneObject(const BattleDamageSourceClip* creatingClip) {
    BattleServices& s = battleServices();
    if (sceneObjectHandle != -1 || controlHandle != -1) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammerLoud, "ダメージそーすのオブジェクトが多重クリエイトされました(%08x)",
                         unsigned(handle()));
        return;
    }
    sceneObjectHandle = s.createObstacle();
    if (sceneObjectHandle == -1) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammerLoud, "ダメージそーすのシーンオブジェクト数がMAXに達しました(%08x)",
                         unsigned(handle()));
        return;
    }
    // Must be set before any placement: charaMatrix, placementBase, the attachment and the shot
    // effect all start from originChara.
    originChara = (flags & kUseRelatedAsOrigin) != 0 ? relatedChara : owner;
    const bool sweepClip = creatingClip != nullptr && kind >= 4 && kind <= 8;
    const bool clipKind1 = kind == 1 && creatingClip != nullptr && creatingClip->flagWord != 0;
    if (sweepClip || clipKind1) s.clearSceneObjectFlag(sceneObjectHandle, 1);
    // An unbound row reads as form 0, selector 0 and joint 0, that is, placed on the origin
    // character as a whole.
    const std::int32_t form = info.isBound() ? std::int32_t(info.getHitObstacleForm()) : 0;
    const std::int32_t selector = info.isBound() ? std::int32_t(info.getOfsOriginPos()) : 0;
    const std::int32_t joint = info.isBound() ? std::int32_t(info.getDependElemId()) : 0;
    const float scale = ownerScale();
    if (sweepClip) {
        clearSweepDebugLines();
        // A swept clip gets an obstacle of no size; its contacts come from sweepMotionTrack or
        // sweepWeapon.
        s.setObstacleShape(sceneObjectHandle, handle(), 0, Vector(0, 0, 0, 1), false, Vector(0, 0, 0, 1));
    } else if (!clipKind1) {
        // Indexed by the row's form: forms 0 to 3 give shape 0, 4 and 5 give 3, 6 gives 1, 7 gives
        // 2 and 8 gives 4.
        static constexpr std::int32_t kShapeOfForm[9] = {0, 0, 0, 0, 3, 3, 1, 2, 4};
        Vector size = info.isBound() ? info.getObstacleSize() : Vector(0, 0, 0, 0);
        // The size grows with the model only when the source sits on a joint of the origin
        // character: at scale 2 a size of (1, 2, 1) becomes (2, 4, 2).
        if (selector == 0 && joint != 0 && scale != 1.0f) size.x *= scale, size.y *= scale, size.z *= scale;
        Vector physicsSize = size;
        // These fixed heights are set after the scaling, so the model's scale does not touch them.
        // Form 4 is made very tall, with a lower height for physics, and form 8 is flattened to
        // 0.01 for physics alone.
        if (form == 4) size.y = 10000.0f, physicsSize.y = 100.0f;
        if (form == 8) physicsSize.y = 0.01f;
        // With the debug switch set no form gets a physics shape, and physicsShape stays false.
        const bool real = (debugOptionWord(kDebugBattleQvtWord) & kDebugRealCollisionOffSwitch) == 0;
        if (real && form == 3) {
            // A point has no physics shape: the row is treated as form 0 (no contact).
            char name[17];
            text16(label, name);
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "damage source <%s>: form 3 has no collision shape", name);
        }
        // The range test keeps a form outside 0 to 8 from reading past the table; such a form gets
        // shape 0.
        const std::int32_t shape = form >= 0 && form <= 8 ? kShapeOfForm[form] : 0;
        physicsShape = real && form >= 4 && form <= 8;
        s.setObstacleShape(sceneObjectHandle, handle(), shape, size, physicsShape, physicsSize);
    } else {
        s.setObstacleShape(sceneObjectHandle, handle(), -1, Vector(0, 0, 0, 1), false, Vector(0, 0, 0, 1));
    }
    charaMatrix(originChara, 0, originMatrix);
    Matrix44 base;
    if (sweepClip) {
        // Swept clips ignore the row's selector, joint and offset and start at the origin
        // character itself.
        charaMatrix(originChara, 0, base);
    } else {
        placementBase(base, selector, joint);
    }
    Vector offset(0, 0, 0, 1);
    if (!sweepClip && info.isBound()) {
        offset = info.getObstacleOffset();
        offset = Vector(offset.x * scale, offset.y * scale, offset.z * scale, 1.0f);
    }
    // The offset already carries the scale, so it is taken out of the base's axes. With scale 2 an
    // offset of 3 is now 6; axes still of length 2 would make it 12. Row 3, the position, is left
    // as it is.
    if (scale != 1.0f) {
        for (int i = 0; i < 3; ++i) {
            Vector n;
            base.row[i].normalize3(n);
            base.row[i] = Vector(n.x, n.y, n.z, 0.0f);
        }
        base.clearLastColumn();
    }
    Matrix44 translation;
    Matrix44::makeTranslation(translation, offset);
    base.multiply(creationMatrix, translation);
    bool attached = false;
    // A dependent source follows what it was placed on: a character's joint, the world object or
    // the parent's scene object. Selector 8 has no entry here, so a source placed on the action
    // target does not follow it.
    if (info.isBound() && info.isDependFlag() && !sweepClip) {
        std::int32_t to = -1;
        std::int32_t node = -1;
        const BattleChara* c = nullptr;
        if (selector == 0) c = charaOf(originChara);
        else if (selector == 1) c = charaOf(target);
        else if (selector == 4) c = charaOf(relatedChara);
        if (c != nullptr) to = c->sceneObjectHandle, node = joint;
        else if (selector == 2 || selector == 3) to = s.worldObject();
        else if (selector >= 5 && selector <= 7)
            if (const BattleDamageSource* p = sourceOf(parent)) to = p->sceneObjectHandle;
        if (to != -1) {
            // The followed object supplies the base, so the obstacle's own matrix is the offset
            // alone. The whole creationMatrix here would apply the base twice.
            s.setSceneMatrix(sceneObjectHandle, translation);
            attached = s.attachSceneObject(sceneObjectHandle, to, node);
        }
    }
    // Also the way out when there is nothing to attach to or the attachment is refused: the source
    // then stays where it was created.
    if (!attached) s.setSceneMatrix(sceneObjectHandle, creationMatrix);
    if (creatingClip != nullptr && kind >= 6 && kind <= 8) {
        // Life in 60ths of a second from ticks of 300,000 a second: 10,000 ticks are two frames,
        // and two more are added. The division comes first and drops the rest, so 300,000 ticks
        // give 62 frames and 25,000 give 6. The override set here replaces the row's own sustain
        // time.
        setSustainFrames(std::int16_t((creatingClip->endTime - creatingClip->startTime) / 10000 * 2 + 2));
    } else if (creatingClip != nullptr && (kind == 4 || kind == 5) && creatingClip->trackCount >= 1) {
        // Kinds 4 and 5 count to secondEndTime, and only with at least one track; otherwise the
        // row's sustain time stays in force.
        setSustainFrames(std::int16_t((creatingClip->secondEndTime - creatingClip->startTime) / 10000 * 2 + 2));
    }
    controlHandle = createControl();
    BattleMain* battle = BattleMain::instance();
    // The camera follows the source only if the origin character has flag 23 and both the ability
    // name and the member index match what the battle follows. kFollowedByBattle remembers this so
    // that markFinished can send the closing event.
    if (const BattleChara* o = charaOf(originChara); o != nullptr && o->testFlag(23) != 0 &&
                                                    battle->followedAbilityName == abilityLabel &&
                                                    battle->followedMemberIndex == std::int8_t(ownerSlot)) {
        flags |= kFollowedByBattle;
        s.cameraControlEvent(3, handle(), sceneObjectHandle);
        s.cameraControlEvent(5, 5, -1);
    }
    flags |= kSceneObjectCreated;
}

// Can be called again after createSceneObject: the obstacle is not made twice, but the shot effect
// starts on each call. A source with no row, or whose row names no shot, still answers true.
bool BattleDamageSource::createSceneObjectAndShot() {
    if ((flags & kSceneObjectCreated) == 0) createSceneObject(clip);
    if ((flags & kSceneObjectCreated) == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammerLoud, "ダメージそースのシーンオブジェクトの生成に失敗(2)");
        return false;
    }
    if (!info.isBound()) return true;
    db::BattleDamageSourceEffectRequest shot{};
    info.getEffectData(&shot, 0);
    // The shot counts as absent only when effect, argument and sound are all empty, so a sound
    // alone still starts one.
    if (shot.effect.isEmpty() && shot.argument == 0 && shot.sound.isEmpty()) return true;
    BattleServices& s = battleServices();
    const BattleChara* o = charaOf(originChara);
    const std::int32_t originObject = o != nullptr ? o->sceneObjectHandle : -1;
    const bool notPlayer = BattleApi::isPlayerHandle(originChara, true);
    const std::int32_t effect = s.startEffect(shot, creationMatrix, originObject, notPlayer);
    s.setEffectEnemyMark(effect, notPlayer);
    s.tieEffectToActor(effect, originObject);
    return true;
}

std::int32_t BattleDamageSource::createControl() {
    control_ = std::make_unique<BattleDamageSourceControl>(this);
    return handle();
}

// Leaves the parent's childLinks alone, yet release lowers that count when the parent is live.
// Whoever sets a parent must therefore pair it with addChildLink.
void BattleDamageSource::setParent(std::int32_t parentHandle, const Matrix44& matrix) {
    parent = parentHandle;
    parentMatrix = matrix;
}

namespace {
std::uint8_t raise(std::uint8_t& counter) {
    // Stopping at 255 keeps the 8-bit counter from wrapping to 0, which would read as no links at
    // all.
    if (counter == 255) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "ダメージそーすのリンク階層が多過ぎるかもしれません");
        return counter;
    }
    return ++counter;
}
std::uint8_t lower(std::uint8_t& counter, const char* message) {
    // Stopping at 0 keeps a surplus release from wrapping the counter to 255.
    if (counter == 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "%s", message);
        return 0;
    }
    return --counter;
}
}  // namespace

std::uint8_t BattleDamageSource::addChildLink() { return raise(childLinks); }
std::uint8_t BattleDamageSource::removeChildLink() {
    return lower(childLinks, "ダメージそーすの親子リファレンスカウントがなんかおかしい");
}
std::uint8_t BattleDamageSource::reserveChildLink() { return raise(reservedLinks); }
std::uint8_t BattleDamageSource::releaseChildReservation() {
    return lower(reservedLinks, "ダメージそーすのよやく親子リファレンスカウントがなんかおかしい");
}

BattleDamageSource* BattleDamageSource::getLiveDamageSource(std::int32_t h) {
    BattleDamageSource* source = sourceOf(h);
    if (source == nullptr) plat::os::fatal("getLiveDamageSource: damage source 0x%08x is not live", unsigned(h));
    return source;
}

// The target has a rule of its own; any other character must first pass the non-target column and
// then the group test. Characters not joined or in group 6 or 7 are not hit on either path.
bool BattleDamageSource::canHit(std::int32_t chara) const {
    const BattleChara* c = charaOf(chara);
    if (c == nullptr || !c->isJoined() || !info.isBound()) return false;
    if (chara == target)
        return !c->isGroup6or7() && !info.isNoHitTarget() && (chara != owner || info.isHitSelf());
    if (!info.isHitNonTarget() || c->isGroup6or7()) return false;
    if (info.getRsvFlag5() && c->isPlayerGroup()) return false;
    // As a non-target the owner needs flag 26 besides the self-hit column; when it is its own
    // target the column is enough.
    const bool selfAllowed = chara == owner && info.isHitSelf() && ownerHasDatabaseFlag26(c);
    // The group tables asked of the candidate about the target (no target: neither).
    const BattleChara* t = charaOf(target);
    if (t == nullptr) return false;
    // Groups are compared with the target's, not the owner's. A candidate hostile to the target is
    // thus ruled by the friend column, and one allied with the target by the enemy column. With
    // getRsvFlag7 set, selfAllowed no longer counts: both must be in group 1 or 5.
    if (BattleChara::groupsHostile(c->getGroup(), t->getGroup())) {
        if (info.isHitFriend()) return true;
        if (!info.getRsvFlag7()) return selfAllowed;
        return c->isGroup1or5() && t->isGroup1or5();
    }
    if (BattleChara::groupsAllied(c->getGroup(), t->getGroup())) return info.isHitEnemy() || selfAllowed;
    return false;
}

// Counts along the chain are compared with the whole hit number and are not summed. If row A has
// count 2 and upgrades to B, and B has count 5 and upgrades to C, hit 1 reads A, hit 3 reads B and
// hit 6 goes on to C. A count of 0 ends the walk.
void BattleDamageSource::getInfoForHit(db::BattleDamageSourceInfo& out, std::int32_t hit) const {
    out = info;
    if (!info.isBound()) return;
    // Two rows may name each other: the walk is bounded by the sheet's row count.
    const std::int32_t bound = sheetRowCount();
    for (std::int32_t steps = 0;; ++steps) {
        const std::uint32_t count = out.getMultiHitUpgradeCount();
        if (count == 0 || std::uint32_t(hit) < count) return;
        const FixedName next = out.getMultiHitUpgrade();
        if (next.isEmpty()) return;
        // A chain without repeats cannot take more steps than the sheet has rows, so reaching the
        // bound means a loop. The row reached so far is kept as the answer.
        if (steps >= bound) {
            char name[17];
            text16(label, name);
            reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "damage source <%s>: the hit upgrade chain does not end",
                             name);
            return;
        }
        db::BattleDamageSourceInfo row;
        // The next row is bound in a copy, so a name that is not in the sheet leaves `out` on the
        // last good row.
        if (!row.assign(next)) return;
        out = row;
    }
}

std::int32_t BattleDamageSource::getSustainFrames(std::int32_t hit) const {
    // The field is unsigned, so the cast brings back a negative value: 0xffff reads as -1.
    if ((flags & kHasSustainOverride) != 0) return std::int16_t(sustainOverride);
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hit);
    return row.isBound() ? row.getSustainFrame() : 0;
}

void BattleDamageSource::setSustainFrames(std::int16_t frames) {
    // The flag, not the value, marks an override, so 0 frames can be set as well.
    sustainOverride = std::uint16_t(frames);
    flags |= kHasSustainOverride;
}

std::int32_t BattleDamageSource::getType(std::int32_t hit) const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hit);
    return row.isBound() ? std::int32_t(row.getType()) : 0;
}

std::int32_t BattleDamageSource::getExType(std::int32_t hit) const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hit);
    return row.isBound() ? std::int32_t(row.getExType()) : 0;
}

std::int32_t BattleDamageSource::getCrackValue(std::int32_t hit) const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hit);
    return row.isBound() ? std::int32_t(row.getCrackVal()) : 0;
}

// Takes no hit number: the source's own hitIndex chooses the row, as in getStatusEffectTime.
std::int32_t BattleDamageSource::getPower() const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hitIndex);
    // The growth bonus of the owner's bound ability comes with the style abilities' records.
    return row.isBound() ? row.getPower() : 0;
}

std::int32_t BattleDamageSource::getStatusEffectTime(std::int32_t slot) const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hitIndex);
    return row.isBound() && slot >= 0 && slot < 8 ? row.getExEffTime(slot) : 0;
}

std::uint32_t BattleDamageSource::getElementMask(std::int32_t hit) const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hit);
    if (!row.isBound()) return 0;
    std::uint32_t mask = 0;
    // Elements 5 and 7 have no column read here, so they can enter the mask only as the owner's
    // element.
    for (std::int32_t e : {0, 1, 2, 3, 4, 6})
        if (row.getElemAttr(e)) mask |= 1u << e;
    // Added only while the owner still resolves. With columns 0 and 2 set and owner element 4 the
    // mask is 1 + 4 + 16 = 21. The `& 31` keeps the shift within the 32 bits.
    if (row.getRsvFlag3() && charaOf(owner) != nullptr && ownerElement != -1) mask |= 1u << (ownerElement & 31);
    return mask;
}

// Follows the same rules as getElementMask for one element, so a change to either belongs in both.
bool BattleDamageSource::hasElement(std::int32_t hit, std::int32_t element) const {
    db::BattleDamageSourceInfo row;
    getInfoForHit(row, hit);
    if (!row.isBound() || element < 0 || element > 7) return false;
    if (element != 5 && element != 7 && row.getElemAttr(element)) return true;
    return row.getRsvFlag3() && charaOf(owner) != nullptr && element == ownerElement;
}

bool BattleDamageSource::isOwnerPlayerGroup() const {
    const BattleChara* c = charaOf(owner);
    return c != nullptr && c->isPlayerGroup();
}

bool BattleDamageSource::isOwnerGroupZero() const {
    const BattleChara* c = charaOf(owner);
    return c != nullptr && c->isGroup0();
}

void BattleDamageSource::getSceneMatrix(Matrix44& out) const {
    out.setIdentity();
    if (sceneObjectHandle != -1) battleServices().sceneMatrix(sceneObjectHandle, -1, &out);
}

void BattleDamageSource::setClipFrameCount(std::uint16_t frames) {
    if (kind >= 6 && kind <= 8) clipFrameCount = frames;
}

// Does nothing before createControl or after releaseSceneObjects, when there is no control.
void BattleDamageSource::notifyHit(std::int32_t chara) {
    if (control_ != nullptr) control_->onEvent(0, chara);
}

// Sets a flag and ends nothing itself.
bool BattleDamageSource::requestEndOnCrack() {
    const bool clears = info.isBound() && info.isClearOnClack();
    if (clears) flags |= kEndRequested;
    return clears;
}

// The battle main object is told before kFinished is set, so whatever it does in that call still
// sees the flag clear.
void BattleDamageSource::markFinished() {
    BattleMain::instance()->onDamageSourceFinished(handle());
    flags |= kFinished;
    if ((flags & kFollowedByBattle) != 0) battleServices().cameraControlEvent(5, 7, -1);
}

// The script runs first, while scene object, control and parent link are all still in place.
// `parent` is not cleared, so a second call would take another link from the parent.
void BattleDamageSource::release() {
    runScriptEvent(3);
    if (BattleDamageSource* p = sourceOf(parent)) p->removeChildLink();
    if (control_ != nullptr) control_->onEvent(1, -1);
}

void BattleDamageSource::releaseSceneObjects() {
    // The control holds a pointer to this source and goes before the obstacle. `clip` is cleared
    // last because the debug-line test still reads it. With the handle back at -1, the
    // destructor's call after an earlier one deletes nothing twice.
    control_.reset();
    controlHandle = -1;
    if (sceneObjectHandle != -1) {
        if (clip != nullptr && kind >= 4 && kind <= 8) clearSweepDebugLines();
        battleServices().deleteSceneObject(sceneObjectHandle);
        sceneObjectHandle = -1;
    }
    clip = nullptr;
}

}  // namespace vireo::battle
