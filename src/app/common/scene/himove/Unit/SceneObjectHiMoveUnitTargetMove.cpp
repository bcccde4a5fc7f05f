/*
 * Runs the life cycle of a target-chasing control and the standing and turning of the move-stop
 * control, with two helpers for angles and positions. Attaching creates the target unit and the
 * move part and then initialises both; after that, update alternates between begin in phase 0 and
 * updateStep in phase 1. The control owns both parts and deletes them on renewal and destruction.
 * The move-stop control only stores values in setParam and acts on them in its next update.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTarget.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene {
namespace {
constexpr const char* kFile = "src/app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove";
constexpr float kPi = 3.14159265358979f;
// The actor's special state bit and the character kind that keeps its begin phase with it.
constexpr std::uint32_t kSpecialStateBit = 1u << 27;
constexpr std::int32_t kKindStaysInBegin = 0x301;
constexpr std::int32_t kMoveTypeFollowLeader = 4;
constexpr std::uint32_t kSceneFlagNoTurn = 0x80;
constexpr std::uint32_t kActorStateNoTurn = 0x100;
}  // namespace

// ---- SceneObjectTargetMove ----

SceneObjectTargetMove::SceneObjectTargetMove() = default;

SceneObjectTargetMove::~SceneObjectTargetMove() {
    releaseMovePart();
    releaseTarget();
}

// A blocked owner, a disabled control and hold each end the call before the phase logic, so the
// cycle is suspended rather than restarted here. begin and updateStep never run in the same call:
// a finished begin leads to the first updateStep on the next update.
void SceneObjectTargetMove::update(SceneObject* owner, std::int32_t a, std::int32_t b) {
    if (!hiMoveCanOwnerAct(owner)) {
        onBlocked(owner, 0);
        return;
    }
    if (!isEnabled()) return;
    // kHold has the same value as kOption1 but belongs to flags2; tested in flags it would read
    // the other option.
    if (flags2 & kHold) {
        hiMoveStopOwner(owner);
        return;
    }
    if (movePart && movePart->getMoveType() == kMoveTypeFollowLeader)
        detail::logAbsentOnce("the database's party leader for the follow move");
    SceneActor* actor = owner->asActor();
    if (actorMoveType == -1 && actor) actorMoveType = hiMoveActorMoveType(*actor);
    if (phase == 0) {
        if (begin(owner, a, b) != 0) {
            // With both the state bit and this character kind the phase stays 0, so begin runs
            // again on the next update.
            const bool stays = actor && (actor->stateFlags & kSpecialStateBit) != 0 &&
                               actor->getCharaKind() == kKindStaysInBegin;
            if (!stays) phase = 1;
        }
    } else if (phase == 1) {
        if (updateStep(owner, a, b) != 0) phase = 0;
    }
}

void SceneObjectTargetMove::onAttach(SceneObject* owner) {
    ownerHandle = owner ? owner->handle() : -1;
    // The parts are created here and not in the constructor, where a virtual call would reach the
    // base createTarget and createMovePart and yield null. init comes last because it passes the
    // owner on to both.
    renewTarget();
    renewMovePart();
    setFlag(kOption5, false);
    init(owner);
}

void SceneObjectTargetMove::init(SceneObject* owner) {
    setFlag(kRebegin, false);
    if (target) target->init(owner, this);
    if (movePart) movePart->init(owner, this);
}

std::int32_t SceneObjectTargetMove::begin(SceneObject* owner, std::int32_t, std::int32_t) {
    return target ? target->begin(owner, this, getInitArgs()) : 0;
}

std::int32_t SceneObjectTargetMove::updateStep(SceneObject* owner, std::int32_t a, std::int32_t b) {
    if (!target) return 0;
    HiMoveTargetInfoBase* info = getTargetInfo();
    // The same info record, which may be null, goes to the target unit and then to the handler. A
    // handler's nonzero answer sends update back to begin; an unknown outcome gives 0 and keeps
    // phase 1.
    switch (target->update(owner, this, info, getUpdateArgs())) {
        case HiMoveTargetBase::kOutcomeMove:
            return onMove(owner, a, b, info);
        case HiMoveTargetBase::kOutcomeArrive:
            return onArrive(owner, a, b, info);
        case HiMoveTargetBase::kOutcomeWait:
            return onWait(owner, a, b, info);
        default:
            return 0;
    }
}

void* SceneObjectTargetMove::getDerivedRecord() {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "継承して下さい。");
    return nullptr;
}

std::int32_t SceneObjectTargetMove::getDerivedValue() {
    reportDebugError(nullptr, kFile, __LINE__, kRoleHiMove, "継承して下さい。");
    return 0;
}

void SceneObjectTargetMove::setMoveTargetPoint(const Vector& point) {
    if (movePart)
        if (SceneObjectHiMoveMoveBase* unit = movePart->getMoveUnit()) unit->setTargetPoint(point);
}

bool SceneObjectTargetMove::getMoveTargetPoint(Vector* out) const {
    SceneObjectHiMoveMoveBase* unit = movePart ? movePart->getMoveUnit() : nullptr;
    if (!unit) return false;
    *out = unit->getTargetPoint();
    return true;
}

bool SceneObjectTargetMove::setGroundCommonParam(std::int32_t id, const HiMoveParamValue& value) {
    // True means the id was consumed, even when 44 finds no move part to apply it to.
    switch (id) {
        case 44:
            if (movePart) movePart->applyMoveType(value.asInt(), this);
            return true;
        case 54:
            setFlag(kOption5, value.asInt() != 0);
            return true;
        case 58:
            flags2 = static_cast<std::uint8_t>(value.asInt() != 0 ? (flags2 | kHold) : (flags2 & ~kHold));
            return true;
        default:
            return false;
    }
}

void SceneObjectTargetMove::setMovePartParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) {
    if (!movePart) return;
    if (id == 47)
        movePart->setSpeedValue(value.asFloat());
    else if (id == 49)
        movePart->setArrivalMargin(value.asFloat());
    else
        movePart->setParam(kind, id, value);
}

void SceneObjectTargetMove::renewMovePart() {
    releaseMovePart();
    movePart = createMovePart();
}

void SceneObjectTargetMove::renewTarget() {
    releaseTarget();
    target = createTarget();
}

void SceneObjectTargetMove::releaseMovePart() {
    delete movePart;
    movePart = nullptr;
}

void SceneObjectTargetMove::releaseTarget() {
    delete target;
    target = nullptr;
}

// ---- SceneObjectHiMoveControlMoveStop ----

void SceneObjectHiMoveControlMoveStop::onAttach(SceneObject* owner) {
    ownerHandle = owner ? owner->handle() : -1;
    requestedState = 0;
    appliedState = 0;
}

void SceneObjectHiMoveControlMoveStop::onDetach(SceneObject* owner) {
    // Resumes without asking whether a pause was applied, so that none made by this control
    // outlasts it.
    if (owner) api::ResumeObject(owner->handle(), 0);
}

void SceneObjectHiMoveControlMoveStop::setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& value) {
    if (id == 51) {
        // The low 16 bits are read as signed, so 0xFFA6 becomes -90.
        heading = static_cast<std::int16_t>(value.words[0] & 0xFFFF);
    } else if (kind == kHiMoveKindMoveStop && id == 0) {
        awake = value.asInt() != 0 ? 1 : 0;
        requestedState = 1;
    }
}

void SceneObjectHiMoveControlMoveStop::update(SceneObject* owner, std::int32_t, std::int32_t) {
    if (!hiMoveCanOwnerAct(owner)) return;
    if (requestedState != appliedState) {
        if ((requestedState ^ appliedState) & 1) {
            if (awake == 1)
                api::ResumeObject(owner->handle(), 0);
            else
                api::PauseObject(owner->handle(), 0);
        }
        appliedState = requestedState;
    }
    if (awake && turnStep(owner)) return;
    hiMoveStopOwner(owner);
}

bool SceneObjectHiMoveControlMoveStop::turnStep(SceneObject* owner) {
    SceneActor* actor = owner->asActor();
    Scene* scene = Scene::getInstance();
    // A heading of 400, the field's initial value, counts as none given.
    const bool usable = actor && actor->getRootState() >= 0 && heading != 400;
    const bool held = (actor && (actor->stateFlags & kActorStateNoTurn) != 0) ||
                      (scene && (scene->flags() & kSceneFlagNoTurn) != 0);
    if (!usable || held) {
        // The first frame after turning ends only clears the bit and answers true, so update skips
        // its stop once; later frames answer false and the owner is stopped.
        if (turnFlags & 1) {
            turnFlags = static_cast<std::uint8_t>(turnFlags & ~1);
            turnState = 0;
            return true;
        }
        return false;
    }
    if ((turnFlags & 1) == 0) {
        turnState = 0;
        turnFlags = static_cast<std::uint8_t>(turnFlags | 1);
    }
    // The heading is in degrees about the vertical axis: 0 gives (0, 0, 1) and 90 gives (1, 0, 0).
    const float angle = static_cast<float>(heading) * kPi / 180.0f;
    const Varn::Kiva::Engine::Math::Vector wanted{std::sin(angle), 0.0f, std::cos(angle), 1.0f};
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getGlobalMatrix(&m);
    const auto& f = m.row[2];
    // Rounding can push the product slightly past 1, where acos would return NaN; the clamp
    // prevents that.
    const float dot = std::clamp(wanted.x * f.x + wanted.y * f.y + wanted.z * f.z, -1.0f, 1.0f);
    hiMoveSetActorMoveType(*actor, 0);
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (move) move->stopMoving();
    // Only a difference above 45 degrees starts a turn: for an object facing +z, a heading of 90
    // turns it, while 30 leaves it stopped as it faces.
    if (std::acos(dot) > kPi / 4.0f && move)
        move->turnToDirection({wanted.x, wanted.y, wanted.z, 0.1f}, 1.0f);
    return true;
}

// ---- Free functions ----

std::int32_t angleToSector(float angle) {
    // Wrapped to [-pi, pi].
    float a = std::fmod(angle + kPi, 2.0f * kPi);
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by a full turn
    // first.
    if (a < 0.0f) a += 2.0f * kPi;
    a -= kPi;
    // The shift centres the sectors on the axes: pi/2 becomes 3pi/4, quotient 1.5, sector 1; -pi/2
    // becomes 7pi/4, quotient 3.5, sector 3. For 0.9pi and -0.9pi the quotient truncates to 2 both
    // times, and the sign then picks 2 or 4.
    float shifted = a + kPi / 4.0f;
    if (shifted < 0.0f) shifted += 2.0f * kPi;
    const auto q = static_cast<std::int32_t>(shifted / (kPi / 2.0f));
    if (q == 2) return a >= 0.0f ? 2 : 4;
    // A quotient at the top edge (rounding) counts as the front.
    return q >= 4 ? 0 : q;
}

std::int32_t getObjectPositionByHandle(std::int32_t handle, Varn::Kiva::Engine::Math::Vector* out) {
    Scene* scene = Scene::getInstance();
    if (!scene) plat::os::fatal("[HiMove] an object position was asked for without a scene");
    SceneObject* object = scene->findObject(handle);
    // An unknown handle answers 0 and leaves out untouched, so test the result before reading the
    // position.
    if (!object) return 0;
    *out = object->getWorldPosition();
    return 1;
}

}  // namespace vireo::scene
