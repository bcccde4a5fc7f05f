// The enemy information screen over writer-made "gr_augur" and battle parts, fed by an
// information double: what each entry shows once revealed and before, the part rows' pages,
// the book form, and its input through the command listener.
#include <app/common/db/battle/AugurInfo.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectManager.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../GuiFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

namespace vireo::gui {
namespace gui_augur_test {
using namespace test;

grw::Component label(std::int32_t id, std::int32_t parent) {
    grw::Component c = guiNode(5, id, parent);
    c.tail = grw::textStyle(grw::TextStyle{});
    return c;
}

std::vector<std::uint8_t> augurBytes() {
    grw::Resource r;
    auto root = [&](std::int32_t id) { r.components.push_back(guiNode(1, id, -1)); };
    root(15);
    for (std::int32_t id : {59, 62, 97, 98, 99, 57, 56}) r.components.push_back(label(id, 15));
    r.components.push_back(guiNode(1, 7, 15));
    r.components.push_back(label(152, 15));
    root(0);
    r.components.push_back(label(50, 0));
    root(3);
    r.components.push_back(label(53, 3));
    root(38);
    r.components.push_back(label(380, 38));
    root(81);
    for (std::int32_t i = 0; i < 10; ++i) {
        r.components.push_back(guiNode(1, 810 + i, 81));
        r.components.push_back(guiNode(1, 8100 + i, 810 + i));
        r.components.push_back(label(8200 + i, 810 + i));
    }
    root(43);
    r.components.push_back(label(430, 43));
    root(22);
    root(123);
    r.components.push_back(label(151, -1));
    root(1006);
    root(1007);
    root(48);
    r.components.push_back(guiNode(1, 4, 48));
    r.components.push_back(label(18, 4));
    return grw::writeResource(r).bytes;
}

std::vector<std::uint8_t> battlePartsBytes() {
    grw::Resource r;
    r.components.push_back(guiNode(1, 2999, -1));
    for (std::int32_t id : {3001, 3002, 3003}) r.components.push_back(label(id, 2999));
    return grw::writeResource(r).bytes;
}

// An enemy's information with every answer set by the test.
class InfoDouble : public db::IAugurInfo {
public:
    std::uint64_t revealed = ~0ull;
    FixedName name = FixedName::fromText("$name_wisp");
    std::int32_t letter = -1, hp = 30, maxHp = 40, level = 3;
    std::int32_t affinity[8] = {}, rate[128] = {};
    bool parts[5] = {};
    FixedName partNames[5];
    db::BattleCharaSpecDrop drops[5] = {};

    bool isRevealed(std::int32_t item) const override {
        return item >= 0 && item < 64 && (revealed >> item & 1u);
    }
    void setRevealed(std::int32_t item, bool on) override {
        if (item >= 0 && item < 64) revealed = on ? revealed | (1ull << item) : revealed & ~(1ull << item);
    }
    void reveal(std::int32_t item) override { setRevealed(item, true); }
    void hide(std::int32_t item) override { setRevealed(item, false); }
    void toggle(std::int32_t item) override { setRevealed(item, !isRevealed(item)); }
    bool getParameter(std::int32_t item) const override {
        return item < 56 || item > 60 || !drops[item - 56].item.isEmpty();
    }
    FixedName getNameText() const override { return name; }
    std::int32_t getSlot8() const override { return letter; }
    std::int32_t getSlot9() const override { return 0; }
    std::int32_t getSlot10() const override { return hp; }
    std::uint32_t getMaxHp() const override { return std::uint32_t(maxHp); }
    std::uint32_t getLevelClass() const override { return std::uint32_t(level); }
    void getSlot13(std::int32_t* out) const override { *out = 0; }
    void getSlot14(std::int32_t* out) const override { *out = 0; }
    std::int32_t getStatusValue(std::int32_t i) const override { return i >= 0 && i < 8 ? affinity[i] : 0; }
    std::int32_t getStatus(std::int32_t) const override { return 0; }
    std::int32_t getResistance(std::int32_t kind) const override {
        return kind >= 0 && kind < 128 ? rate[kind] : 0;
    }
    std::uint32_t getBreakValue(std::int32_t i) const override {
        return i >= 0 && i < 5 && parts[i] ? 1u : 0u;
    }
    FixedName getPartSpec(std::int32_t) const override { return FixedName(); }
    FixedName getPartName(std::int32_t i) const override {
        return i >= 0 && i < 5 ? partNames[i] : FixedName();
    }
    void getDrop(db::BattleCharaSpecDrop* out, std::int32_t i) const override {
        if (i >= 0 && i < 5) *out = drops[i];
    }
};

class Commands : public AugurCommandListener {
public:
    void onAugurCommand(GuiAugur*, std::int32_t command, std::int32_t value) override {
        heard.push_back(command * 10 + value);
    }
    std::vector<std::int32_t> heard;
};

std::int32_t gTier = 0;

class GuiAugurTest : public GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                        {"gr_augur", augurBytes()},
                                        {"gr_btlparts01", battlePartsBytes()}});
        GuiPackageSource source;
        source.find = &findPackage;
        setGuiPackageSource(source);
        interface = new GuiInterface();
        interface->onInitialize();
        manager = interface->getManager();
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        source_ = api::BattleValueSource{[] { return true; }, [] { return 0; },
                                         [](std::int32_t*) { return false; }, [] { return 0; }};
        source_.dropUnlockTier = [] { return gTier; };
        api::setBattleValueSource(&source_);
        texts = plainTable({{"$name_wisp", "Wisp"}, {"$sboss", "Shade"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        capture_.Clear();
    }
    void TearDown() override {
        api::setBattleValueSource(nullptr);
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        api::resetTextTable();
        interface->onTerminate();
        delete interface;
        setGuiPackageSource(GuiPackageSource{});
        packages().clear();
        main::testing::resetRegionSettings();
        GuiHeapTest::TearDown();
    }
    GuiAugur* make(AugurCommandListener* listener = nullptr, bool switching = true) {
        const std::int32_t id = api::createAugurWindow(listener, switching);
        return dynamic_cast<GuiAugur*>(manager->findProduct(id, true));
    }
    void frame() { manager->update(16.666666f / 1000.0f); }
    void press(std::uint32_t pressed, std::uint32_t repeated = 0) {
        pad.pressed = pressed;
        pad.repeated = repeated | pressed;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
    }
    static bool hidden(const GuiActionObject* o) { return o && (o->flags & kObjectHidden) != 0; }
    static void feed(GuiAugur* screen, const InfoDouble& info, const char* id = "wisp") {
        for (std::int32_t code = 0; code < GuiAugur::kCodeCount; ++code)
            screen->setEntry(code, FixedName::fromText(id), &info, 6);
    }

    GuiInterface* interface = nullptr;
    GuiManager* manager = nullptr;
    io::Hid hub;
    io::PadState pad;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
    api::BattleValueSource source_{};
    std::vector<std::uint8_t> texts;
};

TEST_F(GuiAugurTest, ItIsMadeClosedOverItsTwoResourcesWithPlaceholdersInEveryEntry) {
    GuiAugur* screen = make(nullptr, false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getName(), FixedName::fromText("#Augur"));
    EXPECT_EQ(screen->stateByte(), GuiProduct::kCreatedClosed);
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kHp)), "$augur_21");
    EXPECT_STREQ(screen->textOf(screen->buttonLabel()), "$augur_but_02");
    EXPECT_STREQ(screen->textOf(screen->guideLabel()), "$augur_25");
    for (std::int32_t i = 0; i < GuiAugur::kStatusEntries; ++i) {
        EXPECT_STREQ(screen->textOf(screen->statusLabel(i)), "?") << i;
        EXPECT_TRUE(hidden(screen->statusMark(i))) << i;
    }
    for (std::int32_t slot : {0, 1, 2, 4, 6, 7})
        EXPECT_STREQ(screen->textOf(screen->elementLabel(slot)), "$augur_23");
    EXPECT_EQ(screen->elementLabel(3), nullptr);
    EXPECT_EQ(screen->elementLabel(5), nullptr);
    ASSERT_NE(screen->noDataPanel(), nullptr);
    EXPECT_TRUE(hidden(screen->noDataPanel()));
    EXPECT_TRUE(hidden(screen->upArrow()));
    EXPECT_TRUE(hidden(screen->downArrow()));
    // Its owner opens it; once the opening has played it is active.
    screen->open(false, true);
    for (int i = 0; i < 60 && screen->stateByte() != GuiProduct::kActive; ++i) frame();
    EXPECT_EQ(screen->stateByte(), GuiProduct::kActive);
}

TEST_F(GuiAugurTest, RevealedEntriesShowTheEnemyAndHiddenOnesTheirPlaceholders) {
    Commands commands;
    GuiAugur* screen = make(&commands, true);
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    info.letter = 1;
    info.affinity[0] = 7;  // above 5: level 0
    info.affinity[2] = 4;
    info.rate[34] = 0;    // code 32: immune
    info.rate[35] = 100;  // code 33
    info.drops[0].item = FixedName::fromText("it_potion");
    feed(screen, info);
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kName)), "Wisp B");
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kHp)), "30") << "the battle's current HP";
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kMaxHp)), "40");
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kLevel)), "3");
    // Code 10 is element slot 0's affinity on the row of slot 6; code 12 slot 2's on slot 0.
    EXPECT_STREQ(screen->textOf(screen->elementLabel(6)), "$augur_13");
    EXPECT_STREQ(screen->textOf(screen->elementLabel(0)), "$augur_10");
    EXPECT_EQ(screen->elementLabel(0)->colors[0][1], 220);
    EXPECT_EQ(screen->elementLabel(0)->colors[1][1], 96);
    EXPECT_FALSE(hidden(screen->statusMark(0))) << "rate 0: the mark";
    EXPECT_TRUE(hidden(screen->statusLabel(0)));
    EXPECT_TRUE(hidden(screen->statusMark(1)));
    EXPECT_STREQ(screen->textOf(screen->statusLabel(1)), "-");
    EXPECT_STREQ(screen->textOf(screen->dropLabel(0)), "it_potion");
    EXPECT_STREQ(screen->textOf(screen->dropLabel(1)), "$ft_df300") << "no drop there";

    // Hidden: the placeholders again, the element in its plain colours.
    InfoDouble unknown = info;
    unknown.revealed = 0;
    feed(screen, unknown);
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kHp)), "$augur_21");
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kLevel)), "$augur_22");
    EXPECT_STREQ(screen->textOf(screen->elementLabel(0)), "$augur_23");
    EXPECT_EQ(screen->elementLabel(0)->colors[1][0], 144);
    EXPECT_STREQ(screen->textOf(screen->statusLabel(0)), "?");
    EXPECT_TRUE(hidden(screen->statusMark(0)));
    EXPECT_STREQ(screen->textOf(screen->dropLabel(0)), "$augur_20");
}

TEST_F(GuiAugurTest, ANameWhoseSecondCharacterIsSKeepsHpAndLevelHidden) {
    GuiAugur* screen = make();
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    info.name = FixedName::fromText("$sboss");
    feed(screen, info);
    for (std::int32_t i : {GuiAugur::kHpCaption, GuiAugur::kHp, GuiAugur::kSlash, GuiAugur::kMaxHp,
                           GuiAugur::kLevelCaption, GuiAugur::kLevel})
        EXPECT_TRUE(hidden(screen->headerLabel(i))) << i;
    info.name = FixedName::fromText("$name_wisp");
    feed(screen, info, "other");
    for (std::int32_t i : {GuiAugur::kHp, GuiAugur::kLevel})
        EXPECT_FALSE(hidden(screen->headerLabel(i))) << i;
    // The book form shows the maximum for the current HP.
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kHp)), "40");
}

TEST_F(GuiAugurTest, AStatusCodeWithoutAnEntryIsReportedAndChangesNothing) {
    GuiAugur* screen = make();
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    reports();
    screen->setEntry(22, FixedName::fromText("wisp"), &info, 6);
    const std::string said = reports();
    EXPECT_EQ(count(said, "オーガー状態変化耐性に無い項目があります"), 1) << said;
    for (std::int32_t i = 0; i < GuiAugur::kStatusEntries; ++i)
        EXPECT_STREQ(screen->textOf(screen->statusLabel(i)), "?");
    EXPECT_EQ(GuiAugur::getResistIndex(39), 9);
    EXPECT_EQ(GuiAugur::getResistIndex(32), 0);
}

TEST_F(GuiAugurTest, FiveTwoLinePartsFitThreeRowsAndPageOneAtATime) {
    GuiAugur* screen = make();
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    for (std::int32_t i = 0; i < 5; ++i) {
        info.parts[i] = true;
        info.partNames[i] = FixedName::fromText(("arm@rleft" + std::to_string(i)).c_str());
    }
    feed(screen, info);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_FALSE(hidden(screen->partRow(i))) << i;
    EXPECT_TRUE(hidden(screen->partRow(3)));
    EXPECT_TRUE(hidden(screen->partRow(4)));
    EXPECT_FALSE(hidden(screen->downArrow()));
    EXPECT_TRUE(hidden(screen->upArrow()));
    EXPECT_FALSE(screen->previousPage()) << "nothing above";
    EXPECT_TRUE(screen->nextPage());
    EXPECT_EQ(screen->partScroll(), 1);
    EXPECT_TRUE(hidden(screen->partRow(0)));
    EXPECT_FALSE(hidden(screen->partRow(3)));
    EXPECT_FLOAT_EQ(screen->partRow(1)->position.y, 8.0f);
    EXPECT_FALSE(hidden(screen->upArrow()));
    EXPECT_TRUE(screen->previousPage());
    EXPECT_EQ(screen->partScroll(), 0);
    // One part of one line: no arrow.
    InfoDouble one;
    one.parts[0] = true;
    one.partNames[0] = FixedName::fromText("tail");
    feed(screen, one, "other");
    EXPECT_TRUE(hidden(screen->downArrow()));
    EXPECT_STREQ(screen->textOf(screen->partLabel(0)), "tail");
    EXPECT_TRUE(hidden(screen->partRow(1))) << "a part the enemy lacks";
}

TEST_F(GuiAugurTest, DropsBelowTheDaysTierAreGrey) {
    GuiAugur* screen = make();
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    info.drops[0].item = FixedName::fromText("it_potion");
    info.drops[0].unlockTiming = 2;
    gTier = 1;
    feed(screen, info);
    EXPECT_EQ(screen->dropLabel(0)->colors[0][0], 96);
    gTier = 2;
    feed(screen, info, "other");
    EXPECT_EQ(screen->dropLabel(0)->colors[0][0], 255);
    gTier = 0;
}

TEST_F(GuiAugurTest, AnEmptyBookKeyChangesNothing) {
    GuiAugur* screen = make(nullptr, true);
    ASSERT_NE(screen, nullptr);
    screen->showMonster(FixedName());
    EXPECT_TRUE(screen->enemyId().isEmpty());
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kName)), "$augur_20");
    // A key without a spec in the battle's sheet shows nothing either.
    screen->showMonster(FixedName::fromText("nobody"));
    EXPECT_TRUE(screen->enemyId().isEmpty());
}

TEST_F(GuiAugurTest, CancelAndThePageButtonsAnswerThroughTheListener) {
    Commands commands;
    GuiAugur* screen = make(&commands, true);
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    feed(screen, info);
    screen->open(true, true);
    for (int i = 0; i < 60 && screen->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(screen->stateByte(), GuiProduct::kActive);
    frame();
    press(GuiAugur::kButtonNext);
    EXPECT_TRUE(screen->enemyId().isEmpty()) << "cleared for the next enemy";
    press(GuiAugur::kButtonPrevious);
    press(0x80);
    EXPECT_EQ(commands.heard, (std::vector<std::int32_t>{10, 20, 0}));
    // Without switching the page buttons say nothing; cancel still does.
    GuiAugur* fixed = make(&commands, false);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(manager->findProduct(screen->getId(), true), screen) << "not flagged to go: kept";
    fixed->open(true, true);
    for (int i = 0; i < 60 && fixed->stateByte() != GuiProduct::kActive; ++i) frame();
    frame();
    commands.heard.clear();
    press(GuiAugur::kButtonNext);
    press(0x80);
    EXPECT_EQ(commands.heard, (std::vector<std::int32_t>{0}));
}

TEST_F(GuiAugurTest, InABattleTheEffectsPlayAtTheirOwnRateWhileItShows) {
    effect::EffectManager effects;
    for (const std::int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        effect::setEffectManagerMode(mode, 0);
        Commands commands;
        GuiAugur* screen = make(&commands, true);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(effect::isEffectNormalSpeed());
        screen->open(true, true);
        EXPECT_EQ(effect::isEffectNormalSpeed(), mode != 0);
        screen->close(true);
        EXPECT_FALSE(effect::isEffectNormalSpeed());
        manager->destroyProduct(screen->getId(), true);
    }
    effect::setEffectManagerMode(0, 0);
}

TEST_F(GuiAugurTest, ABookEntrysHpIsScaledForItsSpecAndABattleEntrysIsNot) {
    static std::string gScaledSpec;
    gScaledSpec.clear();
    source_.scaleHpForDifficulty = [](std::int32_t hp, const FixedName& spec) {
        gScaledSpec = spec.c_str();
        return hp * 3 / 2;
    };
    GuiAugur* screen = make();
    ASSERT_NE(screen, nullptr);
    InfoDouble info;
    for (std::int32_t code = 0; code < GuiAugur::kCodeCount; ++code)
        screen->setEntry(code, FixedName::fromText("wisp"), &info, -1);
    EXPECT_EQ(gScaledSpec, "wisp");
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kMaxHp)), "60");
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kHp)), "60") << "the book shows the maximum";
    gScaledSpec.clear();
    feed(screen, info, "other");
    EXPECT_EQ(gScaledSpec, "") << "a live enemy's HP is the battle's own";
    EXPECT_STREQ(screen->textOf(screen->headerLabel(GuiAugur::kMaxHp)), "40");
    source_.scaleHpForDifficulty = nullptr;
}

TEST_F(GuiAugurTest, WhileItIsOpenThePadLeavesThePlayerCharacter) {
    GuiAugur* screen = make();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(io::playerPad(), &pad);
    screen->open(true, true);
    EXPECT_EQ(hub.playerControl, 0);
    EXPECT_EQ(io::playerPad(), nullptr);
    screen->close(true);
    EXPECT_EQ(hub.playerControl, 1);
    EXPECT_EQ(io::playerPad(), &pad);
    // Destroyed while open, it gives the pad back too.
    screen->open(true, true);
    ASSERT_EQ(hub.playerControl, 0);
    const std::int32_t id = screen->getId();
    frame();
    manager->destroyAllScreens();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    EXPECT_EQ(hub.playerControl, 1);
}

}  // namespace gui_augur_test
}  // namespace vireo::gui
