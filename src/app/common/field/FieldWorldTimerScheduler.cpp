/*
 * Runs a daily timetable as a chain of single alarms: the constructor finds the entry in force,
 * step makes its type current and arms the next entry, and the base onAlarm calls step again.
 * After a step currentIndex_ therefore names the entry being waited for. The character timetable
 * also switches effect groups through an installed function, and a container owns both schedulers.
 */
#include "FieldWorldTimerScheduler.h"

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {
namespace {

constexpr const char* kAlarmName = "WorldTimerSch";

constexpr FieldWorldTimerScheduler::Entry kCharaEntries[] = {
    {WorldTime::kTicksPerHour * 4, 3},
    {WorldTime::kTicksPerHour * 6, 0},
    {WorldTime::kTicksPerHour * 18, 1},
    {WorldTime::kTicksPerHour * 20, 2},
};
constexpr FieldWorldTimerScheduler::Entry kTrainEntries[] = {
    {WorldTime::kTicksPerHour * 6, 0},
    {WorldTime::kTicksPerHour * 18, 2},
};
static_assert(kCharaEntries[1].timeOfDay.ticks == 270000000);

std::atomic<FieldCharaEffectSchedular::ActorEffectGroupsFn> gActorEffectGroups{nullptr};

}  // namespace

FieldWorldTimerScheduler::FieldWorldTimerScheduler(std::uint32_t count, const Entry* entries) {
    if (count > std::uint32_t(kMaxEntries)) {
        debugPrintf("[Field] world timer schedule of %u entries: the first %d kept\n", count, kMaxEntries);
        count = kMaxEntries;
    }
    if (entries == nullptr) count = 0;
    count_ = count;
    for (std::uint32_t i = 0; i < count_; ++i) entries_[i] = entries[i];
    if (count_ == 0) return;
    const WorldTime now = FieldWorldTimerManager::instance().currentTime();
    std::int32_t start = 0;
    // One below the lowest difference accepted, so an entry exactly half a day back can still win.
    // At 19:00 the character timetable picks 18:00, one hour back: type 1 becomes current and
    // 20:00 is armed.
    std::int64_t best = -WorldTime::kTicksPerHalfDay - 1;
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::int64_t d = WorldTime::clockDifference(now, entries_[i].timeOfDay);
        if (d < 0 && d >= -WorldTime::kTicksPerHalfDay && d > best) {
            best = d;
            start = std::int32_t(i);
        }
    }
    currentIndex_ = start;
    step();
}

FieldWorldTimerScheduler::~FieldWorldTimerScheduler() { FieldWorldTimerManager::instance().removeAlarms(this); }

void FieldWorldTimerScheduler::step() {
    if (count_ == 0) return;
    currentType_ = entries_[currentIndex_].type;
    // Wraps to the first entry: (3 + 1) % 4 = 0. The alarm below has interval 0 and falls once, so
    // the chain lasts only while step arms another.
    currentIndex_ = std::int32_t((std::uint32_t(currentIndex_) + 1) % count_);
    FieldWorldTimerManager::instance().addAlarm(this, entries_[currentIndex_].timeOfDay, WorldTime(0),
                                                FieldWorldTimerManager::kAlarmTimeOfDay, kAlarmName);
}

void FieldWorldTimerScheduler::onAlarm(WorldTime) { step(); }

void FieldCharaEffectSchedular::setActorEffectGroups(ActorEffectGroupsFn fn) { gActorEffectGroups = fn; }

FieldCharaEffectSchedular::FieldCharaEffectSchedular()
    : FieldWorldTimerScheduler(sizeof kCharaEntries / sizeof kCharaEntries[0], kCharaEntries) {}

void FieldCharaEffectSchedular::onAlarm(WorldTime alarmTime) {
    // Must come first: it makes the fallen entry's type current for the read below, and arms the
    // next alarm even when the switch is dropped.
    FieldWorldTimerScheduler::onAlarm(alarmTime);
    const std::int32_t type = currentType();
    if (type < 0 || type > 3) return;
    const std::int32_t group = type < 2 ? 6 : 7;
    const bool start = type == 0 || type == 2;
    // One load serves both the null check and the call.
    const ActorEffectGroupsFn fn = gActorEffectGroups;
    if (fn == nullptr) {
        debugPrintf("[Field] actor effect groups absent: group %d %s dropped\n", group, start ? "start" : "stop");
        return;
    }
    fn(group, start);
}

FieldTrainEffectSchedular::FieldTrainEffectSchedular()
    : FieldWorldTimerScheduler(sizeof kTrainEntries / sizeof kTrainEntries[0], kTrainEntries) {}

void FieldTrainEffectSchedular::onAlarm(WorldTime) {}

void FieldTimerScheduleContainer::createSchedulers() {
    destroySchedulers();
    charaEffect_ = new FieldCharaEffectSchedular();
    trainEffect_ = new FieldTrainEffectSchedular();
}

void FieldTimerScheduleContainer::destroySchedulers() {
    // Each destructor removes its pending alarms. Nulling the pointers afterwards lets this run
    // again harmlessly.
    delete charaEffect_;
    delete trainEffect_;
    charaEffect_ = nullptr;
    trainEffect_ = nullptr;
}

}  // namespace vireo::field
