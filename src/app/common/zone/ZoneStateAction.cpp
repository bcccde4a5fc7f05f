/*
 * Queues zone state actions in a ring and steps the one at the head once per frame until it
 * reports completion. pushAction fills a record at the tail; update hands the head record to run,
 * which picks the handler by kind. A handler keeps its place in the record's step and work words,
 * so a return of 0 means "call me again next frame" and the actions behind it wait. Handlers act
 * through the attached machine and services, which must be set before any action can progress. The
 * longer handlers live with the encounter and event work, and reset clears the counters those
 * share.
 */
#include <app/common/zone/ZoneStateAction.h>

#include <app/common/zone/DeadCharaManager.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::zone {

namespace {
constexpr std::int32_t kBattleEndKind = 10;  // its step line would flood the log every frame
constexpr std::int32_t kPauseKind = 0;
constexpr std::int32_t kFieldResetKind = 5;
constexpr std::int32_t kGameOverKind = 23;
constexpr std::int32_t kTimeStopEndKind = 27;
constexpr std::int32_t kMainTriggerEnd = 14;
constexpr std::uint32_t kAbortAnswerDelayMs = 1400;
constexpr std::uint32_t kGuiIdleTimeoutMs = 5000;
constexpr std::uint32_t kGameOverPauseFlags = 130;
constexpr std::int32_t kDone = 1;
constexpr std::int32_t kDoneEnd = -1;


std::uint32_t now() { return plat::os::milliseconds(); }
// The signed difference keeps the test right when the millisecond counter wraps, for deadlines
// less than 2^31 ms away. With now at 0xFFFFFF00, a 1400 ms delay gives deadline 1144; the
// difference is -1400, so it has not passed, and it reaches 0 when the counter reads 1144.
bool passed(std::uint32_t deadline) { return std::int32_t(now() - deadline) >= 0; }
}

void ZoneStateAction::pushAction(std::int32_t kind, std::intptr_t argument1, std::intptr_t argument2,
                                 std::int32_t flag) {
    if (count_ >= kMaxWaiting) plat::os::fatal("ZoneStateAction: action %d pushed with %d waiting", kind, count_);
    if ((tail_ + 1) % kRingSize == head_) return;  // full by index: dropped
    ZoneActionRecord& record = ring_[tail_];
    // The slot still holds the step and work words of an earlier action; a handler started on
    // those would begin in the middle of its sequence.
    record = ZoneActionRecord{};
    record.kind = kind;
    record.argument1 = argument1;
    record.argument2 = argument2;
    record.flag = flag;
    ++count_;
    tail_ = std::uint16_t((tail_ + 1) % kRingSize);
}

void ZoneStateAction::update() {
    while (count_ != 0) {
        ZoneActionRecord& record = ring_[head_];
        // A step that waits (the quit confirmation's answer, a result screen) is said once, not
        // once a frame; the battle end, whose steps turn over every frame, once in all.
        const bool sameStep = record.kind == lastLoggedKind_ && record.step == lastLoggedStep_;
        if (!sameStep && (record.kind != kBattleEndKind || lastLoggedKind_ != kBattleEndKind))
            debugPrintf("[ZoneStateAction] update action %d step[%d]\n", record.kind, record.step);
        lastLoggedKind_ = record.kind;
        lastLoggedStep_ = record.step;
        // The record stays at the head with its step saved, so the next frame resumes there. Any
        // other answer, 1 or -1 alike, removes it.
        if (run(record) == 0) return;
        head_ = std::uint16_t((head_ + 1) % kRingSize);
        --count_;
        absenceSaid_ = false;
        // No record has step -1, so a following action of the same kind gets its own log line.
        lastLoggedStep_ = -1;
    }
}

std::int32_t ZoneStateAction::run(ZoneActionRecord& record) {
    // Without both pointers nothing is dispatched: the record waits at the head, unchanged, until
    // attach has supplied them.
    if (machine_ && services_) {
        switch (record.kind) {
        case kPauseKind: return runPause(record);
        case kFieldResetKind: return runFieldReset(record);
        case kGameOverKind: return runGameOver(record);
        case kTimeStopEndKind: return runTimeStopEnd(record);
        case 1: return runPauseEnd(record);
        case 2: return runSkipBegin(record);
        case 3: return runSkipEnd(record);
        case 4: return runBattleRestart(record);
        case 6: return runMainMenuOpen(record);
        case 7: return runMainMenuClose(record);
        case 8: return runBattleBegin(record);
        case 9: return runEncount(record);
        case 10: return runBattleEnd(record);
        case 11: return runEncountBack(record);
        case 12: return runEventBegin(record, false);
        case 13: return runEventEnd(record, false);
        case 14: return runEventBegin(record, true);
        case 15: return runEventEnd(record, true);
        case 16: case 17: case 18: case 19: case 20: case 21:
            // These carry no work of their own; they complete so the actions behind them run.
            debugPrintf("[ZoneStateAction] action %d completes at once\n", record.kind);
            return kDone;
        case 22: return runBackToMenu(record);
        case 24: return runTelepo(record);
        case 25: return runTelepoEnd(record);
        case 26: return runTimeStop(record);
        default: break;
        }
    }
    if (!absenceSaid_) {
        absenceSaid_ = true;
        debugPrintf("[ZoneStateAction] action %d has no work in this build; it waits\n", record.kind);
    }
    return 0;
}

std::int32_t ZoneStateAction::runPause(ZoneActionRecord&) {
    machine_->sendTrigger(TRG_PAUSE_DONE);
    services_->deny(true);
    return kDone;
}

// The field reset question: work[0] the answer, work[1] a deadline, work[2] step 4's start.
std::int32_t ZoneStateAction::runFieldReset(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        services_->openAbortDialog();
        r.step = 1;
        return 0;
    case 1: {
        std::int32_t answer = 0;
        if (!services_->abortDialogAnswered(&answer)) return 0;
        r.work[0] = answer;
        // The unsigned deadline is kept in a signed work word and cast back before the comparison,
        // which preserves its bits.
        r.work[1] = std::int32_t(now() + kAbortAnswerDelayMs);
        services_->closeAbortDialog();
        // The machine gets its trigger as soon as the question is answered, while this action
        // still has its delay and fade ahead.
        machine_->sendTrigger(TRG_FIELD_ABORT_DONE);
        r.step = 2;
        return 0;
    }
    case 2:
        // Answer 0 goes on to the reset after the 1400 ms delay; any other answer leaves through
        // step 6 without waiting.
        if (r.work[0] != 0) {
            r.step = 6;
        } else if (passed(std::uint32_t(r.work[1]))) {
            r.step = 3;
        }
        return 0;
    case 3:
        services_->beginScreenFade();
        services_->endPauseFilter(200.0f);
        r.work[2] = std::int32_t(now());
        r.step = 4;
        return 0;
    case 4:
        // The time-out bounds the wait: a GUI that never turns idle holds the reset for 5000 ms,
        // not for good.
        if (services_->guiIdle() || passed(std::uint32_t(r.work[2]) + kGuiIdleTimeoutMs)) r.step = 5;
        return 0;
    case 5:
        services_->deny(false);
        services_->setMainResetFlag();
        services_->sendMainTrigger(kMainTriggerEnd);
        return kDone;
    case 6:
    default:
        services_->deny(true);
        return kDone;
    }
}

std::int32_t ZoneStateAction::runGameOver(ZoneActionRecord& r) {
    switch (r.step) {
    case 0:
        services_->resetCurrentCamera();
        services_->setCinemaPaused(true);
        services_->notifyFieldGameOver();
        r.step = 1;
        return 0;
    case 1:
        r.step = 2;
        return 0;
    case 2:
        services_->endScreenFade();
        services_->showGameOver();
        services_->pauseApplication(true, kGameOverPauseFlags);
        r.step = 3;
        return 0;
    case 3:
        if (!services_->gameOverAnswered()) return 0;
        services_->beginScreenFade();
        // The flags must match those of the pause in step 2, hence the shared constant.
        services_->pauseApplication(false, kGameOverPauseFlags);
        services_->setCinemaPaused(false);
        r.step = 4;
        return 0;
    case 4:
        r.step = 5;
        return 0;
    case 5:
        services_->muteSystemBuses(true);
        services_->setMainGameOverFlag();
        services_->beginScreenFade();
        services_->deny(false);
        r.step = 6;
        return 0;
    case 6:
    // Two frames pass here, so the buses muted in step 5 are unmuted on the third call after it.
    case 7:
        ++r.step;
        return 0;
    case 8:
    default:
        services_->muteSystemBuses(false);
        services_->sendMainTrigger(kMainTriggerEnd);
        return kDoneEnd;
    }
}

std::int32_t ZoneStateAction::runTimeStopEnd(ZoneActionRecord& r) {
    if (r.step == 0) {
        r.step = 1;
        return 0;
    }
    machine_->sendTrigger(TRG_GPTIMESTOP_UNINIT_TO_FIELD_IDLE);
    return kDoneEnd;
}

void ZoneStateAction::reset() {
    // The effect handle goes in by address, so the manager can update the member itself.
    deadCharaManager().releaseAll(&fieldEffect_);
    fieldSuspend_ = 0;
    // A lock still held by an interrupted flow would leave the player blocked for good.
    if (operationLock_ > 0 && services_) services_->lockFieldOperation(false, 0);
    operationLock_ = 0;
    population_ = 0;
}

}  // namespace vireo::zone
