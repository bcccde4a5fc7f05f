// Movement speed, stance and jumps: the move and turn speed the actor's move control runs
// with come from the character family's row, chosen by stance and movement kind; a change of
// gait ramps the speed over six time units instead of switching it.
#include <app/common/ds/Datasheet.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cmath>
#include <cstring>

namespace vireo::scene {

using namespace detail;

// Looks the control up by handle on each call and gives null when there is no scene, the handle is
// negative, the slot is empty or the slot holds another kind of control, so a caller has to test
// the result.
SceneObjectMoveControl* detail::moveControlOf(const SceneObject& object) {
    Scene* scene = Scene::getInstance();
    if (!scene || object.moveControlHandle() < 0) return nullptr;
    SceneObjectControlBase* record = scene->findControlSlot(object.moveControlHandle());
    return record ? dynamic_cast<SceneObjectMoveControl*>(record->control) : nullptr;
}

namespace {

constexpr float kSpeedUnit = 0.0625f;
constexpr float kRampUnits = 6.0f;
// 31.25 ms make one time unit, so a six-unit ramp lasts 187.5 ms.
constexpr float kTimeUnitPerMs = 0.032f;
// Caps one update at 62.5 ms of ramp, so a long frame covers at most a third of the way between
// the two speeds.
constexpr float kMaxTimeUnits = 2.0f;
constexpr float kJumpFrameRate = 30.0f;
constexpr float kDefaultGravity = 9.8f;
constexpr float kPi = 3.14159265358979f;
constexpr std::uint32_t kRampBit = 1u << 4;
constexpr std::uint32_t kStanceFixedBit = 1u << 27;
constexpr std::uint32_t kSceneFlagBit24 = 1u << 24;
constexpr char kCarryModeCarried = 'c';

std::uint32_t familyWord(const void* row, std::uint32_t n) {
    return ds::readRecordWord(static_cast<const std::uint8_t*>(row), n);
}

// Reinterprets the word's bits as a float, with no numeric conversion; memcpy does this without
// breaking the aliasing rules.
float familyFloat(const void* row, std::uint32_t n) {
    const std::uint32_t w = familyWord(row, n);
    float f = 0.0f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// A signed packed speed of width bits at shift, in units of 1/16.
float packedSpeed(std::uint32_t w, int shift, int width) {
    const std::uint32_t v = (w >> shift) & ((1u << width) - 1);
    // Sign extension by hand: with width 12, raw 0xFF0 is 4080, its top bit is set, 4080 - 4096 =
    // -16, and the result is -1.0. Twelve bits thus span -128 to 127.9375.
    const std::int32_t s = (v & (1u << (width - 1))) ? static_cast<std::int32_t>(v) - (1 << width)
                                                     : static_cast<std::int32_t>(v);
    return static_cast<float>(s) * kSpeedUnit;
}

// Turn speeds are unsigned ten-bit whole degrees, 0 to 1023, so three of them share a word at
// shifts 0, 10 and 20.
float turnDegrees(std::uint32_t w, int shift) {
    return static_cast<float>((w >> shift) & 0x3FF);
}


bool sceneFlag5() {
    Scene* scene = Scene::getInstance();
    return scene && (scene->flags() & 0x20u) != 0;
}

// The target, other and turn speed (degrees) the family row gives for a movement kind in a
// stance, scaled by the model and the actor's speed scales.
struct GaitSpeeds {
    // other is the speed of the opposite gait. The ramp uses only its distance to target as the
    // rate of change, not as its starting speed.
    float target = 0.0f, other = 0.0f, turn = 0.0f;
};

// Works on its arguments and the actor without changing either, so the same rules serve both a
// plain query and the real update. The row must not be null.
GaitSpeeds gaitSpeeds(const SceneActor& actor, const void* row, std::int32_t kind, std::int32_t stance,
                      bool flag24) {
    const float walk = familyFloat(row, 0);
    const float run = packedSpeed(familyWord(row, 5), 17, 15);
    const float gait3 = packedSpeed(familyWord(row, 6), 0, 15);
    const float gait4 = packedSpeed(familyWord(row, 6), 15, 15);
    float target = 0.0f, other = 0.0f, turn = 0.0f;
    if (stance == 1) {
        const std::uint32_t turns = familyWord(row, 10);
        // In stance 1 the flag picks which word holds the low and high speeds; kind 1 targets the
        // low one and kind 2 the high one.
        const std::uint32_t pair = familyWord(row, flag24 ? 8 : 9);
        const float low = packedSpeed(pair, 0, 12), high = packedSpeed(pair, 12, 12);
        if (kind == 1) {
            target = low, other = high, turn = turnDegrees(turns, 0);
        } else if (kind == 2) {
            target = high, other = low, turn = turnDegrees(turns, 10);
        } else if (!flag24 && kind == 3) {
            target = gait3, other = walk, turn = turnDegrees(turns, 10);
        } else if (!flag24 && kind == 4) {
            target = gait4, other = walk, turn = turnDegrees(turns, 10);
        } else {
            // Reached by kind 0, by unlisted kinds and, with flag24 set, also by kinds 3 and 4:
            // both speeds stay 0 and only turning remains.
            turn = turnDegrees(turns, 20);
        }
    } else {
        const std::uint32_t turns = familyWord(row, 7);
        if (kind == 0) {
            turn = turnDegrees(turns, 20);
        } else {
            if (kind == 1) {
                target = walk, other = run, turn = turnDegrees(turns, 0);
            } else if (kind == 3) {
                target = gait3, other = walk, turn = turnDegrees(turns, 10);
            } else if (kind == 4) {
                target = gait4, other = walk, turn = turnDegrees(turns, 10);
            } else {
                // Outside stance 1, kind 2 and any unlisted kind run, whereas stance 1 gives an
                // unlisted kind no speed.
                target = run, other = walk, turn = turnDegrees(turns, 10);
            }
            // A carried rider takes the scene's speeds in place of the family's but keeps the
            // family's turn speed. Kind 0 does not get here, so it stays at 0; kinds 2, 3 and 4
            // all take the run speed.
            if (actor.ridingTarget != -1 && actor.carryMode == kCarryModeCarried) {
                Scene* scene = Scene::getInstance();
                const float carriedWalk = scene ? scene->carriedWalkSpeed : 0.0f;
                const float carriedRun = scene ? scene->carriedRunSpeed : 0.0f;
                target = kind == 1 ? carriedWalk : carriedRun;
                other = kind == 1 ? carriedRun : carriedWalk;
            }
        }
    }
    // The model scale stretches distances only, so the turn speed is left out of it.
    const float modelScale = actor.actionController ? actor.actionController->getModelScale() : 1.0f;
    target *= modelScale;
    other *= modelScale;
    // The scale of the requested kind applies to other as well, which keeps both ends of the ramp
    // on one scale. Kinds 2 to 4 share the run scale, and kind 0 has none.
    if (kind == 1) {
        target *= actor.walkSpeedScale, other *= actor.walkSpeedScale, turn *= actor.walkSpeedScale;
    } else if (kind >= 2 && kind <= 4) {
        target *= actor.runSpeedScale, other *= actor.runSpeedScale, turn *= actor.runSpeedScale;
    }
    return {target, other, turn};
}

}  // namespace

// Gives the full target speed without ramp or side effects. It reads the scene flag live instead
// of the copy kept in requestFlags, and returns 0 without a family row.
float SceneActor::familyMoveSpeed(std::int32_t kind) const {
    if (!charaFamilyRow) return 0.0f;
    const std::int32_t stance = fsmContext ? fsmContext->current().stance : -1;
    return gaitSpeeds(*this, charaFamilyRow, kind, stance, sceneFlag5()).target;
}

// Returns false only while the ramp has set an in-between speed. An actor without a row or move
// control has nothing to wait for and returns true.
bool SceneActor::updateMoveSpeed() {
    // The copy is refreshed before the early return; setMoveKind compares it with the scene to
    // notice that the speeds are out of date.
    requestFlags = sceneFlag5() ? requestFlags | kSceneFlagBit24 : requestFlags & ~kSceneFlagBit24;
    SceneObjectMoveControl* move = moveControlOf(*this);
    const void* row = charaFamilyRow;
    if (!row || !move) return true;

    const std::int32_t kind = fsmContext ? fsmContext->current().moveKind : 0;
    const std::int32_t stance = fsmContext ? fsmContext->current().stance : -1;
    const GaitSpeeds gait = gaitSpeeds(*this, row, kind, stance, (requestFlags & kSceneFlagBit24) != 0);
    const float target = gait.target, other = gait.other, turn = gait.turn;

    bool result = true;
    float speed = target;
    if (objectFlagWord2 & kRampBit) {
        Scene* scene = Scene::getInstance();
        const float stepMs = scene ? static_cast<float>(scene->frameMsScaled()) * timeStep : 0.0f;
        float dt = kTimeUnitPerMs * stepMs;
        if (dt > kMaxTimeUnits) dt = kMaxTimeUnits;
        // With target 4, other 1 and one time unit elapsed, the step is 0.5. It is negative when
        // the target is the slower gait.
        const float step = (target - other) / kRampUnits * dt;
        const bool contact = fsmContext && (fsmContext->current().directionQuadrant != 0 ||
                                            fsmContext->current().value10 != 0);
        // A slowdown is cut short when directionQuadrant or value10 is nonzero: the ramp bit goes
        // and the target speed applies at once.
        if (step < 0.0f && contact) {
            objectFlagWord2 &= ~kRampBit;
        } else {
            const float current = move->getMoveSpeed();
            const std::int32_t rootState = getRootState();
            const float increment = rootState == 10 ? step * 0.5f : step;
            // Root state 0 holds the current speed and root state 10 advances at half rate,
            // stretching the ramp to twelve time units.
            float next = rootState == 0 ? current : current + increment;
            // Keeps a start from rest from sticking at 0: in root state 0 a zero speed still gains
            // one increment here, then holds.
            if (next <= 0.0f) next += increment;
            if (increment > 0.0f) {
                // On reaching or passing the target, speed keeps its initial value of exactly
                // target, so the ramp does not overshoot.
                if (next >= target) {
                    objectFlagWord2 &= ~kRampBit;
                } else if (next <= 0.0f) {
                    speed = increment;
                } else {
                    speed = next;
                    result = false;
                }
            } else if (increment < 0.0f) {
                if (target >= next) {
                    objectFlagWord2 &= ~kRampBit;
                } else if (next <= 0.0f) {
                    speed = -increment;
                } else {
                    speed = next;
                    result = false;
                }
            } else {
                // A zero step, from equal speeds or no elapsed time, could not move towards the
                // target, so the ramp ends and the target applies directly.
                objectFlagWord2 &= ~kRampBit;
            }
        }
    }
    move->setMoveSpeed(speed);
    // The row's degrees become radians here. Turn speed is not ramped and takes its new value on
    // the first update.
    move->setTurnSpeed(turn * kPi / 180.0f);
    return result;
}

void SceneActor::setMoveKind(std::int32_t kind) {
    const std::int32_t current = fsmContext ? fsmContext->current().moveKind : 0;
    if (kind == current) {
        // With the kind unchanged, the speeds need new values only if the scene flag has flipped
        // since the last update.
        if (((requestFlags & kSceneFlagBit24) != 0) != sceneFlag5()) updateMoveSpeed();
        return;
    }
    // Only changes between kinds 1 and 2, or out of kind 0, ramp. Take walk 1 and run 4: from rest
    // into kind 1 the step is negative, so the first update lands on 1 directly; into kind 2 the
    // speed climbs by 0.5 per time unit and needs eight units, outside root states 0 and 10.
    const bool ramp = (current == 1 && kind == 2) || (current == 2 && kind == 1) || current == 0;
    objectFlagWord2 = ramp ? objectFlagWord2 | kRampBit : objectFlagWord2 & ~kRampBit;
    // The new kind has to be in the context before updateMoveSpeed, which reads it from there.
    if (fsmContext) fsmContext->setMoveKind(kind);
    updateMoveSpeed();
}

void SceneActor::setStance(std::int32_t stance, bool quiet) {
    if (objectFlagWord2 & kStanceFixedBit) return;
    // Stances below 1000 can be overridden, and the order matters: with both flags set, the later
    // test wins and the stance is 0. Values from 1000 up pass unchanged.
    if (stance < 1000) {
        if (modelFlags & (1u << 2)) stance = 1;
        if (stateFlags & (1u << 21)) stance = 0;
    }
    if (!fsmContext || stance == fsmContext->current().stance) return;
    fsmContext->setStance(stance, true, quiet ? 0 : 1);
    updateMoveSpeed();
    if (!quiet) logAbsentOnce("the action controller's engine refresh of the parts");
    // Runs only on a real change into stance 1, because an equal stance has already returned
    // above.
    if (stance == 1) {
        if (Scene* scene = Scene::getInstance())
            for (std::int32_t part = 7; part <= 9; ++part) scene->requestDetachProps(handle(), part);
    }
}

// Writes the context directly, since setStance returns at once when the fixed bit is set. It
// therefore skips the prop detach requests too.
void SceneActor::fixStance1() {
    objectFlagWord2 |= kStanceFixedBit;
    if (fsmContext) fsmContext->setStance(1, false, 0);
    updateMoveSpeed();
}

void SceneActor::setForcedStance1(bool on) {
    modelFlags = on ? modelFlags | (1u << 2) : modelFlags & ~(1u << 2);
    // Reapplying the current stance lets setStance see the changed flag. Switching off does not
    // bring back an earlier stance: an actor in stance 1 asks for 1 again and stays there.
    setStance(fsmContext ? fsmContext->current().stance : -1, true);
}

// Kinds other than 1 and 2 store nothing but still refresh the speeds. The value for kind 2 also
// governs kinds 3 and 4.
void SceneActor::setSpeedScale(std::int32_t kind, float value) {
    if (kind == 1) walkSpeedScale = value;
    if (kind == 2) runSpeedScale = value;
    updateMoveSpeed();
}

// Kinds 1 to 3 follow the move control's jump record and do nothing without that control; any
// other kind is an upward jump from the tuned height.
void SceneActor::jump(std::int32_t kind) {
    SceneObjectMoveControl* move = moveControlOf(*this);
    SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    if (kind >= 1 && kind <= 3) {
        if (!move) return;
        const SceneObjectMoveControl::JumpRecord& r = move->jumpRecord;
        if (main) main->setPhysicsDriven(false);
        // A gravity of 0 or below or a negative height has no arc: its times are 0, as for a
        // record whose status is set, so the frame count stays finite.
        const auto fallTime = [&r](float gravity) {
            if (r.status != 0 || !(gravity > 0.0f) || !(r.height >= 0.0f)) return 0.0f;
            // Time to fall from rest, the square root of 2h/g: height 4.9 under gravity 9.8 takes
            // 1 second. The rise uses the same formula with its own gravity.
            const float t = std::sqrt(2.0f * r.height / gravity);
            return std::isfinite(t) ? t : 0.0f;
        };
        const float rise = fallTime(r.riseGravity);
        const float fall = fallTime(r.fallGravity);
        if (kind == 1) {
            const float flat = std::isfinite(r.flatTime) ? r.flatTime : 0.0f;
            // Flat, rise and fall times of 0.5 s each give 45 frames, so a dx of 9 becomes 0.2 per
            // frame.
            const float frames = (flat + rise + fall) * kJumpFrameRate;
            // Guards the divisions below; a zero, negative or NaN count starts an arc with no
            // travel instead.
            if (frames > 0.0f) {
                if (charaSpecId != -1) logAbsentOnce("the battle characters (a jump's target)");
                move->startArcJump(r.dx / frames, r.dz / frames, frames, -1);
            } else {
                move->startArcJump(0.0f, 0.0f, 0.0f, -1);
            }
        } else {
            move->startJumpInPlace();
        }
        if (main) logAbsentOnce("the action player's jump timing");
        suspendProxy();
        return;
    }
    const float gravity = move ? move->gravity[0] : kDefaultGravity;
    // This is the value setJumpHeight stores; without an action controller the height is 0.
    const float height = actionController ? actionController->getOwnerTuningB3() : 0.0f;
    const float speed = jumpStartSpeed(gravity, height);
    if (move)
        move->setUpJump(Varn::Kiva::Engine::Math::Vector(0.0f, -1.0f, 0.0f, 1.0f),
                        Varn::Kiva::Engine::Math::Vector(0.0f, 1.0f, 0.0f, 1.0f), speed);
    suspendProxy();
}

void SceneActor::setJumpHeight(float height) {
    // The height must be stored first, because jump(0) reads it back from the controller.
    if (actionController) actionController->setOwnerTuningB3(height);
    jump(0);
}

// ---- State requests, steps and queries ----

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;

// The cosine of about 53 degrees, the widest angle step 3 accepts as still the same direction.
constexpr float kMoveCosine = 0.6f;

// n must lie in 0 to 31, as a larger shift is undefined; the callers check this.
void setBitOf(std::uint32_t& word, std::int32_t n, bool on) {
    word = on ? word | (1u << n) : word & ~(1u << n);
}

// The horizontal part of v normalised (w 1); false for a zero length.
bool flatNormal(const Vector& v, Vector& out) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // Written as a negation so that a NaN length fails as well. On failure out is left alone, and
    // callers fill it with a fallback beforehand.
    if (!(length > 0.0f)) return false;
    out = Vector(v.x / length, 0.0f, v.z / length, 1.0f);
    return true;
}

std::int32_t wrappedDegrees(float angle) {
    // fmod leaves less than one full turn either way, so a single correction reaches the range
    // -180 to 180: 270 degrees becomes -90. The cast then drops the fraction towards zero.
    float a = std::fmod(angle, 2.0f * kPi);
    if (a > kPi) a -= 2.0f * kPi;
    if (a < -kPi) a += 2.0f * kPi;
    const float degrees = a * 180.0f / kPi;
    return std::isfinite(degrees) ? static_cast<std::int32_t>(degrees) : 0;
}

}  // namespace

void SceneActor::requestState(std::int32_t state, std::int32_t argument, bool forgetPrevious, bool keepStance) {
    // While bit 26 is set, requests for state 0 or -1 and any that forget the previous state are
    // dropped; other states still go through.
    if ((stateFlags & (1u << 26)) != 0 && (state == 0 || state == -1 || forgetPrevious)) return;
    // The action code follows every accepted state change, also on an actor without a state
    // machine (the battle's characters put their actors into actions by code).
    if (actionController) actionController->setStateCode(state);
    if (!fsmContext) return;
    if (state == 0) {
        // A repeated request for state 0 in an unchanged stance is ignored, so it does not restart
        // the state. keepStance bypasses this test.
        if (!keepStance && getRootState() == 0 && fsmContext->current().stance == fsmContext->idleStance) return;
        fsmContext->idleStance = fsmContext->current().stance;
    } else {
        // Leaving for another state clears the remembered stance, so it does not stand for the
        // next request for state 0.
        fsmContext->idleStance = -1;
    }
    if (SceneObjectMoveControl* move = moveControlOf(*this)) move->notifyStateRequest();
    fsmContext->changeState(state, argument, forgetPrevious);
    playStateSound(-1);
}

void SceneActor::setCondition(std::int32_t n, bool on) {
    if (!fsmContext || n < 0 || n > 31) return;
    std::uint32_t& word = fsmContext->conditionWord;
    if (n == 3 || n == 10) {
        setBitOf(word, n == 3 ? 9 : 10, on);
        // Bit 3 is the OR of bits 9 and 10, two separate sources. If both were switched on and n 3
        // is then switched off, bit 9 clears but bit 10 keeps bit 3 set.
        setBitOf(word, 3, (word & ((1u << 9) | (1u << 10))) != 0);
        return;
    }
    setBitOf(word, n, on);
}

// The listed numbers are worked out from the actor's present state, so setting their bits through
// setCondition does not change the answer. The rest read the condition word.
bool SceneActor::testCondition(std::int32_t n) const {
    switch (n) {
        case 4:
            return (requestFlags & (1u << 31)) != 0;
        case 5:
            return role() == 4 && (modelFlags & (1u << 7)) == 0 && actionController &&
                   actionController->hasMotion(FixedName::fromText("z_idle5_0"), false);
        case 6:
            return charaFamilyRow && (familyWord(charaFamilyRow, 8) & (1u << 29)) != 0;
        case 8:
            return (stateFlags & (1u << 24)) != 0;
        case 11:
            return true;
        case 12:
            return role() == 1;
        default:
            return fsmContext && n >= 0 && n <= 31 && (fsmContext->conditionWord & (1u << n)) != 0;
    }
}

bool SceneActor::testScriptBit(std::int32_t n) const {
    if (!fsmContext || n < 0 || n > 63) return false;
    // Bits 0 to 31 sit in the low word and 32 to 63 in the high one: n 40 is bit 8 of the high
    // word.
    const std::uint32_t word = n < 32 ? fsmContext->scriptFlagWord : fsmContext->scriptFlagWordHigh;
    return (word & (1u << (n % 32))) != 0;
}

void SceneActor::setScriptBit(std::int32_t n, bool value) {
    if (!fsmContext || n < 0 || n > 63) return;
    setBitOf(n < 32 ? fsmContext->scriptFlagWord : fsmContext->scriptFlagWordHigh, n % 32, value);
}

void SceneActor::performStateStep(std::int32_t step) {
    const std::int32_t self = handle();
    // State changes go through the scene API by handle, not through a direct call to requestState.
    const auto goTo = [self](std::int32_t state) { api::PlayActorMotionSimple(self, state, 0); };
    SceneObjectMoveControl* move = moveControlOf(*this);
    SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    const auto playRequestOr = [&](std::int32_t index) {
        PendingActionRequest* request = actionRequestAt(index);
        if (request && actionController) {
            actionController->playAction(request->actionId, 0, request->parameters, request->listener);
            return;
        }
        // With no request to play, the actor falls back to state 2 if context flag 0x8 is set,
        // otherwise to state 0.
        goTo(fsmContext && (fsmContext->flags() & 0x8u) != 0 ? 2 : 0);
    };
    switch (step) {
        case 0: {
            if (!fsmContext) return;
            Varn::Kiva::Engine::Math::Matrix44 m = SceneActorActionController::identity();
            if (actionController) actionController->getMatrix(m);
            Vector forward(0.0f, 0.0f, 1.0f, 1.0f);
            // The matrix's third row is taken as the facing; if it has no horizontal part, the
            // preset +z remains.
            flatNormal(m[2], forward);
            Vector wanted(0.0f, 0.0f, 0.0f, 0.0f);
            if (fsmContext->current().turnSector == -1)
                wanted = fsmContext->getVectorB(3);
            else if (move)
                wanted = move->steerVector;
            Vector d = forward;
            // With no wanted direction, d stays equal to the facing, side is 0 and the stored
            // value is 1.
            flatNormal(wanted, d);
            // The height of d x forward.
            const float side = d.z * forward.x - d.x * forward.z;
            fsmContext->setIntA(3, side > 0.0f ? 0 : 1);
            fsmContext->setVectorA(0, d);
            return;
        }
        case 1:
            // The value 1 is left by step 8 when a request asks to stop the sequence there, and it
            // takes precedence over movement.
            if (fsmContext && fsmContext->getIntA(2) == 1) return goTo(0);
            if (fsmContext) fsmContext->setDirectionQuadrant(0, false);
            if (fsmContext && fsmContext->current().moveKind != 0) return goTo(2);
            if (role() == 1) logAbsentOnce("the field player controller's mode");
            return goTo(3);
        case 2:
            if (main) main->setBehaviourFlag(9, true);
            return;
        case 3: {
            const Vector t = fsmContext ? fsmContext->getVectorA(0) : Vector(0.0f, 0.0f, 0.0f, 1.0f);
            Vector p = t;
            if (move) {
                Vector flat(move->steerVector.x, 0.0f, move->steerVector.z, 1.0f);
                if (!flatNormal(flat, p)) p = t;
            }
            // Both are flat unit vectors, so the dot product is the cosine between them: 45
            // degrees gives 0.71 and goes to state 2, 60 degrees gives 0.5 and goes on to the
            // stumble check or state 10. Without steering p equals t, which counts as unchanged.
            if (t.x * p.x + t.y * p.y + t.z * p.z > kMoveCosine) return goTo(2);
            if (fsmContext && nativeStumbleCheck(*fsmContext)) return;
            return goTo(10);
        }
        case 4:
            if (main) {
                main->setBehaviourFlag(9, false);
                main->setBehaviourFlag(8, false);
                main->setBehaviourFlag(7, false);
            }
            return;
        case 5: {
            if (!fsmContext) return goTo(3);
            // A matching walk style needs no change; otherwise the quadrant is updated before
            // state 3 is requested.
            if (fsmContext->walkStyle == fsmContext->current().directionQuadrant) return goTo(2);
            fsmContext->setDirectionQuadrant(fsmContext->walkStyle, false);
            return goTo(3);
        }
        case 6:
            if (fsmContext) {
                // Restarts the request sequence: int A 0 is the current index, A 1 a one-time
                // index to go to next with -1 for none, and A 2 the stop mark.
                fsmContext->setIntA(0, 0);
                fsmContext->setIntA(1, -1);
                fsmContext->setIntA(2, 0);
            }
            return playRequestOr(0);
        case 7: {
            if (!fsmContext) return playRequestOr(-1);
            std::int32_t i = fsmContext->getIntA(1);
            // The one-time index is used up when taken. At index 2, a pending 0 goes back to
            // request 0, while -1 moves on to 3.
            if (i != -1)
                fsmContext->setIntA(1, -1);
            else
                i = fsmContext->getIntA(0) + 1;
            fsmContext->setIntA(0, i);
            fsmContext->setIntA(2, 0);
            return playRequestOr(i);
        }
        case 8: {
            const std::int32_t i = fsmContext ? fsmContext->getIntA(0) : -1;
            PendingActionRequest* request = actionRequestAt(i);
            if (!request) return playRequestOr(-1);
            // Bit 28 stops the sequence after this request: the mark is set for step 1 and nothing
            // new is played. Without the bit, step 7 picks the next one.
            if ((request->parameters.flags & (1u << 28)) != 0) {
                if (fsmContext) fsmContext->setIntA(2, 1);
                return;
            }
            return performStateStep(7);
        }
        case 9:
            if (move) {
                lock();
                move->setMoveMode(SceneObjectMoveControl::kMoveStopped);
                unlock();
            }
            return;
        case 11: {
            // The motion request posts command 147 with the flag word plus 0x800.
            const bool plain = fsmContext && fsmContext->previousState() == -1 && role() != 4 && role() != 1 &&
                               !isBattleActor();
            // 0x800 is clear in both words, so the later addition only sets that bit: the results
            // are 0x801D9C and 0x199C.
            const std::uint32_t flags = plain ? 0x80159Cu : 0x1Cu + 0x100u + 0x1080u;
            if (Scene* scene = Scene::getInstance())
                scene->post(0, false, 147, SceneValue16::ofInt(self), SceneValue16::ofName(FixedName::fromText("z_idle1")),
                            SceneValue16::ofInt(static_cast<std::int32_t>(flags + 0x800u)), SceneValue16::ofInt(0));
            return;
        }
        default:
            return;
    }
}

std::int32_t SceneActor::queryActor(std::int32_t query, std::int32_t argument) {
    // In the paired queries 4 to 9 the even number reads the current state block and the odd one
    // the previous. Without a context the block is null and the answer is 0.
    const auto blockOf = [this](bool current) -> const ActorFsmContext::StateBlock* {
        if (!fsmContext) return nullptr;
        return current ? &fsmContext->current() : &fsmContext->previous();
    };
    switch (query) {
        case 0:
            return getTimeInState();
        case 1:
        case 2:
            logAbsentOnce("the actor's random counts");
            return 0;
        case 3:
            // Unlike the other queries this one acts: it plays a voice and its 0 carries no
            // information.
            playVoice(argument);
            return 0;
        case 4:
        case 5: {
            const ActorFsmContext::StateBlock* b = blockOf(query == 4);
            return b ? wrappedDegrees(b->turnAngle) : 0;
        }
        case 6:
        case 7: {
            const ActorFsmContext::StateBlock* b = blockOf(query == 6);
            return b && b->floats22[0] < 0.0f ? 1 : 0;
        }
        case 8:
        case 9: {
            const ActorFsmContext::StateBlock* b = blockOf(query == 8);
            return b && b->floats21[0] < 0.0f ? 1 : 0;
        }
        case 10:
            if (modelFlags & (1u << 9)) logAbsentOnce("the action controller's part states");
            return 0;
        case 11:
            return isBattleActor() ? 1 : 0;
        case 12:
            logAbsentOnce("the gimmick motions");
            return 0;
        case 14:
            return fsmContext ? fsmContext->current().directionHalf : 0;
        default:
            return 0;
    }
}

void SceneActor::attachWeaponParts(std::int32_t n, std::int32_t code) {
    // A positive n names one part; 0 or below attaches all from 1 up to kActionParts - 1, leaving
    // out part 0.
    if (n > 0) return attachWeaponPart(n, code);
    for (std::int32_t part = 1; part < kActionParts; ++part) attachWeaponPart(part, code);
}

}  // namespace vireo::scene
