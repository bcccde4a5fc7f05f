// Relative timers: up to 32 timers that each call a script function (class = the timer's id)
// once a span of game time after they were started. The span is a row of the scene data
// sheet's relative-timer table named by the id. A timer waits on the world clock, or (row flag
// bit 0) counts its span down in frame ticks so that it runs while the clock stands. The state
// goes into the suspend save (RelativeTimerSuspendFormat.txt). Main thread.
#pragma once
#include "FieldSuspendSave.h"
#include "FieldWorldTimerManager.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

class FieldRelativeTimerManager;

class RelativeTimer : public IWorldAlarmCallback {
public:
    static constexpr std::uint32_t kInUse = 1u << 0;
    static constexpr std::uint32_t kCountdown = 1u << 1;

    // Calls the script (class = id), then frees the slot (pending alarms removed, flags cleared).
    void onAlarm(WorldTime alarmTime) override;
    // Frees the slot without calling anything.
    void stop();

    std::uint32_t flags = 0;
    FixedName id{};
    FixedName function{};
    WorldTime fireTime;
    // Kept in 64 bits: a span of more than 2^31 ticks (about 47 hours) must not start negative.
    std::int64_t countdown = 0;
};

class FieldRelativeTimerManager : public ISuspendSaveListener {
public:
    static constexpr std::uint32_t kGuard = 0x54494D45;
    static constexpr std::int32_t kCapacity = 32;
    static constexpr std::int32_t kRecordSize = 40;
    static constexpr std::int32_t kSuspendSize = kCapacity * kRecordSize;  // 1,280
    static constexpr std::int32_t kTableIndex = 49;  // the scene data sheet's "r_relativetimer"

    // Registers with the suspend-save container; unregisters and stops every timer when destroyed.
    FieldRelativeTimerManager();
    ~FieldRelativeTimerManager() override;
    FieldRelativeTimerManager(const FieldRelativeTimerManager&) = delete;
    FieldRelativeTimerManager& operator=(const FieldRelativeTimerManager&) = delete;

    // Starts a timer in the first free slot; the slot index, -1 for an unknown id (reported),
    // no free slot or no table.
    std::int32_t startTimer(const FixedName& id);
    // Counts the frame-time timers down; nothing while scene flag 5 or 6 is set or the field's
    // run counter is not above 0. Clock timers read back already due fire here first.
    void update(std::int64_t frameTicks);
    void stopAll();

    const RelativeTimer& timer(std::int32_t slot) const { return timers_[slot]; }  // slot 0..31
    // The table rows are read from; null: the current scene data sheet's table.
    void setTable(const ds::Datasheet* table) { table_ = table; }

    std::int32_t getSuspendDataSize() override { return kSuspendSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override;
    void onNewCycle() override { onNewGame(); }

    // The section as bytes. A damaged section (shorter than 1,280 bytes, a name without its
    // end) is refused with one report and leaves every slot empty; false then.
    bool readSuspendBytes(const std::uint8_t* bytes, std::int32_t size);
    void writeSuspendBytes(std::uint8_t out[kSuspendSize]) const;

private:
    const ds::Datasheet* table() const;

    [[maybe_unused]] std::uint32_t guardHead_ = kGuard;  // guard words around the slots, for memory views
    RelativeTimer timers_[kCapacity];
    bool dueOnUpdate_[kCapacity] = {};
    const ds::Datasheet* table_ = nullptr;
    [[maybe_unused]] std::uint32_t guardTail_ = kGuard;
};

}  // namespace vireo::field
