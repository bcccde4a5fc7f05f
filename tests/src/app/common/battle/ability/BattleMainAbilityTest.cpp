// The heroine's side of the battle menu over ability rows written by the sheet writer: command
// locks, usability by kind, the command buttons handing abilities to the leader, the GP
// abilities with slow time, the style change both ways and the styles' weapons on her model.
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/battle/script/BattleApi.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_gf/PlayLog.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../DamageSourceFixture.h"

namespace vireo::battle::test {
namespace {

using db::test::addSheet;

// Turns a fixed name into a string for comparison, stopping after 16 characters because a full
// name may have no terminator.
std::string text(const FixedName& n) { return std::string(n.chars, strnlen(n.chars, 16)); }

// Stands in for the services the battle calls: lookups are answered from maps a test fills, and
// calls with an effect are written down in order for the test to compare. A key that is not in a
// map gives an empty name, a cost of 0 or the element -1.
class StyleServices : public SceneDouble {
public:
    // The styles map alone decides which styles exist: an empty name marks an undefined style,
    // which a style change passes over.
    FixedName styleName(std::int32_t style) override {
        return styles.count(style) != 0 ? FixedName::fromText(styles[style].c_str()) : FixedName{};
    }
    // Answers for any style and slot, for example "s1_3" for style 1 and slot 3. Whether such an
    // ability exists is left to the ability rows.
    FixedName styleAbilityName(std::int32_t style, std::int32_t slot) override {
        return FixedName::fromText(("s" + std::to_string(style) + "_" + std::to_string(slot)).c_str());
    }
    // Part 0 is the style's weapon model; parts 1 and 2 name elements at which the model is
    // attached again.
    FixedName styleEquipmentName(std::int32_t style, std::int32_t part) override {
        const auto it = equipment.find({style, part});
        return it != equipment.end() ? FixedName::fromText(it->second.c_str()) : FixedName{};
    }
    void showWeaponSet(std::int32_t, std::int32_t set) override { weaponSets.push_back(set); }
    // Records one attachment as model@slot:element, for example "w1@11:3"; an element of -1 means
    // the model is attached without one.
    bool attachModel(std::int32_t, const FixedName& model, std::int32_t slot, std::int32_t element) override {
        attached.push_back(text(model) + "@" + std::to_string(slot) + ":" + std::to_string(element));
        return true;
    }
    // Looks at the element's name only and ignores the model, so a test must not use one element
    // name with two different ids.
    std::int32_t modelElementId(const FixedName&, const FixedName& element) override {
        const auto it = elements.find(text(element));
        return it != elements.end() ? it->second : -1;
    }
    std::int32_t abilityCost(const char* ability) override {
        const auto it = costs.find(ability);
        return it != costs.end() ? it->second : 0;
    }
    std::int32_t currentGp() override { return gp; }
    // Lowers gp as well as recording the cost, so a later check in the same test sees what is
    // left.
    void spendGpThroughGui(std::int32_t cost) override {
        spent.push_back(cost);
        gp -= cost;
    }
    // Only records the amount; gp is not raised again.
    void refundGp(std::int32_t amount) override { refunds.push_back(amount); }
    // Keeps the last speed for each scene object, so an object missing from the map was not
    // touched.
    void setActorSpeed(std::int32_t object, float speed) override { speeds[object] = speed; }
    void sceneBridgeEvent(std::int32_t event) override { bridgeEvents.push_back(event); }
    void applyGodAbilityEffect(std::int32_t, const FixedName& ability, float scale) override {
        effects.emplace_back(text(ability), scale);
    }
    void applySlowTimeRate(float rate) override { slowRate = rate; }
    void setSecondSpecialAvailable(bool available) override { secondAvailable.push_back(available); }
    void createBattleCommandMenu() override { ++menusMade; }
    void destroyBattleCommandMenu() override { ++menusDestroyed; }
    void setCommandMenuStyle(std::int32_t style) override { menuStyles.push_back(style); }
    // Written as slot:name:state, with "!" added when the full flag is set: "0:s1_0:0!".
    void updateCommandMenuSlot(std::int32_t slot, const FixedName& n, std::int32_t state, bool full) override {
        menuSlots.push_back(std::to_string(slot) + ":" + text(n) + ":" + std::to_string(state) + (full ? "!" : ""));
    }
    void startCommandMenuHold(std::int32_t slot) override { holds.push_back(slot); }
    // Ends share the list with the starts so that their order can be checked; the end of slot 1 is
    // stored as -10 - 1 = -11 and cannot be taken for a start.
    void endCommandMenuHold(std::int32_t slot) override { holds.push_back(-10 - slot); }

    std::int32_t menusMade = 0, menusDestroyed = 0;
    std::vector<std::int32_t> menuStyles, holds;
    std::vector<std::string> menuSlots;

    std::map<std::int32_t, std::string> styles;
    std::map<std::pair<std::int32_t, std::int32_t>, std::string> equipment;
    std::map<std::string, std::int32_t> elements;
    std::map<std::string, std::int32_t> costs;
    std::int32_t gp = 0;
    std::vector<std::int32_t> weaponSets, spent, refunds, bridgeEvents;
    std::vector<bool> secondAvailable;
    std::vector<std::string> attached;
    std::vector<std::pair<std::string, float>> effects;
    std::map<std::int32_t, float> speeds;
    // A negative rate marks that no slow time rate has been applied yet.
    float slowRate = -1.0f;
};

// Puts the service double under the battle and adds a small ability sheet: one row for each of the
// four kinds, two for the special abilities, and slot abilities for styles 0 and 1. The player
// stands alone on the field, and style 0 is both the current and the base style.
class AbilityTest : public DamageSourceTest {
protected:
    void SetUp() override {
        DamageSourceTest::SetUp();
        // The double goes in after the base setup, so the battle calls made from here on reach
        // styles_.
        setBattleServices(&styles_);
        // Rows exist for slots 0 and 2 of style 0 and for slot 0 of style 1; the other slots have
        // a name but no row, which the slot tests rely on.
        addSheet("r_bt_ability", {{"ti900_00", {{"u4AblType", "1"}}},
                                  {"at900_00", {{"u4AblType", "1"}}},
                                  {"k2", {{"u4AblType", "2"}}},
                                  {"k3", {{"u4AblType", "3"}}},
                                  {"k4", {{"u4AblType", "4"}}},
                                  {"s0_0", {{"u8AbilityKind", "2"}}},
                                  {"s0_2", {}},
                                  {"s1_0", {}}});
        // "k2" has no price here and therefore costs 0.
        styles_.costs = {{"ti900_00", 100}, {"at900_00", 300}, {"k3", 100}, {"k4", 50}};
        player_ = chara(0);
        battle_->playerHandle = player_;
        battle_->currentStyle = 0;
        battle_->baseStyle = 0;
        // Drops the output of the setup, so a test that searches the captured text finds only its
        // own messages.
        capture_.Clear();
    }
    // Reads a play log counter by name and adds it when it is not there yet, so the value before
    // an action can be read even if nothing has logged to it.
    static std::int32_t log(const char* name) { return PlayLogParamTable::instance().findOrAdd(name).getInt(); }
    const BattleUiManager::CommandSlotNotice& slot(std::int32_t n) const {
        return battle_->uiManager->commandSlot(n);
    }

    StyleServices styles_;
    std::int32_t player_ = -1;
};

TEST_F(AbilityTest, LockBitsLockTheirSlotsAndTheOthersOnlyTheMask) {
    struct Case {
        std::uint32_t bit;
        std::int32_t slot;
    };
    // The bits do not follow the slot order: 16 locks slot 2, 32 slot 1, 64 slot 3 and 128 slot 0.
    for (const Case& k : {Case{16, 2}, Case{32, 1}, Case{64, 3}, Case{128, 0}}) {
        SCOPED_TRACE(k.bit);
        // The number of sends is compared with its value before the lock, since each lock and
        // unlock sends a message of its own.
        const std::int32_t sends = slot(k.slot).sends;
        battle_->setCommandLock(k.bit, true);
        EXPECT_EQ(battle_->commandLockMask & k.bit, k.bit);
        EXPECT_EQ(slot(k.slot).sends, sends + 1);
        EXPECT_EQ(slot(k.slot).state, 0);
        EXPECT_EQ(text(slot(k.slot).name), "s0_" + std::to_string(k.slot));
        battle_->setCommandLock(k.bit, false);
        EXPECT_EQ(battle_->commandLockMask & k.bit, 0u);
        // Unlocking shows state 1 even for slots 1 and 3, whose abilities have no row: this
        // message tells only of the lock and does not test whether the ability is usable.
        EXPECT_EQ(slot(k.slot).state, 1);
    }
    std::int32_t sends = 0;
    for (std::int32_t n = 0; n < 4; ++n) sends += slot(n).sends;
    // None of these three bits belongs to a slot, so they are kept in the mask and the total of
    // sends stays the same.
    battle_->setCommandLock(256 | 2048 | 1, true);
    EXPECT_EQ(battle_->commandLockMask, 256u | 2048u | 1u);
    std::int32_t after = 0;
    for (std::int32_t n = 0; n < 4; ++n) after += slot(n).sends;
    EXPECT_EQ(after, sends) << "no menu message for a lock without a slot";
}

TEST_F(AbilityTest, CommandSlotsShowTheStylesAbilitiesAndAreSentOnlyWhenChanged) {
    BattleChara* player = get(player_);
    // The tables are allocated before the entries are written into them by index; learnedCount
    // grows with each entry, and the sort follows once both are in.
    player->allocateLearnedTables(2, 0);
    for (const char* n : {"s0_0", "s1_0"}) {
        LearnedAbilityEntry entry;
        entry.name = name(n);
        player->learnedAbilities[player->learnedCount++] = entry;
    }
    player->sortLearnedTables();
    battle_->refreshCommandAbilities(false);
    // Slot 0 is learned and free; slot 2 has a row but is not learned; 1 and 3 have no row.
    EXPECT_EQ(slot(0).state, 1);
    EXPECT_EQ(slot(2).state, 0);
    EXPECT_EQ(slot(1).state, 0);
    EXPECT_EQ(text(slot(3).name), "s0_3");
    // The first refresh sends without being forced because nothing had been sent for the slot
    // before.
    EXPECT_EQ(slot(0).sends, 1);
    battle_->refreshCommandAbilities(false);
    EXPECT_EQ(slot(0).sends, 1) << "nothing changed";
    // The mask is written directly, since setCommandLock would send a message itself and spoil the
    // count of what the refresh sends.
    battle_->commandLockMask = 128;
    battle_->refreshCommandAbilities(false);
    EXPECT_EQ(slot(0).state, 0) << "its lock bit blocks slot 0";
    EXPECT_EQ(slot(0).sends, 2);
    // The lock concerns slot 0 alone, so slot 2 is not sent again until the forced refresh.
    EXPECT_EQ(slot(2).sends, 1);
    battle_->refreshCommandAbilities(true);
    EXPECT_EQ(slot(2).sends, 2) << "forced";
    battle_->commandLockMask = 0;
    // A new style changes the slot's name, which counts as a change; "s1_0" was learned above, so
    // the slot is usable at once.
    battle_->currentStyle = 1;
    battle_->refreshCommandAbilities(false);
    EXPECT_EQ(text(slot(0).name), "s1_0");
    EXPECT_EQ(slot(0).state, 1);
}

// Each fight frame (steps other than 18 to 21) the party's rows take their members' gauges and
// the command menu its slots' usable states: a gauge spent or filled shows the next frame, and
// a slot she can no longer pay for greys; once the battle's objects are closed the leader's
// gauge stays as it was shown. (Hit points reach the row at each change of their own.)
TEST_F(AbilityTest, TheFightsFrameRefreshesThePartysGaugesAndTheCommandSlots) {
    // The slot ability now costs 12 points, so the cases can move the gauge to either side of that
    // price.
    addSheet("r_bt_ability", {{"s0_0", {{"u8AbilityKind", "2"}, {"i17QvtCount", "12"}}}});
    BattleChara* player = get(player_);
    player->allocateLearnedTables(1, 0);
    LearnedAbilityEntry entry;
    entry.name = name("s0_0");
    player->learnedAbilities[player->learnedCount++] = entry;
    player->sortLearnedTables();
    player->setFlag(1);
    player->setStandingPosition(0, true);
    // Her style gauges, in ten-thousandths of a point: 50 of 100 points in the current one.
    for (BattleChara::StyleGauge& g : player->styleGauges) g.value = 500000, g.max = 1000000, g.ratePerSecond = 0;
    player->abilityQueue.setQvtLimit(100);
    // The player takes place 0 of the party before her row is registered, and the test then reads
    // her gauges from row 0.
    battle_->partyHandles[0] = player_;
    player->registerHudRow();
    const BattleUiManager::HudRow* row = battle_->uiManager->hudRow(0);
    ASSERT_NE(row, nullptr);
    battle_->updateFightHud();
    // 500000 ten-thousandths are 50 points, shown as 5000 hundredths: the row holds the gauge's
    // value divided by 100.
    EXPECT_EQ(row->gauges[0], 5000) << "in hundredths";
    EXPECT_EQ(slot(0).state, 1) << "50 points pay for 12";

    struct Case {
        const char* what;
        std::int32_t step;
        bool closed;
        std::int32_t qvt, rowGauge, slotState;
    };
    // In order the gauge holds 10, 25, 3 and 60 points against a price of 12. With the objects
    // closed the row keeps 2500 while the slot still greys at 3 points. At step 19 neither is
    // refreshed, so even 60 points leave the slot at 0. The cases build on one another and must
    // stay in this order.
    for (const Case& k : {Case{"spent below the cost", 4, false, 100000, 1000, 0},
                          Case{"filled again", 4, false, 250000, 2500, 1},
                          Case{"objects closed: the gauge stays", 4, true, 30000, 2500, 0},
                          Case{"an event phase: nothing", 19, false, 600000, 2500, 0}}) {
        SCOPED_TRACE(k.what);
        battle_->setStep(k.step, false);
        battle_->setFlag(52, k.closed);
        // Entry 0 is the gauge of style 0, the current one.
        player->styleGauges[0].value = k.qvt;
        battle_->updateFight(0);
        EXPECT_EQ(row->gauges[0], k.rowGauge);
        EXPECT_EQ(slot(0).state, k.slotState);
    }
}

// The player leads, knows the slot abilities of style 0 and has a hostile target in reach of
// her queue: the fight runs (step 4).
class CommandSlotTest : public AbilityTest {
protected:
    // Adds to the base setup what a press needs to get through: learned abilities, a queue with
    // room for three, a leader, a locked target and a running fight. The tests then take away one
    // condition at a time.
    void SetUp() override {
        AbilityTest::SetUp();
        BattleChara* player = get(player_);
        player->setFlag(0);
        player->setFlag(1);
        player->allocateLearnedTables(2, 0);
        // Only slots 0 and 2 are learned, so presses of slots 1 and 3 have nothing to hand over.
        for (const char* n : {"s0_0", "s0_2"}) {
            LearnedAbilityEntry entry;
            entry.name = name(n);
            player->learnedAbilities[player->learnedCount++] = entry;
        }
        player->sortLearnedTables();
        player->getAbilityQueue().setQvtLimit(30);
        player->getAbilityQueue().setCapacity(3);
        battle_->leaderHandle = player_;
        enemy_ = chara(1, 0.0f, 2.0f);
        get(enemy_)->setFlag(2);
        get(enemy_)->setFlag(79);
        // The locked enemy becomes the target of the abilities handed over by the buttons.
        player->setLockTarget(enemy_, false);
        battle_->setStep(4, false);
    }
    // Asks through player_ and not through the battle's player or leader handle, so the count can
    // still be read while a test has set one of those to -1.
    std::int32_t reserved() { return get(player_)->getAbilityQueue().reserved.count; }
    std::int32_t enemy_ = -1;
};

TEST_F(CommandSlotTest, APressHandsTheSlotsAbilityToTheLeaderWhoseActionStarts) {
    // Bit n of the first mask is the button of slot n, so 1 presses slot 0.
    battle_->runCommandButtons(1u, 0u);
    ASSERT_EQ(reserved(), 1);
    EXPECT_EQ(text(get(player_)->getReservedAbilityName(0)), "s0_0");
    // The press names no target; it is taken from the lock set up by the fixture.
    EXPECT_EQ(get(player_)->actionTarget, enemy_);
    EXPECT_TRUE(get(player_)->canStartAbility()) << "her idle state starts the action";
    EXPECT_EQ(battle_->uiManager->abilityNotices().lastButton, 0);
    // The same ability again while it is held: nothing more is queued; a release does nothing.
    battle_->runCommandButtons(1u, 1u);
    EXPECT_EQ(reserved(), 1);
}

TEST_F(CommandSlotTest, PressesThatCannotBeTakenQueueNothing) {
    struct Case {
        const char* name;
        std::uint32_t buttons;
        // Each case brings a function that breaks one condition, on the battle or on the player.
        std::function<void(BattleMain&, BattleChara&)> set;
    };
    const Case cases[] = {
        {"a slot whose ability she does not know", 1u << 1, [](BattleMain&, BattleChara&) {}},
        {"a slot whose ability has no row", 1u << 3, [](BattleMain&, BattleChara&) {}},
        {"the battle decided", 1u, [](BattleMain& b, BattleChara&) { b.setFlag(26, true); }},
        {"a time stop", 1u, [](BattleMain& b, BattleChara&) { b.setFlag(54, true); }},
        {"the battle held", 1u, [](BattleMain& b, BattleChara&) { b.setFlag(35, true); }},
        {"the player down", 1u, [](BattleMain&, BattleChara& p) { p.setFlag(4); }},
        {"outside the fight", 1u, [](BattleMain& b, BattleChara&) { b.setStep(8, false); }},
        {"no player", 1u, [](BattleMain& b, BattleChara&) { b.playerHandle = -1; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        BattleChara* player = get(player_);
        k.set(*battle_, *player);
        battle_->runCommandButtons(k.buttons, 0u);
        EXPECT_EQ(reserved(), 0);
        // Everything a case may have changed is put back, so the next one fails for its own reason
        // only.
        player->clearFlag(4);
        battle_->setFlag(26, false);
        battle_->setFlag(54, false);
        battle_->setFlag(35, false);
        battle_->playerHandle = player_;
        battle_->setStep(4, false);
    }
    // A refused press does not light its button either; none of the cases left a highlight.
    EXPECT_EQ(battle_->uiManager->abilityNotices().highlights, 0);
}

// The style buttons while the fight runs: bit 0 goes to the previous style, bit 1 to the next;
// outside the fight or once the battle is decided they change nothing.
TEST_F(CommandSlotTest, TheStyleButtonsChangeToThePreviousOrNextStyleWhileTheFightRuns) {
    // Three styles are defined, so forward and backward lead to different ones: from style 0,
    // forward gives 1 and backward wraps to 2.
    styles_.styles = {{0, "style0"}, {1, "style1"}, {2, "style2"}};
    battle_->currentStyle = 0;
    battle_->runStyleButtons(2u);
    EXPECT_EQ(battle_->currentStyle, 1);
    battle_->runStyleButtons(1u);
    EXPECT_EQ(battle_->currentStyle, 0);
    battle_->runStyleButtons(1u);
    EXPECT_EQ(battle_->currentStyle, 2) << "backward from the first style wraps to the last";
    // With no bit set nothing happens, though the fight is running.
    battle_->runStyleButtons(0u);
    EXPECT_EQ(battle_->currentStyle, 2);
    battle_->setFlag(26, true);
    battle_->runStyleButtons(2u);
    EXPECT_EQ(battle_->currentStyle, 2) << "the battle decided";
    battle_->setFlag(26, false);
    battle_->setStep(8, false);
    battle_->runStyleButtons(2u);
    EXPECT_EQ(battle_->currentStyle, 2) << "outside the fight";
}

TEST_F(CommandSlotTest, AShortageFiresTheGaugeEventOrCountsAQueuedPress) {
    // The price of 10 is more than her gauge holds here, so the slot she has learned fails on the
    // cost alone.
    addSheet("r_bt_ability", {{"s0_0", {{"u8AbilityKind", "2"}, {"i17QvtCount", "10"}}}});
    std::int32_t counter = 0;
    // The third argument says whether the press was queued: a direct one sends event 42 to the
    // scene, a queued one only raises the counter. Both return false and reserve nothing.
    EXPECT_FALSE(battle_->useCommandSlot(0, true, false, &counter));
    EXPECT_EQ(styles_.bridgeEvents, std::vector<std::int32_t>{42});
    EXPECT_FALSE(battle_->useCommandSlot(0, true, true, &counter));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(styles_.bridgeEvents, std::vector<std::int32_t>{42}) << "a queued press only counts";
    EXPECT_EQ(reserved(), 0);
}

TEST_F(CommandSlotTest, TheLeadersRequestsNeedALeaderAndATargetThatExists) {
    BattleMain::LeaderAbilityRequest request;
    request.name = name("s0_0");
    // The character is created and released at once, which leaves a handle that was valid but no
    // longer names anyone.
    request.target = chara(1);
    battle_->releaseBattleChara(request.target);
    EXPECT_FALSE(battle_->leaderUseAbility(request)) << "a target that names no character";
    // With a good target the same request now fails for want of a leader, and further down it
    // succeeds once the leader is back.
    request.target = enemy_;
    battle_->leaderHandle = -1;
    EXPECT_FALSE(battle_->leaderRequest(request));
    EXPECT_EQ(battle_->leaderConfirm(), 0);
    battle_->leaderHandle = player_;
    battle_->setFlag(35, true);
    EXPECT_FALSE(battle_->leaderRequest(request)) << "guarded";
    // By name, 0 means the request was held back by flag 35, while -1 below means the ability has
    // no row.
    EXPECT_EQ(battle_->leaderUseAbilityByName(name("s0_0"), 0), 0);
    battle_->setFlag(35, false);
    EXPECT_EQ(battle_->leaderUseAbilityByName(name("nope"), 0), -1);
    EXPECT_TRUE(battle_->leaderRequest(request));
    EXPECT_EQ(reserved(), 1);
    EXPECT_EQ(battle_->guardOnly(), 0);
}

// An item's use ability from the battle menu: an ability of type 3 acts on the player at
// once and counts as an item used; the others go to the leader's queue, reserved at once.
// Bit 81 (an item's use running) is cleared in every case, also for a name without a row.
TEST_F(CommandSlotTest, AnItemsAbilityActsOnThePlayerOrGoesToTheLeader) {
    addSheet("r_bt_ability", {{"s0_0", {{"u8AbilityKind", "2"}}},
                              {"it_heal", {{"u8AbilityKind", "22"}, {"u4AblType", "2"}}},
                              {"it_now", {{"u8AbilityKind", "22"}, {"u4AblType", "3"}}}});
    struct Case {
        const char* ability;
        bool used;
        std::int32_t reserved;
        std::size_t effects;
        std::int32_t itemsUsed;
    };
    // The numbers are running totals, as nothing is reset between the cases. "it_now" adds one
    // effect and one used item, "it_heal" adds one reservation and leaves the item count at 1, and
    // the unknown name changes none of them.
    for (const Case& c : {Case{"it_now", true, 0, 1, 1}, Case{"it_heal", true, 1, 1, 1}, Case{"nope", false, 1, 1, 1}}) {
        // The bit is set before each call, so finding it clear afterwards shows that this call
        // cleared it.
        battle_->setFlag(81, true);
        capture_.Clear();
        EXPECT_EQ(battle_->useItem(name(c.ability), 0), c.used) << c.ability;
        EXPECT_FALSE(battle_->flag(81)) << c.ability;
        EXPECT_EQ(reserved(), c.reserved) << c.ability;
        EXPECT_EQ(styles_.effects.size(), c.effects) << c.ability;
        EXPECT_EQ(battle_->usedItemCount, c.itemsUsed) << c.ability;
    }
    EXPECT_EQ(text(get(player_)->getReservedAbilityName(0)), "it_heal");
    // The one effect belongs to "it_now" at full scale 1.0; "it_heal" only waits in the queue.
    ASSERT_EQ(styles_.effects.size(), 1u);
    EXPECT_EQ(styles_.effects[0], std::make_pair(std::string("it_now"), 1.0f));
    EXPECT_NE(capture_.Text().find("<nope>は未定義のアビリティです"), std::string::npos) << capture_.Text();
    // A player who cannot act (a time stop holds her) takes nothing at once.
    battle_->setFlag(54, true);
    // The refusal also leaves the count of used items at 1.
    EXPECT_FALSE(battle_->useItem(name("it_now"), 0));
    EXPECT_EQ(battle_->usedItemCount, 1);
}

// A kind-1 GP ability other than the two special ones goes to the leader's queue with the
// current style, reserved at once, and is paid through the GP display.
TEST_F(CommandSlotTest, AKindOneGpAbilityGoesToTheLeaderAndIsPaid) {
    addSheet("r_bt_ability", {{"s0_0", {{"u8AbilityKind", "2"}}},
                              {"g1", {{"u8AbilityKind", "22"}, {"u4AblType", "1"}}}});
    // Replaces the whole price list, so "g1" is the only ability here that costs anything.
    styles_.costs = {{"g1", 30}};
    styles_.gp = 100;
    battle_->currentStyle = 0;
    battle_->useGodAbility(name("g1"));
    ASSERT_EQ(reserved(), 1);
    EXPECT_EQ(text(get(player_)->getReservedAbilityName(0)), "g1");
    EXPECT_EQ(styles_.spent, std::vector<std::int32_t>{30});
    // Without a leader nothing is queued; the use is still paid, as the battle pays it.
    battle_->leaderHandle = -1;
    // The payment does not depend on the leader: GP goes from 100 to 70 and then to 40, while the
    // queue keeps its one entry.
    battle_->useGodAbility(name("g1"));
    EXPECT_EQ(reserved(), 1);
    EXPECT_EQ(styles_.spent, (std::vector<std::int32_t>{30, 30}));
}

TEST_F(AbilityTest, UsabilityByKindAndTheSpecialAbilities) {
    BattleChara* player = get(player_);
    styles_.gp = 100;
    // The second argument asks for the test in battle; true would ask for the one from the field.
    EXPECT_TRUE(battle_->checkAbilityUsable(name("ti900_00"), false)) << "GP equal to the cost is enough";
    styles_.gp = 99;
    EXPECT_FALSE(battle_->checkAbilityUsable(name("ti900_00"), false));
    // GP is raised far above the price of 100, so the next refusal can only come from flag 78.
    styles_.gp = 1000;
    battle_->setFlag(78, true);
    EXPECT_FALSE(battle_->checkAbilityUsable(name("ti900_00"), false)) << "not while slow time runs";
    // The second special ability: bits 60 and 78 set, 83 clear.
    struct Bits {
        bool b60, b78, b83, usable;
    };
    // The first row is the one usable combination, and each of the others turns a single bit the
    // wrong way. GP of 1000 covers the price of 300 throughout, so only the bits decide.
    for (const Bits& k : {Bits{true, true, false, true}, Bits{false, true, false, false},
                          Bits{true, false, false, false}, Bits{true, true, true, false}}) {
        battle_->setFlag(60, k.b60);
        battle_->setFlag(78, k.b78);
        battle_->setFlag(83, k.b83);
        EXPECT_EQ(battle_->checkAbilityUsable(name("at900_00"), false), k.usable) << k.b60 << k.b78 << k.b83;
    }
    battle_->setFlag(78, false);
    battle_->setFlag(83, false);
    EXPECT_TRUE(battle_->checkAbilityUsable(name("k2"), false));
    // Kind 3 only while the player is being released, with bit 81 and some GP.
    EXPECT_FALSE(battle_->checkAbilityUsable(name("k3"), false));
    // Flag 4 puts the player into the released state. That is not enough for kind 3 without bit
    // 81, and it shuts out kind 1 even when the price is 0 GP away from being met.
    player->setFlag(4);
    EXPECT_FALSE(battle_->checkAbilityUsable(name("k3"), false));
    battle_->setFlag(81, true);
    EXPECT_TRUE(battle_->checkAbilityUsable(name("k3"), false));
    // "k3" costs 100, but any GP above 0 will do; the payment is scaled down when the ability is
    // used. Only at 0 is it refused.
    styles_.gp = 0;
    EXPECT_FALSE(battle_->checkAbilityUsable(name("k3"), false));
    EXPECT_FALSE(battle_->checkAbilityUsable(name("ti900_00"), false)) << "nothing kind 1 while released";
    player->clearFlag(4);
    // Kind 4 within GP only while no character of group 0 or 2 can be chosen.
    styles_.gp = 50;
    // Group 3 takes the player herself out of the choice, so nobody of group 0 or 2 is left. The
    // character added next is in group 2 and makes the ability unusable again.
    player->setGroup(3);
    EXPECT_TRUE(battle_->checkAbilityUsable(name("k4"), false));
    chara(2);
    EXPECT_FALSE(battle_->checkAbilityUsable(name("k4"), false));
    capture_.Clear();
    EXPECT_FALSE(battle_->checkAbilityUsable(name("nope"), false));
    EXPECT_NE(capture_.Text().find("<nope>は未定義のアビリティです"), std::string::npos) << capture_.Text();
}

TEST_F(AbilityTest, SlowTimeStartsWithItsGaugeScaleCostAndEvent) {
    // A second character is needed to see the slowdown, because the player keeps her own speed.
    const std::int32_t other = chara(1);
    const std::int32_t before = log("battle.durask");
    // One GP below the price of 100 is refused, and 100 exactly is enough further down.
    styles_.gp = 99;
    EXPECT_FALSE(battle_->tryDurask());
    styles_.gp = 100;
    battle_->setFlag(83, true);
    EXPECT_FALSE(battle_->tryDurask()) << "not while the second special ability starts";
    battle_->setFlag(83, false);
    ASSERT_TRUE(battle_->tryDurask());
    EXPECT_TRUE(battle_->flag(78));
    EXPECT_EQ(battle_->slowTimeGauge, 10000);
    // The map is compared as a whole, so a speed set for the player would fail the test as well.
    EXPECT_EQ(styles_.speeds, (std::map<std::int32_t, float>{{get(other)->sceneObjectHandle, 0.1f}}))
        << "everyone but the player";
    EXPECT_FLOAT_EQ(styles_.slowRate, 0.1f);
    EXPECT_EQ(styles_.spent, std::vector<std::int32_t>{100});
    // The GP spent is also remembered by the battle as the amount in use.
    EXPECT_EQ(battle_->gpInUse, 100);
    EXPECT_EQ(styles_.secondAvailable, std::vector<bool>{false});
    EXPECT_EQ(styles_.bridgeEvents, std::vector<std::int32_t>{38});
    EXPECT_EQ(log("battle.durask"), before + 1);
    // A start that succeeds gives nothing back.
    EXPECT_TRUE(styles_.refunds.empty());
}

TEST_F(AbilityTest, TheTwoAbilityNamesAreTheRowsTheSlowTimeCostIsReadFrom) {
    // The buffer is zeroed and one character shorter than its size is copied, so it stays
    // terminated. The names are built at run time from it and compared with the constants.
    char text[16] = {};
    std::strncpy(text, "ti900_00", sizeof text - 1);
    EXPECT_EQ(FixedName::fromText(text), AbilityNameTi900);
    std::strncpy(text, "at900_00", sizeof text - 1);
    EXPECT_EQ(FixedName::fromText(text), AbilityNameAt900);
    EXPECT_EQ(getAbilityNameAt900(), &AbilityNameAt900);
    EXPECT_EQ(BattleApi::getDefaultAbilityName(), AbilityNameAt900);
    // Only the row under the constant's own name prices slow time.
    styles_.costs = {{AbilityNameTi900.c_str(), 70}, {"ti900_0", 1}, {"ti900_000", 2}};
    styles_.gp = 70;
    ASSERT_TRUE(battle_->tryDurask());
    EXPECT_EQ(styles_.spent, std::vector<std::int32_t>{70});
}

TEST_F(AbilityTest, GodAbilitiesPayOnceAndScaleDownToTheGpLeft) {
    // "k3" costs 100 and only 40 GP are left, so 40 are paid and the effect is scaled to 40 / 100
    // = 0.4.
    styles_.gp = 40;
    battle_->useGodAbility(name("k3"));
    ASSERT_EQ(styles_.effects.size(), 1u);
    EXPECT_FLOAT_EQ(styles_.effects[0].second, 0.4f);
    EXPECT_EQ(styles_.spent, std::vector<std::int32_t>{40});
    EXPECT_EQ(battle_->gpInUse, 40);
    // Slow time by its GP ability pays its cost once, inside its start.
    styles_.spent.clear();
    styles_.gp = 500;
    battle_->useGodAbility(name("ti900_00"));
    EXPECT_TRUE(battle_->flag(78));
    EXPECT_EQ(styles_.spent, std::vector<std::int32_t>{100});
    // Kind 2 is paid, but bit 80 is the battle's quit request and stays clear.
    styles_.costs["k2"] = 20;
    battle_->useGodAbility(name("k2"));
    EXPECT_FALSE(battle_->flag(80));
    EXPECT_EQ(styles_.spent, (std::vector<std::int32_t>{100, 20}));
    // The record is set to a known value, and the unknown ability must leave it exactly so: it is
    // reported and not paid.
    styles_.spent = {100};
    capture_.Clear();
    battle_->useGodAbility(name("nope"));
    EXPECT_NE(capture_.Text().find("<nope>は未定義の神アビリティです"), std::string::npos) << capture_.Text();
    EXPECT_EQ(styles_.spent, std::vector<std::int32_t>{100});
}

TEST_F(AbilityTest, StyleChangeSkipsUndefinedStylesAndCountsEveryAttempt) {
    struct Case {
        std::vector<std::int32_t> defined;
        std::int32_t from;
        bool forward;
        std::int32_t to;
    };
    // Undefined styles are passed over in both directions: with 0 and 2 defined, either way from 0
    // leads to 2. With a single style the search comes back to where it began, and the change
    // returns false.
    const Case cases[] = {
        {{0}, 0, true, 0},     {{0}, 0, false, 0},   {{0, 2}, 0, true, 2}, {{0, 2}, 0, false, 2},
        {{0, 1, 2}, 0, true, 1}, {{0, 1, 2}, 0, false, 2}, {{0, 1, 2}, 2, true, 0}, {{0, 1}, 1, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.from) + (k.forward ? " forward" : " backward"));
        styles_.styles.clear();
        for (std::int32_t s : k.defined) styles_.styles[s] = "style" + std::to_string(s);
        // Written directly, so choosing the starting style does not itself count as a change in
        // the play log.
        battle_->currentStyle = k.from;
        const std::int32_t count = log("battle.styleChange");
        battle_->resultTimeMs = 5000;
        battle_->pausedTotalMs = 1200;
        EXPECT_EQ(battle_->changeStyle(k.forward), k.to != k.from);
        EXPECT_EQ(battle_->currentStyle, k.to);
        // The counter rises by one even when the style stayed the same.
        EXPECT_EQ(log("battle.styleChange"), count + 1);
        // The logged time leaves out the pauses: 5000 - 1200 = 3800 ms.
        EXPECT_EQ(log("battle.styleTime"), 3800);
    }
    // A change refreshes the four slots of the new style.
    EXPECT_EQ(text(slot(3).name), "s0_3");
}

TEST_F(AbilityTest, TheCommandMenuIsMadeWhenTheHudShowsAndFollowsTheBattle) {
    BattleUiManager* ui = battle_->uiManager;
    ASSERT_NE(ui, nullptr);
    styles_.styles = {{0, "style0"}, {1, "style1"}};
    // Before the HUD is up the manager only keeps what it is told.
    battle_->refreshStyleUi();
    ui->highlightButton(2);
    ui->releaseButton(2);
    EXPECT_EQ(styles_.menusMade, 0);
    EXPECT_TRUE(styles_.menuSlots.empty());
    EXPECT_TRUE(styles_.holds.empty());
    EXPECT_EQ(ui->style(), 0);
    EXPECT_EQ(ui->abilityNotices().highlights, 1);
    EXPECT_EQ(slot(3).sends, 1);

    // Showing the HUD makes the menu and then hands it the style and slots kept until now. All
    // states are 0 because the player has learned nothing in this test.
    ui->sendEvent(BattleUiManager::kEventShow);
    EXPECT_EQ(styles_.menusMade, 1);
    EXPECT_EQ(styles_.menuStyles, std::vector<std::int32_t>{0});
    EXPECT_EQ(styles_.menuSlots, (std::vector<std::string>{"0:s0_0:0", "1:s0_1:0", "2:s0_2:0", "3:s0_3:0"}))
        << "the slots sent so far, without their flash";
    styles_.menuSlots.clear();

    // With the menu up, the change goes straight through to it: the new style, then all four
    // slots, this time with the full flag.
    EXPECT_TRUE(battle_->changeStyle(true));
    EXPECT_EQ(styles_.menuStyles, (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(styles_.menuSlots, (std::vector<std::string>{"0:s1_0:0!", "1:s1_1:0!", "2:s1_2:0!", "3:s1_3:0!"}));
    ui->highlightButton(1);
    ui->releaseButton(1);
    // Only the press made after the menu existed is here: the start of slot 1 and its end, -11.
    // The earlier one on slot 2 was not made up for.
    EXPECT_EQ(styles_.holds, (std::vector<std::int32_t>{1, -11}));

    // Another event comes between the two shows, so the second one is not just a repeat of the
    // last event; it still makes no second menu.
    ui->sendEvent(17);
    ui->sendEvent(BattleUiManager::kEventShow);
    EXPECT_EQ(styles_.menusMade, 1) << "one menu a battle";
    ui->sendEvent(BattleUiManager::kEventFinished);
    EXPECT_EQ(styles_.menusDestroyed, 1) << "the finished battle takes its menu down";
    ui->sendEvent(BattleUiManager::kEventFinished, true);
    EXPECT_EQ(styles_.menusDestroyed, 1) << "once";
    styles_.menusDestroyed = 0;
    // The counters are set by hand so that the two managers below start from known numbers: one
    // menu made, none destroyed.
    styles_.menusMade = 1;
    {
        // The inner block ends the manager's life, so its destructor is part of the test.
        BattleUiManager other;
        other.sendEvent(5);
    }
    EXPECT_EQ(styles_.menusDestroyed, 0) << "a manager that made no menu destroys none";
    {
        BattleUiManager other;
        // This manager makes a menu, which raises the count from 1 to 2, and takes it down when
        // the block ends without having had the finished event.
        other.sendEvent(BattleUiManager::kEventShow);
    }
    EXPECT_EQ(styles_.menusMade, 2);
    EXPECT_EQ(styles_.menusDestroyed, 1);
}

TEST_F(AbilityTest, WeaponSetsNumberTheStylesOtherThanTheBase) {
    styles_.styles = {{0, "a"}, {1, "b"}, {2, "c"}};
    struct Case {
        std::int32_t base, from;
        bool forward;
        std::int32_t set;
    };
    // The base style is set 0, and the others are numbered from 1 in style order. With base 1,
    // style 0 is set 1 and style 2 is set 2. With base 2, going forward from 2 wraps to style 0,
    // which is set 1.
    for (const Case& k : {Case{0, 0, true, 1}, Case{0, 0, false, 2}, Case{0, 1, false, 0}, Case{1, 1, true, 2},
                          Case{1, 1, false, 1}, Case{2, 1, true, 0}, Case{2, 2, true, 1}, Case{2, 2, false, 2}}) {
        battle_->baseStyle = k.base;
        battle_->currentStyle = k.from;
        // Emptied before each change, so exactly one set must be shown per change.
        styles_.weaponSets.clear();
        ASSERT_TRUE(battle_->changeStyle(k.forward));
        EXPECT_EQ(styles_.weaponSets, std::vector<std::int32_t>{k.set}) << k.base << " " << k.from;
    }
}

TEST_F(AbilityTest, StyleWeaponsAttachAtTheirSlotsAndAMissingElementIsReported) {
    // Keys are style and part. The element "lost" is left out of the element list below, so its
    // lookup gives -1.
    styles_.equipment = {{{0, 0}, "w0"}, {{1, 0}, "w1"}, {{1, 1}, "grip"}, {{1, 2}, "tip"},
                         {{2, 0}, "w2"}, {{2, 1}, "lost"}};
    styles_.elements = {{"grip", 3}, {"tip", 4}};
    battle_->attachStyleWeapons();
    // The slot is ten times the weapon set plus the part, so "tip" of set 1 goes to 12. The base
    // style's "w0" is not attached. For "lost" there is a report and no attachment at slot 21,
    // while "w2" itself stays attached at 20.
    EXPECT_EQ(styles_.attached, (std::vector<std::string>{"w1@10:-1", "w1@11:3", "w1@12:4", "w2@20:-1"}));
    EXPECT_NE(capture_.Text().find("武器のElementIDが見つかりません parent<w2> -> <lost>"), std::string::npos)
        << capture_.Text();
    // Attaching ends with the base style's set shown.
    EXPECT_EQ(styles_.weaponSets, std::vector<std::int32_t>{0});
    // Another base style: the others in order, a style without a model taking no slot.
    styles_.attached.clear();
    styles_.equipment.erase({1, 0});
    battle_->baseStyle = 1;
    battle_->attachStyleWeapons();
    // The tens follow the order among the styles other than the base and not the style number:
    // with base 1, style 0 takes 10 and style 2 takes 20.
    EXPECT_EQ(styles_.attached, (std::vector<std::string>{"w0@10:-1", "w2@20:-1"}));
}

// Kind-1 abilities by their chained effect rows (four at most; each row's "sGenGenerate" is
// the next): in battle usable when a row hits its user or the user's side; from the field,
// with no battle at all, when a row restores a value of the party leader's that is not full
// (HP for types 6 and 7, the gauge for 8, GP for 10), other rows skipped.
class AbilityRestoreTest : public AbilityTest {
protected:
    // Builds the chains of effect rows, the abilities that begin them and a party with one leader,
    // whose values the cases then lower.
    void SetUp() override {
        AbilityTest::SetUp();
        using db::test::Row;
        // Makes one effect row: its type, the column saying whom it hits, and the next row of the
        // chain. An empty hit leaves all the hit columns unset, as for the GP row.
        const auto source = [](const char* label, const char* type, const char* hit, const char* next) {
            Row row{label, {{"u4Type", type}, {"u4PowType", "7"}, {"i20Power", "30"}, {"sGenGenerate", next}}};
            if (*hit != '\0') row.values[hit] = "1";
            return row;
        };
        // The rows c1 to c4 hit only enemies and lead to "r_hp" as the fifth, one beyond the four
        // that are looked at. "r_hit" leads to the same row as the second, which is within reach.
        rows({source("r_hp", "6", "u1HitSelf", ""), source("r_hp7", "7", "u1HitFriend", ""),
              source("r_gauge", "8", "u1HitSelf", ""), source("r_gp", "10", "", ""),
              source("r_hit", "1", "u1HitEnemy", "r_hp"), source("c1", "1", "u1HitEnemy", "c2"),
              source("c2", "1", "u1HitEnemy", "c3"), source("c3", "1", "u1HitEnemy", "c4"),
              source("c4", "1", "u1HitEnemy", "r_hp")});
        const auto ability = [](const char* name, const char* kind, const char* first) {
            return Row{name, {{"u4AblType", kind}, {"u8AbilityKind", "22"}, {"sRtDamSrc", first}}};
        };
        addSheet("r_bt_ability", {ability("a_hp", "1", "r_hp"), ability("a_hp7", "1", "r_hp7"),
                                  ability("a_gauge", "1", "r_gauge"), ability("a_gp", "1", "r_gp"),
                                  ability("a_hit", "1", "r_hit"), ability("a_far", "1", "c1"),
                                  ability("a_none", "1", ""), ability("a_k2", "2", "r_hp"),
                                  ability("a_dear", "1", "r_hp")});
        // The leader's maxima follow from this row: 500 HP, and 5 gauge points, which are 500 in
        // the hundredths used by the cases.
        addSheet("r_bt_chspec", {Row{"bs_hero", {{"u24MaxHp", "500"}, {"u12MaxQvt", "5"}}}});
        addSheet("r_party", {Row{"p_hy", {{"sBattleCharaSpecId", "bs_hero"}}}});
        // The new sheets have to be looked up before the member is added, since her specification
        // is found through them.
        db::lookUpResidentDatasheets();
        styles_.costs["a_dear"] = 200;
        db::DatabasePartyManager::createInstance();
        hero_ = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
        // The member has to be in the party before she is made its leader.
        db::joinParty(hero_, -1, -1);
        db::setPartyLeader(hero_);
        // With a maximum of 1000, a case with 999 GP has something to restore and one with 1000
        // has not.
        db::setMaxGp(1000);
    }
    void TearDown() override {
        // The party was made after the base setup and is taken down before it.
        db::DatabasePartyManager::destroyInstance();
        AbilityTest::TearDown();
    }
    std::int32_t hero_ = -1;
};

TEST_F(AbilityRestoreTest, KindOneByWhatItsRowsHitAndWhatTheyRestore) {
    struct Case {
        const char* ability;
        std::int32_t hp, gauge, gp;  // the leader's HP and gauge (maximum 500 each) and GP
        bool battle, field;
    };
    // In battle the question is whom a row hits, from the field what it restores. "a_gp" shows the
    // difference: its row hits nobody, so it fails in battle, yet at 999 GP it works from the
    // field. "a_gauge" at full gauge is the reverse. The price applies to both: "a_dear" costs 200
    // and fails at 199.
    const Case cases[] = {
        {"a_hp", 400, 500, 1000, true, true},
        {"a_hp", 500, 500, 1000, true, false},  // in battle a heal is taken at full HP too
        {"a_hp7", 400, 500, 1000, true, true},
        {"a_gauge", 500, 400, 1000, true, true},
        {"a_gauge", 400, 500, 999, true, false},  // other values wanting do not count
        {"a_gp", 500, 500, 999, false, true},      // hits nobody of hers in battle
        {"a_gp", 400, 400, 1000, false, false},
        {"a_hit", 400, 500, 1000, true, true},  // a hit row is skipped, the next one heals
        {"a_far", 400, 500, 1000, false, false},  // the healing row is the fifth
        {"a_none", 400, 400, 0, false, false},
        {"a_k2", 400, 500, 1000, true, false},  // kind 2: always in battle, never from the field
        {"a_dear", 400, 500, 199, false, false},  // the cost above GP
        {"a_dear", 400, 500, 200, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ability) + " " + std::to_string(c.hp) + " " + std::to_string(c.gauge) + " " +
                     std::to_string(c.gp));
        // GP is kept both in the service double and in the party's database; both take the value
        // of the case so that neither test works with an old one.
        styles_.gp = c.gp;
        db::setGp(c.gp);
        db::setMemberHp(hero_, c.hp);
        db::setMemberQvt(hero_, c.gauge);
        EXPECT_EQ(battle_->checkAbilityUsable(name(c.ability), false), c.battle);
        EXPECT_EQ(battle_->checkAbilityUsable(name(c.ability), true), c.field);
        // The static function must agree with the battle's own test when that is asked for the
        // field.
        EXPECT_EQ(BattleMain::checkFieldAbilityUsable(name(c.ability)), c.field);
    }
}

TEST_F(AbilityRestoreTest, TheFieldTestNeedsNoBattleButALeader) {
    destroyBattleMain();
    ASSERT_EQ(BattleMain::instance(), nullptr);
    // "a_hp" has no price, so even 0 GP is enough; with 100 of 500 HP there is something to heal.
    db::setGp(0);
    db::setMemberHp(hero_, 100);
    EXPECT_TRUE(BattleMain::checkFieldAbilityUsable(name("a_hp")));
    EXPECT_FALSE(BattleMain::checkFieldAbilityUsable(name("missing")));
    EXPECT_FALSE(BattleMain::checkFieldAbilityUsable(FixedName{}));
    db::DatabasePartyManager::destroyInstance();
    EXPECT_FALSE(BattleMain::checkFieldAbilityUsable(name("a_hp"))) << "no party, no leader";
    // The teardown destroys the party manager, so one is made again for it after this test has
    // removed the first.
    db::DatabasePartyManager::createInstance();
}

}  // namespace
}  // namespace vireo::battle::test
