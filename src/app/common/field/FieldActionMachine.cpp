/*
 * Steps the weapon and strike state kept in PlayerController, one event at a time. runActionEvents
 * takes the controller's lock, pushes a tick and hands queued events to handleActionEvent, which
 * wraps its three references in a short-lived Machine and dispatches on the current state. A
 * handler can follow up with another event by direct call, not through the queue, so it must set
 * the state that event needs first. Timers are shared by the states, so most transitions that
 * depend on elapsed time restart them.
 */
#include <app/common/field/FieldActionMachine.h>
#include <app/common/field/PlayerController.h>

namespace vireo::field {
namespace {
constexpr std::uint32_t kSpawned = PlayerController::kEventSpawned;
constexpr std::uint32_t kNoDrawBit = 1u << 2;
constexpr std::int32_t kHintNoGauge = 0;
constexpr std::int32_t kActionCodeHeld = 771;
constexpr std::int32_t kMotionDodge = 42;
constexpr float kNearestSymbolRange = 1000.0f;

// Holds references only, so a nested Machine made by follow sees the same state and timers, and
// changes it makes are visible once follow returns.
struct Machine {
    PlayerController& c;
    FieldActionTimers& t;
    FieldActionHost& h;

    // Converts milliseconds to the timers' unit, which runs slightly faster than real seconds: a
    // 30 ms frame adds 0.032, and 5000 ms adds 5.3333, just the stand limit in the header.
    float dt() { return h.frameMilliseconds() * 0.032f / 30.0f; }
    // Read this before clearSpawned; afterwards the answer is 1 whatever the flag was.
    std::int32_t notSpawned() { return (c.eventFlags() & kSpawned) ? 0 : 1; }
    void clearSpawned() { c.setEventFlags(c.eventFlags() & ~kSpawned); }
    void state(std::int32_t s) { c.setFieldActionState(s); }
    void follow(std::int32_t event) { handleActionEvent(c, t, h, event); }

    bool strikeRefused(std::int32_t event) {
        const std::int32_t code = h.actionCode();
        if (h.inBusyStateGroup() || code == 32783 || code == 48) return true;
        // Code 52 blocks a strike only when it would also have to draw the weapon from the away
        // state.
        if (event == kEventDrawStrike && c.fieldActionState() == kActionAway && code == 52) return true;
        if (h.fieldFlag(3)) return true;
        // Asked only of a strike with the weapon already out; a draw strike passes without it.
        return event == kEventStrike && !h.canPutWeaponAway();
    }

    // True (hint 0 shown unless it shows) when the field player status cannot pay.
    bool gaugeRefuses() {
        // A lost gauge short-circuits, so the cost is checked only while the gauge is still there.
        if (!h.gaugeLost() && h.canPayFieldAction()) return false;
        if (!h.isHintShowing(kHintNoGauge)) h.showHint(kHintNoGauge, 1000);
        return true;
    }

    // False when the gauge cannot pay.
    bool startStrike(const char* name, std::int32_t strikeState, bool firstWithoutCarrier) {
        // Checked before any change, so a refused strike leaves state, timer and target as they
        // were and the current state simply goes on.
        if (gaugeRefuses()) return false;
        FieldActionParameters p = h.defaultActionParameters();
        // Sets bits 2, 3, 4 and 8 over the host's defaults and clears bit 19; the other default
        // flags pass through.
        p.flags = (p.flags | 0x11cu) & ~(1u << 19);
        if (firstWithoutCarrier) p.flags |= 1u << 11;
        p.value0 = 0;
        p.value1 = 1;
        h.postCommand253(name, p);
        t.actionTimer = 0.0f;
        state(strikeState);
        std::int32_t target = -1;
        const float distance = h.nearestEnemySymbol(&target);
        // At exactly 1000 units or beyond, the target is dropped to -1 rather than left over from
        // the previous strike.
        t.targetFieldObject = distance < kNearestSymbolRange ? target : -1;
        h.addPlayLog("fld.enc.attack");
        return true;
    }

    // Goes through away first because only that state answers kEventDraw; with kNoDrawBit set the
    // machine stays away, yet motion 0 still plays.
    void resetAfterSpawn() {
        state(kActionAway);
        follow(kEventDraw);
        h.playMotion(0);
    }

    // A strike's tick: past its end it returns to drawing unless the actor holds it.
    void strikeTick(std::int32_t endEntry, bool holdCap) {
        // While the action code is 771 the strike outlasts its end entry: with holdCap until the
        // timer passes 1.5, without it for as long as the code stays.
        t.actionTimer += dt();
        if (t.actionTimer <= h.fieldGlobalFloat(endEntry)) return;
        if (h.actionCode() != kActionCodeHeld)
            state(kActionDrawing);
        else if (holdCap && t.actionTimer > 1.5f)
            state(kActionDrawing);
    }

    void away(std::int32_t event) {
        switch (event) {
        case kEventPutAwayNow:
            // Posted even though the state is already away, and the state does not change.
            h.postCommand143(0, notSpawned());
            clearSpawned();
            break;
        case kEventDraw:
            if (c.eventFlags() & kNoDrawBit) break;
            h.postCommand143(1, notSpawned());
            state(kActionDrawing);
            clearSpawned();
            h.postCommand251("");
            break;
        case kEventDrawStrike:
            if ((c.eventFlags() & kNoDrawBit) || strikeRefused(event)) break;
            // Refused for the gauge before anything is posted: the weapon stays away.
            if (gaugeRefuses()) break;
            h.postCommand251("");
            h.postCommand143(1, 0);
            // Passing state: startStrike replaces it at once, but if the gauge refuses at that
            // second check the machine is left drawing and the next tick makes it ready.
            state(kActionDrawing);
            if (h.hasCarrier())
                startStrike("af999_01", kActionStrike1, false);
            else
                startStrike("af999_00", kActionStrike1, true);
            break;
        case kEventWait: state(kActionWaiting); break;
        default: break;
        }
    }

    void ready(std::int32_t event) {
        switch (event) {
        case kEventTick: {
            // Scene flag 6 freezes both timers, so standing time neither grows nor restarts.
            if (h.sceneFlag(6)) break;
            t.actionTimer += dt();
            const bool debugStay = h.debugOptionBit(23);
            // With a carrier, or with the gauge lost and no debug stay, the weapon is put away
            // without waiting. debugStay comes first, so gaugeLost is not called while it is on.
            if (!h.hasCarrier() && (debugStay || !h.gaugeLost())) {
                if (h.rootStateCode() != 0) {
                    // Any root state other than 0 restarts the standing time, so only unbroken
                    // standing counts.
                    t.actionTimer2 = 0.0f;
                    break;
                }
                t.actionTimer2 += dt();
                if (!debugStay && t.actionTimer2 >= kActionStandPutAwaySeconds) follow(kEventPutAway);
            } else {
                follow(kEventPutAway);
            }
            break;
        }
        case kEventPutAwayNow: follow(kEventPutAway); break;
        case kEventStrike:
            if (!strikeRefused(event)) startStrike("af999_01", kActionStrike1, false);
            break;
        case kEventPutAway:
            // Refused in root state 6, leaving the machine ready; the carrier and lost-gauge cases
            // ask again on the next tick.
            if (h.rootStateCode() == 6) break;
            state(kActionPuttingAway);
            t.actionTimer = 0.0f;
            h.postCommand143(0, notSpawned());
            clearSpawned();
            break;
        case kEventResetSpawn: resetAfterSpawn(); break;
        case kEventDodge:
            // Unlike a strike, a dodge the gauge cannot pay for is refused without showing the
            // hint.
            if (h.inBusyStateGroup() || h.actionCode() == 32783 || h.gaugeLost() || !h.canPayFieldAction()) break;
            t.actionTimer = 0.0f;
            state(kActionDodge);
            h.playMotion(kMotionDodge);
            h.addPlayLog("fld.enc.dodge");
            break;
        default: break;
        }
    }

    void handle(std::int32_t event) {
        switch (c.fieldActionState()) {
        case kActionAway: away(event); break;
        case kActionWaitFallback:
            if (event == kEventTick) {
                t.actionTimer += dt();
                if (c.actionState() == 0) {
                    state(kActionAway);
                    follow(kEventDraw);
                }
            } else if (event == kEventPutAwayNow) {
                // Calls away directly, so the command is posted while the state stays
                // kActionWaitFallback.
                away(kEventPutAwayNow);
            }
            break;
        case kActionDrawing:
            if (event == kEventTick) {
                t.actionTimer = 0.0f;
                t.actionTimer2 = 0.0f;
                state(kActionReady);
            } else if (event == kEventPutAwayNow) {
                // kEventPutAway is answered only in the ready state, so that state must be set
                // before following up.
                state(kActionReady);
                follow(kEventPutAway);
            } else if (event == kEventResetSpawn) {
                resetAfterSpawn();
            }
            break;
        case kActionReady: ready(event); break;
        case kActionStrike1:
            if (event == kEventTick) {
                strikeTick(41, true);
            } else if (event == kEventPutAwayNow) {
                state(kActionReady);
                follow(kEventPutAway);
            } else if (event == kEventStrike) {
                // The second strike opens only after entry 42's time has passed; an earlier press
                // is dropped, not kept for later.
                if (t.actionTimer <= h.fieldGlobalFloat(42) || strikeRefused(event)) break;
                // With a carrier the chain stops at the first strike until the game cycle reaches
                // 3.
                if (h.hasCarrier() && h.gameCycle() < 3) break;
                startStrike("af999_02", kActionStrike2, false);
            } else if (event == kEventResetSpawn) {
                resetAfterSpawn();
            }
            break;
        case kActionStrike2:
            if (event == kEventTick) {
                strikeTick(43, false);
            } else if (event == kEventStrike) {
                if (t.actionTimer > h.fieldGlobalFloat(44) && !strikeRefused(event))
                    startStrike("af999_03", kActionStrike3, false);
            } else if (event == kEventResetSpawn) {
                resetAfterSpawn();
            }
            break;
        case kActionStrike3:
            if (event == kEventTick)
                strikeTick(45, false);
            else if (event == kEventResetSpawn)
                resetAfterSpawn();
            break;
        case kActionDodge:
            if (event == kEventTick) {
                t.actionTimer += dt();
                // Needs both the minimum time and the end of motion 42, so a long motion is not
                // cut short.
                if (t.actionTimer > h.fieldGlobalFloat(52) && h.actionCode() != kMotionDodge) state(kActionDrawing);
            }
            break;
        case kActionPuttingAway:
            if (event == kEventTick) {
                t.actionTimer += dt();
                // With 30 ms frames the timer reads 0.032, 0.064, 0.096, then 0.128, so the fourth
                // tick ends the state.
                if (t.actionTimer > 0.1f) state(kActionAway);
            }
            break;
        case kActionWaiting:
            if (event == kEventPutAwayNow || event == kEventEndWait) {
                // Goes through the putting-away delay without posting command 143.
                state(kActionPuttingAway);
                t.actionTimer = 0.0f;
            }
            break;
        default: break;
        }
    }
};
}  // namespace

void handleActionEvent(PlayerController& controller, FieldActionTimers& timers, FieldActionHost& host,
                       std::int32_t event) {
    Machine{controller, timers, host}.handle(event);
}

void runActionEvents(PlayerController& controller, FieldActionTimers& timers, FieldActionHost& host) {
    ThreadUtil::MutexExLock guard(controller.lock());
    // Returns before the tick is pushed, so ticks do not pile up in the queue during a long event.
    if (host.isEventRunning()) return;
    // Drops a spawned flag nobody used while the weapon is away and the player idle in action
    // state 0, so a later draw reports notSpawned as 1.
    if ((controller.eventFlags() & kSpawned) && controller.fieldActionState() == 0 && controller.actionState() == 0)
        controller.setEventFlags(controller.eventFlags() & ~kSpawned);
    controller.pushEvent(kEventTick);
    controller.runEvents([&](std::int32_t event) { handleActionEvent(controller, timers, host, event); });
}

}  // namespace vireo::field
