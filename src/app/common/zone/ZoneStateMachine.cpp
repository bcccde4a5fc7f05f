/*
 * Drives the zone's state machine: triggers are matched against a transition table, and each
 * accepted one runs exit and entry steps that pause the application, adjust counters or queue
 * longer work on the runner. Triggers come from updateInput, which turns buttons and timeouts into
 * requests, and from the send methods, which other threads may use under the shared lock. A
 * trigger can carry a succession name, which is held as pending until onEnter resolves it to a
 * record for the entered state. update runs the queued actions, then the map-load wait and the
 * loading timers. The blocked_ bit is a copy of the state's blocked status, taken at the end of
 * updateInput or by refreshBlocked, and guarded requests test it first.
 */
#include <app/common/zone/ZoneStateMachine.h>

#include <app/common/ds/Datasheet.h>

#include <cstring>
#include <utility>

#include <app/common/io/Hid.h>
#include <app/common/zone/DeadCharaManager.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {

constexpr std::uint32_t kReportRole = 1;
constexpr std::int32_t kTicksPerSecond = 300000;
constexpr std::int32_t kInputDelayTicks = 100000;  // a third of a second
constexpr std::uint32_t kPauseButton = 0x8000;
// Limits in seconds, indexed by LoadingTimer, so the order here must follow that enum.
constexpr float kTimerLimits[2] = {5.0f, 1.0f};
constexpr std::uint32_t kNowLoadingTimerBit = 4;
constexpr std::int32_t kFirstSystemScreenMode = 15;
constexpr std::int32_t kLastSystemScreenMode = 19;
constexpr std::int32_t kMainStateSystemEnd = 11;
constexpr std::uint32_t kCinemaOperationBit = 1u << 4;
constexpr std::uint32_t kCinemaDenyBit = 1u << 5;
constexpr std::uint32_t kCinemaCounterBit = 1u << 8;
constexpr std::int32_t kHudPauseBit = 8;
constexpr std::uint32_t kZoneRecordNoFieldScreen = 0x200;
constexpr std::uint32_t kSkipButton = 0x4000;
constexpr std::uint32_t kMenuButton = 0x40;
constexpr std::uint32_t kMapButton = 0x10;
constexpr std::int32_t kGuiModeMenu = 4;
constexpr std::int32_t kGuiModeEvent = 5;
constexpr std::int32_t kGuiModeBattle = 1;
constexpr std::int32_t kPausedAutoPauseFrames = 10;
constexpr std::uint64_t kIdlePauseMicroseconds = 180000000;  // three minutes without input
constexpr std::uint32_t kNoIdlePauseFlag = 0x80;
constexpr std::uint32_t kZoneRecordNoPause = 0x2;
constexpr std::int32_t kGuiSoundCursor = 3;
constexpr std::int32_t kPartyCounterNoMap = 27;
constexpr std::uint32_t kMapLoadPauseFlags = 2;
constexpr std::uint32_t kMapLoadSettleMs = 500;
constexpr std::uint32_t kScriptCallBit = 0x400;

// Action kinds queued by entry steps.
enum ActionKind : std::int32_t {
    // These numbers go to the runner as plain integers. The enum is local to this file, so
    // changing a value here without changing the runner makes it perform a different action.
    kActionPause = 0,
    kActionPauseEnd = 1,
    kActionSkipBegin = 2,
    kActionSkipEnd = 3,
    kActionBattleRestart = 4,
    kActionFieldReset = 5,
    kActionMainMenuOpen = 6,
    kActionMainMenuClose = 7,
    kActionBattleBegin = 8,
    kActionEncount = 9,
    kActionBattleEnd = 10,
    kActionEncountBack = 11,
    kActionEventOnFieldBegin = 12,
    kActionEventOnFieldEnd = 13,
    kActionFieldEventBegin = 14,
    kActionFieldEventEnd = 15,
    kActionRestart = 20,
    kActionBackToAnnalis = 21,
    kActionBackToMenu = 22,
    kActionGameOver = 23,
    kActionTelepo = 24,
    kActionTelepoEnd = 25,
    kActionTimeStop = 26,
    kActionTimeStopEnd = 27,
};

// Second argument of the pause-end action.
constexpr std::intptr_t kPauseEndFilter = 1;
// The pause-end options are bits and can be combined: 1 | 2 = 3 asks for both, and 0 asks for
// neither.
constexpr std::intptr_t kPauseEndAnnalis = 2;

// Picks one of two succession slots: 1 for field-event states, 0 for the rest. A succession stored
// for one group therefore never overwrites the one held for the other.
int slotOf(std::int32_t state) { return isFieldEventZoneState(state) ? 1 : 0; }

}  // namespace

// A null services pointer falls back to the built-in defaultServices_, and a null runner to a
// plain ZoneStateAction. The services pointer is only borrowed and must outlive the machine, while
// the runner is owned. All states are added before the transitions that refer to them.
ZoneStateMachine::ZoneStateMachine(ZoneStateServices* services, std::unique_ptr<ZoneStateAction> runner)
    : services_(services != nullptr ? services : &defaultServices_),
      runner_(runner != nullptr ? std::move(runner) : std::make_unique<ZoneStateAction>()) {
    ThreadUtil::MutexEx::prepare(&cameraLock_);
    ThreadUtil::MutexEx::create(&cameraLock_);
    ThreadUtil::MutexEx::prepare(&lock_);
    ThreadUtil::MutexEx::create(&lock_);
    runner_->attach(this, services_);
    for (std::int32_t s = 0; s < kZoneStateCount; ++s) addState(ZoneState(s));
    for (const ZoneTransition& t : kZoneTransitions) addTransition(t.from, t.trigger, t.to);
}

ZoneStateMachine::~ZoneStateMachine() {
    ThreadUtil::MutexEx::destroy(&lock_);
    ThreadUtil::MutexEx::destroy(&cameraLock_);
}

// Reports a negative state value as 0, so callers can use the result as a state number. The lock
// is released before returning, so another thread may already have moved the machine on; treat the
// result as a snapshot.
std::int32_t ZoneStateMachine::getStateLocked() {
    lock();
    const std::int32_t state = getStateValue() < 0 ? 0 : getStateValue();
    unlock();
    return state;
}

bool ZoneStateMachine::isSkipState() {
    lock();
    const bool skip = isSkipZoneState(getStateValue());
    unlock();
    return skip;
}

bool ZoneStateMachine::isFieldEventState() {
    lock();
    const bool fieldEvent = isFieldEventZoneState(getStateValue());
    unlock();
    return fieldEvent;
}

// The shared core of the trigger paths; the caller handles locking. Refused means the current
// state has no transition for the trigger, Forbidden means the target may not be entered, and
// Taken means the trigger was fired. With refuseBlocked set, blocked targets are forbidden as well
// as reserved ones. In the first two cases the pending argument and name stay untouched.
ZoneStateMachine::Offer ZoneStateMachine::offer(ZoneTrigger trigger, std::intptr_t argument,
                                                const char* succession, bool refuseBlocked) {
    debugPrintf("[ZoneState] trigger <%s>\n", zoneTriggerName(trigger));
    std::int32_t target = kNoState;
    if (!findTarget(trigger, &target)) return Offer::Refused;
    // Scripts and cinema successions can name triggers that lead into states this game never
    // enters (and, on the guarded paths, into pause or menu states they must not open): the
    // request is refused before anything changes.
    if (target != kNoState && (isReservedZoneState(target) || (refuseBlocked && isBlockedZoneState(target)))) {
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                         "[ZoneState] trigger <%s> at state <%s> would enter <%s>: refused",
                         zoneTriggerName(trigger), getStateName(), zoneStateName(target));
        return Offer::Forbidden;
    }
    // The argument and name must be in place before fire, because the entry step reads the pending
    // name to find its succession. Clearing the buffer first keeps the tail of a longer earlier
    // name from surviving behind a shorter one.
    pendingArgument_ = argument;
    std::memset(pendingName_, 0, sizeof(pendingName_));
    // A 16-byte name, not necessarily terminated.
    if (succession != nullptr)
        for (std::int32_t i = 0; i < kNameSize && succession[i] != '\0'; ++i) pendingName_[i] = succession[i];
    fire(trigger);
    return Offer::Taken;
}

// Passes false for refuseBlocked, so the machine's own triggers, such as the pause request from
// updateInput, may enter states that the guarded senders must not.
bool ZoneStateMachine::fireTrigger(ZoneTrigger trigger, std::intptr_t argument, const char* succession) {
    const Offer result = offer(trigger, argument, succession, false);
    if (result == Offer::Forbidden) debugPrintf("[ZoneState] trigger <%s> failed\n", zoneTriggerName(trigger));
    return result == Offer::Taken;
}

bool ZoneStateMachine::sendTrigger(ZoneTrigger trigger) {
    lock();
    const bool taken = fireTrigger(trigger, 0, nullptr);
    unlock();
    return taken;
}

// Takes no lock, so it is meant for a caller that already holds it.
bool ZoneStateMachine::sendTriggerNoLock(ZoneTrigger trigger) { return fireTrigger(trigger, 0, nullptr); }

// Sends a request that may neither start from a blocked state nor lead into one. The state read at
// the top serves only the log and the report about starting an event inside an event; that report
// does not stop the request. The decision itself is made under the lock.
bool ZoneStateMachine::sendTriggerGuarded(ZoneTrigger trigger, std::intptr_t argument, const char* succession) {
    const std::int32_t state = getStateLocked();
    debugPrintf("[ZoneState] send state trigger <%s> at state <%s>\n", zoneTriggerName(trigger),
                zoneStateName(state));
    if (trigger == TRG_EVENT_ON_FIELD_INIT_REQ && state == STATE_EVENT_ON_FIELD_IDLE)
        reportDebugError(nullptr, __FILE__, __LINE__, kReportRole,
                         "イベント中にさらにイベントを起動するときのsuccession間違ってます。");
    lock();
    // blocked_ can lag behind the real state, since it is refreshed at set points and not on each
    // transition.
    if (blocked_) {
        unlock();
        debugPrintf("[ZoneState] trigger <%s> failed\n", zoneTriggerName(trigger));
        return false;
    }
    const Offer result = offer(trigger, argument, succession, true);
    if (result == Offer::Forbidden) {
        unlock();
        debugPrintf("[ZoneState] trigger <%s> failed\n", zoneTriggerName(trigger));
        return false;
    }
    debugPrintf("[ZoneState] trigger <%s> success\n", zoneTriggerName(trigger));
    // Only a change can land in a blocked state (and those are refused above); a refused
    // trigger in a state the blocked bit has not caught up with is no fault.
    if (result == Offer::Taken && isBlockedZoneState(getStateValue()))
        plat::os::fatal("ZoneStateMachine: trigger %s ended in the blocked state %s", zoneTriggerName(trigger),
                        getStateName());
    unlock();
    return result == Offer::Taken;
}

// The encounter form of the guarded request. It also needs field battle info, tested under the
// same lock as the trigger so that the state cannot change in between. Calling it on the main
// thread while the application is paused is fatal.
bool ZoneStateMachine::sendTriggerAtEncount(ZoneTrigger trigger, std::intptr_t argument, const char* succession) {
    debugPrintf("[ZoneState] send state trigger <%s> at state <%s> at encount\n", zoneTriggerName(trigger),
                getStateName());
    if (services_->isMainThread() && services_->isApplicationPaused())
        plat::os::fatal("ZoneStateMachine: encounter request on the main thread while the application is paused");
    lock();
    if (blocked_) {
        unlock();
        debugPrintf("[ZoneState] trigger <%s> failed\n", zoneTriggerName(trigger));
        return false;
    }
    if (!services_->hasFieldBattleInfo()) {
        unlock();
        debugPrintf("[ZoneState] no encount info!\n");
        return false;
    }
    const Offer result = offer(trigger, argument, succession, true);
    if (result != Offer::Taken) {
        unlock();
        debugPrintf("[ZoneState] trigger <%s> failed\n", zoneTriggerName(trigger));
        return false;
    }
    debugPrintf("[ZoneState] trigger <%s> success\n", zoneTriggerName(trigger));
    if (isBlockedZoneState(getStateValue()))
        plat::os::fatal("ZoneStateMachine: encounter trigger %s ended in the blocked state %s",
                        zoneTriggerName(trigger), getStateName());
    unlock();
    return true;
}

// Enters a state directly, without consulting the transition table. An out-of-range number is
// fatal, and asking for the current state does nothing, so its entry step is not run again.
void ZoneStateMachine::setState(ZoneState state) {
    lock();
    if (state < 0 || state >= kZoneStateCount) plat::os::fatal("ZoneStateMachine: no state %d", std::int32_t(state));
    if (getStateValue() != std::int32_t(state)) {
        // Without this, a name left over from an earlier trigger would be bound to the new state
        // by onEnter.
        pendingArgument_ = 0;
        std::memset(pendingName_, 0, sizeof(pendingName_));
        enterState(state);
    }
    unlock();
}

// Call once per frame with the elapsed ticks. The lock covers only the runner's step; the map-load
// wait and the timers run after it is released.
void ZoneStateMachine::update(std::uint32_t frameTicks) {
    lock();
    runner_->update();
    unlock();
    stepMapLoadWait();
    // 300000 ticks make one second, so a frame of 10000 ticks adds 1/30 s and the 5-second timer
    // runs out after about 150 such frames.
    const float step = float(frameTicks) / float(kTicksPerSecond);
    for (int i = 0; i < 2; ++i) {
        Timer& timer = timers_[i];
        // State 1 means running. Once the limit is reached the state becomes 2, so the loading
        // display is requested once per start and not again on each later frame.
        if (timer.state != 1) continue;
        timer.seconds += step;
        if (timer.seconds >= kTimerLimits[i]) {
            services_->showNowLoading(loadingKindFlag_ != 0 ? 2 : 0, kNowLoadingTimerBit);
            timer.state = 2;
        }
    }
}

// Starting a timer that is already running sets it back to zero. The kind flag is shared by both
// timers, so the latest start decides which loading display either of them shows.
void ZoneStateMachine::startLoadingTimer(LoadingTimer timer, bool kindFlag) {
    timers_[timer] = Timer{0.0f, 1};
    loadingKindFlag_ = kindFlag ? 1 : 0;
}

// Only resets the count; a loading display that has already been requested is left alone.
void ZoneStateMachine::stopLoadingTimer(LoadingTimer timer) { timers_[timer] = Timer{}; }

// Refuses while the GUI is in modes 15 to 19. Otherwise the allowed states depend on whether event
// skip mode is on. It takes no lock itself, so a caller that needs the answer to hold must already
// have it.
bool ZoneStateMachine::isPauseRequestAllowed() {
    const std::int32_t mode = services_->guiMode();
    if (mode >= kFirstSystemScreenMode && mode <= kLastSystemScreenMode) return false;
    const std::int32_t state = getStateValue();
    return services_->eventSkipMode() ? isPauseZoneState(state) : isEventPauseZoneState(state);
}

// Pauses the application from any thread. Off the main thread it first waits until the state is no
// longer blocked, while the main thread goes straight on and never waits here. deny(false) comes
// before the pause and is paired with the deny(true) in resumeApplication.
void ZoneStateMachine::requestPause(std::uint32_t flags) {
    if (!services_->isMainThread()) {
        lock();
        while (blocked_) {
            // The lock is dropped for each wait; holding it would keep updateInput from refreshing
            // blocked_, and the loop could not end.
            unlock();
            // If the main state reaches its end value while waiting, the request gives up:
            // deny(false) is applied but no pause is made.
            if (services_->mainState() == kMainStateSystemEnd) {
                services_->deny(false);
                return;
            }
            services_->waitForInterval();
            lock();
        }
        services_->deny(false);
        unlock();
    } else {
        services_->deny(false);
    }
    services_->pauseApplication(true, flags);
}

// The variant that does not wait. It pauses only in field idle, with the deny counter at zero and
// no pause in force; on false nothing has been changed and the caller must not resume.
bool ZoneStateMachine::tryPauseInFieldIdle(std::uint32_t flags) {
    if (getStateValue() != STATE_FIELD_IDLE || services_->denyCounter() != 0) return false;
    if (services_->isApplicationPaused()) return false;
    services_->deny(false);
    services_->pauseApplication(true, flags);
    return true;
}

// Ends the pause before giving the allowance back. Pass the flags used for the pause, and allow =
// false when the deny(false) made with it has to stay in force.
void ZoneStateMachine::resumeApplication(bool allow, std::uint32_t flags) {
    services_->pauseApplication(false, flags);
    if (allow) services_->deny(true);
}

// Notes in the caller's flag word what was changed, so that onCinemaEnd can undo exactly that. The
// same word must be kept and handed back at the end.
void ZoneStateMachine::onCinemaBegin(std::uint32_t* cinemaFlags) {
    services_->changeGuiMaskCounter(1);
    // The operation bit means the counter was left alone. With a counter of 1 the bit is set and
    // the counter stays 1; with 0 the bit is cleared and the counter drops to -1, which the end
    // step brings back to 0.
    if (services_->operationCounter() > 0) {
        *cinemaFlags |= kCinemaOperationBit;
    } else {
        *cinemaFlags &= ~kCinemaOperationBit;
        services_->changeOperationCounter(-1);
    }
    // The deny bit has the opposite sense: set means deny(false) was called here and needs its
    // deny(true). When the application is already paused, nothing is taken.
    if (!services_->isApplicationPaused()) {
        services_->deny(false);
        *cinemaFlags |= kCinemaDenyBit;
    } else {
        *cinemaFlags &= ~kCinemaDenyBit;
    }
    if ((*cinemaFlags & kCinemaCounterBit) != 0) services_->changeCinemaCounter(-1);
}

void ZoneStateMachine::onCinemaEnd(std::uint32_t* cinemaFlags) {
    if ((*cinemaFlags & kCinemaCounterBit) != 0) services_->changeCinemaCounter(1);
    if ((*cinemaFlags & kCinemaOperationBit) == 0) services_->changeOperationCounter(1);
    if ((*cinemaFlags & kCinemaDenyBit) != 0) services_->deny(true);
    services_->changeGuiMaskCounter(-1);
}

// Restarts the short period in which buttons are ignored and also counts as player input, so the
// idle pause starts measuring afresh. updateInput calls it before firing a trigger, so that a
// button still held down does not act at once in the next state.
void ZoneStateMachine::resetInputDelay() {
    inputDelay_ = 0;
    services_->setPlayerLastInput(plat::os::microseconds());
}

// Turns one frame of buttons into at most one request. Automatic sources first add or remove the
// pause bit, then pause takes priority over the rules of the current GUI mode. Triggers are fired
// with fireTrigger because the lock is already held.
void ZoneStateMachine::updateInput(std::uint32_t frameTicks, std::uint32_t buttons) {
    const std::int32_t mode = services_->guiMode();
    const bool canSkip = (services_->eventSkipMode() || services_->cinemaRunning()) && !services_->cinemaRunningWithFlag4();
    services_->setSkipHint(canSkip && isPauseRequestAllowed());
    std::uint32_t zoneFlags = 0;
    const bool hasZone = services_->currentZoneFlags(&zoneFlags);
    const bool allow = services_->denyCounter() == 0 && (!isBattleState() || services_->battleAllowsPause()) &&
                       !(hasZone && (zoneFlags & kZoneRecordNoPause)) && !services_->guiBlocking() &&
                       !(services_->safeActionCinemasQueued() && !services_->isApplicationPaused()) &&
                       !services_->specialEffectRunning();

    lock();
    // Buttons are dropped until 100000 ticks have passed since the last reset. With frames of
    // 10000 ticks, the first nine calls are ignored and the tenth reaches 100000 and passes. The
    // 64-bit sum avoids overflow and mixing signed with unsigned values. The pause sources below
    // are added after this, so the delay does not hold them back.
    if (inputDelay_ + std::int64_t(frameTicks) < kInputDelayTicks) {
        inputDelay_ += std::int32_t(frameTicks);
        buttons = 0;
    } else {
        inputDelay_ = kInputDelayTicks;
    }
    // Auto pause replaces the player's own pause button: it is pressed on the frame that reaches
    // the limit and cleared on the others. With autoPausePeriod_ at 60 the press comes on the 63rd
    // call, while a paused application is toggled after 10.
    if (autoPause_) {
        const std::int32_t limit = services_->isApplicationPaused() ? kPausedAutoPauseFrames : autoPausePeriod_ + 3;
        if (++autoPauseFrames_ >= limit) {
            autoPauseFrames_ = 0;
            buttons |= kPauseButton;
        } else {
            buttons &= ~kPauseButton;
        }
    }
    if (services_->currentZone() == 100 && !(services_->applicationFlags() & kNoIdlePauseFlag)) {
        const std::uint64_t now = plat::os::microseconds();
        // Time in which the player cannot act counts as input, so the three minutes do not run
        // during it.
        if (buttons != 0 || !services_->playerCanAct()) services_->setPlayerLastInput(now);
        const std::uint64_t last = services_->playerLastInput();
        // A stored time of 0 means there is no input to measure from, so no idle pause is made.
        if (last != 0 && now - last > kIdlePauseMicroseconds) buttons |= kPauseButton;
    }
    const std::int32_t state = getStateValue();
    const bool confirm = (buttons & io::confirmButtonMask) != 0;
    if ((services_->fieldStatusWord() & 0x10) && confirm) buttons |= kPauseButton;
    if (services_->takeGuiPauseRequest()) buttons |= kPauseButton;
    if (state == STATE_BATTLE_PAUSE_TO_RESTART && confirm) buttons |= kPauseButton;
    // Two ways to be ready: the state permits a pause, or the scene camera is on and none of the
    // conditions gathered in allow forbids it.
    const bool ready = isPauseRequestAllowed() || (services_->sceneCameraEnabled() && allow);

    if (buttons & kPauseButton) {
        // In the restart question, confirm was mapped to pause above, so either button closes the
        // question instead of requesting a pause.
        if (state == STATE_BATTLE_PAUSE_TO_RESTART) {
            services_->closeRestartQuestion();
            services_->playGuiSound(kGuiSoundCursor);
        } else if (ready) {
            resetInputDelay();
            if (state == 21 || state == 23 || state == STATE_BATTLE_PAUSE_TO_RESTART)
                services_->playGuiSound(kGuiSoundCursor);
            fireTrigger(TRG_PAUSE_REQ, 0, nullptr);
        }
    } else if (mode == kGuiModeMenu) {
        if (!(buttons & kSkipButton)) menuRule(buttons, ready);
    } else if (mode == kGuiModeEvent) {
        // In event mode the skip button wins over the menu button. Skip fires its trigger
        // directly, while menu only opens a confirmation and leaves the state as it is.
        if (buttons & kSkipButton) {
            if (isPauseRequestAllowed() && canSkip) {
                resetInputDelay();
                fireTrigger(TRG_SKIP_REQ, 0, nullptr);
            }
        } else if (buttons & kMenuButton) {
            if (isPauseRequestAllowed() && services_->skipConfirmationAllowed() && !services_->menuFlag(11))
                services_->openSkipConfirmation();
        } else {
            menuRule(buttons, ready);
        }
    } else if (mode == kGuiModeBattle && state == STATE_BATTLE_PAUSE) {
        if (ready) {
            resetInputDelay();
            fireTrigger(TRG_BATTLE_ABORT_REQ, 0, nullptr);
        }
    } else {
        menuRule(buttons, ready);
    }
    // Taken after the triggers above and before unlocking, so requests from other threads are
    // judged by the state this frame ended in.
    blocked_ = isBlockedZoneState(getStateValue());
    unlock();
}

// Decides whether the menu or map button opens the main menu. Conditions strip buttons from the
// mask one by one, and what remains decides. The caller holds the lock.
void ZoneStateMachine::menuRule(std::uint32_t buttons, bool ready) {
    std::uint32_t menu = buttons & (kMenuButton | kMapButton);
    if (menu == 0 || (services_->fieldStatusWord() & 0x1) || !services_->playerCanAct() || services_->menuFlag(5))
        return;
    const bool zone100 = services_->currentZone() == 100;
    if (zone100 && (services_->stationFlags() & 0x4)) menu = 0;
    if (services_->eventSkipMode()) menu &= ~kMapButton;
    if (!services_->sceneFlag(21) || services_->sceneFlag(14)) menu = 0;
    if (!services_->naviMapPresent() || services_->partyCounter() == kPartyCounterNoMap) menu &= ~kMenuButton;
    if (!ready) return;
    services_->stopTalkPrompts();
    // A mask with only the map bit, 0x10, opens the menu in mode 0. A mask containing the menu
    // bit, 0x40 or 0x50, opens it in mode 1, but only in zone 100 with menu flag 4 clear;
    // elsewhere nothing is fired.
    if ((!(menu & kMenuButton) || (!services_->menuFlag(4) && zone100)) && menu != 0) {
        resetInputDelay();
        // Set before the trigger, because entering STATE_MAIN_MENU_INIT passes this mode on to the
        // runner.
        mainMenuMode_ = (menu & kMenuButton) ? 1 : 0;
        fireTrigger(TRG_MAIN_MENU_INIT_REQ, 0, nullptr);
    }
}

// Holds the field behind a pause filter while map data loads. It takes at most one step per
// update, so each wait simply leaves w.step unchanged and is tested again on the next frame.
void ZoneStateMachine::stepMapLoadWait() {
    MapLoadWait& w = mapLoad_;
    switch (w.step) {
    case 0: {
        // The field's object controller raises the request from its own thread.
        const bool requested = mapLoadRequest_.exchange(0) != 0;
        if (requested && tryPauseInFieldIdle(kMapLoadPauseFlags)) w.step = 1;
        break;
    }
    case 1:
        services_->startPauseFilter(250.0f, 2);
        w.step = 2;
        break;
    case 2:
        if (services_->pauseFilterDone()) w.step = 3;
        break;
    case 3:
        w.camera = services_->currentCamera();
        if (w.camera >= 0) {
            // The camera's enabled state is remembered so that step 5 can put back what was there
            // instead of simply switching it on. A negative handle means no camera, and both steps
            // then leave it alone.
            w.cameraWasEnabled = services_->cameraEnabled(w.camera);
            services_->setCameraEnabled(w.camera, false);
        }
        w.step = 4;
        break;
    case 4:
        // Waits for streaming to be ready and for fewer than two heavy loader commands. The player
        // stays stalled until the target block is loaded.
        if (!services_->fieldStreamingReady() || services_->heavyLoaderCommands() >= 2) break;
        if (services_->playerTargetBlockLoaded()) {
            services_->clearPlayerTargetBlock();
            services_->setPlayerStall(false);
            w.deadline = services_->backgroundDeadline();
            if (w.deadline == 0 || std::int32_t(plat::os::milliseconds() - w.deadline) < 0) w.step = 5;
        } else {
            services_->setPlayerStall(true);
        }
        break;
    case 5:
        // The camera is restored before the filter starts to fade, so the scene is being drawn
        // again by the time it shows through.
        if (w.camera >= 0) services_->setCameraEnabled(w.camera, w.cameraWasEnabled);
        services_->endPauseFilter(200.0f);
        w.step = 6;
        break;
    case 6:
        if (services_->pauseFilterDone()) w.step = 8;
        break;
    case 8:
        // Undoes tryPauseInFieldIdle with the same flags: first the pause, then the deny.
        services_->pauseApplication(false, kMapLoadPauseFlags);
        services_->deny(true);
        w.stamp = plat::os::milliseconds();
        w.step = 9;
        break;
    case 9:
        // Another request is not looked at until more than 500 ms after the resume; one raised
        // meanwhile waits in mapLoadRequest_ until step 0, unless a state change clears it.
        if (plat::os::milliseconds() - w.stamp > kMapLoadSettleMs) w.step = 10;
        break;
    case 10:
    default:
        w = MapLoadWait{};
        break;
    }
}

// Replaces an existing zone camera instead of leaking it, and leaves the new one disabled. The
// handle has its own mutex, separate from the state lock, and a negative value means no camera.
void ZoneStateMachine::createZoneCamera() {
    ThreadUtil::MutexEx::lock(&cameraLock_);
    if (zoneCamera_ >= 0) services_->deleteSceneCamera(zoneCamera_);
    zoneCamera_ = services_->createSceneCamera("zsys-camera");
    if (zoneCamera_ >= 0) services_->setCameraEnabled(zoneCamera_, false);
    ThreadUtil::MutexEx::unlock(&cameraLock_);
}

void ZoneStateMachine::destroyZoneCamera() {
    ThreadUtil::MutexEx::lock(&cameraLock_);
    if (zoneCamera_ >= 0) services_->deleteSceneCamera(zoneCamera_);
    zoneCamera_ = -1;
    ThreadUtil::MutexEx::unlock(&cameraLock_);
}

// Only posts a request about the current camera; the handle stays valid and the camera still has
// to be removed with destroyZoneCamera.
void ZoneStateMachine::releaseZoneCamera() {
    ThreadUtil::MutexEx::lock(&cameraLock_);
    if (zoneCamera_ >= 0) services_->postSetCurrentCamera(zoneCamera_, 0);
    ThreadUtil::MutexEx::unlock(&cameraLock_);
}

void ZoneStateMachine::refreshBlocked() {
    lock();
    blocked_ = isBlockedZoneState(getStateValue());
    unlock();
}

// Stores the record and its name in the slot for the state's group. The record is borrowed from
// the sheet, not copied, so the name is kept as the key for finding it again after the sheet is
// replaced. A null name leaves the slot without such a key.
void ZoneStateMachine::setSuccessionRecord(std::int32_t state, const void* record, const char* name16) {
    SuccessionSlot& slot = slots_[slotOf(state)];
    std::memset(slot.name, 0, sizeof(slot.name));
    if (name16 != nullptr)
        for (std::int32_t i = 0; i < kNameSize && name16[i] != '\0'; ++i) slot.name[i] = name16[i];
    slot.record = record;
}

const void* ZoneStateMachine::getSuccessionRecord(std::int32_t state) const { return slots_[slotOf(state)].record; }

const char* ZoneStateMachine::getSuccessionName(std::int32_t state) const { return slots_[slotOf(state)].name; }

void ZoneStateMachine::clearSuccessionRecord(std::int32_t state) { slots_[slotOf(state)] = SuccessionSlot{}; }

// Reads the nine bits from bit 18 of the record's first word as a state number. A word of
// 0x00400000 shifted right by 18 gives 16, so state 16 is tested. A null record counts as no field
// event.
bool ZoneStateMachine::isFieldEventSuccession(const void* record) {
    if (!record) return false;
    const std::uint32_t word = ds::readRecordWord(static_cast<const std::uint8_t*>(record), 0);
    return isFieldEventZoneState(std::int32_t((word >> 18) & 0x1FF));
}

void ZoneStateMachine::releaseForTeardown() {
    deadCharaManager().releaseIcon();
    services_->clearPendingCinemas();
}

// Call after the succession sheet has been replaced and before the records are used again. Slots
// without a name lose their record, since there is nothing to look it up by.
void ZoneStateMachine::refreshSuccessionRecords() {
    lock();
    for (SuccessionSlot& slot : slots_) {
        // The old record pointed into the sheet that was just replaced.
        slot.record = slot.name[0] != 0 ? services_->findSuccession(slot.name) : nullptr;
    }
    unlock();
}

void ZoneStateMachine::requireMainThread(ZoneState state) {
    if (!services_->isMainThread())
        plat::os::fatal("ZoneStateMachine: %s entered off the main thread", zoneStateName(state));
}

// Flags used for the pause and again for its end. Event skip mode overrides the state and gives 4.
// enterPauseWait adds 3, so an ordinary state pauses with 16 | 3 = 19, while the pause-end action
// gets 16.
std::uint32_t ZoneStateMachine::pauseFlagsForState(std::int32_t state) {
    if (services_->eventSkipMode()) return 4;
    switch (state) {
    case 27: case 28: case 31: case 32: case 81: return 0;
    default: return 16;
    }
}

// Zone script callbacks run with the cinema controller's call bit set.
void ZoneStateMachine::callback(const char* name) {
    services_->setCinemaFlag(kScriptCallBit, true);
    services_->callScript(name, 0);
    services_->setCinemaFlag(kScriptCallBit, false);
}

// Common entry of the pause-wait states. The pause takes effect here at once, and the runner is
// left with the action that follows. It must run on the main thread, and the check comes before
// the application is paused.
void ZoneStateMachine::enterPauseWait(ZoneState state) {
    services_->deny(false);
    services_->setFieldObjectsPaused(true);
    requireMainThread(state);
    services_->pauseApplication(true, pauseFlagsForState(state) | 3);
    // The blurred still of the frame behind the pause; the pause's end fades it out.
    services_->startPauseFilter(250.0f, 0);
    runner_->pushAction(kActionPause);
}

void ZoneStateMachine::enterIdleGroup(ZoneState previous) {
    // Coming back from a reset state does not lower the operation counter again, because entering
    // the pause before it already did.
    if (previous != STATE_FIELD_PAUSE_TO_RESET && previous != STATE_EVENT_ON_FIELD_PAUSE_TO_RESET)
        services_->changeOperationCounter(-1);
    services_->deny(true);
}

void ZoneStateMachine::enterStartUp() {
    for (std::int32_t bit = 0; bit < 4; ++bit) services_->setHudMaskBit(false, bit);
    // The counter is zeroed first and deny(false) applied after it; in the other order the zero
    // would wipe out the deny and start-up would run without it.
    services_->setDenyCounter(0);
    services_->deny(false);
    services_->setOperationBlock(0, false);
    std::uint32_t flags = 0;
    if (!services_->currentZoneFlags(&flags))
        plat::os::fatal("ZoneStateMachine: the current zone has no resource slot");
    runner_->reset();
}

// The start callback runs last, so zone scripts find the field entered and its menu created. The
// field screen is also opened when the zone's flags cannot be read.
void ZoneStateMachine::enterFieldStart() {
    services_->enterField();
    // A zone whose record forbids the field screen still gets its menu.
    std::uint32_t flags = 0;
    if (!services_->currentZoneFlags(&flags) || !(flags & kZoneRecordNoFieldScreen)) services_->openFieldScreen();
    services_->createFieldMenu();
    callback("_sys_cb_fld_st");
}

void ZoneStateMachine::enterFieldIdle() {
    // Drops a map-load request raised before the field became idle, so that only later ones can
    // start a pause.
    mapLoadRequest_ = 0;
    services_->setHudMaskBit(false, kHudPauseBit);
    services_->setFieldObjectsPaused(false);
    services_->deny(true);
    // Runs after onEnter has stored any pending succession, so a name sent with a trigger that
    // leads here is not kept.
    clearSuccessionRecord(STATE_FIELD_IDLE);
    services_->setFieldIdleMode(true);
}

// Entry step of the machine. It binds the pending succession to the state's slot, then starts the
// state's work, either directly or by queuing an action for the runner. Further transitions are
// left to later triggers.
void ZoneStateMachine::onEnter(ZoneState next, ZoneState previous) {
    if (pendingName_[0] != '\0') {
        // A name that is not found leaves the slot as it was, so the state then works with the
        // record stored earlier for its group, if there is one.
        if (const void* record = services_->findSuccession(pendingName_))
            setSuccessionRecord(next, record, pendingName_);
    }
    debugPrintf("[ZoneState] zone state change [%s] -> [%s]\n", zoneStateName(previous), zoneStateName(next));
    if (next == STATE_FIELD_PAUSE) services_->setHudMaskBit(true, kHudPauseBit);
    // Covers setState as well, which does not go through the check in offer.
    if (isReservedZoneState(next))
        plat::os::fatal("ZoneStateMachine: entered the reserved state %s", zoneStateName(next));

    // Read after the binding above, so a new name is already in effect. Closing states usually
    // bring no name and get the record their opening state stored. The action receives a plain
    // address, or 0 when the slot is empty.
    const std::intptr_t succession = reinterpret_cast<std::intptr_t>(getSuccessionRecord(next));
    switch (next) {
    case STATE_INIT: enterStartUp(); break;
    case STATE_FIELD_INIT: enterFieldStart(); break;
    case STATE_FIELD_IDLE: enterFieldIdle(); break;
    case STATE_FIELD_UNINIT: callback("_sys_cb_fld_ed"); break;
    case STATE_ENCOUNT:
        services_->deny(false);
        runner_->pushAction(kActionEncount);
        break;
    case STATE_BATTLE_INIT:
        // Kept in a member so that the end of the battle is queued with the same scene as its
        // beginning.
        battleScene_ = services_->battleSceneForEncounter();
        runner_->pushAction(kActionBattleBegin, battleScene_);
        break;
    case STATE_BATTLE_IDLE:
        // The previous cinema mode bit is saved before it is forced on, and onExit puts it back.
        // Each return from a battle pause saves it afresh, which works because leaving the state
        // restored it first.
        storedCinemaBit_ = services_->cinemaModeBit() ? 1 : 0;
        services_->setCinemaModeBit(true);
        enterIdleGroup(previous);
        break;
    case STATE_BATTLE_UNINIT: runner_->pushAction(kActionBattleEnd, battleScene_); break;
    case STATE_EVENT_ON_FIELD_INIT: runner_->pushAction(kActionEventOnFieldBegin, succession); break;
    case STATE_EVENT_ON_FIELD_IDLE:
    case STATE_LIVE_EVENT_ON_FIELD_IDLE: services_->deny(true); break;
    case STATE_EVENT_ON_FIELD_UNINIT: runner_->pushAction(kActionEventOnFieldEnd, succession); break;
    case STATE_EVENT_ON_BATTLE_IDLE:
    case STATE_EVENT_ON_FIELD_PAUSE:
    case STATE_EVENT_ON_BATTLE_PAUSE:
    case STATE_FIELD_PAUSE:
    case STATE_BATTLE_PAUSE:
    case STATE_EVENT_ON_LIVE_EVENT_IDLE:
    case STATE_EVENT_ON_LIVE_EVENT_PAUSE:
    case STATE_LIVE_EVENT_ON_FIELD_PAUSE:
    case STATE_EVENT_ON_FIELD_EVENT_IDLE:
    case STATE_EVENT_ON_FIELD_EVENT_PAUSE:
    case STATE_TELEPO_PAUSE: enterIdleGroup(previous); break;
    case STATE_FIN_WAIT: services_->deny(false); break;
    case STATE_EVENT_ON_FIELD_PAUSE_WAIT:
    case STATE_EVENT_ON_BATTLE_PAUSE_WAIT:
    case STATE_FIELD_PAUSE_WAIT:
    case STATE_BATTLE_PAUSE_WAIT:
    case STATE_LIVE_EVENT_ON_FIELD_PAUSE_WAIT:
    case STATE_EVENT_ON_LIVE_EVENT_PAUSE_WAIT:
    case STATE_SUMMON_ON_BATTLE_PAUSE_WAIT:
    case STATE_EVENT_ON_FIELD_EVENT_PAUSE_WAIT:
    case STATE_TELEPO_PAUSE_WAIT: enterPauseWait(next); break;
    case STATE_EVENT_ON_FIELD_PAUSE_END_WAIT:
    case STATE_EVENT_ON_BATTLE_PAUSE_END_WAIT:
    case STATE_FIELD_PAUSE_END_WAIT:
    case STATE_BATTLE_PAUSE_END_WAIT:
    case STATE_LIVE_EVENT_ON_FIELD_PAUSE_END_WAIT:
    case STATE_EVENT_ON_LIVE_EVENT_PAUSE_END_WAIT:
    case STATE_SUMMON_ON_BATTLE_PAUSE_END_WAIT:
    case STATE_EVENT_ON_FIELD_EVENT_PAUSE_END_WAIT:
    case STATE_TELEPO_PAUSE_END_WAIT:
        services_->deny(false);
        runner_->pushAction(kActionPauseEnd, pauseFlagsForState(next), kPauseEndFilter);
        break;
    case STATE_FIELD_PAUSE_END_ANNALIS_WAIT:
        services_->deny(false);
        // Ends the pause like the group above but with option value 3, so both option bits are
        // set.
        runner_->pushAction(kActionPauseEnd, pauseFlagsForState(next), kPauseEndFilter | kPauseEndAnnalis);
        break;
    case STATE_EVENT_ON_FIELD_PAUSE_TO_SKIP:
    case STATE_EVENT_ON_BATTLE_PAUSE_TO_SKIP:
    case STATE_EVENT_ON_FIELD_EVENT_PAUSE_TO_SKIP:
        services_->deny(false);
        // Option 0 leaves out the filter bit that the ordinary pause end carries.
        runner_->pushAction(kActionPauseEnd, pauseFlagsForState(next), 0);
        break;
    case STATE_EVENT_ON_FIELD_SKIP_WAIT:
    case STATE_EVENT_ON_BATTLE_SKIP_WAIT:
    case STATE_EVENT_ON_FIELD_EVENT_SKIP_WAIT:
        services_->deny(false);
        runner_->pushAction(kActionSkipBegin, succession);
        break;
    case STATE_EVENT_ON_FIELD_SKIP_END_WAIT:
    case STATE_EVENT_ON_BATTLE_SKIP_END_WAIT:
    case STATE_EVENT_ON_FIELD_EVENT_SKIP_END_WAIT:
    case STATE_EVENT_ON_FIELD_EVENT_SKIP_CANCEL:
        services_->deny(false);
        runner_->pushAction(kActionSkipEnd, pauseFlagsForState(next));
        break;
    case STATE_MAIN_MENU_INIT:
        services_->deny(false);
        services_->changeOperationCounter(-1);
        requireMainThread(next);
        services_->pauseApplication(true, 2);
        runner_->pushAction(kActionMainMenuOpen, 0, mainMenuMode_);
        break;
    case STATE_MAIN_MENU_UNINIT: runner_->pushAction(kActionMainMenuClose); break;
    case STATE_EVENT_ON_FIELD_EVENT_INIT: runner_->pushAction(kActionFieldEventBegin, succession); break;
    case STATE_EVENT_ON_FIELD_EVENT_UNINIT: runner_->pushAction(kActionFieldEventEnd, succession); break;
    case STATE_BATTLE_PAUSE_TO_RESTART:
        services_->deny(false);
        runner_->pushAction(kActionBattleRestart);
        break;
    case STATE_FIELD_PAUSE_TO_RESET:
    case STATE_EVENT_ON_FIELD_PAUSE_TO_RESET:
        services_->deny(false);
        runner_->pushAction(kActionFieldReset);
        break;
    case STATE_RESTART:
        // Only these two states may lead to a restart. The runner is told which: 1 after an
        // encounter was backed out of, 0 straight from field idle.
        if (previous != STATE_ENCOUNT_BACK && previous != STATE_FIELD_IDLE)
            plat::os::fatal("ZoneStateMachine: restart entered from %s", zoneStateName(previous));
        services_->muteSystemBuses(true);
        runner_->pushAction(kActionRestart, previous == STATE_ENCOUNT_BACK ? 1 : 0);
        break;
    case STATE_BACK_TO_MENU:
        services_->muteSystemBuses(true);
        runner_->pushAction(kActionBackToMenu);
        break;
    case STATE_BACK_TO_ANNALISCROSS:
        services_->muteSystemBuses(true);
        runner_->pushAction(kActionBackToAnnalis);
        break;
    case STATE_ENCOUNT_BACK:
        services_->deny(false);
        runner_->pushAction(kActionEncountBack);
        break;
    case STATE_FIELD_GAME_OVER: runner_->pushAction(kActionGameOver); break;
    case STATE_TELEPO_IDLE: runner_->pushAction(kActionTelepo); break;
    case STATE_TELEPO_UNINIT: runner_->pushAction(kActionTelepoEnd); break;
    case STATE_GPTIMESTOP_IDLE: runner_->pushAction(kActionTimeStop); break;
    case STATE_GPTIMESTOP_UNINIT: runner_->pushAction(kActionTimeStopEnd); break;
    default: break;
    }
}

// Exit step, which takes back what the entry set up. The idle and pause states that called
// deny(true) on entry call deny(false) here, so the allowance lasts only as long as the state.
void ZoneStateMachine::onExit(ZoneState current, ZoneState /*next*/) {
    switch (current) {
    case STATE_FIELD_PAUSE:
        services_->setHudMaskBit(false, kHudPauseBit);
        services_->deny(false);
        break;
    case STATE_FIELD_IDLE:
        services_->setFieldIdleMode(false);
        services_->deny(false);
        break;
    case STATE_BATTLE_IDLE:
        // Restores the value saved on entry, not simply false, so a mode that was on before the
        // battle stays on.
        services_->setCinemaModeBit(storedCinemaBit_ != 0);
        services_->deny(false);
        break;
    case STATE_FIELD_UNINIT:
        // Closed on leaving and not on entering, so the field-end script callback, which runs on
        // entry, still has the screen and menu in place.
        services_->closeFieldScreen();
        services_->destroyFieldMenu();
        break;
    // The reverse of the other states: leaving this one gives the allowance back instead of taking
    // it.
    case STATE_UNINIT: services_->deny(true); break;
    case STATE_EVENT_ON_FIELD_IDLE:
    case STATE_LIVE_EVENT_ON_FIELD_IDLE:
    case STATE_TELEPO_IDLE:
    case STATE_TELEPO_PAUSE:
    case STATE_EVENT_ON_BATTLE_IDLE:
    case STATE_EVENT_ON_FIELD_PAUSE:
    case STATE_EVENT_ON_BATTLE_PAUSE:
    case STATE_BATTLE_PAUSE:
    case STATE_EVENT_ON_LIVE_EVENT_IDLE:
    case STATE_EVENT_ON_LIVE_EVENT_PAUSE:
    case STATE_LIVE_EVENT_ON_FIELD_PAUSE:
    case STATE_EVENT_ON_FIELD_EVENT_IDLE:
    case STATE_EVENT_ON_FIELD_EVENT_PAUSE: services_->deny(false); break;
    case STATE_ENCOUNT_BACK:
        // A map-load request raised while the encounter was being backed out of is dropped, so it
        // cannot pause the field afterwards.
        mapLoadRequest_ = 0;
        services_->setMemoryBudgetState(1);
        break;
    default: break;
    }
}

}  // namespace vireo::zone
