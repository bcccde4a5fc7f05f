// Small readers the field AI shares: typed accessors over packed data-sheet records (tables of
// them in column order, so code can walk a record's columns by number), the time-of-day window
// test every schedule record uses, the mob-attribute band and the global NPC switches.
// Packed records follow the data sheet's packing rule (ds::parseFieldLayouts): bit columns from
// bit 0 upward, a column that does not fit starts the next word, whole-word columns start a new
// word. Record pointers must be rows of a loaded sheet; a record of no loaded sheet reads "".
// Field thread only, except the pure window test.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <array>
#include <cstdint>

namespace vireo::scene {
struct DatasheetElementNpcDef;
}

namespace vireo::field::ai {

// One packed column: word, first bit and width in bits (32 for a whole word).
struct PackedField {
    std::uint8_t word, bit, width;
};
// The column's unsigned value (a column that reaches bit 31 is the word shifted right).
std::uint32_t readPackedField(const std::uint8_t* record, PackedField field);
// The bytes of the loaded row that starts at record; 0 when no loaded sheet holds such a row.
std::uint32_t loadedRowBytes(const std::uint8_t* record);

// The text of a packed string column: what the data sheet's string pool holds for the column's
// index, or "" (never null) when no loaded sheet holds the record, the row is too short for the
// column or the index is past the pool.
using NameAccessor = const char* (*)(const std::uint8_t* record);
constexpr std::int32_t kObjectSetNames = 128;       // s12FaObject0..127, 256-byte record
constexpr std::int32_t kInterestListNames = 128;    // s10InterestObject0..127, 172-byte record
constexpr std::uint32_t kObjectSetRecordSize = 256;
constexpr std::uint32_t kInterestListRecordSize = 172;
extern const std::array<NameAccessor, kObjectSetNames> kObjectSetNameAccessors;
extern const std::array<NameAccessor, kInterestListNames> kInterestListNameAccessors;

// The window columns of one schedule record kind, in window order (1..windows).
struct ScheduleWindowTable {
    std::int32_t windows;             // 4, or 3 for the interest schedule
    PackedField value[4];             // u1Suspend n / u5NpcCount n / u3Suspend n
    PackedField quickSuspend[4];      // width 0 where the kind has none
    PackedField time[4][4];           // start hour, start minute, end hour, end minute
    std::uint8_t nameWord[4][2];      // whole-word name columns of window n; 0xff none
};
extern const ScheduleWindowTable kNpcScheduleWindows;       // names: sTimeAi n, sScriptArg n
extern const ScheduleWindowTable kMobScheduleWindows;       // names: sMobNpcListId n, sScriptArg n
extern const ScheduleWindowTable kObjectScheduleWindows;    // names: sBaseStyle n, sScriptArg n
extern const ScheduleWindowTable kInterestScheduleWindows;  // no names

// Both ends included; start == end never; an end before the start wraps past midnight.
bool isTimeInWindow(std::uint32_t hour, std::uint32_t minute, std::uint32_t startHour, std::uint32_t startMinute,
                    std::uint32_t endHour, std::uint32_t endMinute);
// The same against the world clock's time of day.
bool isWindowCurrent(std::uint32_t startHour, std::uint32_t startMinute, std::uint32_t endHour,
                     std::uint32_t endMinute);
// The first window (1..windows) of the record that holds the time, 0 when none does.
std::int32_t selectWindow(const ScheduleWindowTable& table, const std::uint8_t* record, std::uint32_t hour,
                          std::uint32_t minute);
std::int32_t selectCurrentWindow(const ScheduleWindowTable& table, const std::uint8_t* record);

// The text a whole-word string column at word holds; "" for a record of no loaded sheet or a
// row too short to hold the word.
const char* recordText(const std::uint8_t* record, std::uint32_t word);
// The column's text as a name (at most 15 characters, zero-filled; empty for no text).
FixedName copyNameColumn(const std::uint8_t* record, std::uint32_t word);

// A name formed from other names and numbers ("en_npc_%04d", "%s%02d", ...), cut at 15
// characters. A suffixed name keeps its suffix by cutting the base first ("%.14sa"), so a
// 15-character base never forms the base's own name.
FixedName formName(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::uint32_t returnSeventhWord(const std::uint8_t* record);
// 1 when bytes equal kept; otherwise kept takes bytes and 0 is returned.
std::int32_t storeIfChanged4(std::uint8_t kept[4], const std::uint8_t bytes[4]);

// Row number of the mob-attribute table to band slot (0-249); anything out of band, negatives
// included, is reported (role 18) and gives 250.
constexpr std::int32_t kMobBandOverflow = 250;
std::int32_t mobAttributeBand(std::int32_t value);

struct MissionNpc;
struct BaseNpc;
class MissionNpcManager;

// What a mission-NPC entry's schedule selects now: the AI name with its script argument and
// talk script, the window (0 the base entry, 1-4), and the AI definition's names.
struct AiSelection {
    FixedName aiName{}, scriptArg{}, talkScript{};
    std::int32_t window = 0;
    const std::uint8_t* definition = nullptr;  // the AI definition row, null when none
    FixedName scriptId{}, cinemaId{}, cinemaEndId{}, successionId{}, bindInterest{}, bindInterest2{};
    // The definition's u1AutoCinema (bit 8), u1KeepEnhance (bit 9) and u4EffectType (bits
    // 10-13); 0 without a definition.
    static constexpr std::uint32_t kAutoCinema = 1u << 8, kKeepEnhance = 1u << 9, kEffectTypeShift = 10,
                                   kEffectTypeMask = 0xfu << kEffectTypeShift;
    std::uint32_t aiBits = 0;
};
// Selects from the entry's schedule record by the world clock: the base AI, or the first
// current window's (which also sets the entry's suspend bits 18 and 19). The AI last started
// (the entry's AI name) is kept while its window (the state's low byte) stays chosen; otherwise
// the entry's range value goes to 0. Without both sheets the selection is cleared; without a
// schedule record it is left as it was.
void resolveAi(AiSelection& out, scene::DatasheetElementNpcDef& entry);

struct AiStartState;
// What the selection asks of the field for an NPC's timed modes and the exit rule of its running
// AI: its field object's state, the hour limit of the timed mode (0 none), the world clock's
// elapsed minutes this frame, and the field AI's answers for a goal handle.
class IAiResolveWorld {
public:
    virtual ~IAiResolveWorld() = default;
    virtual std::int32_t objectState() = 0;
    virtual std::uint32_t timedLimitHours() = 0;
    virtual float elapsedMinutes() = 0;
    virtual bool queryAiGoal(std::uint32_t handle) = 0;
    virtual bool aiAcceptsHandle(std::uint32_t handle) = 0;
};
// The same for an NPC: the entry's two timed modes end by the world clock (bit 20 after 1 day
// or 3 hours unless the NPC's object is in state 4; bit 16 after the limit's hours, counted from
// the entry's start times runValue1 and runValue0); the NPC's own definition stands in while it
// keeps the selected name; and while the NPC is shown in the window of its running AI, that AI's
// exit rule (1 countdown, 2 goal done, 3 goal accepted then countdown) moves on to its
// sNextAiId.
void resolveAi(AiSelection& out, AiStartState* npc, bool shown, scene::DatasheetElementNpcDef& entry,
               IAiResolveWorld& world);
// A goal that starting an AI adds to the NPC's field AI: its kind (0, 1, 10, 11, 12, 15, 18 or
// 19), weight, goal flags, options, option value and enhance word, sound value, ranges, and its
// target (a home position, an object id or, for kind 15, a name).
struct AiGoalRequest {
    std::int32_t kind = -1;
    std::int32_t weight = 0;
    std::uint32_t flags = 0, options = 8, optionValue = 2, enhance = 0;
    std::int32_t sound = 0;
    float range1 = 0.0f, range2 = 0.0f;
    bool hasPosition = false;
    float position[3] = {};  // the home position's translation
    std::int32_t targetObject = -1;
    FixedName targetName{};
    bool itemListener = false;
};

// What starting an AI asks outside the NPC. Object ids are field object ids, -1 none.
class IAiStartWorld {
public:
    virtual ~IAiStartWorld() = default;
    // The translation of the scene data sheet's home position of that name; false when missing.
    virtual bool homePosition(const FixedName& name, float out[3]) = 0;
    virtual std::int32_t findObjectId(const FixedName& name) = 0;
    virtual std::int32_t layoutInstance(std::int32_t object) = 0;  // -1 none
    virtual std::int32_t ownObjectId() = 0;                          // the NPC's field object
    // Whether the NPC's object asks for the item listener (id 300 with the player controller's
    // flag, or id 16 with the database switch).
    virtual bool wantsItemListener() = 0;
    virtual std::uint32_t addGoal(const AiGoalRequest& goal) = 0;  // the goal handle, 0 none
    virtual bool claimPoint(const FixedName& name) = 0;
    virtual void releasePoint(const FixedName& name) = 0;
    virtual void setAlwaysMove(bool on) = 0;
    virtual void setObjectFlag51(bool on) = 0;  // the NPC's scene object does not push
    virtual void warpToStartPosition() = 0;
};

// What starting an AI keeps on the NPC.
struct AiStartState {
    static constexpr std::uint32_t kIgnoreDeathZone = 1u << 0, kIgnoreEnemy = 1u << 1, kIgnorePc = 1u << 2,
                                   kIgnoreMount = 1u << 3, kLongActivate = 1u << 4, kEternalAutoTalk = 1u << 5,
                                   kKeepPos = 1u << 6, kDisablePush = 1u << 7, kAttentionIcon = 1u << 8;
    const std::uint8_t* definition = nullptr;  // null without one
    std::uint32_t flags = 0;
    std::int32_t keepRange = 0;
    std::int32_t exitType = 0;
    float exitCountdown = 0.0f;  // minutes
    std::int32_t window = 0;
    std::uint32_t goalHandle = 0;
    FixedName claimedPoint{};
    FixedName aiName{};  // the name of the AI started
};

// The AI definition's u1AiEnemy; false for a row too short for it.
bool isEnemyAi(const std::uint8_t* definition);

// Applies the selection to the NPC and starts its goal by the AI definition's type (above); the
// entry keeps the name and window of the AI started. Types 31 and 35 belong to "en_npc_1062"
// alone: another NPC is reported and starts anyway. Answers 1.
std::int32_t startAi(AiStartState& npc, const FixedName& objectName, scene::DatasheetElementNpcDef& entry,
                     const AiSelection& selection, IAiStartWorld& world);

// What the warp to an AI's start position asks of the scene: the home-position matrix of a name
// (false when missing), command 212 on the NPC's actor, and the warp with its move control reset.
class IAiWarpWorld {
public:
    virtual ~IAiWarpWorld() = default;
    virtual bool homeMatrix(const FixedName& name, Varn::Kiva::Engine::Math::Matrix44* out) = 0;
    virtual void postCommand212(std::int32_t mode, float a, float b) = 0;
    virtual void warpActor(const Varn::Kiva::Engine::Math::Matrix44& matrix) = 0;
};
// Places an NPC that is not placed yet at its AI definition's sStartPositionName1: command 212
// twice (1, 0, 0 and 1, 1.0, 0.3), the warp, and the entry keeps the matrix's last two rows
// (rotation and position). Nothing without a definition, a start name or its home position.
void warpToStartPosition(const AiStartState& npc, bool placed, scene::DatasheetElementNpcDef& entry,
                         IAiWarpWorld& world);

// Where an NPC is placed: its stored position and kind, its flags word (bit 17 reset, bit 18 no
// home position) and its state word (bit 14 reset).
struct NpcPlacement {
    float position[3] = {};
    std::int32_t kind = 0;
    std::uint32_t flags = 0, state = 0;
};
// What the choice of a placement asks: whether the NPC's hook holds it, the record of a name in
// its position sheet (null none), a home position, the player's position and the keep radius of
// the NPC's sheet record (0 any distance).
class IPlacementWorld {
public:
    virtual ~IPlacementWorld() = default;
    virtual bool hookHolds() = 0;
    virtual const std::uint8_t* positionRecord(const FixedName& name) = 0;
    virtual bool homePosition(const FixedName& name, float out[3]) = 0;
    virtual void playerPosition(float out[3]) = 0;
    virtual std::uint32_t keepRadius() = 0;
};
// Between the NPC's kept placement (identity, kind 2, after a reset; absent at the origin) and
// the home position its position record names first (kind in word 12 bits 0-2): the one nearer
// the player, from a best squared distance of 10,000,000; a kept placement of kind 3 inside the
// keep radius wins at once.
void choosePlacement(const FixedName& name, NpcPlacement& npc, IPlacementWorld& world);

// The NPC an item id names: bit 16 a mob NPC, bit 17 an object NPC, otherwise the mission NPC
// of index id & 0xffff. Null for a negative id, an index past the family's pool or an NPC not
// registered. findNpcByItemId answers the mission NPCs (a mob or object id gives null),
// findBaseNpcByItemId the mob and object NPCs (a mission id gives null).
MissionNpc* findNpcByItemId(MissionNpcManager& manager, std::int32_t id);
BaseNpc* findBaseNpcByItemId(MissionNpcManager& manager, std::int32_t id);

// The debug listing of an NPC schedule: the base line "%-15s %-15s %-15s" (AI, argument, "×"
// when suspended, "○" otherwise), then one line per window after its four time values. Without
// a schedule the page has no lines and its state is 4 (done).
struct ScheduleListing {
    static constexpr std::int32_t kLines = 5, kLineSize = 256;
    char lines[kLines][kLineSize] = {};
    std::int32_t count = 0;
    std::int32_t state = 0;
};
void listSchedule(ScheduleListing& page, const std::uint8_t* schedule);

// Global switches of the field AI (field thread).
void setNpcBlock(std::int32_t value);
std::int32_t getNpcBlock();
std::int32_t setNpcFlag2(std::int32_t value);
float getNpcGlobalFloat();

}  // namespace vireo::field::ai
