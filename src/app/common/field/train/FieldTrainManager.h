// The field's trains (zone 100 only): up to eight trains built from "r_train", the eight path
// records they run on, and their part of the suspend save (TrainSuspendFormat.txt beside this
// header). Stations reach a train by its four-word key. The field root installs its manager;
// before that the one in use holds no trains. Main thread.
#pragma once
#include <app/common/field/FieldSuspendSave.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

#include "Train.h"
#include "TrainPath.h"

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field::train {

class ITrainListener;
class ITrainStations;

struct TrainKey {
    std::uint32_t words[4] = {0, 0, 0, 0};
    friend bool operator==(const TrainKey& a, const TrainKey& b) {
        return a.words[0] == b.words[0] && a.words[1] == b.words[1] && a.words[2] == b.words[2] &&
               a.words[3] == b.words[3];
    }
};
TrainKey trainKeyOf(const FixedName& name);

class FieldTrainManager : public ISuspendSaveListener {
public:
    static constexpr std::uint32_t kGuard = 0x54494D45;
    static constexpr std::int32_t kTrains = 8, kTrainRows = 7, kPaths = 8, kTrainZone = 100;
    static constexpr std::int32_t kTrainTableIndex = 44, kScheduleTableIndex = 45;
    static constexpr std::int32_t kNameBlockSize = kTrains * 16, kPositionBlockSize = kTrains * Train::kCars * 24;
    struct SuspendRecord {
        FixedName name{};
        std::uint16_t flags = 0;
        float cars[Train::kCars][6] = {};  // position x, y, z, rotation x, y, z
    };

    FieldTrainManager();
    ~FieldTrainManager() override;
    FieldTrainManager(const FieldTrainManager&) = delete;
    FieldTrainManager& operator=(const FieldTrainManager&) = delete;
    // The manager in use (never null); install(null) goes back to the resident one without trains.
    // The manager taking over holds the paths the one before it held (packs may load first).
    static FieldTrainManager& instance();
    static void install(FieldTrainManager* manager);

    // The train's current leg row (departure hour in bits 0-5, minute in bits 6-12 of word 2);
    // null when no train has the key.
    virtual const std::uint8_t* findTrainRow(const TrainKey& key);
    // The station joins or leaves the train's callbacks; false without the train.
    virtual bool addListener(const TrainKey& key, ITrainListener* listener);
    virtual bool removeListener(const TrainKey& key, ITrainListener* listener);
    // The arrival station kind of a path type; -1 outside 0..6.
    virtual std::int32_t stationIdOfKind(std::int32_t kind);

    void load();
    void unload();
    void resetupTrains();
    void update(float timeStep);
    Train* findTrain(const FixedName& name);
    void startAllTrains();
    // A path record of a loaded pack; false when refused (reported) or all eight are in use.
    bool addPath(TrainPath::IHandle* handle, std::uint32_t offset);
    void releasePathsOf(TrainPath::IHandle* handle);
    const TrainPath* findPath(const FixedName& name) const;
    const std::uint8_t* findNextLeg(const FixedName& leg) const;
    void attachActor(const FixedName& instance, void* actor);
    void detachActor(const FixedName& instance);

    // The two blocks, name block then position block, field by field in big-endian.
    void writeSuspendBytes(std::uint8_t names[kNameBlockSize], std::uint8_t positions[kPositionBlockSize]) const;
    // Blocks shorter than their sizes are refused (reported) and leave the records empty.
    bool readSuspendBytes(const std::uint8_t* names, std::int32_t nameSize, const std::uint8_t* positions,
                          std::int32_t positionSize);
    // Both blocks: the section's reserve must hold everything written into it.
    std::int32_t getSuspendDataSize() override { return kNameBlockSize + kPositionBlockSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override { clearSuspendRecords(); }
    void onNewCycle() override {}
    void clearSuspendRecords();

    // Station lookups (null: none, trains run without station notices).
    void setStations(ITrainStations* stations) { stations_ = stations; }
    ITrainListener* findStation(std::int32_t kind) const;
    static std::int32_t departureStationOf(std::uint32_t pathType);
    static std::int32_t arrivalStationOf(std::uint32_t pathType);
    // Tables used instead of the current scene data sheet's (tests); null: the sheet's.
    void setTables(const ds::Datasheet* trains, const ds::Datasheet* schedules) {
        trainTable_ = trains;
        scheduleTable_ = schedules;
    }
    const ds::Datasheet* trainTable() const;
    const ds::Datasheet* scheduleTable() const;

    Train& slot(std::int32_t i) { return trains_[i]; }
    const SuspendRecord& suspendRecord(std::int32_t i) const { return records_[i]; }
    const TrainPath& path(std::int32_t i) const { return paths_[i]; }
    std::int64_t lastUpdateMicroseconds() const { return updateMicros_; }
    std::int32_t soundRequest() const { return soundRequest_; }

private:
    const SuspendRecord* findRecord(const FixedName& name) const;

    [[maybe_unused]] std::uint32_t guardHead_ = kGuard;
    Train trains_[kTrains];
    SuspendRecord records_[kTrains];
    TrainPath paths_[kPaths];
    std::int32_t lastArea_ = -1;
    std::int64_t updateMicros_ = 0;
    std::int32_t soundRequest_ = 0;
    [[maybe_unused]] std::uint32_t guardTail_ = kGuard;
    ITrainStations* stations_ = nullptr;
    const ds::Datasheet* trainTable_ = nullptr;
    const ds::Datasheet* scheduleTable_ = nullptr;
};

}  // namespace vireo::field::train
