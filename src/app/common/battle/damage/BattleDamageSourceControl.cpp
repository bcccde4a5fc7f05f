// The damage source control: life, move, contacts, hit records, ground and end.
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControl.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <util/lib_sys/DebugLog.h>

#include <plat/os/Process.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRoleProgrammer = 14;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// Turns a handle into a character at each use, so the control keeps handles rather than pointers
// between frames. It gives null for -1, without a battle, or when the object is no battle
// character. It takes no lock itself; phase 7 holds the battle's lock around its own calls.
BattleChara* charaOf(std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || handle == -1) return nullptr;
    BattleObject* object = battle->objectOf(handle);
    return object != nullptr ? object->asBattleChara() : nullptr;
}

// Row 3 of a scene matrix is the translation. The matrix starts as identity, so a lookup that
// writes nothing yields that row of the identity.
Vector positionOf(std::int32_t object) {
    Matrix44 m;
    m.setIdentity();
    battleServices().sceneMatrix(object, -1, &m);
    return m.row[3];
}

// The battle character whose scene object this is (-1 none).
std::int32_t charaOfObject(std::int32_t object) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || object == -1) return -1;
    for (BattleObject* o = battle->charas.first; o != nullptr; o = o->chainNext)
        if (o->sceneObjectHandle == object) return o->handle();
    return -1;
}

}  // namespace

// Only the low 30 bits of the counts are cleared; the top two survive a reset, so 0xc0000005
// becomes 0xc0000000. The first use of a record therefore keeps whatever those two bits held.
void HitRecord::reset() {
    chara = object = -1;
    counts &= 0xc0000000u;
    stamp = 0;
}

// Counts what is held against the hit limit. With 3 landed and 2 missed, a row that counts landed
// hits gives 3 and any other row gives 5.
std::int32_t HitRecord::attempts(const db::BattleDamageSourceInfo& row) const {
    return row.isBound() && row.isMultiHitCount() ? landed() : landed() + missed();
}

// The index is one-based and names the attempt about to be made. With 2 landed, 1 missed and 1
// guarded it is 4; a row counting landed hits only gets 3, and the guard rule takes one more off
// either result.
std::int32_t HitRecord::nextHitIndex(const db::BattleDamageSourceInfo& row) const {
    const bool ugCount = row.isBound() && row.isMultiHitUgCount();
    std::int32_t index = (ugCount ? landed() : landed() + missed()) + 1;
    if (row.isBound() && row.isMultiHitUgCtExGuard()) index -= guarded();
    return index;
}

// Adds the time since the last stamp, scaled: from 1000 to 1040 at scale 0.5 adds 20. The stamp
// moves on even at scale 0, so frozen time is not made up later. A negative scale or a negative
// elapsed time is fatal, hence the timer must be reset before its first advance.
void LifeTimer::advance(float scale, std::int32_t at) {
    if (scale < 0.0f || elapsed < 0.0f)
        plat::os::fatal("LifeTimer::advance: scale %f before reset or negative (elapsed %f)", double(scale),
                        double(elapsed));
    elapsed += scale * float(at - stamp);
    stamp = at;
}

// Copies the row's hit rules into plain fields, with the interval turned into milliseconds, so
// that the contact tests need not read the row again. A program is only created and given its
// arguments here; it starts in reset(), which the first phase 7 calls.
BattleDamageSourceControl::BattleDamageSourceControl(BattleDamageSource* source_) : source(source_) {
    createdStamp = battleTimeNow();
    totals.reset();
    info = source->info;
    if (info.isBound()) {
        rules_.form = std::int32_t(info.getHitObstacleForm());
        rules_.type = std::int32_t(info.getMultiHitType());
        rules_.intervalMs = BattleDamageSource::framesToMilliseconds(std::int32_t(info.getMultiHitInterval()));
        rules_.limit = info.getMultiHitLimit();
        rules_.keepTesting = info.getRsvFlag0();
        rules_.hitTimeScaled = info.getRsvFlag4();
        rules_.onlyLandedCount = info.isMultiHitCount();
    }
    if (info.isBound() && info.getMultiHitType() == 1) {
        // Type 1 applies its interval and limit to each target separately, so each one needs its
        // own stamp and counts. The array has a fixed size and never moves, which keeps the record
        // pointers handed out valid.
        hitRecords = std::make_unique<HitRecord[]>(kHitRecordCount);
        for (std::int32_t i = 0; i < kHitRecordCount; ++i) hitRecords[i].reset();
    }
    // A single-hit source that keeps testing until its target is hit records each bystander,
    // so that it hits each of them once.
    else if (info.isBound() && info.getMultiHitType() == 0 && info.getRsvFlag0()) {
        hitRecords = std::make_unique<HitRecord[]>(kHitRecordCount);
        for (std::int32_t i = 0; i < kHitRecordCount; ++i) hitRecords[i].reset();
    }
    if (info.isBound() && (info.getControlType() == 2 || info.getControlType() == 3) &&
        !info.getProgramId().isEmpty()) {
        // An id that yields no program is reported and leaves the pointer null. The source then
        // lives on without one, which is why each use of the program tests it first.
        program = createProgram(info.getProgramId());
        if (program != nullptr) {
            for (std::int32_t i = 0; i < 8; ++i) program->params[i] = info.getProgramArg(i);
        } else {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "魔法プログラムコントロールＩＤ不正");
        }
    }
}

// A control made this way has no source. The small accessors answer such a control with -1, false
// or empty values, but the phase and hit methods use the source without testing it.
BattleDamageSourceControl::BattleDamageSourceControl() { totals.reset(); }

// The control owns its program and is the one to delete it.
BattleDamageSourceControl::~BattleDamageSourceControl() { delete program; }

std::int32_t BattleDamageSourceControl::ownerHandle() const { return source != nullptr ? source->owner : -1; }
std::int32_t BattleDamageSourceControl::targetHandle() const { return source != nullptr ? source->target : -1; }
bool BattleDamageSourceControl::isCharaLive(std::int32_t chara) const { return charaOf(chara) != nullptr; }

bool BattleDamageSourceControl::isCharaDead(std::int32_t chara) const {
    const BattleChara* c = charaOf(chara);
    return c != nullptr && c->isDead();
}

std::int32_t BattleDamageSourceControl::charaSceneObject(std::int32_t chara) const {
    const BattleChara* c = charaOf(chara);
    return c != nullptr ? c->sceneObjectHandle : -1;
}

float BattleDamageSourceControl::stageHeight() const {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->stageMatrix.row[3].y : 0.0f;
}

void BattleDamageSourceControl::loadParameters(std::int32_t (&out)[16]) const {
    loadProgramParameters(out, info, source != nullptr ? source->label : FixedName{});
}

float BattleDamageSourceControl::magicSpeedScale() const {
    const BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->getMagicSpeedScale(targetHandle(), ownerHandle()) : 1.0f;
}

bool BattleDamageSourceControl::followsParent() const { return info.isBound() && info.isDependFlag(); }

bool BattleDamageSourceControl::seeksItsTarget() const { return info.isBound() && info.getRsvFlag0(); }

// The output is cleared before anything else, so an unbound row leaves an empty request and not
// the caller's old one. The result speaks for the effect alone: a slot with just a sound returns
// false.
bool BattleDamageSourceControl::effectRequest(std::int32_t slot, db::BattleDamageSourceEffectRequest& out) const {
    out = db::BattleDamageSourceEffectRequest{};
    if (!info.isBound()) return false;
    info.getEffectData(&out, slot);
    return !out.effect.isEmpty();
}

bool BattleDamageSourceControl::isCharaActive(std::int32_t chara) const {
    const BattleChara* c = charaOf(chara);
    return c != nullptr && c->isJoined();
}

void BattleDamageSourceControl::postSourceEvent(std::int32_t value) {
    if (source != nullptr) BattleApi::postDamageSourceEvent(source->handle(), value);
}

// Gives an offset to add to a position, not a position, hence w is 0. It is row 2 of the
// character's matrix times the distance: a row of (0, 0, 1) and distance 5 give (0, 0, 5). Without
// a scene object or matrix the offset is zero.
BattleDamageSourceControl::Vector BattleDamageSourceControl::charaLookAhead(std::int32_t chara, float distance) const {
    const std::int32_t object = charaSceneObject(chara);
    Matrix44 m;
    if (object == -1 || !battleServices().sceneMatrix(object, -1, &m)) return Vector(0, 0, 0, 0);
    return Vector(m.row[2].x * distance, m.row[2].y * distance, m.row[2].z * distance, 0.0f);
}

std::int32_t BattleDamageSourceControl::dependElement() const {
    return info.isBound() ? std::int32_t(info.getDependElemId()) : 0;
}

float BattleDamageSourceControl::obstacleSizeX() const { return info.isBound() ? info.getObstacleSize().x : 0.0f; }

BattleDamageSourceControl::Vector BattleDamageSourceControl::obstacleOffset() const {
    return info.isBound() ? info.getObstacleOffset() : Vector(0, 0, 0, 0);
}

// An element of 0 means the row names no joint, and -1 then asks for the matrix of the object
// itself. When the owner has no scene object the output is identity and the result false.
bool BattleDamageSourceControl::ownerDependJointMatrix(Matrix44& out) const {
    out.setIdentity();
    const std::int32_t object = charaSceneObject(ownerHandle());
    if (object == -1) return false;
    const std::int32_t joint = dependElement();
    battleServices().sceneMatrix(object, joint != 0 ? joint : -1, &out);
    return true;
}

bool BattleDamageSourceControl::ownerDependJointPosition(Vector& out) const {
    Matrix44 m;
    const bool known = ownerDependJointMatrix(m);
    out = known ? Vector(m.row[3].x, m.row[3].y, m.row[3].z, 1.0f) : Vector(0, 0, 0, 1);
    return known;
}

std::int32_t BattleDamageSourceControl::battleCharaHandles(std::int32_t* out, std::int32_t capacity) const {
    return BattleApi::getCharaHandles(out, capacity);
}

bool BattleDamageSourceControl::sourceMayHit(std::int32_t chara) const {
    return source != nullptr && charaOf(chara) != nullptr && source->canHit(chara);
}

bool BattleDamageSourceControl::ownerMayTarget(std::int32_t chara) const {
    const BattleChara* owner = charaOf(ownerHandle());
    return owner != nullptr && owner->isTargetableBy(chara);
}

std::int32_t BattleDamageSourceControl::charaKind(std::int32_t chara) const {
    const BattleChara* c = charaOf(chara);
    return c != nullptr ? c->getCharaType() : -1;
}

std::int32_t BattleDamageSourceControl::rowSustainFrames() const { return info.isBound() ? info.getSustainFrame() : 0; }

// The life is stored in 16 bits, so longer values are capped at 32767. Uncapped, 40000 would wrap
// to -25536, and phase 7 takes a negative life as one that does not run out by time.
void BattleDamageSourceControl::setSourceLife(std::int32_t frames) {
    if (source != nullptr) source->setSustainFrames(std::int16_t(frames > 32767 ? 32767 : frames));
}

void BattleDamageSourceControl::shootChild(const FixedName& label, std::int32_t chara) {
    if (source != nullptr) BattleApi::shootChildDamageSource(source->handle(), chara, label);
}

FixedName BattleDamageSourceControl::sourceLabel() const { return source != nullptr ? source->label : FixedName{}; }

std::int32_t BattleDamageSourceControl::getObjectHandle() const {
    return source != nullptr ? source->sceneObjectHandle : -1;
}

// Runs once, from the first phase 7. The slow-down mark goes on the program before its start so
// that it holds from the first call, and only for sources the player does not own. The life timer
// is stamped here, so time between construction and this frame does not count as life.
void BattleDamageSourceControl::reset() {
    started_ = true;
    if (program != nullptr) {
        const BattleMain* battle = BattleMain::instance();
        if (battle != nullptr && source->owner != battle->playerHandle) program->affectedByDurask = 1;
        program->start(this, getObjectHandle());
    }
    lifeTimer.reset(battleTimeNow());
}

// Kind 0 passes a hit to the program and returns its answer. Kind 1 lets go of what bind()
// started; the handles go back to -1, so a second call releases nothing twice.
std::int32_t BattleDamageSourceControl::onEvent(std::int32_t kind, std::int32_t value) {
    if (kind == 0) return program != nullptr ? program->onHit(this, value) : 0;
    if (kind == 1) {
        BattleServices& s = battleServices();
        if (boundEffect != -1) s.stopEffect(boundEffect);
        if (boundSound != -1) s.stopSound(boundSound);
        if (boundChara != -1) s.deleteSceneObject(boundChara);
        if (boundProp != -1) s.deleteSceneObject(boundProp);
        boundEffect = boundSound = boundChara = boundProp = -1;
    }
    return 0;
}

// Returns null both when this control keeps no records and when they are full, so callers must
// test the result. When full, the hit itself still counts in the totals but leaves no trace for
// this target.
HitRecord* BattleDamageSourceControl::addHitRecord(std::int32_t chara, std::int32_t object) {
    if (hitRecords == nullptr) return nullptr;
    if (hitRecordCount == kHitRecordCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメージそースのヒットレコードが最大値を超えました");
        return nullptr;
    }
    HitRecord& r = hitRecords[hitRecordCount++];
    r.reset();
    r.chara = chara;
    r.object = object;
    return &r;
}

// Only the first hitRecordCount entries are in use; those beyond it are not searched.
HitRecord* BattleDamageSourceControl::findRecordByChara(std::int32_t chara) {
    for (std::int32_t i = 0; hitRecords != nullptr && i < hitRecordCount; ++i)
        if (hitRecords[i].chara == chara) return &hitRecords[i];
    return nullptr;
}

// Used for things that are no battle character. Their records all carry the character -1, so only
// the scene object tells them apart.
HitRecord* BattleDamageSourceControl::findRecordByObject(std::int32_t object) {
    for (std::int32_t i = 0; hitRecords != nullptr && i < hitRecordCount; ++i)
        if (hitRecords[i].object == object) return &hitRecords[i];
    return nullptr;
}

// The first gate of a contact test. A thing that is no character passes. A source that keeps
// testing for its target refuses bystanders it has already recorded, while the target itself is
// exempt from that rule and goes on to the source's own check.
bool BattleDamageSourceControl::mayHit(std::int32_t chara) {
    if (chara == -1) return true;
    if (rules_.keepTesting && rules_.type == 0 && chara != source->target && findRecordByChara(chara) != nullptr)
        return false;
    // Phase 7 holds the battle's lock: the source answers for the battle API's entry.
    return charaOf(chara) != nullptr && source->canHit(chara);
}

// The second gate, which only type 1 has: the time since this target's stamp must reach the
// interval and its attempts must be below the limit. A target without a record has not been tried
// yet and passes at once.
bool BattleDamageSourceControl::intervalAllows(std::int32_t chara, std::int32_t object) {
    if (rules_.type != 1) return true;
    const HitRecord* r = chara != -1 ? findRecordByChara(chara) : findRecordByObject(object);
    if (r == nullptr) return true;
    // With the time-scaled rule the age follows the target's speed. At factor 0.5, 600 ms of
    // battle time count as 300, which an interval of 500 still refuses.
    float age = float(battleTimeNow() - r->stamp);
    if (rules_.hitTimeScaled)
        if (const BattleChara* c = charaOf(chara)) age = std::trunc(age * c->getSpeedFactor(false));
    if (age < float(rules_.intervalMs)) return false;
    const std::int32_t attempts = rules_.onlyLandedCount ? r->landed() : r->landed() + r->missed();
    // A limit of -1 means no cap. With a limit of 3 the third attempt passes, as 2 are counted by
    // then, and the fourth is refused.
    return rules_.limit == -1 || attempts < rules_.limit;
}

bool BattleDamageSourceControl::contactTest(Vector* contact, std::int32_t other, bool testOnly) {
    return contactTestFor(contact, charaOfObject(other), other, testOnly);
}

// Runs both gates before any geometry. With testOnly the gates alone decide and the contact point
// is left as it was, so the caller must supply its own.
bool BattleDamageSourceControl::contactTestFor(Vector* contact, std::int32_t c, std::int32_t other, bool testOnly) {
    if (!mayHit(c) || !intervalAllows(c, other)) return false;
    if (testOnly) return true;
    const std::int32_t obstacle = getObjectHandle();
    // Forms 1 and 2 need no shape test and make contact at the source's own position, form 1 with
    // the target alone and form 2 with whoever passed the gates. Forms outside 0 to 3 leave both
    // the answer and the point to the shape test.
    switch (rules_.form) {
    case 0:
    case 3:  // a point has no shape: never makes contact
        return false;
    case 1:
        if (c != source->target) return false;
        *contact = positionOf(obstacle);
        return true;
    case 2: *contact = positionOf(obstacle); return true;
    default: return battleServices().shapeContact(obstacle, other, contact);
    }
}

bool BattleDamageSourceControl::charaContactTest(Vector* contact, std::int32_t other) {
    return charaContactTestFor(contact, charaOfObject(other), other);
}

// Needs no overlap: passing the gates is enough, and only the contact point is worked out here.
// For a dead character, or one without the node, that point is the source's own position.
bool BattleDamageSourceControl::charaContactTestFor(Vector* contact, std::int32_t c, std::int32_t other) {
    if (!contactTestFor(contact, c, other, true)) return false;
    const Vector at = positionOf(getObjectHandle());
    const BattleChara* chara = charaOf(c);
    *contact = at;
    if (chara == nullptr || chara->isDead()) return true;
    BattleServices& s = battleServices();
    Matrix44 node;
    if (!s.sceneMatrix(other, 8, &node)) return true;
    const Vector p = node.row[3];
    float dx = at.x - p.x, dy = at.y - p.y, dz = at.z - p.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // An obstacle right at the node gives no direction: the node itself is the contact.
    if (length > 0.0f) dx /= length, dy /= length, dz /= length;
    else dx = dy = dz = 0.0f;
    // The contact lies half the actor's radius from the node, towards the source. With the node at
    // the origin, the source at (10, 0, 0) and a radius of 2, it is (1, 0, 0).
    const float reach = 0.5f * s.actorRadius(other);
    *contact = Vector(p.x + dx * reach, p.y + dy * reach, p.z + dz * reach, 1.0f);
    return true;
}

void BattleDamageSourceControl::onMoved(const Matrix44& matrix, std::int32_t extra) {
    if (program != nullptr) program->onMoved(matrix, extra);
}

bool BattleDamageSourceControl::registerHit(std::int32_t other, const Vector& contact) {
    return registerHitFor(charaOfObject(other), other, contact);
}

// Makes one attempt on a target and books the outcome. The index is taken before the counts
// change, from the target's record for type 1 and from the totals otherwise; a type 1 target
// without a record starts at 1.
bool BattleDamageSourceControl::registerHitFor(std::int32_t c, std::int32_t other, const Vector& contact) {
    const bool perTarget = info.isBound() && info.getMultiHitType() == 1;
    HitRecord* record = nullptr;
    std::int32_t index = 1;
    if (perTarget) {
        record = c != -1 ? findRecordByChara(c) : findRecordByObject(other);
        if (record != nullptr) index = record->nextHitIndex(info);
    } else {
        index = totals.nextHitIndex(info);
    }
    // The hit reception reads the source's hit index.
    source->hitIndex = std::uint8_t(index);
    const std::int32_t outcome =
        BattleApi::hitCharacter(c, source->handle(), index, 255, contact, positionOf(getObjectHandle()), nullptr);
    // Outcomes 2 and 3 count as landed, and 3 as guarded too. All others are misses, which still
    // use up an attempt on rows that count both.
    const bool hit = outcome == 2 || outcome == 3;
    const std::int32_t at = battleTimeNow();
    if (perTarget) {
        if (record == nullptr) record = addHitRecord(c, other);
        if (record != nullptr) {
            // A miss is booked in the record as well as in the totals, so the interval and limit
            // of type 1 see it too.
            if (!hit) {
                record->addMissed(at);
                totals.addMissed(at);
                source->hitIndex = std::uint8_t(index);
                return false;
            }
            record->addLanded(at);
            if (outcome == 3) record->addGuarded();
        }
    } else if (hitRecords != nullptr && c != -1 && findRecordByChara(c) == nullptr && hit) {
        // Type 1 was handled above, so this is the single-hit source that keeps testing. The
        // record carries no counts; its presence alone makes mayHit() refuse this character next
        // time, unless it is the target.
        addHitRecord(c, other);
    }
    if (hit) {
        // The mark is set on both the control and the source. Phase 7 reads the control's copy to
        // end a source that keeps testing until its target is hit.
        if (c != -1 && c == source->target) {
            flags |= kHitTarget;
            source->flags |= BattleDamageSource::kHitTarget;
        }
        flags |= kHitSomething;
        totals.addLanded(at);
        if (outcome == 3) totals.addGuarded();
    } else {
        totals.addMissed(at);
    }
    // Written again so that the source is left with this attempt's index even if the hit call
    // changed it.
    source->hitIndex = std::uint8_t(index);
    return hit;
}

// Sets how fast the life timer runs; outside the slow-down it is 1. A program marked as affected
// follows its owner's actor speed, or the enemy rate when the owner has no actor; an unmarked one
// slows only in the second slow-down. Without a program the second slow-down takes the enemy rate
// and the first the owner's speed.
float BattleDamageSourceControl::lifeScale() const {
    const BattleMain* battle = BattleMain::instance();
    if (battle == nullptr || !battle->duraskSlow) return 1.0f;
    const db::BattleConstants constants;
    const BattleChara* o = charaOf(source->owner);
    const std::int32_t actor = o != nullptr ? o->sceneObjectHandle : -1;
    BattleServices& s = battleServices();
    if (program != nullptr) {
        if (program->affectedByDurask != 0) return actor != -1 ? s.actorSpeedFactor(actor) : constants.getDrskRateEnm();
        return battle->duraskSecondSlow ? constants.getDrskRateEnm() : 1.0f;
    }
    if (actor == -1) return 1.0f;
    return battle->duraskSecondSlow ? constants.getDrskRateEnm() : s.actorSpeedFactor(actor);
}

// Takes the position before and after the program's step, which gives groundTest() the path of
// this frame. The stop command comes after the step, so the program still updates while motion is
// held.
void BattleDamageSourceControl::moveStep(Vector& before, Vector& after) {
    const std::int32_t obstacle = getObjectHandle();
    BattleServices& s = battleServices();
    before = positionOf(obstacle);
    if (program != nullptr)
        program->update(this, obstacle, slowedProgramStep(s.sceneTimeStepMs(obstacle), program->affectedByDurask != 0));
    if ((source->flags & BattleDamageSource::kHoldMotion) != 0) s.postStopCommand(obstacle);
    after = positionOf(obstacle);
}

// The request goes ahead if it names an effect or a sound, so a slot with sound alone still plays.
// The effect is placed in the world rather than on the source, since the source may be removed in
// the same frame.
void BattleDamageSourceControl::playHitEffectAt(std::int32_t slot, const Vector& at, float yaw) {
    if (!info.isBound()) return;
    db::BattleDamageSourceEffectRequest request{};
    info.getEffectData(&request, slot);
    if (request.effect.isEmpty() && request.sound.isEmpty()) return;
    Matrix44 m;
    m.makeRotationY(yaw);
    m.row[3] = Vector(at.x, at.y, at.z, 1.0f);
    BattleServices& s = battleServices();
    const BattleChara* o = charaOf(source->owner);
    const std::int32_t effect = s.startEffect(request, m, -1, false);
    s.tieEffectToActor(effect, o != nullptr ? o->sceneObjectHandle : -1);
}

// Finds this frame's contacts by one of two ways: the overlaps collected for the obstacle, or a
// walk over all joined characters. With charaContact the walk also follows the overlaps. The
// tested mark means that a test ran, not that it hit, and keeps a type 0 source from testing the
// ground in that frame.
void BattleDamageSourceControl::runContacts(bool charaContact, bool& tested) {
    BattleMain* battle = BattleMain::instance();
    tested = true;
    const std::int32_t kind = source->kind;
    const bool physics = (source->physicsShape || kind == 1 || (kind >= 4 && kind <= 8)) && rules_.form != 1 &&
                         rules_.form != 2;
    if (physics) {
        BattleServices& s = battleServices();
        const std::int32_t obstacle = getObjectHandle();
        BattleOverlapEntry entries[32];
        const std::int32_t n = s.obstacleOverlaps(obstacle, entries, 32);
        // The reported count may exceed the buffer, so the loop is bounded by both.
        for (std::int32_t i = 0; i < n && i < 32; ++i) {
            const BattleOverlapEntry& e = entries[i];
            if (e.group < 0 || e.group > 7) {
                reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "オーバラップのシェイプグループ番号が不正です。(%d)",
                                 int(e.group));
                continue;
            }
            std::int32_t c = charaOfObject(e.object);
            std::int32_t object = e.object;
            if (e.group != 0) {
                // A body's shape of group n stands for its part character n, which must be live.
                const BattleChara* body = charaOf(c);
                const BattleChara* part = body != nullptr ? charaOf(body->linkHandles[e.group]) : nullptr;
                if (part == nullptr) continue;
                c = part->getHandle();
                object = part->sceneObjectHandle;
            }
            Vector contact = e.point;
            // The overlap has already proved the contact and brought its point, so only the gates
            // are asked. The record and the AI note go to the part character when the shape
            // belongs to one.
            if (contactTestFor(&contact, c, object, true) && registerHitFor(c, object, e.point))
                if (BattleChara* owner = charaOf(source->owner)) owner->ai.noteHit(c);
            // Looked at after each entry, so that no further hit is registered once the control
            // has ended.
            if ((flags & kEnded) != 0) return;
        }
        // These overlaps are used up; left in place, they would be registered again in the next
        // frame.
        s.clearObstacleOverlaps(obstacle);
        if (!charaContact) return;
    }
    // Every joined character with a scene object, living or dead.
    std::int32_t handles[kBattleObjectCount];
    // Handles are gathered before the first hit and resolved again one by one, so the loop does
    // not rely on the chain staying unchanged while hits are handled.
    std::int32_t count = 0;
    for (BattleObject* o = battle->charas.first; o != nullptr && count < kBattleObjectCount; o = o->chainNext) {
        const BattleChara* c = o->asBattleChara();
        if (c->isJoined() && c->sceneObjectHandle != -1) handles[count++] = o->handle();
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const BattleChara* c = charaOf(handles[i]);
        if (c == nullptr) continue;
        Vector contact(0, 0, 0, 1);
        bool ok = false;
        if (charaContact) {
            ok = charaContactTestFor(&contact, handles[i], c->sceneObjectHandle);
            if (ok) {
                // The marks are set once the contact passes the gates, before the hit is
                // registered, so they stand even if the hit misses.
                flags |= kCharaContactUsed;
                source->flags |= BattleDamageSource::kCharaContact;
            }
        } else {
            ok = contactTestFor(&contact, handles[i], c->sceneObjectHandle, false);
        }
        if (ok && registerHitFor(handles[i], c->sceneObjectHandle, contact)) {
            // The owner's AI notes whom it hit.
            if (BattleChara* owner = charaOf(source->owner)) owner->ai.noteHit(handles[i]);
        }
        if ((flags & kEnded) != 0) return;
    }
}

// Looks for a downward crossing of the stage height on this frame's path. A source that starts
// below the ground, moves up, or moves less than about 0.03 units (0.001 squared) is left alone.
void BattleDamageSourceControl::groundTest(const Vector& before, const Vector& after, bool tested) {
    const BattleMain* battle = BattleMain::instance();
    const float dx = after.x - before.x, dy = after.y - before.y, dz = after.z - before.z;
    if (dx * dx + dy * dy + dz * dz <= 0.001f) return;
    if (info.getMultiHitType() == 0 && tested) return;
    const float ground = battle->stageMatrix.row[3].y;
    if (!(before.y >= ground && after.y < ground)) return;
    // The fraction of the path above ground: from height 3 to -1 over ground 0 it is 3 / 4 = 0.75.
    // The crossing test has put the two heights on different sides, so the divisor is above zero.
    const float t = (before.y - ground) / (before.y - after.y);
    Vector q(before.x + dx * t, ground + 0.01f, before.z + dz * t, 1.0f);
    const float yaw = std::atan2(dx, dz);
    Matrix44 m;
    m.makeRotationY(yaw);
    m.row[3] = q;
    battleServices().setSceneMatrix(getObjectHandle(), m);
    const float border = info.getGHitBorder();
    // The source was placed 0.01 above ground, so the comparison comes down to the border against
    // 0.01: a border of 0.5 plays slot 3 and one of 0.005 slot 2. Without a border both play.
    if (border > 0.0f) {
        playHitEffectAt(ground + border > q.y ? 3 : 2, q, yaw);
    } else {
        playHitEffectAt(2, q, yaw);
        playHitEffectAt(3, q, yaw);
    }
    // This does not end the source at once: the next phase 7 sees the flag, skips its tests and
    // ends it, unless this frame ends it for another reason.
    flags |= kGroundHit;
    const char* follow = info.getHitGenerate();
    if (follow != nullptr && follow[0] != '\0') {
        FixedName name{};
        name.assign(follow);
        BattleMain::instance()->queueFollowUpDamageSource(source->handle(), source->target, name);
    }
}

// The order matters: the program finishes and the end script runs while the source is still
// registered, and the removal comes last. The ended flag goes up before the removal, so later
// phase calls on this control return at once.
void BattleDamageSourceControl::endSteps() {
    if (program != nullptr) program->finish(this);
    source->runScriptEvent(5);
    BattleChara* owner = charaOf(source->owner);
    // The owner's script hears of this only when no attempt was made at all; a single miss is
    // enough to keep it quiet.
    if (totals.landed() + totals.missed() == 0 && source->getType(source->hitIndex) != 0 && owner != nullptr &&
        owner->testFlag(52) != 0) {
        const std::int32_t values[4] = {-1, source->handle(), 0, 100};
        battleServices().callSpecScriptEventValues(owner->specScriptPath, 17, owner->getHandle(), values, 4);
    }
    flags |= kEnded;
    BattleMain::instance()->removeDamageSource(source->handle(), false, (flags & kHitSomething) != 0);
}

// Starts the row's slot 1 effect and sound and the bound character, and keeps their handles for
// onEvent() to release. Phase 7 calls it in the first frame after the move, so the effect starts
// where the source has already moved to.
void BattleDamageSourceControl::bind() {
    if (!info.isBound()) return;
    BattleServices& s = battleServices();
    const std::int32_t obstacle = getObjectHandle();
    db::BattleDamageSourceEffectRequest request{};
    info.getEffectData(&request, 1);
    if (!request.effect.isEmpty()) {
        Matrix44 m;
        source->getSceneMatrix(m);
        boundEffect = s.startEffect(request, m, obstacle, false);
        if (const BattleChara* o = charaOf(source->owner); o != nullptr && o->isEnemyGroup())
            BattleApi::setEffectEnemyMark(boundEffect, true);
    }
    if (!request.sound.isEmpty()) {
        const BattleMain* battle = BattleMain::instance();
        const BattleChara* player = charaOf(battle->playerHandle);
        boundSound = s.startSoundOn(request.sound, obstacle, player == nullptr || player->sceneObjectHandle != obstacle);
    }
    bindCharacter();
}

// Makes the object that travels with the source: a prop for the two weapon aliases, a scene
// character for other names. Without a name in the row nothing is made.
void BattleDamageSourceControl::bindCharacter() {
    const FixedName spec = info.getBindCharaSpec();
    if (spec.isEmpty()) return;
    BattleServices& s = battleServices();
    const BattleChara* owner = charaOf(source->owner);
    const std::int32_t ownerObject = owner != nullptr ? owner->sceneObjectHandle : -1;
    // "w110" and "w201" stand for the owner's own weapons 0 and 1.
    FixedName name = spec;
    bool weapon = false;
    for (std::int32_t index = 0; index < 2; ++index) {
        FixedName alias{};
        alias.assign(index == 0 ? "w110" : "w201");
        if (!(spec == alias)) continue;
        weapon = true;
        FixedName model{};
        if (s.weaponModelName(ownerObject, index, &model) && !model.isEmpty()) name = model;
    }
    // Each lookup falls back to the name before it: a weapon without a model keeps its alias, and
    // a name without a model entry serves as its own model name.
    FixedName model{};
    if (!s.modelNameOf(name, &model) || model.isEmpty()) model = name;
    // The action name is cut to 16 bytes with its terminator, as the action loader keys it.
    char text[32];
    // The model name may fill its 16 bytes without a terminator, hence the bounded length. At most
    // 16 + 8 characters and the terminator are written, which fits the buffer; the cut then turns
    // "abcdefgh_bindact" into "abcdefgh_bindac".
    std::snprintf(text, sizeof text, "%.16s_bindact", std::string(model.chars, strnlen(model.chars, 16)).c_str());
    text[15] = '\0';
    FixedName action{};
    action.assign(text);
    // The load is asked for on the owner's object and not waited for; the prop or character below
    // is created either way.
    if (!s.actionLoaded(action) && ownerObject != -1) s.requestActionOn(ownerObject, action);
    if (weapon) {
        boundProp = s.createWeaponProp(name);
        if (boundProp != -1) flags |= kPropNeedsIdle;
    } else {
        boundChara = s.createBoundChara(name, action, getObjectHandle());
    }
}

// The prop is not attached to the source, so its matrix is copied over each frame, after the move.
// The idle motion waits until the second frame, and clearing the flag makes it and the glow start
// just once.
void BattleDamageSourceControl::keepPropInStep(bool first) {
    if (boundProp == -1) return;
    BattleServices& s = battleServices();
    Matrix44 m;
    if (s.sceneMatrix(getObjectHandle(), -1, &m)) s.setSceneMatrix(boundProp, m);
    if (first || (flags & kPropNeedsIdle) == 0) return;
    FixedName idle{};
    idle.assign("idle3");
    s.playSceneMotion(boundProp, idle, 128);
    if (const BattleChara* owner = charaOf(source->owner)) {
        // Ten seconds of the owner's element glow on the prop.
        const std::int32_t effect = s.startCharaEffect(boundProp, 6, owner->getCharaType(), owner->getElementIndex() + 2);
        if (effect != -1) s.setEffectTime(effect, 3000000);
    }
    flags &= ~kPropNeedsIdle;
}

// The output is set first, so a character that is gone, not joined or without a scene object gives
// the origin with w 1. The result carries no failure sign.
void BattleDamageSourceControl::getAimPosition(Vector& out, std::int32_t chara) const {
    out = Vector(0, 0, 0, 1);
    const BattleChara* c = charaOf(chara);
    if (c == nullptr || !c->isJoined() || c->sceneObjectHandle == -1) return;
    const std::int32_t joint = info.isBound() ? std::int32_t(info.getTgElemId()) : 0;
    Vector at(0, 0, 0, 1);
    // Without a joint of its own the source aims at the character's aim joint. The hit volume
    // nearest to where it was made would come first, by name, once the scene's characters
    // carry hit volumes (their nearest-point query finds none yet).
    if (joint != 0)
        c->getJointPosition(&at, joint);
    else
        c->getAimMatrixPosition(&at);
    out = Vector(at.x, at.y, at.z, 1.0f);
}

// Phases other than 7 and 11 do nothing here.
void BattleDamageSourceControl::update(std::int32_t phase) {
    if (phase == 7) phase7();
    else if (phase == 11) phase11();
}

// Has the bound effect and sound follow the source, then sweeps kinds 4 and 5 along their motion
// track and 6 to 8 along the weapon. These are the kinds whose contacts runContacts() takes from
// overlaps.
void BattleDamageSourceControl::phase11() {
    if ((flags & kEnded) != 0) return;
    battleServices().postFollowCommands(getObjectHandle(), boundEffect, boundSound);
    if (source->kind == 4 || source->kind == 5) source->sweepMotionTrack();
    else if (source->kind >= 6 && source->kind <= 8) source->sweepWeapon();
}

// One frame of the source: life, script events, movement, the choice whether to test and whether
// to end, contacts, ground, then the end steps. Testing and ending are separate choices, so a
// source can make a last test in the frame it ends.
void BattleDamageSourceControl::phase7() {
    if ((flags & kEnded) != 0) return;
    BattleMain* battle = BattleMain::instance();
    ThreadUtil::MutexExLock guard(&battle->lock);
    // The battle must still hold this very source under its handle. Otherwise the control is
    // stale, and the frame is reported and dropped before the source is changed.
    if (battle->getDamageSource(source->handle()) != source) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "ダメージそースコントロールからdp不正アクセス");
        return;
    }
    if (!started_) reset();
    BattleServices& s = battleServices();
    BattleChara* owner = charaOf(source->owner);
    // Time for which the owner was held lengthens the allowed life instead of slowing the timer. A
    // life of 1000 ms with 200 ms held runs out past 1200.
    std::int32_t heldMs = 0;
    if (owner != nullptr && owner->sceneObjectHandle != -1 && s.actorHeld(owner->sceneObjectHandle, &heldMs))
        extraLifeMs += heldMs;
    lifeTimer.advance(lifeScale(), battleTimeNow());
    const bool first = (flags & kFirstFrame) != 0;
    if (first) source->runScriptEvent(4);
    source->runScriptEvent(8);
    // Read after the script events, so a life they set already counts in this frame.
    const std::int32_t sustain = source->getSustainFrames(0);
    Vector before, after;
    moveStep(before, after);
    if (first && (source->owner != source->target || (info.isBound() && info.isBndEffSelfTg()))) bind();
    // The timer must pass the life, not just reach it, and a negative life does not run out by
    // time. A request to end counts as expiry in any case.
    const bool expired =
        (sustain >= 0 && lifeTimer.elapsed > float(BattleDamageSource::framesToMilliseconds(sustain) + extraLifeMs)) ||
        (flags & kEndRequested) != 0;
    const bool endHit = expired && info.isBound() && info.isSustainEndHit();
    bool test = false, end = false, ownerFlag = false;
    const bool ownerOk = ownerHasDatabaseFlag26(owner);
    const std::int32_t type = info.isBound() ? std::int32_t(info.getMultiHitType()) : 0;
    // Taken before this frame's contacts. A plain single-hit source that makes an attempt now is
    // therefore ended by the next phase 7, not by this one.
    const std::int32_t attempts = totals.landed() + totals.missed();
    switch (type) {
    case 0:
        // Expiry is ignored in the first frame, so even a source with a life of 0 gets one test.
        if (attempts == 0) {
            test = true;
            end = !first && expired;
        } else if (info.getRsvFlag0()) {
            if ((flags & kHitTarget) != 0) end = true;
            // Past its life it ends too: otherwise a source whose target is never hit would
            // keep its slot for good.
            else test = true, end = !first && expired;
        } else {
            end = true;
        }
        break;
    case 1:
        if (!first && expired) {
            end = true;
            // An expired source of this type tests once more only if the row asks for it;
            // otherwise it ends untested.
            test = info.getRsvFlag10();
        } else {
            test = true;
            ownerFlag = ownerOk;
        }
        break;
    case 2: {
        if (!first && expired) {
            end = true;
            test = info.getRsvFlag10();
            break;
        }
        const std::int32_t limit = info.getMultiHitLimit();
        // Type 2 shares one limit and one interval among all its targets, through the totals. With
        // a limit of 3, three attempts on different characters use it up.
        if (limit == -1 || totals.attempts(info) < limit) {
            const std::int32_t interval =
                BattleDamageSource::framesToMilliseconds(std::int32_t(info.getMultiHitInterval()));
            // The first attempt does not wait for the interval. Later ones are measured from the
            // stamp of the totals, whichever target that attempt was on.
            if (attempts == 0 || battleTimeNow() - totals.stamp >= interval) test = true, ownerFlag = ownerOk;
        } else {
            end = true;
        }
        break;
    }
    default: break;
    }
    bool targetDead = false;
    bool charaContact = false;
    // Contact without overlap is allowed only while the target lives and the owner exists, on rows
    // that ask for it, and either in the ending frame or with the owner's database flag.
    if (const BattleChara* t = charaOf(source->target)) {
        if (t->isDead()) targetDead = true;
        else if (test && (end || ownerFlag) && owner != nullptr && info.getRsvFlag10()) charaContact = true;
    }
    bool tested = false;
    // Once the source was asked to end or has hit the ground, no new contact is looked for.
    if ((source->flags & BattleDamageSource::kEndRequested) != 0 || (flags & kGroundHit) != 0) {
        end = true;
    } else {
        if (test) runContacts(charaContact, tested);
        // The contacts may have ended the control; the ground test and end steps must not run on
        // top of that.
        if ((flags & kEnded) != 0) return;
        if (info.isBound() && info.isHitBG()) groundTest(before, after, tested);
    }
    // A type 2 source ends in the frame its limit is reached.
    if (type == 2 && info.getMultiHitLimit() != -1 && totals.attempts(info) >= info.getMultiHitLimit()) end = true;
    // The source ran out without touching its target, anything else or the ground, so it plays
    // slot 2 where it stands and queues its follow-up. A ground hit is left out because
    // groundTest() has already done both.
    if (((flags & kEndRequested) != 0 || endHit) && (flags & (kHitSomething | kHitTarget | kGroundHit)) == 0) {
        Matrix44 m;
        source->getSceneMatrix(m);
        playHitEffectAt(2, m.row[3], std::atan2(m.row[2].x, m.row[2].z));
        const char* follow = info.isBound() ? info.getHitGenerate() : nullptr;
        if (follow != nullptr && follow[0] != '\0') {
            FixedName name{};
            name.assign(follow);
            battle->queueFollowUpDamageSource(source->handle(), source->target, name);
        }
    }
    // A dead target does not end the source: it is marked finished once and runs on until its own
    // rules end it.
    if (targetDead && !end) {
        if ((flags & kFinishReported) == 0) {
            flags |= kFinishReported;
            source->markFinished();
        }
    } else if (end) {
        // The end steps remove the source from the battle, so nothing after them may use it.
        endSteps();
        return;
    }
    keepPropInStep(first);
    // Cleared last, since all first-frame rules above depend on it. Frames that return early leave
    // it set.
    flags &= ~kFirstFrame;
}

}  // namespace vireo::battle
