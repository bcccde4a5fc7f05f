// The trains of the field, as the stations see them: a train by its four-word key with its
// route row, the stations listening to a train, and the turning of a route row's station kind
// into a station id. The field's trains are not built yet: the manager in use answers that no
// train exists (said once), so no station is ever assigned one. A train system installs its
// own manager over this one. Main thread.
#pragma once
#include <cstdint>

namespace vireo::field::train {

class ITrainListener;

struct TrainKey {
    std::uint32_t words[4] = {0, 0, 0, 0};
    friend bool operator==(const TrainKey& a, const TrainKey& b) {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
               a.words[3] == b.words[3];
    }
};

class FieldTrainManager {
public:
    virtual ~FieldTrainManager() = default;
    // The manager in use (never null); install(null) goes back to the one without trains.
    static FieldTrainManager& instance();
    static void install(FieldTrainManager* manager);

    // The train's route row (departure hour in bits 0-5, minute in bits 6-12 of word 2); null
    // when no train has the key.
    virtual const std::uint8_t* findTrainRow(const TrainKey& key);
    // The station joins or leaves the train's listeners; false without the train.
    virtual bool addListener(const TrainKey& key, ITrainListener* listener);
    virtual bool removeListener(const TrainKey& key, ITrainListener* listener);
    // The station id of a route row's station kind; -1 when unknown.
    virtual std::int32_t stationIdOfKind(std::int32_t kind);
};

}  // namespace vireo::field::train
