// The stations of the field's trains (zone 100 only): up to 16, each built from a row of the
// scene data sheet's station table. A station knows its position, the train assigned to it
// with that train's next stops, and a departure board whose four digits show the next
// departure. It passes its train's events on to its registered callbacks. Scripts read a
// station's timetable and let the clock run to the next departure towards a station. Boards,
// the player and its placement go through StationServices. Main thread.
#pragma once
#include "FieldTrainManager.h"
#include "TrainListener.h"

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field::train {

class StationServices {
public:
    virtual ~StationServices() = default;
    // The board model made as the effect actor of the name; null when there is none.
    virtual void* createBoardModel(const FixedName& name) = 0;
    // A float material parameter of the model's node.
    virtual void setBoardParameter(void* model, const FixedName& node, const char* parameter, float value) = 0;
    // The player's position from its matrix; false without a player.
    virtual bool playerPosition(float out[3]) = 0;
    // Places the player and its party at the matrix, the camera reset, no position marker.
    virtual void placePlayer(const Varn::Kiva::Engine::Math::Matrix44& matrix) = 0;
};

// The services in use; null: the field's own (no board models; the player controller's matrix
// and the field API's placement).
void setStationServices(StationServices* services);

class Station : public ITrainCallback, public ITrainListener {
public:
    static constexpr std::uint32_t kInUse = 1u << 0, kNotified = 1u << 1, kBoardBlank = 1u << 2;
    enum State : std::int32_t { kNone = 0, kAssigned = 1, kArrived = 2 };
    static constexpr std::int32_t kMaxNextStops = 2, kMaxCallbacks = 16;
    struct NextStop {
        std::int32_t station = -1, hour = 0, minute = 0;
    };

    // Takes the row (routes: the train route table to read next stops from).
    void build(const FixedName& key, const std::uint8_t* row, const ds::Datasheet* stations,
               const ds::Datasheet* routes);
    // Leaves the train and frees the slot.
    void detach();
    void update();

    void onTrainEvent(std::int32_t event, std::int32_t a, std::int32_t b, std::int32_t c) override;
    void onTrainNotice() override { flags_ |= kNotified; }
    void onRoute(const TrainKey& train, const FixedName& routeRow) override;
    void onTrainPosition(const float position[4]) override;
    void setBoardBlank(bool blank) override;
    bool acceptsTrain() override;

    // 16 places; a seventeenth is a fatal error.
    void registerCallback(ITrainCallback* callback);
    void unregisterCallback(ITrainCallback* callback);
    void onModelCreated(const FixedName& name, void* model);
    void onModelDestroyed(const FixedName& name);

    bool inUse() const { return (flags_ & kInUse) != 0; }
    std::uint32_t flags() const { return flags_; }
    std::int32_t state() const { return state_; }
    std::int32_t id() const;
    const FixedName& key() const { return key_; }
    const TrainKey& train() const { return train_; }
    const float* position() const { return position_; }
    // The exit position (words 7-9).
    void exitPosition(float out[3]) const;
    std::int32_t departureHour() const { return departureHour_; }
    std::int32_t departureMinute() const { return departureMinute_; }
    std::int32_t nextStopCount() const { return nextCount_; }
    const NextStop& nextStop(std::int32_t i) const { return next_[i]; }
    void* boardModel() const { return board_; }
    FixedName boardModelName() const;

private:
    FixedName text(std::int32_t word) const;

    std::uint32_t flags_ = 0;
    FixedName key_{};
    const std::uint8_t* row_ = nullptr;
    const ds::Datasheet* stations_ = nullptr;
    const ds::Datasheet* routes_ = nullptr;
    std::int32_t state_ = kNone;
    void* board_ = nullptr;
    float position_[4] = {0, 0, 0, 1};
    float trainPosition_[4] = {0, 0, 0, 1};
    std::int32_t departureHour_ = 0, departureMinute_ = 0;
    TrainKey train_{};
    bool hasTrain_ = false;
    std::int32_t nextCount_ = 0;
    NextStop next_[kMaxNextStops];
    ITrainCallback* callbacks_[kMaxCallbacks] = {};
};

class FieldStationManager : public ITrainStations {
public:
    static constexpr std::uint32_t kGuard = 0x54494D45;
    static constexpr std::int32_t kCapacity = 16;
    static constexpr std::int32_t kStationZone = 100;
    static constexpr float kNearRadius = 50.0f;
    // Among the scene data sheet's tables: "r_trainsch" (train routes) and "r_station".
    static constexpr std::int32_t kRouteTableIndex = 45, kStationTableIndex = 50;

    FieldStationManager() = default;
    ~FieldStationManager() { detachAll(); }
    FieldStationManager(const FieldStationManager&) = delete;
    FieldStationManager& operator=(const FieldStationManager&) = delete;

    // In zone 100 a station for each row of the station table, in the first free slots.
    void buildStations();
    void detachAll();
    void update();
    Station* findStationById(std::int32_t id);
    ITrainListener* findTrainStation(std::int32_t id) override { return findStationById(id); }
    Station* findStationByKey(const TrainKey& train);
    // The first station in use within 50 m of the position.
    Station* findStationNear(const float position[3]);
    // Next-stop ids (two, -1 absent), their hours and minutes, the departure hour and minute
    // of the assigned train's row; all -1 without the station, the last two -1 without a train.
    void getTimetable(std::int32_t stationId, std::int32_t out[8]);
    // Places the player at the destination's exit and runs the clock to the next departure
    // from the station near where the player stood towards the destination.
    void waitForTrain(std::int32_t destinationId);
    void onModelCreated(const FixedName& name, void* model);
    void onModelDestroyed(const FixedName& name);
    Station& slot(std::int32_t i) { return stations_[i]; }

    // Tables used instead of the current scene data sheet's (tests); null: the sheet's.
    void setTables(const ds::Datasheet* stations, const ds::Datasheet* routes) {
        stationTable_ = stations;
        routeTable_ = routes;
    }

private:
    const ds::Datasheet* stationTable() const;
    const ds::Datasheet* routeTable() const;

    [[maybe_unused]] std::uint32_t guardHead_ = kGuard;
    Station stations_[kCapacity];
    [[maybe_unused]] std::uint32_t guardTail_ = kGuard;
    const ds::Datasheet* stationTable_ = nullptr;
    const ds::Datasheet* routeTable_ = nullptr;
};

}  // namespace vireo::field::train
