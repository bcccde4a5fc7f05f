// The battle command menu over writer-made "gr_btlpanel01" and "gr_btl_bar01" and the effect
// system's stand-in handles: the panel only with both resources, the style's colour and
// markers, the slots' full effects, the hold effects and their pulse, the slide-in, and the
// slots outside 0..3.
#include "../../../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/db/party/DatabaseParty.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/product/tarka/battle/BattleMenu.h>
#include <app/common/gui/product/tarka/battle/PauseMenu.h>
#include <app/common/gui/util/GuiBattleUtil.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

using tarka::battle::BattleAbilityPanel;
using tarka::battle::BattleMenu;

// An action of that name (its id by the resource's names) that plays for two seconds.
grw::Action longAction(const char* name) { return grw::straightAction(name, 12, 1.0f, 1.0f, 120, 0, 120); }

// Takes its component by value, so it can wrap a guiNode call in place. The added actions are
// long, so in these tests isActionPlaying tells whether an action was started or stopped rather
// than whether it ran out.
grw::Component withActions(grw::Component c, const std::vector<const char*>& names) {
    for (const char* n : names) c.actions.push_back(longAction(n));
    return c;
}

// A text node: guiNode gets 5 here and 1 for the nodes without text, and the tail carries a
// default text style.
grw::Component label(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

// Resources name their actions, while the tests ask for them by number: 34 and 37 for the colours
// of styles 1 and 0, 48 for an unusable slot, 83 and 84 for a hold.
const std::vector<const char*> kSlotActions = {"in_green", "in_orange", "in_blue", "spurt_loop", "decide_left",
                                               "decide_right"};

// The body 2160: per slot an anchor (the icon) at its own place holding its name and glyph
// parts, and the hold flash 2347.
std::vector<std::uint8_t> panelBytes() {
    grw::Resource r;
    r.components.push_back(withActions(guiNode(1, 2160, -1), {"in_green", "in_orange", "in_blue"}));
    // Each row holds the anchor, a part below the anchor, and a label that also hangs on the
    // anchor. Row 1 gives anchor 2190 at x 100 with part 2213 and label 2214.
    const std::int32_t slots[4][3] = {{1207, 1720, 1990}, {2190, 2213, 2214}, {2219, 2242, 2243}, {2161, 2184, 2185}};
    for (int i = 0; i < 4; ++i) {
        // The spacing of 100 gives each slot a different x, so a mixed-up slot shows when the base
        // is compared with 100 * i.
        r.components.push_back(withActions(guiNode(1, slots[i][0], 2160, 100.0f * float(i), 10.0f), kSlotActions));
        r.components.push_back(guiNode(1, slots[i][1], slots[i][0]));
        // The part needs a label of its own below it. Adding 100000 keeps that id clear of the
        // others, as in 1720 and 101720.
        r.components.push_back(label(slots[i][1] + 100000, slots[i][1]));
        r.components.push_back(label(slots[i][2], slots[i][0]));
    }
    r.components.push_back(withActions(guiNode(1, 2347, 2160), {"decide_left", "decide_right"}));
    return grw::writeResource(r).bytes;
}

// The style box 2065 with its labels and markers.
std::vector<std::uint8_t> barBytes() {
    grw::Resource r;
    // The box carries the same three colour actions as the panel's body, because a style change
    // plays its action on both.
    r.components.push_back(withActions(guiNode(1, 2065, -1), {"in_green", "in_orange", "in_blue"}));
    for (const std::int32_t id : {2064, 2063, 2062, 2215, 2216}) r.components.push_back(label(id, 2065));
    // Nine plain nodes, enough for the current, previous and next marker of three styles. The id
    // 2219 is also slot 2's anchor in panelBytes, but the two belong to separate resources.
    for (const std::int32_t id : {2220, 2219, 2218, 2204, 2202, 2203, 2208, 2207, 2206})
        r.components.push_back(guiNode(1, id, 2065));
    return grw::writeResource(r).bytes;
}

class BattleMenuTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        // The packages are filled before the base SetUp runs. A derived fixture that clears
        // withResources has already put in its own set, which must not be overwritten.
        if (withResources) {
            packages()["system"] = package({{"gr103", systemWindowBytes()},
                                            {"gr_btlpanel01", panelBytes()},
                                            {"gr_btl_bar01", barBytes()}});
        }
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        GuiSystemWindowTest::SetUp();
        effect::testing::setStandInHandles(true);
        // Draining both records here keeps whatever the set-up itself caused out of the first
        // check.
        effect::testing::takePlayedEffects();
        effect::testing::takeStandInCalls();
    }
    void TearDown() override {
        effect::testing::takeStandInCalls();
        effect::testing::setStandInHandles(false);
        effect::testing::takePlayedEffects();
        // Only some tests create these databases, so each is destroyed only if it exists. The
        // party goes before the equipment, the reverse of the order in which they are created.
        if (db::DatabasePartyManager::instance()) db::DatabasePartyManager::destroyInstance();
        if (db::DatabaseEquipmentManager::instance()) db::DatabaseEquipmentManager::destroyInstance();
        GuiSystemWindowTest::TearDown();
        main::testing::resetRegionSettings();
    }
    // Creates the menu through the facade and runs one frame before the test looks at it. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    BattleMenu* made() {
        BattleMenu* menu = api::createBattleMenu();
        EXPECT_NE(menu, nullptr);
        frame();
        return menu;
    }
    // Reading drains the record, so a second call returns only what was played in between. Tests
    // also call it with the result ignored, just to forget earlier effects.
    static std::vector<std::string> playedNames() {
        std::vector<std::string> out;
        for (const effect::EffectCreateInfo& info : effect::testing::takePlayedEffects())
            out.push_back(info.resourceName.c_str());
        return out;
    }
    // Drains the whole record and keeps only the calls of one name. The others are lost, so two
    // names cannot be looked up one after the other for the same stretch of time.
    static std::vector<effect::testing::StandInCall> callsNamed(const char* call) {
        std::vector<effect::testing::StandInCall> out;
        for (const effect::testing::StandInCall& c : effect::testing::takeStandInCalls())
            if (std::string(c.call) == call) out.push_back(c);
        return out;
    }
    // The panel's own update, as the manager's frame runs it, in ms steps.
    static void run(BattleAbilityPanel* panel, float ms, float step = 50.0f) {
        // A time that is no multiple of the step is rounded up: 300 ms gives six updates of 50,
        // and 120 ms would give three.
        for (float t = 0.0f; t < ms; t += step) panel->update(step);
    }
    bool withResources = true;
};

TEST_F(BattleMenuTest, ThePanelIsBuiltFromBothResourcesAndPlaced) {
    // Throws away the log so far, so that the counts below cover only the making of this menu.
    reports();
    BattleMenu* menu = made();
    ASSERT_NE(menu->panel(), nullptr);
    const std::string said = reports();
    EXPECT_EQ(count(said, "create error"), 0);
    EXPECT_EQ(count(said, "BattleMenu() 0x"), 1);
    EXPECT_EQ(count(said, "BattleAbilityPanel() memory size: "), 1);
    EXPECT_EQ(menu->kind, 1);
    EXPECT_EQ(menu->getName(), FixedName::fromText("#BattleMenu"));
    EXPECT_EQ(menu->flags() & GuiProduct::kFlagFocusable, 0u) << "the menu reads no input";
    EXPECT_EQ(menu->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    EXPECT_NE(menu->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    // Creating does not open the menu; that takes a separate openBattleMenu.
    EXPECT_EQ(menu->stateByte(), GuiProduct::kCreatedClosed);
    BattleAbilityPanel* panel = menu->panel();
    ASSERT_NE(panel->body(), nullptr);
    ASSERT_NE(panel->styleBox(), nullptr);
    // The resource places the body and the style box nowhere in particular, so these coordinates
    // must come from the panel.
    EXPECT_FLOAT_EQ(panel->body()->position.x, 946.0f);
    EXPECT_FLOAT_EQ(panel->body()->position.y, 620.0f);
    EXPECT_FLOAT_EQ(panel->styleBox()->position.x, 786.0f);
    EXPECT_FLOAT_EQ(panel->styleBox()->position.y, 530.0f);
    EXPECT_NE(panel->holdFlash(), nullptr);
    for (int i = 0; i < 4; ++i) {
        const BattleAbilityPanel::ButtonSlot* s = panel->slot(i);
        ASSERT_NE(s->icon, nullptr) << i;
        EXPECT_FLOAT_EQ(s->base.x, 100.0f * float(i)) << "the anchor's place is the base";
        ASSERT_NE(s->nameLabel, nullptr) << i;
        ASSERT_NE(s->glyphLabel, nullptr) << i;
        EXPECT_NE(s->glyphLabel->textId, nullptr);
    }
    // The glyphs of circle, cross, triangle and square: button pictures 0, 1, 3 and 2.
    EXPECT_STRNE(panel->slot(2)->glyphLabel->textId, panel->slot(3)->glyphLabel->textId);
    for (int i = 0; i < 3; ++i) EXPECT_NE(panel->styleRow(i)->current, nullptr);
    EXPECT_EQ(menu->getRoot()->getFirstChild(), panel);
}

class BattleMenuWithoutBarTest : public BattleMenuTest {
protected:
    void SetUp() override {
        // This has to be set before the base SetUp, which reads it to decide whether to install
        // both resources.
        withResources = false;
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btlpanel01", panelBytes()}});
        BattleMenuTest::SetUp();
    }
};

TEST_F(BattleMenuWithoutBarTest, WithoutTheStyleResourceTheMenuHasNoPanelAndIgnoresEverything) {
    reports();
    BattleMenu* menu = made();
    EXPECT_EQ(menu->panel(), nullptr);
    EXPECT_EQ(count(reports(), "api::createBattleMenu() create error!"), 1);
    // The menu itself is still made and registered; only its panel is absent. Callers can
    // therefore hold a menu whose panel() is null.
    EXPECT_EQ(manager->findProductByName("#BattleMenu", true), menu);
    // Each of these calls would reach the panel, so each has to check for it. Slot 0 in state 2
    // and the hold would otherwise play effects.
    menu->setStyle(1);
    menu->startHold(2);
    menu->updateSlot(0, FixedName::fromText("ab_fire"), 2, true);
    menu->setPanelHidden(true);
    menu->endHold(2);
    EXPECT_TRUE(playedNames().empty());
    EXPECT_EQ(menu->getRoot()->getFirstChild(), nullptr);
}

TEST_F(BattleMenuTest, AStyleIsAppliedOnlyOnAChange) {
    BattleAbilityPanel* panel = made()->panel();
    ASSERT_NE(panel, nullptr);
    // No style is set at first. As -1 differs from each real style, the first setStyle is always
    // taken as a change.
    EXPECT_EQ(panel->style(), -1);
    panel->setStyle(1);
    EXPECT_EQ(panel->style(), 1);
    EXPECT_TRUE(panel->body()->isActionPlaying(34));
    EXPECT_TRUE(panel->styleBox()->isActionPlaying(34));
    // Stopped by hand, so that a replay by the second setStyle(1) would be visible.
    panel->body()->stopAction(34);
    panel->setStyle(1);
    EXPECT_FALSE(panel->body()->isActionPlaying(34)) << "the same style again plays nothing";
    panel->setStyle(0);
    EXPECT_TRUE(panel->body()->isActionPlaying(37));
    EXPECT_FALSE(panel->styleBox()->isActionPlaying(34)) << "the old colour is stopped";
    EXPECT_TRUE(panel->styleBox()->isActionPlaying(37));
}

TEST_F(BattleMenuTest, MarkersFollowTheReadyStyles) {
    // The equipment comes first, as the party's styles refer to its pieces.
    db::DatabaseEquipmentManager::createInstance();
    db::DatabasePartyManager::createInstance();
    std::int32_t garbs[3];
    // One piece per style. A style counts as ready when its equipment slot 0 holds a piece.
    for (int g = 0; g < 3; ++g) garbs[g] = db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText(("garb" + std::to_string(g)).c_str()));
    db::DatabaseParty* party = db::DatabasePartyManager::instance()->currentParty();
    ASSERT_NE(party, nullptr);
    struct Case {
        bool ready[3];
        std::int32_t style;
        std::int32_t previous, next;  // -1: none shown
    };
    // The neighbours skip styles that are not ready and wrap around. With 0 and 1 ready and style
    // 1 current, the next would be 2, which is not ready, so it wraps to 0 and the same style is
    // both previous and next. With style 1 alone ready there is no neighbour.
    const Case cases[] = {
        {{true, true, true}, 1, 0, 2},
        {{true, true, false}, 1, 0, 0},
        {{false, true, false}, 1, -1, -1},
        {{true, false, true}, 0, 2, 2},
    };
    for (const Case& c : cases) {
        // -1 empties the slot, which also clears what the case before has left in it.
        for (int s = 0; s < 3; ++s) party->setStyleEquipment(s, 0, c.ready[s] ? garbs[s] : -1);
        bool seen[3] = {};
        // Checks the precondition by itself, so a party that lost the garb is not mistaken for a
        // wrong marker.
        util::getBattleStyleReadiness(seen, false);
        ASSERT_EQ(seen[0], c.ready[0]) << "the party keeps the garb";
        auto* menu = made();
        BattleAbilityPanel* panel = menu->panel();
        ASSERT_NE(panel, nullptr);
        panel->setStyle(c.style);
        for (int i = 0; i < 3; ++i) {
            const BattleAbilityPanel::StyleRow* row = panel->styleRow(i);
            const auto shown = [](GuiActionObject* o) { return (o->flags & kObjectHidden) == 0; };
            // The current marker needs its style to be ready as well, not just selected.
            EXPECT_EQ(shown(row->current), i == c.style && c.ready[i]) << "style " << c.style << " row " << i;
            EXPECT_EQ(shown(row->previous), i == c.previous) << "style " << c.style << " row " << i;
            EXPECT_EQ(shown(row->next), i == c.next) << "style " << c.style << " row " << i;
        }
        // Each case gets a new menu, whose style starts at -1. Setting style 1 again on the old
        // panel would count as no change and leave its markers as they were.
        api::destroyBattleMenu();
        frame();
    }
}

TEST_F(BattleMenuTest, AFullEffectStartsOnEachChangeToAUsableState) {
    BattleAbilityPanel* panel = made()->panel();
    panel->setStyle(1);
    // Drops the effects that setStyle may have played.
    playedNames();
    const FixedName fire = FixedName::fromText("ab_fire");
    struct Step {
        std::int32_t state;
        bool full;
        std::vector<std::string> effects;
    };
    // The slot starts with lastState 1. Going to 0 plays nothing, 0 to 2 and 2 to 3 each play the
    // effect, a repeated 3 does not, and 3 to 0 does not. The last step is a change from unusable
    // to usable, but with full false the effect is held back.
    const Step steps[] = {
        {0, true, {}},
        {2, true, {"m_recmd_full2"}},
        {3, true, {"m_recmd_full2"}},
        {3, true, {}},
        {0, true, {}},
        {1, false, {}},  // the battle withholds it in its state 5
    };
    for (const Step& step : steps) {
        panel->updateSlotFromBattle(0, fire, step.state, step.full);
        EXPECT_EQ(playedNames(), step.effects) << "state " << step.state;
        // The state is stored even when no effect was played, so the next update compares with
        // what the battle last said.
        EXPECT_EQ(panel->slot(0)->lastState, step.state);
    }
    // The icon plays the style's colour while usable and action 48 while not, in phase with
    // the panel's clock.
    EXPECT_TRUE(panel->slot(0)->icon->isActionPlaying(34));
    // Moves the clock off zero first, so that an action started at its beginning would not pass
    // for one in phase with the clock.
    panel->update(300.0f);
    panel->updateSlotFromBattle(0, fire, 0, true);
    EXPECT_TRUE(panel->slot(0)->icon->isActionPlaying(48));
    EXPECT_FLOAT_EQ(panel->slot(0)->icon->getActionTime(48), panel->clock());
    const float before = panel->clock();
    panel->update(900.0f);
    // From 300, for example, 900 more gives 1200, which wraps to 200.
    EXPECT_FLOAT_EQ(panel->clock(), std::fmod(before + 900.0f, 1000.0f)) << "the clock runs modulo 1000";

    // An empty name hides the icon and never flashes; showing it again does not either.
    panel->updateSlotFromBattle(1, FixedName{}, 2, true);
    EXPECT_NE(panel->slot(1)->icon->flags & kObjectHidden, 0u);
    EXPECT_TRUE(playedNames().empty());
    // Going from state 2 to 3 played the effect on slot 0 above. Here the icon was still hidden by
    // the empty name, so nothing is played although it is shown again.
    panel->updateSlotFromBattle(1, fire, 3, true);
    EXPECT_EQ(panel->slot(1)->icon->flags & kObjectHidden, 0u);
    EXPECT_TRUE(playedNames().empty()) << "the icon was hidden when the state changed";
}

TEST_F(BattleMenuTest, ASlotSetByTheBattleNeverSlidesAndAStyleSlidesIn) {
    BattleAbilityPanel* panel = made()->panel();
    const FixedName fire = FixedName::fromText("ab_fire");
    panel->updateSlotFromBattle(2, fire, 1, true);
    // A timer of -1 means that no slide is running, and the icon then stands on its base.
    EXPECT_FLOAT_EQ(panel->slot(2)->slideTimer, -1.0f);
    EXPECT_FLOAT_EQ(panel->slot(2)->icon->position.x, panel->slot(2)->base.x);
    EXPECT_FLOAT_EQ(panel->slot(2)->icon->position.y, panel->slot(2)->base.y);

    // A style's own abilities slide in from 60 pixels away, straight, over 250 ms. The demo
    // party is absent here, so give the style's buttons names through the battle first: the
    // slide starts from setSlot with the switch on.
    panel->setStyle(0);
    // The last argument switches the slide on. The icon jumps to the start point at once, and the
    // updates bring it back.
    panel->setSlot(2, fire, 1, true);
    const BattleAbilityPanel::ButtonSlot* s = panel->slot(2);
    const float dx = s->start.x - s->base.x, dy = s->start.y - s->base.y;
    // Only the distance from the base is fixed by this check; the direction is left open.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 60.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s->icon->position.x, s->start.x);
    for (int frames = 1; frames <= 5; ++frames) {
        panel->update(50.0f);
        // Linear in time: after two updates t is 100 / 250 = 0.4, so 36 of the 60 pixels are left,
        // and the fifth update reaches 1.
        const float t = float(frames) * 50.0f / 250.0f;
        EXPECT_NEAR(s->icon->position.x, s->start.x + (s->base.x - s->start.x) * t, 1e-3f) << frames;
        EXPECT_NEAR(s->icon->position.y, s->start.y + (s->base.y - s->start.y) * t, 1e-3f) << frames;
    }
    EXPECT_FLOAT_EQ(s->icon->position.x, s->base.x);
    EXPECT_FLOAT_EQ(s->slideTimer, -1.0f) << "the slide ends at its base";
    // One more update must not carry the icon past its base.
    panel->update(50.0f);
    EXPECT_FLOAT_EQ(s->icon->position.x, s->base.x);
}

TEST_F(BattleMenuTest, AHoldPulsesItsEffectAndEndsAfterItsRelease) {
    BattleAbilityPanel* panel = made()->panel();
    panel->setStyle(1);
    playedNames();
    effect::testing::takeStandInCalls();
    panel->startHold(2);
    // The order matters here: the first effect's handle is kept in effectA, the second's in
    // effectB.
    EXPECT_EQ(playedNames(), (std::vector<std::string>{"m_recmd_con2", "m_recmd_flash"}));
    const BattleAbilityPanel::ButtonSlot* s = panel->slot(2);
    // Handles count from 0, and -1 stands for none.
    EXPECT_GE(s->effectA, 0);
    EXPECT_GE(s->effectB, 0);
    EXPECT_TRUE(s->icon->isActionPlaying(83));
    EXPECT_TRUE(panel->holdFlash()->isActionPlaying(83));
    // Mode 2 is a running hold, 1 a released hold that is still ending, and 0 none.
    EXPECT_EQ(s->holdMode, 2);

    run(panel, 500.0f);
    const auto colours = callsNamed("setEffectColor");
    ASSERT_FALSE(colours.empty());
    EXPECT_EQ(colours.back().handle, s->effectA);
    // Colours are in thousandths: half way through the pulse the alpha is 1 - 0.75 = 0.25, hence
    // 250. Only the last recorded call is looked at, as the colour is set again while the pulse
    // runs.
    EXPECT_EQ(colours.back().values[0], 250) << "alpha 1 - 0.75 at half the pulse";

    // The handles are copied before endHold, which resets both fields to -1.
    const std::int32_t a = s->effectA, b = s->effectB;
    panel->endHold(2);
    std::vector<std::int32_t> finished;
    for (const auto& c : callsNamed("finishEffect")) finished.push_back(c.handle);
    EXPECT_EQ(finished, (std::vector<std::int32_t>{a, b}));
    EXPECT_EQ(s->effectA, -1);
    EXPECT_EQ(s->holdMode, 1);
    // The release does not end the mode at once; the panel's updates have to count it down, and
    // 300 ms is enough for that.
    run(panel, 300.0f);
    EXPECT_EQ(s->holdMode, 0) << "the ending hold runs out";

    // Slots 0 and 1 hold with action 84; a slot never held only stops absent effects.
    panel->startHold(0);
    EXPECT_TRUE(panel->slot(0)->icon->isActionPlaying(84));
    effect::testing::takeStandInCalls();
    panel->endHold(3);
    EXPECT_TRUE(callsNamed("finishEffect").empty());
    // Ending a hold that was never started leaves the mode at 0 and does not begin an ending
    // phase.
    EXPECT_EQ(panel->slot(3)->holdMode, 0);
}

TEST_F(BattleMenuTest, ClosingAnOpenedMenuStopsTheHoldEffects) {
    BattleMenu* menu = made();
    menu->setStyle(2);
    menu->startHold(1);
    EXPECT_EQ(playedNames(), (std::vector<std::string>{"m_recmd_con1", "m_recmd_flash"}));
    // The menu is opened first, because the test is about closing a menu that is open. The frame
    // lets the opening take effect before the record is drained.
    api::openBattleMenu();
    frame();
    effect::testing::takeStandInCalls();
    menu->close(false);
    // The two are effectA and effectB of slot 1. Without this they would go on playing after the
    // menu has closed, as no endHold follows.
    EXPECT_EQ(callsNamed("finishEffect").size(), 2u);
    EXPECT_EQ(menu->panel()->slot(1)->effectA, -1);
}

TEST_F(BattleMenuTest, SlotsOutsideTheFourAreReportedOnceAndIgnored) {
    BattleMenu* menu = made();
    menu->setStyle(1);
    playedNames();
    reports();
    // 4 is the first index past the end, -1 the one below the range and 7 one well outside it.
    for (const std::int32_t slot : {7, -1, 4}) {
        menu->startHold(slot);
        menu->endHold(slot);
        menu->updateSlot(slot, FixedName::fromText("ab_fire"), 2, true);
    }
    // Nine calls with a bad slot give a single line in the log, so a battle that repeats the
    // mistake does not flood it.
    EXPECT_EQ(count(reports(), "ignored"), 1);
    EXPECT_TRUE(playedNames().empty());
}

TEST_F(BattleMenuTest, TheFacadeDrivesTheLiveMenu) {
    BattleMenu* menu = made();
    api::setBattleMenuStyle(2);
    EXPECT_EQ(menu->panel()->style(), 2);
    api::updateBattleMenuSlot(3, FixedName::fromText("ab_cure"), 0, true);
    EXPECT_EQ(menu->panel()->slot(3)->lastState, 0);
    api::startBattleMenuHold(3);
    EXPECT_EQ(menu->panel()->slot(3)->holdMode, 2);
    api::endBattleMenuHold(3);
    EXPECT_EQ(menu->panel()->slot(3)->holdMode, 1);
    api::setBattleMenuPanelHidden(true);
    // Hiding is an action, number 3, so the test looks for it playing instead of reading the
    // hidden flag.
    EXPECT_TRUE(menu->panel()->isActionPlaying(3) || menu->panel()->body()->isActionPlaying(3));
    api::openBattleMenu();
    frame();
    EXPECT_NE(menu->stateByte(), GuiProduct::kCreatedClosed);
    api::destroyBattleMenu();
    // The menu is looked up only after a frame has passed since the destroy call.
    frame();
    EXPECT_EQ(manager->findProductByName("#BattleMenu", true), nullptr);
    // The facade looks up the live menu on its own and has to do nothing when there is none.
    api::setBattleMenuStyle(1);  // no menu: nothing
}

// The pause covers the panel, not the whole menu, and gives it back when it closes.
TEST_F(BattleMenuTest, ThePauseMenuHidesThePanelWhileItIsOpen) {
    BattleMenu* menu = made();
    api::openBattleMenu();
    // Twenty frames give the opening time to pass before the pause is laid over it.
    for (int i = 0; i < 20; ++i) frame();
    db::DatabasePartyManager::createInstance();
    // Both databases exist before the pause menu is opened. The party is left to TearDown, while
    // this one is destroyed at the end of the test.
    db::DatabaseMenu::createInstance();
    tarka::battle::PauseMenu* pause = api::openBattlePauseMenu();
    ASSERT_NE(pause, nullptr);
    frame();
    EXPECT_TRUE(menu->panel()->body()->isActionPlaying(3));
    EXPECT_FALSE(menu->getRoot()->isActionPlaying(3)) << "the menu itself stays";
    api::closeBattlePauseMenu();
    frame();
    EXPECT_FALSE(menu->panel()->body()->isActionPlaying(3)) << "its out is stopped";
    // Stopping the action is not enough: the panel must not keep the hidden flag either, or it
    // would stay invisible after the pause.
    EXPECT_EQ(menu->panel()->flags & kObjectHidden, 0u);
    // The pause menu takes some frames to go. The loop waits for that, at most 40 frames, before
    // the menu database is destroyed.
    for (int i = 0; i < 40 && manager->findProductByName("#BtlPauseMenu", false) != nullptr; ++i) frame();
    db::DatabaseMenu::destroyInstance();
}

TEST(BattleStyleUtil, TheNearestOtherAvailableStyleWrapsAround) {
    struct Case {
        std::uint8_t availability[3];
        std::int32_t current;
        bool forward;
        std::int32_t expected;
    };
    // The current style never counts as its own neighbour, so {0, 1, 0} from 1 gives -1 in both
    // directions. From 2, {1, 0, 1} forward wraps to 0. A current style outside 0..2 gives -1 even
    // when all are available. The current one need not be available itself: {1, 0, 1} from 1 gives
    // 2 forward and 0 backward.
    const Case cases[] = {
        {{1, 0, 1}, 0, true, 2},  {{1, 0, 1}, 0, false, 2}, {{1, 0, 1}, 1, true, 2},  {{1, 0, 1}, 1, false, 0},
        {{1, 0, 1}, 2, true, 0},  {{0, 1, 0}, 1, true, -1}, {{0, 1, 0}, 1, false, -1}, {{1, 1, 1}, 3, true, -1},
        {{1, 1, 1}, -1, false, -1}, {{1, 1, 1}, 0, false, 2}, {{1, 1, 1}, 0, true, 1},  {{0, 0, 0}, 1, true, -1},
        {{1, 1, 0}, 0, true, 1},  {{0, 0, 1}, 2, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BattleAbilityPanel::findNextAvailableStyle(c.availability, c.current, c.forward), c.expected)
            << int(c.availability[0]) << int(c.availability[1]) << int(c.availability[2]) << " from " << c.current
            << (c.forward ? " forward" : " backward");
}

TEST(BattleStyleUtil, ASignedRandomWordCoversMinusOneToOne) {
    struct Case {
        std::uint32_t word;
        float expected;
    };
    // The word is read as a signed 32-bit number and divided by 2^31, so 0x40000000 is 2^30 / 2^31
    // = 0.5 and 1 is 2^-31. Just below 2^31 floats lie 128 apart: 0x7FFFFFC0 is 64 short of it, a
    // tie that rounds up and gives exactly 1.
    const Case cases[] = {
        {0x80000000u, -1.0f},     {0x7FFFFFC0u, 1.0f},  {0x7FFFFFFFu, 1.0f}, {0x7FFFFFE0u, 1.0f}, {0u, 0.0f},
        {0x40000000u, 0.5f},      {0xC0000000u, -0.5f}, {1u, 4.656612873077393e-10f},
    };
    // Compared exactly, as each expected value can be held by a float without rounding.
    for (const Case& c : cases) EXPECT_EQ(util::signedFloatFromWord(c.word), c.expected) << std::hex << c.word;
    // Below the 64 words that round up, the value stays under 1.
    EXPECT_LT(util::signedFloatFromWord(0x7FFFFFBFu), 1.0f);
    // Without the effects engine the program's generator is drawn, never leaving the range.
    bool negative = false, positive = false;
    // Both ends of the range are allowed, since the conversion can reach -1 and 1. Ten thousand
    // draws make it practically certain that both signs turn up.
    for (int i = 0; i < 10000; ++i) {
        const float f = util::randomSignedFloat();
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        negative |= f < 0.0f;
        positive |= f > 0.0f;
    }
    EXPECT_TRUE(negative && positive);
}

// These defaults are what the panel's checks build on: -1 for absent effects and no slide, mode 0
// for no hold. lastState starts at 1, so a first update with state 1 is no change.
TEST(BattleStyleUtil, ANewButtonSlotStartsAtRest) {
    const BattleAbilityPanel::ButtonSlot slot;
    EXPECT_EQ(slot.effectA, -1);
    EXPECT_EQ(slot.effectB, -1);
    EXPECT_FLOAT_EQ(slot.slideTimer, -1.0f);
    EXPECT_EQ(slot.holdMode, 0);
    EXPECT_EQ(slot.lastState, 1);
    EXPECT_FLOAT_EQ(slot.holdTimer, 0.0f);
    EXPECT_FLOAT_EQ(slot.pulseTime, 0.0f);
    // An unset text may give a null pointer or an empty string; both are accepted.
    EXPECT_STREQ(slot.nameText.text() ? slot.nameText.text() : "", "");
    EXPECT_EQ(slot.icon, nullptr);
    EXPECT_EQ(slot.glyphLabel, nullptr);
    EXPECT_EQ(slot.nameLabel, nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
