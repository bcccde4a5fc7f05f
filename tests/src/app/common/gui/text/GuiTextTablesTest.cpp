// The GUI text tables over files written here byte by byte: plain tables and byte-pair packed
// resources, good and damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <app/common/gui/text/GuiTextTables.h>
#include <util/lib_sys/DebugLog.h>

#include "../TextTableWriter.h"

namespace {

using vireo::gui::GuiTxtResManager;
namespace tt = vireo::gui::test;

FixedName N(const char* text) { return FixedName::fromText(text); }

class TextTables : public ::testing::Test {
protected:
    void SetUp() override { vireo::initDebugLog(); }
    GuiTxtResManager manager;
};

TEST_F(TextTables, PlainTablesFindTheirIdsAndTheFirstTableWins) {
    const auto system = tt::plainTable({{"$zeta", "last"}, {"$alpha", "first"}, {"$mid", "middle"}});
    const auto other = tt::plainTable({{"$alpha", "shadowed"}, {"$only", "other"}});
    ASSERT_EQ(0, manager.addTextData(N("system"), system.data(), system.size()));
    ASSERT_EQ(0, manager.addTextData(N("other"), other.data(), other.size()));
    struct Case {
        const char* id;
        const char* text;
    };
    for (const Case& c : {Case{"$alpha", "first"}, Case{"$mid", "middle"}, Case{"$zeta", "last"}, Case{"$only", "other"},
                          Case{"$none", nullptr}, Case{"alpha", nullptr}, Case{"$alph", nullptr}}) {
        const vireo::gui::TextEntry* e = manager.findEntry(c.id);
        if (!c.text) {
            EXPECT_EQ(nullptr, e) << c.id;
        } else {
            ASSERT_NE(nullptr, e) << c.id;
            EXPECT_STREQ(c.text, e->text);
        }
    }
    manager.removeTextData(N("system"));
    ASSERT_NE(nullptr, manager.findEntry("$alpha"));
    EXPECT_STREQ("shadowed", manager.findEntry("$alpha")->text);
}

TEST_F(TextTables, TheMissionTableIsKeptAsACopy) {
    auto mission = tt::plainTable({{"$m1", "go north"}});
    ASSERT_EQ(0, manager.addTextData(N("mission"), mission.data(), mission.size()));
    EXPECT_TRUE(manager.hasMissionCopy());
    std::fill(mission.begin(), mission.end(), 0xEE);  // the loader may release its data
    manager.removeTextData(N("mission"));            // and it stays
    ASSERT_NE(nullptr, manager.findEntry("$m1"));
    EXPECT_STREQ("go north", manager.findEntry("$m1")->text);
    const auto again = tt::plainTable({{"$m2", "other"}});
    EXPECT_EQ(0, manager.addTextData(N("mission"), again.data(), again.size()));
    EXPECT_EQ(1, manager.plainCount());
    EXPECT_EQ(nullptr, manager.findEntry("$m2"));
}

TEST_F(TextTables, PackedResourcesExpandIdsAndTexts) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (int i = 0; i < 300; ++i) {
        char id[48];
        std::snprintf(id, sizeof id, "$text_%05d_long_identifier", i);  // ids past 4,096 bytes
        texts.emplace_back(id, "text number " + std::to_string(i) + " with some words");
    }
    const auto packed = tt::packedResource(texts, 3);
    ASSERT_EQ(0, manager.addTextData(N("packed"), packed.data(), packed.size()));
    for (int i : {0, 1, 150, 298, 299}) {
        char* text = manager.decodeText(texts[i].first.c_str());
        ASSERT_NE(nullptr, text) << i;
        EXPECT_STREQ(texts[i].second.c_str(), text);
        GuiTxtResManager::freeText(text);
    }
    EXPECT_EQ(nullptr, manager.decodeText("$absent"));
    char buffer[64];
    EXPECT_EQ(0, manager.decodeTextInto("$absent", buffer, sizeof buffer));
    // "text number 0 with some words" is 29 characters and two zeros.
    EXPECT_EQ(31, manager.decodeTextInto(texts[0].first.c_str(), buffer, sizeof buffer));
    // Five bytes of a longer text: four characters and a terminator.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(5, manager.decodeTextInto(texts[0].first.c_str(), buffer, 5));
    EXPECT_STREQ("text", buffer);
}

TEST_F(TextTables, ATextRunsOnIntoTheNextBlock) {
    // Block 0 holds the start of the text, block 1 its rest and its closing zeros.
    const auto packed = tt::packedSplitText("$split", "first half|", "second half");
    ASSERT_EQ(0, manager.addTextData(N("split"), packed.data(), packed.size()));
    char* text = manager.decodeText("$split");
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ("first half|second half", text);
    GuiTxtResManager::freeText(text);
}

TEST_F(TextTables, DamagedTablesAreRefused) {
    const auto plain = tt::plainTable({{"$a", "one"}, {"$b", "two"}});
    struct Case {
        const char* name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"count past the data", [&] { auto d = plain; d[0] = 200; return d; }()});
    cases.push_back({"id offset outside", [&] { auto d = plain; d[4] = 0xFF; d[5] = 0xFF; return d; }()});
    cases.push_back({"text without terminator", [&] { auto d = plain; d.resize(d.size() - 2); return d; }()});
    std::vector<std::pair<std::string, std::string>> texts = {{"$a", "alpha"}, {"$b", "beta"}};
    const auto packed = tt::packedResource(texts, 1);
    cases.push_back({"packed header cut", std::vector<std::uint8_t>(packed.begin(), packed.begin() + 18)});
    cases.push_back({"block count past the data", [&] { auto d = packed; d[16] = 0x7F; return d; }()});
    cases.push_back({"id count past the ids", [&] { auto d = packed; d[11] = 9; return d; }()});
    cases.push_back({"self-mapping pair", tt::packedSelfMapping()});
    for (const Case& c : cases) {
        GuiTxtResManager local;
        EXPECT_EQ(-1, local.addTextData(N("bad"), c.data.data(), c.data.size())) << c.name;
        EXPECT_EQ(0, local.plainCount() + local.packedCount()) << c.name;
    }
    // A block of neither form is ignored.
    const std::uint8_t neither[8] = {0, 0, 0, 0, 0, 0, 0, 7};
    EXPECT_EQ(1, manager.addTextData(N("neither"), neither, sizeof neither));
}

TEST_F(TextTables, AnIndexNamingAMissingBlockReadsNothing) {
    std::vector<std::pair<std::string, std::string>> texts = {{"$a", "alpha"}};
    auto packed = tt::packedResource(texts, 1);
    tt::setIndexWord(&packed, 0, 0x05000000);  // block 5 of 1
    ASSERT_EQ(0, manager.addTextData(N("p"), packed.data(), packed.size()));
    EXPECT_EQ(nullptr, manager.decodeText("$a"));
}

}  // namespace

extern "C" int TextTableFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace {

// The fuzz entry over every prefix and single-byte corruption of a plain and a packed file.
TEST(TextTableFuzzSmoke, PrefixesAndCorruptionsStayInTheData) {
    vireo::initDebugLog();
    std::vector<std::pair<std::string, std::string>> texts = {{"$a", "alpha one"}, {"$split", "the text"},
                                                              {"$zeta", "one more line"}};
    for (std::vector<std::uint8_t> file : {tt::plainTable(texts), tt::packedResource(texts, 2),
                                           tt::packedSplitText("$split", "first ", "second")}) {
        file.insert(file.begin(), 0);
        for (std::size_t n = 0; n <= file.size(); ++n) TextTableFuzzEntry(file.data(), n);
        for (std::size_t at = 1; at < file.size(); ++at) {
            for (std::uint8_t value : {0x00, 0x01, 0x7F, 0xF0, 0xFF}) {
                std::vector<std::uint8_t> damaged = file;
                damaged[at] = value;
                TextTableFuzzEntry(damaged.data(), damaged.size());
            }
        }
    }
}

}  // namespace
