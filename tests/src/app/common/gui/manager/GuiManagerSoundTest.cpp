// The menu sounds through a recorder in place of the sound layer, and the finger cursor
// following the focus screen of a started GUI.
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiResourceWriter.h>

#include <map>
#include <utility>
#include <string>
#include <vector>

#include "../GuiPackageFixture.h"
#include "../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

// The "system" package with the finger cursor's resource, so that start-up makes the cursor.
std::vector<std::uint8_t> systemPackage() {
    // A frame holding a 32 x 16 image rectangle at (4, 2).
    guiresource::Resource r;
    // The image below names this component's id 1 as its parent, so the two form one tree. The
    // glide test looks the image up under the cursor's root by its id 2.
    guiresource::Component root;
    root.type = 1;
    root.id = 1;
    guiresource::Component image;
    image.type = 0;
    image.id = 2;
    image.parentId = 1;
    // The offset from the root shows up in the drawn vertices: with the root at (275, 205) the
    // glide test expects its first vertex at (279, 207).
    image.position[0] = 4.0f;
    image.position[1] = 2.0f;
    image.tail = guiresource::primitiveTail(7);
    image.tail[4] = 1;
    r.components = {root, image};
    guiresource::Image part;
    part.texture = "finger";
    part.width = 32;
    part.height = 16;
    for (auto& corner : part.corners) corner = 0xFFFFFFFF;
    r.parts = {{0, 7, guiresource::imagePart(part)}};
    return package({{"gr_finger01", guiresource::writeResource(r).bytes}});
}

// Keeps what the manager asks of the sound layer as plain strings, so one comparison checks the
// name, the sound set and the order of calls. The queries answer from public fields, which a test
// sets before it calls the manager.
class SoundRecorder : public GuiSoundPort {
public:
    void play(bool secondSet, const FixedName& name) override {
        // A name from the second set gets the prefix "2:", so play(true, "sys2_jingle") is kept as
        // "2:sys2_jingle" and cannot be mistaken for one of the first set.
        played.push_back(std::string(secondSet ? "2:" : "") + name.c_str());
    }
    void stop(bool secondSet, const FixedName& name, float fade) override {
        // The names and the fades grow together: entry i of fades belongs to entry i of stopped.
        stopped.push_back(std::string(secondSet ? "2:" : "") + name.c_str());
        fades.push_back(fade);
    }
    bool isHeld() override { return held; }
    bool battleAcceptsCommands() override { return acceptsCommands; }
    std::int32_t battleStep() override { return step; }
    bool isLowHpWarningSilenced() override { return silenced; }

    std::vector<std::string> played, stopped;
    std::vector<float> fades;
    bool held = false, acceptsCommands = false, silenced = false;
    // With this default of -1 the cursor test expects playCursorSE(5) to stay silent; it sounds
    // once the step is 3.
    std::int32_t step = -1;
};

// Runs the manager of GuiScreenTest with the recorder as its sound port. Tests read sounds right
// after a call, as the manager reaches the port within that call.
class GuiSoundTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        setGuiSoundPort(&sounds);
    }
    void TearDown() override {
        // The port is a plain pointer to a member of this fixture, so it has to be taken back
        // before the fixture dies.
        setGuiSoundPort(nullptr);
        GuiScreenTest::TearDown();
    }
    SoundRecorder sounds;
};

// Sets the held and paused states for each row, plays one type and compares what reached the port.
// Some types change their name with the state: 53 is "system_me_cance" when free and
// "menu_cancel2" when held, while 54 changes with the pause and keeps its name when held.
TEST_F(GuiSoundTest, TypesPickTheirNamesAndSubstitutes) {
    struct Case {
        std::int32_t type;
        bool held;
        bool paused;
        const char* played;  // "" nothing
    };
    // The last rows probe the ends of the table: 171 still has a sound, while 172, -1 and 1000000
    // must be turned down without a call.
    const Case cases[] = {
        {60, false, false, ""},
        {58, false, false, ""},
        {53, false, false, "system_me_cance"},
        {53, true, false, "menu_cancel2"},
        {49, true, false, "menu_sys_opn"},
        {50, true, false, "menu_sys_cls"},
        {51, true, false, "menu_cusor2"},
        {51, false, false, "system_me_casor"},
        {54, false, false, "system_me_beep"},
        {54, false, true, "menu_beep"},
        {54, true, false, "system_me_beep"},
        {55, false, false, "system_mascot"},
        {85, false, false, "2:sys2_obs_carsol"},
        {95, false, false, "2:sys2_jingle"},
        {96, false, false, "menu_facewindow"},
        {0, false, false, "system_syserr2"},
        {171, false, false, "menu_depart2"},
        {172, false, false, ""},  // outside the table
        {-1, false, false, ""},
        {1000000, false, false, ""},
    };
    for (const Case& c : cases) {
        sounds.played.clear();
        sounds.held = c.held;
        manager->setPauseMode(c.paused, 0);
        manager->playSE(c.type);
        std::vector<std::string> want;
        // A row with "" leaves want empty, so it demands that the port is not called at all; a
        // call with an empty name would fail.
        if (*c.played) want.push_back(c.played);
        EXPECT_EQ(sounds.played, want) << "type " << c.type << " held " << c.held << " paused " << c.paused;
    }
    manager->setPauseMode(false, 0);
}

// The first loop plays each type with the mute flag set and expects silence. The second one only
// reads the name table, so it needs no sound to be played.
TEST_F(GuiSoundTest, MuteSilencesEveryType) {
    manager->setHudFlags(GuiManager::kHudSoundsMuted);
    for (std::int32_t type = 0; type < GuiManager::kSoundTypeCount; ++type) manager->playSE(type);
    EXPECT_TRUE(sounds.played.empty());
    manager->setHudFlags(0);
    std::int32_t named = 0;
    for (std::int32_t type = 0; type < GuiManager::kSoundTypeCount; ++type) {
        const std::string name = GuiManager::soundName(type);
        // No name may be longer than 15 characters; a longer new entry fails here and prints its
        // type.
        EXPECT_LE(name.size(), 15u) << type;
        named += !name.empty();
    }
    // The 165 names and the 7 silent types make 172, which agrees with 171 being the last type
    // that sounds in the table test. A new sound changes this count.
    EXPECT_EQ(named, 165);  // 58 and 60-65 are silent
}

// Each type with an entry stops its own sound with its own fade: type 4 fades over 0.2, type 24
// over 1.0, and types 88 and 154 are stopped with 0. The fifth call adds nothing to either list.
TEST_F(GuiSoundTest, StopByTable) {
    manager->stopSE(4);
    manager->stopSE(24);
    manager->stopSE(88);
    manager->stopSE(154);
    manager->stopSE(5);  // no entry: only printed
    EXPECT_EQ(sounds.stopped, (std::vector<std::string>{"menu_kettei2", "system_t_logo", "2:sys2_obs_line", "menu_cos_c"}));
    EXPECT_EQ(sounds.fades, (std::vector<float>{0.2f, 1.0f, 0.0f, 0.0f}));
    // Stopping can also start a sound: these calls leave exactly one in the played list.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"2:sys2_obs_off"});
}

// Opens the conditions one after the other: first no battle step and no commands, then a step of
// 3, then commands accepted as well. A call that was silent at first is repeated once its
// condition holds.
TEST_F(GuiSoundTest, CursorSoundsFollowTheBattle) {
    manager->playCursorSE(5);
    manager->playCursorSound();
    manager->playCursorSE(19);
    EXPECT_TRUE(sounds.played.empty()) << "outside a battle that takes commands";
    sounds.step = 3;
    manager->playCursorSE(5);
    manager->playCursorSE(19);
    // Of the two calls just made only one sounds, so having a battle step is not enough for both
    // types.
    EXPECT_EQ(sounds.played, std::vector<std::string>{"system_carsor"});
    sounds.acceptsCommands = true;
    manager->playCursorSound();
    // The recorder is not cleared between these steps, so back() picks the newest sound and leaves
    // the earlier ones out of the check.
    EXPECT_EQ(sounds.played.back(), "menu_cusor2");
    manager->playSound(74);
    EXPECT_EQ(sounds.played.back(), "menu_pge_sikaku");
}

// A battle runs while the effect manager's battle word is set.
class BattleMode {
public:
    explicit BattleMode(bool on) { effect::setEffectManagerMode(on ? 1 : 0, 0); }
    // Sets the mode to 0 and does not restore an earlier one, so a guard nested inside another
    // would end the outer battle too. It also runs when an ASSERT leaves the test early, which
    // keeps the battle from reaching the next test.
    ~BattleMode() { effect::setEffectManagerMode(0, 0); }
};

// The warning is a state held in the HUD flags: turning it on twice sounds once, and turning it
// off stops the sound even after the field menu has gone.
TEST_F(GuiSoundTest, LowHpWarningSoundsOnceAndNeedsTheFieldMenuOrABattle) {
    manager->setLowHpWarning(true);
    EXPECT_TRUE(sounds.played.empty()) << "field menu hidden, no battle";
    manager->setHudFlags(GuiManager::kHudFieldMenuShown);
    manager->setLowHpWarning(true);
    manager->setLowHpWarning(true);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"system_hinsi"});
    EXPECT_NE(manager->getHudFlags() & GuiManager::kHudLowHpWarning, 0u);
    manager->setHudFlags(GuiManager::kHudLowHpWarning);  // the menu hid
    manager->setLowHpWarning(false);
    EXPECT_EQ(sounds.stopped, std::vector<std::string>{"system_hinsi"});
    EXPECT_EQ(manager->getHudFlags() & GuiManager::kHudLowHpWarning, 0u);
    // In battle the field menu is not asked; the debug switch silences it everywhere.
    BattleMode battle(true);
    sounds.played.clear();
    manager->setLowHpWarning(true);
    EXPECT_EQ(sounds.played, std::vector<std::string>{"system_hinsi"});
    sounds.silenced = true;
    manager->setLowHpWarning(true);
    // The stopped list was not cleared, so 2 is the earlier stop plus the one forced by the debug
    // switch, although the call asked for the warning to be on.
    EXPECT_EQ(sounds.stopped.size(), 2u) << "forced off";
}

// A focus screen with a fixed cursor rectangle. The height matters most: it arrives as w in the
// finger's target, and a target with w of 0 hides the finger.
class RectScreen : public TestScreen {
public:
    RectScreen(const char* name, float height) : TestScreen(name), height_(height) {}
    void getCursorRect(Vector* out) override { *out = Vector(100.0f, 50.0f, 30.0f, height_); }

private:
    float height_;
};

// Makes its own manager on top of the package fixture, because the "system" package must be in
// place before the manager starts.
class GuiFingerCursorTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        // This has to come before initialize(), which makes the finger cursor from the resource in
        // this package.
        packages()["system"] = systemPackage();
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
    }
    void TearDown() override {
        delete manager;
        setGuiManager(nullptr);
        // The fade filter is a single shared object that outlives the manager, so what it holds
        // would carry over into the next test.
        GuiFadeFilter::instance().clear();
        GuiPackageTest::TearDown();
    }
    void frame() { manager->update(0.016f); }
    GuiManager* manager = nullptr;

    GuiFingerCursor* cursor() { return manager->getFingerCursor(); }
    // Adds a screen, gives it the focus and runs a frame after each step. On return the finger has
    // already taken the new screen's point, so tests read its target and layer at once. The screen
    // is handed to the manager, and the test does not delete it.
    RectScreen* focusScreen(std::uint32_t layer, float height = 20.0f) {
        auto* s = new RectScreen("focus", height);
        s->setDrawLayer(layer);
        manager->addProduct(s);
        frame();
        manager->setFocusProduct(s, true);
        frame();
        return s;
    }
};

// The finger follows the target information window while it is the active screen.
TEST_F(GuiFingerCursorTest, TheFingerFollowsTheActiveTargetWindow) {
    frame();
    ASSERT_NE(cursor(), nullptr);
    const std::int32_t id = api::createTargetInfoWindow(0);
    GuiProduct* window = manager->findProduct(id, true);
    ASSERT_NE(window, nullptr);
    window->open(true, true);
    frame();
    manager->setFocusProduct(window, true);
    frame();
    // The flag is set by hand, so the check does not depend on how many frames the window needs to
    // open.
    window->setFlags(GuiProduct::kFlagActive, true);
    api::setBattleTargetPosition(id, {600.0f, 300.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(cursor()->target().x, 450.0f) << "(x - 120) - 30";
    EXPECT_FLOAT_EQ(cursor()->target().y, 330.0f);
    window->setFlags(GuiProduct::kFlagActive, false);
    // An active window would send the finger to (800 - 120) - 30 = 650, so the unchanged 450 shows
    // that this position was ignored.
    api::setBattleTargetPosition(id, {800.0f, 300.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(cursor()->target().x, 450.0f) << "not active: the finger stays";
}

// The danger screen with the stand-in effect handles: one screen and one effect however often
// it is shown, none outside a battle, the effect finished and the screen gone when hidden, and
// a refused effect leaves a screen that shows nothing.
TEST_F(GuiFingerCursorTest, TheHpDangerShowsOnceInABattleAndEndsItsEffectWhenHidden) {
    SoundRecorder port;
    setGuiSoundPort(&port);
    // Both take calls empty a shared list, so calls and effects left by earlier tests are not
    // counted here.
    effect::testing::takeStandInCalls();
    effect::testing::takePlayedEffects();
    frame();
    ASSERT_NE(cursor(), nullptr);
    {
        BattleMode field(false);
        EXPECT_EQ(manager->showHpDanger(), -1) << "outside a battle";
        EXPECT_FALSE(cursor()->dangerLook());
    }
    BattleMode battle(true);
    effect::testing::setStandInHandles(true);
    const std::int32_t id = manager->showHpDanger();
    ASSERT_GE(id, 0);
    // Asked again before any frame has run and once more after one: the same id must come back
    // both while the screen is new and once it is running.
    EXPECT_EQ(manager->showHpDanger(), id) << "one screen";
    frame();
    EXPECT_EQ(manager->showHpDanger(), id);
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u) << "one effect";
    EXPECT_EQ(played[0].resourceName, FixedName::fromText("m_redying"));
    EXPECT_EQ(played[0].category, 7);
    EXPECT_TRUE(cursor()->dangerLook());
    auto* danger = dynamic_cast<GuiBattleHpDanger*>(manager->findProduct(id, true));
    ASSERT_NE(danger, nullptr);
    EXPECT_FALSE(danger->isFocusCandidate());
    EXPECT_NE(danger->effectHandle(), -1);
    // Copied before hiding, because the screen is destroyed in the next frame and the danger
    // pointer must not be used after that.
    const std::int32_t handle = danger->effectHandle();
    // Emptied once more, so the search below sees only calls made by hiding.
    effect::testing::takeStandInCalls();
    manager->hideHpDanger();
    frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "destroyed";
    EXPECT_FALSE(cursor()->dangerLook());
    bool finished = false;
    for (const effect::testing::StandInCall& call : effect::testing::takeStandInCalls())
        if (std::string(call.call) == "finishEffect" && call.handle == handle) finished = true;
    EXPECT_TRUE(finished);
    // Refused (-1 without handles): the screen is there and shows nothing.
    effect::testing::setStandInHandles(false);
    const std::int32_t refused = manager->showHpDanger();
    ASSERT_GE(refused, 0);
    auto* empty = dynamic_cast<GuiBattleHpDanger*>(manager->findProduct(refused, true));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->effectHandle(), -1);
    port.silenced = true;
    // Silencing does more than refuse a new screen: the one already there is gone after the next
    // frame.
    EXPECT_EQ(manager->showHpDanger(), -1) << "the debug switch hides it";
    frame();
    EXPECT_EQ(manager->findProduct(refused, true), nullptr);
    effect::testing::takePlayedEffects();
    setGuiSoundPort(nullptr);
}

// Made closed at start-up: until a screen points somewhere nothing of it is drawn (it would
// stand at the screen's top left corner); a jump puts it there at once and opens it, and a
// draw remembers where it stood.
TEST_F(GuiFingerCursorTest, StartsClosedAndDrawsNothingUntilAScreenPoints) {
    frame();
    GuiFingerCursor* c = cursor();
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->getName().c_str(), "#FingerCursor");
    EXPECT_EQ(c->stateByte(), GuiProduct::kClosed);
    EXPECT_FALSE(c->isFocusCandidate());
    EXPECT_NE(c->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    GuiRenderContext& context = manager->getRenderContext();
    // The batch is emptied before each draw, so the write position counts only what the cursor
    // itself added.
    context.clearBatch();
    c->draw(0);
    EXPECT_EQ(context.getWritePosition(), 0u);
    manager->updateFingerCursor();  // no focus screen: it stays closed
    frame();
    EXPECT_EQ(c->stateByte(), GuiProduct::kClosed);

    c->jumpTo(GuiProduct::Vector(300.0f, 200.0f, 0.0f, 1.0f));
    EXPECT_EQ(c->stateByte(), GuiProduct::kOpening);
    c->update(0.016f);
    EXPECT_TRUE(c->isActive()) << "its first opening frame";
    EXPECT_EQ(c->getRoot()->position.x, 300.0f);
    // The root stands 5 below the point: 200 + 5 = 205. The remembered position further down is
    // the point itself, so it stays 200.
    EXPECT_EQ(c->getRoot()->position.y, 205.0f);
    context.clearBatch();
    c->draw(0);
    // The one image rectangle is written as two triangles, six vertices in all.
    EXPECT_EQ(context.getWritePosition(), 6 * kGuiVertexStride);
    EXPECT_EQ(c->lastDrawn().x, 300.0f);
    EXPECT_EQ(c->lastDrawn().y, 200.0f);
    // The point's depth glides with it.
    c->moveTo(GuiProduct::Vector(300.0f, 200.0f, 40.0f, 1.0f));
    // Half way from depth 0 to 40 after a single move, as the move itself runs one update.
    EXPECT_EQ(c->getRoot()->position.z, 20.0f);
}

// Layers 2, 4 and 6 are taken over as they are, while 5 and 10 give 8. The focus screen's own
// layer must stay unchanged.
TEST_F(GuiFingerCursorTest, TakesTheFocusLayerOrEight) {
    frame();
    ASSERT_NE(cursor(), nullptr);
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{5, 8}, {4, 4}, {2, 2}, {6, 6}, {10, 8}};
    for (auto [layer, want] : cases) {
        focusScreen(layer);
        EXPECT_EQ(cursor()->getDrawLayer(), want) << layer;
        EXPECT_EQ(manager->getFocusProduct()->getDrawLayer(), layer);
    }
    // The target comes from the last screen's rectangle: x is its left edge 100 and w is its
    // height 20.
    EXPECT_EQ(cursor()->target().x, 100.0f);
    EXPECT_EQ(cursor()->target().w, 20.0f);
}

TEST_F(GuiFingerCursorTest, AnInputWaitKeepsTheLayer) {
    frame();
    focusScreen(4);
    manager->armInputWait(true);
    // Without the wait a focus screen on layer 5 would move the finger to 8, so the 4 checked next
    // shows that the layer was kept.
    focusScreen(5);
    EXPECT_EQ(cursor()->getDrawLayer(), 4u);
    manager->armInputWait(false);
}

// Follows one cursor from closed to open and back: it jumps to its first target, glides while it
// stays open, and closes when no screen has the focus.
TEST_F(GuiFingerCursorTest, ClosesWithoutTargetAndJumpsWhenClosed) {
    frame();
    RectScreen* s = focusScreen(5);
    EXPECT_TRUE(cursor()->jumped()) << "it was closed";
    const std::uint8_t openState = cursor()->stateByte();
    EXPECT_TRUE(openState == GuiProduct::kOpening || openState == GuiProduct::kActive);
    manager->updateFingerCursor();
    EXPECT_FALSE(cursor()->jumped()) << "open with a height: it glides";
    manager->destroyProduct(s->getId(), true);
    frame();
    manager->setFocusProduct(nullptr);
    EXPECT_EQ(manager->getFocusProduct(), nullptr);
    const std::uint8_t state = cursor()->stateByte();
    // Either state will do, since the test does not fix how many frames the closing takes.
    EXPECT_TRUE(state == GuiProduct::kClosing || state == GuiProduct::kClosed) << int(state);
}

// The cursor glides half the way a frame, jumps when it pointed at nothing, and stands 5
// pixels below its point; its tree is the resource's, drawn there.
TEST_F(GuiFingerCursorTest, GlidesHalfWayAFrameAndDrawsItsTreeThere) {
    frame();
    GuiFingerCursor* c = cursor();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getRoot(), nullptr);
    GuiActionObject* image = GuiActionObject::findById(c->getRoot(), 2);
    ASSERT_NE(image, nullptr) << "the first tree of its resource";
    // The positions are compared exactly. That works because halving these distances gives values
    // a float holds without rounding.
    auto rootAt = [&] { return std::make_pair(c->getRoot()->position.x, c->getRoot()->position.y); };
    c->moveTo(GuiProduct::Vector(100.0f, 200.0f, 0.0f, 20.0f));
    EXPECT_TRUE(c->jumped());
    EXPECT_EQ(rootAt(), std::make_pair(100.0f, 205.0f));
    // The distance of 200 is halved at each update: 100 becomes 200 inside the move, then 250 and
    // 275 in the two updates that follow.
    c->moveTo(GuiProduct::Vector(300.0f, 200.0f, 0.0f, 20.0f));
    EXPECT_FALSE(c->jumped());
    EXPECT_EQ(rootAt(), std::make_pair(200.0f, 205.0f)) << "the update inside the move";
    c->update(0.016f);
    EXPECT_EQ(rootAt(), std::make_pair(250.0f, 205.0f));
    c->update(0.016f);
    EXPECT_EQ(rootAt(), std::make_pair(275.0f, 205.0f));
    EXPECT_TRUE(c->isActive()) << "open at once";

    GuiRenderContext& context = manager->getRenderContext();
    context.clearBatch();
    c->draw(0);
    ASSERT_EQ(context.getWritePosition(), 6 * kGuiVertexStride);
    // The root at (275, 205) plus the image's offset (4, 2) gives (279, 207).
    EXPECT_FLOAT_EQ(context.getHostVertices()[0].x, 279.0f);
    EXPECT_FLOAT_EQ(context.getHostVertices()[0].y, 207.0f);

    // A point not shown hides it, wherever it is; the next one is taken at once.
    c->moveTo(GuiProduct::Vector(50.0f, 60.0f, 0.0f, 0.0f));
    const std::uint8_t hidden = c->stateByte();
    EXPECT_TRUE(hidden == GuiProduct::kClosing || hidden == GuiProduct::kClosed) << int(hidden);
    c->moveTo(GuiProduct::Vector(300.0f, 200.0f, 0.0f, 20.0f));
    EXPECT_TRUE(c->jumped());
    // The full 300 shows a jump; a glide from any earlier place would have stopped half way.
    EXPECT_EQ(rootAt(), std::make_pair(300.0f, 205.0f));
}

TEST_F(GuiFingerCursorTest, TheDangerLookPlaysTheDyingActionWhileOn) {
    frame();
    GuiFingerCursor* c = cursor();
    ASSERT_NE(c, nullptr);
    // The test's resource has no actions, so the one the danger look plays is added by hand. Its
    // long end time keeps it from running out before the checks.
    GuiAction* dying = GuiAction::create(GuiFingerCursor::kDangerAction, nullptr, 0, 0);
    dying->endTime = 1000.0f;
    c->getRoot()->addAction(dying);
    c->setDangerLook(true);
    EXPECT_TRUE(c->getRoot()->isActionPlaying(GuiFingerCursor::kDangerAction));
    c->setDangerLook(false);
    EXPECT_FALSE(c->getRoot()->isActionPlaying(GuiFingerCursor::kDangerAction));
}

// Layers draw from the highest down, so at 8 the finger covers screens on layers 9 and 10, and at
// 10 it is drawn before the lower layers and they cover it.
TEST_F(GuiFingerCursorTest, FrontFlagAndLayer) {
    frame();
    manager->setFingerCursorFront(true);
    EXPECT_EQ(cursor()->getDrawLayer(), 8u);
    EXPECT_NE(cursor()->flags() & GuiFingerCursor::kFlagFront, 0u);
    manager->setFingerCursorFront(false);
    EXPECT_EQ(cursor()->getDrawLayer(), 10u);
    EXPECT_EQ(cursor()->flags() & GuiFingerCursor::kFlagFront, 0u);
}

}  // namespace
}  // namespace vireo::gui::test
