/*
 * Runs the world clock as a base plus an elapsed offset. Each update moves the offset by the
 * frame's ticks times the rate, less what a running stop takes, and then fires the alarms that
 * have come due. setTime, advance and setBaseFromDatabase move the clock outright and tell the
 * listeners of a jump. One mutex guards the shared state, and methods ending in Locked expect the
 * caller to hold it. Alarm callbacks and listeners are called after it is released, so they may
 * call back into the clock.
 */
#include <app/common/field/FieldWorldTimerManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {

FieldWorldTimerManager& FieldWorldTimerManager::instance() {
    static FieldWorldTimerManager clock;
    return clock;
}

FieldWorldTimerManager::FieldWorldTimerManager() { reset(); }

// Pending alarms and listeners are dropped without being called, so their owners must register
// again.
void FieldWorldTimerManager::reset() {
    std::lock_guard<std::mutex> guard(lock_);
    base_ = elapsed_ = override_ = lastStep_ = WorldTime(0);
    overrideOn_ = false;
    state_ = 0;
    second_ = 0;
    // Factors 0-6 multiply by 1; factor 7 adds 0.
    for (std::int32_t i = 0; i < kRateFactors; ++i) {
        factors_[i] = i < 7 ? 1u : 0u;
        modes_[i] = i < 7 ? kMultiply : kAdd;
    }
    for (Alarm& a : alarms_) a = Alarm{};
    alarmCount_ = 0;
    for (auto& l : listeners_) l = nullptr;
    stopRemaining_ = stopLength_ = WorldTime(0);
}

void FieldWorldTimerManager::startStop(WorldTime length) {
    std::lock_guard<std::mutex> guard(lock_);
    // A new stop replaces a running one instead of adding to it; a length of 0 or less ends it.
    stopRemaining_ = stopLength_ = length.ticks > 0 ? length : WorldTime(0);
}

bool FieldWorldTimerManager::isStopped() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stopRemaining_.ticks > 0;
}

WorldTime FieldWorldTimerManager::stopRemaining() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stopRemaining_;
}

WorldTime FieldWorldTimerManager::stopLength() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stopLength_;
}

// The override only hides base plus offset, which update keeps moving underneath; turning it off
// shows the time that has passed meanwhile.
WorldTime FieldWorldTimerManager::currentLocked() const { return overrideOn_ ? override_ : base_ + elapsed_; }

WorldTime FieldWorldTimerManager::currentTime() const {
    std::lock_guard<std::mutex> guard(lock_);
    return currentLocked();
}

std::uint32_t FieldWorldTimerManager::stateWord() const {
    std::lock_guard<std::mutex> guard(lock_);
    return state_;
}

// The list is copied under the lock and called outside it, because std::mutex is not recursive and
// a listener reading currentTime would otherwise block. A listener removed after the copy is still
// called this time.
void FieldWorldTimerManager::notifyJump() {
    IWorldTimeListener* listeners[kListenerCapacity];
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (std::int32_t i = 0; i < kListenerCapacity; ++i) listeners[i] = listeners_[i];
    }
    for (IWorldTimeListener* l : listeners)
        if (l) l->onTimeJump();
}

// Pending alarms keep their absolute times and are not armed afresh; the next update compares them
// with the new time.
void FieldWorldTimerManager::setTime(WorldTime time) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        base_ = time.ticks < 0 ? WorldTime(0) : time;
        elapsed_ = WorldTime(0);
    }
    notifyJump();
}

void FieldWorldTimerManager::advance(std::int64_t difference) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set before the zero test, so a difference of 0 still marks the time as moved but tells
        // no listener.
        state_ |= kStateTimeMoved;
        if (difference == 0) return;
        // The clock never goes before tick 0, whatever alarms are pending.
        const WorldTime now = base_ + elapsed_;
        // At tick 100 a difference of -250 becomes -100.
        if (now.ticks + difference < 0) difference = -now.ticks;
        // With base 100 and offset 30, a difference of -50 leads to tick 80 when no alarm is
        // pending, the offset going to -20. With one pending the clock stops at the base, tick
        // 100.
        if (alarmCount_ > 0 && elapsed_.ticks + difference < 0) {
            // Pending alarms count on the offset: it stops at 0 and they are armed afresh.
            elapsed_ = WorldTime(0);
            rearmLocked();
        } else {
            elapsed_ += WorldTime(difference);
        }
    }
    notifyJump();
}

void FieldWorldTimerManager::setBaseFromDatabase(std::uint32_t state, std::uint64_t second, WorldTime time) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        state_ = state | kStateRestored;
        second_ = second;
        base_ = time.ticks < 0 ? WorldTime(0) : time;
        elapsed_ = WorldTime(0);
    }
    notifyJump();
}

std::uint64_t FieldWorldTimerManager::secondValue() const {
    std::lock_guard<std::mutex> guard(lock_);
    return second_;
}

// Listeners hear nothing of this change. While the override is on, alarms are armed and tested
// against it, as both go through currentLocked.
void FieldWorldTimerManager::setOverride(bool on, WorldTime time) {
    std::lock_guard<std::mutex> guard(lock_);
    overrideOn_ = on;
    override_ = time;
}

void FieldWorldTimerManager::setRateFactor(std::int32_t index, std::uint32_t value) {
    if (index < 0 || index >= kRateFactors) {
        debugPrintf("[WorldTimer] rate factor %d does not exist\n", index);
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    factors_[index] = value;
}

void FieldWorldTimerManager::setRateMode(std::int32_t index, RateMode mode) {
    if (index < 0 || index >= kRateFactors) {
        debugPrintf("[WorldTimer] rate factor %d does not exist\n", index);
        return;
    }
    std::lock_guard<std::mutex> guard(lock_);
    modes_[index] = mode;
}

std::uint32_t FieldWorldTimerManager::rateFactor(std::int32_t index) const {
    if (index < 0 || index >= kRateFactors) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    return factors_[index];
}

std::uint64_t FieldWorldTimerManager::rate() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::uint64_t r = 1;
    // Factors apply in index order, starting from 1, so position matters: adding 3 and then
    // multiplying by 2 gives 8, while the reverse order gives 5. A multiplying 0 wipes out what
    // came before it.
    for (std::int32_t i = 0; i < kRateFactors; ++i) r = modes_[i] == kMultiply ? r * factors_[i] : r + factors_[i];
    return r;
}

WorldTime FieldWorldTimerManager::lastStep() const {
    std::lock_guard<std::mutex> guard(lock_);
    return lastStep_;
}

void FieldWorldTimerManager::update(std::int64_t frameTicks) {
    // Taken before the lock below, since rate() locks the same mutex.
    const std::uint64_t r = rate();
    struct Due {
        IWorldAlarmCallback* callback;
        WorldTime time;
    } due[kAlarmCapacity];
    std::int32_t dueCount = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        std::int64_t step = frameTicks * std::int64_t(r);
        // A stop takes the frame's time first; what is left of the frame moves the clock.
        if (stopRemaining_.ticks > 0 && step > 0) {
            // The stop counts down in scaled ticks. A frame of 50 at rate 2 gives a step of 100;
            // with 30 left to stop, 30 are taken and the clock moves 70, which is also what
            // lastStep reports.
            const std::int64_t taken = step < stopRemaining_.ticks ? step : stopRemaining_.ticks;
            stopRemaining_.ticks -= taken;
            step -= taken;
        }
        elapsed_ += WorldTime(step);
        lastStep_ = WorldTime(step);
        const WorldTime now = currentLocked();
        for (std::int32_t i = 0; i < alarmCount_;) {
            Alarm& a = alarms_[i];
            if (a.time > now) {
                ++i;
                continue;
            }
            due[dueCount++] = {a.callback, a.time};
            if (a.interval.ticks > 0) {
                // Moves on by one interval only, so a late alarm catches up one call per update.
                // With time 100, interval 10 and the clock at 135, it fires for 100 now and for
                // 110 in the next update.
                a.time += a.interval;
                ++i;
            } else {
                // The last alarm drops into slot i, and i stays put so that this one is tested
                // too.
                alarms_[i] = alarms_[--alarmCount_];  // order of the pending list does not matter
                alarms_[alarmCount_] = Alarm{};
            }
        }
    }
    // Callbacks get the time the alarm was set for, not the present time. They may add or remove
    // alarms, but one removed by an earlier callback of this batch is still called.
    for (std::int32_t i = 0; i < dueCount; ++i) due[i].callback->onAlarm(due[i].time);
}

bool FieldWorldTimerManager::addAlarm(IWorldAlarmCallback* callback, WorldTime time, WorldTime interval,
                                      std::uint32_t flags, const char* name) {
    if (!callback) return false;
    std::lock_guard<std::mutex> guard(lock_);
    if (alarmCount_ >= kAlarmCapacity) {
        debugPrintf("[WorldTimer] alarm %s: all %d alarms are pending\n", name ? name : "", kAlarmCapacity);
        return false;
    }
    WorldTime at;
    // Tested before a slot is taken, so a refused alarm leaves the list untouched. A one-off alarm
    // behind the clock is refused here.
    if (!armTime(currentLocked(), time, interval, flags, &at)) return false;
    Alarm& a = alarms_[alarmCount_++];
    a.callback = callback;
    a.time = at;
    a.interval = interval.ticks > 0 ? interval : WorldTime(0);
    a.name = FixedName::fromText(name ? name : "");
    a.flags = flags;
    return true;
}

bool FieldWorldTimerManager::armTime(WorldTime now, WorldTime time, WorldTime interval, std::uint32_t flags,
                                     WorldTime* out) {
    WorldTime at = time;
    if (flags & kAlarmTimeOfDay) {
        // The second remainder brings negative times into the day: -1 becomes the day's last tick.
        const std::int64_t ofDay = ((time.ticks % WorldTime::kTicksPerDay) + WorldTime::kTicksPerDay) % WorldTime::kTicksPerDay;
        at = WorldTime(now.ticks - now.ticks % WorldTime::kTicksPerDay + ofDay);
        // A time of day equal to the present tick waits until tomorrow, whereas a plain alarm set
        // for the present tick is accepted and can fire in the next update.
        if (at <= now) at += WorldTime(WorldTime::kTicksPerDay);
    } else if (at < now) {
        if (interval.ticks <= 0) return false;
        // Rounds up to the first repeat not behind the clock. With time 100, interval 10 and now
        // 135, four steps give 140; with now 130, three steps give 130 itself.
        const std::int64_t steps = (now.ticks - at.ticks + interval.ticks - 1) / interval.ticks;
        at += WorldTime(steps * interval.ticks);
    }
    *out = at;
    return true;
}

void FieldWorldTimerManager::rearmLocked() {
    const WorldTime now = currentLocked();
    for (std::int32_t i = 0; i < alarmCount_;) {
        Alarm& a = alarms_[i];
        // Time-of-day alarms pass in their absolute time, which armTime reduces to its part within
        // the day and places on the clock's new day.
        if (armTime(now, a.time, a.interval, a.flags, &a.time)) {
            ++i;
            continue;
        }
        debugPrintf("[WorldTimer] alarm %s lies behind the clock: dropped\n", a.name.c_str());
        alarms_[i] = alarms_[--alarmCount_];
        alarms_[alarmCount_] = Alarm{};
    }
}

// Drops every pending alarm of the callback, whatever its name, and returns how many there were.
std::int32_t FieldWorldTimerManager::removeAlarms(IWorldAlarmCallback* callback) {
    std::lock_guard<std::mutex> guard(lock_);
    std::int32_t removed = 0;
    for (std::int32_t i = 0; i < alarmCount_;) {
        if (alarms_[i].callback == callback) {
            alarms_[i] = alarms_[--alarmCount_];
            alarms_[alarmCount_] = Alarm{};
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

std::int32_t FieldWorldTimerManager::pendingAlarmCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return alarmCount_;
}

bool FieldWorldTimerManager::addTimeListener(IWorldTimeListener* listener) {
    if (!listener) return false;
    std::lock_guard<std::mutex> guard(lock_);
    // All slots are searched for a duplicate before one is filled, because a removal can leave a
    // gap ahead of the same listener.
    for (IWorldTimeListener* l : listeners_)
        if (l == listener) return false;
    for (IWorldTimeListener*& l : listeners_)
        if (!l) {
            l = listener;
            return true;
        }
    return false;
}

bool FieldWorldTimerManager::removeTimeListener(IWorldTimeListener* listener) {
    std::lock_guard<std::mutex> guard(lock_);
    for (IWorldTimeListener*& l : listeners_)
        if (listener && l == listener) {
            l = nullptr;
            return true;
        }
    return false;
}

}  // namespace vireo::field
