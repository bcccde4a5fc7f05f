// The zone state action runner: the multi-frame work that zone state changes start. Entry
// steps queue an action; once per frame the action at the head advances until it reports
// completion, then the next one is tried in the same frame. The ring holds 8 records, of
// which at most 7 may wait. Not locked: pushes come under the machine lock, updates from
// the thread that runs the zone.
#pragma once
#include <cstdint>

namespace vireo::zone {

class ZoneStateMachine;
class ZoneStateServices;

// The field-battle record of the current encounter, as the database gives it.
struct ZoneFieldBattleRecord {
    std::uint32_t flags = 0;
    char enemyName[16] = {};
    std::int32_t scene = 0;
    std::int32_t encountKind = 0;
    char objectName[16] = {};
    char restartName[16] = {};
    char winEvent[16] = {};
    char postEvent[16] = {};
    char mapSet[16] = {};
};

// The words of a succession record the event actions read: its flag word, its second word
// (restore, interpolation time, camera mode) and its extra flags.
struct ZoneSuccessionWords {
    std::uint32_t flags = 0;
    std::uint32_t second = 0;
    std::uint32_t extra = 0;
    bool naviTarget = false;
};

// Arguments carry pointers (succession records, the machine), so they are pointer-sized.
struct ZoneActionRecord {
    std::int32_t kind = 0;
    std::intptr_t argument1 = 0;
    std::intptr_t argument2 = 0;
    std::int32_t flag = 0;
    std::int32_t step = 0;
    std::int32_t work[3] = {};
};

class ZoneStateAction {
public:
    static constexpr std::uint16_t kRingSize = 8;
    static constexpr std::uint16_t kMaxWaiting = 7;

    ZoneStateAction() = default;
    virtual ~ZoneStateAction() = default;
    ZoneStateAction(const ZoneStateAction&) = delete;
    ZoneStateAction& operator=(const ZoneStateAction&) = delete;

    // A push with 7 actions already waiting stops the program.
    void pushAction(std::int32_t kind, std::intptr_t argument1 = 0, std::intptr_t argument2 = 0,
                    std::int32_t flag = 0);
    // Runs the head action; a completed one (any answer but 0) leaves the ring and the next
    // one is tried at once.
    void update();
    // The machine that owns the runner and its neighbours, for the actions' work.
    void attach(ZoneStateMachine* machine, ZoneStateServices* services) {
        machine_ = machine;
        services_ = services;
    }

    // Delivers the database's pending rewards (counted, web, trophy and save-data ones) once
    // the field runs: after a zone load and on every return to the field.
    void deliverPendingRewards();

    // Zone start-up: releases the held field effect and the dead character's icon and clears
    // the reference counters, never the ring.
    void reset();

    std::uint16_t count() const { return count_; }
    // i-th waiting record from the head; i < count().
    const ZoneActionRecord& waiting(std::uint16_t i) const { return ring_[(head_ + i) % kRingSize]; }

    // The runner's reference counters (field suspend, operation lock, population).
    std::int32_t fieldSuspendCount() const { return fieldSuspend_; }
    std::int32_t operationLockCount() const { return operationLock_; }
    std::int32_t populationCount() const { return population_; }
    std::int32_t heldFieldEffect() const { return fieldEffect_; }

protected:
    // One step of the record's work: 0 not yet done, anything else done. Kinds without work
    // in this build say so once and wait at the head.
    virtual std::int32_t run(ZoneActionRecord& record);

    ZoneStateMachine* machine_ = nullptr;
    ZoneStateServices* services_ = nullptr;

private:
    std::int32_t runPause(ZoneActionRecord& record);
    std::int32_t runFieldReset(ZoneActionRecord& record);
    std::int32_t runGameOver(ZoneActionRecord& record);
    std::int32_t runTimeStopEnd(ZoneActionRecord& record);
    std::int32_t runPauseEnd(ZoneActionRecord& record);
    std::int32_t runSkipBegin(ZoneActionRecord& record);
    std::int32_t runSkipEnd(ZoneActionRecord& record);
    std::int32_t runBattleRestart(ZoneActionRecord& record);
    std::int32_t runMainMenuOpen(ZoneActionRecord& record);
    std::int32_t runMainMenuClose(ZoneActionRecord& record);
    std::int32_t runBattleBegin(ZoneActionRecord& record);
    std::int32_t runEncount(ZoneActionRecord& record);
    std::int32_t encountStep();
    bool encountFilterBefore();
    void encountFilterAfter();
    std::int32_t runBattleEnd(ZoneActionRecord& record);
    void returnFadeAndBlockSet(ZoneActionRecord& record);
    std::int32_t runEncountBack(ZoneActionRecord& record);
    std::int32_t encountBackStep();
    std::int32_t gameOverDecision();
    void advanceWorldClock();
    std::int32_t runEventBegin(ZoneActionRecord& record, bool fieldEvent);
    std::int32_t runEventEnd(ZoneActionRecord& record, bool fieldEvent);
    bool eventJump(const ZoneSuccessionWords& words);
    void undoEventJump(const ZoneSuccessionWords& words);
    std::int32_t runBackToMenu(ZoneActionRecord& record);
    std::int32_t runTelepo(ZoneActionRecord& record);
    std::int32_t runTelepoEnd(ZoneActionRecord& record);
    std::int32_t runTimeStop(ZoneActionRecord& record);
    // A script callback by name, with the cinema controller's bit 0x400 set around it.
    void callback(const char* name, std::int32_t number);
    void callbackPlain(const char* name);
    void returnToField(bool restore, std::int32_t interpolationMs, std::int32_t mode);
    void startAfterBattleEvents();
    void applyBattleMapSet(std::int32_t scene);
    void changeCounter(volatile std::int32_t& counter, std::int32_t delta, std::int32_t value = 0);

    ZoneFieldBattleRecord battle_;
    struct EncountWork {
        std::int32_t step = 0;
        std::int32_t camera = -1;
        std::int32_t enemy = -1;
        std::int32_t controller = -1;
        std::uint32_t preloadTask = 0;
        std::int32_t instance = -1;  // the enemy's layout instance
        float savedSpeed = 1.0f;     // its move-speed factor before the encounter
    } encount_;
    struct BackWork {
        std::int32_t step = 0;
        std::int32_t scene = 0;
        std::int32_t result = 0;
        std::int32_t placements = 0;
        bool restart = false;
        bool hudRestored = false;
        bool busFade = false;
        std::uint32_t restartTask = 0;
        std::int32_t cinema = -1;
        bool effectStarted = false;  // the main zone's "f796" started on the way back
    } back_;
    struct GameOverWork {
        std::int32_t step = 0;
        std::int32_t camera = -1;
        bool cameraEnabled = false;
        bool cinemaWasPaused = false;
        bool context = false;
        std::int32_t decision = 0;
        std::int32_t savedDeny = 0;
        std::uint32_t deadline = 0;
    } gameOver_;
    struct JumpWork {
        std::int32_t step = 0;
        std::uint32_t start = 0;
        bool cameraSwitched = false;
    } jump_;
    std::uint32_t restartDeadline_ = 0;
    std::uint32_t menuSerial_ = 0;
    std::uint32_t menuTask_ = 0;
    bool battleSceneSaid_ = false;

    ZoneActionRecord ring_[kRingSize];
    std::uint16_t head_ = 0;
    std::uint16_t tail_ = 0;
    std::uint16_t count_ = 0;
    std::int32_t lastLoggedKind_ = -1;
    std::int32_t lastLoggedStep_ = -1;
    bool absenceSaid_ = false;
    std::int32_t fieldEffect_ = -1;
    volatile std::int32_t fieldSuspend_ = 0;
    volatile std::int32_t operationLock_ = 0;
    volatile std::int32_t population_ = 0;
};

}  // namespace vireo::zone
