/*
 * Moves an owner along a direction with three parts the control owns: an init step, a move part
 * and a jump part. setParam hands the direction to the move part and marks the init step; the next
 * update goes through stepMove to finishInit, which shows the owner, and later updates step the
 * move part unless a jump runs. The direction has to come after onAttach, which clears the init
 * step. onDetach deletes the parts, so the methods test each pointer before use.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMoveTo.h>
#include <app/common/scene/himove/SceneObjectHiMoveInitStep.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace vireo::scene {
namespace {
constexpr const char* kFile = "src/app/common/scene/himove/SceneObjectHiMoveControlMoveTo";

bool takesJumpValue(std::int32_t kind) {
    return kind == kHiMoveKindPathFindPosition || kind == kHiMoveKindPathFindTarget ||
           kind == kHiMoveKindOnGroundPosition || kind == kHiMoveKindOnGroundTarget || kind == kHiMoveKindAny;
}
}  // namespace

bool hiMoveApplyCharaJumpValues(SceneObject* owner, SceneObjectHiMoveTargetJump* jump) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor || !jump) return false;
    float gravity = 0.0f, value = 0.0f;
    const std::int32_t found = hiMoveReadFamilyJump(actor->charaSpecName, &gravity, &value);
    if (found == 0) {
        jump->setGravity(gravity);
        jump->setJumpValue(HiMoveParamValue::ofFloat(value));
        return true;
    }
    if (found == 1)
        reportDebugError(nullptr, kFile, __LINE__, kRoleCharaData, "名前%.16sのキャラスペックが見つかりません",
                         actor->charaSpecName.chars);
    reportDebugError(nullptr, kFile, __LINE__, kRoleCharaData, "名前%.16sのキャラスペックが見つかりません",
                     actor->charaSpecName.chars);
    // resetForOwner ignores the result, so a failed look-up must still leave the jump part with
    // usable values.
    jump->setGravity(SceneObjectHiMoveJumpBase::kDefaultGravity);
    jump->setJumpValue(HiMoveParamValue::ofFloat(5.0f));
    return false;
}

// ---- SceneObjectHiMoveControlMoveToBase ----

SceneObjectHiMoveControlMoveToBase::~SceneObjectHiMoveControlMoveToBase() {
    releaseParts();
}

// Runs from onDetach and again from the destructor; the pointers are nulled so that the second run
// deletes nothing.
void SceneObjectHiMoveControlMoveToBase::releaseParts() {
    delete jumpPart;
    jumpPart = nullptr;
    delete movePart;
    movePart = nullptr;
    delete initStep;
    initStep = nullptr;
}

void SceneObjectHiMoveControlMoveToBase::resetForOwner(SceneObject* owner) {
    hiMoveApplyCharaJumpValues(owner, jumpPart);
    if (initStep) {
        initStep->clearAll();
        // Sends the next stepMove through finishInit again, so a new owner is shown only after a
        // new direction.
        initStep->done = 0;
    }
}

std::int32_t SceneObjectHiMoveControlMoveToBase::finishInit(SceneObject* owner) {
    if (!initStep || !initStep->allSet()) return 0;
    if (initStep->done != 0) return static_cast<std::int32_t>(initStep->done);
    if (movePart && !(jumpPart && jumpPart->isJumping())) movePart->step(owner, nullptr, getFacing() ? 1 : 0);
    initStep->done = 1;
    // Shown without the lock: the update runs with the object unlocked.
    owner->setFlagBit(SceneObject::kFlagBitHidden, false);
    owner->onVisibilityChanged(true);
    return 1;
}

std::int32_t SceneObjectHiMoveControlMoveToBase::stepMove(SceneObject* owner, std::int32_t, std::int32_t) {
    if (!initStep || initStep->done == 0) return finishInit(owner);
    if (!jumpPart) return 0;
    jumpPart->sinceJump = std::min(2.0f, jumpPart->sinceJump + 100.0f);
    // While a jump runs the move part is neither finished nor stepped, which leaves the owner to
    // the jump part.
    if (!jumpPart->isJumping() && movePart) {
        movePart->finish(owner);
        movePart->step(owner, nullptr, getFacing() ? 1 : 0);
    }
    return jumpPart->latchJumping() ? 1 : 0;
}

// ---- SceneObjectHiMoveControlMoveDirAutoJump ----

SceneObjectHiMoveControlMoveDirAutoJump::SceneObjectHiMoveControlMoveDirAutoJump() {
    delete initStep;
    // There is one condition to wait for: the direction, which setParam marks as bit 0.
    initStep = new (std::nothrow) SceneObjectHiMoveInitStep(1);
    delete jumpPart;
    // During construction a virtual call reaches this class's own version, so a class derived from
    // this one cannot swap the part by overriding createJumpPart.
    jumpPart = createJumpPart();
    delete movePart;
    movePart = createMovePart();
}

SceneObjectHiMoveMoveDirVector* SceneObjectHiMoveControlMoveDirAutoJump::createMovePart() {
    return new (std::nothrow) SceneObjectHiMoveMoveDirVector;
}

SceneObjectHiMoveTargetJump* SceneObjectHiMoveControlMoveDirAutoJump::createJumpPart() {
    return new (std::nothrow) SceneObjectHiMoveTargetJump;
}

void SceneObjectHiMoveControlMoveDirAutoJump::update(SceneObject* owner, std::int32_t a, std::int32_t b) {
    if (hiMoveCanOwnerAct(owner)) stepMove(owner, a, b);
}

void SceneObjectHiMoveControlMoveDirAutoJump::onAttach(SceneObject* owner) {
    ownerHandle = owner ? owner->handle() : -1;
    resetForOwner(owner);
}

void SceneObjectHiMoveControlMoveDirAutoJump::onDetach(SceneObject* owner) {
    // Has to precede releaseParts, which deletes the jump part.
    if (jumpPart) jumpPart->resetGravity(owner);
    releaseParts();
}

void SceneObjectHiMoveControlMoveDirAutoJump::setParam(std::int32_t kind, std::int32_t id, const HiMoveParamValue& v) {
    // Ids 40, 41 and 46 are settled before the kind is looked at, so they are treated alike for
    // every kind.
    if (id == 40 || id == 41) return;
    if (id == 46) {
        setFacing(v.asInt() != 0);
        return;
    }
    if (kind == kHiMoveKindMoveDirAutoJump) {
        if (id == 1) return;
        if (id != 0) {
            hiMoveReportRefused("SceneObjectHiMoveControlMoveDirAutoJump", kind, id, "no such parameter");
            return;
        }
        if (!movePart) return;
        // Checked before anything is stored: a refused direction leaves the earlier one in force
        // and the init step as it was.
        if (!SceneObjectHiMoveMoveDirVector::isValidDirection(v.asVector())) {
            hiMoveReportRefused("SceneObjectHiMoveControlMoveDirAutoJump", kind, id, "invalid direction");
            return;
        }
        movePart->setTarget(v.asVector());
        movePart->setActiveFrom(HiMoveParamValue::ofInt(1));
        if (initStep) initStep->setBit(0, 1);
        return;
    }
    // The jump value comes in under the other move-to kinds; id 1 of kind 7 is accepted above
    // without effect.
    if (takesJumpValue(kind) && id == 1 && jumpPart) jumpPart->setJumpValue(v);
}

SceneObjectHiMoveControl::ContactProbe SceneObjectHiMoveControlMoveDirAutoJump::contactProbe() const {
    constexpr float kPi = 3.1415927410125732f, kTurn = 2.0f * kPi;
    ContactProbe probe;
    Scene* scene = Scene::getInstance();
    SceneActor* actor = scene ? scene->findActor(ownerHandle) : nullptr;
    if (!movePart || !actor) return probe;
    const Varn::Kiva::Engine::Math::Vector d = movePart->getTarget();
    // w is the speed. Both tests are negated comparisons, so a NaN also ends here.
    if (!(d.w > 0.0f) || !(d.x * d.x + d.z * d.z > 1e-8f)) return probe;
    Varn::Kiva::Engine::Math::Matrix44 m;
    actor->getMatrix(&m);
    const Varn::Kiva::Engine::Math::Vector& f = m[2];
    // Facing +z with a direction of +x gives atan2(-1, 0), a quarter turn negative. The quadrant
    // is then 3 (-45 + 360 = 315 degrees, over 90) and the octant 6 (-67.5 + 360 = 292.5, over
    // 45).
    const float angle = std::atan2(f.x * d.z - f.z * d.x, f.x * d.x + f.z * d.z);
    if (!std::isfinite(angle)) return probe;
    // The sector of width w whose first one is centred on the facing; out of range reads 0.
    auto sector = [angle](float width, std::int32_t count) {
        float a = std::fmod(angle + width / 2.0f, kTurn);
        // A tiny negative angle plus a full turn can round to the full turn itself, which makes s
        // equal to count; that is the first sector again, hence the 0 below.
        if (a < 0.0f) a += kTurn;
        const std::int32_t s = std::int32_t(a / width);
        return s >= 0 && s < count ? s : 0;
    };
    probe.angle = angle;
    probe.half = sector(kPi, 2);
    probe.quadrant = sector(kPi / 2.0f, 4);
    probe.octant = sector(kPi / 4.0f, 8);
    return probe;
}

void SceneObjectHiMoveControlMoveDirAutoJump::getParam(std::int32_t kind, std::int32_t id, HiMoveParamValue* out) {
    const bool ours = kind == kHiMoveKindMoveDirAutoJump || takesJumpValue(kind);
    if (!ours) return;
    // Id 0 answers for kind 7 alone, while 1 and 46 answer for each kind let through above.
    if (kind == kHiMoveKindMoveDirAutoJump && id == 0) {
        if (movePart) *out = HiMoveParamValue::ofVector(movePart->getTarget());
    } else if (id == 1) {
        if (jumpPart) jumpPart->getJumpValue(out);
    } else if (id == 46) {
        *out = HiMoveParamValue::ofInt(getFacing() ? 1 : 0);
    }
    // Any other id leaves the value untouched (kind 7 included: scripts may ask anything).
}

}  // namespace vireo::scene
