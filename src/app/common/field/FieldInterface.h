// The field root: its life (made once with the field object manager and the player
// controller), its flag words and run counter under its spin lock, its deferred-call queue, the
// start-up step, its message manager, and the services the database uses with or without a
// root: the frame counter, owner changes of field characters (queued, never run inline;
// running one records the owner against the field index) and the field characters' switches,
// which do nothing yet.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/field/AutoDoorTable.h>
#include <app/common/field/FieldInterfaceCallbackEvent.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/FieldPlayLogger.h>
#include <app/common/field/FieldTalkManager.h>
#include <app/common/field/NavigationMapManager.h>
#include <app/common/field/PartyCharaHolder.h>

#include <atomic>
#include <memory>
#include <cstdint>

namespace vireo {
class DelegateQueue;
}

namespace vireo::field {

constexpr std::int32_t kFieldCharaCount = kFieldObjectCount;

class MessageManager;

class FieldInterface {
public:
    // ---- The field root's life: one root, made by create (with the field object manager, the
    // player controller and the field camera) and freed by destroy. ----
    static FieldInterface* getInstance();  // null while no root exists
    static FieldInterface* create();
    static void destroy();
    // The root's own queue while the root exists, else null.
    static DelegateQueue* getDelegateQueue();

    // Flag words under the root's spin lock. Bit 3: a field load is pending.
    static constexpr std::int32_t kFlagWords = 4;
    static constexpr std::int32_t kFlagLoadPending = 3;
    // A bit past the flag words is ignored with one log line.
    void setFlag(std::int32_t bit, bool value);
    bool getFlag(std::int32_t bit) const;  // false past the words
    void setLoadPending(bool pending) { setFlag(kFlagLoadPending, pending); }
    // How often a main menu closed over the field (its environment left), under the spin lock.
    void notifyMenuClosed();
    std::uint32_t menuClosedCount() const;
    // The menu pause the GUI sets while its pause sequence holds the field and clears when it
    // ends, under the spin lock.
    void setMenuPause(bool on);
    bool menuPause() const;
    // The run counter (above 0 while the field runs), under the spin lock.
    void addRunCounter(std::int32_t delta);
    std::int32_t getRunCounter() const;
    // The running time: whole milliseconds of the field's frames so far (it wraps), under the
    // spin lock.
    std::uint32_t runningTimeMs() const;
    // The zone's player-operation switch on the same counter: +1 on, -1 off, never above 1,
    // so repeated "on"s from the zone's flows do not need as many "off"s.
    void changeOperationCounter(std::int32_t delta);
    void setOperationCounter(std::int32_t value);
    // The party AI's switch, counted like the operation counter: +1 on, -1 off, never above
    // 1; the party AI runs while it is above 0. Under the spin lock.
    void changePartyAiCounter(std::int32_t delta);
    void setPartyAiCounter(std::int32_t value);
    std::int32_t partyAiCounter() const;
    // The markers of the map's destination points, counted the same way (+1 on, -1 off, never
    // above 1; shown while above 0). Shown from the root's start until a flow hides them.
    void changeMarkerDisplayCounter(std::int32_t delta);
    bool isMarkerDisplayOn() const;
    // What lets the player act, each under the spin lock: the run counter above 0 (it is the
    // enable counter), the disable counter at 0, both block flags clear and mode-word bit 12
    // clear. The disable counter never goes below 0.
    static constexpr std::uint32_t kModePlayerBlocked = 1u << 12;
    void addDisableCounter(std::int32_t delta);
    std::int32_t getDisableCounter() const;
    void setBlockFlag(std::int32_t which, bool on);  // which 0 or 1; others ignored
    // The zone's operation-block bits (0 and 2 in use, a bit past 31 ignored): while any is
    // set the first block flag is raised, and clearing the last one lowers it again.
    void setOperationBlock(std::int32_t bit, bool on);
    std::uint32_t operationBlockBits() const;
    void setModeWord(std::uint32_t word);
    std::uint32_t getModeWord() const;
    // The state word's bits (two words), under the spin lock. Every reader and writer outside
    // takes its number from here: the player's weapon-draw and warp requests are the first two,
    // so the zone's encounter and battle status keep to bits of their own.
    static constexpr std::int32_t kStateDraw = 0;          // the weapon-draw request
    static constexpr std::int32_t kStateWarp = 1;          // the warp request (with the warp matrix)
    static constexpr std::int32_t kStateEventRunning = 5;  // a field event runs
    static constexpr std::int32_t kStateEncount = 29;      // the zone's encounter runs
    static constexpr std::int32_t kStateBattle = 30;       // the zone's battle runs
    void setStateBit(std::int32_t bit, bool on);  // a bit past the words is ignored
    bool getStateBit(std::int32_t bit) const;
    std::uint32_t stateWord() const;  // the first word, bits 0..31
    // The player-operation test in one read of the spin lock.
    bool playerOperationAllowed() const;

    // ---- The scripts' field commands (FieldInterfaceCommand.cpp) ----
    // Commands 0 to 17; any other value does nothing. Each goes to its owner where this build
    // has it: the disable counter (a denial more or less), the flag word's bits, the
    // application's pause through the host (on the main thread) and the GUI's screen fade;
    // the field mode of 0/1, the field actions 39, 41 and 44, the scene words of 6/7, the
    // save creator's mode (12/13) and the field battle switch (14/15) are not in this build
    // and say so once each.
    static constexpr std::int32_t kCommandCount = 18;
    void command(std::int32_t command);
    // The application's mode re-applied on the main thread: its frame-rate mode reset and
    // applied again through the host; said once without one.
    static void refreshAppMode();

    // The field start-up: each runStartup call runs one step of the installed sequence with
    // the context and answers whether it has finished; without a sequence it finishes at once.
    class IInitializeListener {
    public:
        virtual ~IInitializeListener() = default;
        virtual void onInitialized() = 0;
    };
    struct StartupContext {
        IInitializeListener* listener = nullptr;  // borrowed; told when the field is ready
        void* user = nullptr;
    };
    class IStartupSequence {
    public:
        virtual ~IStartupSequence() = default;
        virtual bool step(StartupContext& context) = 0;
    };
    void setStartupSequence(IStartupSequence* sequence) { startup_ = sequence; }  // borrowed
    bool runStartup(StartupContext& context);
    MessageManager& messageManager() { return *messages_; }

    // The field root's frame counter, advanced once per presented frame; any thread.
    static std::uint32_t getFrameCounter();
    static void advanceFrameCounter();
    // Queues (never runs inline) the owner change of a field character when the index is not
    // negative and the owners differ.
    static void notifyOwnerChange(std::int32_t fieldIndex, std::int32_t newOwner, std::int32_t oldOwner);
    // The field root's deferred-call queue (main thread); created on first use.
    static DelegateQueue* rootQueue();
    // The owner last applied to a field character through the queue; 0 for none or an index
    // outside 0..563.
    static std::int32_t getAppliedOwner(std::int32_t fieldIndex);
    // The count of map-set changes under way (+1 or -1), kept within 0..1024; any thread.
    static void changeMapChangeCounter(std::int32_t delta);
    static std::int32_t getMapChangeCounter();
    // The field root's riding flag (the player rides the mount), under its spin lock; false
    // without a root.
    static bool isRiding();
    void setRiding(bool on);
    // The field handle a cutscene holds while its object exists: the player's AI factor
    // (radius 10.0 round her); 0 without a player, and giving back 0 does nothing.
    std::int32_t takeFieldHandle();
    void releaseFieldHandle(std::int32_t handle);
    // The field's reset at the title, at a load's end and entering the hub: while a scene data
    // sheet is loaded the field global parameters are read again from the resident sheet.
    void resetField();
    // The field services' small request codes: at most kRequestCodes are kept, a later code is
    // ignored (false) until the owner takes the list. Any thread.
    static constexpr std::int32_t kRequestCodes = 8;
    static bool pushFieldRequestCode(std::int32_t code);
    // Copies the kept codes in order into out (room for kRequestCodes), empties the list and
    // answers how many there were.
    static std::int32_t takeFieldRequestCodes(std::int32_t* out);

    // ---- Loading, the start matrix and the countdown (FieldInterfaceLoad.cpp) ----
    // Flag bits: 1 the start matrix is set, 5 the field is suspended, 8 the camera was reset
    // behind the start, 9 the objects are shown; in the second word, 32 the load request is
    // the default one and 42 the party was restored.
    static constexpr std::int32_t kFlagStartMatrix = 1, kFlagSuspended = 5, kFlagCameraReset = 8,
                                  kFlagObjectsShown = 9, kFlagUseDefault = 32, kFlagPartyRestored = 42;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    struct LoadRequest {
        FixedName destination{};
        std::int32_t destinationRow = -1;  // the row in "r_succession" (resident sheet 22)
        std::int32_t kind = 0;             // 0 scripted, 1 the default load
        FixedName marker{};
        std::int32_t markerValue = 0;
        FixedName event{};
        bool keep = false;
    };
    static constexpr const char* kDefaultDestination = "suc_field_ucoff";
    LoadRequest loadRequest() const;  // a copy under the spin lock
    // Runs "sys_zone_init" when the script has it, gives a marker index of 0 or more to the
    // party holder, and stores the request (kind 0, marker value 2).
    void setLoadRequest(const FixedName& destination, const FixedName& marker, std::int32_t markerIndex, bool keep,
                        const FixedName& event);
    // The default request: the field NPCs refreshed, "sys_zone_init", marker index -1,
    // "suc_field_ucoff" at the saved marker, kind 1, event "_sys_loadev" or the database's
    // stored one, the default bit set, no keep.
    void setDefaultLoadRequest();
    // Looks the stored destination up again in sheet 22; a destination missing there becomes
    // "suc_field_ucoff", and a sheet without that row stops the program (broken data).
    void lookupDestination();
    void setSavedMarker(const FixedName& marker, std::int32_t value);
    bool isSuspended() const { return getFlag(kFlagSuspended); }
    void setObjectsShown(bool on) { setFlag(kFlagObjectsShown, on); }
    // The countdown in milliseconds, never below 0. add answers whether it took the counter
    // from a positive value to 0; a negative set stores 0.
    bool addCounter(std::int32_t milliseconds);
    void setCounter(std::int32_t milliseconds);
    std::int32_t getCounter() const;
    // The frame's part: the counter loses the frame's milliseconds; reaching 0 from above runs
    // "_sys_7seg_tmzc".
    void updateCountdown(std::int32_t frameMilliseconds);
    // The hub flag (set while the hub screen is over the field) and the teleport request's
    // destination (empty: none), each under the spin lock.
    void setHubFlag(bool on);
    bool hubFlag() const;
    void setTeleportRequest(const FixedName& destination);
    FixedName teleportRequest() const;
    bool teleportRequested() const { return !(teleportRequest() == FixedName{}); }
    // The zone's key item, as its attribute sheet names it (empty: none). Main thread.
    void setKeyItemName(const FixedName& name) { keyItem_ = name; }
    const FixedName& keyItemName() const { return keyItem_; }
    // The zone component the zone's creation waits on: begun for the zone at its first step,
    // then given its wait (15.0) with the ready state cleared. Started, it holds the loader
    // task of the zone's map set (0: none asked) and becomes ready once that task is over.
    // Main thread.
    void beginZoneComponent(std::int32_t zone);
    void startZoneComponent(float wait, std::uint32_t mapSetTask = 0);
    // Ready once started and the map set's task is no longer pending; stays ready until the
    // next start.
    bool updateZoneComponent(bool mapSetTaskPending);
    // The zone's teardown: no zone, nothing started, not ready.
    void resetZoneComponent() { beginZoneComponent(-1); }
    std::int32_t zoneComponentZone() const { return zoneComponentZone_; }
    float zoneComponentWait() const { return zoneComponentWait_; }
    std::uint32_t zoneComponentMapSetTask() const { return zoneComponentTask_; }
    bool zoneComponentReady() const { return zoneComponentReady_; }
    // ---- The field frame (FieldInterfaceFrame.cpp) ----
    // One field frame of frameTicks (300,000 a second): the world clock, the field object
    // manager's managers, the player controller, the countdown (whole milliseconds, the rest
    // carried to the next frame), the auto-door areas, the root's queue and the talks; then the
    // frame serial advances.
    void updateFrame(std::int64_t frameTicks);
    // Binds the field's answer to the heroine's trigger events (the event boxes she enters) to
    // her scene object, once per object: a new object, or a new scene, is bound again. Nothing
    // without a scene or a heroine's object. Called by updateFrame.
    void bindPlayerEvents(std::int32_t playerHandle);
    std::uint32_t frameSerial() const { return frameSerial_.load(); }
    // The field camera for a field that starts with the heroine at base: the camera is reset
    // and takes the common parameter set, starts behind her (a running one is stopped first),
    // drops the script smoothing, is refreshed with a cut and becomes the scene's camera; the
    // player controller's camera-follow bit is set, so the heroine's frame feeds the camera.
    // Nothing without a scene, which the camera's objects live in (said once). Main thread.
    void startFieldCamera(const Matrix44& base);
    // The player's start matrix under the spin lock; markSet also sets flag bit 1.
    void setStartMatrix(const Matrix44& matrix, bool markSet);
    Matrix44 startMatrix() const;
    // The leader's warp: the matrix is stored and state bit 1 set under one hold of the spin
    // lock; the player's object controller takes the matrix and clears the bit on its next
    // update.
    void requestWarp(const Matrix44& matrix);
    Matrix44 warpMatrix() const;
    // The start matrix from the matrix, or from the position marker's three matrices when the
    // index is 0 or more and the marker has them, then the party placement there.
    void placeAtMatrix(const Matrix44& matrix, std::int32_t markerIndex);
    // The player request counter: adds delta, caps the result at 16 and answers it.
    std::int32_t changeRequestCounter(std::int32_t delta);
    std::int32_t requestCounter() const;
    // The GUI-mask counter (the GUI hides while it is above 0), kept within 0..1024.
    static constexpr std::int32_t kGuiCounterCap = 1024;
    std::int32_t changeGuiCounter(std::int32_t delta);
    std::int32_t guiCounter() const;
    // The talk cone around the player's direction, in degrees.
    float talkConeDegrees() const { return talkCone_; }
    PartyCharaHolder& partyHolder() { return party_; }
    FieldPlayLogger& playLogger() { return playLog_; }
    NavigationMapManager& navigationMap() { return navigation_; }
    AutoDoorTable& autoDoors() { return autoDoors_; }
    // The talk manager: the root's own, or one put in its place (borrowed; null gives the
    // root's own back).
    FieldTalkManager& talkManager() { return talkOverride_ ? *talkOverride_ : talk_; }
    void setTalkManager(FieldTalkManager* replacement) { talkOverride_ = replacement; }

    ~FieldInterface();
    FieldInterface(const FieldInterface&) = delete;
    FieldInterface& operator=(const FieldInterface&) = delete;

private:
    FieldInterface();
    void lock() const;
    void unlock() const;
    mutable std::atomic_flag spin_ = ATOMIC_FLAG_INIT;
    std::uint32_t flags_[kFlagWords] = {};
    std::int32_t runCounter_ = 0;
    std::uint32_t menuClosedCount_ = 0;
    std::int32_t partyAiCounter_ = 0;
    std::int32_t markerDisplayCounter_ = 1;
    std::int32_t disableCounter_ = 0;
    bool blockFlags_[2] = {};
    std::uint32_t operationBlockBits_ = 0;
    std::uint32_t modeWord_ = 0;
    std::uint32_t stateWords_[2] = {};
    IStartupSequence* startup_ = nullptr;
    MessageManager* messages_ = nullptr;
    LoadRequest load_;
    FixedName savedMarker_{};
    std::int32_t savedMarkerValue_ = 0;
    std::int32_t countdown_ = 0;
    std::int64_t countdownTicks_ = 0;  // ticks not yet a whole millisecond
    std::uint32_t runningTime_ = 0;
    std::atomic<std::uint32_t> frameSerial_{0};
    Matrix44 startMatrix_ = identityMatrix();
    Matrix44 warpMatrix_ = identityMatrix();
    std::int32_t requestCounter_ = 0;
    float talkCone_ = 25.0f;
    bool riding_ = false;
    std::int32_t guiCounter_ = 0;
    FixedName keyItem_{};
    bool hub_ = false;
    bool menuPause_ = false;
    FixedName teleport_{};
    std::int32_t zoneComponentZone_ = -1;
    float zoneComponentWait_ = 0.0f;
    std::uint32_t zoneComponentTask_ = 0;
    bool zoneComponentStarted_ = false;
    bool zoneComponentReady_ = false;
    PartyCharaHolder party_;
    FieldPlayLogger playLog_;
    NavigationMapManager navigation_;
    AutoDoorTable autoDoors_;
    FieldTalkManager talk_;
    FieldTalkManager* talkOverride_ = nullptr;
    std::unique_ptr<FieldInterfaceCallbackEvent> playerEvents_;
    std::int32_t playerEventsObject_ = -1;
    static Matrix44 identityMatrix() {
        Matrix44 m;
        m.setIdentity();
        return m;
    }
};

namespace api {
// A field character is the field object of that index (below 564). Enabling it switches its
// scene object active; activating enables it and re-places it with flags. Nothing for an index
// without a live object or one without a scene object.
void ActivateFieldChara(std::int32_t fieldIndex, std::uint32_t flags);
// True when the character was there to switch.
bool SetFieldCharaEnabled(std::int32_t fieldIndex, bool on);
}  // namespace api

namespace testing {
void setFrameCounter(std::uint32_t value);
// Runs queued owner changes, then forgets every applied owner and the appearance object.
void resetFieldRoot();
}  // namespace testing

}  // namespace vireo::field
