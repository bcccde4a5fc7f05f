// The scene data sheet's ring of deferred sheet commands: requests to create, remove or drive
// field objects, queued where they arise and carried out in order by the data sheet's frame
// update, where the field may be called. 640 records, at most 639 pending; no lock: pushes
// and the drain stay on the game update path. What the commands do is carried out by the
// target the game installs over the field's object manager and activator (the field sits
// above the scene); without one each kind is dropped with one log line.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::scene {

constexpr std::int32_t kSpawnRecordSize = 64;

// One queued command. pointer is pointer-sized in memory; nothing here is stored.
struct SceneDataSheetCommand {
    std::int32_t kind = 0;
    std::uintptr_t pointer = 0;
    std::int32_t requestId = 0;
    std::int32_t value = 0;
    FixedName name{};
    std::uint8_t payload[104] = {};
};

enum SceneDataSheetCommandKind : std::int32_t {
    kSheetCommandCreateFromSpec = 0,
    kSheetCommandRemove = 1,
    kSheetCommandActivateChara = 2,
    kSheetCommandDeactivateChara = 3,
    kSheetCommandMoveFloor = 4,
    kSheetCommandActivateAlpha = 5,
    kSheetCommandMessageRefresh = 6,
};

// The field's side of the commands, installed by the game (null: none).
class ISheetCommandTarget {
public:
    virtual ~ISheetCommandTarget() = default;
    virtual void createFromSpec(const FixedName& instanceId, const FixedName& specName) = 0;
    virtual void remove(const FixedName& name) = 0;
    virtual void activateChara(const FixedName& name, const std::uint8_t* spawnRecord, const FixedName& instanceName,
                               std::int32_t flags, std::int32_t requestId) = 0;
    virtual void deactivateChara(const FixedName& name, bool effect, std::int32_t requestId) = 0;
    virtual void activateAlpha(const FixedName& name, std::int32_t value) = 0;
    // Kind 6: sets the flag word the pusher cleared and hands value on unless blocked.
    virtual void refreshMessages(std::int32_t value) = 0;
    // The pusher's checks of kind 6: false while a blocking state is set or the message
    // manager is not ready. clearMessageFlag clears the flag word and answers the value.
    virtual bool canRefreshMessages() = 0;
    virtual std::int32_t clearMessageFlag() = 0;
    // The field AI's NPCs: counts, and the 64-byte spawn record of one (false when none).
    virtual std::int32_t missionNpcCount() = 0;
    virtual std::int32_t mobNpcCount() = 0;
    virtual std::int32_t objectNpcCount() = 0;
    virtual bool getNpcSpawnRecord(std::uint32_t selector, std::uint8_t* out) = 0;
};
void setSheetCommandTarget(ISheetCommandTarget* target);
ISheetCommandTarget* sheetCommandTarget();

// A creation counter of an activation record, incremented by pushActivateChara for each
// command it queued.
struct SheetCommandCounterOwner {
    std::int32_t groupValue = 0;
};

class SceneDataSheetCommandRing {
public:
    static constexpr std::int32_t kCapacity = 640;
    static constexpr std::uint32_t kNpcMob = 1u << 16;
    static constexpr std::uint32_t kNpcObject = 1u << 17;

    // Stores a copy; false (with the log line naming the command's object) when 639 are
    // pending: nothing is stored.
    bool pushCommand(const SceneDataSheetCommand& command);
    // The pushers. Those handing out request ids answer 0 when the command was not queued
    // (full ring, no id): callers treat 0 as refused.
    bool pushCreateFromSpec(const FixedName& instanceId, const FixedName& specName);
    bool pushRemove(const FixedName& name);
    std::int32_t pushActivateChara(const FixedName& name, const std::uint8_t* spawnRecord,
                                   const FixedName& instanceName, SheetCommandCounterOwner* owner,
                                   std::int32_t flags);
    std::int32_t pushDeactivateChara(const FixedName& name, std::int32_t effectFlag);
    bool pushMoveFloor(const FixedName& floorName, const FixedName& commandName);
    std::int32_t pushActivateAlpha(const FixedName& name, std::int32_t value);
    void pushMessageRefresh();
    // selector: bit 16 a mob NPC, bit 17 an object NPC (number in the low 16 bits), else a
    // mission NPC. A selector naming no NPC is refused (0, reported): selectors come from
    // scripts.
    std::int32_t requestNpcActivate(std::uint32_t selector, const FixedName& name, std::int32_t flags);
    std::int32_t requestNpcDeactivate(const FixedName& name);

    // Carries out the pending commands in order, including those pushed while it runs.
    void runCommands();
    static void runSheetCommand(const SceneDataSheetCommand& command);
    void reset() { read_ = write_ = count_ = 0; }
    std::int32_t pendingCount() const { return count_; }

private:
    SceneDataSheetCommand records_[kCapacity];
    std::uint16_t read_ = 0;
    std::uint16_t write_ = 0;
    std::uint16_t count_ = 0;
};

}  // namespace vireo::scene

namespace vireo::ds {
class Datasheet;
}

namespace vireo::scene {

// The per-map definition arrays built from the NPC and encounter sheets, indexed by the
// number each row carries. Entries are plain records, zero while empty; rows and sheets are
// borrowed from the loaded sheets and valid until they are reloaded.
struct DatasheetElementNpcMobDef {
    const std::uint8_t* row;
    const std::uint8_t* scheduleRow;
    std::int32_t position;
    FixedName name;
};

struct DatasheetElementFaObjDef {
    FixedName name;
    const std::uint8_t* row;
    const std::uint8_t* scheduleRow;
    std::int32_t position;
    std::int32_t runFlag;
    std::uint64_t runValue;
    std::uint32_t runBits;  // bits 2-6: a run-time 5-bit value
};

struct DatasheetElementBtSceneTableAtr {
    const std::uint8_t* row;
    const std::uint8_t* scheduleRow;
    std::int32_t position;
    std::int32_t scheduleId;  // row | sub-sheet number << 24 in "r_bt_sct_sch"
    FixedName name;
};

struct DatasheetElementBtEncountAreaAtr {
    FixedName name;
    const std::uint8_t* row;
};

struct BtRareEncountNode {
    BtRareEncountNode* next;
    BtRareEncountNode* prev;
    const std::uint8_t* scheduleRow;
    std::uint16_t scheduleId;
    std::uint16_t enabled;
    FixedName name;
};

struct BtRareEncountAreaAtr {
    BtRareEncountNode* first;
    BtRareEncountNode* last;
    std::int32_t count;
};

struct DatasheetElementNpcDef {
    DatasheetElementNpcDef* next;
    DatasheetElementNpcDef* prev;
    std::uint32_t state;  // byte 0 state, byte 1 value, bits 16-17 and 20-23 flags, byte 3 bands
    std::uint32_t index;  // bits 0-11 own index; run-time flags and counters above
    FixedName name;
    FixedName aiName;
    std::uint16_t runValues[6];
    std::int32_t runWord;
    const std::uint8_t* aiRow;
    const std::uint8_t* scheduleRow;
    const std::uint8_t* row;
    const ds::Datasheet* aiSheet;
    const ds::Datasheet* scheduleSheet;
    float runFloat;
    std::uint32_t runBits;
    std::uint64_t runValue0;
    std::uint64_t runValue1;
    float position[4];
    float rotation[4];
};

struct NpcDefList {
    DatasheetElementNpcDef* first;
    DatasheetElementNpcDef* last;
    std::int32_t count;
};

struct DatasheetElementNpcInterestDef {
    std::uint32_t zero[2];
    const std::uint8_t* row;
    const std::uint8_t* scheduleRow;
    FixedName name;
    std::uint32_t runBits;  // low 7 bits
    std::uint8_t cleared;
    std::uint16_t position;
};

struct SceneNpcTables {
    static constexpr std::int32_t kMobCount = 250;
    static constexpr std::int32_t kFaObjCount = 1936;
    static constexpr std::int32_t kBtSceneCount = 250;
    static constexpr std::int32_t kEncountAreaCount = 50;
    static constexpr std::int32_t kRarePerArea = 8;
    static constexpr std::int32_t kNpcCount = 1350;
    static constexpr std::int32_t kInterestCount = 64;

    DatasheetElementNpcMobDef mobs[kMobCount];
    DatasheetElementFaObjDef faObjs[kFaObjCount];
    DatasheetElementBtSceneTableAtr btScenes[kBtSceneCount];
    DatasheetElementBtEncountAreaAtr areas[kEncountAreaCount];
    BtRareEncountAreaAtr rare[kEncountAreaCount];
    DatasheetElementNpcDef npcs[kNpcCount];
    NpcDefList npcLists[3];
    DatasheetElementNpcInterestDef interests[kInterestCount];
    std::uint32_t interestWords[3];
};

// Banded row index to array index: 0-49, 101-149, 201-249, 301-349 and 401-449 map to 0-249;
// anything else is reported (under report, with the value) and gives 250.
std::int32_t bandIndex(std::int32_t value, const char* report = nullptr);

// The sheets the definition loader reads, by their data sheet's table handles.
struct NpcTableSheets {
    const ds::Datasheet* mobDef;
    const ds::Datasheet* mobSchedule;
    const ds::Datasheet* faoDef;
    const ds::Datasheet* faoSchedule;
    const ds::Datasheet* btSceneAtr;
    const ds::Datasheet* btSceneSchedule;
    const ds::Datasheet* encountAtr;
    const ds::Datasheet* npcDef;
    const ds::Datasheet* interestDef;
    const ds::Datasheet* interestSchedule;
};

// Fills every array from the sheets (any may be null: its array stays empty). Bad rows are
// reported (code 18) and skipped; a row too short for a field it is read by is skipped too.
// Rare-encounter lists must be empty (clearNpcTables first).
void loadNpcTables(SceneNpcTables& tables, const NpcTableSheets& sheets);
// Zeroes every array and frees the rare-encounter nodes.
void clearNpcTables(SceneNpcTables& tables);
// Rebuilds from sheets keeping list membership and the run-time fields.
void reloadNpcTables(SceneNpcTables& tables, const NpcTableSheets& sheets);
// Adds name to area's rare-encounter list; false (reported) for an area outside 0..49, a
// full list of 8 or a name already listed.
bool registerRareEncounter(SceneNpcTables& tables, const ds::Datasheet* btSceneSchedule, std::int32_t area,
                           const FixedName& name);

}  // namespace vireo::scene
