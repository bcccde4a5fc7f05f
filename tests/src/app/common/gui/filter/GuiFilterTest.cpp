// The cross-fade and encounter filters over a snapshot double, and the manager's show/hide
// count they report to.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/ports/GuiZoneInterfaces.h>
#include <app/common/gui/filter/GuiCrossFadeProduct.h>
#include <app/common/gui/filter/GuiEncountProduct.h>
#include <app/common/gui/filter/GuiFadeProduct.h>
#include <app/common/gui/filter/GuiFilterSnapshot.h>
#include <app/common/gui/filter/GuiNowLoadingProduct.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/hud/GuiGameOver.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../GuiScreenFixture.h"
#include "../GuiWindowResources.h"

namespace vireo::gui::test {
namespace {

using filter::GuiCrossFadeFilter;
using filter::GuiEncountFilter;
using filter::GuiFilterSnapshot;

// Records what the filters ask for and answers with the two flags the test sets, so a test decides
// when a capture is ready or still pending.
class SnapshotDouble : public GuiFilterSnapshot {
public:
    void request(std::int32_t point, bool loop) override { requests.push_back({point, loop}); }
    void endLoop() override { ++loopEnds; }
    bool isReady() override { return ready; }
    bool isWaiting() override { return waiting; }
    void draw(float alpha) override { draws.push_back(alpha); }

    struct Request {
        std::int32_t point;
        bool loop;
    };
    std::vector<Request> requests;
    std::vector<float> draws;
    std::int32_t loopEnds = 0;
    // Ready by default, so the timelines run unless a test holds them back.
    bool ready = true;
    bool waiting = false;
};

// Global because the hook that fills it is a lambda without captures.
std::vector<bool> gSwitches;

// Puts the snapshot double and the recording screen switch in place on top of the window fixture.
// Both are process-wide, so TearDown takes them out again.
class GuiFilterTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        gSwitches.clear();
        GuiManager::setGuiScreenSwitch([](bool on) { gSwitches.push_back(on); });
        // The facility is given a pointer to a member of the fixture, so it must be uninstalled
        // before the fixture goes.
        GuiFilterSnapshot::install(&snapshot);
        // reports() hands out the log gathered so far and empties it. Calling it here drops the
        // setup's lines, so the tests count only their own.
        reports();
    }
    void TearDown() override {
        GuiFilterSnapshot::install(nullptr);
        GuiManager::setGuiScreenSwitch(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    SnapshotDouble snapshot;
};

TEST_F(GuiFilterTest, ShowHideCountsNestedHidesAndNeverGoesBelowZero) {
    // The count goes to 2, but the switch is thrown and the screen environment entered only on the
    // step from 0 to 1.
    manager->showHideGui(false);
    manager->showHideGui(false);
    EXPECT_EQ(gSwitches, std::vector<bool>{false});  // switched once
    EXPECT_EQ(manager->getRenderContext().getScreenEnvDepth(), 1);
    // One of the two hides is still open, so the GUI stays hidden until the next show.
    manager->showHideGui(true);
    EXPECT_TRUE(manager->isGuiHidden());
    manager->showHideGui(true);
    EXPECT_FALSE(manager->isGuiHidden());
    EXPECT_EQ(gSwitches, (std::vector<bool>{false, true}));
    EXPECT_EQ(manager->getRenderContext().getScreenEnvDepth(), 0);
    // A show without a matching hide leaves the count at 0 and does not throw the switch again.
    manager->showHideGui(true);
    EXPECT_EQ(manager->getHideCount(), 0);
    EXPECT_EQ(gSwitches.size(), 2u);
}

TEST_F(GuiFilterTest, CrossFadeCoversUntilItsFirstAdvanceAndLogsStartAndEndOnce) {
    GuiCrossFadeFilter fade(manager);
    // Durations are in milliseconds while update() takes seconds. The filter starts at alpha 1, so
    // it covers the frame and hides the GUI at once.
    fade.start(1000.0f, 1.0f, 0.0f);
    EXPECT_TRUE(fade.visible());
    EXPECT_TRUE(fade.covers());
    EXPECT_TRUE(manager->isGuiHidden());
    // 100 of 1000 ms takes the alpha from 1 to 0.9.
    fade.update(0.1f);
    EXPECT_NEAR(fade.alpha(), 0.9f, 1e-5f);
    EXPECT_FALSE(manager->isGuiHidden());  // shown again as soon as the alpha drops below 1
    // With the first update this makes 1.3 seconds, so some updates come after the end and must
    // not log it again.
    for (int i = 0; i < 12; ++i) fade.update(0.1f);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.alpha(), 0.0f);
    EXPECT_TRUE(fade.visible());  // stays visible at its final alpha until cleared
    const std::string log = reports();
    EXPECT_EQ(count(log, "[guifilter]StartCrossFadeFilter : FadeTime=1000.000000 Alpha=1.000000->0.000000\n"), 1);
    EXPECT_EQ(count(log, "[guifilter]CrossFadeEnd\n"), 1);
    EXPECT_EQ(gSwitches, (std::vector<bool>{false, true}));
    fade.clear();
    EXPECT_FALSE(fade.visible());
}

TEST_F(GuiFilterTest, CrossFadeStandsStillWithoutTheRunSwitchOrASnapshot) {
    struct Case {
        bool run;
        bool ready;
        bool installed;
        float alpha;
    };
    // Only the first row has everything it needs and gets to 500 of 1000 ms. Each other row lacks
    // one condition and must stay at 0.
    const Case cases[] = {
        {true, true, true, 0.5f}, {false, true, true, 0.0f}, {true, false, true, 0.0f}, {true, true, false, 0.0f}};
    for (const Case& c : cases) {
        snapshot.ready = c.ready;
        GuiFilterSnapshot::install(c.installed ? &snapshot : nullptr);
        // A new filter for each case, so no alpha or running state carries over.
        GuiCrossFadeFilter fade(manager);
        fade.setRunSwitch(c.run);
        fade.start(1000.0f, 0.0f, 1.0f);
        fade.update(0.5f);
        EXPECT_NEAR(fade.alpha(), c.alpha, 1e-5f) << c.run << c.ready << c.installed;
        // The blocked cases are still running as well: a fade that can't advance waits and does
        // not end.
        EXPECT_TRUE(fade.running());
    }
}

TEST_F(GuiFilterTest, CrossFadeOfZeroDurationEndsAtOnceAndCaptureAsksPointSeven) {
    GuiCrossFadeFilter fade(manager);
    // The first argument reaches the snapshot as its loop flag; the second decides whether the
    // filter shows itself.
    fade.capture(true, false);  // asked without showing: stays hidden
    EXPECT_FALSE(fade.visible());
    EXPECT_EQ(fade.alpha(), 0.0f);
    fade.capture(true, true);
    // Both calls asked for a capture, the one that stayed hidden included.
    ASSERT_EQ(snapshot.requests.size(), 2u);
    EXPECT_EQ(snapshot.requests[0].point, 7);
    EXPECT_TRUE(snapshot.requests[0].loop);
    EXPECT_TRUE(fade.visible());
    EXPECT_EQ(fade.alpha(), 1.0f);
    // Starts from the alpha 1 left by the capture above and goes to 0.25.
    fade.startFromCurrent(0.0f, 0.25f);
    fade.update(0.0f);
    EXPECT_FALSE(fade.running());
    EXPECT_EQ(fade.alpha(), 0.25f);  // no division by the zero duration
    // Only item 0 draws the snapshot; item 1 adds nothing to the list.
    fade.draw(0);
    fade.draw(1);
    EXPECT_EQ(snapshot.draws, std::vector<float>{0.25f});
    fade.clear();
    // Whatever hides the filter took while it was opaque have been given back by now.
    EXPECT_EQ(manager->getHideCount(), 0);
}

// What the encounter filter did through its ports, in call order. The record is shared, so each
// test that uses it empties it first.
struct EncountRecord {
    std::vector<std::string> effects;
    std::vector<std::uint32_t> flags;
    std::vector<std::string> sounds;
    std::vector<std::int32_t> finished, destroyed;
    std::int32_t callbacks = 0;
};
EncountRecord gRecord;

// Ports that only record. They capture nothing and write to the global record.
GuiEncountFilter::Ports recordingPorts() {
    GuiEncountFilter::Ports ports;
    ports.playEffect = [](const char* name, std::uint32_t flags) {
        gRecord.effects.push_back(name);
        gRecord.flags.push_back(flags);
        // One fixed handle for every effect, so the tests can recognise it in the finished and
        // destroyed lists.
        return std::int32_t(40);
    };
    ports.finishEffect = [](std::int32_t handle) { gRecord.finished.push_back(handle); };
    ports.destroyEffect = [](std::int32_t handle) { gRecord.destroyed.push_back(handle); };
    ports.playSound = [](const char* name) { gRecord.sounds.push_back(name); };
    return ports;
}

TEST_F(GuiFilterTest, EncounterTimelineHoldsThenFadesAndCallsBackOnce) {
    gRecord = {};
    GuiEncountFilter encount(manager);
    // Set before the start, so that no effect or sound goes to the real modules.
    encount.setPorts(recordingPorts());
    encount.setCallback(&gRecord, [](void* user) { ++static_cast<EncountRecord*>(user)->callbacks; });
    // Here 1 asks for the held, opaque form, and 3 is the capture point passed on to the snapshot.
    encount.startBefore(1, 3);
    encount.startBefore(1, 3);  // a restart asks no second capture
    ASSERT_EQ(snapshot.requests.size(), 1u);
    EXPECT_EQ(snapshot.requests[0].point, 3);
    EXPECT_FALSE(snapshot.requests[0].loop);
    // Held and force-opaque: opaque throughout, standing at the hold time.
    for (int i = 0; i < 30; ++i) encount.update(0.05f);
    EXPECT_EQ(encount.elapsed(), 1200.0f);
    EXPECT_EQ(encount.alpha(), 1.0f);
    EXPECT_TRUE(encount.active());
    // One effect and one sound in all, in spite of the repeated start and the thirty updates.
    EXPECT_EQ(gRecord.effects, std::vector<std::string>{"v07e451622eb417"});
    EXPECT_EQ(gRecord.flags, std::vector<std::uint32_t>{0x200011u});
    EXPECT_EQ(gRecord.sounds, std::vector<std::string>{"system_encnt"});

    // Released, the alpha as a table of times.
    GuiEncountFilter timeline(manager);
    timeline.setPorts(recordingPorts());
    // With 0 the animation is not held, and startAfter() lets it run on before its first update.
    timeline.startBefore(0, 3);
    timeline.startAfter();
    struct Step {
        float seconds;
        float alpha;
    };
    // The steps add up: the alpha is checked at 400, 850 and 1200 ms.
    const Step steps[] = {{0.4f, 1.0f}, {0.45f, 0.5f}, {0.35f, 0.0f}};
    for (const Step& s : steps) {
        timeline.update(s.seconds);
        EXPECT_NEAR(timeline.alpha(), s.alpha, 1e-4f) << timeline.elapsed();
    }
    // The flags follow the first argument of the start: 0x200012 for 0 and 0x200011 for 1.
    EXPECT_EQ(gRecord.flags.back(), 0x200012u);
    // startAfter() came before the first update had played the effect, so there was no handle to
    // finish.
    EXPECT_EQ(gRecord.finished, std::vector<std::int32_t>{});  // no effect yet at start-after
    // Reaching 2400 ms ends the animation: the filter is inactive and has given up its handle.
    timeline.update(1.2f);
    EXPECT_FALSE(timeline.active());
    EXPECT_EQ(timeline.effect(), -1);
    EXPECT_EQ(count(reports(), "[guifilter]EndEncountAnim\n"), 1);

    // The held one ended: the effect destroyed, the callback once even when cleared after.
    encount.startAfter();
    EXPECT_EQ(gRecord.finished, std::vector<std::int32_t>{40});
    encount.end();
    encount.clear();
    // A single entry: clear() after end() does not destroy the effect again, and the timeline that
    // ran out on its own destroyed nothing.
    EXPECT_EQ(gRecord.destroyed, std::vector<std::int32_t>{40});
    EXPECT_EQ(gRecord.callbacks, 1);
}

TEST_F(GuiFilterTest, EncounterDoesNotCountWhileACaptureWaitsOrWithoutSnapshots) {
    gRecord = {};
    GuiEncountFilter encount(manager);
    encount.setPorts(recordingPorts());
    encount.startBefore(0, 3);
    encount.startAfter();
    // While a capture is pending the time stands still and the effect is held back too, so the
    // animation can't start ahead of its picture.
    snapshot.waiting = true;
    encount.update(0.5f);
    EXPECT_EQ(encount.elapsed(), 0.0f);
    // Without a facility nothing counts either. The pause and result backgrounds differ here, as
    // they run on their own time in that case.
    GuiFilterSnapshot::install(nullptr);
    encount.update(0.5f);
    EXPECT_EQ(encount.elapsed(), 0.0f);
    EXPECT_TRUE(gRecord.effects.empty());
    GuiFilterSnapshot::install(&snapshot);
    snapshot.waiting = false;
    // The earlier steps were dropped and not saved up, so the time is 500 ms and not 1500.
    encount.update(0.5f);
    EXPECT_EQ(encount.elapsed(), 500.0f);
    EXPECT_EQ(gRecord.effects.size(), 1u);
}

TEST_F(GuiFilterTest, EncounterEffectGoesToTheEffectModuleByDefault) {
    (void)effect::testing::takePlayedEffects();
    GuiEncountFilter encount(manager);
    // No ports are set here, so the filter takes its default way to the effect module.
    encount.startBefore(1, 3);
    encount.update(0.016f);
    const std::vector<effect::EffectCreateInfo> played = effect::testing::takePlayedEffects();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].resourceName, FixedName::fromText("v07e451622eb417"));
    EXPECT_EQ(played[0].flags, 0x200011u);
    EXPECT_EQ(played[0].bindHandle, -1);
    // Ends the animation before the filter goes out of scope.
    encount.clear();
}

TEST_F(GuiFilterTest, NowLoadingMovesItsAlphaAndAZeroDurationLandsAtOnce) {
    filter::GuiNowLoadingFilter veil;
    EXPECT_EQ(veil.alpha(), 0.0f);
    EXPECT_EQ(veil.target(), 0.3f);
    veil.start(1000.0f, 0.8f);
    // A quarter of the way from 0 to 0.8.
    veil.update(0.25f);
    EXPECT_NEAR(veil.alpha(), 0.2f, 1e-5f);
    veil.start(500.0f, 0.0f);  // from where it stands
    // Half of the 500 ms takes the alpha from 0.2 to 0.1. The new start does not jump back to the
    // earlier target.
    veil.update(0.25f);
    EXPECT_NEAR(veil.alpha(), 0.1f, 1e-5f);
    // A target above 1 is taken but limited, so the alpha lands on 1.
    veil.start(0.0f, 1.5f);
    veil.update(0.0f);
    EXPECT_FALSE(veil.moving());
    EXPECT_EQ(veil.alpha(), 1.0f);  // clamped
    float quad[4][5];
    // Each vertex is x, y, z, u, v. Clip space is 2 wide, so half a pixel of a 1280 pixel row is
    // 1/1280; the quad is moved left and up by that half pixel.
    filter::GuiNowLoadingFilter::fullScreenQuad(quad, 1280.0f, 720.0f);
    const float expected[4][5] = {{-1.0f - 1 / 1280.0f, 1.0f + 1 / 720.0f, 0, 0, 0},
                                  {1.0f - 1 / 1280.0f, 1.0f + 1 / 720.0f, 0, 1, 0},
                                  {1.0f - 1 / 1280.0f, -1.0f + 1 / 720.0f, 0, 1, 1},
                                  {-1.0f - 1 / 1280.0f, -1.0f + 1 / 720.0f, 0, 0, 1}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 5; ++c) EXPECT_FLOAT_EQ(quad[v][c], expected[v][c]) << v << c;
}

// The colours handed to the fill hook, global because the hook captures nothing.
std::vector<GuiFadeFilter::Color> gFills;

TEST_F(GuiFilterTest, FadeScreenItemsDrawTheirOwnFadeLayerWhileEnabled) {
    GuiFadeFilter fades;
    for (int layer = 0; layer < 4; ++layer) {
        const std::string name = "L" + std::to_string(layer);
        ASSERT_GE(fades.registerFade(name.c_str(), layer, false), 0);
        // Each layer gets its own red, 0.1 to 0.4, so the fill tells which layer was drawn.
        const float shade = 0.1f * float(layer + 1);
        // A zero duration sets the end colour without an update; the test never runs one.
        fades.start(name.c_str(), {}, {shade, 0, 0, 0.5f}, 0.0f, 0);
    }
    // This shares layer 2 with "L2", so drawing item 2 must still give exactly one fill.
    fades.registerFade("Clear", 2, false);  // alpha 0: not drawn
    gFills.clear();
    filter::GuiFadeProduct::setFill([](const GuiFadeFilter::Color& c) { gFills.push_back(c); });
    filter::GuiFadeProduct screen(&fades);
    EXPECT_EQ(screen.getDrawLayer(), 9u);
    for (int item = 0; item < 5; ++item) {
        gFills.clear();
        screen.draw(item);
        // There are four fade layers, so a fifth item has nothing to draw.
        if (item == 4) {
            EXPECT_TRUE(gFills.empty());
            continue;
        }
        ASSERT_EQ(gFills.size(), 1u) << item;
        EXPECT_FLOAT_EQ(gFills[0].r, 0.1f * float(item + 1));
    }
    // The same item 0 that filled above draws nothing while the fades are disabled.
    fades.setEnabled(false);
    gFills.clear();
    screen.draw(0);
    EXPECT_TRUE(gFills.empty());
    // The hook is static, so it is taken out again for the tests that follow.
    filter::GuiFadeProduct::setFill(nullptr);
}

TEST_F(GuiFilterTest, TheFacadeReachesTheManagersFilters) {
    gRecord = {};
    // The recording ports go into the manager's own filter, because the facade calls below act on
    // that one.
    manager->getEncountFilter().setPorts(recordingPorts());
    api::setEncountCallback(&gRecord, [](void* user) { ++static_cast<EncountRecord*>(user)->callbacks; });
    api::startBeforeEncountAnim(0, 3);
    EXPECT_TRUE(manager->getEncountFilter().active());
    // Holding puts the cross-fade at full alpha, which hides the GUI until the fade has moved.
    api::holdCrossFadeFilter();
    EXPECT_TRUE(manager->getCrossFadeFilter().covers());
    EXPECT_TRUE(manager->isGuiHidden());
    api::setFilterRunSwitch(false);
    // The fade is started while the switch is off, so the 100 ms of the next update must not
    // count.
    api::fadeCrossFadeFilter(750.0f);
    manager->update(0.1f);
    EXPECT_EQ(manager->getCrossFadeFilter().alpha(), 1.0f);  // stands still while the switch is off
    api::setFilterRunSwitch(true);
    // 75 of 750 ms take a tenth off the alpha, which shows that no time was saved up, and dropping
    // below 1 brings the GUI back.
    manager->update(0.075f);
    EXPECT_NEAR(manager->getCrossFadeFilter().alpha(), 0.9f, 1e-4f);
    EXPECT_FALSE(manager->isGuiHidden());
    reports();
    api::clearAllFilters(false);
    const std::string log = reports();
    EXPECT_EQ(count(log, "[guifilter]ClearAllFilter\n"), 1);
    EXPECT_FALSE(manager->getEncountFilter().active());
    EXPECT_FALSE(manager->getCrossFadeFilter().visible());
    // Clearing an active encounter still calls its callback, so whoever waits for it is not left
    // waiting.
    EXPECT_EQ(gRecord.callbacks, 1);
    // A now-loading request of a screen type starts the veil towards 0.3 over a second.
    api::showNowLoading(0, 0, 0x1);
    manager->update(0.5f);
    EXPECT_NEAR(manager->getNowLoadingFilter().alpha(), 0.15f, 1e-4f);
    api::hideNowLoading(0x1);
    // Takes the recording ports out of the manager's filter again.
    manager->getEncountFilter().setPorts({});
}

TEST_F(GuiFilterTest, PauseBackgroundTypesSetTheirBlockAndCapturePoint) {
    struct Case {
        std::int32_t type;
        float blurStep, scanLineAlpha, desaturation, colourScale;
        std::int32_t capturePoint;
    };
    // Type 2 then 0 without a clear keeps the colour scale 0.7; other types set nothing.
    const Case cases[] = {{1, 3.0f, 0.0f, 0.75f, 1.0f, 3}, {2, 5.0f, 0.5f, 0.5f, 0.7f, 3},
                          {0, 5.0f, 0.5f, 0.5f, 0.7f, 12}, {7, 5.0f, 0.5f, 0.5f, 0.7f, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Emptied for each case, so a single request is expected every time.
        snapshot.requests.clear();
        api::startPauseFilter(400.0f, c.type);
        const filter::GuiBlurBlock& b = manager->getPauseFilter().block();
        EXPECT_EQ(b.blurStep, c.blurStep);
        EXPECT_EQ(b.scanLineAlpha, c.scanLineAlpha);
        EXPECT_EQ(b.desaturation, c.desaturation);
        EXPECT_EQ(b.baseColourScale, c.colourScale);
        EXPECT_EQ(b.background, 1.0f);
        ASSERT_EQ(snapshot.requests.size(), 1u);
        EXPECT_EQ(snapshot.requests[0].point, c.capturePoint);
        EXPECT_FALSE(snapshot.requests[0].loop);
        // Shown and idle are separate answers: a background that is still fading in is shown but
        // not idle.
        EXPECT_EQ(api::isPauseFilterShown(), 1);
        EXPECT_FALSE(api::isPauseFilterIdle());
    }
    // A cutscene playing moves type 0's capture to point 3.
    filter::GuiPauseFilter::setCutsceneQuery([] { return true; });
    snapshot.requests.clear();
    api::startPauseFilter(400.0f, 0);
    filter::GuiPauseFilter::setCutsceneQuery(nullptr);
    ASSERT_EQ(snapshot.requests.size(), 1u);
    EXPECT_EQ(snapshot.requests[0].point, 3);
    // Four table rows and the cutscene start. Starting again over an active pause is carried out
    // and logged, unlike a repeated result start.
    EXPECT_EQ(count(reports(), "[guifilter]StartPause : FadeTime=400.000000\n"), 5);
    api::clearPauseFilter();
    // The clear is what brings the colour scale back from 0.7 to 1.
    EXPECT_EQ(manager->getPauseFilter().block().baseColourScale, 1.0f);
    EXPECT_EQ(manager->getPauseFilter().block().blurStep, 5.0f);
    EXPECT_TRUE(api::isPauseFilterIdle());
    EXPECT_EQ(api::isPauseFilterShown(), 0);
}

TEST_F(GuiFilterTest, PauseBackgroundFadesInOverASnapshotCoversAndFadesOut) {
    filter::GuiPauseFilter& pause = manager->getPauseFilter();
    // Without this the background never counts as covering, and the GUI would not be hidden below.
    pause.setProgramsReady(true);  // as once a renderer draws the background
    snapshot.ready = false;
    api::startPauseFilter(1000.0f, 1);
    // Half a second passes without counting, as the snapshot is not ready.
    frame(0.5f);  // the fade-in waits for the capture
    EXPECT_EQ(pause.block().baseAlpha, 0.0f);
    EXPECT_FALSE(api::isPauseFilterIdle());
    snapshot.ready = true;
    // The fade begins only now, so half of the 1000 ms gives 0.5 and not 1.
    frame(0.5f);
    EXPECT_NEAR(pause.block().baseAlpha, 0.5f, 1e-5f);
    EXPECT_FALSE(manager->isGuiHidden());
    frame(0.5f);
    EXPECT_EQ(pause.block().baseAlpha, 1.0f);
    EXPECT_TRUE(api::isPauseFilterIdle());
    EXPECT_EQ(api::isPauseFilterShown(), 1);
    EXPECT_TRUE(manager->isGuiHidden());  // full strength over the snapshot: it covers the frame
    // Ending type 1 drops its background at once while the blurred layer fades out.
    reports();
    api::endPauseFilter(400.0f);
    EXPECT_EQ(count(reports(), "[guifilter]EndPause : FadeTime=400.000000\n"), 1);
    // 100 of 400 ms take a quarter off. The layer no longer covers the frame, so the GUI is shown
    // again.
    frame(0.1f);
    EXPECT_NEAR(pause.block().baseAlpha, 0.75f, 1e-5f);
    EXPECT_EQ(pause.block().background, 0.0f);
    EXPECT_FALSE(manager->isGuiHidden());
    // With the run switch off the fade-out stands still.
    api::setFilterRunSwitch(false);
    frame(0.2f);
    EXPECT_NEAR(pause.block().baseAlpha, 0.75f, 1e-5f);
    api::setFilterRunSwitch(true);
    // With the 100 ms counted before the switch went off, this completes the 400 ms.
    frame(0.3f);
    EXPECT_EQ(pause.block().baseAlpha, 0.0f);
    EXPECT_EQ(api::isPauseFilterShown(), 0);
    EXPECT_TRUE(api::isPauseFilterIdle());
    // One hide and one show over the whole run, although many frames passed at each strength.
    EXPECT_EQ(gSwitches, (std::vector<bool>{false, true}));
    // An end on an inactive pause is ignored; a type 0 end keeps background = alpha.
    reports();
    api::endPauseFilter(100.0f);
    EXPECT_EQ(count(reports(), "EndPause"), 0);
    api::startPauseFilter(0.0f, 0);
    frame(0.016f);  // a zero duration is at its end at once
    EXPECT_EQ(pause.block().baseAlpha, 1.0f);
    api::endPauseFilter(1000.0f);
    frame(0.25f);
    // A type 0 background goes down together with the alpha, where type 1 dropped to 0 at once.
    EXPECT_NEAR(pause.block().background, 0.75f, 1e-5f);
    EXPECT_NEAR(pause.block().baseAlpha, 0.75f, 1e-5f);
    api::clearPauseFilter();
    // Clearing in the middle of a fade-out leaves no hide behind.
    EXPECT_FALSE(manager->isGuiHidden());
}

TEST_F(GuiFilterTest, PauseFadeInFromAPartStrengthReachesFullAtTheEnd) {
    filter::GuiPauseFilter& pause = manager->getPauseFilter();
    // A zero duration brings the pause to full strength in a single frame, ready for the partial
    // fade-out.
    api::startPauseFilter(0.0f, 2);
    frame(0.016f);
    api::endPauseFilter(1000.0f);
    frame(0.6f);  // 1 - 0.6
    ASSERT_NEAR(pause.block().baseAlpha, 0.4f, 1e-5f);
    // Starting again during the fade-out goes on from 0.4 and spreads the remaining 0.6 over the
    // whole duration: half way is 0.4 + 0.3 = 0.7.
    api::startPauseFilter(1000.0f, 2);
    frame(0.5f);
    EXPECT_NEAR(pause.block().baseAlpha, 0.7f, 1e-5f);
    // At 990 of 1000 ms the alpha is about 0.994, so full strength is not reached early.
    frame(0.49f);
    EXPECT_LT(pause.block().baseAlpha, 1.0f);
    frame(0.01f);
    // Compared exactly, because the end must land on 1 itself: covering and hiding the GUI depend
    // on full strength.
    EXPECT_EQ(pause.block().baseAlpha, 1.0f);
    api::clearPauseFilter();
}

TEST_F(GuiFilterTest, ResultBackgroundRampsByElapsedTimeAndIgnoresARepeatedStart) {
    filter::GuiResultFilter& result = manager->getResultFilter();
    api::startResultFilter(1000.0f, 0);
    EXPECT_EQ(result.block().scanLineAlpha, 0.0f);  // item 0 draws no scan lines
    EXPECT_EQ(result.block().blurStep, 3.0f);
    EXPECT_EQ(result.block().desaturation, 0.75f);
    ASSERT_FALSE(snapshot.requests.empty());
    // The result background has a capture point of its own, 9.
    EXPECT_EQ(snapshot.requests.back().point, 9);
    api::startResultFilter(500.0f, 1);  // ignored while active
    // The second start changed neither the item nor the duration, and the frame below completes
    // the first fade.
    EXPECT_EQ(result.drawItem(), 0);
    frame(1.0f);
    EXPECT_EQ(result.block().baseAlpha, 1.0f);
    EXPECT_FALSE(manager->isGuiHidden());  // the result never hides the GUI
    api::endResultFilter(1000.0f);
    // 600 of 1000 ms down from full, with the background following the alpha.
    frame(0.6f);
    EXPECT_NEAR(result.block().baseAlpha, 0.4f, 1e-5f);
    EXPECT_NEAR(result.block().background, 0.4f, 1e-5f);
    api::setFilterRunSwitch(false);
    frame(0.5f);
    EXPECT_NEAR(result.block().baseAlpha, 0.4f, 1e-5f);  // the fade-out stands still
    api::setFilterRunSwitch(true);
    // The pause's clear takes the result background with it.
    api::clearPauseFilter();
    EXPECT_FALSE(result.isActive());
    EXPECT_EQ(result.block().baseAlpha, 0.0f);
    reports();
    // After the clear a start is accepted again, and item 1 does have scan lines.
    api::startResultFilter(1000.0f, 1);
    EXPECT_EQ(result.block().scanLineAlpha, 0.5f);
    EXPECT_EQ(count(reports(), "[guifilter]StartResult : FadeTime=1000.000000\n"), 1);
    // Only 0.3 is reached when the end is asked for.
    frame(0.3f);
    api::endResultFilter(1000.0f);
    // The fade-out takes 100/1000 off the 0.3 and gives 0.2; it does not scale it, which would
    // give 0.27.
    frame(0.1f);
    ASSERT_NEAR(result.block().baseAlpha, 0.2f, 1e-5f);  // down from full by the time gone
    api::clearPauseFilter();
}

TEST_F(GuiFilterTest, AReadySnapshotWithNoRendererNeverHidesTheScene) {
    // Full strength over a ready capture, but no programs draw the background.
    snapshot.ready = true;
    // Programs are not reported ready in this test. The strength still reaches 1, but covers()
    // stays false, so the GUI and the scene are not switched off with nothing in their place.
    api::startPauseFilter(0.0f, 1);
    for (int i = 0; i < 3; ++i) frame(0.016f);
    EXPECT_EQ(manager->getPauseFilter().block().baseAlpha, 1.0f);
    EXPECT_FALSE(manager->getPauseFilter().covers());
    EXPECT_FALSE(manager->isGuiHidden());
    api::clearPauseFilter();
}

TEST_F(GuiFilterTest, WithoutASnapshotFacilityTheBackgroundsRunOnTheirOwnTime) {
    // Nothing would ever capture: the timelines still end, so the pause's waits end too.
    GuiFilterSnapshot::install(nullptr);
    api::startPauseFilter(200.0f, 1);
    api::startResultFilter(200.0f, 0);
    // Fifteen frames of 16 ms make 240 ms, just past the 200 ms of both fades.
    for (int i = 0; i < 15; ++i) frame(0.016f);
    EXPECT_TRUE(api::isPauseFilterIdle());
    EXPECT_EQ(manager->getPauseFilter().block().baseAlpha, 1.0f);
    EXPECT_EQ(manager->getResultFilter().block().baseAlpha, 1.0f);
    EXPECT_FALSE(manager->isGuiHidden());  // nothing to show: it never stands in for the scene
    // A zero duration ends within the next frame here too.
    api::endPauseFilter(0.0f);
    frame(0.016f);
    EXPECT_EQ(api::isPauseFilterShown(), 0);
    // Without a manager the facade answers idle and not shown.
    setGuiManager(nullptr);
    api::startPauseFilter(500.0f, 1);
    // Idle is the answer that lets a caller waiting for the filter go on when there is no manager.
    EXPECT_TRUE(api::isPauseFilterIdle());
    EXPECT_EQ(api::isPauseFilterShown(), 0);
    api::clearPauseFilter();
    // Put back before the test ends, as the fixture's teardown works with the manager.
    setGuiManager(manager);
}

TEST_F(GuiFilterTest, ClearingThePauseFilterResetsTheCrossFadeAndLeavesTheEncounter) {
    // Both filters are active, so the test can tell which of them the pause's clear touches.
    api::startBeforeEncountAnim(0, 3);
    api::holdCrossFadeFilter();
    ASSERT_TRUE(manager->getCrossFadeFilter().visible());
    reports();
    api::clearPauseFilter();
    EXPECT_EQ(count(reports(), "[guifilter]ClearPauseFilter\n"), 1);
    EXPECT_FALSE(manager->getCrossFadeFilter().visible());
    EXPECT_EQ(manager->getCrossFadeFilter().alpha(), 0.0f);
    EXPECT_TRUE(manager->getEncountFilter().active());
    // Clearing everything includes the pause's clear, so both lines are logged, and the encounter
    // now ends too.
    api::clearAllFilters(false);
    const std::string log = reports();
    EXPECT_EQ(count(log, "[guifilter]ClearAllFilter\n"), 1);
    EXPECT_EQ(count(log, "[guifilter]ClearPauseFilter\n"), 1);
    EXPECT_FALSE(manager->getEncountFilter().active());
}

TEST_F(GuiFilterTest, NowLoadingScreensAreMadeOnceTrackedAndPersistent) {
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    // The messages checked below are printed at a level the usual limit may hold back, so the
    // limit is raised and put back at the end.
    Io::Printer* printer = Io::Printer::GetInstance();
    const std::uint32_t limit = printer->GetLevelLimit();
    printer->SetLevelLimit(100);
    reports();
    EXPECT_FALSE(manager->nowLoadingExists());
    manager->showNowLoading(3, false);
    const std::int32_t id = manager->getNowLoadingId();
    ASSERT_GE(id, 0);
    // The tracked id decides: while it is set, another request is dropped whatever its type or
    // layer.
    manager->showNowLoading(2, true);  // while one is tracked: nothing, not even the line
    EXPECT_EQ(manager->getNowLoadingId(), id);
    EXPECT_EQ(count(reports(), "showNowLoading() type:3 bHighLayer:0"), 1);
    EXPECT_TRUE(manager->nowLoadingExists());
    EXPECT_EQ(manager->getFlags() & GuiManager::kFlagNowLoadingShown, GuiManager::kFlagNowLoadingShown);
    GuiProduct* screen = manager->findProduct(id, false);
    ASSERT_NE(screen, nullptr);
    // The accessor has no type of its own, so the cast relies on the key naming the right
    // interface.
    auto* loading = static_cast<GuiNowLoading*>(screen->getAccessor(kAccessNowLoading));
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->getType(), 3);
    EXPECT_TRUE(screen->flags() & GuiProduct::kFlagPersistent);
    // Requested without the high layer, so it must not be on layer 3, where the second screen goes
    // below.
    EXPECT_NE(screen->getDrawLayer(), 3u);
    EXPECT_NE(screen->stateByte(), GuiProduct::kClosed);  // opened at once

    // The second one: type 1, over the rest with the high layer, made once.
    manager->showSecondNowLoading(true);
    const std::int32_t second = manager->getSecondNowLoadingId();
    ASSERT_GE(second, 0);
    // Already made, so the other layer argument has no effect; the screen stays on layer 3.
    manager->showSecondNowLoading(false);
    EXPECT_EQ(manager->getSecondNowLoadingId(), second);
    GuiProduct* over = manager->findProduct(second, false);
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(static_cast<GuiNowLoading*>(over->getAccessor(kAccessNowLoading))->getType(), 1);
    EXPECT_EQ(over->getDrawLayer(), 3u);

    // A zone change takes the screens that are not persistent: these stay.
    frame();
    // A frame before and after, so that the screens are settled first and a removal would have
    // taken effect by the lookup.
    manager->resetForZone();
    frame();
    EXPECT_EQ(manager->findProduct(id, true), screen);

    reports();
    // Hiding also forgets the id and clears the flag at once, before the screen itself is gone.
    manager->hideNowLoading();
    manager->hideNowLoading();  // nothing tracked: no second line
    EXPECT_EQ(count(reports(), "hideNowLoading()"), 1);
    EXPECT_EQ(manager->getNowLoadingId(), -1);
    EXPECT_EQ(manager->getFlags() & GuiManager::kFlagNowLoadingShown, 0u);
    EXPECT_FALSE(manager->nowLoadingExists());
    api::destroyNowLoadingOverlay();
    EXPECT_EQ(manager->getSecondNowLoadingId(), -1);
    // The screens are looked up after a frame, when their destruction has been carried out.
    frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    EXPECT_EQ(manager->findProduct(second, true), nullptr);
    // Once destroyed, the overlay can be made again.
    api::showNowLoadingOverlay(false);
    EXPECT_GE(manager->getSecondNowLoadingId(), 0);
    printer->SetLevelLimit(limit);
}

// Each pause call with its flags, in order.
std::vector<std::pair<bool, std::uint32_t>> gPauses;

TEST_F(GuiFilterTest, TheCrossZoneJumpListenerFadesInFromBlackAndPausesOffOnOff) {
    GuiFadeFilter& fades = GuiFadeFilter::instance();
    // The listener works on the shared fade instance, so the fade must be registered there under
    // this name.
    fades.registerFade("SystemFade", 2, false);
    gPauses.clear();
    GuiManager::setApplicationPause([](bool paused, std::uint32_t flags) { gPauses.push_back({paused, flags}); });
    zone::IZoneJumpListener* listener = GuiManager::getCrossZoneJumpListener();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(GuiManager::getCrossZoneJumpListener(), listener) << "one listener";
    listener->onZoneJumpStarted();  // no scene: nothing to hold
    // Pause off, on and off again, all with the same flags 3, so the application is left running.
    EXPECT_EQ(gPauses, (std::vector<std::pair<bool, std::uint32_t>>{{false, 3}, {true, 3}, {false, 3}}));
    const GuiFadeFilter::Fade* fade = fades.fadeByName("SystemFade");
    ASSERT_NE(fade, nullptr);
    EXPECT_FALSE(fade->done);
    EXPECT_EQ(fade->duration, 1000.0f);
    EXPECT_EQ(fades.currentColor("SystemFade").a, 1.0f);  // from black
    EXPECT_EQ(fade->to.a, 0.0f);                           // to the picture
    // The colour channels are 0 at the end as well: only the alpha changes, and the picture is not
    // tinted on the way.
    EXPECT_EQ(fade->to.r + fade->to.g + fade->to.b, 0.0f);
    manager->update(0.5f);
    EXPECT_NEAR(fades.currentColor("SystemFade").a, 0.5f, 1e-4f);  // linear
    // 1.1 seconds in all, past the end of the 1000 ms fade.
    manager->update(0.6f);
    EXPECT_EQ(fades.currentColor("SystemFade").a, 0.0f);
    // Without a handed-in pause the fade still runs and nothing is paused.
    GuiManager::setApplicationPause(nullptr);
    gPauses.clear();
    listener->onZoneJumpStarted();
    EXPECT_TRUE(gPauses.empty());
    EXPECT_FALSE(fades.fadeByName("SystemFade")->done);
    // The instance is shared, so no fade may be left running for the next test.
    fades.finishAll();
}

TEST_F(GuiFilterTest, DebugTextsStayPutOrFollowTheirObjectAndDrawLineByLineWhileDebugInfoIsOn) {
    // The debug text list collects only while debug drawing is on.
    struct DebugDrawingOn {
        // The initialiser runs before the constructor's body, so this keeps the word as it was.
        // The destructor puts the whole word back even when an ASSERT returns early.
        std::uint32_t was = ::vireo::debugOptionWord(::vireo::kDebugDrawWord);
        DebugDrawingOn() { ::vireo::setDebugOptionBits(::vireo::kDebugDrawWord, ::vireo::kDebugDrawSwitch, true); }
        ~DebugDrawingOn() { ::vireo::setDebugOptionWord(::vireo::kDebugDrawWord, was); }
    } drawingOn;
    constexpr std::uint32_t kShowDebugInfo = 0x200000;
    const bool wasOn = (debugOptionWord(0) & kShowDebugInfo) != 0;
    // Drops texts drawn earlier, so that the lists below hold only this test's lines.
    debug::testing::takeDrawnTexts();
    // The last argument is the object to follow; -1 keeps the text at the given place.
    const std::int32_t fixed = api::addDebugText("one\ntwo", {100.0f, 50.0f, 0.0f, 1.0f}, -1);
    const std::int32_t onObject = api::addDebugText("gone", {5.0f, 5.0f, 0.0f, 1.0f}, 7);  // no engine actor
    EXPECT_EQ(onObject, fixed + 1);
    frame();
    ASSERT_EQ(manager->debugTexts().size(), 2u);
    // References into the manager's list, so they are used only before the removals below.
    const GuiManager::DebugText& still = manager->debugTexts().front();
    const GuiManager::DebugText& follower = manager->debugTexts().back();
    EXPECT_EQ(still.visible, 1);
    EXPECT_EQ(still.position.x, 100.0f);
    EXPECT_EQ(still.position.y, 50.0f);
    // The text's object can't be found, so it is hidden, and "gone" is missing from all the lines
    // drawn below.
    EXPECT_EQ(follower.visible, 0);

    // Debug drawing itself stays on; this second switch alone keeps the overlay empty.
    setDebugOptionBits(0, kShowDebugInfo, false);
    manager->drawDebugOverlay();
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    setDebugOptionBits(0, kShowDebugInfo, true);
    manager->drawDebugOverlay();
    // The line break splits the text into two drawn lines.
    EXPECT_EQ(debug::testing::takeDrawnTexts(), (std::vector<std::string>{"one", "two"}));

    const bool testWasOn = (debugOptionWord(0) & 0x1000) != 0;
    setDebugOptionBits(0, 0x1000, true);  // the test switch adds the vertex lines first
    manager->drawDebugOverlay();
    EXPECT_EQ(debug::testing::takeDrawnTexts(),
              (std::vector<std::string>{"GUI TEST", "GUI VB=0, MAX=0/524288", "one", "two"}));
    setDebugOptionBits(0, 0x1000, testWasOn);

    api::removeDebugText(fixed + 1000);  // not in the list: nothing
    // Removed by id, so the other text keeps its id. It is the hidden one, which is why nothing is
    // drawn afterwards.
    api::removeDebugText(fixed);
    ASSERT_EQ(manager->debugTexts().size(), 1u);
    EXPECT_EQ(manager->debugTexts().front().id, onObject);
    manager->drawDebugOverlay();
    EXPECT_TRUE(debug::testing::takeDrawnTexts().empty());
    setDebugOptionBits(0, kShowDebugInfo, wasOn);
    // A long text keeps 255 characters.
    const std::string longText(300, 'x');
    api::addDebugText(longText.c_str(), {0.0f, 0.0f, 0.0f, 1.0f}, -1);
    EXPECT_EQ(std::strlen(manager->debugTexts().back().text), 255u);
    setGuiManager(nullptr);
    // -1 is no valid id, so a caller can see that no text was added without a manager.
    EXPECT_EQ(api::addDebugText("x", {0.0f, 0.0f, 0.0f, 1.0f}, -1), -1);
    setGuiManager(manager);
}

TEST_F(GuiFilterTest, WithoutASceneCameraTheCameraMatrixIsTheIdentity) {
    Varn::Kiva::Engine::Math::Matrix44 matrix;
    // Filled with 7 so that an element left unwritten would show. The call reports failure and
    // still writes the whole matrix, so a caller that ignores the result gets usable values.
    for (int r = 0; r < 4; ++r) matrix[r] = {7.0f, 7.0f, 7.0f, 7.0f};
    EXPECT_FALSE(GuiManager::getCameraMatrix(&matrix));
    for (int r = 0; r < 4; ++r) {
        const float row[4] = {matrix[r].x, matrix[r].y, matrix[r].z, matrix[r].w};
        for (int c = 0; c < 4; ++c) EXPECT_EQ(row[c], r == c ? 1.0f : 0.0f) << r << c;
    }
}

TEST_F(GuiFilterTest, DistanceFadeRisesAndFallsWithTheDistanceFromTheCamera) {
    Varn::Kiva::Engine::Math::Matrix44 camera;
    camera.setIdentity();
    // The camera stands at x = 2, and the points below share that x, so their distance is simply
    // their z.
    camera[3] = {2.0f, 0.0f, 0.0f, 1.0f};
    struct Case {
        float distance;
        float alpha;
    };
    // Two points on the way up, one at full strength and two on the way down. At 0.5 the object is
    // too near to be seen, at 40 too far.
    const Case cases[] = {{0.5f, 0.0f}, {3.5f, 0.5f}, {10.0f, 1.0f}, {25.0f, 0.5f}, {40.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(manager->getDistanceFade(camera, {2.0f, 0.0f, c.distance, 1.0f}), c.alpha, 1e-5f) << c.distance;
    const float zero[4] = {};
    // All zeros turn the fade off: the distance 0.5, which gave 0 above, now gives full strength.
    manager->setDistanceFade(zero);
    EXPECT_EQ(manager->getDistanceFade(camera, {2.0f, 0.0f, 0.5f, 1.0f}), 1.0f);
}

TEST_F(GuiFilterTest, NamesEndingWithAButtonWord) {
    struct Case {
        const char* name;
        std::int32_t index;
        bool ends;
    };
    // Index 0 is "cir", 1 "cro", 2 "squ" and 3 "tri". At least one character must come before the
    // word, so "cro" alone does not count, and an index outside 0 to 3 never matches.
    const Case cases[] = {{"abccro", 1, true}, {"cro", 1, false},   {"abccro", 0, false}, {"xcir", 0, true},
                          {"xsqu", 2, true},   {"xtri", 3, true},   {"xtri", 4, false},   {"", 0, false},
                          {"xtri", -1, false}, {"abcdefghijklmcro", 1, true}};
    for (const Case& c : cases) EXPECT_EQ(nameEndsWithButton(c.name, c.index), c.ends) << c.name << c.index;
    EXPECT_FALSE(nameEndsWithButton(nullptr, 0));
}

TEST_F(GuiFilterTest, NaviMapLayersChangeTheirByteOnceAndOutsideLayersAreIgnored) {
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    Io::Printer* printer = Io::Printer::GetInstance();
    const std::uint32_t limit = printer->GetLevelLimit();
    printer->SetLevelLimit(100);
    reports();
    // The layer's byte already has the wanted value, so nothing is written or logged.
    manager->enableShowNaviMap(1);  // already on
    EXPECT_EQ(reports(), "");
    manager->disableShowNaviMap(2);
    EXPECT_EQ(manager->getNaviMapShowMask()[2], 0u);
    // The four bytes are printed as one word with layer 0 lowest, so layer 2 is the third byte
    // from the right.
    EXPECT_EQ(count(reports(), "disableShowNaviMap: layer:2 0xff00ffff"), 1);
    manager->disableShowNaviMap(2);
    EXPECT_EQ(reports(), "");
    manager->enableShowNaviMap(2);
    EXPECT_EQ(count(reports(), "enableShowNaviMap: layer:2 0xffffffff"), 1);
    // Below, just past and far past the range. Each is refused with a message, and the check at
    // the end shows that no byte changed.
    for (std::int32_t layer : {-1, 4, 1000}) {
        manager->disableShowNaviMap(layer);
        EXPECT_EQ(count(reports(), "is not 0-3, ignored"), 1) << layer;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(manager->getNaviMapShowMask()[i], 0xFFu) << i;
    printer->SetLevelLimit(limit);
}

TEST_F(GuiFilterTest, GameOverRunsScreenNoticeAndBlackFadeThenAnswersItsResultOnce) {
    GuiFadeFilter& fades = GuiFadeFilter::instance();
    // The shared instance is emptied first, so the only fade there is the one the game over uses.
    fades.clear();
    fades.registerFade("Prog3DAfterFade", 0, false);
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    Io::Printer* printer = Io::Printer::GetInstance();
    const std::uint32_t limit = printer->GetLevelLimit();
    printer->SetLevelLimit(100);

    manager->showGameOver();
    EXPECT_EQ(manager->getGameOverState(), 1);
    manager->update(0.016f);  // the screen is made: state 2
    EXPECT_EQ(manager->getGameOverState(), 2);
    reports();
    manager->showGameOver();  // while one runs: a warning only
    EXPECT_EQ(count(reports(), "ゲームオーバー中に再度再生しようとしました。"), 1);
    EXPECT_EQ(manager->getGameOverState(), 2);
    auto* screen = dynamic_cast<GuiGameOver*>(manager->findProduct(manager->getGameOverId(), true));
    ASSERT_NE(screen, nullptr);
    // Limited to ten frames, so a screen that never finishes fails the checks below and does not
    // hang the test.
    for (int i = 0; i < 10 && manager->getGameOverState() == 2; ++i) manager->update(0.016f);
    EXPECT_NE(screen->finishedWord(), 0);  // open: its presentation has ended
    EXPECT_EQ(manager->getGameOverState(), 10);
    manager->update(0.016f);
    EXPECT_EQ(manager->getGameOverState(), 11);
    // State 11 waits for this notice, which the test finds by its name.
    EXPECT_NE(manager->findProductByName("#GAMEOVER_SEL", true), nullptr);
    manager->update(0.016f);
    EXPECT_EQ(manager->getGameOverState(), 11);  // the notice still stands
    // Destroying the notice stands for the player closing it; the next update sees it gone and
    // starts the fade to black.
    manager->destroyProduct(manager->findProductByName("#GAMEOVER_SEL", true)->getId(), true);
    manager->update(0.016f);
    EXPECT_EQ(manager->getGameOverState(), 9);
    EXPECT_EQ(fades.fadeByName("Prog3DAfterFade")->to.a, 1.0f);  // fading to black
    EXPECT_EQ(screen->resultWord(), 0);
    // Closing: no answer yet; closed: 0, the screen gone and the black cleared at once.
    for (int i = 0; i < 40 && screen->stateByte() != GuiProduct::kClosed; ++i) {
        if (screen->stateByte() == GuiProduct::kClosing) {
            EXPECT_EQ(manager->takeGameOverResult(), -1);
        }
        manager->update(0.05f);
    }
    ASSERT_EQ(screen->stateByte(), GuiProduct::kClosed);
    // Taking the result also cleans up: the id is forgotten and the black removed, so a second
    // call has nothing left and gives -1.
    EXPECT_EQ(manager->takeGameOverResult(), 0);
    EXPECT_EQ(manager->getGameOverId(), -1);
    EXPECT_EQ(fades.currentColor("Prog3DAfterFade").a, 0.0f);
    EXPECT_EQ(manager->takeGameOverResult(), -1);
    // State 9 no longer counts as running, so this request is accepted where the earlier one only
    // gave a warning.
    manager->showGameOver();  // finished: a new one starts
    EXPECT_EQ(manager->getGameOverState(), 1);
    printer->SetLevelLimit(limit);
    fades.clear();
}

TEST_F(GuiFilterTest, QuitConfirmationConfirmsOnTheFirstChoiceAndDeclinesOtherwise) {
    struct Case {
        std::int32_t chosen;
        std::int32_t restartState;
        std::int32_t pauseChoiceState;
        std::int32_t poll;
    };
    // -1 is a cancelled window: it declines like the second choice.
    const Case cases[] = {{0, 10, 0, 0}, {1, 11, 3, 2}, {-1, 11, 3, 2}, {2, 10, 0, 0}};
    for (const Case& c : cases) {
        // 10 asks for the confirmation. The lookup finds no window yet, and the restart state
        // stands at 7 whatever the case before left.
        manager->setPauseChoiceState(10);
        EXPECT_EQ(manager->findRestartDialog(), nullptr);
        EXPECT_EQ(manager->getRestartState(), 7);
        // The first update takes both states one step on; the window is looked for after the
        // second.
        manager->update(0.016f);
        EXPECT_EQ(manager->getRestartState(), 8);
        EXPECT_EQ(manager->getPauseChoiceState(), 11);
        manager->update(0.016f);
        auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProductByName("#PAUSERESTART2", true));
        ASSERT_NE(window, nullptr);
        // Without the product's text for the choices, the built-in two are used.
        EXPECT_EQ(window->choiceCount(), 2);  // no "$restart_04": "Yes" and "No"
        EXPECT_EQ(window->getDrawLayer(), 2u);
        manager->update(0.016f);
        EXPECT_EQ(manager->getRestartState(), 8);  // waits for the answer
        // The cursor is set directly and then decided, in place of pad input.
        window->setCursorIndex(c.chosen);
        window->decide();
        manager->update(0.016f);
        EXPECT_EQ(manager->getRestartState(), c.restartState) << c.chosen;
        EXPECT_EQ(manager->getPauseChoiceState(), c.pauseChoiceState) << c.chosen;
        EXPECT_EQ(manager->pollRestartDialog(), c.poll) << c.chosen;
        // The next case uses the same window name, so this one must be gone first. The loop gives
        // it up to 20 steps of 50 ms to close.
        for (int i = 0; i < 20 && manager->findProductByName("#PAUSERESTART2", true); ++i) manager->update(0.05f);
        EXPECT_EQ(manager->findProductByName("#PAUSERESTART2", true), nullptr) << c.chosen;  // closed and destroyed
    }
}

}  // namespace
}  // namespace vireo::gui::test
