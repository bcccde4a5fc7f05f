// The viewer on a test scene: its camera start-up and close against the scene's own camera
// selection, and the pad's list keys in the menu states.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/io/Hid.h>
#include <app/common/motion_viewer/MotionViewer.h>
#include <app/common/motion_viewer/MotionViewerCameraControl.h>
#include <app/common/motion_viewer/MotionViewerControlPanel.h>
#include <util/lib_sys/DebugOptions.h>

#include "../scene/SceneFixture.h"

#include <algorithm>

namespace vireo::motionviewer {
namespace {

namespace pad = io::pad;
using scene::SceneApiCall;

bool anySpec(const FixedName& spec) {
    return spec.chars[0] == 'c';
}

class MotionViewerTest : public scene::test::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        hid_.pads[0] = &pad_;
        io::setHid(&hid_);
        defaultCamera_ = scene_->currentCameraHandle();
    }
    void TearDown() override {
        io::setHid(nullptr);
        hid_.pads[0] = nullptr;
        SceneTest::TearDown();
    }
    static const SceneApiCall* find(const std::vector<SceneApiCall>& calls, std::int32_t number) {
        const auto at = std::find_if(calls.begin(), calls.end(), [&](const SceneApiCall& c) { return c.number == number; });
        return at == calls.end() ? nullptr : &*at;
    }
    void press(std::uint32_t buttons, MotionViewer& viewer) {
        pad_.pressed = buttons;
        viewer.update(33);
        pad_.pressed = 0;
    }
    io::Hid hid_;
    io::PadState pad_;
    std::int32_t defaultCamera_ = -1;
};

TEST_F(MotionViewerTest, StartUpMakesItsCameraCurrentAndClosingHandsTheSceneItsCameraBack) {
    MotionViewer viewer;
    ASSERT_GE(viewer.cameraControl, 0);
    ASSERT_GE(viewer.cameraObject, 0);
    EXPECT_EQ(viewer.turnItem, 19);
    EXPECT_EQ(scene_->mainCameraSwitch(), 1);
    std::vector<SceneApiCall> posted = takePosted();
    const SceneApiCall* select = find(posted, 10);
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->object, viewer.cameraObject);
    EXPECT_EQ(select->values[0], 0);
    const SceneApiCall* reset = find(posted, 24);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->object, viewer.cameraControl);
    EXPECT_EQ(reset->values[0], MotionViewer::kCameraReset);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->currentCameraHandle(), viewer.cameraObject);
    // The control is the scene's own (flag 8), on the camera, and got its reset message.
    scene::SceneObjectControlBase* record = scene_->findControlSlot(viewer.cameraControl);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->flags & scene::SceneObjectControlBase::kFlagOwnedByScene, 0u);
    EXPECT_EQ(record->objectHandle, viewer.cameraObject);
    auto* camera = dynamic_cast<MotionViewerCameraControl*>(record->control);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->target, -1);
    EXPECT_FLOAT_EQ(camera->eye.z, 8.0f);

    const std::int32_t control = viewer.cameraControl;
    viewer.changeState(MotionViewer::kStateClose, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateWaitZone);
    EXPECT_EQ(viewer.cameraControl, -1);
    EXPECT_EQ(viewer.cameraObject, -1);
    EXPECT_EQ(scene_->mainCameraSwitch(), 0);
    // Read from the scene's list itself: the run above emptied it.
    const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
    const auto remove = std::find_if(listed.begin(), listed.end(), [](const scene::SceneCommand& c) { return c.id == 8; });
    ASSERT_NE(remove, listed.end());
    EXPECT_EQ(remove->arg(0), control);
    scene_->runMainCommandLists();
    EXPECT_EQ(scene_->currentCameraHandle(), defaultCamera_);

    // Closed only once the zone reports its jump finished.
    viewer.update(33);
    EXPECT_EQ(viewer.closing, 0);
    viewer.onZoneJumpFinished();
    viewer.update(33);
    EXPECT_EQ(viewer.closing, 1);
    EXPECT_EQ(viewer.state, MotionViewer::kStateIdle);
}

TEST_F(MotionViewerTest, ListKeysStepTheListOnlyInTheMenuStates) {
    MotionViewer viewer;
    viewer.testList.setSpecLookup(anySpec);
    const std::string list = "c001\nc002\nz003\n";
    ASSERT_TRUE(viewer.testList.startFromBytes(list.data(), std::int32_t(list.size())));
    viewer.state = MotionViewer::kStateIdle;
    press(pad::kRightButton1, viewer);
    EXPECT_EQ(viewer.testList.lastLoadedId.chars[0], '\0');  // not a menu state

    viewer.state = MotionViewer::kStateMainMenu;
    press(pad::kRightButton1, viewer);
    EXPECT_STREQ(viewer.testList.lastLoadedId.chars, "c002");
    EXPECT_EQ(viewer.state, MotionViewer::kStateListReload);
    viewer.update(33);  // no zone jump pending: on to the load
    EXPECT_EQ(viewer.state, MotionViewer::kStateListLoad);
    viewer.update(33);  // no loader threads: nothing to wait for, the character is added
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    ASSERT_NE(viewer.currentChara(), nullptr);
    EXPECT_EQ(viewer.current, 0);
    EXPECT_STREQ(viewer.currentChara()->specId.chars, "c002");
    EXPECT_TRUE(viewer.pendingSpec.isEmpty());

    viewer.state = MotionViewer::kStateMainControl;
    press(pad::kRightButton1, viewer);  // z003 is no spec: reported, the state stays
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    EXPECT_STREQ(viewer.testList.lastLoadedId.chars, "c002");
    press(pad::kRightButton2, viewer);
    EXPECT_EQ(viewer.state, MotionViewer::kStateListReload);

    viewer.state = MotionViewer::kStateMainMenu;
    press(pad::kCenterButtonRight, viewer);
    EXPECT_EQ(viewer.testList.active, 0);
    EXPECT_EQ(viewer.testList.text, nullptr);
}

// Characters fill the first free slots; removing one selects the next, and its resources are
// released only when no other slot shows its spec and it was not resident.
TEST_F(MotionViewerTest, CharacterSlotsSelectionAndRelease) {
    MotionViewer viewer;
    viewer.testList.setSpecLookup(anySpec);
    EXPECT_EQ(viewer.addChara(FixedName::fromText("c001"), false), 0);
    EXPECT_EQ(viewer.addChara(FixedName::fromText("c001"), false), 1);
    EXPECT_EQ(viewer.addChara(FixedName::fromText("c002"), true), 2);
    EXPECT_EQ(viewer.current, -1);
    viewer.selectNeighbour(false);
    EXPECT_EQ(viewer.current, 0);
    viewer.selectNeighbour(true);
    EXPECT_EQ(viewer.current, 2) << "backwards wraps round";
    takePosted();

    printed();
    viewer.removeChara(0);
    EXPECT_EQ(printed().find("to release"), std::string::npos) << "slot 1 still shows c001";
    EXPECT_EQ(viewer.current, 1) << "the next character after the current one, wrapping round";
    viewer.removeChara(2);
    EXPECT_EQ(printed().find("to release"), std::string::npos) << "resident";
    EXPECT_EQ(viewer.current, 1);
    viewer.removeCurrent();
    EXPECT_NE(printed().find("to release <c001>"), std::string::npos);
    EXPECT_EQ(viewer.current, -1);
    const std::vector<SceneApiCall> posted = takePosted();
    EXPECT_EQ(std::count_if(posted.begin(), posted.end(), [](const SceneApiCall& c) { return c.number == 2; }), 3)
        << "each actor deleted";
    EXPECT_EQ(viewer.addChara(FixedName::fromText("c003"), false), 0) << "slots are reused";
}

TEST_F(MotionViewerTest, AThirtyThirdCharacterStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            MotionViewer viewer;
            for (int i = 0; i < MotionViewer::kSlotCount + 1; ++i) viewer.addChara(FixedName::fromText("c001"), false);
        },
        "");
}

// The pending character is added, selected and targeted by the camera; the states that need a
// current character go back to the main menu without one.
TEST_F(MotionViewerTest, PendingCharacterAndTheStatesOnTheCurrentOne) {
    MotionViewer viewer;
    viewer.changeState(MotionViewer::kStateAttachWeapon, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu);
    takePosted();
    viewer.pendingSpec = FixedName::fromText("c001");
    viewer.changeState(MotionViewer::kStateAddPending, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    ASSERT_NE(viewer.currentChara(), nullptr);
    EXPECT_TRUE(viewer.pendingSpec.isEmpty());
    bool targeted = false;
    for (const SceneApiCall& c : takePosted())
        targeted = targeted || (c.number == 24 && c.values[0] == MotionViewer::kCameraTarget);
    EXPECT_TRUE(targeted);

    viewer.weaponSlot = 0;
    viewer.pendingSpec = FixedName::fromText("w001");
    viewer.changeState(MotionViewer::kStateAttachWeapon, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    std::vector<std::int32_t> numbers;
    for (const SceneApiCall& c : takePosted()) numbers.push_back(c.number);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 160), numbers.end());

    viewer.sendCharaCommand(1);
    EXPECT_NE(viewer.currentChara()->flags & MotionViewerChara::kFlagBit2, 0u);
    viewer.changeState(MotionViewer::kStateRemoveAll, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu);
    EXPECT_EQ(viewer.currentChara(), nullptr);
}

// Screen order: left to right among the visible, from current (or the reference), wrapping
// both ways; the first visible when neither is on screen; -1 when none is.
TEST(MotionViewerScreenOrder, NextAndPreviousOnScreen) {
    float x[MotionViewer::kSlotCount] = {};
    bool visible[MotionViewer::kSlotCount] = {};
    x[0] = 300.0f, x[3] = 100.0f, x[7] = 200.0f, x[9] = 50.0f;  // slot 9 is behind the camera
    visible[0] = visible[3] = visible[7] = true;
    struct Case {
        std::int32_t reference, current;
        bool forward;
        std::int32_t expected;
    } cases[] = {
        {0, 3, true, 7},  {0, 7, true, 0},   {0, 0, true, 3},    // left to right, wrapping
        {0, 3, false, 0}, {0, 7, false, 3},                       // backwards wraps to the last
        {7, -1, true, 0}, {3, -1, false, 0},                      // from the reference
        {9, -1, true, 3}, {1, 5, false, 3},                       // neither on screen: the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.reference << " " << c.current << " " << c.forward);
        EXPECT_EQ(MotionViewer::orderOnScreen(x, visible, c.reference, c.current, c.forward), c.expected);
    }
    bool none[MotionViewer::kSlotCount] = {};
    EXPECT_EQ(MotionViewer::orderOnScreen(x, none, 0, 3, true), -1);
}

// Panel selections move the viewer to their states; a cancel goes back one step.
TEST_F(MotionViewerTest, PanelCommandsReachTheirStates) {
    MotionViewer viewer;
    ControlPanelCallback panel(&viewer);
    struct Case {
        std::int32_t kind, argument, state;
    } cases[] = {
        {0, 0, 6},   {2, 0, 10},  {4, 0, 15},  {6, 0, 22},  {7, 0, 26},  {8, 0, 30},  {9, 0, 19},
        {12, 0, 3},  {22, 4, 7},  {22, -1, 3}, {23, -1, 6}, {23, 2, 6},  {24, 1, 11}, {24, -1, 3},
        {25, -1, 10}, {26, -1, 3}, {27, 2, 23}, {27, -1, 3}, {28, -1, 22}, {29, 3, 27}, {30, -1, 26},
        {32, 0, 32}, {34, 0, 3},  // no "r_charaspec": the survey has no rows and ends at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << " " << c.argument);
        viewer.state = MotionViewer::kStateMainMenu;
        if (c.argument == -1)
            panel.onKey(6, c.kind, -1);
        else
            panel.onKey(7, c.kind, c.argument);
        EXPECT_EQ(viewer.state, c.state);
    }
    viewer.state = MotionViewer::kStateMainMenu;
    panel.onKey(7, 10, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu) << "no character selected";
    panel.onKey(7, 3, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateReturnToField);
    EXPECT_EQ(viewer.zoneJumpPending, 1);

    // The action and trigger windows by the selector, stepped between 0 and 1.
    panel.onKey(7, 16, 0);
    EXPECT_EQ(viewer.selector, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateActionWindow);
    panel.onKey(7, 17, 0);
    panel.onKey(7, 17, 0);
    EXPECT_EQ(viewer.selector, 1);
    EXPECT_EQ(viewer.state, MotionViewer::kStateTriggerWindow);
    panel.onKey(7, 15, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateTriggerWindow);
}

// Selections on the current character: its motion or trigger played, its commands, the turn
// item, neighbours unless R1 is held, removal.
TEST_F(MotionViewerTest, PanelCommandsOnTheCurrentCharacter) {
    MotionViewer viewer;
    ControlPanelCallback panel(&viewer);
    viewer.selectChara(viewer.addChara(FixedName::fromText("c001"), false));
    viewer.selectChara(viewer.addChara(FixedName::fromText("c002"), false));
    viewer.selectChara(0);
    MotionViewerChara* chara = viewer.currentChara();
    const FixedName list[] = {FixedName::fromText("walk"), FixedName::fromText("idle1")};
    chara->setMotions(list, 2, nullptr, 0);

    panel.onKey(7, 18, 1);
    EXPECT_EQ(chara->currentMotion, FixedName::fromText("walk"));
    EXPECT_EQ(chara->queueCount, 1);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    panel.onKey(7, 19, 20);
    EXPECT_EQ(chara->useTrigger, 1);
    EXPECT_EQ(chara->triggerIndex, -1) << "above 16: none";
    panel.onKey(7, 18, 5);
    EXPECT_TRUE(chara->currentMotion.isEmpty());
    EXPECT_EQ(chara->useTrigger, 0);

    panel.onKey(7, 13, 1);
    EXPECT_NE(chara->flags & MotionViewerChara::kFlagBit2, 0u);
    panel.onKey(7, 33, 9);
    EXPECT_EQ(viewer.turnItem, 9);
    EXPECT_EQ(chara->turnItem, 9);
    viewer.state = MotionViewer::kStateTurn;
    panel.onKey(7, 33, MotionViewerChara::kNoTurn);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);

    pad_.buttons = pad::kRightButton1;
    panel.onKey(7, 20, 0);
    EXPECT_EQ(viewer.current, 0) << "R1 held: the stick picks partners, not characters";
    pad_.buttons = 0;
    panel.onKey(7, 20, 0);
    EXPECT_EQ(viewer.current, 1);
    panel.onKey(7, 21, 0);
    EXPECT_EQ(viewer.current, 0);
    panel.onKey(7, 1, 0);
    EXPECT_EQ(viewer.charas[0], nullptr);
    EXPECT_EQ(viewer.current, 1);
}

// Opening hands pad 0's stick to the viewer, closing gives it back; returning to the field
// waits for the jump; a pending load has nothing to wait for; leaving the control stops the
// character.
TEST_F(MotionViewerTest, OpeningWaitingAndLeavingTheControl) {
    MotionViewer viewer;
    pad_.stickToDpad = 1;
    viewer.changeState(MotionViewer::kStateOpen, 0);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu);
    EXPECT_EQ(pad_.stickToDpad, 0);
    EXPECT_NE(debugOptionWord(0) & 1u, 0u);

    viewer.zoneJumpPending = 1;
    viewer.changeState(MotionViewer::kStateReturnToField, 0);
    viewer.update(33);
    EXPECT_EQ(viewer.state, MotionViewer::kStateReturnToField);
    viewer.onZoneJumpFinished();
    viewer.update(33);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainMenu);

    viewer.pendingSpec = FixedName::fromText("c001");
    viewer.changeState(MotionViewer::kStateWaitLoad, 0);
    viewer.update(33);
    EXPECT_EQ(viewer.state, MotionViewer::kStateMainControl);
    ASSERT_NE(viewer.currentChara(), nullptr);
    takePosted();
    viewer.changeState(MotionViewer::kStateActionWindow, 0);
    std::vector<std::int32_t> numbers;
    for (const SceneApiCall& c : takePosted())
        if (c.object == viewer.currentChara()->object) numbers.push_back(c.number);
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 57), numbers.end());
    EXPECT_NE(std::find(numbers.begin(), numbers.end(), 82), numbers.end());

    viewer.changeState(MotionViewer::kStateClose, 0);
    EXPECT_EQ(debugOptionWord(0) & 1u, 0u);
    viewer.onZoneJumpFinished();
    viewer.update(33);
    EXPECT_EQ(pad_.stickToDpad, 1);
    EXPECT_EQ(viewer.closing, 1);
    EXPECT_EQ(viewer.state, MotionViewer::kStateIdle);
}

// A waiting state shows "LOADING" for the first half of every 1,024 ms from the start of the
// wait; list mode shows its four lines with the current id every frame.
TEST_F(MotionViewerTest, TheLoadingTextBlinksWhileWaitingAndListModeShowsItsId) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    MotionViewer viewer;
    debug::testing::takeDrawnTexts();
    viewer.changeState(MotionViewer::kStateJumpStart, -1);  // no position: straight to the wait
    ASSERT_EQ(viewer.state, MotionViewer::kStateJumpWait);
    std::string shown;
    for (int frame = 0; frame < 40; ++frame) {
        viewer.update(33);
        const std::vector<std::string> texts = debug::testing::takeDrawnTexts();
        shown += std::find(texts.begin(), texts.end(), "     ------- LOADING -------") != texts.end() ? 'L' : '.';
    }
    // 0-495 ms shown, 528-1,023 not, from 1,056 on shown again.
    EXPECT_EQ(shown, std::string(16, 'L') + std::string(16, '.') + std::string(8, 'L'));

    viewer.state = MotionViewer::kStateMainMenu;
    viewer.testList.setSpecLookup(anySpec);
    const std::string list = "c001\nc002\n";
    ASSERT_TRUE(viewer.testList.startFromBytes(list.data(), std::int32_t(list.size())));
    ASSERT_TRUE(viewer.testList.stepList(MotionViewerAdditionalFuncs::kReload));
    viewer.update(33);
    const std::vector<std::string> texts = debug::testing::takeDrawnTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "     ------- LOADING -------"), 0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "スペックID：c001"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "START：モード終了"), texts.end());
}

}  // namespace
}  // namespace vireo::motionviewer
