/*
 * Moves one train along its timetable and plays out its stops. Two drivers share the step, the
 * flags and the current leg: world-clock alarms walk the steps of a stop, while the per-frame
 * update moves the train along its path and sends the notices tied to distance. They meet at the
 * arrival, where whichever comes first moves the step on. Setup picks the leg for the current time
 * and enters the alarm handler directly, which places the train, finds its station and sets the
 * next alarm. Each handled alarm sets the following one, so the cycle goes on until the alarms are
 * removed.
 */
#include "Train.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TrainListener.h"
#include "FieldTrainManager.h"
#include "TrainCurve.h"
#include "TrainServices.h"

namespace vireo::field::train {
namespace {

constexpr const char* kReportFile = "Train";
constexpr std::uint32_t kRoleFieldPlanner = 18, kRoleDataFault = 19;
constexpr std::uint32_t kClockFastForward = 1u << 3;
constexpr std::int64_t kEarlyArrivalDelay = 125000;  // 10 s
// Turns frame time into seconds, and also world-clock ticks into the frame seconds a leg lasts.
// With 125000 ticks to 10 world seconds, one world minute is 750000 ticks and passes in 2.5 frame
// seconds.
constexpr float kFrameTicksPerSecond = 300000.0f;
constexpr float kLightRange = 500.0f;

// Indexed by step number, so the order has to follow the step enum, with kFindSchedule last.
constexpr const char* kStepNames[] = {"StopWait",       "DoorOpenStart", "DoorOpenWait",   "DoorOpenDropOff",
                                      "DoorOpenGetOn",  "OutgoingVoice", "OutgoingAlarm",  "DoorCloseStart",
                                      "DoorCloseWait",  "FindSchedule"};

// The callbacks' notices, as the stations number them.
enum Event : std::int32_t {
    kOnArrivalVoice = 0,
    kOnGetOn,
    kOnArrivalAlarm,
    kOnOutgoingVoice,
    kOnDoorOpen,
    kOnDoorClose,
    kOnHalfway,
};

// Day 1 is only a carrier for the time of day; onAlarm() replaces the day before it sets an alarm.
WorldTime onDay1(std::uint32_t hour, std::uint32_t minute, std::int32_t second = 0) {
    return WorldTime::fromDayHourMinuteSecond(1, hour, minute, second);
}

// Reads a name from the sheet's text by offset and cuts it to the 15 characters a name can hold.
// No sheet or no text gives an empty name, which leg() answers with null.
FixedName textName(const ds::Datasheet* sheet, std::uint32_t offset) {
    if (sheet == nullptr) return FixedName{};
    const char* t = sheet->text(offset);
    return t != nullptr ? FixedName::fromText(t, std::min<std::size_t>(std::strlen(t), 15)) : FixedName{};
}

}  // namespace

const char* trainStepName(std::int32_t step) { return step >= 0 && step <= kFindSchedule ? kStepNames[step] : "?"; }

// Splits one word into departure hour (bits 0-5) and minute (6-12), arrival hour (13-18) and
// minute (19-25), and path type (27-31); bit 26 is not read. 0x10792788 is departure 8:30, arrival
// 9:15, path type 2.
TrainLegTimes TrainLegTimes::unpack(std::uint32_t w) {
    return {w & 0x3F, w >> 6 & 0x7F, w >> 13 & 0x3F, w >> 19 & 0x7F, w >> 27 & 0x1F};
}

// The timer manager is given this object's address with each alarm, so the alarms must go before
// the train does.
Train::~Train() { FieldWorldTimerManager::instance().removeAlarms(this); }

WorldTime Train::now() const { return FieldWorldTimerManager::instance().currentTime(); }

bool Train::fastForwarding() const {
    return (FieldWorldTimerManager::instance().stateWord() & kClockFastForward) != 0;
}

const ds::Datasheet* Train::schedules() const { return manager_ != nullptr ? manager_->scheduleTable() : nullptr; }

// A leg row needs 12 bytes for its three words: path name offset, next leg name offset and packed
// times. An unknown or empty name gives null, which callers treat as a leg without times.
const std::uint8_t* Train::leg(const FixedName& name) const {
    const ds::Datasheet* s = schedules();
    if (s == nullptr || name.chars[0] == '\0' || !s->hasBody() || s->body().recordSize() < 12) return nullptr;
    return s->findRecord(name);
}

const std::uint8_t* Train::legRecord() const { return leg(legName_); }

FixedName Train::nextLegName(const std::uint8_t* l) const {
    return l != nullptr ? textName(schedules(), ds::readRecordWord(l, 1)) : FixedName{};
}

FixedName Train::legPathName(const std::uint8_t* l) const {
    return l != nullptr ? textName(schedules(), ds::readRecordWord(l, 0)) : FixedName{};
}

// Word 9 of the train row holds a door bit for each car at the bottom and three area bits for each
// car from bit 4 up. Car 1's area is in bits 7-9.
std::uint32_t Train::visibleArea(std::int32_t car) const {
    return record_ != nullptr ? ds::readRecordWord(record_, 9) >> (4 + 3 * car) & 7 : 0;
}

// Drops the callbacks and the active flag too, so load() sets kActive again and stations have to
// register again.
void Train::reset() {
    FieldWorldTimerManager::instance().removeAlarms(this);
    name_ = FixedName{};
    flags_ = 0;
    step_ = kStopWait;
    pathType_ = kNoPathType;
    station_ = nullptr;
    record_ = nullptr;
    legName_ = pathName_ = FixedName{};
    path_ = nullptr;
    distance_ = speed_ = displaySpeed_ = 0.0f;
    running_ = true;
    light_ = -1;
    std::fill(std::begin(callbacks_), std::end(callbacks_), nullptr);
    for (TrainBox& c : cars_) c.reset();
}

// Stops what goes on outside the object: alarms, sounds and the light. Name, leg and callbacks
// stay until reset().
void Train::release() {
    FieldWorldTimerManager::instance().removeAlarms(this);
    for (TrainBox& c : cars_) c.stopSounds();
    if (light_ != -1) trainServices().destroyEffect(light_);
    light_ = -1;
}

// Gives the time at which the given step's alarm is due. The stop runs from this leg's arrival to
// the next leg's departure. For a stop of 600 s, after the arrival come door opening at 10 s,
// waiting at 60, drop-off at 300, boarding at 420, voice at 450, alarm at 480, door closing at 510
// and its end at 590.
WorldTime Train::alarmTimeForStep(std::int32_t step) {
    const std::uint8_t* l = legRecord();
    const FixedName nextName = nextLegName(l);
    const std::uint8_t* n = leg(nextName);
    const TrainLegTimes lt = TrainLegTimes::unpack(l != nullptr ? ds::readRecordWord(l, 2) : 0);
    // A missing row counts as a zero word, so its times read as 00:00.
    const TrainLegTimes nt = TrainLegTimes::unpack(n != nullptr ? ds::readRecordWord(n, 2) : 0);
    const WorldTime a0 = WorldTime::fromDayHourMinuteSecond(0, lt.arrivalHour, lt.arrivalMinute, 0);
    const WorldTime d0 = WorldTime::fromDayHourMinuteSecond(0, nt.departureHour, nt.departureMinute, 0);
    const std::int64_t stop = WorldTime::clockDifference(a0, d0);
    // A short stop is only reported and its times are still used. Drop-off at half the stop comes
    // no later than boarding, 180 s before departure, only when the stop lasts at least 360 s.
    if (stop < kMinimumStop)
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner, "Train: 停車時間が短すぎます。[%s] : [%s] -> [%s]",
                         name_.chars, legName_.chars, nextName.chars);
    const WorldTime arrival = onDay1(lt.arrivalHour, lt.arrivalMinute);
    // Seconds before departure for the five steps from kDoorOpenGetOn to kDoorCloseWait, in that
    // order. Inserting a step between them shifts the index.
    static constexpr std::int32_t kBeforeDeparture[] = {180, 150, 120, 90, 10};
    switch (step) {
        case kFindSchedule: return onDay1(nt.departureHour, nt.departureMinute);
        case kStopWait: return arrival;
        case kDoorOpenStart: return arrival + WorldTime(10 * WorldTime::kTicksPerSecond);
        case kDoorOpenWait: return onDay1(lt.arrivalHour, lt.arrivalMinute + 1);
        case kDoorOpenDropOff: return arrival + WorldTime(stop / 2);
        default:
            if (step >= kDoorOpenGetOn && step <= kDoorCloseWait)
                return arrival + WorldTime(stop - kBeforeDeparture[step - kDoorOpenGetOn] * WorldTime::kTicksPerSecond);
            return arrival;
    }
}

// A leg counts from its own departure up to the next leg's departure, so the stop at its end
// belongs to it. With departures at 8:00 and 8:20, 8:10 and 8:19 give the first leg and 8:20 the
// second.
FixedName Train::findLegAt(const FixedName& firstLeg, WorldTime time) const {
    const WorldTime t = WorldTime::fromDayHourMinuteSecond(0, WorldTime::getHour(time), WorldTime::getMinute(time),
                                                           std::int32_t(WorldTime::getSecond(time)));
    FixedName candidate = firstLeg;
    // Next-leg names may lead round in a ring, so the walk is bounded. When no leg fits, the last
    // one reached is returned.
    for (std::int32_t i = 0; i < kMaxLegWalk; ++i) {
        const std::uint8_t* l = leg(candidate);
        if (l == nullptr) return candidate;
        const FixedName nextName = nextLegName(l);
        const std::uint8_t* n = leg(nextName);
        if (n == nullptr) return candidate;
        const TrainLegTimes lt = TrainLegTimes::unpack(ds::readRecordWord(l, 2));
        const TrainLegTimes nt = TrainLegTimes::unpack(ds::readRecordWord(n, 2));
        const WorldTime dl = WorldTime::fromDayHourMinuteSecond(0, lt.departureHour, lt.departureMinute, 0);
        const WorldTime dn = WorldTime::fromDayHourMinuteSecond(0, nt.departureHour, nt.departureMinute, 0);
        if (WorldTime::clockDifference(dl, t) >= 0 && WorldTime::clockDifference(dn, t) < 0) return candidate;
        candidate = nextName;
    }
    return candidate;
}

// Sets speed and distance from the timetable. The path comes from pathName_, which the caller must
// have set; legName supplies only the times. On a path from 0 to 1000 with a leg from 8:00 to
// 8:10, at 8:04 the share left is 0.6 and the distance 400. The leg lasts 25 frame seconds, so the
// speed is 40.
void Train::placeOnLeg(const FixedName& legName, WorldTime at) {
    path_ = manager_ != nullptr ? manager_->findPath(pathName_) : nullptr;
    // The distance may jump here, so the cars' remembered path segments no longer apply.
    for (TrainBox& c : cars_) c.resetSegment();
    if (path_ == nullptr) return;
    const TrainPathRecord r = path_->record();
    const std::uint8_t* l = leg(legName);
    const TrainLegTimes lt = TrainLegTimes::unpack(l != nullptr ? ds::readRecordWord(l, 2) : 0);
    const WorldTime dep = onDay1(lt.departureHour, lt.departureMinute);
    const WorldTime arr = onDay1(lt.arrivalHour, lt.arrivalMinute);
    speed_ = 0.0f;
    const std::int64_t duration = WorldTime::clockDifference(dep, arr);
    if (duration > 0) {
        const float s = r.startDistance(), e = r.endDistance();
        speed_ = (e - s) / (float(duration) / kFrameTicksPerSecond);
        // The clamp holds the train at the path's start before departure and at its end after
        // arrival.
        const float left = std::clamp(float(WorldTime::clockDifference(at, arr)) / float(duration), 0.0f, 1.0f);
        distance_ = e + (s - e) * left;
    }
}

// Names and door settings are bound first, then the leg is found, and only then are the car
// offsets and the alarm set. It may run again on a live train and leaves the park flags and
// callbacks alone.
void Train::setup(const FixedName& name, const std::uint8_t* record) {
    name_ = name;
    step_ = kFindSchedule;
    record_ = record;
    const ds::Datasheet* trains = manager_ != nullptr ? manager_->trainTable() : nullptr;
    for (std::int32_t i = 0; i < kCars; ++i) {
        cars_[i].bindInstance(textName(trains, ds::readRecordWord(record, 1 + 2 * i)));
        cars_[i].setDoorAnimation((ds::readRecordWord(record, 9) >> i & 1) != 0);
    }
    legName_ = findLegAt(textName(trains, ds::readRecordWord(record, 0)), now());
    const std::uint8_t* l = leg(legName_);
    // Both the leg and its successor are needed, because the stop's times are reckoned from the
    // successor's departure. Returning here sets no alarm.
    if (l == nullptr || leg(nextLegName(l)) == nullptr) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleDataFault, "Train: [%s] has no timetable at [%s]",
                         name_.chars, legName_.chars);
        return;
    }
    pathName_ = legPathName(l);
    for (TrainBox& c : cars_) {
        c.setLeg(legName_, pathName_);
        c.resetSegment();
    }
    float behind = 0.0f;
    for (std::int32_t i = 0; i < kCars; ++i) {
        const float length = ds::readRecordFloat(record, 2 + 2 * i);
        // Offsets run from the train's front to each car's middle. Lengths of 20 and 18 give 10
        // for the first car and 20 + 9 = 29 for the second.
        cars_[i].setOffset(behind + length / 2.0f);
        behind += length;
    }
    // An alarm left from an earlier setup would drive the steps a second time beside the new one.
    FieldWorldTimerManager::instance().removeAlarms(this);
    step_ = kFindSchedule;
    // Called directly instead of waiting for an alarm: in step kFindSchedule this places the train
    // at once and sets its first alarm.
    onAlarm(now());
}

void Train::tellStationPosition() {
    if (station_ == nullptr) return;
    const float* p = cars_[0].shownPosition();
    const float position[4] = {p[0], p[1], p[2], 1.0f};
    station_->onTrainPosition(position);
}

// Chooses the leg for the given time, takes the departure station, places the train and returns
// the arrival time for the next alarm. Path name and path type are set before the station lookup
// and placeOnLeg(), which depend on them.
WorldTime Train::advanceLeg(WorldTime time) {
    const ds::Datasheet* trains = manager_ != nullptr ? manager_->trainTable() : nullptr;
    legName_ = findLegAt(textName(trains, record_ != nullptr ? ds::readRecordWord(record_, 0) : 0), time);
    const std::uint8_t* l = leg(legName_);
    TrainLegTimes lt = TrainLegTimes::unpack(l != nullptr ? ds::readRecordWord(l, 2) : 0);
    WorldTime arrival = onDay1(lt.arrivalHour, lt.arrivalMinute);
    // findLegAt() still returns a leg during the stop at its end. If the clock is past that
    // arrival, the train should already be on the following leg: arrival 8:10, next departure 8:20
    // and a clock at 8:15 move on to the leg of 8:20.
    if (WorldTime::clockDifference(now(), arrival) < 0 && l != nullptr) {
        legName_ = nextLegName(l);
        l = leg(legName_);
        lt = TrainLegTimes::unpack(l != nullptr ? ds::readRecordWord(l, 2) : 0);
        arrival = onDay1(lt.arrivalHour, lt.arrivalMinute);
    }
    pathName_ = legPathName(l);
    pathType_ = lt.pathType;
    station_ = manager_ != nullptr ? manager_->findStation(FieldTrainManager::departureStationOf(pathType_)) : nullptr;
    tellStationPosition();
    placeOnLeg(legName_, time);
    if (!fastForwarding() && (flags_ & kParked) == 0)
        for (TrainBox& c : cars_) c.playSound(TrainBox::kDepartureSound);
    if (station_ != nullptr) station_->onRoute(trainKeyOf(name_), legName_);
    // These flags limit notices to one for each leg; clearing them arms the notices for the new
    // leg. The park flags are kept.
    flags_ &= ~(kStopSoundPlayed | kArrivalVoiceSent | kArrivalAlarmSent | kArrived);
    return arrival;
}

void Train::callbacks(std::int32_t event) {
    // removeCallback() leaves empty places instead of closing up the list, so nulls are skipped
    // and a callback that removes itself during this loop moves no other.
    for (ITrainCallback* c : callbacks_)
        if (c != nullptr) c->onTrainEvent(event, 0, 0, 0);
}

// Side 1 needs a station that does not accept the train; without a station the side is 0.
std::int32_t Train::doorSide() const { return station_ != nullptr && !station_->acceptsTrain() ? 1 : 0; }

// While running, station_ is the departure station. From here on it is the arrival station of the
// same path type, so doorSide() and the position notices refer to that one.
void Train::notifyArrivalStation() {
    station_ = manager_ != nullptr ? manager_->findStation(FieldTrainManager::arrivalStationOf(pathType_)) : nullptr;
    tellStationPosition();
}

void Train::logAlarm(WorldTime alarm, const char* suffix) {
    const WorldTime n = now();
    debugPrintf("Train : [%15s] : now %d/%d/%d/%d alarm %d/%d/%d/%d [%s]%s\n", name_.chars, int(WorldTime::getDay(n)),
                int(WorldTime::getHour(n)), int(WorldTime::getMinute(n)), int(WorldTime::getSecond(n)),
                int(WorldTime::getDay(alarm)), int(WorldTime::getHour(alarm)), int(WorldTime::getMinute(alarm)),
                int(WorldTime::getSecond(alarm)), trainStepName(step_), suffix);
}

void Train::addAlarmAt(WorldTime time, bool timeOfDay) {
    FieldWorldTimerManager::instance().addAlarm(this, time, WorldTime(0),
                                                timeOfDay ? FieldWorldTimerManager::kAlarmTimeOfDay : 0, "Train");
}

// step_ names the step whose alarm has just fired. Its work is done, step_ moves on, and an alarm
// is set for the new step. A parked train walks the same steps without door movements or stop
// notices, so it stays in time with its schedule.
void Train::onAlarm(WorldTime time) {
    if (step_ >= kDoorOpenStart && step_ <= kOutgoingAlarm)
        flags_ |= kDoorPeriod;
    else
        flags_ &= ~kDoorPeriod;
    const bool parked = (flags_ & kParked) != 0;
    bool haveAlarm = false;
    WorldTime next;
    switch (step_) {
        case kStopWait:
            step_ = kDoorOpenStart;
            notifyArrivalStation();
            break;
        case kDoorOpenStart:
            if (!parked) {
                // After forceArrival() the opening notice and animation are skipped once, while
                // the door side is still recorded. The flag is cleared below, so the next stop
                // opens normally.
                const bool forced = (flags_ & kArrivalForced) != 0;
                if (!forced) callbacks(kOnDoorOpen);
                const std::int32_t side = doorSide();
                if (!forced)
                    for (TrainBox& c : cars_)
                        if (c.doorAnimation()) c.playDoorOpening(side);
                flags_ = side == 0 ? flags_ | kDoorsRight : flags_ & ~kDoorsRight;
            }
            flags_ &= ~kArrivalForced;
            step_ = kDoorOpenWait;
            break;
        case kDoorOpenWait: step_ = kDoorOpenDropOff; break;
        case kDoorOpenDropOff: step_ = kDoorOpenGetOn; break;
        case kDoorOpenGetOn:
            if (!parked) callbacks(kOnGetOn);
            step_ = kOutgoingVoice;
            break;
        case kOutgoingVoice:
            if (!parked) callbacks(kOnOutgoingVoice);
            step_ = kOutgoingAlarm;
            break;
        case kOutgoingAlarm: step_ = kDoorCloseStart; break;
        case kDoorCloseStart:
            if (!parked) {
                callbacks(kOnDoorClose);
                const std::int32_t side = doorSide();
                for (TrainBox& c : cars_)
                    if (c.doorAnimation()) c.playDoorClosing(side);
            }
            step_ = kDoorCloseWait;
            break;
        case kDoorCloseWait: step_ = kFindSchedule; break;
        case kFindSchedule:
        default:
            // advanceLeg() returns the arrival itself, so the next alarm does not need
            // alarmTimeForStep().
            next = advanceLeg(time);
            haveAlarm = true;
            step_ = kStopWait;
            // The arrival is a day-1 time: it matches an alarm time only on day 1, as written.
            if (next == time) {
                step_ = kDoorOpenStart;
                notifyArrivalStation();
                haveAlarm = false;
            }
            break;
    }
    if (!haveAlarm) next = alarmTimeForStep(step_);
    // The same time of day today, or tomorrow when that has passed.
    const WorldTime n = now();
    // Only the time of day is taken from next. At 23:50 on day 5 a next time of 00:10 first
    // becomes day 5, 00:10, which has passed, and so moves to day 6. A time equal to now stays
    // today.
    WorldTime at = WorldTime::fromDayHourMinuteSecond(WorldTime::getDay(n), WorldTime::getHour(next),
                                                      WorldTime::getMinute(next), std::int32_t(WorldTime::getSecond(next)));
    if (at < n) at += WorldTime(WorldTime::kTicksPerDay);
    logAlarm(at, "");
    addAlarmAt(at, false);
}

void Train::setRunning(bool on) {
    running_ = on;
    if (on) {
        std::int32_t pose = 2;
        // After a forced arrival the pose is the door side, 1 or 0, by the same test as
        // doorSide(). Otherwise it stays 2.
        if ((flags_ & kArrivalForced) != 0) pose = station_ != nullptr && !station_->acceptsTrain() ? 1 : 0;
        for (TrainBox& c : cars_) {
            c.setDoorPose(pose);
            c.applyPrevious();
        }
    } else {
        for (TrainBox& c : cars_) c.setDoorPose(2);
    }
}

// Clearing the captures releases the cars from their parked transform, and dropping
// kStopSoundWhileParking lets the stop sound play on later arrivals.
void Train::cancelPark() {
    flags_ &= ~(kParkRequested | kParked | kStopSoundWhileParking);
    for (TrainBox& c : cars_) c.clearCapture();
}

// Changes the flag and the station only; distance, step and alarms stay. The next door opening
// step or setRunning(true) acts on the flag.
void Train::forceArrival() {
    flags_ |= kArrivalForced;
    notifyArrivalStation();
}

// Skips the rest of the current stop and goes on with the next leg. The next departure is read
// first, because advanceLeg() replaces legName_.
void Train::restartSchedule() {
    FieldWorldTimerManager::instance().removeAlarms(this);
    const std::uint8_t* n = leg(nextLegName(legRecord()));
    const TrainLegTimes nt = TrainLegTimes::unpack(n != nullptr ? ds::readRecordWord(n, 2) : 0);
    // One minute past departure lies inside the next leg for findLegAt(): a departure at 8:20 is
    // looked up as 8:21.
    const WorldTime t = onDay1(nt.departureHour, nt.departureMinute + 1);
    const WorldTime result = advanceLeg(t);
    addAlarmAt(result, true);
    step_ = kStopWait;
}

// Takes the first empty place. Duplicates are not filtered: a callback added twice is called twice
// for each event, and removeCallback() clears both places.
bool Train::addCallback(ITrainCallback* callback) {
    if (callback == nullptr) return false;
    for (ITrainCallback*& place : callbacks_) {
        if (place != nullptr) continue;
        place = callback;
        return true;
    }
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleDataFault, "Train: [%s] holds 16 callbacks already",
                     name_.chars);
    return false;
}

void Train::removeCallback(ITrainCallback* callback) {
    for (ITrainCallback*& place : callbacks_)
        if (place == callback) place = nullptr;
}

// Maps the run from start to end onto the stretch from the eased start to the end. With a start of
// 100 and an end of 300, distance 150 gives smoothStep() the share 0.25.
float Train::eased(float d, const TrainPathRecord& r) const {
    const float s = r.startDistance(), e = r.endDistance(), s2 = r.easedStartDistance();
    // A path without a run (E at or below S) holds every car at its end.
    if (!(e > s)) return e;
    return s2 + (e - s2) * smoothStep((d - s) / (e - s));
}

// Works in a fixed order: distance first, then the cars, then the arrival, which captures the
// transforms the cars have just taken. Visibility, sounds, display speed and the light follow from
// the new position.
void Train::update(float timeStep, const float camera[3], bool paused) {
    TrainServices& sv = trainServices();
    const ds::Datasheet* trains = manager_ != nullptr ? manager_->trainTable() : nullptr;
    const bool ff = fastForwarding();
    // During fast-forward the position is taken from the clock each frame, since summing frame
    // times would fall behind the timetable.
    if (ff) {
        const WorldTime n = now();
        const FixedName l = findLegAt(textName(trains, record_ != nullptr ? ds::readRecordWord(record_, 0) : 0), n);
        placeOnLeg(l, n);
    }
    if (path_ == nullptr || !path_->inUse()) return;
    const TrainPathRecord r = path_->record();
    const float e = r.endDistance();
    // A pause makes the elapsed time zero, so the distance stands still while the rest of the
    // update goes on.
    const float dt = paused ? 0.0f : timeStep / kFrameTicksPerSecond;
    const float prev = distance_;
    if (running_) distance_ += speed_ * dt;
    const bool parked = (flags_ & kParked) != 0;
    // True only in the frame that crosses the middle. With an end of 1000, a move from 495 to 505
    // sends the notice and the next frame does not.
    if (prev < e / 2.0f && e / 2.0f <= distance_ && !parked) callbacks(kOnHalfway);
    bool arrivalFrame = false;
    // The distance is held at the end, and kArrived makes the following frames skip the arrival
    // work until advanceLeg() clears it for a new leg.
    if (distance_ > e) {
        distance_ = e;
        if ((flags_ & kArrived) == 0) {
            flags_ |= kArrived;
            arrivalFrame = true;
            if (station_ != nullptr) station_->onTrainNotice();
        }
    }
    CarFrame frame;
    frame.easedDistance = eased(distance_, r);
    frame.running = running_;
    // This is the speed worked out at the end of the previous update; the new one needs the
    // distance just set.
    frame.displaySpeed = displaySpeed_;
    frame.arrived = (flags_ & kArrived) != 0;
    frame.parked = (flags_ & kParked) != 0;
    frame.paused = paused;
    frame.fastForward = ff;
    frame.frameSeconds = dt;
    for (TrainBox& c : cars_) c.update(frame, r);

    if (arrivalFrame) {
        // The capture comes after the cars' update, so a parked train keeps its transforms of the
        // arrival frame.
        if ((flags_ & kParkRequested) != 0 && (flags_ & kParked) == 0) {
            for (TrainBox& c : cars_) c.captureTransform();
            flags_ |= kParked;
        }
        // kStopWait here means the train reached its end before the arrival alarm fired. That
        // alarm is replaced by one 10 s from now for the door opening. If the clock was first, the
        // step has moved on and this is skipped.
        if (step_ == kStopWait && !ff) {
            notifyArrivalStation();
            step_ = kDoorOpenStart;
            FieldWorldTimerManager::instance().removeAlarms(this);
            const WorldTime at = now() + WorldTime(kEarlyArrivalDelay);
            addAlarmAt(at, false);
            logAlarm(at, " Arrival");
        }
    }

    bool visible = false;
    if ((flags_ & kPlayerAreaVisible) != 0) {
        const float* p = cars_[0].shownPosition();
        const float d = std::sqrt((p[0] - camera[0]) * (p[0] - camera[0]) + (p[1] - camera[1]) * (p[1] - camera[1]) +
                                  (p[2] - camera[2]) * (p[2] - camera[2]));
        // Beyond 500 units the train is hidden. Within that, TRVisibleLength also applies unless
        // the first car's stamp has changed: with its fallback of 100, a train 300 away shows only
        // after a change.
        visible = cars_[0].stampChanged() ? d <= kLightRange
                                          : d <= sv.fieldGlobal("TRVisibleLength", 100.0f) && d <= kLightRange;
    }
    // The order matters: a train that is not running is shown at any distance, but a pause hides
    // it too.
    if (!running_) visible = true;
    if (paused) visible = false;
    for (TrainBox& c : cars_)
        if (c.actor() != nullptr) sv.setActorVisible(c.actor(), visible);

    if ((flags_ & kArrived) == 0) tellStationPosition();
    if (station_ != nullptr) station_->setBoardBlank((flags_ & kParkRequested) != 0);

    if (running_ && !ff) {
        // Turns a lead time into a distance before the path's end. At speed 40, a lead of 2.5 s is
        // 100 units, so with an end of 1000 the test holds from 900 on.
        auto before = [&](const char* param, float fallback) {
            return e - sv.fieldGlobal(param, fallback) * speed_ <= distance_;
        };
        if ((flags_ & (kStopSoundWhileParking | kStopSoundPlayed)) == 0 && before("TRSeStopTime", 2.5f)) {
            // The sound still plays for the arrival at which the train parks. The flag set here
            // outlasts advanceLeg() and blocks it on later legs until cancelPark().
            if ((flags_ & kParkRequested) != 0) flags_ |= kStopSoundWhileParking;
            for (TrainBox& c : cars_) c.playSound(TrainBox::kStopSound);
            flags_ |= kStopSoundPlayed;
        }
        if ((flags_ & (kParked | kArrivalVoiceSent)) == 0 && before("TRSeArrVoiTime", 5.0f)) {
            callbacks(kOnArrivalVoice);
            flags_ |= kArrivalVoiceSent;
        }
        if ((flags_ & (kParked | kArrivalAlarmSent)) == 0 && before("TRSeArrAlmTime", 3.0f)) {
            callbacks(kOnArrivalAlarm);
            flags_ |= kArrivalAlarmSent;
        }
    }

    // Measures how far the eased position would move in the next millisecond. A move of 0.02 gives
    // about 72, which is km/h if a unit is a metre. Moves up to 0.0001 count as standing, and the
    // cap at the end brings the speed to 0 there.
    const float d0 = eased(std::min(distance_, e), r);
    const float d1 = eased(std::min(distance_ + speed_ * 0.001f, e), r);
    displaySpeed_ = std::fabs(d1 - d0) > 0.0001f ? (d1 - d0) * 3599999.75f / 1000.0f : 0.0f;

    if (light_ == -1 && visible) light_ = sv.playLightEffect();
    // Either the train is not visible or the effect could not be played; in the second case the
    // next update tries again.
    if (light_ == -1) return;
    if (!visible) {
        sv.destroyEffect(light_);
        light_ = -1;
        return;
    }
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    // The light follows the first car's actor; without one it gets the identity matrix.
    if (cars_[0].actor() != nullptr) m = sv.actorWorldMatrix(cars_[0].actor());
    sv.setEffectMatrix(light_, m);
}

}  // namespace vireo::field::train
