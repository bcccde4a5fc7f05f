// The background service: BgInterface owns the block manager and the table of every map
// set's location; BgManager keeps one record per loaded map block (its layout instances,
// box and visibility), the extent of the loaded map, and which blocks a battle shows.
// The manager is reached through getBgManager(), null before onInitialize and after
// onTerminate.
#pragma once
#include <bitset>
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/BgAreaMapInfo.h>
#include <app/common/loader/BgMapSet.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {
class DatasheetLoader;
}

namespace vireo::bg {

constexpr float kMaxMapRadius = 2000.0f;

// A layout instance of a block as the manager needs it: kind 1 is a background model.
struct BgInstanceBox {
    std::int32_t kind;
    float box[6];  // minimum x, y, z, maximum x, y, z
    std::uint32_t dataFlags = 0x10;  // without 0x10 on the first, the block registers its objects late
};

// The scene data sheet's layout instances of a block (absent: none).
using BgInstanceSource = std::vector<BgInstanceBox> (*)(std::int32_t location, std::int32_t block);
void setBgInstanceSource(BgInstanceSource source);

// The layout engine's operations on a block's instances, by index in the source's list
// (absent: nothing is created). hasNode: the background loader holds the block's node
// (absent: the loader is asked).
struct BgInstanceOps {
    void (*activate)(std::int32_t location, std::int32_t block, std::int32_t index) = nullptr;
    void (*registerObjects)(std::int32_t location, std::int32_t block, std::int32_t index) = nullptr;
    void (*deactivate)(std::int32_t location, std::int32_t block, std::int32_t index) = nullptr;
    void (*setVisible)(std::int32_t location, std::int32_t block, std::int32_t index, bool visible) = nullptr;
    bool (*hasNode)(std::int32_t location, std::int32_t block) = nullptr;
};
void setBgInstanceOps(const BgInstanceOps& ops);

// Instance creation and the late registration stop after this many microseconds per call.
constexpr std::uint64_t kBgRegisterSliceUs = 4000;

// The late registration's place between calls: position -1 starts over.
struct BgLayoutWork {
    std::int32_t position = -1;
    std::int32_t count = 0;
    std::int32_t done[256] = {};  // instance indices of the current block already registered
};

// A row of "r_bt_enc_atr" as the manager reads it: 16 bytes.
struct BattleBlockRow {
    std::uint32_t words[4];
};
// The "r_bt_enc_atr" row of a name from the scene data sheet's copy of that sheet; false when
// there is none (absent: no row, so the map set's signs decide what is shown).
using BattleRowSource = bool (*)(const FixedName& name, BattleBlockRow* out);
void setBattleRowSource(BattleRowSource source);

// A ray or sweep result of the background collision.
struct GfCollisionResultRaycast {
    Vector position;
    Vector normal;
};
// The application world's collision: casts from -> to with the group filter; true with the
// hit filled when a shape was hit. `sweep` selects the direction query without a distance
// limit. Absent: no world, so nothing is ever hit.
using BgPhysicsCast = bool (*)(const Vector& from, const Vector& to, std::int32_t filter, bool sweep,
                               GfCollisionResultRaycast* out);
void setBgPhysicsCast(BgPhysicsCast cast);

// The five signed 11-bit "i11FieldMapNum" values.
void battleRowBlocks(const BattleBlockRow& row, std::int32_t out[5]);

class BgManager {
public:
    struct Record {
        std::int16_t bounds[6];
        std::uint32_t recordFlags;
        std::int32_t step;
        std::int16_t location;
        std::int16_t block;
    };
    static constexpr std::uint32_t kRegistered = 1u << 0;
    static constexpr std::uint32_t kShown = 1u << 1;
    static constexpr std::uint32_t kBoundsComputed = 1u << 2;
    static constexpr std::uint32_t kFollowsInstances = 1u << 3;
    static constexpr std::uint32_t kLateObjects = 1u << 4;

    BgManager();
    ~BgManager();
    BgManager(const BgManager&) = delete;
    BgManager& operator=(const BgManager&) = delete;

    // The largest far plane a camera may use. A loaded background's own far distance is not
    // kept yet, so this is the fixed limit.
    static constexpr float kDefaultFarLimit = 2000.0f;
    float getFarLimit() const { return kDefaultFarLimit; }

    // One step of a loaded block's registration; true once its record is complete.
    bool registerBlock(std::int32_t location, std::int32_t block);
    void unregisterBlock(std::int32_t location, std::int32_t block);
    // Main thread: one time-sliced step of the late registration of the blocks' layout
    // objects; true once every record is done.
    bool registerLayoutObjectsStep(BgLayoutWork* work);
    // The instances a record created (in creation order); empty for none.
    std::int32_t createdInstanceCount(std::int32_t location, std::int32_t block);
    void setBlockShown(std::int32_t location, std::int32_t block, bool shown);
    void showAllBlocks();
    void hideAllBlocks();
    bool hasBlock(std::int32_t block);
    // {location, +block shown / -block hidden} per used record, in record order.
    std::int32_t listBlocks(std::int32_t (*pairs)[2], std::int32_t max);
    // Queues the effect manager's command 26 (on) or 27 (off) for each listed block.
    void setBlockEffects(bool on);

    void setBattleFlag() { battleFlag_ = 1; }
    void clearBattleFlag() { battleFlag_ = 0; }
    std::int32_t battleFlag() const { return battleFlag_; }
    // Any thread: both words are stored under the lock the frame update reads them under.
    void setBattleBlockSet(FixedName name);
    void setMapSetChanging();
    FixedName getDebugBlockSetName();
    bool mapSetChanging();

    // The frame's visibility: each non-zero entry of the current map set is shown by its
    // sign, or, with a battle row, only the row's five blocks and 460 and 461. Clears the
    // changing mark once the loader is idle. Nothing while no change is marked.
    void applyVisibility(const loader::MapSetRow* row, const FixedName& mapSetName, const BattleBlockRow* battleRow,
                         bool loaderBusy);
    // The frame's update (main thread): the visibility of the background loader's current map
    // set, selected by the battle block set's row when it has one.
    void update();

    // The area map information boxes of the scene's layout: the walker that collects them.
    class ICountListener {
    public:
        virtual bool test(IAreaMapInstance* instance) = 0;
        virtual void take(IAreaMapInstance* instance) = 0;
        virtual ~ICountListener() = default;
    };
    // Registers every used block again, then, unless the main state is 11, rebuilds the boxes'
    // name hash and box tree from the scene's layout instances.
    void rebuildAreaMapInfo();
    // The map's deletion: the boxes' tables are emptied (their instances are going away).
    void resetAreaMapInfo();
    std::int32_t walkLayoutInstances(ICountListener* walker);
    std::int32_t findAreaMapInfoBox(const FixedName& name);
    std::int32_t lookupAreaMapInfoBox(const FixedName& name);
    FixedName areaMapInfoBoxName(std::int32_t index);
    bool isInsideAreaMapInfo(std::int32_t index, const Vector& point);
    std::int32_t collectAreaMapInfoAt(std::int32_t* out, std::int32_t max, const Vector& point);
    IAreaMapInstance* findAreaMapInfoAt(const Vector& point, std::int32_t* index);
    std::int32_t findAreaMapInfo(const Vector& point, std::int32_t hint, const void** data);
    std::int32_t getAreaMapInfo(std::int32_t index, AreaMapInfoRecord* out);
    const AreaMapIdEntry* getAreaMapInfoEntry(std::int32_t index);
    std::int32_t hasAreaMapInfo(std::int32_t index);
    std::int32_t getAreaMapInfoNumber(std::int32_t index);
    static void getAreaMapInfoTransform(const IAreaMapInstance* instance, Matrix44* out, bool withScale) {
        AreaMapInfo::transform(instance, out, withScale);
    }
    std::int32_t areaMapInfoCount();
    std::int32_t areaMapInfoNodePool();

    // Any thread; false when no shape was hit (also without a physics world).
    bool raycast(const Vector& from, const Vector& to, GfCollisionResultRaycast* out, std::int32_t filter);
    bool sweep(const Vector& from, const Vector& to, GfCollisionResultRaycast* out, std::int32_t filter);

    // The blocks that own layout objects of the game layout manager (it hands them over).
    void setLayoutBlockList(std::int32_t count, const std::int32_t* values);
    std::int32_t getLayoutBlockList(std::int32_t* out, std::int32_t max);
    // Main thread: zeroes what each record knows of its instances (the layout is going away).
    void clearInstanceContents();

    void setUseMapRadius(bool on);
    float getMapRadius();
    float mapRadius();
    void reset();

    std::int32_t recordCount();
    bool findRecord(std::int32_t location, std::int32_t block, Record* out);

private:
    void computeMapRadius_();
    std::int32_t findFree_() const;
    bool used_(std::int32_t index) const { return (usedBits_[index / 32] >> (index % 32) & 1u) != 0; }

    ThreadUtil::MutexEx lock_;
    float mapRadius_ = 0.0f;
    std::int32_t registerState_ = 0;
    std::int32_t registerRecord_ = -1;
    // One creation step of the record being registered (main thread); true when done.
    bool createInstancesStep_(std::int32_t index);
    Record records_[loader::kBgMaxBlocks] = {};
    std::vector<BgInstanceBox> instances_[loader::kBgMaxBlocks];  // the source's range per record
    std::int32_t created_[loader::kBgMaxBlocks] = {};              // how many of them exist
    std::uint32_t usedBits_[2] = {};
    std::int32_t usedCount_ = 0;
    std::uint32_t flags_ = 1;
    std::int32_t battleFlag_ = 0;
    FixedName battleBlockSet_{};
    std::int32_t mapSetChanging_ = 0;
    std::int32_t layoutBlockCount_ = 0;
    std::int32_t layoutBlocks_[loader::kBgMaxBlocks];
    AreaMapInfo areaMapInfo_;
};

BgManager* getBgManager();

class BgInterface : public AppGameFrameInterface<BgInterface> {
public:
    BgInterface();
    ~BgInterface() override;
    BgInterface(const BgInterface&) = delete;
    BgInterface& operator=(const BgInterface&) = delete;

    void onInitialize() override;
    void onTerminate() override;
    void onUpdateEnd(std::int32_t* ticks) override;

    struct MapSetEntry {
        FixedName name;
        std::int32_t location;
    };
    // Packs the given sets (location order, row order) into the table, replacing it.
    void setMapSetTable(const std::vector<MapSetEntry>& sets);
    // The table from the "MapSet%03d" sheet of every marked location (1-999, ascending), each
    // loaded without a parent, its rows packed in row order, then unloaded. A missing sheet
    // adds nothing; one the sheet manager refuses (-2) stops the program.
    void buildMapSetTable(const std::bitset<1000>& locations, loader::DatasheetLoader* datasheets);
    // The location of the first entry named name; -1 when there is none.
    std::int32_t findMapSetLocation(const FixedName& name) const;
    std::int32_t mapSetCount() const;
    MapSetEntry mapSetAt(std::int32_t index) const;

    // 7 bits per character of at most 15, the location (0-999) in bits 10-31 of word 3.
    static void packMapSet(const FixedName& name, std::int32_t location, std::uint32_t out[4]);
    static MapSetEntry unpackMapSet(const std::uint32_t in[4]);

private:
    struct Packed {
        std::uint32_t words[4];
    };
    // Loader threads look names up while the battle flow may rebuild the table.
    mutable ThreadUtil::MutexEx tableLock_;
    std::vector<Packed> table_;
};

}  // namespace vireo::bg
