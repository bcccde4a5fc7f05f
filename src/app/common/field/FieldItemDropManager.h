// Items on the ground of the field: a loaded block rolls its drop table and places items at its
// position markers or at reachable points around named centres, a death zone asks its script
// how many to scatter, and a battle or script drops a rare item on the ground below a point.
// Points around a centre come from up to five asynchronous path-node searches. The last
// death-zone drop time goes into the suspend save (ItemDropSuspendFormat.txt). Main thread.
#pragma once
#include "FieldSuspendSave.h"
#include "FieldWorldTimerManager.h"

#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

namespace ai {
class MissionNpcManager;
}
}  // namespace vireo::field

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

// A drop handed to the population, which makes the treasure object.
struct ItemDropRecord {
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    FixedName spec{};
    FixedName item{};
    std::int32_t firstFlag = 0;
    std::int32_t secondFlag = 0;
};

// What the drops need of the scene, the sheets, the loader, scripts, path search, physics and
// the population. The default (absent) answers: nothing found, nothing placed.
class IFieldItemDropServices {
public:
    enum PathStatus : std::int32_t { kRunning = 0, kFound = 1, kFailed = 2 };
    static constexpr std::int32_t kMaxMarkers = 64;
    virtual ~IFieldItemDropServices() = default;
    // Defaults: the scene's flag 17 (false without a scene) and the program's random source.
    virtual bool sceneFlag17();
    virtual std::uint32_t random();
    // The block's row of the drop table (21 words) and the texts of its text words. Default:
    // the row of "r_item_drop" named by the block, its texts from the sheet of the last row
    // (null and "" without the sheet or the row).
    virtual const std::uint8_t* dropRow(const FixedName& block, std::uint32_t* size);
    virtual const char* dropText(std::uint32_t word);
    // The positions of the markers of the block's layout instance (-1: no group).
    virtual std::int32_t blockMarkers(const FixedName& block, float positions[kMaxMarkers][4]);
    // A named position of the loader's position table.
    virtual bool namedPosition(const FixedName& name, float out[3]);
    // The zone's script "scm_dz_tre" called with the zone name: the count.
    virtual std::int32_t deathZoneCount(const FixedName& zone);
    virtual bool deathZone(const FixedName& zone, float centre[3], float* radius);
    virtual void startPathSearch(const FixedName& search, const float centre[4], float range, const float direction[4]);
    virtual std::int32_t queryPathSearch(const FixedName& search, float point[4]);
    // The scene's physics world's first hit of the segment among the collision groups of the
    // mask (false without a world).
    virtual bool raycast(const float from[3], const float to[3], std::uint32_t mask, float hit[3]);
    virtual bool dropPositionFree(const float point[4]);
    virtual bool queueDrop(const ItemDropRecord& record);

private:
    const ds::Datasheet* dropSheet_ = nullptr;
};

// The game's drop services, used by every manager that was given none (null: the defaults).
void setFieldItemDropServices(IFieldItemDropServices* services);

struct FieldPosSearch {
    FixedName name{};
    FixedName item{};
    float centre[4] = {};
    bool started = false;
    bool deathZone = false;
    float range = 0.0f;
    std::int32_t count = 0;
    std::int32_t draw = 0;
    FixedName block{};
    FixedName marker{};
};

class FieldItemDropManager : public ISuspendSaveListener {
public:
    static constexpr std::int32_t kSearches = 5;
    static constexpr std::int32_t kMaxBlockDrops = 5;
    static constexpr std::int32_t kSuspendSize = 8;

    // services: null takes the installed services, else the defaults, when each call is made.
    explicit FieldItemDropManager(IFieldItemDropServices* services = nullptr);
    ~FieldItemDropManager() override;
    FieldItemDropManager(const FieldItemDropManager&) = delete;
    FieldItemDropManager& operator=(const FieldItemDropManager&) = delete;
    void setServices(IFieldItemDropServices* services);
    // The population whose lost items take the placed drops (null: the services' answers). A
    // drop becomes a lost item at its position (also its first vector) under its item name with
    // its two flags; the treasure spec is the lost item's own object definition's.
    void setPopulation(ai::MissionNpcManager* population) { population_ = population; }

    void dropAtBlock(const FixedName& block);
    void dropInDeathZone(const FixedName& zone);
    void dropRareItem(const float position[4], const FixedName& item, std::int32_t firstFlag, std::int32_t secondFlag);
    void update();
    void markDeathZoneDrop();
    std::int32_t minutesSinceDeathZoneDrop();
    void resetSearches();
    // A free search running the request; null (reported) while five run.
    FieldPosSearch* requestSearch(const float centre[4], float range, const FixedName& item, bool deathZone);

    std::int32_t runningCount() const { return runningCount_; }
    const FieldPosSearch& running(std::int32_t i) const { return *running_[i]; }
    WorldTime lastDeathZoneDrop() const { return lastDrop_; }
    void setLastDeathZoneDrop(WorldTime time) { lastDrop_ = time; }

    std::int32_t getSuspendDataSize() override { return kSuspendSize; }
    void readSuspendData(Gf::SaveDataSerializer& serializer) override;
    void writeSuspendData(Gf::SaveDataSerializer& serializer) override;
    void onNewGame() override { lastDrop_ = WorldTime(0); }
    void onNewCycle() override { lastDrop_ = WorldTime(0); }
    // A short section is refused with one report and leaves the time as a new game does.
    bool readSuspendBytes(const std::uint8_t* bytes, std::int32_t size);
    void writeSuspendBytes(std::uint8_t out[kSuspendSize]) const;

private:
    IFieldItemDropServices* services() const;
    void finish(std::int32_t index);
    bool placeDrop(const ItemDropRecord& record);
    bool dropPositionFree(const float point[4]);
    FieldPosSearch searches_[kSearches];
    FieldPosSearch* running_[kSearches] = {};
    std::int32_t runningCount_ = 0;
    FieldPosSearch* free_[kSearches] = {};
    std::int32_t freeCount_ = 0;
    WorldTime lastDrop_{0};
    IFieldItemDropServices* services_;
    ai::MissionNpcManager* population_ = nullptr;
};

}  // namespace vireo::field
