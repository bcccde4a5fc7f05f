// The field API's frame: field object ids (0..563, -1 none) and their lookup by name with the
// two special names ("pc1" the player, "gloon" the mount of the current game cycle), the scene
// handle of an object with the player's markers, the encounter switch thrown on the main
// thread, and the field start-up step. The API keeps no state and takes no lock: each function
// reads the field's singletons and answers its default while one is absent.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/field/FieldInterface.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field::api {

// The object id of a whole 16-byte name: "pc1" is the player's id (-1 without a player, never
// a table lookup); "gloon" is looked up as "en_npc_1999" past the first game cycle, else
// "en_npc_1998"; -1 for an unknown name.
std::int32_t FindObjectIdByName(const FixedName& name);
// The object id of the scene object's name; -1 for a stale handle (its name is all zeros).
std::int32_t FindObjectIdBySceneObject(std::int32_t sceneHandle);
// The object's scene handle, -1 when the id names no object. With markPlayer, the player
// controller's handles answer -2 (the player's own object), -3 and -4 (the two others held).
std::int32_t GetObjectLayoutInstance(std::int32_t id, std::int32_t markPlayer);

// Throws the encounter switch on the main thread (inline when called there, otherwise waiting
// until the main thread has run it): scene flag bit 6 and the scene API's switch set to 1.
void TryEncount();
// The encounter gauge's 16-byte encounter record (a position); null without a field root.
float* GetEncountPosition();
// Releases the switch on the main thread, clears gauge bit 18 and resets the gauge.
void EncountFail();
// A script's battle start: the gauge forgets its touched object (-1) and takes the
// battle-start bit. Nothing without a field root.
void ClearTouchedObject();
// The same once the battle of an encounter is over, without the failure's line.
void EncountEnd();
// An item the party gained waits for its received notice; nothing without a field root.
void AddReceivedItemNotice(const FixedName& item);
// One step of the field start-up; true once it has finished, which clears the root's
// load-pending flag. False without a field root or a context.
bool InitializeField(FieldInterface::StartupContext* context);

// What the field asks of the program above it (the application, the zone, the main state
// machine, the scripts, the database and the GUI), which it cannot reach downward. A null
// hook is an absent neighbour: the field answers its default (the zone reads -1) and says so
// once.
struct FieldHostHooks {
    void (*setPause)(bool pause, std::uint32_t flags) = nullptr;
    // The GUI's whole-screen fade (to black, or back in) over seconds; the application's
    // mode refresh (its frame-rate mode reset to 0 and applied again).
    void (*screenFade)(bool fadeIn, float seconds) = nullptr;
    void (*refreshAppMode)() = nullptr;
    void (*lowerDenyCounter)() = nullptr;
    std::int32_t (*currentZone)() = nullptr;
    // The load requests: the caller's thread, the zone's pending transition (read under the
    // zone's lock), the main state, the deny counter's raise, the application's wait step and
    // its load argument word.
    bool (*isMainThread)() = nullptr;
    bool (*zoneTransitionPending)() = nullptr;
    std::int32_t (*mainState)() = nullptr;
    void (*raiseDenyCounter)() = nullptr;
    void (*waitStep)() = nullptr;
    void (*setLoadArgument)(std::int32_t value) = nullptr;
    // Scripts: whether the default class has a method, a call of it, and a static method of a
    // named class (its result).
    bool (*scriptExists)(const char* method) = nullptr;
    void (*callScript)(const char* method) = nullptr;
    std::int32_t (*callClassMethod)(const FixedName& scriptClass, const FixedName& method) = nullptr;
    // The resident data sheet of a number; null when not loaded.
    const ds::Datasheet* (*residentSheet)(std::int32_t number) = nullptr;
    // The database: the party record's name, a character's membership (-1 unknown) and its
    // change, the stored event name, the current party (value and flag word of each, at most
    // seven; the count), the navigation-map flags and context, the style indexes, script
    // mode 7, the life-duration counter and the day record of the main state machine.
    FixedName (*partyRecordName)() = nullptr;
    // The chara-spec name of the party's leading member (empty without a leader).
    FixedName (*partyLeaderSpec)() = nullptr;
    std::int32_t (*membership)(const FixedName& chara) = nullptr;
    void (*setMembership)(const FixedName& chara, bool join) = nullptr;
    FixedName (*storedEventName)() = nullptr;
    std::int32_t (*partyMembers)(std::uint64_t values[7], std::uint32_t flags[7]) = nullptr;
    void (*setNaviMapFlag)(std::int32_t index, std::int32_t value) = nullptr;
    std::int32_t (*naviMapContext)() = nullptr;
    void (*setNaviMapContext)(std::int32_t context) = nullptr;
    std::int32_t (*databaseStyleIndex)() = nullptr;
    bool (*scriptMode7)() = nullptr;
    void (*storeLifeDuration)(std::int64_t milliseconds) = nullptr;
    std::int32_t (*setDayRecord)(std::int32_t days) = nullptr;
    // The zone's state (read under its lock) and whether its state record holds a camera
    // hand-over; the battle's style index (-1 without a battle object).
    std::int32_t (*zoneState)() = nullptr;
    bool (*zoneCameraHandOver)() = nullptr;
    // The cinemas: whether one runs, and a script cinema started by its name, succession and
    // end name (false when none could be made).
    bool (*cinemaRunning)() = nullptr;
    bool (*startScriptCinema)(const FixedName& name, const FixedName& succession, const FixedName& end) = nullptr;
    // Whether the database's event flag of that name is set (false for an unknown name).
    bool (*eventFlag)(const FixedName& name) = nullptr;
    std::int32_t (*battleStyleIndex)() = nullptr;
    // The effect manager's special effect slot is set; the database's value of an index.
    bool (*specialEffectActive)() = nullptr;
    // Ends a game effect by its handle (the player's held effect); nothing for -1 or a stale one.
    void (*finishEffect)(std::int32_t handle) = nullptr;
    std::int32_t (*databaseValue)(std::int32_t index) = nullptr;
    // The application's debug flag (bit 10 of its flag word).
    bool (*debugFlag)() = nullptr;
    // The GUI: the party-change window (shown list, previous list, display time), its close,
    // a system text and the talk window's close.
    void (*openPartyChangeWindow)(const std::uint64_t* shown, std::int32_t shownCount, const std::uint64_t* previous,
                                  std::int32_t previousCount, std::int32_t milliseconds) = nullptr;
    std::int32_t (*closePartyChangeWindow)() = nullptr;
    void (*showSystemText)(const char* id) = nullptr;
    std::int32_t (*closeTalkWindow)() = nullptr;
    // The talk display of overheard lines: a line by its speaker's object name and its text
    // id (the display's id, -1 when not shown), and the end of a shown line by that id.
    std::int32_t (*showTalkLine)(const FixedName& speaker, const FixedName& textId) = nullptr;
    void (*endTalkLine)(std::int32_t id) = nullptr;
    // The talks the talk manager starts are played by the game: a talk in its slot (0-3) with
    // the talking object's name, the listener's and the talk id (false: nothing plays it and it
    // ends at once), stepped once a field frame until it answers false (it has ended), and
    // stopped when it is ended from outside before that.
    bool (*playTalk)(std::int32_t slot, const FixedName& object, const FixedName& listener,
                     const FixedName& talkId) = nullptr;
    bool (*stepTalk)(std::int32_t slot) = nullptr;
    void (*stopTalk)(std::int32_t slot) = nullptr;
    // The GUI's window of one talk line (by the speaker's object name and the line's text id;
    // its id, -1 when none could be made) and whether that window still stands.
    std::int32_t (*openTalkLine)(const FixedName& speaker, const FixedName& textId) = nullptr;
    bool (*isTalkLineOpen)(std::int32_t id) = nullptr;
    // The game opens the treasure the field object shows: what it holds goes to the party with
    // the item-get notice and its row takes the opened look. False when nothing was opened.
    bool (*openTreasure)(std::int32_t object) = nullptr;
    // The scene data sheet: the field NPC registration's refresh and a position marker's
    // three matrices by index (false when it has none).
    void (*refreshFieldNpcs)() = nullptr;
    bool (*markerMatrices)(std::int32_t index, Varn::Kiva::Engine::Math::Matrix44 out[3]) = nullptr;
    // The field global parameters of "r_field_global" (0 when absent) and the database's
    // equipment name of the current style slot.
    std::int32_t (*fieldGlobalInt)(std::int32_t entry) = nullptr;
    float (*fieldGlobalFloat)(std::int32_t entry) = nullptr;
    FixedName (*currentStyleEquipmentName)() = nullptr;
    // The scene actor's three talk numbers and its record name (false for a non-actor), and
    // the scene data sheet's talk table (null when not loaded).
    bool (*actorTalkNumbers)(std::int32_t sceneHandle, std::int32_t numbers[3], FixedName* recordName) = nullptr;
    // The database character of an id: its state (-1 unknown), the making of its scene object
    // with flags and its destruction (the database's result).
    std::int32_t (*databaseCharaState)(std::int32_t chara) = nullptr;
    std::int32_t (*createCharaSceneObject)(std::int32_t chara, std::uint32_t flags) = nullptr;  // handle or -1
    std::int32_t (*destroyCharaSceneObject)(std::int32_t chara) = nullptr;
    // A new database character of a name and spec for a field object (-1 when the name is in
    // use or none can be made) and the release of the object's reference.
    std::int32_t (*createDatabaseChara)(const FixedName& name, const FixedName& spec) = nullptr;
    // Tells a database character the id of its field object, which its scene actor takes as
    // its field index.
    void (*setDatabaseCharaFieldIndex)(std::int32_t chara, std::int32_t id) = nullptr;
    void (*releaseDatabaseChara)(std::int32_t chara) = nullptr;
    const ds::Datasheet* (*talkTable)() = nullptr;
    // The talk data's record of a talk id ("r_talk" and the loaded quests' talk sheets) and its
    // size; null when no loaded sheet holds it.
    const std::uint8_t* (*talkRecord)(const FixedName& talkId, std::uint32_t* size) = nullptr;
    // The world clock's record in the database: its state word, second value and stored time
    // (false when the database has none), and the write back of state word and base.
    bool (*databaseClock)(std::uint32_t* state, std::uint64_t* second, std::uint64_t* time) = nullptr;
    void (*storeClock)(std::uint32_t state, std::uint64_t base) = nullptr;
    // The encounter check: the main state machine's deny counter (not 0: the check holds back),
    // the database's record of the touched symbol, and the zone's encounter request (false:
    // refused, the field goes on).
    std::int32_t (*denyCounter)() = nullptr;
    void (*recordEncounter)(std::int32_t objectId) = nullptr;
    bool (*requestEncount)() = nullptr;
    // The GUI's encounter dial: shown with seven set-up values, given the three arc values
    // and the needle's level, closed.
    void (*showEncountGauge)(const std::int32_t setUp[7]) = nullptr;
    void (*updateEncountGauge)(const std::int32_t values[4]) = nullptr;
    void (*hideEncountGauge)() = nullptr;
    // The GUI's received notices: whether they are switched on, an item's notice type (-1
    // for an item without a record), the item notice and the other kinds' notices with their
    // display times, the "#FldRMsg" screen's removal, and a display time of the constants'
    // sheet by key (the default when absent).
    bool (*receivedNoticesShown)() = nullptr;
    std::int32_t (*itemNoticeType)(const FixedName& item) = nullptr;
    void (*showItemReceiveMessage)(std::int32_t type, const FixedName& item, std::int32_t milliseconds) = nullptr;
    void (*showReceiveMessage)(std::int32_t kind, std::int32_t milliseconds) = nullptr;
    void (*destroyReceiveMessage)() = nullptr;
    std::int32_t (*noticeTime)(const char* key, std::int32_t fallback) = nullptr;
    // The GUI's action sign and target cursor: shown for a new target with its action's text
    // id and kind, the cursor moved onto the target's point with the kind each frame after,
    // both closed when the target goes.
    void (*showActionTarget)(const FixedName& textId, std::int32_t kind) = nullptr;
    void (*moveActionTarget)(const float point[4], std::int32_t kind) = nullptr;
    void (*hideActionTarget)() = nullptr;
    // The party leader's field gauge in her member record: the current value and the capacity
    // in hundredths of a unit (false without a leader), and the value written back.
    bool (*leaderQvt)(float* value, float* capacity) = nullptr;
    void (*setLeaderQvt)(float value) = nullptr;
    // The GUI's refusal notice "#FldANG" of a type (0 weapon, 2 treasure, else act) for a
    // time, and the type of the one that shows (-1 none).
    void (*showRefusalNotice)(std::int32_t type, std::int32_t milliseconds) = nullptr;
    std::int32_t (*shownRefusalNotice)() = nullptr;
};
std::int32_t currentZoneId();
void setFieldHostHooks(const FieldHostHooks& hooks);
// A copy of the installed hooks (all null before any are installed); any thread.
FieldHostHooks fieldHostHooks();
// One log line per absent neighbour: "[Field] <what> is absent".
void sayAbsentOnce(const char* what);
// True the first time a note of that key is asked for (once per process, like the absent lines).
bool firstNote(const char* key);

namespace testing {
// Forgets which once-only notes were said, so each test sees its own.
void forgetOnceNotes();
}  // namespace testing

}  // namespace vireo::field::api
