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

    ZoneActionRecord ring_[kRingSize];
    std::uint16_t head_ = 0;
    std::uint16_t tail_ = 0;
    std::uint16_t count_ = 0;
    std::int32_t lastLoggedKind_ = -1;
    bool absenceSaid_ = false;
    std::int32_t fieldEffect_ = -1;
    volatile std::int32_t fieldSuspend_ = 0;
    volatile std::int32_t operationLock_ = 0;
    volatile std::int32_t population_ = 0;
};

}  // namespace vireo::zone
