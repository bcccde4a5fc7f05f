// The game configuration: default switches from the start-up options and the application's
// state, flags and keyed values, and the saved section "gameconfig".
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/io/ExeConfig.h>
#include <gtest/gtest.h>
#include <util/lib_gf/Config.h>
#include <util/lib_sys/DebugOptions.h>

#include <string>
#include <utility>
#include <vector>

#include "../DbSheetFixture.h"
#include "../MemorySaveCreator.h"

namespace vireo::db::test {
namespace {

class ConfigTest : public DbSheetTest {
protected:
    // Undoes in order what the tests touched: the record, the start-up options, the environment,
    // the debug bit. The tree is detached before it is deleted, or the executable's configuration
    // would be left attached to freed memory.
    void TearDown() override {
        DatabaseConfig::destroyInstance();
        io::getExeConfig().attach(nullptr);
        delete tree_;
        tree_ = nullptr;
        setConfigEnvironment(ConfigEnvironment{});
        setDebugOptionBits(0, 1u << 1, debugFlag1Was_);
        DbSheetTest::TearDown();
    }
    // Start-up options in the executable's section.
    void options(const std::vector<std::pair<const char*, const char*>>& entries) {
        // Each call replaces the tree of the one before, so options from two calls do not add up.
        io::getExeConfig().attach(nullptr);
        delete tree_;
        tree_ = new Gf::ConfigRoot;
        auto* section = new Gf::ConfigElement("tarka.exe");
        for (const auto& e : entries) section->addDetail(new Gf::ConfigDetail(e.first, e.second));
        tree_->addElement(section);
        io::getExeConfig().attach(tree_);
    }
    Gf::ConfigRoot* tree_ = nullptr;
    // Read when the fixture is constructed, before a test body can change the bit; TearDown writes
    // it back.
    bool debugFlag1Was_ = (debugOptionWord(0) & (1u << 1)) != 0;
};

// Bits 0, 2, 3, 4, 5, 7, 9, 13, 14 and 17: the switches with no start-up option, debug bit or
// environment in play.
constexpr std::uint32_t kPlainDefaults = 0x000262BDu;

// Kept at namespace level, since the environment's lambdas and the section registerer capture
// nothing and read or fill these.
std::int32_t gRunMode = 0;
std::uint32_t gAppFlags = 0;
bool gLayout = false;
std::vector<Gf::SaveDataSerializer*> gRegistered;

TEST_F(ConfigTest, DefaultSwitchesFollowTheStartupOptionsAndTheApplication) {
    EXPECT_EQ(DatabaseConfig::computeDefaultFlags(), kPlainDefaults);
    // The words for yes and no are matched in either case. A recognised word sets or clears one
    // bit: "disable_cinema_message" = yes clears bit 4, which is set by default. An unknown word
    // such as "maybe" or an empty value leaves the default.
    struct Case {
        const char* key;
        const char* value;
        std::uint32_t flags;
    } cases[] = {
        {"cam_reverse_x", "off", kPlainDefaults & ~1u},
        {"cam_reverse_x", "NO", kPlainDefaults & ~1u},
        {"cam_reverse_x", "0", kPlainDefaults & ~1u},
        {"cam_reverse_y", "ON", kPlainDefaults | 1u << 1},
        {"disable_cinema_message", "yes", kPlainDefaults & ~(1u << 4)},
        {"disable_cinema_actor", "1", kPlainDefaults & ~(1u << 5)},
        {"gui_big_font", "Yes", kPlainDefaults | 1u << 11},
        {"sns_enable", "maybe", kPlainDefaults},
        {"sns_enable", "On", kPlainDefaults | 1u << 16},
        {"sns_facebook", "YES", kPlainDefaults | 1u << 19},
        {"sns_twitter", "on", kPlainDefaults | 1u << 20},
        {"sns_twitter", "", kPlainDefaults},
    };
    for (const Case& c : cases) {
        options({{c.key, c.value}});
        EXPECT_EQ(DatabaseConfig::computeDefaultFlags(), c.flags) << c.key << " = " << c.value;
    }
    // Back to a section without entries, so that the debug bit alone accounts for the next
    // difference.
    options({});

    setDebugOptionBits(0, 1u << 1, true);
    EXPECT_EQ(DatabaseConfig::computeDefaultFlags(), kPlainDefaults & ~(1u << 7));
    setDebugOptionBits(0, 1u << 1, false);

    ConfigEnvironment environment;
    environment.runMode = [] { return gRunMode; };
    environment.applicationFlags = [] { return gAppFlags; };
    environment.layoutSwitch = [] { return gLayout; };
    setConfigEnvironment(environment);
    // Bit 18 needs run mode 5 together with application flag bit 3: 0x7 lacks the bit, and 0xFF
    // has it but in mode 4.
    for (auto [mode, flags, bit18] :
         {std::tuple{5, 0x8u, true}, std::tuple{5, 0x7u, false}, std::tuple{4, 0xFFu, false}}) {
        gRunMode = mode;
        gAppFlags = flags;
        EXPECT_EQ((DatabaseConfig::computeDefaultFlags() >> 18 & 1u) != 0, bit18) << mode << " " << flags;
    }
    gRunMode = 0;
    gLayout = true;
    EXPECT_EQ(DatabaseConfig::computeDefaultFlags(), kPlainDefaults | 1u << 26);
    gLayout = false;
}

TEST_F(ConfigTest, FlagsValuesAndReset) {
    EXPECT_FALSE(hasDatabaseConfig());
    // Without the record the difficulty reads 1, the same value a new record starts with.
    EXPECT_EQ(getDifficulty(), 1);
    captureReports();
    EXPECT_FALSE(getConfigFlag(0));
    EXPECT_EQ(count(reports(), "without the configuration"), 1u);

    // Set before createInstance, because a new record takes its default flags from the options in
    // force.
    options({{"gui_big_font", "on"}});
    DatabaseConfig::createInstance();
    DatabaseConfig* config = DatabaseConfig::instance();
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(hasDatabaseConfig());
    EXPECT_EQ(config->getFlags(), kPlainDefaults | 1u << 11);
    EXPECT_EQ(config->getDefaultFlags(), config->getFlags());
    EXPECT_EQ(config->getValue(1024), 0);
    EXPECT_EQ(config->getValue(1025), 0);
    EXPECT_EQ(config->getValue(1026), 1);
    EXPECT_EQ(config->getReservedWord(31), 0u);
    EXPECT_TRUE(getConfigFlag(11));
    EXPECT_TRUE(config->testDefaultFlag(11));

    // Changes go to the current flags; bit 5 of the default word stays set.
    config->setFlag(5, false);
    config->setFlag(1, true);
    config->setValue(1024, 3);
    config->setValue(1026, 2);
    EXPECT_FALSE(config->testFlag(5));
    EXPECT_TRUE(config->testFlag(1));
    EXPECT_TRUE(config->testDefaultFlag(5));
    EXPECT_EQ(getDifficulty(), 2);
    config->setValue(1027, 4);
    EXPECT_EQ(config->getValue(1027), 0);
    EXPECT_EQ(reports(), "");  // keys above the last are quietly ignored

    // Keys below 1024 and bits outside 0..31 come from scripts: they read 0 and change nothing.
    const std::uint32_t flags = config->getFlags();
    // The five bad accesses, three writes and two reads, leave one report each. The message
    // expected further up is not counted again, because reports() hands over its text and starts
    // empty.
    config->setValue(1000, 9);
    EXPECT_EQ(config->getValue(1000), 0);
    config->setFlag(40, true);
    config->setFlag(-1, true);
    EXPECT_FALSE(config->testFlag(40));
    EXPECT_EQ(config->getFlags(), flags);
    EXPECT_EQ(count(reports(), "[DatabaseConfig]"), 5u);

    config->resetToDefaults();
    EXPECT_EQ(config->getFlags(), config->getDefaultFlags());
    EXPECT_EQ(config->getValue(1024), 0);
    EXPECT_EQ(getDifficulty(), 1);
}

TEST_F(ConfigTest, SectionRoundTripsAndRegistersOncePerCreator) {
    DatabaseConfig::createInstance();
    DatabaseConfig* config = DatabaseConfig::instance();
    config->setFlag(0, false);
    config->setFlag(31, true);
    config->setValue(1024, -3);
    config->setValue(1025, 70000);
    config->setValue(1026, 0);
    // Word i is made of four bytes of value i, so a word written to the wrong place shows.
    for (std::int32_t i = 0; i < kConfigReservedWords; ++i)
        config->setReservedWord(i, 0x01010101u * std::uint32_t(i));

    std::vector<std::uint8_t> bytes(kConfigSectionSize);
    ASSERT_EQ(config->writeSavedForm(bytes.data(), kConfigSectionSize), kConfigSectionSize);
    // One byte too few gives -1. The layout checked next is the flags at 0, the three keyed values
    // at 4, 8 and 12, then the reserved words from 16, each four bytes with the high byte first.
    EXPECT_EQ(config->writeSavedForm(bytes.data(), kConfigSectionSize - 1), -1);
    EXPECT_EQ(bytes[0], 0x80);  // flags big-endian: bit 31 set, bit 0 clear
    EXPECT_EQ(bytes[3], 0xBC);
    EXPECT_EQ(bytes[4], 0xFF);   // -3
    EXPECT_EQ(bytes[11], 0x70);  // 70000 = 0x11170
    EXPECT_EQ(bytes[16 + 4 * 31], 31);

    // Through a save image: both the section name and the bytes come back; the defaults stay.
    MemoryCreator creator;
    gRegistered.clear();
    config->registerSection();  // nowhere yet
    // Collects what registerSection hands out. The call before this had nowhere to go, so two
    // entries are expected from three calls.
    setSectionRegisterer([](Gf::SaveDataSerializer* s) { gRegistered.push_back(s); });
    config->registerSection();
    config->registerSection();
    setSectionRegisterer(nullptr);
    ASSERT_EQ(gRegistered.size(), 2u);
    ASSERT_TRUE(creator.registerSerializer(gRegistered[0]));
    ASSERT_TRUE(creator.registerSerializer(gRegistered[1]));  // the same section once
    std::int32_t sections = 0;
    // Counts through a pointer, as a local struct cannot use the automatic variables of the
    // function around it.
    struct Counter : Gf::SaveDataCreator::IWalker {
        std::int32_t* n;
        explicit Counter(std::int32_t* count) : n(count) {}
        void visit(Gf::SaveDataSerializer*) override { ++*n; }
    } counter(&sections);
    creator.walk(&counter);
    EXPECT_EQ(sections, 1);
    ASSERT_EQ(creator.save(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(creator.disk.data())), "gameconfig");

    const std::uint32_t defaults = config->getDefaultFlags();
    // The live state is wiped first, so equality after loading can come from the image alone.
    config->resetToDefaults();
    for (std::int32_t i = 0; i < kConfigReservedWords; ++i) config->setReservedWord(i, 0);
    ASSERT_EQ(creator.load(), 1);
    std::vector<std::uint8_t> again(kConfigSectionSize);
    config->writeSavedForm(again.data(), kConfigSectionSize);
    EXPECT_EQ(again, bytes);
    EXPECT_EQ(config->getDefaultFlags(), defaults);
    // The creator is a local while the record lives until TearDown, so the tie is cut here.
    creator.unregisterSerializer(config);

    captureReports();
    // A section one byte short is refused with a report.
    EXPECT_FALSE(config->readSavedForm(bytes.data(), kConfigSectionSize - 1));
    EXPECT_EQ(count(reports(), "not read"), 1u);
}

}  // namespace
}  // namespace vireo::db::test
