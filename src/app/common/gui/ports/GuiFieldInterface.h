// The interface the field registers with the GUI frame object: a notification with one value,
// whether a restart is allowed, and the field's menu-pause flag, set when the pause choice
// begins and cleared when the pause ends.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::gui {

class IGuiFieldInterface {
public:
    virtual ~IGuiFieldInterface() = default;
    virtual void notify(std::int32_t value) = 0;
    virtual bool isRestartAllowed() = 0;
    virtual void beginMenuPause() = 0;
    virtual void endMenuPause() = 0;
    // The battle result's questions. Until the field answers them: no quest wants an item
    // (a 16-byte name), and no battle is a death-zone battle.
    virtual bool isItemWantedByQuest(const char* item16) {
        (void)item16;
        return false;
    }
    virtual bool isDeathZoneBattle() { return false; }
    // The photo camera's questions: the scene handle of the field's player (-1 without one)
    // and the field camera's eye and target (false without a field camera; outputs untouched).
    // The game's field answers both; a field that is not the game's has neither.
    virtual std::int32_t playerHandle() { return -1; }
    virtual bool fieldCameraEyeTarget(Varn::Kiva::Engine::Math::Vector* eye, Varn::Kiva::Engine::Math::Vector* target) {
        (void)eye;
        (void)target;
        return false;
    }
    // Whether the player is within the mission distance of a world position; until the field
    // answers, no position is near.
    virtual bool isNearMissionTarget(const Varn::Kiva::Engine::Math::Vector& position) {
        (void)position;
        return false;
    }
    // The field's running time in milliseconds (the talk log's end stamps); 0 until the field
    // answers.
    virtual std::uint32_t runningTimeMs() { return 0; }
    // The field text record of a 16-byte key: its text id and the key of the next record of
    // its chain (16 bytes each, empty at the chain's end). False while the field has no such
    // record (and until the field answers).
    // The linked name of the field text record of a 16-byte key (16 bytes out); false while
    // the field has no such record (and until the field answers).
    virtual bool findTalkLinkedName(const char* key16, char* linked16) {
        (void)key16;
        (void)linked16;
        return false;
    }
    virtual bool findTextRecord(const char* key16, char* textId16, char* next16) {
        (void)key16;
        (void)textId16;
        (void)next16;
        return false;
    }
    // The name text id of a quest of the field's quest table (16 bytes out, zero padded);
    // false when the table lacks the quest (and until the field answers).
    virtual bool findQuestNameText(std::int32_t questId, char* textId16) {
        (void)questId;
        (void)textId16;
        return false;
    }
    // A field global parameter as an integer (its value + 0.5, truncated); false until the
    // field answers.
    virtual bool readFieldGlobalInt(std::int32_t entry, std::int32_t* out) {
        (void)entry;
        (void)out;
        return false;
    }
    // The world map's questions and news. Until the field answers: no party counter names the
    // player's layer (-1), an icon stands on the layer shown (fallback), no shutter schedule
    // is active, the world clock reads midnight, and the news of the world map (open, the
    // layer shown, the map point at the view centre) is dropped.
    virtual std::int32_t worldMapPlayerLayerCounter() { return -1; }
    virtual std::int32_t worldMapIconLayer(std::int32_t icon, std::int32_t fallback) {
        (void)icon;
        return fallback;
    }
    virtual void setWorldMapOpen(bool open) { (void)open; }
    virtual void setGlobalMapLayerIndex(std::int32_t layer) { (void)layer; }
    virtual void setWorldMapCentre(float mapX, float mapY) {
        (void)mapX;
        (void)mapY;
    }
    // The slots of the shutter schedule of a 16-byte name (at most max, the count out); false
    // when the schedule is not active or has no data.
    virtual bool shutterSchedule(const char* name16, std::int32_t* slots5, std::int32_t max, std::int32_t* count) {
        (void)name16;
        (void)slots5;
        (void)max;
        (void)count;
        return false;
    }
    virtual std::int32_t worldClockMinuteOfDay() { return 0; }
    // The field clock's questions: the world clock (base plus elapsed) in ticks, the whole
    // days of the heroine's life duration, and the world clock's stop: what is left of it and
    // its longest length (the time-stop parameter's minutes), both in world-clock ticks. Until
    // the field answers: tick 0, 0 days, nothing left of a stop of no length.
    virtual std::int64_t worldClockTicks() { return 0; }
    virtual std::int64_t lifeDurationDays() { return 0; }
    virtual std::int64_t clockStopRemaining() { return 0; }
    virtual std::int64_t clockStopMaximum() { return 0; }
    // The navigation map's place questions. A timetable object of that name: -1 when it is not
    // active, else how many of its entries went into times and values (at most max; 0: it has
    // no timetable); times count from midnight in world-clock ticks. Until the field answers,
    // no timetable object is active.
    virtual std::int32_t placeTimetable(const char* name16, std::int64_t* times, std::int32_t* values,
                                        std::int32_t max) {
        (void)name16;
        (void)times;
        (void)values;
        (void)max;
        return -1;
    }
    // Whether the map block of a 16-byte name is explored on (map number, layer); until the
    // field records explored blocks, none is.
    virtual bool isMapBlockExplored(const char* block16, std::int32_t mapNumber, std::int32_t layer) {
        (void)block16;
        (void)mapNumber;
        (void)layer;
        return false;
    }
    // The zone's map-info boxes and the layers of its full map; 0 until the field answers.
    virtual std::int32_t mapInfoBoxCount() { return 0; }
    virtual std::int32_t mapLayerCount() { return 0; }
    // The direction of the map's north in the world (x, z out); world +z until the field
    // answers.
    virtual void naviMapNorth(float* x, float* z) {
        *x = 0.0f;
        *z = 1.0f;
    }
    // The background icons' unmask questions: the whole map revealed (false until the field
    // answers), and the map-info box of an entity number through the zone's entity table (-1
    // until the zone has one).
    virtual bool isWholeMapRevealed() { return false; }
    // The index of the loaded layout's map-info box of a 16-byte name; -1 without one.
    virtual std::int32_t mapInfoBoxOfName(const char* box16) {
        (void)box16;
        return -1;
    }
    virtual std::int32_t entityMapBox(std::int32_t entityNumber) {
        (void)entityNumber;
        return -1;
    }
    // The world clock's day number; -1 until the field answers.
    virtual std::int32_t worldDayNumber() { return -1; }
    // A main menu left its environment over the field; false while no field hears it.
    virtual bool notifyMenuClosed() { return false; }
    // The player's field equipment applied again after the menus changed it; false while no
    // field does it.
    virtual bool applyFieldEquipment() { return false; }
    // A title chapter viewer came (true) or went; the field has no use for it yet.
    virtual void setTitleViewer(bool present) { (void)present; }
    // The field's bookshelf of 32 places (16-byte book names, empty for an empty place).
    // Until the field answers there is no shelf: no books, no capacity, every change refused.
    virtual bool hasBookshelf() { return false; }
    virtual void getShelfBook(std::int32_t place, char name16[16]) {
        (void)place;
        name16[0] = '\0';
    }
    virtual std::int32_t countShelfBook(const char* name16) {
        (void)name16;
        return 0;
    }
    virtual std::int32_t shelfBookCount() { return 0; }
    virtual std::int32_t shelfCapacity() { return 0; }
    virtual std::int32_t shelfThickness() { return 0; }
    // The first place holding the old book (the first empty one for an empty name) exists and
    // the shelf keeps within its capacity with the new book there instead.
    virtual bool canSwapShelfBook(const char* newName16, const char* oldName16) {
        (void)newName16;
        (void)oldName16;
        return false;
    }
    virtual bool setShelfBook(const char* name16, std::int32_t place) {
        (void)name16;
        (void)place;
        return false;
    }
    virtual bool clearShelfBook(std::int32_t place) {
        (void)place;
        return false;
    }
    // Books to the first places, their order kept.
    virtual void compactShelf() {}
    // Whether books the player gets go onto the shelf by themselves.
    virtual void setAutoShelving(bool on) { (void)on; }

    // The garb colours, per 16-byte garb name. A garb has colour sets 0 (its defaults, not
    // editable) to 3 and remembers its current one; its colourable parts are 0 .. n - 1. The
    // palette's row 0 holds the twelve preset colours, row 1 the player's twelve swatches.
    // Until the field answers no garb has parts, every set reads 0, colours read white and
    // every write is dropped.
    virtual std::int32_t garbColourSet(const char* garb16) {
        (void)garb16;
        return 0;
    }
    virtual void setGarbColourSet(const char* garb16, std::int32_t set) {
        (void)garb16;
        (void)set;
    }
    virtual std::int32_t garbColourParts(const char* garb16) {
        (void)garb16;
        return 0;
    }
    // The part's name (16 bytes out, empty without one).
    virtual void garbPartName(const char* garb16, std::int32_t part, char name16[16]) {
        (void)garb16;
        (void)part;
        name16[0] = '\0';
    }
    // The camera that shows the part: the eye and the point looked at (w 1); false (nothing
    // written) when the garb's part has none.
    virtual bool garbPartCamera(const char* garb16, std::int32_t part, float eye[4], float at[4]) {
        (void)garb16;
        (void)part;
        (void)eye;
        (void)at;
        return false;
    }
    // Set 0 reads the part's default colour; false when the garb has no such part.
    virtual bool garbPartColour(const char* garb16, std::int32_t set, std::int32_t part, float rgba[4]) {
        (void)garb16;
        (void)set;
        (void)part;
        for (int i = 0; i < 4; ++i) rgba[i] = 1.0f;
        return false;
    }
    // Sets 1-3 only.
    virtual void setGarbPartColour(const char* garb16, std::int32_t set, std::int32_t part, const float rgba[4]) {
        (void)garb16;
        (void)set;
        (void)part;
        (void)rgba;
    }
    virtual bool paletteColour(std::int32_t row, std::int32_t index, float rgba[4]) {
        (void)row;
        (void)index;
        for (int i = 0; i < 4; ++i) rgba[i] = 1.0f;
        return false;
    }
    // Row 1 (the player's swatches) only.
    virtual void setPaletteSwatch(std::int32_t index, const float rgba[4]) {
        (void)index;
        (void)rgba;
    }

    // The field's teleport: the result word left for the screen that opened the teleport
    // list (-1 none), the move of the player to a position (x, y, z, w), the field state
    // flags a chosen point sets and the controller's notification after a teleport. Until the
    // field answers the word reads -1 and nothing moves.
    virtual std::int32_t teleportResult() { return -1; }
    virtual void setTeleportResult(std::int32_t value) { (void)value; }
    virtual void teleportPlayer(const float position[4]) { (void)position; }
    virtual void setFieldStateFlags(std::uint32_t bits) { (void)bits; }
    virtual void notifyTeleportDone() {}

    // The quest board's questions, over the field's quest manager. A quest's board record:
    // its text ids (name, client, clear condition, reward), its 16-byte name (empty: no
    // reward window), rank (0-7 as written), board number (0: every board) and three clear
    // items (16-byte names, empty for none) with their counts. Until the field answers there
    // are no quests: the board lists and reads none and changes nothing.
    struct BoardQuest {
        static constexpr std::int32_t kTextBytes = 64;
        char nameText[kTextBytes] = {};
        char clientText[kTextBytes] = {};
        char conditionText[kTextBytes] = {};
        char rewardText[kTextBytes] = {};
        char name16[16] = {};
        std::int32_t rank = 0;
        std::int32_t board = 0;
        char items16[3][16] = {};
        std::int32_t counts[3] = {};
    };
    // The quest manager is working through its quests (the board waits).
    virtual bool questBoardBusy() { return false; }
    // The field's colour correction: the lightness curve, and the factor of an outfit's node
    // 6-10 (16-byte name). Until the field answers: the lightness itself and 1.
    virtual float colorCorrectTone(float lightness) { return lightness; }
    virtual float colorCorrectFactor(const char* outfit16, std::int32_t node) {
        (void)outfit16;
        (void)node;
        return 1.0f;
    }
    // The quest board's record holds entries (the waiting time waits for an empty board);
    // false while the field keeps no such record.
    virtual bool questBoardHasEntries() { return false; }
    // Moves the world clock by ticks (750,000 an in-game minute); false while no field runs it.
    virtual bool advanceWorldClock(std::int64_t ticks) {
        (void)ticks;
        return false;
    }
    // A board visit begins: the accepted and cleared notes of the last one are dropped.
    virtual void beginQuestBoardSession() {}
    // The quest ids in the manager's order, at most max of them; how many were written.
    virtual std::int32_t questChain(std::int32_t* ids, std::int32_t max) {
        (void)ids;
        (void)max;
        return 0;
    }
    virtual bool findBoardQuest(std::int32_t id, BoardQuest* out) {
        (void)id;
        (void)out;
        return false;
    }
    virtual bool isQuestPosted(std::int32_t id) {
        (void)id;
        return false;
    }
    virtual bool isQuestNew(std::int32_t id) {
        (void)id;
        return false;
    }
    virtual void setQuestNew(std::int32_t id, bool on) {
        (void)id;
        (void)on;
    }
    virtual bool isQuestAccepted(std::int32_t id) {
        (void)id;
        return false;
    }
    virtual bool isQuestClearConditionMet(std::int32_t id) {
        (void)id;
        return false;
    }
    // The quest's cleared-before mark (the first clear gives the first-time reward).
    virtual bool isQuestClearedBefore(std::int32_t id) {
        (void)id;
        return false;
    }
    // Runs the quest's acceptance.
    virtual void acceptQuest(std::int32_t id) { (void)id; }
    // Takes the clear items, gives the reward (the first-time one when asked) and takes the
    // quest off the board.
    virtual void completeQuest(std::int32_t id, bool firstTime) {
        (void)id;
        (void)firstTime;
    }
    // Notes of this board visit (32 of each at most: false, reported, beyond).
    virtual bool noteQuestAccepted(std::int32_t id) {
        (void)id;
        return false;
    }
    virtual bool noteQuestCleared(std::int32_t id) {
        (void)id;
        return false;
    }
};

}  // namespace vireo::gui
