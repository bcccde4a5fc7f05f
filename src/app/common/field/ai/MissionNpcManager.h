// The mission NPC manager: the field API's entries by index, and the mission-NPC population
// that streams named NPCs in and out around the player. The population keeps 100 preallocated
// mission NPCs on intrusive lists {head; tail; count} (pending, active, free) and moves the scene
// data sheet's NPC entries between its dormant, candidate and placed lists; update() allocates
// nothing. What it needs of the rest of the field comes through IMissionNpcWorld; without a
// world or tables the update does nothing. Field thread only.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <app/common/field/ai/BaseNpc.h>
#include <app/common/field/ai/FieldAiUtility.h>

#include <cstdint>
#include <string>

namespace vireo::scene {
struct SceneNpcTables;
struct DatasheetElementNpcDef;
}  // namespace vireo::scene

namespace vireo::field::ai {

// What an entry answers the field objects that refer to it.
class IMissionNpcEntryHook {
public:
    virtual ~IMissionNpcEntryHook() = default;
    virtual void notify(std::int32_t value) = 0;
    virtual bool mayAct() = 0;
    // For the mission NPC bound to entry index: its state code, the slot-12 answer and whether
    // it counts as hidden (no loading placeholder).
    virtual std::int32_t stateCode(std::int32_t /*entryIndex*/) { return 1; }
    virtual bool answer12(std::int32_t /*entryIndex*/) { return true; }
    virtual bool isHidden(std::int32_t /*entryIndex*/) { return false; }
};

struct MissionNpcEntry {
    std::int32_t type = 0;                  // 998, 997 and 282 carry a manual name
    IMissionNpcEntryHook* hook = nullptr;   // borrowed; null: the entry neither hears nor refuses
};

struct NpcCinema;

// A mission NPC as far as the population moves it: list links, the bound entry, the flags word
// (bits 0-2 step state, bit 3 shown) and the handles the pending step checks.
struct MissionNpc {
    MissionNpc* next = nullptr;
    MissionNpc* prev = nullptr;
    MissionNpcManager* owner = nullptr;  // the pool it belongs to (its cinemas come from there)
    scene::DatasheetElementNpcDef* entry = nullptr;  // borrowed from the scene data sheet; null when free
    std::uint32_t flags = 0;
    std::int32_t scriptTaskId = -1;  // -1 none
    std::int32_t placeholder = -1;   // loading placeholder effect; -1 none
    FixedName objectName{};          // "en_npc_%04d" while bound
    FixedName instance{};            // the layout instance it was registered from
    // From binding: the spec name and record with its seven part records, the battle id and
    // group (-1 none), the definition's index and whether the NPC has a definition.
    static constexpr std::uint32_t kFromSpec = 1u << 29;
    static constexpr std::int32_t kParts = 7;
    FixedName specName{};
    const std::uint8_t* specRecord = nullptr;
    const std::uint8_t* parts[kParts] = {};
    std::int32_t battleId = -1;
    std::int32_t battleGroup = -1;
    bool hasDefinition = false;

    // Binding steps after the entry and object name: the NPC definition of the instance's
    // name gives the spec (suffixed with the entry's version; "index_error", reported, when its
    // index is not the entry's), the battle id and group and its flag columns (flags bit 11
    // may not die, 12 no push, 16-27 the battle group or else the index, 28 coexists with
    // enemies, 31 view check; state word bits 0-2, 4, 6, 7, 9 and the target block in 11-20);
    // a missing spec is reported and leaves no parts. Only with a spec sheet.
    void bindDefinition(IMissionNpcWorld& world, std::int32_t entryIndex, std::uint32_t version);
    // Binds the NPC to the entry: its index and version, the object name "en_npc_%04d" of
    // index + 1001 given to the field, the goal and selection cleared, busy, stepped and flag 30
    // cleared, then the definition as above.
    void bindEntry(IMissionNpcWorld& world, scene::DatasheetElementNpcDef* bound);
    static constexpr std::uint32_t kCoexistEnemy = 1u << 28, kViewCheck = 1u << 31, kGroupShift = 16;
    static constexpr std::uint32_t kTargetAll = 1u << 0, kStayEnemy = 1u << 1, kMonster = 1u << 2,
                                   kEncountNoneMove = 1u << 4, kIgnoreAabb = 1u << 6, kMob = 1u << 7,
                                   kStateNoPush = 1u << 9;

    // The extra activation flags of an entry: 0x30000 for chara row kind 7 outside entries
    // 18-29, 654-657, 1002-1019 and 1310-1321, else 0.
    static std::uint32_t activationFlags(std::int32_t entryNumber, std::int32_t rowKind);
    // The value of scene command 272 at the end of activation: (base + draw) / 100 with a draw
    // below spread; false when the sum is not positive.
    static bool motionScale(std::int32_t base, std::int32_t spread, IMissionNpcWorld& world, float* out);
    // The behaviour record (kind, three names) bound: kinds 5, 6, 15, 16, 25 and 35 answer
    // false when the NPC's AI refuses the handle; kinds 4, 6, 14 and 16 claim the named point
    // once and drop a claimed point that vanished; kinds 1, 11, 21, 32 (and 5, 15, 25, 35)
    // post command 55 with the named object.
    bool bindBehaviour(IMissionNpcWorld& world, std::int32_t kind, const FixedName names[3]);
    FixedName claimedPoint{};

    // Flag bits of the step (bits 0-2 the step state, bit 3 shown), and of the state word.
    static constexpr std::uint32_t kStateMask = 7u, kShownBit = 1u << 3, kStepped = 1u << 4,
                                   kKind769 = 1u << 5, kTimedMotionBit = 1u << 6,
                                   kFreePlacement = 1u << 11,  // also: the definition says it may not die
                                   kNoPush = 1u << 12;
    static constexpr std::uint32_t kBusy = 1u << 5, kShownOnce = 1u << 6, kTargetBlockShift = 11,
                                   kTargetBlockMask = 0x3ffu;
    static constexpr std::int32_t kEntries = 1350;
    std::int32_t ownIndex = 0;       // the pool index
    std::int32_t boundIndex = 0;     // the bound entry's index; the own index while unbound
    std::uint32_t stateWord = 0;
    std::int32_t fieldObject = -1;   // the bound field-object slot; -1 none
    std::int32_t motionTask = -1, activationTask = -1;
    float motionTime = 0.0f;
    std::uint32_t pathKey[4] = {};
    FixedName scriptName{};          // "m_%s" of the instance
    FixedName definitionSpec{};      // the definition's spec id; empty without a definition

    std::int32_t state() const { return std::int32_t(flags & kStateMask); }
    void setState(std::int32_t s) { flags = (flags & ~kStateMask) | (std::uint32_t(s) & kStateMask); }
    // Pool set-up: both indexes the pool index, every state, name and task cleared, the script
    // name "m_<instance>".
    void init(std::int32_t index);
    // Whether no field object is named "en_npc_%04d" of index + 1001 (logged either way).
    static bool isObjectNameFree(IMissionNpcWorld& world, std::int32_t index);
    // Back to the own index under the parked name "en_npc_%04d" of own index + 1, renamed in the
    // field, the placeholder released; the interest points under the entry's name removed.
    void unbindEntry(IMissionNpcWorld& world);
    // With a definition the database character takes its spec and the field object is
    // refreshed; the placeholder goes, the step starts at state 1; the script task id.
    std::int32_t start(IMissionNpcWorld& world);
    // The start's task ends once the NPC is shown, or when it leaves before that.
    void endStart(IMissionNpcWorld& world);
    // Marks the NPC shown once, keeps the actor's motion time, posts the show motion command and
    // keeps a new script task id.
    void show(IMissionNpcWorld& world);
    // See the population's activation: blocks, the entry, its hook, its timed and quick-suspend
    // rules, the target block's map set, the stay fields; then whether the NPC has stepped.
    bool canActivate(IMissionNpcWorld& world) const;
    // Whether the bound entry's schedule row and the AI rows it names name only what the
    // world holds (missingRowName), found once a binding: an NPC whose rows name what is
    // missing stays out, said in one line naming its row and the name.
    bool rowsSound(IMissionNpcWorld& world);
    std::int32_t rowCheck = 0;  // 0 not yet, 1 sound, 2 not
    // The frame step: states 1 place, 2 wait for the path, 3 activate, 4 wait for activation
    // (then shown, with the motion scale and the enemy-spec report); then the timed-motion
    // watch of the pooled NPCs, which also ends when the entry is quick-suspended or runs timed
    // while the NPC is in free placement.
    void update(IMissionNpcWorld& world, bool frozen);
    // Finds the field object of the object name, gives it the pool index, the talkable bit and
    // the push bit, and registers the activation with the entry's extra flags; the task id.
    std::int32_t bindFieldObject(IMissionNpcWorld& world);
    void watchTimedMotion(IMissionNpcWorld& world, bool frozen);
    // Interest points, the field object's state, the shown bit, the timed motion, the claimed
    // points, the action cinema and the activation given back.
    void deactivate(IMissionNpcWorld& world);

    // The schedule's current selection, the goal last applied while shown, and what starting
    // its AI kept; the entry name the script record was looked up for.
    AiSelection selection{};
    AiSelection goal{};
    AiStartState ai{};
    FixedName cachedEntryName{};
    NpcCinema* actionCinema = nullptr;  // borrowed from the owner's action pool while held
    FixedName actionCinemaName{};       // the trigger it is attached around
    std::int32_t talkObject = -1;       // the field object last given the talk script
    FixedName talkScriptShown{};        // that talk script
    // Both interest points cleared, the goal forgotten, and a bound NPC bound to its entry again.
    void resetGoal(IMissionNpcWorld& world);
    // The NPC's interest point (second: under "<object name>a"): removed, then for a non-empty
    // name registered with its interest row (missing: reported, registered without one).
    void setInterestPoint(IMissionNpcWorld& world, bool second, const FixedName& name);
    // The goal's effect type (selection bits 10-13): 0 parameter 23 to 0; 1 parameter 24 to 8
    // and 23 to 1; 2 parameter 24 to 6 and 23 to 1; others nothing.
    void applyEffectType(IMissionNpcWorld& world, std::uint32_t aiBits);
    // Wanted with a cinema name and none held: an action cinema of the owner's pool sized 3.0 x
    // 2.0 around the named trigger, given the pool index, attached to the field object. Not
    // wanted: a held cinema goes back.
    void holdActionCinema(IMissionNpcWorld& world, bool wanted, const FixedName& cinema);
    // The entry's cinema (its cinema name, unlocked by bit 12 of the id word, no global block)
    // is called with the NPC's object name and its start name; false when nothing was called.
    bool playEntryCinema(IMissionNpcWorld& world);
    // Without an AI definition false; an enemy AI or a permitted entry (or entry flag bit 20)
    // then needs the limit sheet's first word positive.
    bool isAiPermitted(IMissionNpcWorld& world) const;
    // The development stops hold the NPC's AI as a frozen frame does: the NPC stop every
    // mission NPC, the enemy stop one whose definition is an enemy AI.
    bool isAiStopped() const;
    // A shown NPC's talk pack (its definition's i12RefIndex, or with bit 11 of it the index in
    // the next word's low 11 bits; -2 none) must be loaded; true when there is nothing to load.
    bool isTalkPackLoaded(IMissionNpcWorld& world) const;

    // What the NPC answers the field through its interface: busy (state bit 5 or entry flag
    // 19); the entry's stay-shown flag 18 (also false under the global NPC block); the entry
    // hook's answers for the bound index (without a hook: true; shown once; state bit 7 for
    // hidden); the entry's last 16 bytes ((0, 0, 1, 0) unbound); the definition's spec; the
    // state code (6 busy, else the hook's, 1 without one); the field object's scene handle and
    // id (-1 none).
    bool isBusy() const;
    bool staysShownUnblocked() const;
    bool staysShown() const;
    bool hookAnswer12() const;
    bool hasHookOrShownOnce() const;
    bool isHidden() const;
    Varn::Kiva::Engine::Math::Vector entryTail() const;
    const FixedName& displaySpec() const { return definitionSpec; }
    std::int32_t stateCode() const;
    std::int32_t sceneHandle(IMissionNpcWorld& world) const;
    std::int32_t fieldObjectId() const { return fieldObject >= 0 ? fieldObject : -1; }

private:
    void stepShown(IMissionNpcWorld& world);
    IMissionNpcEntryHook* hook() const;
};

// What an entry tells a mission NPC's can-activate test (through the world).
struct MissionNpcEntryView {
    static constexpr std::uint32_t kTimed = 1u << 16, kStayShown = 1u << 18, kQuickSuspend = 1u << 19;
    bool hasSheets = false;    // the entry's script and schedule sheets are there
    bool hookAllows = true;    // the entry hook's answer for the entry index
    bool staysMatch = true;    // the entry's two 5-bit stay fields are equal
    std::uint32_t flags = 0;
};

// The nearest position to position among the mob list's names (each the bound entry's
// position or, byHome, the home position of that name), starting from the origin: only a
// strictly closer candidate replaces the best. A missing list is reported and gives the origin.
void nearestMobListPosition(IMissionNpcWorld& world, const FixedName& list, const float position[3], bool byHome,
                            float out[3]);
// The position a "KeepPosition" behaviour keeps: "n..." the nearest entry of that mob list,
// "p..." its nearest home position, another non-empty name reported (origin); an empty name
// the home position of the record's second name (kinds 1, 5, 11, 15, 21, 25, 31, 35), third
// (4, 6, 14, 16) or first; no home position the origin.
void keepPosition(IMissionNpcWorld& world, const FixedName& keepName, std::int32_t kind, const FixedName names[3],
                  const float position[3], float out[3]);

// The columns of an NPC definition ("r_npc_def") that binding reads.
struct NpcDefinition {
    FixedName specId{};
    std::int32_t index = 0;        // u11Index
    std::int32_t battleId = 0;     // iBattleId; 0 none
    std::int32_t battleGroup = 0;  // i11IsBattleGroup; positive: a group
    bool canDead = true;           // u1CanDead
    bool disablePush = false, encountNoneMove = false, mob = false, ignoreAabb = false, monster = false,
         coexistEnemy = false, viewCheck = false, targetAll = false, stayEnemy = false;
    std::uint32_t targetBlock = 0;  // u10TargetBlock; 0 none
    FixedName nameText{};           // sNameTextLabel: the text of the name shown over it
    bool defaultShowName = false;   // u1DefaultShowName: its name plate shows from the start
    bool isShop = false;            // u1IsShop
};
// The definition held by a packed "r_npc_def" row; false for a row too short for its columns.
bool readNpcDefinition(const std::uint8_t* row, NpcDefinition* out);

struct MissionNpcList {
    MissionNpc* head = nullptr;
    MissionNpc* tail = nullptr;
    std::int32_t count = 0;
};

struct NpcCinema;
struct GroupFactor;

// A mob NPC: list links, its pool index and the mob-list spec it was given (-1 none), with the
// base NPC's spec, flags and slot. While on the active list its step machine chooses a place,
// walks there, binds its field object and may start a group conversation; the manager's
// shown bit (bit 3) says it is on the active list.
struct MobNpc : BaseNpc {
    MobNpc* next = nullptr;
    MobNpc* prev = nullptr;
    std::int32_t index = -1;
    std::int32_t spec = -1;
    std::uint32_t altBit = 0;            // bit 30 of the spec record's word 10
    NpcCinema* cinema = nullptr;         // the borrowed action cinema; null none
    FixedName charaRecord{};             // the borrowed database character record; empty none
    FixedName secondPoint{};
    bool talkable = false;

    // Bit 0 of the spec record's word 10 bit 30 while a spec is bound; the value kept.
    std::uint32_t syncAltBit();
    // The base activation (kind 1), then the talkable choice: option bit 8 or one mob in 30
    // borrows a character record and is talkable when it got one.
    std::int32_t activate(IMissionNpcWorld& world);
    // The record, the cinema and the claimed point given back, then the base deactivation.
    void deactivate(MissionNpcManager& manager, IMissionNpcWorld& world);
    void update(MissionNpcManager& manager, IMissionNpcWorld& world, bool frozen);
    // 1 while the actor holds the motion of the second point name; else the name is cleared, 0.
    std::int32_t stateCode(IMissionNpcWorld& world);

private:
    void chooseDestination(IMissionNpcWorld& world);
    void finishActivation(MissionNpcManager& manager, IMissionNpcWorld& world);
    void startGroupTalk(MissionNpcManager& manager, IMissionNpcWorld& world);
};
struct MobNpcList {
    MobNpc* head = nullptr;
    MobNpc* tail = nullptr;
    std::int32_t count = 0;
};

struct DropItem;
struct NpcDefinition;

// An object-definition (ObjDef) entry as set-up reads it: the row index, its look number,
// spec name, 3-bit kind, row name, style schedule record (null none) and default style.
struct ObjectDefinition {
    std::int32_t row = 0;
    std::int32_t look = 0;
    FixedName spec{}, rowName{}, defaultStyle{};
    std::int32_t kind = 0;
    const std::uint8_t* styleSchedule = nullptr;
};

// The size of an object's cinema from its style row: box or cylinder, the two sizes (a first
// of 0 counts 3.0; a second of 0 counts 2.0 for a cylinder, 3.0 for a box) and the four size
// bytes (first units, tenths, second units, tenths) the borrowed cinema caches.
struct ObjectCinemaSize {
    bool box = false;
    float first = 3.0f, second = 2.0f;
    std::uint8_t bytes[4] = {};
};

// An object NPC: list links, its pool index and the field-object name it was set up as (name),
// with the base NPC's spec, flags and slot; the object word holds the object-definition row
// (bits 0-15), suspend mode (16-18), kind (19-21), quick suspend (22), the box bits of its
// action (23) and call-back (24) cinemas, the look number (25-29) and bit 30 for spec "f801".
struct ObjectNpc : BaseNpc {
    static constexpr std::uint32_t kRowMask = 0xffffu, kSuspendShift = 16, kKindShift = 19,
                                   kQuickSuspend = 1u << 22, kActionBox = 1u << 23, kCallBackBox = 1u << 24,
                                   kLookShift = 25, kF801 = 1u << 30;
    static constexpr std::int32_t kPoseMotion = 37376, kEntryMotion = 37380;
    ObjectNpc* next = nullptr;
    ObjectNpc* prev = nullptr;
    std::int32_t index = -1;
    FixedName name{};
    FixedName appliedName{};
    bool placed = false;             // set up from a placement record
    DropItem* lostItem = nullptr;    // or from a lost item; never both
    std::uint32_t objectWord = 0;
    NpcCinema* actionCinema = nullptr;
    NpcCinema* treasureCinema = nullptr;
    NpcCinema* callBackCinema = nullptr;
    FixedName interestNames[2] = {};
    std::int32_t motionKind = 0;     // the style's motion kind 1-4; 0 none

    std::int32_t suspendMode() const { return std::int32_t((objectWord >> kSuspendShift) & 7u); }
    std::int32_t kind() const { return std::int32_t((objectWord >> kKindShift) & 7u); }
    std::int32_t look() const { return std::int32_t((objectWord >> kLookShift) & 31u); }
    // Busy: flag bit 10, else the quick-suspend bit of the object word.
    bool isBusy() const { return (flags & kModeA) != 0 || (objectWord & kQuickSuspend) != 0; }

    // The spec name of a definition's look number: "%s%02d" when non-zero (cut to fit).
    static FixedName lookSpecName(const FixedName& spec, std::int32_t look);
    // Actor parameter 24 of the pose for suspend mode, spec and style pose (current: the value
    // it has, kept where the rule leaves it); lost-item flags 0x10000 and 0x20000 for "f800".
    static std::int32_t poseParameter24(std::int32_t suspendMode, const FixedName& spec, std::uint32_t pose,
                                        std::uint32_t itemFlags, std::int32_t current);
    // Whether a lifetime of hours:minutes started at start is over at now (strictly more
    // whole minutes of world time have passed).
    static bool isLifetimeOver(std::uint32_t hours, std::uint32_t minutes, std::int64_t startTicks,
                               std::int64_t nowTicks);
    static ObjectCinemaSize cinemaSize(const std::uint8_t* styleRow, bool callBack);

    // Block, placement, retire, the displaced lost item (reported, retired), the look number,
    // the kinds with a running timer, then the spec and a suspend mode other than 1.
    bool canActivate(const MissionNpcManager& manager, IMissionNpcWorld& world);
    // Binds the field object with kind 2, sets its flag 20 and, when the style schedule says so,
    // its talkable bit; registers the item listener and the activation.
    std::int32_t activate(IMissionNpcWorld& world);
    // Listener, cinemas (to their box or cylinder pool) and interest points given back, then
    // the base deactivation and the shown bit cleared.
    void deactivate(MissionNpcManager& manager, IMissionNpcWorld& world);
    // States 1-4: placed, activated, shown with its entry motion; the timed-motion watch.
    void update(IMissionNpcWorld& world, bool frozen);
    // The first step of the style refresh: a running lifetime of kind 1, 3 or 4 that is over
    // stops the row's timer, and a kind-4 object becomes "fsh_destruction" with that style
    // schedule. True when it changed name.
    bool refreshLifetime(IMissionNpcWorld& world);
    FixedName rowName{};             // the cached object-definition row name
    const std::uint8_t* styleSchedule = nullptr;  // the row's style schedule record; null none
    FixedName styleName{}, scriptArg{};           // of the current window
    const std::uint8_t* styleRow = nullptr;       // the "FaObjStyle" row of the style name

    // Set-up under a name: the lost item forgotten, "A-ObjectNpc" logged, the field object and
    // database entry renamed; with an object definition its row, look number, spec ("%s%02d"
    // with the look, bit 30 for "f801"), kind, style schedule and row name, interest names
    // emptied and, without a schedule, the default style; without one the report and the row,
    // style and mode bits cleared. Then the script hook and the style's schedule window. False
    // without a definition.
    bool setUp(IMissionNpcWorld& world, const FixedName& newName);
    // The same for a lost item, named "pm_faoF99_100%d" of its slot; the row's timer stops and
    // the suspend and quick-suspend bits are cleared.
    bool placeLostItem(IMissionNpcWorld& world, DropItem* node);
    // Placement and lost item forgotten; a renamed object logged "D-ObjectNpc" and renamed back
    // to its applied name; flag bits 0-5, 7, 8 and 11 and the tasks cleared.
    void reset(IMissionNpcWorld& world);
    // Both interest points removed, then set up again by name or as the lost item.
    void rebind(MissionNpcManager& manager, IMissionNpcWorld& world);
    // Row 0 is reported; then the schedule's check script, unless the row is under an operation
    // or scripts are blocked, is called on the class of the object name with the argument.
    void runScriptHook(IMissionNpcWorld& world);
    // Whether no field object has the name ("ObjectNpc IsReady OK/sReady NG [%s]"), and the same
    // for the lost-item name of a slot ("ObjectNpc-drop ...").
    static bool isObjectNameFree(IMissionNpcWorld& world, const FixedName& name);
    static bool isLostItemNameFree(IMissionNpcWorld& world, std::int32_t slot);
    // The style schedule's current window (or its default columns) gives the suspend mode, the
    // quick-suspend bit, the style and the script argument; a new style takes its "FaObjStyle"
    // row (missing: reported), and a shown NPC plays its pose motion.
    void refreshStyleWindow(IMissionNpcWorld& world);
    // The style refresh of every frame: the look number, the lifetime, a renamed row's style
    // schedule, the schedule window, and while shown the
    // style row's features: the sound emitter (borrowed, replaced on a new id, placed at the
    // NPC), the treasure cinema for "_sys_treasure", "_sys_drop_item" and "_sys_drop2_item",
    // else the action cinema or box (swapped when the box bit changes) with the interaction
    // value of a talkable object, the call-back cinema or box, each sized when its size bytes
    // change, and both interest points when their names change. Suspend mode 1 drops the cinema
    // and call-back names; a feature without its name is given back.
    void refreshStyle(MissionNpcManager& manager, IMissionNpcWorld& world);
    // While hidden, a changed look number of the row takes its spec again once the field
    // object has no live scene object.
    void followLook(IMissionNpcWorld& world);
    FixedName baseSpec{};            // the definition's spec name before the look number
    std::int32_t soundEmitter = -1;  // the borrowed NPC sound emitter; -1 none
    std::int32_t soundId = 0;
    float interaction = 0.0f;        // the interaction value last set on the actor
};
struct ObjectNpcList {
    ObjectNpc* head = nullptr;
    ObjectNpc* tail = nullptr;
    std::int32_t count = 0;
};

// A trigger instance of the layout that an NPC borrows while shown. The four size bytes cache
// the trigger's size (255 in all four: not sized yet).
struct NpcCinema {
    NpcCinema* next = nullptr;
    NpcCinema* prev = nullptr;
    std::uint8_t size[4] = {255, 255, 255, 255};
    bool inUse = false;
    FixedName instance{};
};
struct NpcCinemaList {
    NpcCinema* head = nullptr;
    NpcCinema* tail = nullptr;
    std::int32_t count = 0;
};
enum class NpcCinemaKind : std::int32_t { Action, ActionBox, Treasure, CallBack, CallBackBox, Count };

// A script's operation or marker: a name on the operation or the marker list.
struct OperationItem {
    OperationItem* next = nullptr;
    OperationItem* prev = nullptr;
    FixedName name{};
};
struct OperationList {
    OperationItem* head = nullptr;
    OperationItem* tail = nullptr;
    std::int32_t count = 0;
};

// An item the player dropped, shown by an object NPC: its first vector, name and position, and
// the two flags that choose its marker's w.
struct LostItem {
    Varn::Kiva::Engine::Math::Vector first{};
    FixedName name{};
    Varn::Kiva::Engine::Math::Vector position{};
    bool firstFlag = false;
    bool secondFlag = false;
};
// A node of the lost-item pool: the slot word holds the slot number (bits 0-15, 0 to 4) and the
// item's two flags (bits 16 and 17).
struct DropItem {
    static constexpr std::uint32_t kFirstFlag = 1u << 16, kSecondFlag = 1u << 17, kSlotMask = 0xffff;
    DropItem* next = nullptr;
    DropItem* prev = nullptr;
    std::uint32_t timer = 0;
    std::uint32_t slotWord = 0;
    Varn::Kiva::Engine::Math::Vector first{};
    FixedName name{};
    Varn::Kiva::Engine::Math::Vector position{};
    std::int32_t slot() const { return std::int32_t(slotWord & kSlotMask); }
};
struct DropItemList {
    DropItem* head = nullptr;
    DropItem* tail = nullptr;
    std::int32_t count = 0;
};

// A map interest point the manager registered: its name and the scene data sheet's interest
// slot it references (-1 none).
struct NpcInterest {
    NpcInterest* next = nullptr;
    NpcInterest* prev = nullptr;
    FixedName name{};
    std::int32_t slot = -1;
};
struct NpcInterestList {
    NpcInterest* head = nullptr;
    NpcInterest* tail = nullptr;
    std::int32_t count = 0;
};

class IMissionNpcWorld;
// An entry no NPC is bound to, evaluated: its selection now (without an NPC) and its placement;
// then the schedule's check script, unless the entry is under an operation (bit 12 of its id
// word) or scripts are blocked, called as a static method of "en_npc_%04d" (entry number +
// 1001) with the selected AI's name.
void evaluateNpcEntry(IMissionNpcWorld& world, scene::DatasheetElementNpcDef& entry);
// The entry's placement between its kept position and the home position of its position record
// (see choosePlacement): the record is the AI definition of the selected AI's name, whose first
// column names its start position and whose word 12 begins with its start position type. The
// entry keeps the one chosen and its placement mode.
void applyEntryPlacement(IMissionNpcWorld& world, scene::DatasheetElementNpcDef& entry, const FixedName& aiName);

// The kinds of name an NPC's schedule and AI rows hold that the world looks up.
enum class NpcRowName { Point, Interest, Script, Talk };

// What an entry's schedule row and the AI rows it names lack, with the row: "AI \"x\" of
// npcai002 names the point \"y\"" and the like; empty when all is there or the entry has no
// schedule. The schedule names its AIs (base and four windows, rows of the entry's AI sheet),
// its talk and its check script (a method of the entry's class "en_npc_" and index + 1001);
// each AI its start, goal and keep places (and its target for types 4, 6, 14 and 16), two
// interests, its script and its next AI.
std::string missingRowName(IMissionNpcWorld& world, const scene::DatasheetElementNpcDef& entry);

// What the population reads and calls outside itself. Positions are x, y, z.
class IMissionNpcWorld {
public:
    virtual ~IMissionNpcWorld() = default;
    virtual bool isOpenField() = 0;  // the game's field mode is 100
    virtual std::int32_t mainArea() = 0;  // the player's "MainArea" value
    virtual bool isPopulationSteady() = 0;
    virtual void playerPosition(float out[3]) = 0;
    virtual void requestAiData(std::int32_t id) = 0;
    virtual void releaseAiData(std::int32_t id) = 0;
    virtual bool isObjectNameUsed(const FixedName& name) = 0;    // a field object of that name exists
    virtual bool hasLiveSceneObject(const FixedName& name) = 0;  // the field object still has a scene object
    virtual bool isScriptTaskValid(std::int32_t id) = 0;
    virtual bool isCutsceneRunning() = 0;
    virtual bool isHidden(const MissionNpc& npc) = 0;  // the NPC's hidden-state query
    // Plays "m_rep_load" at the position; the effect handle or -1.
    virtual std::int32_t showPlaceholder(const float position[3]) = 0;
    virtual void releasePlaceholder(std::int32_t handle) = 0;
    virtual void evaluateNpcEntry(scene::DatasheetElementNpcDef& entry) { ai::evaluateNpcEntry(*this, entry); }
    // The mission NPC's own step, can-activate test, start and deactivation unless overridden.
    virtual void updateMissionNpc(MissionNpc& npc, bool frozen) { npc.update(*this, frozen); }
    virtual void playEntryCinema(MissionNpc& npc) { npc.playEntryCinema(*this); }
    virtual bool canActivate(const MissionNpc& npc) { return npc.canActivate(*this); }
    // Whether the field holds what an NPC's row names: a home position, an interest row, the
    // method name of the class cls, a talk; true for a world that cannot tell.
    virtual bool holdsRowName(NpcRowName /*kind*/, const FixedName& /*cls*/, const FixedName& /*name*/) {
        return true;
    }
    virtual void startMissionNpc(MissionNpc& npc) { npc.start(*this); }
    virtual void deactivateMissionNpc(MissionNpc& npc) { npc.deactivate(*this); }
    // The AI word and number word of the chara spec row of the NPC's name; false without a row.
    virtual bool charaSpecWords(const MissionNpc& npc, std::uint32_t* aiWord, std::uint32_t* numberWord) = 0;
    virtual bool isTalkPackLoaded(const MissionNpc& npc) { return npc.isTalkPackLoaded(*this); }
    // Whether the pack loader holds the talk pack of that index (nothing without a loader).
    virtual bool isTalkPackIndexLoaded(std::int32_t /*index*/) { return false; }
    virtual std::int32_t mobAreaValue() = 0;  // the player's "MobNpc" value
    // The mob-list sheet's record of that name, or null.
    virtual const std::uint8_t* findMobList(const FixedName& name) = 0;
    // The number of shown mob NPCs, for the sound layer's crowd level.
    virtual void setCrowdCount(std::int32_t count) = 0;
    // Scene flag 8 of the scene object of that name, through scene commands 169 and 170.
    virtual void setSceneObjectFlag8(const FixedName& name, bool on) = 0;
    // A mob NPC's own slots, whose behaviour belongs to the NPC classes: init and reset, whether
    // it may be shown, its start and stop, its frame, and the mob-list spec it takes.
    virtual void initMob(MobNpc& /*mob*/) {}
    virtual void resetMob(MobNpc& /*mob*/) {}
    virtual bool canActivateMob(const MobNpc& /*mob*/) { return true; }
    virtual void startMob(MobNpc& /*mob*/) {}
    virtual void deactivateMob(MobNpc& /*mob*/) {}
    virtual void updateMob(MobNpc& /*mob*/, bool /*frozen*/) {}
    virtual void setMobSpec(MobNpc& /*mob*/, const std::uint8_t* /*list*/, std::int32_t /*spec*/) {}
    // The background loader's current set name, and the object-set record of a background from
    // the current scene pack's object list (resident set true when the pack has no such sheet
    // and the resident one answered); null when no record has that name.
    virtual FixedName backgroundName() { return FixedName{}; }
    virtual const std::uint8_t* findObjectSet(const FixedName& /*background*/, bool* resident) {
        *resident = false;
        return nullptr;
    }
    // An object NPC's own slots, as a mob's, with its set-up from the object definition of a
    // name (false when there is none) and its script hook.
    virtual void initObject(ObjectNpc& /*npc*/) {}
    virtual void resetObject(ObjectNpc& npc) { npc.reset(*this); }
    virtual bool canActivateObject(const ObjectNpc& /*npc*/) { return true; }
    virtual void startObject(ObjectNpc& /*npc*/) {}
    virtual void deactivateObject(ObjectNpc& /*npc*/) {}
    virtual void updateObject(ObjectNpc& /*npc*/, bool /*frozen*/) {}
    virtual bool setUpObject(ObjectNpc& npc, const FixedName& name) { return npc.setUp(*this, name); }
    virtual void objectScriptHook(ObjectNpc& npc) { npc.runScriptHook(*this); }
    // Whether an item of that name may be dropped now: false while the database is in script
    // mode B or when the scene data sheet does not know the name. Without an answer, false.
    virtual bool mayDropItem(const FixedName& /*name*/) { return false; }
    // Map interest points: the interest row of a name (null: none), the AI factor manager's
    // point under a name, and the scene data sheet's reference on an interest slot (0-63).
    virtual const std::uint8_t* findInterestRow(const FixedName& /*name*/) { return nullptr; }
    virtual void addMapInterestPoint(const FixedName& /*name*/, const std::uint8_t* /*row*/) {}
    virtual void removeInterestPoint(const FixedName& /*name*/) {}
    virtual void addInterestPoint(const FixedName& /*key*/, const std::uint8_t* /*row*/) {}
    virtual void referenceInterestSlot(std::int32_t /*slot*/) {}
    virtual void releaseInterestSlot(std::int32_t /*slot*/) {}

    // What the NPC classes ask of the field. Without an answer: no player object, no spec
    // sheet or spec, no field object (-1), no point, no path, no record, not in view.
    virtual bool hasPlayerObject() { return false; }
    virtual bool hasSpecSheet() { return false; }
    virtual const std::uint8_t* findCharaSpec(const FixedName& /*name*/) { return nullptr; }
    // The part record of the spec for sub-sheet k (0-7: sub-sheets 4-9, 18, 19); null unnamed.
    virtual const std::uint8_t* findSpecPart(const std::uint8_t* /*spec*/, std::int32_t /*k*/) { return nullptr; }
    // The walk kind of the spec (bits 8-12 of its walk word).
    virtual std::int32_t specWalkKind(const std::uint8_t* /*spec*/) { return 0; }
    // A draw below n (n > 0).
    virtual std::uint32_t randomBelow(std::uint32_t n);
    virtual std::uint32_t optionFlags() { return 0; }
    virtual bool isWorldClockHeld() { return false; }
    virtual bool isAlwaysShown() { return false; }
    virtual std::int32_t sceneHandleOf(std::int32_t /*slot*/) { return -1; }
    virtual bool isActorInView(std::int32_t /*handle*/) { return false; }
    virtual std::int32_t actorActionState(std::int32_t /*handle*/) { return -1; }
    virtual float actorMotionTime(std::int32_t /*handle*/) { return 0.0f; }
    // Through the scene API (the riding chain's chara kind; command 212 with 1, 0.0, 0.26693362).
    virtual std::int32_t actorCharaKind(std::int32_t handle);
    virtual void postMotionCommand(std::int32_t handle);
    virtual std::int32_t findFieldObjectSlot(const FixedName& /*name*/) { return -1; }
    virtual void setFieldObjectState(std::int32_t /*slot*/, std::int32_t /*word*/) {}
    virtual void setFieldObjectTalkable(std::int32_t /*slot*/, bool /*on*/) {}
    virtual void clearFieldObjectFlag20(std::int32_t /*slot*/) {}
    virtual std::uint32_t fieldObjectClassWord(std::int32_t /*slot*/) { return 0; }
    virtual bool fieldObjectMatrix(std::int32_t /*slot*/, Varn::Kiva::Engine::Math::Matrix44* /*out*/) { return false; }
    // Registers the activation with the scene data sheet; the task id or -1.
    virtual std::int32_t registerActivation(const FixedName& /*name*/) { return -1; }
    virtual void endScriptTask(std::int32_t /*id*/) {}
    virtual bool acquireCharaRecord(FixedName* /*id*/) { return false; }
    virtual void releaseCharaRecord(const FixedName& /*id*/) {}
    // A destination point within radius of the position in the mode (2 unreserved, 0 or 1 by
    // the alternate bit reserved, 4): its name and matrix; false when none.
    virtual bool findDestinationPoint(const float /*around*/[3], float /*radius*/, std::int32_t /*mode*/,
                                      FixedName* /*point*/, Varn::Kiva::Engine::Math::Matrix44* /*matrix*/) {
        return false;
    }
    virtual void occupyPoint(const FixedName& /*point*/, std::int32_t /*mode*/) {}
    virtual void releasePoint(const FixedName& /*point*/) {}
    virtual void requestPathSearch(const std::uint32_t /*key*/[4], const float /*from*/[3], float /*length*/,
                                   bool /*mayWalk*/, bool /*flag*/) {}
    // True once the search under the key finished; reached and end say where it ended.
    virtual bool pathSearchResult(const std::uint32_t /*key*/[4], bool* /*reached*/, float /*end*/[3]) { return false; }
    // Sizes the trigger instance as a cylinder, writes the state word and attaches it.
    virtual void attachCylinderCinema(std::int32_t /*slot*/, const FixedName& /*instance*/, std::int32_t /*stateWord*/,
                                      float /*radius*/, float /*height*/) {}
    virtual void addGroupFactor(GroupFactor& /*factor*/) {}
    // Object NPCs: the object-definition row's look number and whether its or the lost item's
    // timer runs; the style schedule's talkable bit; the spec's item-listener bit; the
    // listener and interest registrations; a motion played on the actor; the placement matrix.
    virtual std::int32_t objectRowLook(std::int32_t /*row*/) { return 0; }
    // The NPC definition row of a name; false without one.
    virtual bool findNpcDefinition(const FixedName& /*name*/, NpcDefinition* /*out*/) { return false; }
    // Mission NPC behaviours: a candidate position of a mob-list name (the bound entry's or,
    // byHome, the home position), a home position, the AI's acceptance of the NPC, points by
    // name and command 55 with the named object's layout instance.
    virtual bool mobListCandidate(const FixedName& /*name*/, bool /*byHome*/, float /*out*/[3]) { return false; }
    virtual bool homePosition(const FixedName& /*name*/, float /*out*/[3]) { return false; }
    virtual bool aiAcceptsNpc(const MissionNpc& /*npc*/) { return true; }
    virtual bool claimPoint(const FixedName& /*point*/) { return false; }
    virtual bool pointExists(const FixedName& /*point*/) { return false; }
    virtual void postObjectCommand55(const FixedName& /*object*/) {}
    // An object-definition row's running lifetime (hours, minutes, start in world-time ticks);
    // false while no timer runs. Stopping it, the world time now, and a style schedule taken.
    virtual bool objectLifetime(std::int32_t /*row*/, std::uint32_t* /*hours*/, std::uint32_t* /*minutes*/,
                                std::int64_t* /*startTicks*/) {
        return false;
    }
    virtual void stopObjectTimer(std::int32_t /*row*/) {}
    virtual std::int64_t worldTimeTicks() { return 0; }
    virtual void takeStyleSchedule(ObjectNpc& /*npc*/, const FixedName& /*name*/) {}
    virtual bool isObjectTimerRunning(std::int32_t /*row*/, const DropItem* /*item*/) { return false; }
    virtual bool isObjectTalkable(std::int32_t /*row*/) { return false; }
    virtual bool specHasItemListener(const std::uint8_t* /*spec*/) { return false; }
    virtual void setFieldObjectFlag20(std::int32_t /*slot*/, bool /*on*/) {}
    virtual void setItemListener(std::int32_t /*slot*/, bool /*on*/) {}
    virtual std::int32_t registerObjectActivation(const FixedName& /*name*/, bool /*bit28*/) { return -1; }
    virtual void unregisterActivation(const FixedName& /*name*/) {}
    virtual void playActorMotion(std::int32_t /*handle*/, std::int32_t /*motion*/) {}
    // Mission NPCs: the entry's view (false: no entry data), whether the background loader has
    // the map set of a target block, whether the world clock fast-forwards, script task ids
    // (-1 none), renames and refreshes in the field, the database character's spec, the show
    // motion command (212 with 1, 0.0, 0.3), actor parameters, command 272, the spec's base and
    // spread bytes, the entry's chara row kind, its placement mode and stored placement, and the
    // activation registered with extra flags.
    virtual bool missionEntryView(const MissionNpc& /*npc*/, MissionNpcEntryView* /*out*/) { return false; }
    virtual bool hasTargetBlockMapSet(std::uint32_t /*block*/) { return false; }
    virtual bool isWorldClockFastForwarding() { return false; }
    virtual std::int32_t issueScriptTask() { return -1; }
    virtual void renameNpcObject(const MissionNpc& /*npc*/, const FixedName& /*name*/) {}
    virtual void refreshFieldObject(const FixedName& /*name*/) {}
    virtual void setCharaSpec(const MissionNpc& /*npc*/, const FixedName& /*spec*/) {}
    virtual void postShowCommand(std::int32_t /*handle*/) {}
    virtual void setActorParameter(std::int32_t /*handle*/, std::int32_t /*id*/, std::int32_t /*value*/) {}
    virtual void postScaleCommand(std::int32_t /*handle*/, float /*scale*/) {}
    virtual bool specScaleBytes(const std::uint8_t* /*spec*/, std::int32_t* /*base*/, std::int32_t* /*spread*/) {
        return false;
    }
    virtual std::int32_t entryCharaRowKind(const MissionNpc& /*npc*/) { return 0; }
    virtual void setEntryPlacementMode(const scene::DatasheetElementNpcDef& /*entry*/, std::int32_t /*mode*/) {}
    virtual void storeEntryPlacement(const MissionNpc& /*npc*/, const float /*position*/[3]) {}
    virtual void clearFieldObjectClassBit7(std::int32_t /*slot*/) {}
    virtual std::int32_t registerMissionActivation(const FixedName& /*name*/, std::uint32_t /*extraFlags*/) {
        return -1;
    }
    virtual bool placementMatrix(const ObjectNpc& /*npc*/, Varn::Kiva::Engine::Math::Matrix44* /*out*/) { return false; }

    // A mission NPC's AI: the entry's placement mode byte, the hook's hold on its placement, the
    // record of a name in its position sheet, the timed mode's hour limit (0 none), the world
    // clock's minutes this frame, the field AI's answers and goals for a goal handle, object
    // ids and layout instances (-1 none), the item listener wish, the scene object's always-move
    // and no-push switches, home matrices, command 212 and the warp of the actor.
    virtual std::int32_t entryPlacementMode(const scene::DatasheetElementNpcDef& /*entry*/) { return 0; }
    virtual bool placementHeld(const scene::DatasheetElementNpcDef& /*entry*/) { return false; }
    virtual const std::uint8_t* positionRecord(const scene::DatasheetElementNpcDef& /*entry*/, const FixedName& /*name*/) {
        return nullptr;
    }
    virtual std::uint32_t timedLimitHours(const scene::DatasheetElementNpcDef& /*entry*/) { return 0; }
    virtual float worldClockElapsedMinutes() { return 0.0f; }
    virtual std::int32_t fieldObjectAiState(std::int32_t /*slot*/) { return -1; }
    virtual bool queryAiGoal(const MissionNpc& /*npc*/, std::uint32_t /*handle*/) { return false; }
    virtual bool aiAcceptsHandle(const MissionNpc& /*npc*/, std::uint32_t /*handle*/) { return false; }
    virtual std::uint32_t addAiGoal(const MissionNpc& /*npc*/, const AiGoalRequest& /*goal*/) { return 0; }
    virtual std::int32_t findObjectId(const FixedName& /*name*/) { return -1; }
    virtual std::int32_t objectLayoutInstance(std::int32_t /*object*/) { return -1; }
    virtual bool wantsItemListener(const MissionNpc& /*npc*/) { return false; }
    virtual void setAlwaysMove(std::int32_t /*handle*/, bool /*on*/) {}
    virtual void setObjectFlag51(std::int32_t /*handle*/, bool /*on*/) {}
    virtual bool homeMatrix(const FixedName& /*name*/, Varn::Kiva::Engine::Math::Matrix44* /*out*/) { return false; }
    virtual void postCommand212(std::int32_t /*handle*/, std::int32_t /*mode*/, float /*a*/, float /*b*/) {}
    virtual void warpActor(std::int32_t /*handle*/, const Varn::Kiva::Engine::Math::Matrix44& /*matrix*/) {}
    // The entry's behaviour record (kind, three names); false without one.
    virtual bool entryBehaviour(const MissionNpc& /*npc*/, std::int32_t* /*kind*/, FixedName /*names*/[3]) {
        return false;
    }
    virtual void detachCinema(std::int32_t /*slot*/, const FixedName& /*instance*/) {}
    // A shown NPC's field object takes the talk script of its schedule as its talk name (what
    // the heroine's talk with it plays; empty: no talk).
    virtual void setObjectTalkScript(std::int32_t /*slot*/, const FixedName& /*talkScript*/) {}
    // A pooled NPC's database character takes a spec; the scene data sheet hears that the NPC
    // of a kind and index word left.
    virtual void setObjectCharaSpec(const FixedName& /*object*/, const FixedName& /*spec*/) {}
    virtual void notifyNpcLeft(std::int32_t /*word*/) {}
    virtual bool hasActorMotion(std::int32_t /*handle*/, const FixedName& /*motion*/) { return false; }
    // Object NPCs: the object definition of a name (false none), a "FaObjStyle" row (null
    // none), a field object's and database entry's rename, an object row under an operation.
    virtual bool findObjectDefinition(const FixedName& /*name*/, ObjectDefinition* /*out*/) { return false; }
    virtual const std::uint8_t* findStyleRow(const FixedName& /*style*/) { return nullptr; }
    virtual void renameFieldObject(const FixedName& /*from*/, const FixedName& /*to*/) {}
    virtual bool isObjectRowUnderOperation(std::int32_t /*row*/) { return false; }
    // The name an object-definition row has now (empty: unknown).
    virtual FixedName objectRowName(std::int32_t /*row*/) { return FixedName{}; }
    // The field NPC sound pool (a node for sound id 1-31 and its owner, -1 none), a borrowed
    // cinema attached to a field object and sized (a box is first x 2.0 x second), and the
    // actor's interaction value.
    virtual std::int32_t acquireNpcSoundEmitter(std::int32_t /*id*/, const void* /*owner*/) { return -1; }
    virtual void releaseNpcSoundEmitter(std::int32_t /*node*/) {}
    virtual void placeNpcSoundEmitter(std::int32_t /*node*/, const float /*position*/[3]) {}
    virtual void attachCinema(std::int32_t /*slot*/, const FixedName& /*instance*/) {}
    virtual void sizeCinema(const FixedName& /*instance*/, bool /*box*/, float /*first*/, float /*second*/) {}
    virtual void setActorInteraction(std::int32_t /*handle*/, float /*value*/) {}
    // The entry's cinema record: its cinema name and the start name kept with it; false
    // without a record.
    virtual bool entryCinema(const MissionNpc& /*npc*/, FixedName* /*cinema*/, FixedName* /*start*/) { return false; }
    // Calls the cinema's script entry point with the NPC's object name and the start name while
    // the cinema controller holds its script-call flag.
    virtual void callCinemaScript(const FixedName& /*cinema*/, const FixedName& /*npc*/, const FixedName& /*start*/) {}
    // Whether the field AI permits the entry index, and the limit sheet's first word (false
    // without a limit sheet).
    virtual bool isEntryAiPermitted(std::int32_t /*entryIndex*/) { return false; }
    virtual bool limitSheetFirstWord(const MissionNpc& /*npc*/, std::int32_t* /*word*/) { return false; }
    // An entry's static script: whether scripts are blocked now, and the call of the method on
    // the class with one name argument while the cinema controller holds its script-call flag.
    virtual bool areScriptsBlocked() { return false; }
    virtual void callEntryScript(const FixedName& /*cls*/, const FixedName& /*method*/, const FixedName& /*argument*/) {}
};

// The AI data id a chara spec row asks for: the low 12 bits of its AI word, 0xffe none, with
// bit 11 set the row's entry number (low 11 bits of its number word); 0 is none.
std::int32_t missionNpcAiDataId(std::uint32_t aiWord, std::uint32_t numberWord);

class MissionNpcManager {
public:
    static constexpr std::int32_t kMissionNpcs = 100;
    static constexpr float kMaxRadius = 250.0f;
    static constexpr float kMinOffset = -150.0f;
    static constexpr float kSpawnMargin = 30.0f;
    static constexpr float kPlaceholderDistance = 40.0f;

    MissionNpcManager() = default;
    MissionNpcManager(const MissionNpcManager&) = delete;
    MissionNpcManager& operator=(const MissionNpcManager&) = delete;

    // Borrows both until detached (null detaches); lists and pools stay as they are.
    void attach(scene::SceneNpcTables* tables, IMissionNpcWorld* world);
    IMissionNpcWorld* world() const { return world_; }
    scene::SceneNpcTables* tables() const { return tables_; }
    // The mission NPC of index (below 100) starts free, registered from the layout instance;
    // false for an index outside the pool.
    bool registerMissionNpc(const FixedName& instance, std::int32_t index);
    // The mob NPC of index (below 20) starts free, reset, registered from the layout instance;
    // false for an index outside the pool or a mob registered already.
    static constexpr std::int32_t kMobNpcs = 20;
    bool registerMobNpc(const FixedName& instance, std::int32_t index);
    // An idle pending mob that may be shown becomes active and starts; a shown mob outside a
    // timed motion leaves the active list, to the free list after a reset when it is retired,
    // else back to pending, and stops. False when nothing happened.
    bool activateMobNpc(std::int32_t index);
    bool deactivateMobNpc(std::int32_t index);
    // Every shown mob stopped (the field's end: their bodies hold the characters' models);
    // the number stopped.
    std::int32_t deactivateAllMobs();
    const MobNpc* mobAt(std::int32_t index) const {
        return index >= 0 && index < kMobNpcs && mobRegistered_[index] ? &mobs_[index] : nullptr;
    }
    MobNpc* mob(std::int32_t index) {
        return index >= 0 && index < kMobNpcs && mobRegistered_[index] ? &mobs_[index] : nullptr;
    }
    const MobNpcList& freeMobs() const { return mobFree_; }
    const MobNpcList& pendingMobs() const { return mobPending_; }
    const MobNpcList& activeMobs() const { return mobActive_; }
    std::int32_t mobSpawnCursor() const { return std::int32_t(mobCursor_); }
    // The 128 object NPCs, registered, shown and stopped as the mobs are.
    static constexpr std::int32_t kObjectNpcs = 128;
    bool registerObjectNpc(const FixedName& instance, std::int32_t index);
    // A map's layout registers its NPCs of each kind (0 mission, 1 mob, 2 object) from number 0:
    // prepareMap starts the numbering again, the pools keeping what they hold (a mission NPC
    // number registered again takes the new instance while it is unbound). layoutNpcCount is the
    // next number of a kind (0 for no kind); registerLayoutNpc registers at number and counts it
    // whether or not the pool takes it (the data sheet stops a folder at its own limits), false
    // when the pool refused it.
    void prepareMap(std::int32_t map);
    std::int32_t layoutNpcCount(std::int32_t kind) const;
    bool registerLayoutNpc(std::int32_t kind, const FixedName& instance, std::int32_t number);
    bool activateObjectNpc(std::int32_t index);
    bool deactivateObjectNpc(std::int32_t index);
    ObjectNpc* object(std::int32_t index) {
        return index >= 0 && index < kObjectNpcs && objectRegistered_[index] ? &objects_[index] : nullptr;
    }
    const ObjectNpcList& freeObjects() const { return objectFree_; }
    const ObjectNpcList& pendingObjects() const { return objectPending_; }
    const ObjectNpcList& activeObjects() const { return objectActive_; }
    // A lost item lying on the ground is picked up by walking over it: the nearest shown one
    // whose place lies within reach of the point (3-D distance), its activation over and not
    // taken yet; null none.
    ObjectNpc* lostItemWithin(const float at[3], float reach);
    // Takes it off the ground: the object retires, so its hide gives its node back.
    static void takeLostItem(ObjectNpc& npc);
    const std::uint8_t* objectSet() const { return objectSet_; }
    // An object-set change: both name lists (128 each at most, descending by sort key, ending at
    // the first empty name; no previous list: every name is new) are merged. A new name joins the
    // spawn order, a kept one only while it was still unspawned; a name gone is retired when it
    // was spawned, else dropped. previous may be null.
    void rebuildObjectOrderNames(const FixedName* previous, const FixedName* next);
    void rebuildObjectOrder(const std::uint8_t* previous, const std::uint8_t* next);
    // The record indexes still to spawn, in order.
    std::int32_t spawnOrderLength() const { return std::int32_t(orderLength_); }
    std::int32_t spawnOrderAt(std::int32_t k) const { return spawnOrder_[k]; }
    const FixedName& backgroundName() const { return background_; }
    const FixedName& previousBackgroundName() const { return previousBackground_; }
    // Every NPC back to free and unbound, every entry dormant, the AI data of the areas released.
    void resetPopulation();
    // Activation by index for the character population manager: an idle pending NPC that may be
    // activated becomes active, its AI data is requested and it starts; a shown NPC outside a
    // timed motion goes back to pending with its AI data released. False when nothing happened.
    bool activateMissionNpc(std::int32_t index);
    bool deactivateMissionNpc(std::int32_t index);
    // The NPC set activated for the field released: every shown mission NPC outside a timed
    // motion is deactivated as above; the number deactivated.
    std::int32_t deactivateAll();
    // The same for the shown object NPCs (the field's population is released); the number.
    std::int32_t deactivateAllObjects();
    // False (reported with the NPC's name) while an active mission NPC's talk pack is loading.
    bool isTalkPackReady();
    std::int32_t registeredMissionNpcs() const { return registered_; }
    // True when the shown mob and mission NPCs number at least 0.8 x the target mob count.
    bool isPopulationFull() const;
    // The current mob area's talk script as a name; empty without a mob area.
    FixedName getMobAreaName() const;
    std::int32_t targetMobCount() const { return std::int32_t(targetMobs_); }
    std::int32_t shownMobBudget() const { return std::int32_t(mobBudget_); }
    const FixedName& mobListName() const { return mobListName_; }
    const FixedName& mobScriptArg() const { return mobScriptArg_; }
    const std::uint8_t* mobList() const { return mobList_; }
    // The per-frame update (see the class comment); frozen is passed to the NPCs' update,
    // skipRoundRobin drops the one-per-frame tick, holdStreaming stops area changes, spawning
    // and retiring (entries are still evaluated and rotated).
    void update(bool frozen, bool skipRoundRobin, bool holdStreaming);

    float spawnRadius() const { return kMaxRadius + radiusOffset_; }
    std::int32_t mainAreaMask() const { return mainAreaMask_; }
    const MissionNpcList& freeNpcs() const { return free_; }
    const MissionNpcList& pendingNpcs() const { return pending_; }
    const MissionNpcList& activeNpcs() const { return active_; }
    // The registered mission NPC of index, or null.
    MissionNpc* npc(std::int32_t index) {
        return index >= 0 && index < kMissionNpcs && registeredBits_[index] ? &npcs_[index] : nullptr;
    }
    // Cinema pools (48, 32, 48, 32, 32). Registration past a pool's size is ignored (false).
    static std::int32_t cinemaCapacity(NpcCinemaKind kind);
    bool registerCinema(NpcCinemaKind kind, const FixedName& instance);
    // The free list's head, moved to the used list and marked unsized; null (reported) when empty.
    NpcCinema* acquireCinema(NpcCinemaKind kind);
    // Back to the free list; null, or a cinema not in use (released twice, or of no pool), is ignored.
    void releaseCinema(NpcCinemaKind kind, NpcCinema* cinema);
    const NpcCinemaList& freeCinemas(NpcCinemaKind kind) const { return cinemas_[std::int32_t(kind)].free; }
    const NpcCinemaList& usedCinemas(NpcCinemaKind kind) const { return cinemas_[std::int32_t(kind)].used; }

    // Operations and markers share one pool of 64; a full pool reports and drops the request.
    static constexpr std::int32_t kOperationItems = 64;
    // "e..." marks the mission-NPC entry of that chara spec name (bit 12 of its id word), "p..."
    // the object definition of that name (bit 1 of its run flag); other names mark nothing.
    bool addOperation(const FixedName& name);
    bool removeOperation(const FixedName& name);
    // Unless keep, every operation is undone and freed; every marker turns its object's flag 8
    // back on and is freed.
    void clearOperations(bool keep);
    bool addMarker(const FixedName& name);
    bool removeMarker(const FixedName& name);
    const OperationList& operations() const { return operations_; }
    const OperationList& markers() const { return markers_; }
    std::int32_t freeOperationItems() const { return freeItems_.count; }

    // The mob budget of a mob NPC's can-activate test, with n active mobs, budget B and target
    // T: none without a budget; a hidden NPC needs n < T and n < B; a shown one, under the strict
    // limit, n <= T and n <= B; a shown one outside it keeps its place.
    static bool mobBudgetAllows(std::int32_t active, std::int32_t budget, std::int32_t target, bool shown,
                                bool strict);
    // The same for this manager's active mobs, budget and target; false while NPCs are blocked.
    bool mobMayActivate(bool shown) const;
    // Set by a script native, cleared by the zone's state change.
    void setStrictMobLimit(bool on) { strictMobLimit_ = on; }
    bool strictMobLimit() const { return strictMobLimit_; }

    // Map interest points: 128 nodes. The two name lists (at most 128 each, in descending
    // sort-key order, ending at the first empty name) are merged: a name only in the previous
    // list has its point removed, its slot released and its node freed; a name only in the next
    // one whose interest row exists gets its point, its slot referenced and a node. A row whose
    // slot index is past the 64 slots is reported and registered without a slot.
    static constexpr std::int32_t kInterestNodes = 128;
    void applyInterestNames(const FixedName* previous, std::int32_t previousCount, const FixedName* next,
                            std::int32_t nextCount);
    // The same from the map's interest-list records (either null: an empty list).
    void applyInterestList(const std::uint8_t* previousRecord, const std::uint8_t* record);
    // An NPC's own interest point (second: the key is the owner's name followed by "a", the name
    // cut to 14 characters first so it never equals the first key): the point under the key is
    // removed, then for a non-empty name added with its interest row (null when the row is
    // missing, reported).
    void setNpcInterestPoint(const FixedName& owner, bool second, const FixedName& name);
    static FixedName interestKey(const FixedName& owner, bool second);
    // Every node back to the free list, its point removed and its slot released.
    void releaseInterests();
    const NpcInterestList& usedInterests() const { return interestUsed_; }
    std::int32_t freeInterests() const { return interestFree_.count; }

    // Lost items: 10 nodes, at most 5 placed, each placed one holding a slot number 0-4.
    static constexpr std::int32_t kDropItems = 10, kPlacedDropItems = 5;
    // A free node takes the item and joins the end of the pending list; false without a world,
    // when the world forbids the drop, or when the pool is full.
    bool queueLostItem(const LostItem& item);
    // The pending head, given the smallest slot number no placed item uses, joins the end of the
    // placed list; null while five are placed or none is pending.
    DropItem* nextLostItem();
    // A placed node back to the free list; a node not on the placed list is ignored.
    void releaseLostItem(DropItem* node);
    // False exactly when an item waits, five are placed and the node is the oldest placed one.
    bool isLostItemKept(const DropItem* node) const;
    // False when a pending or placed item lies within 1.0 of the position.
    bool isDropPositionFree(const Varn::Kiva::Engine::Math::Vector& position) const;
    // Zeroes the three arrays and fills up to 5 markers: pending items newest first, then placed
    // items with timer 0 newest first; first vector, name bytes and position, whose w is 0.0 for
    // the first flag, 2.0 for the second, else 1.0. The number filled.
    std::int32_t getLostItemMarkers(Varn::Kiva::Engine::Math::Vector first[5],
                                    Varn::Kiva::Engine::Math::Vector second[5],
                                    Varn::Kiva::Engine::Math::Vector third[5]) const;
    const DropItemList& pendingLostItems() const { return dropPending_; }
    const DropItemList& placedLostItems() const { return dropPlaced_; }
    const DropItemList& freeLostItems() const { return dropFree_; }

    // The spawn-radius offset lives for the whole run; tests set it back.
    static void setRadiusOffset(float offset) { radiusOffset_ = offset; }

    // The entry, or null when the index is negative or not below the entry count.
    MissionNpcEntry* getEntry(std::int32_t index) {
        return index >= 0 && index < count_ ? &entries_[index] : nullptr;
    }
    std::int32_t entryCount() const { return count_; }
    // Borrows the entries (they outlive the manager's use of them).
    void setEntries(MissionNpcEntry* entries, std::int32_t count) {
        entries_ = entries;
        count_ = entries ? count : 0;
    }

private:
    void adaptRadius();
    void followMainArea(bool holdStreaming);
    void evaluateDormant();
    void evaluateCandidates(bool holdStreaming);
    void stepPending(bool frozen, bool holdStreaming);
    void followMobArea();
    void evaluateInterestSlot();
    float distanceTo(const scene::DatasheetElementNpcDef& entry) const;
    void bind(MissionNpc* npc, scene::DatasheetElementNpcDef* entry);
    void unbind(MissionNpc* npc);

    MissionNpcEntry* entries_ = nullptr;
    std::int32_t count_ = 0;

    scene::SceneNpcTables* tables_ = nullptr;
    IMissionNpcWorld* world_ = nullptr;
    std::int32_t mainAreaMask_ = 0;
    std::uint32_t cursor_ = 0;
    std::int32_t registered_ = 0;
    std::int32_t layoutCounts_[3] = {};
    MissionNpc npcs_[kMissionNpcs];
    bool registeredBits_[kMissionNpcs] = {};
    MissionNpcList pending_, active_, free_;
    float player_[3] = {};
    static float radiusOffset_;
    // Mob state: the mob-area (mob schedule) record, the mob list and its names, the budget.
    const std::uint8_t* mobArea_ = nullptr;
    const std::uint8_t* mobList_ = nullptr;
    FixedName mobListName_{}, mobScriptArg_{};
    std::uint32_t mobCursor_ = 0, mobBudget_ = 0, targetMobs_ = 0;
    MobNpc mobs_[kMobNpcs];
    bool mobRegistered_[kMobNpcs] = {};
    MobNpcList mobFree_, mobPending_, mobActive_;
    void spawnMob();
    void retirePendingMobs();
    ObjectNpc objects_[kObjectNpcs];
    bool objectRegistered_[kObjectNpcs] = {};
    ObjectNpcList objectFree_, objectPending_, objectActive_;
    const std::uint8_t* objectSet_ = nullptr;
    std::uint8_t spawnOrder_[kObjectNpcs] = {};
    std::uint32_t orderLength_ = 0, orderPosition_ = 0;
    FixedName background_{}, previousBackground_{};
    bool followBackground();
    void followObjectSet();
    void spawnObject();
    // Once the spawn order is spent: the next lost item, placed by a free object NPC.
    void spawnLostItem();
    void retireObject(const FixedName& name);
    void stepObjects(bool frozen, bool skipRoundRobin);
    std::int32_t interestCursor_ = 0;  // the next interest slot to evaluate

    void markOperation(const FixedName& name, bool on);
    void markersFrameHook();
    struct CinemaPool {
        NpcCinema* elements = nullptr;
        std::int32_t registered = 0;
        NpcCinemaList free, used;
    };
    NpcCinema actionCinemas_[48], actionCinemaBoxes_[32], treasureCinemas_[48], callBackCinemas_[32],
        callBackCinemaBoxes_[32];
    CinemaPool cinemas_[std::int32_t(NpcCinemaKind::Count)] = {
        {actionCinemas_}, {actionCinemaBoxes_}, {treasureCinemas_}, {callBackCinemas_}, {callBackCinemaBoxes_}};
    OperationItem items_[kOperationItems];
    OperationList freeItems_ = initialItems(), operations_, markers_;
    OperationList initialItems();
    bool strictMobLimit_ = false;
    NpcInterest interestNodes_[kInterestNodes];
    NpcInterestList interestFree_ = initialInterests(), interestUsed_;
    NpcInterestList initialInterests();
    void addInterest(const FixedName& name);
    void removeInterest(const FixedName& name);
    DropItem drops_[kDropItems];
    DropItemList dropFree_ = initialDrops(), dropPending_, dropPlaced_;
    DropItemList initialDrops();
};

}  // namespace vireo::field::ai
