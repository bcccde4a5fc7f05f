// The HP and gauge window over a writer-made "gr_btl_bar01", a started GUI and a battle
// constants sheet: HP levels and the danger screen, the gauges' lag in and out of battle, the
// Qvt bars and their text, layouts, the Durask part and the role-change text with its GP
// units.
#include "../../GuiWindowResources.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/items/DatabaseItemBag.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/util/GuiColorUtil.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/gui/component/GuiStatusIconQueue.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../db/DbSheetFixture.h"

namespace vireo::gui::test {
namespace {

struct FakeBattle {
    bool held = false;
    std::int32_t style = 0;
    bool gpAbility = false;
    std::int32_t cost = 3;
};
FakeBattle gBattle;
const api::BattleValueSource kBattle = {
    [] { return true; },
    [] { return 0; },
    [](std::int32_t*) { return false; },
    [] { return 0; },
    [] { return false; },
    [] { return gBattle.held; },
    [] { return gBattle.style; },
    [] { return gBattle.gpAbility; },
    [](bool) { return gBattle.cost; },
};

grw::Component textLabel(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    grw::TextStyle style;
    style.boxWidth = 90;
    style.boxHeight = 24;
    style.text = "0";
    c.tail = grw::textStyle(style);
    return c;
}

// The parts the window builds: each gauge's bar follows its part's plate.
std::vector<std::uint8_t> battleBarBytes() {
    grw::Resource r;
    auto plate = [&r](std::int32_t id, std::int32_t parent, std::int32_t part) {
        r.components.push_back(guiPrimitive(id, parent, part));
        r.parts.push_back(guiImagePart(part, 100, 10));
    };
    r.components.push_back(guiNode(1, 1908, -1));
    plate(19080, 1908, 9000);
    r.components.push_back(textLabel(1175, 1908));
    plate(1922, 1908, 9001);
    plate(2141, 1908, 9002);
    plate(1911, 1908, 9003);
    r.components.push_back(textLabel(1176, 1908));
    r.components.push_back(guiNode(1, 550, -1));
    plate(5500, 550, 9004);
    r.components.push_back(textLabel(2277, 550));
    plate(2183, 550, 9005);
    plate(2300, 550, 9006);
    plate(554, 550, 9007);
    r.components.push_back(textLabel(2104, 550));
    plate(2103, 550, 9008);
    r.components.push_back(guiNode(1, 571, 550));
    r.components.push_back(guiNode(1, 2152, -1));
    plate(21520, 2152, 9009);
    plate(2155, 2152, 9010);
    r.components.push_back(guiNode(1, 2189, -1));
    plate(21890, 2189, 9011);
    for (std::int32_t id : {2191, 2194, 2195, 2196}) r.components.push_back(textLabel(id, 2189));
    r.components.push_back(guiNode(1, 2147, -1));  // a tick mark
    plate(21470, 2147, 9012);
    return grw::writeResource(r).bytes;
}

db::test::Row constant(const char* name, const char* value) { return {name, {{"ffVal", value}}}; }

class GuiBattleHpQvtWindowTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        packages()["system"] = package({{"gr103", systemWindowBytes()}, {"gr_btl_bar01", battleBarBytes()}});
        GuiSystemWindowTest::SetUp();
        // The role-change box's key glyph is written in the language's codes.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        db::testing::resetResidentDatasheets();
        ds::DatasheetManager::createInstance();
        db::test::addSheet("r_bt_const", {constant("iHpYellow", "50"), constant("iHpRed", "25")});
        savedConstants_ = db::battleConstantsCache();
        db::DatabasePartyManager::createInstance();
        gBattle = {};
        api::setBattleValueSource(&kBattle);
        const std::int32_t id = api::createBattleHpQvtWindow();
        window = dynamic_cast<GuiBattleHpQvtWindow*>(manager->findProduct(id, true));
        ASSERT_NE(window, nullptr);
        row = window->member(0);
        reports();
    }
    void TearDown() override {
        battle(false);
        api::setBattleValueSource(nullptr);
        db::DatabasePartyManager::destroyInstance();
        db::battleConstantsCache() = savedConstants_;
        ds::DatasheetManager::destroyInstance();
        db::testing::resetResidentDatasheets();
        main::testing::resetRegionSettings();
        GuiSystemWindowTest::TearDown();
    }
    static void battle(bool on) { effect::setEffectManagerMode(on ? 1 : 0, 0); }
    bool dangerShown() { return manager->findProductByName("#BattleHpDanger", false) != nullptr; }

    GuiBattleHpQvtWindow* window = nullptr;
    GuiBattleHpQvtWindowMember* row = nullptr;
    db::BattleConstantsCache savedConstants_{};
};

TEST_F(GuiBattleHpQvtWindowTest, TheWindowIsBuiltFromTheBattleBarsInTheFieldLayout) {
    EXPECT_EQ(window->getName(), FixedName::fromText("#BtlHpQvt"));
    EXPECT_EQ(window->getLayout(), 3);
    EXPECT_EQ(window->getWindowFlags() & 0xF0u, 0xF0u);
    ASSERT_NE(row->getPanel(), nullptr);
    ASSERT_NE(row->getHpGauge(), nullptr);
    ASSERT_NE(row->getHpDamageGauge(), nullptr);
    ASSERT_NE(row->getHpPreviewGauge(), nullptr);
    EXPECT_FLOAT_EQ(row->getPanel()->position.x, 188.0f);
    EXPECT_FLOAT_EQ(row->getPanel()->position.y, 600.0f);
    const float barY[3] = {548.0f, 564.0f, 580.0f};
    for (std::int32_t s = 0; s < 3; ++s) {
        ASSERT_NE(row->getQvtGauge(s), nullptr) << s;
        EXPECT_NE(row->getQvtSpendGauge(s), nullptr) << s;
        EXPECT_NE(row->getQvtPreviewGauge(s), nullptr) << s;
        EXPECT_FLOAT_EQ(row->getBar(s)->position.y, barY[s]) << s;
        EXPECT_TRUE(row->getQvtGauge(s)->isLagMode());
    }
    // The field shows the style-2 bar only; kind 0 hides the row.
    EXPECT_TRUE(row->getBar(0)->flags & kObjectHidden);
    EXPECT_TRUE(row->getBar(1)->flags & kObjectHidden);
    EXPECT_FALSE(row->getBar(2)->flags & kObjectHidden);
    EXPECT_TRUE(row->getRoot()->flags & kObjectHidden);
    window->setMemberKind(0, 1);
    EXPECT_FALSE(row->getRoot()->flags & kObjectHidden);
    window->setMemberKind(1, 0);  // other rows are ignored
    EXPECT_FALSE(row->getRoot()->flags & kObjectHidden);
    EXPECT_EQ(window->member(-1), nullptr);
    EXPECT_EQ(count(reports(), "member -1"), 1);
}

TEST_F(GuiBattleHpQvtWindowTest, HpLevelsFollowTheRatioAndDriveTheDangerScreen) {
    battle(true);
    window->setMemberKind(0, 1);
    window->setMaxHp(0, 1000);
    struct Case {
        std::int32_t hp, level;
        bool danger;
    };
    const Case cases[] = {{600, 0, false}, {400, 1, false}, {200, 2, true}, {0, 3, true}, {800, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hp);
        window->setHp(0, c.hp);
        EXPECT_EQ(row->getHpLevel(), c.level);
        frame();
        EXPECT_EQ(dangerShown(), c.danger);
        EXPECT_EQ((manager->getHudFlags() & GuiManager::kHudLowHpWarning) != 0, c.danger);
        EXPECT_EQ(std::string(row->hpText()), std::to_string(c.hp));
    }
    // Kinds 7-13 never reach a level; 14 and 15 hide the number; kind 0 shows no danger.
    for (std::int32_t kind : {7, 13, 14, 15, 0}) {
        SCOPED_TRACE(kind);
        window->setMemberKind(0, kind);
        window->setHp(0, 0);
        frame();
        EXPECT_FALSE(dangerShown());
        if (kind != 0) {
            EXPECT_EQ(row->getHpLevel(), 0);
        }
        EXPECT_EQ(std::string(row->hpText()), kind >= 14 ? "???" : "0");
    }
}

TEST_F(GuiBattleHpQvtWindowTest, WithoutTheColourConstantsOnlyNoHpChangesTheLevel) {
    db::testing::resetResidentDatasheets();
    ds::DatasheetManager::destroyInstance();
    ds::DatasheetManager::createInstance();
    window->setMemberKind(0, 1);
    window->setMaxHp(0, 1000);
    window->setHp(0, 1);
    EXPECT_EQ(row->getHpLevel(), 0);
    window->setHp(0, 0);
    EXPECT_EQ(row->getHpLevel(), 3);
}

TEST_F(GuiBattleHpQvtWindowTest, InBattleTheDamageGaugeWaitsThenFallsByItsSpeed) {
    battle(true);
    window->setMaxHp(0, 1000);
    window->setHp(0, 1000);
    window->open(false, false);  // the lag starts with the opening in battle
    GuiGauge* hp = row->getHpGauge();
    GuiGauge* damage = row->getHpDamageGauge();
    window->setHp(0, 400);
    EXPECT_EQ(hp->getValue(), 400);  // jumps
    EXPECT_EQ(damage->getValue(), 1000);
    gBattle.held = true;
    for (int i = 0; i < 10; ++i) damage->update(1000.0f);
    EXPECT_EQ(damage->getValue(), 1000) << "held updates do not count";
    gBattle.held = false;
    damage->update(1500.0f);
    damage->update(1500.0f);
    EXPECT_EQ(damage->getValue(), 1000);  // 3000 ms waited
    damage->update(16.0f);
    // 1000 x 0.005f in double precision truncates to 4 (as 1000 x 0.01f gives 9).
    EXPECT_EQ(damage->getValue(), 996);
    damage->update(16.0f);
    EXPECT_EQ(damage->getValue(), 992);
    window->setHp(0, 1000);
    damage->update(16.0f);
    EXPECT_EQ(damage->getValue(), 1000) << "a rise jumps at the next update";
}

TEST_F(GuiBattleHpQvtWindowTest, OutsideBattleTheHpGaugeEasesAndTheDamageGaugeJumps) {
    window->setMaxHp(0, 1000);
    window->setHp(0, 1000);
    GuiGauge* hp = row->getHpGauge();
    for (int i = 0; i < 30; ++i) hp->update(16.0f);  // halving the rest arrives in single precision
    ASSERT_EQ(hp->getValue(), 1000);
    window->setHp(0, 200);
    EXPECT_EQ(row->getHpDamageGauge()->getValue(), 200);
    EXPECT_EQ(hp->getValue(), 1000);
    hp->update(16.0f);
    EXPECT_EQ(hp->getValue(), 600);
    for (int i = 0; i < 20; ++i) hp->update(16.0f);
    EXPECT_EQ(hp->getValue(), 200);
    // The bar is drawn stretched by the share of the maximum.
    EXPECT_FLOAT_EQ(hp->barObject->scaleX, 0.2f);
}

TEST_F(GuiBattleHpQvtWindowTest, QvtTextPreviewAndTheFieldBar) {
    // Outside battle every style's value lands on bar 2.
    window->setQvtMax(0, 3000, 0);
    window->setQvtValue(0, 700, 1);
    EXPECT_EQ(row->getQvtGauge(2)->getTarget(), 700);
    EXPECT_EQ(row->getQvtGauge(2)->getMax(), 3000);
    EXPECT_EQ(row->getQvtGauge(1)->getTarget(), 0);

    battle(true);
    window->setQvtMax(0, 3000, 0);
    window->setQvtValue(0, 250, 0);
    EXPECT_STREQ(row->qvtText(0), "002/030");
    window->setQvtValue(0, 350, 0);
    EXPECT_STREQ(row->qvtText(0), "003/030");
    window->setQvtValue(0, 900, 1);  // not the current style: its text is not refreshed
    EXPECT_STREQ(row->qvtText(1), "");

    window->setQvtValue(0, 1000, 0);
    row->setQvtPreview(50);
    EXPECT_EQ(row->getQvtPreviewGauge(0)->getTarget(), 2500);
    EXPECT_FALSE(row->getQvtPreviewGauge(0)->flags & kObjectHidden);
    row->setQvtPreview(0);
    EXPECT_TRUE(row->getQvtPreviewGauge(0)->flags & kObjectHidden);

    // A style outside 0..2 is refused at the window with one report.
    reports();
    window->setQvtValue(0, 10, 3);
    window->setQvtMax(0, 10, -1);
    EXPECT_EQ(count(reports(), "GuiBattleHpQvtWindow: style"), 2);
    gBattle.style = -1;  // no battle style: the style change is refused
    window->onStyleChanged();
    EXPECT_EQ(count(reports(), "GuiBattleHpQvtWindow: style -1"), 1);
}

TEST_F(GuiBattleHpQvtWindowTest, AFullGaugeAndAStyleChangePlayTheirScreenEffectsWhileActive) {
    battle(true);
    window->setQvtMax(0, 3000, 0);
    window->setQvtMax(0, 3000, 1);
    window->setQvtValue(0, 3000, 0);
    EXPECT_EQ(row->gaugeEffectCount(), 0) << "not active yet";
    window->setQvtValue(0, 0, 0);
    window->open(false, false);
    for (int i = 0; i < 100 && !window->isActive(); ++i) frame();
    ASSERT_TRUE(window->isActive());
    window->setQvtValue(0, 3000, 0);
    window->setQvtValue(0, 3000, 0);  // no change: no second effect
    EXPECT_EQ(row->gaugeEffectCount(), 1);
    EXPECT_STREQ(row->lastEffectName(), "m_reqvt_max3");
    window->setQvtValue(0, 3000, 1);
    EXPECT_EQ(row->gaugeEffectCount(), 2);
    EXPECT_STREQ(row->lastEffectName(), "m_reqvt_max_s2") << "not the current style";
    window->beginDurask();
    window->setQvtValue(0, 0, 0);
    window->setQvtValue(0, 3000, 0);
    EXPECT_EQ(row->gaugeEffectCount(), 2) << "none during a Durask mode";
    const std::int32_t styles = row->styleEffectCount();
    gBattle.style = 2;
    window->endDurask();  // brings the current style's bar to the front again
    EXPECT_EQ(row->styleEffectCount(), styles + 1);
    EXPECT_STREQ(row->lastEffectName(), "m_rest_change1");
    GuiActionObject* parent = row->getBar(2)->getParent();
    EXPECT_EQ(parent->getLastChild(), row->getBar(2));
}

TEST_F(GuiBattleHpQvtWindowTest, TheQvtBarsMarkAboutEveryFiveHundred) {
    auto marks = [this](std::int32_t style) {
        std::vector<GuiActionObject*> out;
        GuiActionObject* holder = GuiActionObject::findById(row->getBar(style), 571);
        GuiActionObject* container = holder ? holder->getFirstChild() : nullptr;
        for (GuiActionObject* c = container ? container->getFirstChild() : nullptr; c; c = c->getNextSibling())
            if (c->partsId == GuiGauge::kTickPart) out.push_back(c);
        EXPECT_TRUE(!holder || !container || !container->getNextSibling()) << "one container";
        return out;
    };
    window->setQvtMax(0, 3000, 0);  // the field's bar: 29 units, ticks at 1/5 ... 4/5
    std::vector<GuiActionObject*> field = marks(2);
    ASSERT_EQ(field.size(), 4u);
    EXPECT_FLOAT_EQ(field[0]->position.x, 20.0f);
    EXPECT_FLOAT_EQ(field[3]->position.x, 80.0f);
    window->setQvtMax(0, 3001, 0);  // 30 units: 1/6 ... 5/6
    field = marks(2);
    ASSERT_EQ(field.size(), 5u);
    EXPECT_FLOAT_EQ(field[0]->position.x, 100.0f / 6.0f);
    window->setQvtMax(0, 1000, 0);
    EXPECT_EQ(marks(2).size(), 0u) << "the old marks go; 9 units make none";
    battle(true);
    gBattle.style = 1;
    window->setQvtMax(0, 2000, 1);
    window->setQvtMax(0, 2000, 0);
    EXPECT_EQ(marks(1).size(), 2u);
    EXPECT_EQ(marks(0).size(), 0u) << "only the current style's bar is marked";
}

TEST_F(GuiBattleHpQvtWindowTest, HpPreviewStaysWithinTheShownMaximum) {
    window->setMaxHp(0, 1000);
    window->setHp(0, 900);
    row->setHpPreview(300);
    EXPECT_EQ(row->getHpPreviewGauge()->getTarget(), 1000);
    EXPECT_FALSE(row->getHpPreviewGauge()->flags & kObjectHidden);
    row->setHpPreview(0);
    EXPECT_TRUE(row->getHpPreviewGauge()->flags & kObjectHidden);
}

// What an item's use ability restores, previewed: HP from its damage source's raw heal, the
// Qvt gauge in percent from a gauge source's tenths of seconds; in battle an ability of type
// 3 that the GP cannot pay restores in proportion. A name without a row clears every preview.
TEST_F(GuiBattleHpQvtWindowTest, AnItemsPreviewShowsWhatItsAbilityRestores) {
    db::test::addSheet("r_damagesrc", {{"ds_heal", {{"u4Type", "6"}, {"u4PowType", "7"}, {"i20Power", "300"}}},
                                       {"ds_qvt", {{"u4Type", "8"}, {"u4PowType", "7"}, {"i20Power", "500"}}}});
    db::test::addSheet("r_bt_ability", {{"ab_heal", {{"u8AbilityKind", "22"}, {"u4AblType", "2"}, {"sRtDamSrc", "ds_heal"}}},
                                        {"ab_gp", {{"u4AblType", "3"}, {"sRtDamSrc", "ds_heal"}, {"i17QvtCount", "2000"}}},
                                        {"ab_qvt", {{"u8AbilityKind", "22"}, {"sRtDamSrc", "ds_qvt"}}}});
    db::test::addSheet("r_item", {{"it_heal", {{"sScriptId", "ab_heal"}}}, {"it_none", {}}});
    window->setMaxHp(0, 1000);
    window->setHp(0, 600);
    window->setQvtMax(0, 3000, 2);
    window->previewItem(FixedName::fromText("it_heal"));
    EXPECT_EQ(row->getHpPreviewGauge()->getTarget(), 900);
    EXPECT_FALSE(row->getHpPreviewGauge()->flags & kObjectHidden);
    EXPECT_TRUE(row->getQvtPreviewGauge(2)->flags & kObjectHidden);
    window->previewAbility(FixedName::fromText("ab_qvt"));
    EXPECT_TRUE(row->getHpPreviewGauge()->flags & kObjectHidden);
    EXPECT_EQ(row->getQvtPreviewGauge(2)->getTarget(), 1500) << "50 % of 3000";
    battle(true);
    db::setMaxGp(5000);
    db::setGp(1000);
    ASSERT_EQ(db::getGp(), 1000);
    window->previewAbility(FixedName::fromText("ab_gp"));
    EXPECT_EQ(row->getHpPreviewGauge()->getTarget(), 750) << "GP 1000 of the cost 2000: half of 300";
    for (const char* none : {"it_none", "it_nope", ""}) {
        window->previewItem(FixedName::fromText("it_heal"));
        window->previewItem(FixedName::fromText(none));
        EXPECT_TRUE(row->getHpPreviewGauge()->flags & kObjectHidden) << none;
    }
}

class HpQvtUseSounds final : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { names.push_back(name.c_str()); }
    std::vector<std::string> names;
};

// A recovery used outside battle: every link of the source chain (the first and four more)
// restores the leader's HP, the party's GP and the leader's gauge in percent of its maximum;
// a gain sounds, the two named sources with their own sounds.
TEST_F(GuiBattleHpQvtWindowTest, ItemEffectsRestoreTheLeaderAlongTheSourceChain) {
    using db::test::Row;
    db::test::addSheet("r_bt_chspec", {Row{"bs_hero", {{"u24MaxHp", "500"}, {"u12MaxQvt", "5"}}}});
    db::test::addSheet("r_party", {Row{"p_hy", {{"sBattleCharaSpecId", "bs_hero"}}}});
    const auto heal = [](const char* label, const char* power, const char* next) {
        return Row{label, {{"u4Type", "6"}, {"u4PowType", "7"}, {"i20Power", power}, {"sGenGenerate", next}}};
    };
    db::test::addSheet("r_damagesrc",
                       {heal("ds_heal", "300", "ds_gp"), Row{"ds_gp", {{"u4Type", "10"}, {"i20Power", "50"}}},
                        heal("it200_01", "100", ""),
                        Row{"it000_00_0", {{"u4Type", "8"}, {"u4PowType", "7"}, {"i20Power", "200"}}},
                        heal("ds_none", "0", ""), heal("c1", "10", "c2"), heal("c2", "10", "c3"),
                        heal("c3", "10", "c4"), heal("c4", "10", "c5"), heal("c5", "10", "c6"),
                        heal("c6", "10", "")});
    const auto ability = [](const char* name, const char* source) {
        return Row{name, {{"u8AbilityKind", "2"}, {"sRtDamSrc", source}}};
    };
    db::test::addSheet("r_bt_ability", {ability("ab_heal", "ds_heal"), ability("ab_200", "it200_01"),
                                        ability("ab_000", "it000_00_0"), ability("ab_zero", "ds_none"),
                                        ability("ab_chain", "c1"), ability("ab_nosrc", ""),
                                        ability("ab_lost", "ds_gone")});
    const std::int32_t hero = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
    db::joinParty(hero, -1, -1);
    ASSERT_TRUE(db::setPartyLeader(hero));
    db::setMaxGp(5000);
    HpQvtUseSounds sounds;
    setGuiSoundPort(&sounds);
    struct Case {
        const char* ability;
        bool used;
        std::int32_t hp, gp, gauge;
        const char* sound;
    };
    const Case cases[] = {
        {"ab_heal", true, 400, 50, 0, "menu_kaifuku"},   // HP, then GP from the chained source
        {"ab_200", true, 200, 0, 0, "menu_kaifuku3"},
        {"ab_000", true, 100, 0, 100, "menu_kaifuku2"},  // 20 % of the gauge's 500
        {"ab_zero", true, 100, 0, 0, ""},                // nothing gained: no sound
        {"ab_chain", true, 150, 0, 0, "menu_kaifuku"},   // five links, the sixth is not read
        {"ab_nosrc", false, 100, 0, 0, ""},
        {"ab_lost", false, 100, 0, 0, ""},
        {"ab_missing", false, 100, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ability);
        db::setMemberHp(hero, 100);
        db::setMemberQvt(hero, 0);
        db::setGp(0);
        sounds.names.clear();
        EXPECT_EQ(api::applyItemEffects(FixedName::fromText(c.ability)), c.used);
        EXPECT_EQ(db::getMemberHp(hero), c.hp);
        EXPECT_EQ(db::getGp(), c.gp);
        EXPECT_EQ(db::getMemberQvt(hero), c.gauge);
        std::string played;
        for (const std::string& n : sounds.names) played += n;
        EXPECT_EQ(played, c.sound);
    }
    // The gauge stops at its maximum; HP at the leader's.
    db::setMemberQvt(hero, 450);
    db::setMemberHp(hero, 450);
    ASSERT_TRUE(api::applyItemEffects(FixedName::fromText("ab_000")));
    ASSERT_TRUE(api::applyItemEffects(FixedName::fromText("ab_heal")));
    EXPECT_EQ(db::getMemberQvt(hero), 500);
    EXPECT_EQ(db::getMemberHp(hero), 500);
    setGuiSoundPort(nullptr);

    // Outside battle an item of the battle bag is used here: its effects, then one piece less.
    db::test::addSheet("r_item", {{"it_heal", {{"sScriptId", "ab_heal"}}}, {"it_zero", {{"sScriptId", "ab_nosrc"}}},
                                  {"it_plain", {}}});
    db::ItemBagSet& bags = db::DatabasePartyManager::instance()->itemBags();
    bags.setEntry(0, 0, FixedName::fromText("it_heal"), 2);
    bags.setEntry(0, 1, FixedName::fromText("it_zero"), 1);
    bags.setEntry(0, 2, FixedName::fromText("it_plain"), 1);
    struct Use {
        const char* item;
        std::int32_t slot;
        bool used;
        std::int32_t hp, left;  // the leader's HP after, the slot's count after
    };
    const Use uses[] = {
        {"it_heal", 0, true, 400, 1},
        {"it_heal", 1, false, 100, 1},   // the slot holds another item
        {"it_heal", -1, false, 100, 2},
        {"it_zero", 1, false, 100, 1},   // its ability restores nothing it can name: kept
        {"it_plain", 2, false, 100, 1},  // no use ability
    };
    for (const Use& u : uses) {
        SCOPED_TRACE(u.item);
        bags.setEntry(0, 0, FixedName::fromText("it_heal"), 2);
        db::setMemberHp(hero, 100);
        EXPECT_EQ(api::useItem(FixedName::fromText(u.item), u.slot), u.used);
        EXPECT_EQ(db::getMemberHp(hero), u.hp);
        const std::int32_t slot = u.slot < 0 ? 0 : u.slot;
        EXPECT_EQ(bags.getEntry(0, slot).count, u.left);
    }
}

// The field's window shows the leader's hit points over the maximum her style gives, not the
// pair the record last set them by (a share): a record set as 120 of 120 holds her whole 500.
TEST_F(GuiBattleHpQvtWindowTest, TheFieldWindowShowsTheLeadersHitPointsOverHerMaximum) {
    using db::test::Row;
    db::test::addSheet("r_bt_chspec", {Row{"bs_hero", {{"u24MaxHp", "500"}, {"u12MaxQvt", "5"}}}});
    db::test::addSheet("r_party", {Row{"p_hy", {{"sBattleCharaSpecId", "bs_hero"}}}});
    const std::int32_t hero = db::DatabasePartyManager::instance()->addMember(FixedName::fromText("p_hy"));
    db::joinParty(hero, -1, -1);
    ASSERT_TRUE(db::setPartyLeader(hero));
    ASSERT_GE(api::createFieldMenu(), 0);
    GuiBattleHpQvtWindow* field = manager->getHpQvtWindow();
    ASSERT_NE(field, nullptr);
    struct Case {
        std::int32_t share, of, hp;
    };
    for (const Case c : {Case{120, 120, 500}, Case{60, 120, 250}, Case{1, 1000, 1}}) {
        SCOPED_TRACE(c.share);
        db::setMemberHpRatio(hero, c.share, c.of);
        manager->refreshFieldHpQvtMember();
        EXPECT_EQ(field->member(0)->getHp(), c.hp);
        EXPECT_EQ(field->member(0)->getHp(), db::getMemberHp(hero));
        EXPECT_EQ(db::getMemberHpMax(hero), 500);
        if (GuiGauge* gauge = field->member(0)->getHpGauge()) {
            EXPECT_EQ(gauge->getMax(), 500);
        }
    }
}

TEST_F(GuiBattleHpQvtWindowTest, LayoutsSetTheDrawLayerAndTheRunningFlag) {
    struct Case {
        std::int32_t layout;
        bool inBattle;
        std::uint32_t layer;
        bool running;
    };
    const Case cases[] = {{2, false, 6, true}, {4, true, 4, true}, {1, false, 10, false},
                          {4, false, 6, true}, {5, true, 10, false}, {3, false, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        battle(c.inBattle);
        window->setLayout(c.layout);
        EXPECT_EQ(window->getDrawLayer(), c.layer);
        EXPECT_EQ((window->flags() & GuiProduct::kFlagKeepsRunning) != 0, c.running);
    }
    // The same layout again changes nothing.
    window->setDrawLayer(7);
    window->setLayout(3);
    EXPECT_EQ(window->getDrawLayer(), 7u);
    // The battle layout shows the available styles' bars (those with a garb: 0 and 2 here)
    // and the marker on the current one.
    db::DatabaseEquipmentManager::createInstance();
    db::DatabaseParty* party = db::DatabasePartyManager::instance()->currentParty();
    ASSERT_NE(party, nullptr);
    party->setStyleEquipment(0, 0, db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText("garb0")));
    party->setStyleEquipment(1, 0, -1);
    party->setStyleEquipment(2, 0, db::DatabaseEquipmentManager::instance()->addPiece(FixedName::fromText("garb2")));
    battle(true);
    gBattle.style = 2;
    window->setLayout(5);
    EXPECT_EQ(window->styleAvailability()[0], 1);
    EXPECT_EQ(window->styleAvailability()[1], 0);
    EXPECT_EQ(window->styleAvailability()[2], 1);
    for (std::int32_t s = 0; s < 3; ++s)
        EXPECT_EQ((row->getBar(s)->flags & kObjectHidden) != 0, s == 1) << s;
    db::DatabaseEquipmentManager::destroyInstance();
    // Layout 2 deletes the role-change box.
    window->showRoleChangeBox(true);
    ASSERT_NE(window->getRoleChangeBox(), nullptr);
    window->setLayout(2);
    EXPECT_EQ(window->getRoleChangeBox(), nullptr);
}

TEST_F(GuiBattleHpQvtWindowTest, TheDuraskPartEndsAndGoes) {
    battle(true);
    window->beginDurask();
    ASSERT_NE(window->getDuraskPart(), nullptr);
    ASSERT_NE(window->getDuraskGauge(), nullptr);
    window->setDuraskTimeMax(500);
    window->setDuraskTime(300);
    EXPECT_EQ(window->getDuraskGauge()->getValue(), 300);
    EXPECT_TRUE(window->getWindowFlags() & GuiBattleHpQvtWindow::kDuraskActive);
    window->endDurask();
    EXPECT_EQ(window->getWindowFlags() & 3u, GuiBattleHpQvtWindow::kDuraskEnding);
    EXPECT_EQ(window->getDuraskGauge()->getValue(), 0);
    window->update(16.0f);  // no action plays on the part: it goes
    EXPECT_EQ(window->getDuraskPart(), nullptr);
    // Beginning while a part is still ending replaces it.
    window->beginDurask();
    window->endDurask();
    window->beginDurask();
    EXPECT_NE(window->getDuraskPart(), nullptr);
    EXPECT_EQ(window->getWindowFlags() & 3u, GuiBattleHpQvtWindow::kDuraskActive);
}

// The box's key label shows the role-change button's glyph as the picture shown.
TEST_F(GuiBattleHpQvtWindowTest, TheRoleChangeBoxShowsItsKeysGlyph) {
    battle(true);
    window->showRoleChangeBox(true);
    ASSERT_NE(window->getRoleChangeBox(), nullptr);
    char glyph[8] = {};
    util::makeFixedButtonGlyph(glyph, 8);
    ASSERT_STRNE(glyph, "");
    EXPECT_STREQ(window->roleChangeKey(), glyph);
    GuiLabel* key = util::asLabel(GuiActionObject::findById(window->getRoleChangeBox(), 2191));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->textId, window->roleChangeKey());
}

TEST_F(GuiBattleHpQvtWindowTest, TheRoleChangeTextCountsWholeGpUnits) {
    battle(true);
    db::setMaxGp(99999);
    db::battleConstantsCache().gpUnit = 2000;
    db::setGp(6000);
    window->showRoleChangeBox(true);
    ASSERT_NE(window->getRoleChangeBox(), nullptr);
    EXPECT_EQ(window->getGpUnits(), 3);
    EXPECT_NE(std::string(window->roleChangeText()).find(" 3"), std::string::npos) << window->roleChangeText();
    EXPECT_EQ(window->getWindowFlags() & 0xF0u, 0x30u);
    // 16 whole units: the text still shows and is not made again every frame.
    db::setGp(32000);
    window->update(16.0f);
    EXPECT_EQ(window->getGpUnits(), 16);
    EXPECT_EQ(window->getWindowFlags() & 0xF0u, 0x00u);  // units & 15 for readers of the flags
    EXPECT_STRNE(window->roleChangeText(), "");
    const std::int32_t refreshes = window->roleChangeRefreshCount();
    for (int i = 0; i < 5; ++i) window->update(16.0f);
    EXPECT_EQ(window->roleChangeRefreshCount(), refreshes);
    // Suppressed: empty.
    window->suppressRoleChangeText();
    EXPECT_STREQ(window->roleChangeText(), "");
    window->allowRoleChangeText();
    EXPECT_STRNE(window->roleChangeText(), "");
    // A Durask mode hints the scene drive, empty while the battle does not allow it.
    window->beginDurask();
    EXPECT_STREQ(window->roleChangeText(), "");
    gBattle.gpAbility = true;
    window->refreshRoleChangeText();
    EXPECT_STRNE(window->roleChangeText(), "");
    window->endDurask();
    // A cost scale of 0 gives no units and an empty text, reported once.
    reports();
    db::battleConstantsCache().gpUnit = 0;
    window->refreshRoleChangeText();
    window->update(16.0f);
    window->refreshRoleChangeText();
    EXPECT_STREQ(window->roleChangeText(), "");
    EXPECT_EQ(window->getGpUnits(), 0);
    EXPECT_EQ(count(reports(), "GP cost unit 0"), 1);
    // Hidden, the box goes once its out action ends.
    window->showRoleChangeBox(false);
    for (int i = 0; i < 60 && window->getRoleChangeBox(); ++i) window->update(16.0f);
    EXPECT_EQ(window->getRoleChangeBox(), nullptr);
}

TEST_F(GuiBattleHpQvtWindowTest, TheBattlesLeaderRowOpensTheBattleLayout) {
    // The manager's own window: the one the field menu makes.
    api::createFieldMenu();
    window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    row = window->member(0);
    api::setBattleHpQvtLeader(0, 0, 0);
    EXPECT_EQ(window->getLayout(), 3) << "no leader outside the battle layout changes nothing";
    EXPECT_EQ(window->stateByte(), GuiProduct::kClosed);
    battle(true);
    api::setBattleHpQvtLeader(1, 300, 1000);
    EXPECT_EQ(window->getLayout(), 5);
    EXPECT_EQ(window->stateByte(), GuiProduct::kOpening);
    EXPECT_FALSE(row->getRoot()->flags & kObjectHidden);
    EXPECT_STREQ(row->hpText(), "300");
    EXPECT_EQ(row->getHpGauge()->getMax(), 1000);
    EXPECT_EQ(row->getHpGauge()->getValue(), 300);
    const std::int32_t values[3] = {250, 900, 0}, maxima[3] = {3000, 3000, 1000};
    api::setBattleHpQvtLeaderGauges(values, maxima);
    EXPECT_EQ(row->getQvtGauge(0)->getTarget(), 250);
    EXPECT_EQ(row->getQvtGauge(1)->getTarget(), 900);
    EXPECT_EQ(row->getQvtGauge(2)->getMax(), 1000);
    EXPECT_STREQ(row->qvtText(0), "002/030") << "the current style's text";
    api::setBattleHpQvtLeader(0, 0, 0);
    EXPECT_TRUE(row->getRoot()->flags & kObjectHidden);
}

TEST_F(GuiBattleHpQvtWindowTest, TheBattlesStatusEffectsReachTheMembersIconQueue) {
    api::createFieldMenu();
    window = manager->getHpQvtWindow();
    ASSERT_NE(window, nullptr);
    row = window->member(0);
    ASSERT_NE(row->statusIcons.queue, nullptr);
    const FixedName effects[2] = {FixedName::fromText("sys25"), FixedName::fromText("en_guard")};
    const std::int32_t positive[2] = {0, 1};
    api::setBattleHpQvtMemberStatusEffects(0, effects, positive, 2, 41);
    EXPECT_EQ(row->statusIcons.count, 2);
    EXPECT_EQ(row->statusIcons.value, 41);
    const auto* entries = static_cast<const GuiStatusEffectEntry*>(row->statusIcons.entries);
    ASSERT_NE(entries, nullptr);
    EXPECT_EQ(row->statusIcons.queue->charaHandle, 41);
    // Without "gr_btlparts01" the queue shows no icons.
    EXPECT_TRUE(row->statusIcons.queue->shown().empty());
    api::setBattleHpQvtMemberStatusEffects(-1, effects, positive, 2, 7);
    EXPECT_EQ(row->statusIcons.queue->charaHandle, 41);
}

}  // namespace
}  // namespace vireo::gui::test
