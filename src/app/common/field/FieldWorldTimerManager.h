// The world clock: the current in-game time (base time plus the elapsed offset, or the
// override time while the override flag is set), eight rate factors that scale how fast a frame
// moves it, up to 256 pending alarms and 16 listeners told of every time jump. One resident
// clock, made on first use; every operation takes the clock's lock, and alarms and listeners
// are called after it is released, on the thread that runs update or moves the time.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/WorldTime.h>

#include <cstdint>
#include <mutex>

namespace vireo::field {

using Gf::WorldTime;

class IWorldAlarmCallback {
public:
    virtual ~IWorldAlarmCallback() = default;
    // The alarm's time (not the clock's, which may have passed it).
    virtual void onAlarm(WorldTime alarmTime) = 0;
};

class IWorldTimeListener {
public:
    virtual ~IWorldTimeListener() = default;
    // The clock was moved (set or advanced) instead of running.
    virtual void onTimeJump() = 0;
};

class FieldWorldTimerManager {
public:
    static constexpr std::int32_t kAlarmCapacity = 256;
    static constexpr std::int32_t kListenerCapacity = 16;
    static constexpr std::int32_t kRateFactors = 8;
    static constexpr std::uint32_t kAlarmTimeOfDay = 1;  // addAlarm flag: the time is a time of day
    static constexpr std::uint32_t kStateTimeMoved = 1u << 5;
    enum RateMode : std::uint32_t { kMultiply = 0, kAdd = 1 };

    static FieldWorldTimerManager& instance();

    // The top layer in use: the override time while the override flag is set, else base + elapsed.
    WorldTime currentTime() const;
    // Sets the clock to the time (the elapsed offset starts again from 0); a time jump.
    void setTime(WorldTime time);
    // Moves the clock by difference (a time jump unless 0; the clock never goes before tick 0)
    // and marks bit 5 of the state word. With alarms pending the elapsed offset never goes
    // below 0: it stops there and every pending alarm is armed again against the new time
    // (a time of day falls next from there; an absolute time keeps its time, or is dropped
    // once it lies behind the clock with no repeat to bring it forward).
    void advance(std::int64_t difference);
    void setOverride(bool on, WorldTime time);
    // The database's record: the state word (bit 0 set: restored, and from then on the clock
    // counts as running) and the second value are taken, the stored time becomes the base with
    // no elapsed offset; a time jump.
    static constexpr std::uint32_t kStateRestored = 1u << 0;
    void setBaseFromDatabase(std::uint32_t state, std::uint64_t second, WorldTime time);
    std::uint64_t secondValue() const;
    std::uint32_t stateWord() const;

    // Factor i (0..7) and its mode; an index outside 0..7 is ignored (logged).
    void setRateFactor(std::int32_t index, std::uint32_t value);
    void setRateMode(std::int32_t index, RateMode mode);
    std::uint32_t rateFactor(std::int32_t index) const;  // 0 outside 0..7
    // The rate: 1, then each factor in turn multiplies it or is added to it.
    std::uint64_t rate() const;
    // One frame: the elapsed offset grows by frameTicks x rate, then every alarm that has fallen
    // is called (re-armed at time + interval when it repeats, else removed).
    void update(std::int64_t frameTicks);
    // How far the last frame moved the clock (what a stop took not counted; 0 before any).
    WorldTime lastStep() const;

    // Arms an alarm; true when armed. With kAlarmTimeOfDay the time's time of day falls next
    // today when still ahead, else tomorrow. An absolute time before the clock is refused unless
    // the repeat interval brings it forward. False when 256 are pending or the callback is null.
    bool addAlarm(IWorldAlarmCallback* callback, WorldTime time, WorldTime interval, std::uint32_t flags,
                  const char* name);
    // Removes every pending alarm of the callback; how many.
    std::int32_t removeAlarms(IWorldAlarmCallback* callback);
    std::int32_t pendingAlarmCount() const;
    // False when all 16 places are used, the listener is null or already there / absent.
    bool addTimeListener(IWorldTimeListener* listener);
    bool removeTimeListener(IWorldTimeListener* listener);

    // A stop of the clock (the GP time stop): for the length in world time the frames count the
    // stop down instead of moving the clock, so no alarm falls. A new stop replaces what is
    // left of an older one; a length of 0 or less ends it.
    void startStop(WorldTime length);
    bool isStopped() const;
    WorldTime stopRemaining() const;
    WorldTime stopLength() const;

    // Back to the start: time 0, factors and modes at their defaults, no alarms or listeners,
    // no stop.
    void reset();

private:
    FieldWorldTimerManager();
    struct Alarm {
        IWorldAlarmCallback* callback = nullptr;
        WorldTime time, interval;
        FixedName name{};
        std::uint32_t flags = 0;
    };
    WorldTime currentLocked() const;
    // The time an alarm falls at when armed now (false: refused).
    static bool armTime(WorldTime now, WorldTime time, WorldTime interval, std::uint32_t flags, WorldTime* at);
    void rearmLocked();
    void notifyJump();

    mutable std::mutex lock_;
    WorldTime base_, elapsed_, override_;
    bool overrideOn_ = false;
    std::uint32_t state_ = 0;
    std::uint64_t second_ = 0;
    std::uint32_t factors_[kRateFactors];
    RateMode modes_[kRateFactors];
    Alarm alarms_[kAlarmCapacity];
    std::int32_t alarmCount_ = 0;
    IWorldTimeListener* listeners_[kListenerCapacity] = {};
    WorldTime stopRemaining_, stopLength_;
    WorldTime lastStep_;
};

}  // namespace vireo::field
