// The configuration screen's options over a real configuration record.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/gui/util/GuiOptionUtil.h>

#include "../GuiScreenFixture.h"
#include "../../db/MemorySaveCreator.h"

#include <string>

#include <gtest/gtest.h>

namespace vireo::gui::test {
namespace gui_option_util_test {

class GuiOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::DatabaseConfig::createInstance();
        config = db::DatabaseConfig::instance();
        for (std::int32_t bit = 0; bit < 32; ++bit) config->setFlag(bit, false);
    }
    void TearDown() override {
        util::setOptionPlatform({});
        db::DatabaseConfig::destroyInstance();
    }
    db::DatabaseConfig* config = nullptr;
};

TEST_F(GuiOptionTest, EveryFlagOptionReadsAndWritesItsBit) {
    struct Case {
        std::int32_t option, bit;
        bool inverted;
    };
    const Case cases[] = {{1, 4, true},    {2, 5, true},    {3, 10, false},  {4, 9, true},   {6, 11, true},
                          {7, 13, true},   {8, 14, true},   {10, 16, true},  {11, 7, false}, {13, 19, true},
                          {14, 20, true},  {15, 21, true},  {16, 22, true},  {17, 23, false}, {25, 26, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        config->setFlag(c.bit, false);
        EXPECT_EQ(util::getOptionValue(c.option), c.inverted ? 1 : 0);
        util::setOptionValue(c.option, 1);
        EXPECT_EQ(config->testFlag(c.bit), !c.inverted);
        EXPECT_EQ(util::getOptionValue(c.option), 1);
        util::setOptionValue(c.option, 7);  // any value but 0 is on
        EXPECT_EQ(util::getOptionValue(c.option), 1);
        util::setOptionValue(c.option, 0);
        EXPECT_EQ(util::getOptionValue(c.option), 0);
        EXPECT_EQ(config->getFlags() & ~(1u << c.bit), 0u) << "only its own bit";
        config->setFlag(c.bit, false);
    }
}

TEST_F(GuiOptionTest, OptionZeroTwelveAndTheValueOptions) {
    // Option 0: bit 0 inverted, bit 1 as it is; the rows that behave as option 0 write nothing.
    util::setOptionValue(0, 2);
    EXPECT_TRUE(config->testFlag(0));
    EXPECT_TRUE(config->testFlag(1));
    EXPECT_EQ(util::getOptionValue(0), 2);
    for (std::int32_t option : {-1, 19, 23, 24, 26, 27, 29, 100}) {
        EXPECT_EQ(util::getOptionValue(option), 2) << option;
        util::setOptionValue(option, 1);
        EXPECT_EQ(util::getOptionValue(0), 2) << option;
    }
    // Option 12: 2 with bit 17 clear, 0 with 17 and 18 set, 1 with 17 only; 0 sets both, 2
    // clears both.
    config->setFlag(17, true);
    config->setFlag(18, true);
    EXPECT_EQ(util::getOptionValue(12), 0);
    config->setFlag(18, false);
    EXPECT_EQ(util::getOptionValue(12), 1);
    util::setOptionValue(12, 2);
    EXPECT_FALSE(config->testFlag(17));
    EXPECT_FALSE(config->testFlag(18));
    EXPECT_EQ(util::getOptionValue(12), 2);
    config->setFlag(18, true);
    EXPECT_EQ(util::getOptionValue(12), 2) << "bit 17 clear rules";
    util::setOptionValue(12, 0);
    EXPECT_TRUE(config->testFlag(17));
    EXPECT_TRUE(config->testFlag(18));
    // Each value reads back as written.
    for (std::int32_t v : {0, 1, 2}) {
        util::setOptionValue(12, v);
        EXPECT_EQ(util::getOptionValue(12), v);
    }
    // Option 0 with bit 0 clear and bit 1 set reads 3.
    config->setFlag(0, false);
    config->setFlag(1, true);
    EXPECT_EQ(util::getOptionValue(0), 3);
    EXPECT_EQ(util::getOptionValue(40), 3) << "an id outside reads as option 0";

    // Option 5 at its default reads 4; 8 stores 4 and gives 0.8; -10 clamps to 1.1999999.
    config->setValue(1024, 0);
    EXPECT_EQ(util::getOptionValue(5), 4);
    EXPECT_EQ(util::getOptionDefault(5), 4);
    util::setOptionValue(5, 8);
    EXPECT_EQ(config->getValue(1024), 4);
    util::applyOption(5);
    EXPECT_FLOAT_EQ(util::getDisplayBrightness(), 0.8f);
    util::setOptionValue(5, -10);
    util::applyOption(5);
    EXPECT_EQ(util::getDisplayBrightness(), 1.1999999f);
    util::setOptionValue(5, 4);
    util::applyOption(5);
    EXPECT_FLOAT_EQ(util::getDisplayBrightness(), 1.0f);
    // Option 9 over value 1025 with its base 5.
    util::setOptionValue(9, 7);
    EXPECT_EQ(config->getValue(1025), 2);
    EXPECT_EQ(util::getOptionValue(9), 7);
    EXPECT_EQ(util::getOptionDefault(9), 5);
}

TEST_F(GuiOptionTest, TheDefaultWordReadsAsFactoryValues) {
    const std::uint32_t word = config->getDefaultFlags();
    ASSERT_EQ(word & 0x2620Cu, 0x2620Cu) << std::hex << word;  // bits 2, 3, 9, 13, 14, 17
    // Whatever the current word holds, the defaults come from the default word.
    for (std::int32_t bit = 0; bit < 32; ++bit) config->setFlag(bit, true);
    EXPECT_EQ(util::getOptionDefault(4), 0);   // bit 9 set: off
    EXPECT_EQ(util::getOptionDefault(7), 0);   // bit 13
    EXPECT_EQ(util::getOptionDefault(8), 0);   // bit 14
    EXPECT_EQ(util::getOptionDefault(12), (word >> 18 & 1) ? 0 : 1);  // bit 17 set
    EXPECT_EQ(util::getOptionDefault(1), (word >> 4 & 1) ? 0 : 1);
    EXPECT_EQ(util::getOptionDefault(18), 0);
    EXPECT_EQ(util::getOptionDefault(22), 1);
    EXPECT_EQ(util::getOptionDefault(28), 1);
}

bool pcPresent() { return true; }
std::uint32_t firstWord() { return 2; }
bool secondOn() { return true; }
std::uint32_t windowed() { return 1; }

TEST_F(GuiOptionTest, PlatformOptionsReadThePlatformAndCannotBeSet) {
    EXPECT_EQ(util::getOptionValue(18), 0);
    EXPECT_EQ(util::getOptionValue(22), 1);
    EXPECT_EQ(util::getOptionValue(28), 1);
    EXPECT_EQ(util::getOptionValue(20), 0);
    util::setOptionPlatform({&pcPresent, &firstWord, &secondOn, &windowed});
    EXPECT_EQ(util::getOptionValue(18), 1);
    EXPECT_EQ(util::getOptionValue(22), 0);
    EXPECT_EQ(util::getOptionValue(28), 0);
    const std::uint32_t before = config->getFlags();
    for (std::int32_t option : {18, 20, 21, 22, 28}) util::setOptionValue(option, 1);
    EXPECT_EQ(config->getFlags(), before);
}

TEST_F(GuiOptionTest, ApplyingReachesTheManagersSwitches) {
    GuiManager manager;
    setGuiManager(&manager);
    config->setFlag(11, true);
    util::applyOption(6);
    EXPECT_TRUE(manager.isLargeFont());
    config->setFlag(4, false);
    util::applyOption(1);
    EXPECT_FALSE(manager.isCinemaMessageShown());
    // Option 4's manager word is 1 exactly while its flag is clear.
    for (const bool set : {false, true, false}) {
        config->setFlag(9, set);
        util::applyOption(4);
        EXPECT_EQ(manager.getOptionFourWord(), set ? 0 : 1) << set;
    }
    config->setFlag(4, true);
    util::applyAllOptions();
    EXPECT_TRUE(manager.isCinemaMessageShown());
    // The facade applies the whole table.
    config->setFlag(11, false);
    EXPECT_EQ(api::applyConfigToGui(), 0);
    EXPECT_FALSE(manager.isLargeFont());
    setGuiManager(nullptr);
}

TEST(GuiOptionNoConfigTest, WithoutTheRecordOptionsReadZeroAndChangeNothing) {
    ASSERT_EQ(db::DatabaseConfig::instance(), nullptr);
    EXPECT_EQ(util::getOptionValue(5), 0);
    EXPECT_EQ(util::getOptionDefault(7), 0);
    util::setOptionValue(5, 8);
    util::applyAllOptions();
    EXPECT_EQ(util::brightnessFromConfig(), 1.0f);
}

// A live screen that counts the font refreshes the manager asks of it.
class GlyphCountingScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    std::int32_t forwardToRoot(std::int32_t kind) override {
        if (kind == 1) ++glyphRefreshes;
        return TestScreen::forwardToRoot(kind);
    }
    std::int32_t glyphRefreshes = 0;
};

const char* germanKeys() { return "button_Gr"; }

// The option table row by row over a zeroed configuration record and a started GUI with two
// live screens: what each row reads, stores and changes when applied.
class GuiOptionTableTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        cinemaShown_ = GuiCinemaMessage::messagesShown;
        cinemaActor_ = GuiCinemaMessage::showActor;
        db::DatabaseConfig::createInstance();
        config = db::DatabaseConfig::instance();
        ASSERT_NE(config, nullptr);
        for (std::int32_t bit = 0; bit < 32; ++bit) config->setFlag(bit, false);
        config->setValue(1024, 0);
        for (GlyphCountingScreen*& s : screens) {
            s = new GlyphCountingScreen("#opt");
            manager->addProduct(s);
        }
        frame();
        ASSERT_EQ(manager->productCount(), 2u);
        reports();
    }
    void TearDown() override {
        util::setOptionPlatform({});
        util::setDisplayBrightness(1.0f);
        GuiManager::setKeyGlyphSheet("button_En");
        // The cutscene switches the options apply are the whole program's.
        GuiCinemaMessage::messagesShown = cinemaShown_;
        GuiCinemaMessage::showActor = cinemaActor_;
        db::DatabaseConfig::destroyInstance();
        GuiScreenTest::TearDown();
    }
    std::int32_t refreshes() const { return screens[0]->glyphRefreshes + screens[1]->glyphRefreshes; }

    db::DatabaseConfig* config = nullptr;
    GlyphCountingScreen* screens[2] = {};
    bool cinemaShown_ = true, cinemaActor_ = false;
};

TEST_F(GuiOptionTableTest, EachRowReadsStoresAndAppliesAsTheTableSays) {
    struct Row {
        const char* what;
        std::uint32_t flagsBefore;  // current word before the row
        std::int32_t option;
        std::int32_t set;           // value written first; -100: read only
        std::int32_t reads;         // value read afterwards
        std::uint32_t flagsAfter;   // current word afterwards
    };
    const Row rows[] = {
        {"12 with 17 and 18 set", (1u << 17) | (1u << 18), 12, -100, 0, (1u << 17) | (1u << 18)},
        {"12 with 17 only", 1u << 17, 12, -100, 1, 1u << 17},
        {"12 with 17 clear", 1u << 18, 12, -100, 2, 1u << 18},
        {"12 set 0 sets both", 0, 12, 0, 0, (1u << 17) | (1u << 18)},
        {"12 set 1", 1u << 18, 12, 1, 1, 1u << 17},
        {"12 set 2 clears both", (1u << 17) | (1u << 18), 12, 2, 2, 0},
        {"0 set 1 clears bit 0", 1u, 0, 1, 1, 0},
        {"0 set 2", 0, 0, 2, 2, 3u},
        {"-1 reads as 0 and writes nothing", 2u, -1, 0, 3, 2u},
        {"19 reads as 0 and writes nothing", 1u, 19, 1, 0, 1u},
        {"6 set 0 sets bit 11", 0, 6, 0, 0, 1u << 11},
        {"25 set 1 sets bit 26", 0, 25, 1, 1, 1u << 26},
        {"3 is direct", 0, 3, 5, 1, 1u << 10},
        {"20 reads 0, writes nothing", 0, 20, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        for (std::int32_t bit = 0; bit < 32; ++bit) config->setFlag(bit, (r.flagsBefore >> bit & 1u) != 0);
        if (r.set != -100) util::setOptionValue(r.option, r.set);
        EXPECT_EQ(util::getOptionValue(r.option), r.reads);
        EXPECT_EQ(config->getFlags(), r.flagsAfter);
    }
    // Each value of the two multi-bit options reads back as written.
    for (const std::int32_t option : {0, 12})
        for (std::int32_t v = 0; v <= (option == 0 ? 3 : 2); ++v) {
            util::setOptionValue(option, v);
            EXPECT_EQ(util::getOptionValue(option), v) << option << " " << v;
        }
}

TEST_F(GuiOptionTableTest, BrightnessGoesToTheDisplaySettings) {
    struct Row {
        std::int32_t set, stored;
        float factor;
    };
    const Row rows[] = {{4, 0, 1.0f}, {8, 4, 0.8f}, {12, 8, 0.8f}, {0, -4, 1.2f}, {-10, -14, 1.1999999f}};
    EXPECT_EQ(util::getOptionValue(5), 4);
    EXPECT_EQ(util::getOptionDefault(5), 4);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.set);
        util::setOptionValue(5, r.set);
        EXPECT_EQ(config->getValue(1024), r.stored);
        EXPECT_EQ(util::getOptionValue(5), r.set);
        util::applyOption(5);
        EXPECT_FLOAT_EQ(util::getDisplayBrightness(), r.factor);
    }
    EXPECT_LE(util::getDisplayBrightness(), 1.1999999f);
    // The facade applies the whole table, brightness included.
    util::setOptionValue(5, 8);
    EXPECT_EQ(api::applyConfigToGui(), 0);
    EXPECT_FLOAT_EQ(util::getDisplayBrightness(), 0.8f);
}

TEST_F(GuiOptionTableTest, LargeFontKeepsItsChangeUntilTheScreensHearIt) {
    util::setOptionValue(6, 0);  // bit 11 set: large font on
    util::applyOption(6);
    EXPECT_TRUE(manager->isLargeFont());
    EXPECT_TRUE(manager->isLargeFontChanged());
    util::applyOption(6);  // applied again before the update: the change stays marked
    EXPECT_TRUE(manager->isLargeFontChanged());
    frame();
    EXPECT_FALSE(manager->isLargeFontChanged());
    EXPECT_EQ(screens[0]->notifies, 1);
    EXPECT_EQ(screens[0]->lastNotify, 1);
    util::applyOption(6);  // no change: nothing to tell
    EXPECT_FALSE(manager->isLargeFontChanged());
}

TEST_F(GuiOptionTableTest, ButtonGlyphsReloadOnOptionTwentyFiveAndTheSettingsNotices) {
    util::OptionPlatform platform;
    platform.keyGlyphTexture = &germanKeys;
    util::setOptionPlatform(platform);
    // Option 25 off: the pad's set; on: the keyboard table's sheet. Every screen once.
    util::setOptionValue(25, 0);
    util::applyOption(25);
    EXPECT_EQ(refreshes(), 2);
    EXPECT_NE(reports().find("button glyph texture button_set01"), std::string::npos);
    util::setOptionValue(25, 1);
    util::applyOption(25);
    EXPECT_EQ(refreshes(), 4);
    EXPECT_NE(reports().find("button glyph texture button_Gr"), std::string::npos);
    // The confirm button's side changed: the glyphs are set again.
    manager->onButtonLayoutChanged();
    EXPECT_EQ(refreshes(), 6);
    // The keyboard's language changed: the sheet follows the platform, one refresh a screen.
    GuiManager::setKeyGlyphSheet("button_En");
    manager->onKeyGlyphsChanged();
    EXPECT_STREQ(GuiManager::keyGlyphSheet(), "button_Gr");
    EXPECT_EQ(screens[0]->glyphRefreshes, 4);
    EXPECT_EQ(screens[1]->glyphRefreshes, 4);
}

// A load reads the options back from its save; the GUI's next frame makes them take effect
// again, once: a frame without a load changes nothing.
TEST_F(GuiOptionTableTest, TheOptionsALoadReadsBackTakeEffectOnTheNextFrame) {
    db::test::MemoryCreator creator;
    ASSERT_TRUE(creator.registerSerializer(config));
    db::takeConfigLoadedMark();
    config->setFlag(11, true);  // the large font, as saved
    ASSERT_EQ(creator.save(), 1);
    config->setFlag(11, false);
    util::applyAllOptions();
    frame();
    ASSERT_FALSE(manager->isLargeFont());
    ASSERT_EQ(creator.load(), 1);
    EXPECT_TRUE(config->testFlag(11));
    EXPECT_FALSE(manager->isLargeFont()) << "not during the load";
    frame();
    EXPECT_TRUE(manager->isLargeFont());
    manager->setLargeFont(false);
    frame();
    EXPECT_FALSE(manager->isLargeFont()) << "applied once";
    creator.unregisterSerializer(config);
}

TEST_F(GuiOptionTableTest, TheDefaultWordGivesTheFactoryValues) {
    const std::uint32_t word = config->getDefaultFlags();
    ASSERT_EQ(word & 0x2620Cu, 0x2620Cu) << std::hex << word;  // bits 2, 3, 9, 13, 14, 17
    for (std::int32_t bit = 0; bit < 32; ++bit) config->setFlag(bit, true);
    struct Row {
        std::int32_t option, factory;
    };
    // Bits 9, 13 and 14 set give off; 17 set with 18 clear gives 1; the value options their
    // bases; the platform rows their answers without a PC configuration.
    const Row rows[] = {{4, 0}, {7, 0}, {8, 0}, {12, (word >> 18 & 1u) ? 0 : 1}, {5, 4}, {9, 5},
                        {18, 0}, {20, 0}, {21, 0}, {22, 1}, {28, 1},
                        {10, (word >> 16 & 1u) ? 0 : 1}, {6, (word >> 11 & 1u) ? 0 : 1}};
    for (const Row& r : rows) EXPECT_EQ(util::getOptionDefault(r.option), r.factory) << r.option;
}


}  // namespace gui_option_util_test
}  // namespace vireo::gui::test
