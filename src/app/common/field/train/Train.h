// A train of four cars on a timetable of legs ("r_trainsch" rows, each naming the next). The
// train holds one world-clock alarm at a time and advances one step of its stop at each; its
// per-frame update moves the cars along the leg's path so that it leaves at the departure and
// reaches the path end at the arrival. Stations hear of it through their listener and
// callback sides. Main thread.
#pragma once
#include <app/common/field/FieldWorldTimerManager.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

#include "TrainPath.h"

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field::train {

class ITrainCallback;
class ITrainListener;
class FieldTrainManager;

enum TrainStep : std::int32_t {
    kStopWait = 0,
    kDoorOpenStart,
    kDoorOpenWait,
    kDoorOpenDropOff,
    kDoorOpenGetOn,
    kOutgoingVoice,
    kOutgoingAlarm,
    kDoorCloseStart,
    kDoorCloseWait,
    kFindSchedule,
};
const char* trainStepName(std::int32_t step);

// A leg's packed word.
struct TrainLegTimes {
    std::uint32_t departureHour, departureMinute, arrivalHour, arrivalMinute, pathType;
    static TrainLegTimes unpack(std::uint32_t word);
};

// What a car's update is handed by its train.
struct CarFrame {
    float easedDistance = 0;
    bool running = true, arrived = false, parked = false, paused = false, fastForward = false;
    float displaySpeed = 0, frameSeconds = 0;
};

class TrainBox {
public:
    static constexpr float kNoVolume = 100.0f;
    enum Sound : std::int32_t { kDepartureSound = 0, kLoopSound = 1, kStopSound = 2 };

    void reset();
    void bindInstance(const FixedName& name);
    void setDoorAnimation(bool on) { doorAnimation_ = on; }
    void setLeg(const FixedName& leg, const FixedName& path) { leg_ = leg, path_ = path; }
    void setOffset(float offset) { offset_ = offset; }
    float offset() const { return offset_; }
    void resetSegment() { cursor_ = 0, before_ = 0.0f; }
    void captureTransform();
    void clearCapture() { captured_ = false; }
    void setTransform(const float position[3], const float rotation[3]);
    void applyPrevious();
    void setDoorPose(std::int32_t index);
    void playDoorOpening(std::int32_t side) { playDoor("door_opening_r", "door_opening_l", side); }
    void playDoorClosing(std::int32_t side) { playDoor("door_closing_r", "door_closing_l", side); }
    bool playSound(std::int32_t index);
    void stopSounds();
    void resetSparkCountdown();
    void attachActor(void* actor) { attached_ = true, actor_ = actor; }
    void detachActor() { attached_ = false, actor_ = nullptr; }

    // Places the car on the path at the eased distance less its offset.
    void update(const CarFrame& frame, const TrainPathRecord& path);

    const FixedName& instance() const { return instance_; }
    bool doorAnimation() const { return doorAnimation_; }
    void* actor() const { return actor_; }
    bool captured() const { return captured_; }
    bool stampChanged() const { return stampChanged_; }
    const float* position() const { return position_; }
    const float* rotation() const { return rotation_; }
    const float* capturedPosition() const { return capturedPosition_; }
    const float* capturedRotation() const { return capturedRotation_; }
    // captured position when captured, else the current one.
    const float* shownPosition() const { return captured_ ? capturedPosition_ : position_; }
    std::uint32_t cursor() const { return cursor_; }
    // Segments stepped over by the last update's search (bounded in steady motion).
    std::uint32_t lastSearchSteps() const { return searchSteps_; }
    std::int32_t soundHandle(std::int32_t i) const { return sounds_[i]; }
    float volume() const { return volume_; }

private:
    void playDoor(const char* right, const char* left, std::int32_t side);

    FixedName instance_{}, leg_{}, path_{};
    float offset_ = 0;
    std::uint32_t cursor_ = 0;
    float before_ = 0;
    float volume_ = kNoVolume;
    bool loopStarted_ = false;
    std::int32_t sounds_[3] = {0, 0, 0};
    bool doorAnimation_ = false;
    bool attached_ = false;
    void* actor_ = nullptr;
    bool stampChanged_ = false;
    std::uint64_t stamp_ = 0;
    float sparkTime_ = 0, sparkDistance_ = 0;
    float position_[3] = {0, 0, 0}, rotation_[3] = {0, 0, 0};
    float previousPosition_[3] = {0, 0, 0}, previousRotation_[3] = {0, 0, 0};
    bool captured_ = false;
    float capturedPosition_[3] = {0, 0, 0}, capturedRotation_[3] = {0, 0, 0};
    std::uint32_t searchSteps_ = 0;
};

class Train : public IWorldAlarmCallback {
public:
    static constexpr std::int32_t kCars = 4, kCallbacks = 16, kNoPathType = 7, kMaxLegWalk = 200;
    static constexpr std::int64_t kMinimumStop = 11250000;  // 15 minutes
    enum Flag : std::uint32_t {
        kActive = 1u << 0,
        kParkRequested = 1u << 1,
        kParked = 1u << 2,
        kStopSoundPlayed = 1u << 3,
        kArrivalVoiceSent = 1u << 4,
        kArrivalAlarmSent = 1u << 5,
        kArrived = 1u << 6,
        kDoorPeriod = 1u << 7,
        kDoorsRight = 1u << 8,
        kStopSoundWhileParking = 1u << 9,
        kArrivalForced = 1u << 10,
        kPlayerAreaVisible = 1u << 11,
    };

    explicit Train(FieldTrainManager* manager = nullptr) : manager_(manager) {}
    ~Train() override;
    Train(const Train&) = delete;
    Train& operator=(const Train&) = delete;
    void setManager(FieldTrainManager* manager) { manager_ = manager; }

    void reset();
    void setup(const FixedName& name, const std::uint8_t* record);
    void release();
    void onAlarm(WorldTime time) override;
    void setRunning(bool on);
    void requestPark() { flags_ = (flags_ & ~(kParked | kStopSoundWhileParking)) | kParkRequested; }
    void cancelPark();
    void forceArrival();
    void restartSchedule();
    bool isDoorsOpenPhase() const { return step_ == kDoorOpenWait || step_ == kDoorOpenDropOff || step_ == kDoorOpenGetOn; }
    // false when all 16 places are taken (reported) or the callback is null.
    bool addCallback(ITrainCallback* callback);
    void removeCallback(ITrainCallback* callback);
    void notifyArrivalStation();
    void update(float timeStep, const float cameraPosition[3], bool paused);

    // The alarm of the step being entered (reports a stop shorter than 15 minutes).
    WorldTime alarmTimeForStep(std::int32_t step);
    // The leg current at the time, walking from the first leg; empty when the first is missing.
    FixedName findLegAt(const FixedName& firstLeg, WorldTime time) const;

    const FixedName& name() const { return name_; }
    std::uint32_t flags() const { return flags_; }
    void setFlags(std::uint32_t flags) { flags_ = flags; }
    std::int32_t step() const { return step_; }
    std::uint32_t pathType() const { return pathType_; }
    const FixedName& legName() const { return legName_; }
    const FixedName& pathName() const { return pathName_; }
    const std::uint8_t* legRecord() const;
    const TrainPath* path() const { return path_; }
    float distance() const { return distance_; }
    float speed() const { return speed_; }
    float displaySpeed() const { return displaySpeed_; }
    bool running() const { return running_; }
    std::int32_t lightHandle() const { return light_; }
    ITrainListener* station() const { return station_; }
    TrainBox& car(std::int32_t i) { return cars_[i]; }
    const TrainBox& car(std::int32_t i) const { return cars_[i]; }
    std::uint32_t visibleArea(std::int32_t car) const;

private:
    WorldTime now() const;
    bool fastForwarding() const;
    const ds::Datasheet* schedules() const;
    const std::uint8_t* leg(const FixedName& name) const;
    FixedName nextLegName(const std::uint8_t* leg) const;
    FixedName legPathName(const std::uint8_t* leg) const;
    void placeOnLeg(const FixedName& leg, WorldTime now);
    WorldTime advanceLeg(WorldTime time);
    void callbacks(std::int32_t event);
    void tellStationPosition();
    std::int32_t doorSide() const;
    void addAlarmAt(WorldTime time, bool timeOfDay);
    void logAlarm(WorldTime alarm, const char* suffix);
    float eased(float distance, const TrainPathRecord& path) const;

    FieldTrainManager* manager_;
    FixedName name_{};
    std::uint32_t flags_ = 0;
    std::int32_t step_ = kStopWait;
    std::uint32_t pathType_ = kNoPathType;
    ITrainListener* station_ = nullptr;
    const std::uint8_t* record_ = nullptr;
    TrainBox cars_[kCars];
    FixedName legName_{}, pathName_{};
    const TrainPath* path_ = nullptr;
    float distance_ = 0, speed_ = 0;
    bool running_ = true;
    ITrainCallback* callbacks_[kCallbacks] = {};
    float displaySpeed_ = 0;
    std::int32_t light_ = -1;
};

}  // namespace vireo::field::train
