// A small daily timetable on the world clock: each entry is a time of day and a type; at each
// entry's time the scheduler makes that entry's type current and arms one alarm for the next
// entry. The character-effect scheduler switches effect groups 6 and 7 of every scene actor;
// the train-effect scheduler only keeps the type current when it was made. Main thread; the
// world clock calls onAlarm after releasing its lock.
#pragma once
#include "FieldWorldTimerManager.h"

#include <cstdint>

namespace vireo::field {

class FieldWorldTimerScheduler : public IWorldAlarmCallback {
public:
    struct Entry {
        WorldTime timeOfDay;  // ticks within a day
        std::int32_t type;
    };
    static constexpr std::int32_t kMaxEntries = 8;  // the timetables here hold four and two

    // Copies the entries (at most kMaxEntries) and makes the one passed most recently within
    // the last half day current (entry 0 when none), arming the next; with count 0 nothing is
    // armed. The subclass's action is not run here.
    FieldWorldTimerScheduler(std::uint32_t count, const Entry* entries);
    // Removes the scheduler's pending alarms.
    ~FieldWorldTimerScheduler() override;
    FieldWorldTimerScheduler(const FieldWorldTimerScheduler&) = delete;
    FieldWorldTimerScheduler& operator=(const FieldWorldTimerScheduler&) = delete;

    void onAlarm(WorldTime alarmTime) override;

    std::int32_t currentType() const { return currentType_; }
    std::int32_t currentIndex() const { return currentIndex_; }
    std::uint32_t entryCount() const { return count_; }

protected:
    // The current entry's type becomes current; the alarm for the entry after it is armed.
    void step();

private:
    std::int32_t currentType_ = 0;
    std::uint32_t count_ = 0;
    Entry entries_[kMaxEntries] = {};
    std::int32_t currentIndex_ = 0;
};

// Types: 0 start group 6, 1 stop group 6, 2 start group 7, 3 stop group 7 on every scene actor.
class FieldCharaEffectSchedular : public FieldWorldTimerScheduler {
public:
    // The scene's switch of effect group n on every scene actor (a start skips actors flagged
    // 0x20). Null until the scene installs one; a type is then logged and dropped.
    using ActorEffectGroupsFn = void (*)(std::int32_t group, bool start);
    static void setActorEffectGroups(ActorEffectGroupsFn fn);

    FieldCharaEffectSchedular();
    void onAlarm(WorldTime alarmTime) override;
};

// Arms one alarm when made and never re-arms: its type stays the one chosen then.
class FieldTrainEffectSchedular : public FieldWorldTimerScheduler {
public:
    FieldTrainEffectSchedular();
    void onAlarm(WorldTime alarmTime) override;
};

class FieldTimerScheduleContainer {
public:
    ~FieldTimerScheduleContainer() { destroySchedulers(); }
    // Replaces any schedulers held with new ones against the clock's time now.
    void createSchedulers();
    void destroySchedulers();
    FieldCharaEffectSchedular* charaEffect() const { return charaEffect_; }  // null when absent
    FieldTrainEffectSchedular* trainEffect() const { return trainEffect_; }

private:
    FieldCharaEffectSchedular* charaEffect_ = nullptr;
    FieldTrainEffectSchedular* trainEffect_ = nullptr;
};

}  // namespace vireo::field
