// What a train tells the stations that listen to it, and how the train manager finds a
// station: the train side depends on these alone, not on the station manager.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field::train {

struct TrainKey;

// A train's events as a station hears and passes them on (event 0-6, three values).
class ITrainCallback {
public:
    virtual ~ITrainCallback() = default;
    virtual void onTrainEvent(std::int32_t event, std::int32_t a, std::int32_t b, std::int32_t c) = 0;
};

// What a train tells the stations listening to it.
class ITrainListener {
public:
    virtual ~ITrainListener() = default;
    virtual void onTrainNotice() = 0;
    // The train of that key now runs the route of that row.
    virtual void onRoute(const TrainKey& train, const FixedName& routeRow) = 0;
    virtual void onTrainPosition(const float position[4]) = 0;
    virtual void setBoardBlank(bool blank) = 0;
    // Whether the station takes trains.
    virtual bool acceptsTrain() = 0;
};

// The stations as the train manager asks for them.
class ITrainStations {
public:
    virtual ~ITrainStations() = default;
    // The station of that id; null when there is none.
    virtual ITrainListener* findTrainStation(std::int32_t id) = 0;
};

}  // namespace vireo::field::train
