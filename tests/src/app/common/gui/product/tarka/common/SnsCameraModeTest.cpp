// The photo camera mode over a live scene and a started GUI with a writer-made key guide: what
// opening takes (the camera, the screens above layer 1, the map, the effect switches) and
// leaving gives back, the shot's states and its one capture, the camera record's placement,
// the visible-character test over a world double with a fixture "r_sns_npc_spec", and the
// social-network menu's camera row that opens the mode and takes its photograph back.
#include <app/common/effect/EffectManager.h>
#include <app/common/gui/ports/GuiFieldInterface.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/tarka/common/SnsCameraMode.h>
#include <app/common/gui/product/tarka/common/SnsListeners.h>
#include <app/common/gui/product/tarka/common/SnsMenu.h>
#include <app/common/gui/product/tarka/common/SnsModelSnap.h>
#include <app/common/gui/product/tarka/common/SnsPostWindow.h>
#include <app/common/gui/component/GuiMainMenuList.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/main/MainStateMachine.h>
#include <app/common/main/RegionSettings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../../../../db/DbSheetFixture.h"
#include "../../../../scene/SceneFixture.h"
#include "../../../GuiWindowResources.h"

namespace vireo::gui::test {
namespace sns_camera_mode_test {

using tarka::common::ISnsVisibleWorld;
using tarka::common::PhotoCameraPlacementInput;
using tarka::common::PhotoCameraRecord;
using tarka::common::SnsCameraMode;
using tarka::common::SnsVisibleDrawable;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// A node that loads as a GuiTextLabel, which the tests cast it to: kind 5 with a text style as its
// tail.
grw::Component textNode(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    grw::TextStyle style;
    style.boxWidth = 300;
    style.boxHeight = 24;
    c.tail = grw::textStyle(style);
    return c;
}

// "gr_btlparts01": the key guide 3033 with the title plate 3058 (label 3041), a key line 3044
// (label 3046) and a button line 3048 (label 3051).
std::vector<std::uint8_t> keyGuideResource() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 3033, -1));
    r.components.push_back(guiNode(1, 3058, 3033));
    r.components.push_back(textNode(3041, 3058));
    r.components.push_back(guiNode(1, 3044, 3033));
    r.components.push_back(textNode(3046, 3044));
    r.components.push_back(guiNode(1, 3048, 3033));
    r.components.push_back(textNode(3051, 3048));
    return grw::writeResource(r).bytes;
}

// Stands in for the field: tests choose the player through the player handle, where -1 means there
// is none, and the camera's eye and target are fixed points.
class FieldDouble : public IGuiFieldInterface {
public:
    void notify(std::int32_t) override {}
    bool isRestartAllowed() override { return false; }
    void beginMenuPause() override {}
    void endMenuPause() override {}
    std::int32_t playerHandle() override { return player; }
    bool fieldCameraEyeTarget(Vector* e, Vector* t) override {
        *e = eye;
        *t = target;
        return true;
    }
    std::int32_t player = -1;
    // Eye and target lie 3 apart along z. That is where the distance of 3.0 comes from when a
    // record is placed without a hip.
    Vector eye{0.0f, 0.0f, 0.0f, 1.0f}, target{0.0f, 0.0f, 3.0f, 1.0f};
};

// Counts the news of a finished photograph. The mode gives it from its destructor, so tests read
// calls after destroy().
class Closed : public tarka::common::SnsCameraModeListener {
public:
    void onCameraModeClosed() override { ++calls; }
    std::int32_t calls = 0;
};

// Keeps the names of played sounds in order, so that a test can count one cue. openMode() empties
// the list, which leaves the sounds of opening out of those counts.
class SoundLog : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::int32_t count(const char* name) const {
        return std::int32_t(std::count(played.begin(), played.end(), std::string(name)));
    }
    std::vector<std::string> played;
};

// Compares x, y and z with an absolute tolerance of 1e-4. The fourth component is ignored, so
// points and directions can both be passed.
bool near(const Vector& a, float x, float y, float z) {
    return std::fabs(a.x - x) < 1e-4f && std::fabs(a.y - y) < 1e-4f && std::fabs(a.z - z) < 1e-4f;
}

class SnsCameraModeTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        ThreadUtil::initialize();
        // The factory has to be in place before the scene is made, and TearDown removes it after
        // the scene is deleted.
        scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new scene::test::TestTaskIds; });
        scene_ = new scene::Scene;
        // Filled before the interface is initialized below, since the GUI finds its resources
        // through the package source set here.
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlparts01", keyGuideResource()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        interface = new GuiInterface();
        interface->onInitialize();
        interface->fieldInterfaceB = &field;
        manager = interface->getManager();
        effects = new effect::EffectManager();
        setGuiSoundPort(&sounds);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The mode's destructor looks at the main state: in a zone it gives the camera back, while
        // the program is ending it does not.
        main::testing::setCurrentMainState(main::STATE_ZONE);
        // The button masks are globals, so they are saved for TearDown. The values set below are
        // two separate bits, which keeps a confirm from being read as a cancel.
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        // Clears the whole record, so fields not set below start at zero. The cast to void* tells
        // the compiler that clearing a class type bytewise is intended.
        std::memset(static_cast<void*>(&record), 0, sizeof record);
        record.defaultHalf().pivot = Vector(0.0f, 1.0f, 0.0f, 1.0f);
        record.defaultHalf().direction = Vector(0.0f, 0.0f, -1.0f, 0.0f);
        record.defaultHalf().distance = 4.0f;
        record.defaultHalf().halfFov = 0.5f;
        record.defaultHalf().showPlayer = 1;
        // Both halves start out equal. After a shot, a difference between them shows which half
        // the mode wrote to.
        record.lastShotHalf() = record.defaultHalf();
        // Drops the commands that the set-up itself posted, so a test's first takePosted() starts
        // from its own actions.
        takePosted();
    }
    void TearDown() override {
        main::testing::setCurrentMainState(main::STATE_NA);
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        delete effects;
        // The GUI goes down while the scene still exists, because products post scene commands
        // from their destructors. The scene is deleted further below.
        interface->onTerminate();
        delete interface;
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        delete scene_;
        scene::setSceneTaskIdServerFactory(nullptr);
        GuiHeapTest::TearDown();
    }
    void frame() { manager->update(0.016f); }
    // One frame with these buttons pressed.
    void press(std::uint32_t buttons) {
        // Pressed and repeated are set together, so the press counts for code that reads either
        // one. They are cleared before frame(), which limits the press to a single handleInput().
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Returns a mode that has finished opening and can take input. The manager owns it from its
    // construction on, so tests end it with destroy() and not with delete.
    SnsCameraMode* openMode() {
        auto* mode = new SnsCameraMode(&closed, &record);
        mode->open(false, true);
        for (int i = 0; i < 20; ++i) frame();
        sounds.played.clear();
        return mode;
    }
    // Destroys through the manager and then runs one frame. Tests look at what the destructor did,
    // such as posted commands or the listener's count, after this returns.
    void destroy(SnsCameraMode* mode) {
        manager->destroyProduct(mode->getId(), true);
        frame();
    }
    // Gathers the scene commands posted since the last call from two places: the recorder behind
    // takeCommands() and the scene's own list 0. The recorded ones come first, so the result does
    // not show the order between the two sources, and tests search it instead of comparing
    // positions.
    std::vector<scene::SceneApiCall> takePosted() {
        std::vector<scene::SceneApiCall> out = scene::testing::takeCommands();
        const std::vector<scene::SceneCommand> listed = scene_->listedCommands(0);
        // The scene's list is read without being emptied, so seenListed_ marks where the last call
        // stopped. With 5 commands seen and 8 listed, entries 5 to 7 are returned.
        for (std::size_t i = seenListed_; i < listed.size(); ++i) {
            scene::SceneApiCall call;
            call.number = listed[i].id;
            // Brings a listed command into the recorder's shape: argument 0 is the object and
            // arguments 1 to 3 are the values.
            call.object = listed[i].arg(0);
            for (int k = 0; k < 3; ++k) call.values[k] = listed[i].arg(k + 1);
            out.push_back(call);
        }
        seenListed_ = listed.size();
        return out;
    }
    // Matches the command number, its object and its first value. The other two values are not
    // compared, so a match says nothing about them.
    static bool posted(const std::vector<scene::SceneApiCall>& calls, std::int32_t number, std::int32_t first,
                       std::int32_t second) {
        return std::any_of(calls.begin(), calls.end(), [&](const scene::SceneApiCall& c) {
            return c.number == number && c.object == first && c.values[0] == second;
        });
    }
    static bool postedNumber(const std::vector<scene::SceneApiCall>& calls, std::int32_t number) {
        return std::any_of(calls.begin(), calls.end(), [&](const scene::SceneApiCall& c) { return c.number == number; });
    }

    scene::Scene* scene_ = nullptr;
    // Number of entries of the scene's list 0 that takePosted() has already returned.
    std::size_t seenListed_ = 0;
    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    effect::EffectManager* effects = nullptr;
    FieldDouble field;
    Closed closed;
    SoundLog sounds;
    io::Hid hub;
    io::PadState pad;
    PhotoCameraRecord record;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
};

TEST_F(SnsCameraModeTest, OpeningTakesTheCameraAndTheScreensAndCancelGivesThemBack) {
    // The map must exist before the mode is made, or there would be nothing to hide and show
    // again.
    manager->createNaviMap();
    frame();
    GuiNaviMap* map = manager->getNaviMap();
    ASSERT_NE(map, nullptr);
    const std::int32_t limit = manager->getDrawLayerLimit();
    // Suspend bit 3 set in every draw group: the mode lets MODEL, BG and 3DMENU (193) draw.
    for (std::int32_t group = 0; group < 9; ++group) scene_->setSwitchWord(2 + group, 1u << 3);
    // The constructor alone takes the camera, the layer limit, the map and the switches.
    // Everything up to the open() call below is checked on a mode that has not been opened.
    auto* mode = new SnsCameraMode(&closed, &record);
    for (std::int32_t group = 0; group < 9; ++group) {
        SCOPED_TRACE(group);
        // 193 is 1 + 64 + 128, bits 0, 6 and 7. These three groups lose suspend bit 3 and read 0,
        // while the other six keep their 8.
        const bool drawn = group == 0 || group == 6 || group == 7;
        EXPECT_EQ(scene_->switchWord(2 + group), drawn ? 0u : 1u << 3);
    }
    const std::int32_t camera = scene::api::FindObjectByName(FixedName::fromText("sns_cam"));
    ASSERT_GE(camera, 0);
    EXPECT_EQ(mode->cameraHandle(), camera);
    std::vector<scene::SceneApiCall> calls = takePosted();
    EXPECT_TRUE(posted(calls, 12, camera, 1)) << "made current with blend 1";
    EXPECT_TRUE(posted(calls, 174, 0, 1));
    EXPECT_TRUE(posted(calls, 174, 0, -1)) << "then with its defaults";
    EXPECT_EQ(manager->getDrawLayerLimit(), 1) << "screens above layer 1 are not drawn";
    EXPECT_EQ(mode->savedDrawLayerLimit(), limit);
    EXPECT_TRUE(map->isCameraModeHidden());
    ASSERT_NE(map->getRoot(), nullptr);
    EXPECT_TRUE((map->getRoot()->flags & kObjectHidden));
    EXPECT_EQ(effects->getCaptureSwitch(0), 0);
    EXPECT_EQ(effects->getCaptureSwitch(1), 1);
    EXPECT_EQ(mode->getDrawLayer(), 1u);
    ASSERT_NE(mode->keyGuide(), nullptr);
    auto* title = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(mode->keyGuide(), 3041));
    ASSERT_NE(title, nullptr);
    // Checks the text's source key and not the resolved text, so no message data is needed.
    EXPECT_STREQ(title->value().source(), "$sys_ss_00");
    GuiActionObject* keys = GuiActionObject::findById(mode->keyGuide(), 3044);
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(near(keys->position, 896.0f, 534.0f, 0.0f));
    auto* right = dynamic_cast<GuiTextLabel*>(GuiActionObject::findById(mode->keyGuide(), 3051));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->alignmentKind, 4u);

    // Opening makes the mode active and ready for input. The frames let the opening finish before
    // the cancel below.
    mode->open(false, true);
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(mode->isActive());
    sounds.played.clear();
    press(io::cancelButtonMask);
    EXPECT_EQ(sounds.count("menu_cancel2"), 1);
    // The layer limit comes back as soon as the cancel is handled. The camera, the map and the
    // switches stay taken until the mode is destroyed.
    EXPECT_EQ(manager->getDrawLayerLimit(), limit) << "given back as it closes";
    // The bound makes a mode that does not close fail at the check below instead of hanging the
    // test.
    for (int i = 0; i < 20 && mode->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_EQ(mode->stateByte(), GuiProduct::kClosed);
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kWaiting);
    // Empties the log, so the commands checked next are those of the destruction.
    takePosted();
    destroy(mode);
    calls = takePosted();
    EXPECT_TRUE(posted(calls, 174, 1, 1));
    EXPECT_TRUE(postedNumber(calls, 13)) << "the camera given back";
    // The words return to the value they had before the mode, with bit 3 set in all nine groups,
    // including the three that were cleared.
    for (std::int32_t group = 0; group < 9; ++group) EXPECT_EQ(scene_->switchWord(2 + group), 1u << 3) << group;
    EXPECT_FALSE(map->isCameraModeHidden()) << "the map shows again";
    EXPECT_FALSE((map->getRoot()->flags & kObjectHidden));
    EXPECT_EQ(effects->getCaptureSwitch(1), 0);
    EXPECT_EQ(manager->getDrawLayerLimit(), 12);
    EXPECT_EQ(closed.calls, 0) << "no photograph, no news";
}

TEST_F(SnsCameraModeTest, DecideTakesOneShotThatClosesTheModeAfterTheNextDrawOfLayerZero) {
    SnsCameraMode* mode = openMode();
    filter::GuiSnapManager* snaps = filter::GuiSnapManager::getInstance();
    ASSERT_NE(snaps, nullptr);
    // 5.5 differs from the 4.0 of both record halves, so it shows that the shot copies the current
    // state into the last-shot half and leaves the default half alone.
    mode->cameraControl()->currentState().distance = 5.5f;
    press(io::confirmButtonMask);
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kCaptureRequested);
    EXPECT_TRUE(snaps->isRequested());
    EXPECT_EQ(snaps->getSortId(), 12);
    EXPECT_EQ(sounds.count("menu_kettei2"), 2) << "the shot's sound and the input's";
    EXPECT_FLOAT_EQ(record.lastShotHalf().distance, 5.5f) << "the next mode starts where this shot was taken";
    EXPECT_FLOAT_EQ(record.defaultHalf().distance, 4.0f);

    // A second decide and a cancel while the capture is pending change nothing.
    record.lastShotHalf().distance = 1.0f;
    // The 1.0 written above is a marker: if this confirm were taken as another shot, the current
    // 5.5 would be copied over it.
    press(io::confirmButtonMask);
    press(io::cancelButtonMask);
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kCaptureRequested);
    EXPECT_FLOAT_EQ(record.lastShotHalf().distance, 1.0f);
    EXPECT_EQ(sounds.count("menu_cancel2"), 0);
    EXPECT_TRUE(mode->isActive());
    EXPECT_EQ(manager->getDrawLayerLimit(), 1);

    // draw() is called by hand, as nothing renders in this test. The state moves from
    // kCaptureRequested to kCaptured in the draw of layer 0, which means the picture has been
    // taken before anything is closed.
    mode->draw(1);
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kCaptureRequested) << "only layer 0 counts";
    mode->draw(0);
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kCaptured);
    // The next update turns kCaptured into kClosingAfterShot and gives up the layer limit of 1.
    // The screens thus stay out of the picture until the capture is done.
    frame();
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kClosingAfterShot);
    EXPECT_NE(manager->getDrawLayerLimit(), 1);
    for (int i = 0; i < 20 && mode->stateByte() != GuiProduct::kClosed; ++i) frame();
    EXPECT_EQ(mode->stateByte(), GuiProduct::kClosed);
    EXPECT_EQ(closed.calls, 0) << "told from the destructor only";
    // The listener hears of the photograph here, after the mode has closed. Code that reacts to
    // the news must not expect to go on using the mode.
    destroy(mode);
    EXPECT_EQ(closed.calls, 1);
}

TEST_F(SnsCameraModeTest, WhileTheProgramEndsTheCameraIsNotGivenBack) {
    SnsCameraMode* mode = openMode();
    // Set after the mode has opened normally, so the destructor is the part that meets the ending
    // program.
    main::testing::setCurrentMainState(main::STATE_SYSTEM_END);
    takePosted();
    destroy(mode);
    const std::vector<scene::SceneApiCall> calls = takePosted();
    EXPECT_FALSE(postedNumber(calls, 13));
    // The other closing command is still posted, so the main state holds back the camera's return
    // and not the whole clean-up.
    EXPECT_TRUE(posted(calls, 174, 1, 1));
}

// Camera at (0, 2, -5) looking along +z, the field camera's eye-target distance 3.
TEST_F(SnsCameraModeTest, TheRecordIsPlacedFromTheCameraAndTheHip) {
    // Setting 1 with a hip aims at the hip, and the distance is kept between 2 and 6: a camera 1
    // away gives 2, one 10 away gives 6. From (0, 2, -5) to a hip at (0, 1, 0) it is the root of 1
    // + 25, about 5.099. Any other row aims 3 ahead of the camera.
    struct Case {
        const char* what;
        std::int32_t setting;
        bool hip;
        Vector hipAt, camera;
        Vector target;
        float distance, height;
    } cases[] = {
        {"field target", 0, true, {0, 1, 0, 1}, {0, 2, -5, 1}, {0, 2, -2, 1}, 3.0f, 0.0f},
        {"no selection", -1, true, {0, 1, 0, 1}, {0, 2, -5, 1}, {0, 2, -2, 1}, 3.0f, 0.0f},
        {"hip", 1, true, {0, 1, 0, 1}, {0, 2, -5, 1}, {0, 1, 0, 1}, 5.0990195f, 1.0f},
        {"hip close", 1, true, {0, 1, 0, 1}, {0, 1, -1, 1}, {0, 1, 0, 1}, 2.0f, 1.0f},
        {"hip far", 1, true, {0, 1, 0, 1}, {0, 1, -10, 1}, {0, 1, 0, 1}, 6.0f, 1.0f},
        {"no hip", 1, false, {0, 1, 0, 1}, {0, 2, -5, 1}, {0, 2, -2, 1}, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhotoCameraPlacementInput in;
        // An identity matrix looks along +z through its row 2, and row 3 holds the position. The
        // field target is then (0, 2, -5) plus 3 along z, which is (0, 2, -2).
        in.camera.setIdentity();
        in.camera[3] = c.camera;
        in.cameraParameter = 0.7f;
        in.fieldCameraDistance = 3.0f;
        // A null hip with setting 1 must fall back to the field target, as in the "no hip" row.
        in.hip = c.hip ? &c.hipAt : nullptr;
        in.targetSetting = c.setting;
        PhotoCameraRecord r;
        tarka::common::placePhotoCameraRecord(&r, in);
        const SnsCameraState& s = r.defaultHalf();
        EXPECT_TRUE(near(s.pivot, c.target.x, c.target.y, c.target.z));
        EXPECT_NEAR(s.distance, c.distance, 1e-4f);
        // The minimum height is the hip's y when the hip is the target, and 0 when the target is
        // the field's.
        EXPECT_FLOAT_EQ(s.minHeight, c.height);
        EXPECT_FLOAT_EQ(s.halfFov, 0.7f);
        EXPECT_EQ(s.showPlayer, 1);
        EXPECT_TRUE(near(s.offset, 0.0f, 0.0f, 0.0f));
        // The direction stays a unit vector even where the distance was cut to its range, so
        // target plus direction times distance gives the camera's place.
        const float n = std::sqrt(s.direction.x * s.direction.x + s.direction.y * s.direction.y +
                                  s.direction.z * s.direction.z);
        EXPECT_NEAR(n, 1.0f, 1e-5f);
        EXPECT_LT(s.direction.z, 0.0f) << "from the target back towards the camera";
        // Placing fills both halves alike. A mode that starts from the last shot therefore has a
        // usable state before any shot was taken.
        const SnsCameraState& second = r.lastShotHalf();
        EXPECT_TRUE(near(second.pivot, s.pivot.x, s.pivot.y, s.pivot.z));
        EXPECT_TRUE(near(second.direction, s.direction.x, s.direction.y, s.direction.z));
        EXPECT_EQ(second.distance, s.distance);
        EXPECT_EQ(second.minHeight, s.minHeight);
        EXPECT_EQ(second.halfFov, s.halfFov);
        EXPECT_EQ(second.showPlayer, s.showPlayer);
    }
    // A camera below the hip is raised to its height first: the direction is level.
    PhotoCameraPlacementInput low;
    low.camera.setIdentity();
    // The camera is at height 0 and the hip at 1. Raised to 1 it lies 4 straight behind the hip,
    // which gives distance 4 and direction (0, 0, -1). Without the raise the distance would be the
    // root of 17, about 4.12, with a tilted direction.
    low.camera[3] = Vector(0.0f, 0.0f, -4.0f, 1.0f);
    const Vector hip(0.0f, 1.0f, 0.0f, 1.0f);
    low.hip = &hip;
    low.targetSetting = 1;
    PhotoCameraRecord r;
    tarka::common::placePhotoCameraRecord(&r, low);
    EXPECT_TRUE(near(r.defaultHalf().direction, 0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(r.defaultHalf().distance, 4.0f, 1e-5f);
}

TEST_F(SnsCameraModeTest, ARecordIsMadeOnlyForAPlayerActorAndAMissingHipIsReportedOnce) {
    // Two refusals come first: no player at all, and then a handle that is valid but belongs to an
    // object that is no actor.
    field.player = -1;
    EXPECT_EQ(tarka::common::createPhotoCameraRecord(), nullptr);
    EXPECT_FALSE(tarka::common::isSnsCameraPlayerActor());
    field.player = scene::api::CreateObject(scene::kSceneObjectNull);
    EXPECT_EQ(tarka::common::createPhotoCameraRecord(), nullptr) << "not an actor";

    field.player = scene::api::CreateObject(scene::kSceneObjectActor);
    // The name is given so that the report about the missing hip can be checked for it.
    scene::api::SetObjectName(field.player, FixedName::fromText("pc_test"));
    ASSERT_TRUE(tarka::common::isSnsCameraPlayerActor());
    // The record is placed from the current camera, whose matrix is read here to work out the
    // expected target.
    std::int32_t camera = -1;
    scene::api::GetCurrentCameraHandle(&camera);
    Matrix44 m;
    scene::api::GetObjectMatrix(camera, &m);
    reports();
    PhotoCameraRecord* r = tarka::common::createPhotoCameraRecord();
    ASSERT_NE(r, nullptr);
    const std::string said = reports();
    EXPECT_EQ(count(said, "has no hip node"), 1) << said;
    EXPECT_NE(said.find("pc_test"), std::string::npos) << "the report names the actor";
    // Placed as for setting 0: three along the camera's forward axis.
    EXPECT_TRUE(near(r->defaultHalf().pivot, m[3].x + 3.0f * m[2].x, m[3].y + 3.0f * m[2].y, m[3].z + 3.0f * m[2].z));
    EXPECT_FLOAT_EQ(r->defaultHalf().distance, 3.0f);
    // The caller owns a created record and hands it back through this function.
    tarka::common::destroyPhotoCameraRecord(r);

    // The setting is a global. It is put back right after the one call that needs it, before any
    // check can fail.
    const std::int32_t setting = snsCameraTargetSetting;
    snsCameraTargetSetting = 0;
    r = tarka::common::createPhotoCameraRecord();
    snsCameraTargetSetting = setting;
    EXPECT_EQ(count(reports(), "has no hip node"), 0) << "setting 0 never looks for the hip";
    tarka::common::destroyPhotoCameraRecord(r);
}

TEST_F(SnsCameraModeTest, TheModelViewersCameraStandsInForItsGuiCam) {
    const std::int32_t viewer = scene::api::CreateCamera();
    scene::api::SetObjectName(viewer, FixedName::fromText("gui_cam"));
    const std::int32_t field = scene::api::CreateCamera();
    scene::api::SetObjectName(field, FixedName::fromText("fld_cam"));
    // The second handle is used when the first camera is the one named "gui_cam" and the second is
    // valid. In every other case below the first handle comes back unchanged, even when it is -1.
    EXPECT_EQ(tarka::common::photoCameraSource(viewer, field), field);
    EXPECT_EQ(tarka::common::photoCameraSource(viewer, -1), viewer) << "no saved camera: the current one";
    EXPECT_EQ(tarka::common::photoCameraSource(field, viewer), field) << "not the viewer's: the current one";
    EXPECT_EQ(tarka::common::photoCameraSource(-1, field), -1);
}

// The camera at the origin looking along +z; a point is on screen while |x| and |y| are at most
// its z. Rays are answered by the test's rule and recorded.
class WorldDouble : public ISnsVisibleWorld {
public:
    // Arguments of one castRay() call, kept so that tests can check where the rays start and how
    // long they are.
    struct Ray {
        Vector origin, direction;
        float length;
        std::uint32_t mask;
    };
    bool viewAndProjection(Matrix44* view, Matrix44* projection) override {
        if (!hasView) return false;
        view->setIdentity();
        (*view)[3] = Vector(-eye.x, -eye.y, -eye.z, 1.0f);
        // With these rows a point (x, y, z) gets w = z, so x / w lies within 1 while |x| is at
        // most z. The point (6, 0, 5) gives 1.2 and is off screen. A negative z gives a negative
        // w, which is behind the camera.
        projection->setIdentity();
        (*projection)[2] = Vector(0.0f, 0.0f, 1.0f, 1.0f);
        (*projection)[3] = Vector(0.0f, 0.0f, -0.1f, 0.0f);
        return true;
    }
    bool hasPhysicsWorld() override { return hasPhysics; }
    std::int32_t drawableCount() override { return std::int32_t(drawables.size()); }
    void drawable(std::int32_t index, SnsVisibleDrawable* out) override { *out = drawables[std::size_t(index)]; }
    bool castRay(const Vector& origin, const Vector& direction, float length, std::uint32_t mask) override {
        // Recorded before the rule is asked, so the newest index is this ray's number, starting
        // from 0. Numbers run on over several computations unless the test clears rays.
        rays.push_back({origin, direction, length, mask});
        return blocked ? blocked(std::int32_t(rays.size()) - 1) : false;
    }
    // Makes a drawable that passes every condition: it has an actor, is shown, is not faded and
    // has its first node set. A test then spoils one property and knows what caused the result.
    static SnsVisibleDrawable at(const char* spec, float x, float y, float z) {
        SnsVisibleDrawable d;
        d.name = FixedName::fromText("body");
        d.spec = FixedName::fromText(spec);
        d.hasActor = d.shown = true;
        d.fade = 1.0f;
        d.hasNode[0] = true;
        d.node[0] = Vector(x, y, z, 1.0f);
        return d;
    }
    bool hasView = true, hasPhysics = true;
    Vector eye{0.0f, 0.0f, 0.0f, 1.0f};  // the camera's world position (the view only moves)
    std::vector<SnsVisibleDrawable> drawables;
    // Gets the ray's number and answers whether it hits something.
    std::function<bool(std::int32_t)> blocked;  // by ray number; null: nothing hit
    std::vector<Ray> rays;
};

// Sets up the "r_sns_npc_spec" sheet, which turns a drawable's spec name into a bit of the result,
// and a world that each test fills itself.
class VisibleCharactersTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        // Resident sheets outlast a single test, so they are reset before this fixture's sheet is
        // added and again in TearDown.
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        // The row's number picks the bit within 32: npc_a has 37, and 37 - 32 = 5 gives the mask
        // 0x20. npc_b has 3 and gives bit 3.
        db::test::addSheetText("sheet r_sns_npc_spec\nfield iWord0\nrow npc_a 37\nrow npc_b 3\n", "r_sns_npc_spec",
                               "r_sns_npc_spec");
    }
    void TearDown() override {
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        GuiHeapTest::TearDown();
    }
    WorldDouble world;
};

TEST_F(VisibleCharactersTest, ACharacterCountsWhenOneOfItsRaysIsFree) {
    // The rows pass through the conditions one at a time: 8 blocked rays leave number 8 free,
    // which is enough, while 9 leave none. At z = 5 an x of 6 is outside the view, and a node 0.2
    // away is nearer than the 0.25 at which rays start.
    struct Case {
        const char* what;
        SnsVisibleDrawable drawable;
        std::int32_t blockedRays;  // the first n rays hit something
        std::uint32_t mask;
    } cases[] = {
        {"in view, free", WorldDouble::at("npc_a", 0, 0, 5), 0, 1u << 5},
        {"eight of nine blocked", WorldDouble::at("npc_a", 0, 0, 5), 8, 1u << 5},
        {"all nine blocked", WorldDouble::at("npc_a", 0, 0, 5), 9, 0},
        {"behind the camera", WorldDouble::at("npc_a", 0, 0, -5), 0, 0},
        {"off screen", WorldDouble::at("npc_a", 6, 0, 5), 0, 0},
        {"within 0.25", WorldDouble::at("npc_a", 0, 0, 0.2f), 0, 0},
        {"no row", WorldDouble::at("npc_z", 0, 0, 5), 0, 0},
        {"other bit", WorldDouble::at("npc_b", 0, 0, 5), 0, 1u << 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.drawables = {c.drawable};
        // The blocking rule goes by ray number, so the count has to start at 0 again for each
        // case.
        world.rays.clear();
        const std::int32_t n = c.blockedRays;
        world.blocked = [n](std::int32_t ray) { return ray < n; };
        EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), c.mask);
    }
}

TEST_F(VisibleCharactersTest, TheNineRaysFanFromNearTheCameraToTheNode) {
    world.drawables = {WorldDouble::at("npc_a", 0, 0, 5)};
    // Blocking everything makes the search cast all nine rays. A free one would end it early, as
    // the test with two drawables shows with its single ray.
    world.blocked = [](std::int32_t) { return true; };
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 0u);
    ASSERT_EQ(world.rays.size(), 9u);
    std::vector<std::pair<float, float>> offsets;
    for (const WorldDouble::Ray& r : world.rays) {
        EXPECT_NEAR(r.origin.z, 0.25f, 1e-5f) << "a quarter along the way";
        EXPECT_TRUE(near(r.direction, 0.0f, 0.0f, 1.0f));
        // The node is 5 away and the ray starts 0.25 out, which leaves 5 - 0.25 = 4.75 to its
        // plane.
        EXPECT_NEAR(r.length, 4.75f, 1e-5f);
        EXPECT_EQ(r.mask, 0x40002u);
        // Rounded to tenths, so that tiny float differences cannot make two equal offsets look
        // different in the check below.
        offsets.emplace_back(std::round(r.origin.x * 10.0f) / 10.0f, std::round(r.origin.y * 10.0f) / 10.0f);
    }
    // std::unique compares neighbours, so equal offsets must be sorted next to each other first.
    // If it returns the end, it found no duplicates.
    std::sort(offsets.begin(), offsets.end());
    EXPECT_EQ(std::unique(offsets.begin(), offsets.end()), offsets.end()) << "nine different rays";
    for (const auto& o : offsets) {
        EXPECT_LE(std::fabs(o.first), 0.3f + 1e-4f);
        EXPECT_LE(std::fabs(o.second), 0.3f + 1e-4f);
    }
}

TEST_F(VisibleCharactersTest, RaysStartFromTheCameraThatTheViewPlaces) {
    // The camera is moved off the origin, 5 in front of the node on the same x and y. Ray 0 has no
    // sideways offset, so it starts at (2, 1) with z = -10 + 0.25 = -9.75.
    world.eye = Vector(2.0f, 1.0f, -10.0f, 1.0f);
    world.drawables = {WorldDouble::at("npc_a", 2, 1, -5)};
    world.blocked = [](std::int32_t) { return true; };
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 0u);
    ASSERT_EQ(world.rays.size(), 9u);
    EXPECT_NEAR(world.rays[0].origin.x, 2.0f, 1e-4f);
    EXPECT_NEAR(world.rays[0].origin.y, 1.0f, 1e-4f);
    EXPECT_NEAR(world.rays[0].origin.z, -9.75f, 1e-4f);
    EXPECT_NEAR(world.rays[0].length, 4.75f, 1e-4f);
    // The same world point is behind a camera at the origin.
    world.eye = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    world.rays.clear();
    // Without a rule a ray would count as free. An empty result therefore means that the node was
    // dropped before any ray was cast.
    world.blocked = nullptr;
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 0u);
    EXPECT_TRUE(world.rays.empty());
}

TEST_F(VisibleCharactersTest, LaterNodesAndDrawablesAddNothingTwiceAndHiddenOnesNothing) {
    // The first node off screen, the second in view.
    SnsVisibleDrawable two = WorldDouble::at("npc_a", 9, 0, 5);
    // Node 0 at (9, 0, 5) is outside the view because 9 is more than 5. The search must go on to
    // node 1 and not give the character up.
    two.hasNode[1] = true;
    two.node[1] = Vector(0.0f, 0.0f, 5.0f, 1.0f);
    world.drawables = {two};
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 1u << 5);

    world.drawables = {WorldDouble::at("npc_a", 0, 0, 5), WorldDouble::at("npc_a", 0, 0, 6)};
    world.rays.clear();
    // Takes the earlier reports, so the text read below belongs to this computation.
    reports();
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 1u << 5);
    EXPECT_EQ(world.rays.size(), 1u) << "the second drawable of a counted character casts nothing";
    const std::string said = reports();
    EXPECT_NE(said.find("-- VisibleObjectList --"), std::string::npos);
    EXPECT_NE(said.find("No.0 Name:body Spec:npc_a Joint:trans add"), std::string::npos) << said;
    EXPECT_NE(said.find("No.1 body[npc_a] exist"), std::string::npos) << said;
    EXPECT_NE(said.find("result: 00000020"), std::string::npos) << said;

    // The copies are made before any flag is changed, so each of the three drawables ends up with
    // one fault of its own.
    SnsVisibleDrawable hidden = WorldDouble::at("npc_a", 0, 0, 5), faded = hidden, none = hidden;
    hidden.shown = false;
    // Slightly above zero on purpose: a nearly invisible character has to be left out as well, and
    // a test against exactly 0 would let it through.
    faded.fade = 1e-8f;
    none.hasActor = false;
    world.drawables = {hidden, faded, none};
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 0u);
}

TEST_F(VisibleCharactersTest, WithoutAViewOrPhysicsNothingIsVisible) {
    world.drawables = {WorldDouble::at("npc_a", 0, 0, 5)};
    // Physics and view are taken away one at a time, so each has to stop the computation by
    // itself, before any ray is cast.
    world.hasPhysics = false;
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 0u);
    world.hasPhysics = true;
    world.hasView = false;
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(world), 0u);
    EXPECT_TRUE(world.rays.empty());
    // The overload without an argument uses the installed world and has to cope with there being
    // none.
    tarka::common::setSnsVisibleWorld(nullptr);
    EXPECT_EQ(tarka::common::computeVisibleSnsCharacters(), 0u) << "no world installed";
}


// The social-network menu's camera row over the same scene: the row opens the mode on the
// menu's record, the menu takes no input while it stands, a shot hands the picture back to the
// menu (the snap starts again and reports the backup once more) and the menu's input returns.
class SnsMenuCameraTest : public SnsCameraModeTest {
protected:
    void SetUp() override {
        SnsCameraModeTest::SetUp();
        // Region settings are global. They are reset, given a language and marked ready before a
        // menu is made, and reset again in TearDown.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        db::DatabaseMenu::createInstance();
        db::DatabaseMenu::instance()->reset();
        db::setNickname("Mia");
    }
    void TearDown() override {
        // A test may have destroyed its menu already, so the menu is looked up by id before it is
        // destroyed. This has to happen before the base TearDown takes the manager away.
        if (menu_ && manager->findProduct(menuId_, true)) manager->destroyProduct(menuId_, true);
        frame();
        db::DatabaseMenu::instance()->reset();
        SnsCameraModeTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // The menu makes its camera record from the player found at this point. Tests must set
    // field.player before calling this.
    tarka::common::SnsMenu* openMenu() {
        menu_ = new tarka::common::SnsMenu(nullptr, 0, -1, -1, 4, 6);
        menuId_ = menu_->getId();
        menu_->open(true, true);
        return menu_;
    }
    // Frames (with their draws of layer 0) until the condition holds, at most twenty seconds.
    bool until(const std::function<bool()>& condition) {
        // The limit is real time and not a number of frames, so work that finishes outside frame()
        // gets its chance too. A condition that is not met returns false instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            frame();
            // Nothing renders here, so the draws that the mode and the snap wait for are made by
            // hand. Both pointers are fetched again on each pass, because frame() may have
            // destroyed or replaced their objects.
            if (menu_ && menu_->cameraMode()) menu_->cameraMode()->draw(0);
            if (menu_ && menu_->modelSnap()) menu_->modelSnap()->draw(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void toCameraRow() {
        GuiMainMenuList* list = menu_->commandList();
        // Found by the row's value and not by its position, so the test does not depend on the
        // order of the menu's rows.
        list->setCursor(list->findIndexByValue(tarka::common::SnsMenu::kRowCamera));
    }
    // Not owned: the manager holds the menu. A test that destroys it must set this to null, since
    // until() reads through the pointer. The id stays usable for a lookup.
    tarka::common::SnsMenu* menu_ = nullptr;
    std::int32_t menuId_ = -1;
};

TEST_F(SnsMenuCameraTest, TheCameraRowOpensTheModeOnTheMenusRecordAndAShotComesBackAsThePicture) {
    field.player = scene::api::CreateObject(scene::kSceneObjectActor);
    tarka::common::SnsMenu* menu = openMenu();
    ASSERT_NE(menu->cameraRecord(), nullptr) << "the player is an actor";
    EXPECT_TRUE(menu->canTakePhoto());
    ASSERT_NE(menu->modelSnap(), nullptr);
    ASSERT_NE(menu->postWindow(), nullptr);
    EXPECT_TRUE(menu->postWindow()->photoMode()) << "a free post shows the photograph";
    // The first picture has to be there before the camera opens. Otherwise the check after the
    // shot could not tell a released picture from one that never arrived.
    ASSERT_TRUE(until([&] { return menu->photoReady(); })) << "the snap reports the backup picture";
    toCameraRow();
    press(io::confirmButtonMask);
    tarka::common::SnsCameraMode* mode = menu->cameraMode();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(manager->findProductByName("#SnsCameraMode", false), mode);
    EXPECT_GE(scene::api::FindObjectByName(FixedName::fromText("sns_cam")), 0);
    EXPECT_TRUE(menu->isCameraModeOpen());
    ASSERT_TRUE(until([&] { return mode->isActive(); }));
    // The mode drives the record the menu owns.
    mode->cameraControl()->currentState().distance = 4.5f;
    // This press only requests the capture. The draws made by until() complete it, and the mode
    // then closes by itself.
    press(io::confirmButtonMask);
    EXPECT_EQ(mode->shotState(), SnsCameraMode::kCaptureRequested);
    EXPECT_FLOAT_EQ(menu->cameraRecord()->lastShotHalf().distance, 4.5f);
    // From here on the local mode pointer refers to a destroyed object and must not be used again.
    ASSERT_TRUE(until([&] { return menu->cameraMode() == nullptr; })) << "closed after its draw and destroyed";
    EXPECT_EQ(manager->findProductByName("#SnsCameraMode", false), nullptr);
    EXPECT_LT(scene::api::FindObjectByName(FixedName::fromText("sns_cam")), 0) << "the camera is gone";
    EXPECT_FALSE(menu->photoReady()) << "the old picture was released for the new one";
    ASSERT_TRUE(until([&] { return menu->photoReady(); })) << "the photograph comes back as the post's picture";
    // The menu has its input back: the camera row opens the mode again, from the last shot.
    ASSERT_TRUE(until([&] { return menu->isActive(); }));
    toCameraRow();
    press(io::confirmButtonMask);
    ASSERT_NE(menu->cameraMode(), nullptr);
    // The reopened mode starts from the last-shot half of the menu's record. That the 4.5 survives
    // shows that the record outlives the mode that wrote it.
    EXPECT_FLOAT_EQ(menu->cameraMode()->cameraControl()->currentState().distance, 4.5f);
}

TEST_F(SnsMenuCameraTest, ACameraLeftWithoutAShotKeepsThePictureAndTheMenuGivesTheCameraBackWhenItGoes) {
    field.player = scene::api::CreateObject(scene::kSceneObjectActor);
    tarka::common::SnsMenu* menu = openMenu();
    // Waits for the snap to come to rest, so that the idle state checked after the cancel is not
    // just the end of its first run.
    ASSERT_TRUE(until([&] { return menu->modelSnap()->snapState() == tarka::common::SnsModelSnap::kIdle; }));
    toCameraRow();
    press(io::confirmButtonMask);
    ASSERT_NE(menu->cameraMode(), nullptr);
    ASSERT_TRUE(until([&] { return menu->cameraMode()->isActive(); }));
    press(io::cancelButtonMask);
    ASSERT_TRUE(until([&] { return menu->cameraMode() == nullptr; }));
    EXPECT_TRUE(menu->photoReady()) << "nothing to take again";
    EXPECT_EQ(menu->modelSnap()->snapState(), tarka::common::SnsModelSnap::kIdle) << "the snap is not started again";
    EXPECT_EQ(menu->closingState(), 0) << "the cancel was the camera's, not the menu's";

    // The menu destroyed while its camera stands takes the camera with it.
    ASSERT_TRUE(until([&] { return menu->isActive(); }));
    // The cursor still stands on the camera row from before, so confirming is enough to open the
    // mode a second time.
    press(io::confirmButtonMask);
    ASSERT_NE(menu->cameraMode(), nullptr);
    // Empties the log, so the camera command found below comes from destroying the menu.
    takePosted();
    manager->destroyProduct(menuId_, true);
    // Cleared at once, because the object is gone and TearDown tests this pointer.
    menu_ = nullptr;
    frame();
    EXPECT_EQ(manager->findProductByName("#SnsCameraMode", false), nullptr);
    EXPECT_LT(scene::api::FindObjectByName(FixedName::fromText("sns_cam")), 0);
    EXPECT_TRUE(postedNumber(takePosted(), 13)) << "the camera given back";
    EXPECT_EQ(manager->getDrawLayerLimit(), 12);
}

TEST_F(SnsMenuCameraTest, WithoutAPlayerActorTheCameraRowIsRefused) {
    // The object exists but is no actor, so the menu gets no record and the camera row has nothing
    // to open.
    field.player = scene::api::CreateObject(scene::kSceneObjectNull);
    tarka::common::SnsMenu* menu = openMenu();
    EXPECT_EQ(menu->cameraRecord(), nullptr);
    EXPECT_FALSE(menu->canTakePhoto());
    // The picture becomes ready without a player actor as well, so what is missing here is the
    // camera and not the photograph.
    ASSERT_TRUE(until([&] { return menu->photoReady() && menu->isActive(); }));
    toCameraRow();
    // Drops the sounds of opening and moving, so the count below is that of the refused press.
    sounds.played.clear();
    press(io::confirmButtonMask);
    EXPECT_EQ(menu->cameraMode(), nullptr);
    EXPECT_EQ(menu->messagePurpose(), tarka::common::SnsMenu::kMessageUnavailable);
    EXPECT_EQ(sounds.count("menu_keikoku"), 1);
}

}  // namespace sns_camera_mode_test
}  // namespace vireo::gui::test
