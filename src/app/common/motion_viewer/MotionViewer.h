// The motion viewer: a development tool the battle's debug step runs. It drives the scene
// from a camera of its own (an orbiting MotionViewerCameraControl on a new scene camera),
// loads characters by spec id through the character loader (from the panel's lists or the
// test list), enters map sets, moves the character to debug positions from a short-lived
// thread, surveys the memory each character takes, and closes by handing the scene its camera
// back. Every public operation takes the viewer's lock: the battle update, the panel's menu
// thread and the position thread all reach it.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/motion_viewer/MotionViewerAdditionalFuncs.h>
#include <app/common/debug/MemorySnapper.h>
#include <app/common/motion_viewer/MotionViewerChara.h>
#include <app/common/motion_viewer/MotionViewerControlPanel.h>
#include <app/common/motion_viewer/MotionViewerEnvMapSelector.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstdint>

namespace vireo {
class AppThread;
}

namespace vireo::motionviewer {

class MotionViewer {
public:
    static constexpr std::int32_t kSlotCount = 32;
    static constexpr std::int32_t kFirstTurnItem = 19;
    enum State : std::int32_t {
        kStatePanel = 0,
        kStateIdle = 1,
        kStateOpen = 2,
        kStateMainMenu = 3,
        kStateRemoveAll = 4,
        kStateReturnToField = 5,
        kStateSpecKind = 6,
        kStateSpecList = 7,
        kStateWaitLoad = 8,
        kStateAddPending = 9,
        kStateMapSetKind = 10,
        kStateMapSetList = 11,
        kStateMapSetRequest = 12,
        kStateMapSetLoad = 13,
        kStateCharaPlaced = 14,
        kStateJumpList = 15,
        kStateJumpStart = 16,
        kStateJumpWait = 17,
        kStateRecentre = 18,
        kStateMainControl = 19,
        kStateActionWindow = 20,
        kStateTriggerWindow = 21,
        kStateWeaponSlot = 22,
        kStateWeaponList = 23,
        kStateWeaponLoad = 24,
        kStateAttachWeapon = 25,
        kStateExteSlot = 26,
        kStateExteList = 27,
        kStateExteLoad = 28,
        kStateAttachExte = 29,
        kStateMark = 30,
        kStateMarkLoad = 31,
        kStateTurn = 32,
        kStateClose = 33,
        kStateWaitZone = 34,
        kStateSurveyNext = 35,
        kStateSurveyAdded = 36,
        kStateSurveyRemoved = 37,
        kStateListReload = 38,
        kStateListLoad = 39,
        kStateClosed = 40,
    };
    static constexpr std::int32_t kSurveyFrames = 5;
    // The development sheet "r_debug" of debug positions "dbg_pc_pos_%04d": the block index in
    // word 1, the label's text in word 3, x, y and z in words 4 to 6.
    static constexpr const char* kDebugSheetFields[] = {"iWork0", "iBlockIndex", "iWork2", "sLabel",
                                                        "fPosX",  "fPosY",       "fPosZ"};
    static constexpr ds::DatasheetSchema kDebugSheetSchema = {1, 28, kDebugSheetFields, nullptr, 7};
    // The loader threads the viewer waits on: characters, and the background.
    static constexpr std::int32_t kCharaLoader = 0;
    static constexpr std::int32_t kBgLoader = 4;
    // Messages to the camera control.
    enum CameraMessage : std::int32_t {
        kCameraReset = 0,
        kCameraTarget = 1,
        kCameraForget = 2,
        kCameraSwitch = 3,
        kCameraRecentre = 4,
    };

    // Creates the camera and its control, makes it current, creates the panel and leaves the
    // viewer idle.
    MotionViewer();
    ~MotionViewer();
    MotionViewer(const MotionViewer&) = delete;
    MotionViewer& operator=(const MotionViewer&) = delete;

    // The leave action of the current state, then the enter action of next with argument.
    void changeState(std::int32_t next, std::int32_t argument);
    // One frame; dt in milliseconds (the battle step passes 33).
    void update(std::int32_t dt);
    // Reads the test list; list mode stays off when it cannot be read (reported).
    void startListMode();
    // 0 next, 1 previous, 2 reload; on success the characters are replaced by the entry.
    bool stepList(std::int32_t direction);
    // The zone's notice that a requested jump has finished.
    void onZoneJumpFinished();

    // Asks for the spec's character: 0 when it is resident already (pendingSpec is added at
    // once, and never released by the viewer), 1 when a load was requested (the caller waits
    // for the loader). With create the row's four attached models are requested too.
    std::int32_t requestChara(const FixedName& specId, bool create);
    // Asks the background loader for the map set (state 12).
    void enterMapSet(const FixedName& name);
    // Marks a zone jump pending and waits for it to end in state 5.
    void returnToField();
    // Walks "r_charaspec" adding each 'e' and 'k' character in turn until memory settles.
    void startSurvey();
    // The translation of matrix becomes where characters are placed; the current character
    // moves there (command 5).
    void setPlacement(const Varn::Kiva::Engine::Math::Matrix44& matrix);
    // The selector steps back (previous) or on, between the action (0) and trigger (1) lists.
    void setActionSelector(bool previous);
    // Whether the character (or background) loader has nothing to do; true without one.
    static bool loaderIdle(std::int32_t index);

    // The first free slot gets a character of the spec, placed at the placement's translation;
    // with every slot taken the program stops.
    std::int32_t addChara(const FixedName& specId, bool resident);
    // Deletes the character; its resources are released unless it was resident or another
    // slot shows the same spec. The next character is selected.
    void removeChara(std::int32_t slot);
    void removeCurrent();
    void removeAll();
    // Selects the slot (its actor's flag 23 set, the old one's cleared) and lists its motions;
    // keepAction keeps the action list's place.
    void selectChara(std::int32_t slot, bool keepAction = false);
    // The next (or previous) slot holding a character after the current one; none: -1.
    void selectNeighbour(bool backwards);
    // Character command to the current character, if any.
    void sendCharaCommand(std::int32_t command, std::int32_t a = 0, std::int32_t b = 0, std::int32_t c = 0);
    MotionViewerChara* currentChara() const { return current >= 0 ? charas[current] : nullptr; }
    // The current character's motion by its list index (out of range: none, no trigger), or
    // its trigger (-1 above 16); then it plays.
    void setCurrentMotion(std::int32_t index);
    void setCurrentTrigger(std::int32_t index);
    // The character after (forward) or before current in screen order, left to right, among
    // those in front of the camera; the one after reference when current is -1; the first
    // when neither is on screen; -1 with none on screen. Both ends wrap.
    std::int32_t orderCharasOnScreen(std::int32_t reference, std::int32_t current, bool forward) const;
    // The same over screen x positions per slot (visible: in front of the camera).
    static std::int32_t orderOnScreen(const float (&x)[kSlotCount], const bool (&visible)[kSlotCount],
                                      std::int32_t reference, std::int32_t current, bool forward);

    struct Survey {
        std::int32_t rows = 0;
        std::int32_t next = 0;
        FixedName spec{};
        std::int32_t loadRequested = 0;
        std::int32_t countdown = 0;
        debug::LoadViewer::MemoryInformer reading{};
        debug::LoadViewer::MemoryInformer previous{};
    };

    ThreadUtil::MutexEx lock;
    MotionViewerChara* charas[kSlotCount] = {};
    std::int32_t current = -1;
    FixedName pendingSpec{};
    std::int32_t pendingResident = 0;
    std::int32_t state = 0;
    std::int32_t closing = 0;
    std::int32_t zoneJumpPending = 0;
    std::int32_t cameraObject = -1;
    std::int32_t cameraControl = -1;
    Varn::Kiva::Engine::Math::Matrix44 placement;
    std::int32_t weaponSlot = -1;
    std::int32_t exteSlot = -1;
    std::int32_t turnItem = kFirstTurnItem;
    // 0 the action window, 1 the trigger window.
    std::int32_t selector = 0;
    MotionViewerAdditionalFuncs testList;
    FixedName mapSetName{};
    MotionViewerControlPanel* panel = nullptr;
    // The environment lighting's one selector, made with the first viewer.
    MotionViewerEnvMapSelector* envMap = nullptr;
    Survey survey;
    // Milliseconds since the current waiting state began (the loading display's blink).
    std::int32_t waitElapsed = 0;

private:
    // Reads survey rows until one asks for a load (true) or the sheet ends (false).
    bool surveyNextRow();
    // Takes a memory reading; true when it equals the one before.
    bool memorySettled();
    void drawLoading(std::int32_t dt);
    static void positionThreadEntry(std::uint32_t low, std::uint32_t high);
    void runPositionThread(std::int32_t position);
    void enter(std::int32_t previous, std::int32_t argument);
    void leave(std::int32_t next);
    void perFrame(std::int32_t dt);
    // The pad's list keys in the menu states while list mode is on.
    void listInput();
    void sendCamera(std::int32_t message, std::int32_t argument) const;

    ControlPanelCallback callback_{this};
    AppThread* positionThread_ = nullptr;
    // Set while the position thread may still take the lock (cleared under it).
    bool positionRunning_ = false;
    std::int32_t position_ = -1;
};

// The one viewer that the battle's debug step opens and closes.
// What the viewer asks of the zone above it; the game installs it. Null: no zone, so no map
// block and no jump position matches.
struct MotionViewerZoneHooks {
    // The map block index of a 16-byte map-set name; 0 or less when unknown.
    std::int32_t (*findBlockIndex)(const char* name16) = nullptr;
};
void setMotionViewerZoneHooks(const MotionViewerZoneHooks& hooks);

void openMotionViewer();
void closeMotionViewer();
MotionViewer* getMotionViewer();

}  // namespace vireo::motionviewer
