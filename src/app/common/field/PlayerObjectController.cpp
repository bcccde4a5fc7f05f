/*
 * Drives the player's actor through a frame in two stages that share this object's fields.
 * updateFrame samples the pad, settles weapon draws, then warps, moves or stops the actor, and
 * leaves the camera stick, live_ and moveActive_ behind; lateUpdate reads those together with the
 * resulting matrix to build the camera request. Every outside question goes through host(), and
 * bindActor must come before the ones about the actor. Both stages hold the PlayerController's
 * lock for their middle part and release it before calling the listener, and both give up early
 * when there is no controller or its player handle is -1.
 */
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/PlayerObjectController.h>
#include <app/common/field/PlayerTuning.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::field {

namespace {
constexpr std::uint32_t kModeScriptedInput = 1u << 1, kModeRightStickAsIs = 1u << 2,
                        kModeCameraFree = 1u << 17;
constexpr std::int32_t kStateDraw = FieldInterface::kStateDraw, kStateWarp = FieldInterface::kStateWarp,
                       kStateCameraReset = 8, kStateCameraRefresh = 10,
                       kStateCameraChanged = 20, kStateWeaponDrawn = 35;
constexpr std::int32_t kFlagDrawRelease = 2, kFlagDrawRefused = 3, kFlagSheetFlagsSet = 9,
                       kFlagFreshTransform = 10;
constexpr std::int32_t kEventStrikeButton = 4, kEventPutAwayButton = 5, kEventDrawButton = 3;
constexpr std::int32_t kActionSwim = 5, kActionSpecialCamera = 32769, kActionIdleEnd = 32817;
constexpr std::int32_t kZoneNoDraw = 110;
constexpr float kCameraChangeSquared = 0.005f, kStillSquared = 1e-8f, kHeightWatch = 0.6f,
                kHandOverDistance = 0.01f;
constexpr std::uint32_t kDataFault = 19;
constexpr std::uint32_t kFlagGrounded = 1u << 0, kFlagMoveFrame = 1u << 1, kFlagCameraFollow = 1u << 3;

// Both ends count: between(root, 4, 6) accepts 4, 5 and 6.
bool between(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}
// Root states 4-6 and 32768-32770, and the group of 6 alone.
bool inSlowGroup(std::int32_t root) {
    return between(root, 4, 6) || between(root, 32768, 32770);
}
bool inGroupSix(std::int32_t root) {
    return root == 6 || root == 32770;
}
bool inGroundGroup(std::int32_t root) {
    return between(root, 1, 3);
}
constexpr std::int32_t kHeadKindCamera = 1, kHeadKindLookAt = 257, kHeadBlend = 51400;

}  // namespace

// Copies the sixteen floats, so the caller's array may go away afterwards. The listener is taken
// over and deleted with this object, so it must come from new and must not be given to a second
// controller.
PlayerObjectController::PlayerObjectController(const float matrix[16], FieldPlayerControllerEvent* listener)
    : listener_(listener) {
    std::memcpy(spawnMatrix_, matrix, sizeof spawnMatrix_);
}

PlayerObjectController::~PlayerObjectController() {
    delete listener_;
}

PlayerObjectHost& PlayerObjectController::host() {
    // A host set on this object wins over the installed one. The choice is made anew on each call,
    // so setHost takes effect at the next question.
    return host_ != nullptr ? *host_ : playerObjectHost();
}

// Only the dead zones and the dash timer start over; the input locks, the stuck watch and the
// camera bookkeeping keep their values.
void PlayerObjectController::reset(std::int32_t value) {
    if (PlayerController* p = PlayerController::getInstance()) p->readInputDeadZones();
    dashTimer_ = 0.0f;
    if (listener_) listener_->onReset(value);
}

void PlayerObjectController::notifyListener(std::int32_t value) {
    if (listener_) listener_->onNotify(value);
}

void PlayerObjectController::onSuspend() {
    host().setFieldStateBit(25, false);
    if (listener_) listener_->onSuspend();
}

void PlayerObjectController::updateFrame(scene::SceneActor* actor) {
    PlayerObjectHost& h = host();
    PlayerController* p = PlayerController::getInstance();
    if (p == nullptr) return;
    h.bindActor(actor);
    const std::uint32_t mode = h.fieldModeWord();
    const bool cameraFree = (mode & kModeCameraFree) != 0;
    float carrier[16];
    h.carrierMatrix(carrier);
    p->setCarrierMatrix(carrier);
    // Cleared first, because only movement() writes the real length; a frame that warps or stops
    // therefore reports 0.
    p->setStickMagnitude(0.0f);
    // Keeps last frame's answer before the new one is worked out; lateUpdate compares the two to
    // catch the frame on which control is gained or lost.
    wasLive_ = live_;
    live_ = h.playerMayAct() && !h.sceneBit14() && !h.isEventRunning() && h.safeActionScripts() == 0;
    // When this is false the pad stays at its neutral defaults, and the code below runs on as if
    // nothing were touched.
    const bool readPad = live_ || !h.cameraPlayerMarker() || cameraFree;
    if (h.fieldFlag(kFlagSheetFlagsSet)) {
        h.setSheetPlayerFlags(true, true);
    } else {
        const std::int32_t code = h.actionCode();
        h.setSheetPlayerFlags(live_, code != 0 && code != 769 && code != 34 && code != 50 && code != 32817);
    }

    {
        // The guard ends with this block, so the listener at the bottom runs without the lock. The
        // early return for a missing player handle skips the listener too.
        ThreadUtil::MutexExLock guard(p->lock());
        flags_ = p->isCameraFollow() ? flags_ | kFlagCameraFollow : flags_ & ~kFlagCameraFollow;
        if (p->playerHandle() == -1) return;
        p->setPathMoveMark(false);
        // Milliseconds to roughly seconds: 31.25 ms gives 1/30, while a 33.3 ms frame gives about
        // 0.0356.
        const float dt = h.frameMilliseconds() * 0.032f / 30.0f;
        p->setRestTimer(std::max(0.0f, p->restTimer() - dt));

        const std::int32_t root = h.rootStateCode();
        const bool grounded = h.grounded();
        flags_ = grounded ? flags_ | kFlagGrounded : flags_ & ~kFlagGrounded;
        if (grounded) dashTimer_ = 0.0f;
        touchDown_ = grounded && (root == 0 || root == 34);

        if (const std::int32_t effect = p->effectHandle(); effect != -1) {
            // In the slow states the effect waits while a refused draw is pending.
            if (!inSlowGroup(root) || !h.fieldFlag(kFlagDrawRefused)) {
                h.finishEffect(effect);
                // Forgetting the handle keeps the same effect from being finished again next
                // frame.
                p->setEffectHandle(-1);
            }
        }

        PlayerPad pad;
        if (readPad) h.readPad(&pad);
        // With this debug option the direction buttons stand in for a stick that is nearly at
        // rest. Each line overwrites the one before, so there are no diagonals: up and left
        // together give (-1, 0).
        if (h.debugOptionBit(22) && std::hypot(pad.leftX, pad.leftY) < kMoveThreshold) {
            if (pad.up) pad.leftX = 0.0f, pad.leftY = 1.0f;
            if (pad.down) pad.leftX = 0.0f, pad.leftY = -1.0f;
            if (pad.right) pad.leftX = 1.0f, pad.leftY = 0.0f;
            if (pad.left) pad.leftX = -1.0f, pad.leftY = 0.0f;
        }
        // Scripted input replaces the left stick alone, whether or not the pad was read; the
        // buttons and the right stick pass through.
        if (mode & kModeScriptedInput) {
            float scripted[4];
            p->scriptedInput(scripted);
            pad.leftX = scripted[0];
            pad.leftY = scripted[1];
        }
        // Both sticks' x stay as the pad gives them (right positive): the camera frames' first
        // row (up x forward) is the screen's right in our picture, so the walk (along that row)
        // and the camera's turn (positive yaw turns the view towards it) take the pad's right
        // as it is. A picture whose first row is the screen's left negates both x here instead.
        if (!(mode & kModeRightStickAsIs)) pad.rightY = -pad.rightY;
        const float step = h.timeStep();
        // Holds the left stick at zero for the first 200 ms of this controller's updates, scripted
        // input included, since it comes after it. The frame that crosses the limit is still held:
        // steps of 16 ms block 13 frames.
        if (stickLockTime_ < kStickLockMs) {
            stickLockTime_ += step;
            pad.leftX = pad.leftY = 0.0f;
        }
        // The buttons are held back longer, for 800 ms, or 50 frames of 16 ms.
        if (buttonLockTime_ < kButtonLockMs) {
            buttonLockTime_ += step;
            pad.held = pad.pressed = 0;
        }

        // Must run before movement(), which sends no stance motions while kFlagDrawRefused is set.
        weaponRequests(*p, pad, live_);
        // A warp takes the whole frame: neither movement() nor the stop below runs. Clearing the
        // bit makes one request warp once.
        if (h.fieldStateBit(kStateWarp)) {
            float warp[16];
            h.warpMatrix(warp);
            debugPrintf("[Player] warp to (%.2f, %.2f, %.2f)\n", warp[12], warp[13], warp[14]);
            dashTimer_ = 0.0f;
            h.setFieldStateBit(kStateWarp, false);
            // Counts her as grounded at the destination at once, so the state flags written
            // further down agree although grounded() was asked before the warp.
            flags_ = (flags_ | kFlagGrounded) & ~kFlagMoveFrame;
            h.setMatrix(warp);
            warpReport_ = true;
            if (h.fieldFlag(kFlagFreshTransform)) {
                h.setFieldFlag(kFlagFreshTransform, false);
                h.markFreshTransform();
            }
        } else if (live_ || p->autoMoveActive()) {
            // Waits for the first live frame without a warp, so the log shows the matrix the actor
            // really has by then.
            if (warpReport_ && live_) {
                warpReport_ = false;
                float m[16];
                h.matrix(m);
                debugPrintf("[Player] after the warp at (%.2f, %.2f, %.2f)\n", m[12], m[13], m[14]);
            }
            // An automatic move comes here even when she is not live; live_ is passed on so that
            // the strike button and the data check stay off.
            movement(*p, pad, live_);
        } else {
            // Neither live nor moved automatically: she is stopped, and the controller's motion
            // request serves as the move level. The request is cleared below on every path, so it
            // lasts one frame.
            h.setMoveLevel(p->motionRequest());
            const float zero[4] = {0, 0, 0, 1};
            h.move(zero, 0.0f);
            if (!h.sceneFlag(4)) h.resetStance();
            p->clearHeadingRequest();
        }
        // An automatic move may have set this in movement(); without live control it must not
        // reach the camera as her moving.
        if (!live_) moveActive_ = 0;
        cameraStickX_ = pad.rightX;
        cameraStickY_ = pad.rightY;
        p->setMotionRequest(0);
        // Read only now, since weaponRequests may have cleared kStateLateUpdate in the same word;
        // an earlier copy would bring that bit back.
        std::uint32_t state = p->stateFlags();
        state = (flags_ & kFlagGrounded) ? state | PlayerController::kStateGrounded
                                         : state & ~PlayerController::kStateGrounded;
        state = touchDown_ ? state | PlayerController::kStateTouchDown
                           : state & ~PlayerController::kStateTouchDown;
        p->setStateFlags(state);
        attachHeadControllers(*p);
        runActionEvents(*p, timers_, h);
    }
    if (listener_ && listener_->isActive(actor)) listener_->onUpdate(actor);
}

// Settles a pending draw request in one call, either posting the draw command or marking it
// refused. Without live control it drops the request and both flags.
void PlayerObjectController::weaponRequests(PlayerController& p, const PlayerPad& pad, bool live) {
    PlayerObjectHost& h = host();
    if (!live) {
        h.setFieldFlag(kFlagDrawRelease, false);
        h.setFieldFlag(kFlagDrawRefused, false);
        h.setFieldStateBit(kStateDraw, false);
        return;
    }
    h.clearHoldBit12();
    const std::int32_t root = h.rootStateCode();
    // A refusal lasts as long as she stays in the slow states, with the draw parameters set again
    // each frame; leaving them clears it.
    if (h.fieldFlag(kFlagDrawRefused)) {
        if (inSlowGroup(root))
            h.setDrawParameters(0.0f, 2.1f, 2);
        else
            h.setFieldFlag(kFlagDrawRefused, false);
    }
    if (!h.fieldStateBit(kStateDraw)) return;
    const std::int32_t code = h.actionCode();
    // In the slow group only root states 6 and 32770 allow a draw; 4, 5, 32768 and 32769 refuse
    // it.
    const bool refused = (inSlowGroup(root) && !inGroupSix(root)) || code == 769 || code == 771 ||
                         code == 32783 || (h.fieldModeWord() & kModeScriptedInput) != 0 ||
                         (p.eventFlags() & PlayerController::kEventNoWeaponDraw) != 0 ||
                         (h.holdBits() & 0x7800) != 0 || h.safeActionScripts() != 0 ||
                         (h.isRiding() && !h.mountIdle()) || (code == 0 && h.isMotionPlaying("z_wep_in"));
    if (refused || h.messagePages() > 4) {
        h.setFieldFlag(kFlagDrawRefused, true);
    } else {
        p.setStateFlags(p.stateFlags() & ~PlayerController::kStateLateUpdate);
        h.setFieldStateBit(kStateWeaponDrawn, true);
        lastAttackTime_ = h.microseconds();
        float speed = 0.0f, parameter = 2.1f;
        std::int32_t low = 2;
        // In states 33 to 36 a resting stick, or one in sector 2, takes the second set of values;
        // a stick pushed in another sector keeps the defaults.
        if (between(root, 33, 36)) {
            const float length = std::hypot(pad.leftX, pad.leftY);
            if (length < kMoveThreshold || h.stickSector(pad.leftX, pad.leftY) == 2)
                speed = 0.3f, parameter = 0.0f, low = 0;
        } else if (between(root, 44, 47)) {
            parameter = 1.05f, low = 3;
        }
        h.setDrawParameters(speed, parameter, low);
        // The weapon slot goes into the top byte above the motion number: kMotionDraw is 0x10206,
        // so slot 1 posts 0x1010206.
        h.postCommand145(kMotionDraw | (h.weaponSlot() << 24), low);
    }
    // The request is used up whether it was granted or refused. A release flag then also wipes a
    // refusal set just above.
    h.setFieldStateBit(kStateDraw, false);
    if (h.fieldFlag(kFlagDrawRelease)) {
        h.setFieldFlag(kFlagDrawRelease, false);
        h.setFieldFlag(kFlagDrawRefused, false);
    }
}

void PlayerObjectController::stuckWatch(PlayerController& p, float dt) {
    PlayerObjectHost& h = host();
    if (h.actionCode() != kActionSwim) {
        stuckSeconds_ = 0.0f;
        return;
    }
    float m[16];
    h.matrix(m);
    const float dx = m[12] - stuckAnchor_[0], dz = m[14] - stuckAnchor_[2];
    if (dx * dx + dz * dz >= kStuckDistanceSquared) {
        stuckAnchor_[0] = m[12], stuckAnchor_[1] = m[13], stuckAnchor_[2] = m[14];
        stuckSeconds_ = 0.0f;
        return;
    }
    stuckSeconds_ += dt;
    if (stuckSeconds_ <= kStuckSeconds) return;
    // movement() stores the host's safe position just before calling this, so the target is this
    // frame's.
    float safe[4];
    p.lastSafePosition(safe);
    h.warpTo(safe);
    h.postCommand212(3, 0.0f, 0.0f);
    h.postCommand212(3, 1.0f, 0.2669f);
    // The watch starts over from the arrival point; with the old anchor kept, the distance would
    // be measured from the place she was stuck.
    std::memcpy(stuckAnchor_, safe, sizeof stuckAnchor_);
    stuckSeconds_ = 0.0f;
}

// Turns the stick, or an automatic target put in its place, into stance motions, a move level and
// a world-space move vector, then looks at the weapon buttons. It needs live control or an active
// automatic move, and it may rewrite the pad's left stick.
void PlayerObjectController::movement(PlayerController& p, PlayerPad& pad, bool live) {
    PlayerObjectHost& h = host();
    float safe[4];
    h.safePosition(safe);
    p.setLastSafePosition(safe);
    stuckWatch(p, h.frameMilliseconds() * 0.032f / 30.0f);
    if (live && h.altModeMarker())
        reportDebugError(nullptr, __FILE__, __LINE__, kDataFault, "fldaに戻し忘れていませんか？ (%x)",
                         h.frameCounter());
    const std::int32_t pages = h.messagePages();
    // The same press can also push kEventDrawButton at the end of this method; the two have
    // separate conditions.
    if (live && pages <= 4 && h.safeActionScripts() == 0 && (pad.pressed & kPadAction))
        p.pushEvent(kEventStrikeButton);

    // The direction to the target is turned back into a stick position, so everything below treats
    // it like a player's input. Inside the radius the stick is zero and she stops. Mode 0 scales
    // it by 0.6: a full stick of 1.0 becomes 0.6, between the thresholds 0.3 and 0.98, which is
    // level 1.
    if (p.autoMoveActive()) {
        float target[4], m[16], radius;
        std::int32_t autoMode;
        p.autoMoveTarget(target, &radius, &autoMode);
        h.matrix(m);
        const float to[4] = {target[0] - m[12], 0.0f, target[2] - m[14], 0.0f};
        const float distance = std::hypot(to[0], to[2]);
        pad.leftX = pad.leftY = 0.0f;
        if (distance > radius && distance > 0.0f) {
            const float unit[4] = {to[0] / distance, 0.0f, to[2] / distance, 0.0f};
            h.stickOf(unit, &pad.leftX, &pad.leftY);
            if (autoMode == 0) pad.leftX *= 0.6f, pad.leftY *= 0.6f;
        }
    }
    const std::int32_t root = h.rootStateCode();
    const float length = std::hypot(pad.leftX, pad.leftY);
    if (!h.fieldFlag(kFlagDrawRefused)) {
        // These states get a request every frame, the side motion being the one for a resting
        // stick, a held motion and sectors 1 and 3.
        if (between(root, 33, 36)) {
            std::int32_t request = kMotionStandSide;
            if (!h.motionHold() && length >= kMoveThreshold) {
                const std::int32_t sector = h.stickSector(pad.leftX, pad.leftY);
                request = sector == 0   ? kMotionStandForward
                          : sector == 2 ? kMotionStandBack
                                        : kMotionStandSide;
            }
            h.requestMotion(request);
        } else if (between(root, 49, 51) && length >= kMoveThreshold && !h.motionHold() &&
                   h.stickSector(pad.leftX, pad.leftY) == 0) {
            h.requestMotion(kMotionCrouchForward);
        }
    }
    p.setStickMagnitude(length);

    float moveVector[4] = {0, 0, 0, 1};
    std::int32_t level;
    if (length < kMoveThreshold) {
        // The ease starts again from 0.5, so the next move begins at 0.6 and reaches 1.0 on its
        // fifth frame.
        ease_ = 0.5f;
        // In the slow states she counts as moving even with the stick at rest; lateUpdate takes
        // that back if her position did not change.
        moveActive_ = inSlowGroup(root) ? 1 : 0;
        level = between(root, 44, 46) ? 4 : 0;
        flags_ &= ~kFlagMoveFrame;
        if (p.turnInPlaceArmed()) {
            // No move: the turn in place runs instead, with its own level.
            p.turnInPlace(h);
            h.move(moveVector, ease_);
            // -1 skips the shared block below, which would otherwise send a second move in the
            // same frame.
            level = -1;
        }
    } else {
        moveActive_ = 1;
        ease_ = std::min(1.0f, ease_ + 0.1f);
        float direction[4];
        h.cameraDirection(pad.leftX, pad.leftY, direction);
        // Dropping the height and normalising again keeps the camera's tilt from slowing her. With
        // a direction of (0.6, 0.5, 0) and a stick length of 0.8 the vector becomes (0.8, 0, 0). A
        // direction with no horizontal part leaves the zero vector.
        direction[1] = 0.0f;
        const float n = std::hypot(direction[0], direction[2]);
        if (n > 0.0f) {
            moveVector[0] = direction[0] / n * length;
            moveVector[2] = direction[2] / n * length;
            moveVector[3] = 0.0f;
        }
        level = between(root, 44, 46) ? 4 : length < kRunThreshold ? 1 : 2;
        if (!h.hasCarrier() && (inGroundGroup(root) || inSlowGroup(root)) && level != 4) {
            // Asking is also paying, so each path below calls this at most once per frame. The
            // debug option skips the drain; when it cannot be paid, the hint is shown unless it is
            // already up.
            auto pays = [&] {
                if (h.debugOptionBit(25) || h.payDashDrain()) return true;
                if (!h.isHintShowing(2)) h.showHint(2, 1000);
                return false;
            };
            // Any one of the mask's buttons is enough. Without payment she runs at level 2 instead
            // of 3.
            if (pad.held & kPadDash)
                level = pays() ? 3 : 2;
            else if (inGroundGroup(root) && h.moveState() == 3) {
                // The button is up but the actor still dashes: this frame is charged as well, and
                // the result does not matter because the level drops to 2 either way.
                pays();
                level = 2;
            }
        }
    }
    if (level >= 0) {
        h.setMoveLevel(level);
        p.pushPosition(moveVector);
        h.move(moveVector, ease_);
    }

    // On foot, or without a listener, the scale simply follows the ease. Riding, it moves by 0.02
    // a frame, so falling from 1.0 to 0.65 in walk mode takes 18 frames.
    const bool riding = h.isRiding();
    if (listener_ == nullptr || !riding)
        moveScale_ = ease_;
    else if (h.walkMode())
        moveScale_ = std::max(kRideScaleMin, moveScale_ - kRideScaleStep);
    else
        moveScale_ = std::min(1.0f, moveScale_ + kRideScaleStep);
    h.setSpeedScale(moveScale_);

    if ((!riding || h.mountIdle()) && !between(root, 33, 36) && !between(root, 48, 51)) {
        const std::uint32_t mask = h.putAwayMask();
        // All the mask's buttons must be newly pressed in the same frame. The test against 0 is
        // needed because an empty mask would match any press. Putting away wins over drawing when
        // both fit.
        if (h.canPutWeaponAway() && mask != 0 && (pad.pressed & mask) == mask)
            p.pushEvent(kEventPutAwayButton);
        else if (!h.isMotionPlaying("z_wep_in") && h.zone() != kZoneNoDraw &&
                 (h.fieldModeWord() & kModeCameraFree) == 0 && (pad.pressed & kPadAction))
            p.pushEvent(kEventDrawButton);
    }
}

// Creates the two neck controllers on first need. A failed creation leaves -1 and is tried again
// next frame. The camera one starts disabled, until the late update gives it a real aim point.
void PlayerObjectController::attachHeadControllers(PlayerController& p) {
    PlayerObjectHost& h = host();
    if (p.headController(0) == -1) {
        p.setHeadController(0, h.createJointController("k_kubi", kHeadKindCamera, 1.0f, kHeadBlend, 2));
        const float none[4] = {0, 0, 0, 1};
        if (p.headController(0) != -1) h.setJointController(p.headController(0), false, none);
    }
    if (p.headController(1) == -1)
        p.setHeadController(1, h.createJointController("k_kubi", kHeadKindLookAt, 1.0f, kHeadBlend, 2));
}

void PlayerObjectController::updateHeadControllers(PlayerController& p, const float m[16]) {
    PlayerObjectHost& h = host();
    if (const std::int32_t first = p.headController(0); first != -1) {
        const std::int32_t root = h.rootStateCode();
        const std::int32_t cameraMode = h.cameraMode();
        // This decides only the enable bit; the aim point is worked out and sent even while
        // disabled.
        const bool enabled = (root < 12 || between(root, 32, 40) || between(root, 44, 47) || root == 771) &&
                             (cameraMode == 2 || cameraMode == 11) && h.playerMayAct();
        float origin[4];
        if (!h.jointPosition("head", origin)) {
            origin[0] = m[12], origin[1] = m[13] + h.actorHeight() / 16.0f - 0.1f, origin[2] = m[14],
            origin[3] = 1.0f;
        }
        float look[4];
        h.cameraLookPoint(look);
        // A look point behind her is mirrored to the front: the neck never turns past her side.
        float d[3] = {look[0] - origin[0], look[1] - origin[1], look[2] - origin[2]};
        const float facing[3] = {m[8], m[9], m[10]};
        const float along = d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2];
        // Example: facing (0, 0, 1) and a look offset of (1, 0, -2) give along = -2, and the
        // offset becomes (1, 0, 2). This relies on the facing row having length 1.
        if (along < 0.0f)
            for (int k = 0; k < 3; ++k) d[k] -= 2.0f * along * facing[k];
        const float aim[4] = {origin[0] + d[0], origin[1] + d[1], origin[2] + d[2], 1.0f};
        h.setJointController(first, enabled, aim);
    }
    // The query's answer doubles as the enable bit, so without a locator or partner the controller
    // is switched off.
    if (const std::int32_t second = p.headController(1); second != -1) {
        float target[4] = {0, 0, 0, 1};
        const bool enabled = h.motionFlag3() ? h.lookAtLocator(target) : h.talkPartnerPosition(target);
        h.setJointController(second, enabled, target);
    }
}

// The only way a request should reach the camera from here: the position noted is what lateUpdate
// measures against to decide whether she has moved since the last hand-over.
void PlayerObjectController::handCamera(const FieldCameraRequest& request) {
    host().handCameraRequest(request);
    handedPosition_[0] = request.playerPosition.x;
    handedPosition_[1] = request.playerPosition.y;
    handedPosition_[2] = request.playerPosition.z;
}

void PlayerObjectController::lateUpdate(scene::SceneActor* actor) {
    PlayerObjectHost& h = host();
    PlayerController* p = PlayerController::getInstance();
    if (p == nullptr) return;
    h.bindActor(actor);
    const bool event = h.isEventRunning();
    const std::uint32_t mode = h.fieldModeWord();
    const bool pending = p->pendingEvent();
    const bool touchDown = p->hadTouchDown();
    // Stays false if the handle test below returns early; otherwise the mode switch near the end
    // sets it.
    p->setActivityFlag(false);
    bool cameraChanged = false;
    {
        ThreadUtil::MutexExLock guard(p->lock());
        if (p->playerHandle() == -1) return;
        const std::int32_t root = h.rootStateCode();
        std::uint32_t state = p->stateFlags();
        state = inSlowGroup(root) ? state | PlayerController::kStateOnGround
                                  : state & ~PlayerController::kStateOnGround;
        p->setStateFlags(state);
        float m[16];
        h.matrix(m);
        const float position[4] = {m[12], m[13], m[14], 1.0f};
        h.setNavigationPosition(position);

        const PlayerTuning& tuning = p->tuning();
        const float stickX = applyStickDeadZone(cameraStickX_, tuning.deadZoneX);
        const float stickY = applyStickDeadZone(cameraStickY_, tuning.deadZoneY);
        h.setCameraStick(stickX, stickY);

        float motion[4] = {0, 0, 0, 0};
        // On the first frame there is no earlier position, and the difference from the origin
        // would look like a huge jump.
        if (hasLastPosition_)
            for (int k = 0; k < 3; ++k) motion[k] = m[12 + k] - lastPosition_[k];
        for (int k = 0; k < 3; ++k) lastPosition_[k] = m[12 + k];
        hasLastPosition_ = true;
        const float moved = motion[0] * motion[0] + motion[1] * motion[1] + motion[2] * motion[2];
        // A pushed stick that does not shift her, as against a wall, does not count as moving.
        if (moved < kStillSquared) moveActive_ = 0;
        // The camera sees her as still in these states. moved keeps the measured value, so the
        // camera-changed test further down is not affected.
        if (root == 1 || root == 3 || root == 10 || root == 11) {
            motion[0] = motion[1] = motion[2] = 0.0f;
            moveActive_ = 0;
        }

        const std::int32_t code = h.actionCode();
        if (code == kActionSpecialCamera || code == kActionSwim) {
            if (!h.isSpecialMode()) h.setSpecialMode(true);
        } else if (h.isSpecialMode()) {
            h.setSpecialMode(false);
        }

        // The anchor is taken once, on entering the slow states with an answering height query,
        // and later heights are compared with it. With a drop limit of 2.0, ending 2.5 below sets
        // dropFlag_, and more than 0.6 above sets riseFlag_. Both stay set until the else branch
        // clears them and lets a new anchor be taken.
        if (inSlowGroup(root) && h.heightQueryAnswers()) {
            if (!heightWatchArmed_) {
                std::memcpy(heightAnchor_, &m[12], sizeof heightAnchor_);
                heightWatchArmed_ = true;
            }
            const float d[3] = {m[12] - heightAnchor_[0], m[13] - heightAnchor_[1], m[14] - heightAnchor_[2]};
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kHeightWatch * kHeightWatch) {
                if (-d[1] > h.dropLimit())
                    dropFlag_ = true;
                else if (d[1] > kHeightWatch)
                    riseFlag_ = true;
            }
        } else {
            heightWatchArmed_ = dropFlag_ = riseFlag_ = false;
        }

        FieldCameraRequest request;
        request.facing = {m[8], m[9], m[10], 0.0f};
        request.playerPosition = {m[12], m[13], m[14], 1.0f};
        request.movement = {motion[0], motion[1], motion[2], 0.0f};
        std::uint32_t flags = moveActive_ ? FieldCameraRequest::kMoving : 0;
        if (event) flags |= FieldCameraRequest::kNoInput;
        // During an event, or with the right stick taken as it is, the reset bit is left set and
        // is served on a later frame; the refresh bit below is used up at once.
        if (h.fieldStateBit(kStateCameraReset) && !event && !(mode & kModeRightStickAsIs)) {
            flags |= FieldCameraRequest::kResetFree;
            h.setFieldStateBit(kStateCameraReset, false);
        }
        if (h.fieldStateBit(kStateCameraRefresh)) {
            flags |= 1u << 4;
            h.setFieldStateBit(kStateCameraRefresh, false);
        }
        if (touchDown) flags |= 1u << 11;
        // A drop wins when both flags have been set since the anchor was taken.
        if (dropFlag_)
            flags |= 1u << 8;
        else if (riseFlag_)
            flags |= 1u << 9;
        if (dropFlag_ || riseFlag_)
            request.cameraOffset = {heightAnchor_[0], heightAnchor_[1], heightAnchor_[2], 1.0f};
        request.horizontalStick = event ? 0.0f : stickX;
        request.verticalStick = event ? 0.0f : stickY;
        const float ms = h.frameMilliseconds();
        // Seconds and ticks of 300 per millisecond from the same frame time: 20 ms gives 0.02 and
        // 6000, with any fraction of a tick cut off.
        request.timeStep = ms / 1000.0f;
        request.ticks = std::int32_t(ms * 300.0f);
        request.flags = flags;
        const std::int32_t cameraState = h.cameraState();
        if (flags_ & kFlagCameraFollow) {
            // Handed over on every live frame, and once more on the frame control is lost; after
            // that only the timer is polled.
            if (live_ || live_ != wasLive_) {
                request.flags |= 1u << 10;
                handCamera(request);
                cameraChanged = live_ && !event && moved > kCameraChangeSquared;
            } else if (p->pollTimer(h.sceneTimeMs())) {
                h.postTimerEvent();
            }
        } else if (cameraState != lastCameraState_ || live_ != wasLive_) {
            // Without the follow bit the camera hears of her only once she has moved in its frame.
            const float d[3] = {m[12] - handedPosition_[0], m[13] - handedPosition_[1],
                                m[14] - handedPosition_[2]};
            if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > kHandOverDistance * kHandOverDistance)
                handCamera(request);
        }
        lastCameraState_ = cameraState;

        p->setStateFlags(p->stateFlags() | PlayerController::kStateLateUpdate);
        p->setPhysicsReady(h.mainBodyActive());
        p->setGroundFlag(1, h.motionFlag3() ? 0 : 1);
        p->rollWorldMatrix();
        p->setWorldMatrix(m);
        p->pushMatrixLocked(m);
        p->setGroundFlag(3, h.isRiding() ? 1 : 0);

        // updateFrame clears the path mark at its start, so only a mark set since then lets the
        // idle motion begin.
        if (h.playerMayAct() && moveActive_ == 0 && p->pathMoveMark() && code == 0 && h.motionState() != 1 &&
            !h.isMotionPlaying("z_wep_in")) {
            h.playMotionName("z_idle9");
            h.postRequest(kRequestIdleNine);
        } else if (h.motionState() == 1 && code == kActionIdleEnd) {
            h.postRequest(kRequestIdleEnd);
        }

        updateHeadControllers(*p, m);
        const bool a = h.hasMoveVectorA(), b = h.hasMoveVectorB();
        // Mode 0 wants neither move vector. Mode 1 tolerates vector A while the squared velocity
        // is at most 0.00001. Other modes always set the flag.
        switch (p->modeWord()) {
            case 0:
                p->setActivityFlag(!a && !b);
                break;
            case 1:
                p->setActivityFlag(!(b || (a && h.velocitySquared() > 0.00001f)));
                break;
            default:
                p->setActivityFlag(true);
                break;
        }
    }
    if (listener_ && listener_->isActive(actor)) listener_->onLateUpdate(actor);

    // Written both ways each time, so a set bit lasts until the next completed late update.
    h.setFieldStateBit(kStateCameraChanged, cameraChanged);
    if (live_) {
        const std::uint32_t now = h.milliseconds();
        // idleSince_ of 0 means the wait has not begun. Unsigned subtraction survives the clock's
        // wrap: from 0xFFFFFF00 to 0x300 is 1024 ms, past the 1000 ms limit.
        if (pending || h.objectsBusy() || idleSince_ == 0) {
            idleSince_ = now;
            h.guiIdle(false);
        } else if (now - idleSince_ > kIdleNoticeMs) {
            h.guiIdle(true);
        }
    } else {
        // Without control the notice comes at once, and the 0 makes the next live frame start a
        // fresh wait.
        idleSince_ = 0;
        h.guiIdle(true);
    }
}

}  // namespace vireo::field
