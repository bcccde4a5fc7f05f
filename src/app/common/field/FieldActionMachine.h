// The field action machine: drawing the weapon, a chain of up to three field strikes, the
// dodge and putting the weapon away, driven by the player controller's event queue once a
// frame at the end of the heroine's scene-control update. Its state is the controller's
// fieldActionState; its timers belong to the heroine's scene control. Everything it asks of
// the actor, the scene and the field goes through FieldActionHost, so it runs on doubles.
// Scene thread only; runActionEvents takes the controller's lock.
#pragma once
#include <cstdint>

namespace vireo::field {

class PlayerController;

// States of fieldActionState.
enum FieldActionState : std::int32_t {
    kActionAway = 0, kActionWaitFallback = 1, kActionDrawing = 2, kActionReady = 3, kActionStrike1 = 4,
    kActionStrike2 = 5, kActionStrike3 = 6, kActionDodge = 7, kActionPuttingAway = 11, kActionWaiting = 32
};
// Player events.
enum FieldActionEvent : std::int32_t {
    kEventPutAwayNow = 0, kEventTick = 1, kEventDraw = 2, kEventDrawStrike = 3, kEventStrike = 4,
    kEventPutAway = 5, kEventWait = 13, kEventEndWait = 14, kEventResetSpawn = 15, kEventDodge = 17
};

// The timers the heroine's scene control keeps for the machine (seconds).
struct FieldActionTimers {
    float actionTimer = 0.0f;   // time in the current state
    float actionTimer2 = 0.0f;  // time standing still with the weapon drawn
    std::int32_t targetFieldObject = -1;
};

// A strike's parameter record as posted with its action name.
struct FieldActionParameters {
    std::uint32_t flags = 0;
    std::int32_t value0 = 0;
    std::int32_t value1 = 0;
};

class FieldActionHost {
public:
    virtual ~FieldActionHost() = default;
    virtual bool isEventRunning() = 0;           // the field's event bit
    virtual float frameMilliseconds() = 0;       // the scene's frame time
    virtual float fieldGlobalFloat(std::int32_t entry) = 0;
    virtual bool sceneFlag(std::int32_t flag) = 0;
    virtual bool debugOptionBit(std::int32_t bit) = 0;
    virtual bool fieldFlag(std::int32_t bit) = 0;  // the field root's flag word
    virtual std::int32_t gameCycle() = 0;
    // The actor.
    virtual bool hasCarrier() = 0;
    virtual std::int32_t actionCode() = 0;
    virtual std::int32_t rootStateCode() = 0;
    virtual bool inBusyStateGroup() = 0;  // states 4-6 / 32768-32770
    virtual bool canPutWeaponAway() = 0;
    virtual void postCommand143(std::int32_t draw, std::int32_t notSpawned) = 0;
    virtual void postCommand251(const char* name) = 0;
    virtual FieldActionParameters defaultActionParameters() = 0;
    virtual void postCommand253(const char* action, const FieldActionParameters& parameters) = 0;
    virtual void playMotion(std::int32_t motion) = 0;
    // The field player status's gauge: lost (and the refusal sound played when asked).
    virtual bool gaugeLost() = 0;
    virtual bool canPayFieldAction() = 0;
    virtual bool isHintShowing(std::int32_t hint) = 0;
    virtual void showHint(std::int32_t hint, std::int32_t milliseconds) = 0;
    // Distance to the nearest enemy symbol (filter 128) and its field object.
    virtual float nearestEnemySymbol(std::int32_t* fieldObject) = 0;
    virtual void addPlayLog(const char* name) = 0;
};

// Standing this long with the weapon drawn puts it away.
constexpr float kActionStandPutAwaySeconds = 5.3333335f;

// Runs one frame of the machine under controller's lock: nothing while a field event runs
// (the queue waits); else a tick and then the events queued when it started, in order.
void runActionEvents(PlayerController& controller, FieldActionTimers& timers, FieldActionHost& host);
// One event in the current state; may follow up with another.
void handleActionEvent(PlayerController& controller, FieldActionTimers& timers, FieldActionHost& host,
                       std::int32_t event);

}  // namespace vireo::field
