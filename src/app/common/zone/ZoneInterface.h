// The game's single entry point to the current zone. It owns the zone state machine, keeps
// the 32 zone descriptions built from "r_zonelist" and each zone's attribute sheet "z%04d",
// the map key-item table and the character-set list, runs the zone's per-frame control,
// forwards triggers to the machine and answers questions about zones. Its saved section
// ("zone") is empty. Neighbours that do not exist yet answer as absent.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/loader/AppGameFrame.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/zone/ZoneServices.h>
#include <app/common/zone/ZoneStateMachine.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::loader {
class DatasheetLoader;
}

namespace vireo::zone {

constexpr std::int32_t kZoneDescriptionCount = 32;
constexpr std::int32_t kMapKeyItemCount = 42;
constexpr std::int32_t kZoneIconLinkCount = 20;
constexpr std::int32_t kCharaSetListMax = 64;
constexpr std::int32_t kCharaSetNamesPerRow = 48;
constexpr std::int32_t kZoneSheetKinds = 4;
constexpr std::uint32_t kZoneAttributeVersion = 0xC5127E56u;
constexpr std::uint32_t kZoneAttributeRecordSize = 12;
// The data-sheet loader's answer that stops the description build.
constexpr std::int32_t kAttributeLoadFatal = -2;

// The zone attribute sheet's schema: "iBaseNum", "sName0", "sName1".
const ds::DatasheetSchema& zoneAttributeSchema();

struct ZoneIconLink {
    std::int16_t first;
    std::uint16_t second;  // bit 15: the name it came from was longer than 11 characters
};

struct ZoneDescription {
    char displayName[16];
    char resourceSet[16];
    char resourceSet2[16];
    char textId0[16];
    char textId1[16];
    char charaSet[16];
    char zoneCode[8];  // four characters (the attribute "zone_code"), empty when it has none
    std::int32_t zone : 17;
    std::uint32_t location : 11;
    std::uint16_t initialScene;
    std::int16_t subModule;
    std::uint16_t sheetNumbers[kZoneSheetKinds];  // script, ai, btstab, select
    const std::uint8_t* zonelistRecord;
    bool debug;
    bool battleCamera;
    bool noKeyItem;
    bool denyAutoLoad;
    bool systemMenuSkin;
    bool memory;
    bool lifeDurationDecrement;
    bool worldTimerDecrement;
    bool deathZone;
    std::uint8_t fixedHour;    // 6 bits
    std::uint8_t fixedMinute;  // 6 bits
    ZoneIconLink iconLinks[kZoneIconLinkCount];
};

struct MapKeyItem {
    char name[16];
    std::int16_t zone;
};

class ZoneManager;

constexpr std::int32_t kPuzzleInstanceMax = 48;
constexpr std::int32_t kPuzzleCameraRecords = 3;
// The play clock a puzzle starts with.
constexpr std::int32_t kPuzzlePlayClock = 300000;
// The now-loading screen is told it has run too long after this while the puzzle ends.
constexpr std::uint32_t kPuzzleEndLoadingTimeoutMs = 14500;

// What puzzle mode keeps between its begin and its end: the camera's three state records,
// the place and background the puzzle left, its instances and its progress.
struct PuzzleState {
    float camera[kPuzzleCameraRecords][4];
    float position[4];
    char backgroundSet[16];
    char positionName[16];
    char instances[kPuzzleInstanceMax][16];
    char rememberedName[16];
    // The character set that was current when the puzzle loaded its own: the end loads it
    // again (empty: the player's set).
    char charaSet[16];
    std::int32_t instanceCount;
    float clockValues[2];
    bool noticeShown;
    std::int32_t step;
    std::uint32_t startMs;
    bool waitSaid;

    // Camera records to (1, 0, 0, 0); progress and counts to zero. The names and the place
    // are zeroed at construction only: the end gives them back after a reset.
    void reset();
};

// Told when a requested zone change begins and when it has ended.
class IZoneChangeListener {
public:
    virtual void onChangeBegin() = 0;
    virtual void onChangeEnd() = 0;
    virtual ~IZoneChangeListener() = default;
};

// Creation flags of createZone (also the zone manager's release flags).
constexpr std::uint32_t kCreateQuickSaveLoad = 0x10;
constexpr std::uint32_t kCreateQuickSaveResume = 0x20;
constexpr std::uint32_t kCreateGuiFieldStart = 0x100;
constexpr std::uint32_t kCreateBattleStart = 0x200;

// Loads and unloads the zones' attribute sheets into the data-sheet manager.
class ZoneSheetLoader {
public:
    // 0 when the sheet is loaded, else negative (-2 stops the description build).
    virtual std::int32_t load(const FixedName& name, const ds::DatasheetSchema& schema) = 0;
    virtual void unload(const FixedName& name) = 0;
    // Where the sheet's file lies and what is wrong with it, for the line that stops over a
    // sheet that did not load ("db/zone/z0100.kvq in <archive> is damaged"); false when no
    // list names its file, which is then simply absent. A loader of no files has none.
    virtual bool describeUnusable(const FixedName& name, char* out, std::size_t capacity);
    virtual ~ZoneSheetLoader() = default;
};

// The game's: through the data-sheet loader.
class DatasheetZoneSheetLoader final : public ZoneSheetLoader {
public:
    explicit DatasheetZoneSheetLoader(loader::DatasheetLoader* loader) : loader_(loader) {}
    std::int32_t load(const FixedName& name, const ds::DatasheetSchema& schema) override;
    void unload(const FixedName& name) override;
    bool describeUnusable(const FixedName& name, char* out, std::size_t capacity) override;

private:
    loader::DatasheetLoader* loader_;
};

// Told when a background set the zone asked for is loaded: shows it unless the zone state
// machine asked for the background to stay hidden. Lives in the loaders' listener heap.
class BgSetLoadListener final : public loader::AsyncLoadListener {
public:
    BgSetLoadListener(bool keepHidden, ZoneServices* services)
        : keepHidden_(keepHidden), services_(services) {}
    void onComplete() override;
    bool keepHidden() const { return keepHidden_; }

private:
    bool keepHidden_;
    ZoneServices* services_;
};

// Debug flag 21 (bit 21 of debug option word 0) shows the zone state in the overlay.
constexpr std::uint32_t kZoneStateOverlaySwitch = 1u << 21;

class ZoneInterface : public AppGameFrameInterface<ZoneInterface>,
                      public ds::devutil::IDatasheetEventListener,
                      public Gf::SaveDataSerializer {
public:
    class IZoneInfoWalker {
    public:
        virtual void visit(const ZoneDescription& description) = 0;
        virtual ~IZoneInfoWalker() = default;
    };

    // sheetLoader loads and unloads the attribute sheets (null: no sheet loads, so no zone
    // is described); stateServices are the zone state machine's neighbours.
    // services: the neighbours of zone creation (null: all absent).
    explicit ZoneInterface(ZoneSheetLoader* sheetLoader, ZoneStateServices* stateServices = nullptr,
                           ZoneServices* services = nullptr);
    ~ZoneInterface() override;
    ZoneInterface(const ZoneInterface&) = delete;
    ZoneInterface& operator=(const ZoneInterface&) = delete;

    // Frame hooks.
    void onInitialize() override;
    void onUpdate(std::int32_t* ticks) override;
    // With debug flag 21: the state name (or "NO_ZONESTATE") and the script counter.
    void onDebugDraw() override;
    // The application runs the zone's frame work from its interval step: the zone's update,
    // then the field's step (the machine's field-frame hook and the field script).
    void onInterval(std::int32_t* ticks) override {
        onUpdate(ticks);
        intervalTicks_ = ticks ? *ticks : 0;
        updateFieldScript();
    }
    // The ticks (300,000 a second) of the interval step under way, for the field's frame.
    std::int32_t intervalTicks() const { return intervalTicks_; }

    // The data sheets were reloaded: the descriptions are built again, the machine's
    // succession records and the neighbours' sheet pointers are looked up again and the
    // effect subsystem gets "r_acteff" anew.
    void onDatasheetEvent() override;

    // The saved section: world state, version 1, revision 1, no bytes.
    std::int32_t isWorldState() override { return 1; }
    void serialize() override {}
    void deserialize() override {}
    std::uint32_t getVersion() override { return 1; }
    std::uint32_t getRevision() override { return 1; }
    std::int32_t getSizeEstimate() override { return 0; }
    void getName(FixedName* out) override { *out = FixedName::fromText("zone"); }

    // Rebuilds the descriptions, the map key-item table and the character-set list. A
    // missing "r_zonelist" record, an attribute load answering -2 or a 33rd zone stops the
    // program; another failed attribute load skips its row.
    void buildZoneDescriptions();
    // The "n" names of the present, non-debug zones' character sets, most used first.
    void buildCharaSetList();

    // Zone creation: runs its steps within one call while they complete; 1 when the zone is
    // created (also at once for a negative zone), 0 while working (call again next frame).
    // Zone 0 is the database's current zone.
    std::int32_t createZone(std::int32_t zone, std::int32_t reserved, std::uint32_t flags);
    // 1 when the zone manager and the zone lists are gone.
    std::int32_t destroyZone(bool keep);
    // 1 when queued; 0 while a change is pending (nothing changes then). Zone 0 switches
    // between zones 100 and 110; a negative zone ends the game's zone play.
    std::int32_t requestZoneChange(std::int32_t zone, std::uint32_t flags, IZoneChangeListener* listener,
                                   const std::int32_t (&position)[4], const std::int32_t (&rotation)[4],
                                   const char* name0, const char* name1, const char* name2 = nullptr);
    bool zoneChangePending() const { return change_.pending; }
    // The third name of the last accepted change (the program-wide jump name; empty when the
    // request gave none).
    const FixedName& zoneChangeThirdName() const { return jumpThirdName_; }
    // Loads a background set (16-byte name): the loader's task id, 0 without a loader.
    std::uint32_t requestBackgroundSet(const char* name16);
    // Releases the zone without creating another.
    void requestZoneRelease();
    bool zoneReleasePending() const { return releaseState_ != 0; }
    std::int32_t createStep() const { return createStep_; }
    // True from a creation's first step until the zone is created.
    bool isCreatingZone() const { return createRunning_; }

    // Character preload: the names are loaded one after another, one request at a time,
    // while the request stands. The names are copied.
    void requestCharaPreload(const char (*names)[16], std::int32_t count);
    void cancelCharaPreload() { preload_.requested = false; }
    // The reset of a game in progress: the zone-change request (its listener is not told), the
    // release request and the character preload request are dropped, so the next game's
    // requests are taken.
    void clearPending();
    std::int32_t charaPreloadState() const { return preload_.state; }
    std::int32_t charaPreloadIndex() const { return preload_.index; }
    ZoneManager* zoneManager() const { return manager_; }
    const char* naviNorthName() const { return naviNorth_; }
    const char* bgmName(std::int32_t i) const { return bgmNames_[i & 1]; }
    std::int32_t layerCount() const;
    // Layer table entry i: (layer, frame number); false outside the table.
    bool layerEntry(std::int32_t i, std::int32_t* layer, std::int32_t* frame) const;
    std::int32_t residentActionCount() const;
    void setRetry(bool on) { retry_ = on; }

    // Queries; missing data gives null, -1 or false.
    const ZoneDescription* findSlotById(std::int32_t zone) const;
    // The four-character code of a zone (false when no description holds one), and the zone
    // of a code (-1 when none): the zone part of schedule and event text file names. Any thread.
    bool zoneCodeOf(std::int32_t zone, FixedName* code) const;
    std::int32_t zoneOfCode(const FixedName& code) const;
    std::int32_t findZoneByLocation(std::int32_t location) const;
    std::int32_t findZoneByDescriptionName(const char* name16) const;
    // The description name made of characters 3 to 6 of name.
    std::int32_t findZoneByShortName(const char* name) const;
    std::int32_t findZoneByMapKeyItem(const char* name16) const;
    // The location number of the zone whose second resource-set name is name, else -1 (the
    // background's map sets join when the background interface exists).
    std::int32_t findBlockIndex(const char* name16) const;
    std::int32_t getInitialSceneNumber(std::int32_t zone) const;
    std::int32_t getGuiInitialSceneNumber(std::int32_t zone) const;
    void walkZoneDescriptions(IZoneInfoWalker* walker) const;
    std::int32_t descriptionCount() const { return descriptionCount_; }
    std::int32_t mapKeyItemCount() const { return mapKeyItemCount_; }
    const MapKeyItem* mapKeyItem(std::int32_t index) const;
    std::int32_t charaSetCount() const { return charaSetCount_; }
    const char* charaSetName(std::int32_t index) const;

    // The per-zone lists (filled when a zone is created).
    bool hasFixedScriptEvents() const;
    bool isFixedScriptEvent(const char* name16) const;
    bool isSlowMap(const char* name16) const;
    // 1 and the name in out, or 0 with out untouched when index is out of range.
    std::int32_t getRepmName(std::int32_t index, char (&out)[16]) const;

    // Triggers and state.
    bool requestTrigger(ZoneTrigger trigger);
    bool requestTriggerWithName(ZoneTrigger trigger, const char* name);
    bool requestEncountTrigger(ZoneTrigger trigger);
    bool requestEncount();
    bool notifyFieldInitDone();
    // The field is gone: its script stops too.
    bool notifyFieldUninitDone();
    // A field is asked for: its script starts again.
    bool requestFieldInit();
    // True when the load task the encounter left pending is done (or there is none).
    bool isScriptTaskDone();
    bool requestBattleInitDone();
    bool requestBattleUninit();
    bool requestAnnalis();
    bool requestFieldAbort();
    std::int32_t getZoneState();
    // The game paused for a caller's own screen (a script's menu): the deny counter is raised
    // and the pause flags set through the main thread; off it, the call first waits while the
    // zone is busy and gives up (counting the deny only) once the game is shutting down.
    void requestGamePause(std::uint32_t flags) { machine_->requestPause(flags); }
    // Ends that pause through the main thread; lowerDeny not 0 gives the deny count back.
    void releaseGamePause(std::int32_t lowerDeny, std::uint32_t flags) {
        machine_->resumeApplication(lowerDeny != 0, flags);
    }
    bool isEncountOrBattle();
    // False while the battle camera is denied; else says so and answers true.
    bool canActivateBattleCamera();
    void setBattleCameraDenied(bool denied) { battleCameraDenied_ = denied; }
    void updateInput(std::uint32_t frameTicks, std::uint32_t buttons);

    // The zone's field script: one context of pool 2 at a time.
    bool acquireFieldScriptContext();
    void releaseFieldScript();
    // Runs "sys_fieldidle" of "system" while the field script runs; a finished context is
    // released.
    void updateFieldScript();
    bool fieldScriptRunning() const { return fieldScript_ != nullptr; }

    // Script callbacks of battle and result.
    void callBattleDead();
    void callBattleLost();
    void callResultBegin(std::uint32_t argument);
    void callBattleEnd(bool won);

    // The record of name in "r_vireo", null when absent.
    const std::uint8_t* findSystemRecord(const char* name) const;
    bool hasQuickSaveData();

    // Helpers of the zone's actions and screens.
    void showNowLoading(std::int32_t kind);
    void hideNowLoading(std::int32_t kind);
    void setNowLoadingPair(bool on) { nowLoadingPair_ = on; }
    // Whether the creation may open its start menus (1 from construction); scripts write 0
    // to keep them closed once.
    std::int32_t startMenusShown() const { return startMenusShown_; }
    void setStartMenusShown(std::int32_t value) { startMenusShown_ = value; }
    // Words scripts read and write as they stand: the quick-save creation flag (0 from
    // construction) and the skip of the fake save icon.
    std::int32_t quickSaveCreationFlag() const { return quickSaveCreationFlag_; }
    void setQuickSaveCreationFlag(std::int32_t value) { quickSaveCreationFlag_ = value; }
    std::int32_t fakeIconSkip() const { return fakeIconSkip_; }
    void setFakeIconSkip(std::int32_t value) { fakeIconSkip_ = value; }
    void setBgmVolumesUp();
    void setBgmVolumesDown();
    void setSoundRestore(float value) {
        soundRestore_ = true;
        soundRestoreValue_ = value;
    }
    void restoreScreenVolume();
    void blockArchiveReads();
    void unblockArchiveReads();
    void raiseFieldGuiCounter();
    void lowerFieldGuiCounter();
    void saveCinemaState();
    void restoreCinemaState();

    // Script natives of puzzle mode, one step per call: 1 when the sequence is done, else 0
    // (call again). Begin remembers the place (position, two names) to come back to.
    std::int32_t puzzleModeBegin(const FixedName& puzzle, const float (&position)[4], const char* name0,
                                 const char* name1);
    // With keep the now-loading screen and the character set stay as they are.
    std::int32_t puzzleModeEnd(bool keep);
    const PuzzleState& puzzleState() const { return puzzle_; }
    void resetPuzzleState() { puzzle_.reset(); }

    std::int32_t zoneTickCounter() const { return tickCounter_; }
    void startZoneTicks() { tickCounter_ = 0; }
    void stopZoneTicks() { tickCounter_ = -1; }
    bool isInitialized() const { return initialized_; }
    void beginBusy() { busy_.fetch_add(1); }
    void endBusy() { busy_.fetch_sub(1); }
    std::int32_t busyCount() const { return busy_.load(); }

    ZoneStateMachine& stateMachine() { return *machine_; }

private:
    struct ZoneLists;

    void runZoneChange();
    void runRelease();
    void stepCharaPreload();
    bool readZoneAttributes();
    void freeZoneLists();
    bool addDescription(const FixedName& rowName, std::int32_t zone, const std::uint8_t* zonelistRecord,
                        const ds::Datasheet& zonelist, const ds::Datasheet& attributes);
    void lockTables() const { ThreadUtil::MutexEx::lock(&tableLock_); }
    void unlockTables() const { ThreadUtil::MutexEx::unlock(&tableLock_); }

    ZoneSheetLoader* sheetLoader_;
    ZoneServices absentServices_;
    ZoneServices* services_;
    std::unique_ptr<ZoneStateMachine> machine_;
    mutable ThreadUtil::MutexEx zoneLock_;
    mutable ThreadUtil::MutexEx secondLock_;
    mutable ThreadUtil::MutexEx tableLock_;

    ZoneDescription descriptions_[kZoneDescriptionCount];
    std::uint32_t presence_ = 0;
    std::int32_t descriptionCount_ = 0;
    MapKeyItem mapKeyItems_[kMapKeyItemCount];
    std::int32_t mapKeyItemCount_ = 0;
    char (*charaSets_)[16] = nullptr;
    std::int32_t charaSetCount_ = 0;
    std::unique_ptr<ZoneLists> lists_;

    ZoneManager* manager_ = nullptr;
    std::int32_t createStep_ = 0;
    std::int32_t startMenusShown_ = 1;
    std::int32_t quickSaveCreationFlag_ = 0;
    std::int32_t fakeIconSkip_ = 0;
    std::int32_t createZoneNumber_ = 0;
    bool createRunning_ = false;
    bool retry_ = false;
    bool retryRemembered_ = false;
    bool loadMessageSaid_ = false;
    std::uint64_t createStart_ = 0;
    std::uint64_t createLastPrint_ = 0;
    std::int32_t destroyStep_ = 0;
    char naviNorth_[16] = {};
    char bgmNames_[2][16] = {};
    FixedName rememberedPosition_{};
    std::int32_t rememberedZone_ = 0;
    std::int32_t rememberedSaveKind_ = 0;
    struct ChangeRequest {
        bool pending = false;
        std::int32_t state = 0;
        std::uint32_t flags = 0;
        std::int32_t zone = 0;
        IZoneChangeListener* listener = nullptr;
    } change_;
    FixedName jumpThirdName_{};
    std::int32_t releaseState_ = 0;
    struct CharaPreload {
        std::int32_t state = 0;
        bool requested = false;
        char (*names)[16] = nullptr;
        std::int32_t count = 0;
        std::int32_t index = 0;
        std::uint32_t task = 0;
    } preload_;
    std::int32_t tickCounter_ = -1;
    PuzzleState puzzle_{};
    // Which native owns the step counter; the other one starts from its top.
    enum class PuzzlePhase { kNone, kBegin, kEnd } puzzlePhase_ = PuzzlePhase::kNone;
    void* fieldScript_ = nullptr;
    bool nowLoadingPair_ = false;
    bool soundRestore_ = false;
    float soundRestoreValue_ = 0.0f;
    bool archiveReadsBlocked_ = false;
    std::uint32_t savedCinemaState_ = 0;
    float lastBusVolume_ = -1.0f;
    std::int32_t intervalTicks_ = 0;
    std::atomic<std::int32_t> busy_{0};
    bool initialized_ = false;
    bool battleCameraDenied_ = false;
};

}  // namespace vireo::zone
