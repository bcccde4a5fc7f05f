// The configuration screen's options over a real configuration record.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/util/GuiOptionUtil.h>

#include <gtest/gtest.h>

namespace vireo::gui::test {
namespace {

// Checks the option functions against a configuration record made for each test with all 32 flags
// cleared. Options are written through util and read back both through util and from the record,
// so a wrong bit, a wrong inversion or a stray write shows. Applying is a separate step that
// carries stored values on to the brightness factor and to the GuiManager set at the time. The
// last test does without the fixture because it needs the record to be absent.
class GuiOptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        db::DatabaseConfig::createInstance();
        config = db::DatabaseConfig::instance();
        for (std::int32_t bit = 0; bit < 32; ++bit) config->setFlag(bit, false);
    }
    void TearDown() override {
        // The platform functions outlive a test, so they are reset here and the next test starts
        // with none.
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
    // An inverted option reads 1 while its bit is clear: writing 1 to option 1 leaves bit 4 clear,
    // writing 0 sets it. Option 3 is not inverted, so writing 1 sets bit 10.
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
        // An inverted option has just been switched off, which leaves its bit set; it is cleared
        // here or the next case's check of the other bits would fail.
        config->setFlag(c.bit, false);
    }
}

TEST_F(GuiOptionTest, OptionZeroTwelveAndTheValueOptions) {
    // Option 0: bit 0 inverted, bit 1 as it is; the rows that behave as option 0 write nothing.
    util::setOptionValue(0, 2);
    // 2 is binary 10: the low bit 0 is stored inverted and sets flag 0, the high bit 1 sets flag
    // 1.
    EXPECT_TRUE(config->testFlag(0));
    EXPECT_TRUE(config->testFlag(1));
    EXPECT_EQ(util::getOptionValue(0), 2);
    for (std::int32_t option : {-1, 19, 23, 24, 26, 27, 29, 100}) {
        EXPECT_EQ(util::getOptionValue(option), 2) << option;
        // A write that got through to option 0 would make it read 1 instead of 2.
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
    // The record holds the distance from the default: 8 - 4 = 4, as the stored 0 above read 4.
    EXPECT_EQ(config->getValue(1024), 4);
    util::applyOption(5);
    EXPECT_FLOAT_EQ(util::getBrightnessFactor(), 0.8f);
    util::setOptionValue(5, -10);
    util::applyOption(5);
    // Compared exactly, so even the neighbouring float 1.2f would fail.
    EXPECT_EQ(util::getBrightnessFactor(), 1.1999999f);
    util::setOptionValue(5, 4);
    util::applyOption(5);
    EXPECT_FLOAT_EQ(util::getBrightnessFactor(), 1.0f);
    // Option 9 over value 1025 with its base 5.
    util::setOptionValue(9, 7);
    // Stored as 7 - 5 = 2 and read back as 2 + 5 = 7.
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
    // The word check above leaves bits 18 and 4 open, so the expected values here and in the next
    // line are worked out from the word itself.
    EXPECT_EQ(util::getOptionDefault(12), (word >> 18 & 1) ? 0 : 1);  // bit 17 set
    EXPECT_EQ(util::getOptionDefault(1), (word >> 4 & 1) ? 0 : 1);
    EXPECT_EQ(util::getOptionDefault(18), 0);
    EXPECT_EQ(util::getOptionDefault(22), 1);
    EXPECT_EQ(util::getOptionDefault(28), 1);
}

// The answers of these four are chosen to turn options 18, 22 and 28 round from what they read
// with no functions set.
bool pcPresent() { return true; }
std::uint32_t firstWord() { return 2; }
bool secondOn() { return true; }
std::uint32_t windowed() { return 1; }

TEST_F(GuiOptionTest, PlatformOptionsReadThePlatformAndCannotBeSet) {
    // With no platform functions set the options fall back to fixed answers: 18 and 20 read 0, 22
    // and 28 read 1.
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
    // The manager follows the flag and not the option's value: with bit 11 set option 6 reads 0,
    // yet the font is large.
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
    // The manager is a local of this test, so the global pointer must be cleared before it goes
    // out of scope.
    setGuiManager(nullptr);
}

TEST(GuiOptionNoConfigTest, WithoutTheRecordOptionsReadZeroAndChangeNothing) {
    // A record left behind by an earlier test would make the checks below meaningless, so its
    // absence is asserted first.
    ASSERT_EQ(db::DatabaseConfig::instance(), nullptr);
    EXPECT_EQ(util::getOptionValue(5), 0);
    EXPECT_EQ(util::getOptionDefault(7), 0);
    util::setOptionValue(5, 8);
    util::applyAllOptions();
    // The 8 written above would give 0.8 with a record; without one the factor stays neutral.
    EXPECT_EQ(util::brightnessFromConfig(), 1.0f);
}

}  // namespace
}  // namespace vireo::gui::test
