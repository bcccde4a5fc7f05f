// Action effect tables: registration from table bytes written by the tools' writer, the
// refusals (no items, a count running past the source), removal by four-character name and
// the lookup of "TTTT_key" names.
#include <gtest/gtest.h>

#include <app/common/effect/ActionEffectData.h>
#include <app/common/effect/EffectManager.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <writers/ActionEffectTableWriter.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace fx = vireo::effect;

// Encodes the items with the tools' own writer, so the tests read what the writer really produces
// instead of hand-made bytes. It returns a value, so it can only use EXPECT: a writer failure is
// recorded along with its reason, and the test goes on with whatever bytes there are.
std::vector<std::uint8_t> table(const std::vector<acteffect::Item>& items, std::uint32_t word0 = 7,
                                std::uint32_t word2 = 9) {
    std::vector<std::uint8_t> out;
    std::string why;
    EXPECT_TRUE(acteffect::writeActionEffectTable(items, word0, word2, &out, &why)) << why;
    return out;
}

// Looks for the text anywhere in any row of the on-screen messages. The fixture clears the rows
// before each test, so a hit comes from that test's own calls.
bool reported(const std::string& text) {
    vireo::ScreenMessage m{};
    for (std::int32_t row = 0; row < vireo::screenMessageRowCount(); ++row)
        if (vireo::getScreenMessage(row, &m) && std::string(m.text).find(text) != std::string::npos) return true;
    return false;
}

// The functions under test take no manager argument, so they work on the one this fixture keeps
// alive. Resetting it between tests is what keeps tables from leaking from one test into the next.
class ActionEffectDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::initDebugLog();
        vireo::testing::clearScreenMessages();
        manager_ = std::make_unique<fx::EffectManager>();
    }
    void TearDown() override {
        manager_.reset();  // frees the tables still registered
        vireo::testing::clearScreenMessages();
    }
    static FixedName n(const char* text) { return FixedName::fromText(text); }
    std::unique_ptr<fx::EffectManager> manager_;
};

TEST_F(ActionEffectDataTest, ATableIsFoundByItsFourCharacterNameAndTheKeyAfterTheSeparator) {
    const auto bytes = table({{"slash", "fx_slash", 4}, {"guard", "fx_guard", 11}});
    // Registered as "ev01table" but looked up as "ev01...": the characters after the fourth play
    // no part in the match.
    ASSERT_TRUE(fx::addActionEffectData(n("ev01table"), bytes.data(), bytes.size()));
    struct Case {
        const char* name;
        bool found;
        const char* resource;
        std::int32_t leaf;
    } const cases[] = {
        {"ev01_slash", true, "fx_slash", 4}, {"ev01xguard", true, "fx_guard", 11},
        {"ev01_slas", false, nullptr, -1},   {"ev02_slash", false, nullptr, -1},
        {"ev01", false, nullptr, -1},
    };
    // In "ev01xguard" the fifth character is skipped whatever it is, so the key is "guard".
    // "ev01_slas" shows that a key must match in full, and "ev01" has no key at all.
    for (const Case& c : cases) {
        // Both outputs start with marker values, so a miss also proves that the lookup left them
        // alone.
        FixedName resource = n("untouched");
        std::int32_t leaf = -1;
        EXPECT_EQ(fx::findActionEffect(n(c.name), &resource, &leaf), c.found) << c.name;
        EXPECT_EQ(std::string(resource.c_str()), c.found ? c.resource : "untouched") << c.name;
        EXPECT_EQ(leaf, c.leaf) << c.name;
    }
}

TEST_F(ActionEffectDataTest, NoItemsOrACountRunningPastTheSourceRegistersNothing) {
    const auto empty = table({});
    EXPECT_FALSE(fx::addActionEffectData(n("ev01"), empty.data(), empty.size()));
    EXPECT_FALSE(reported("ev01")) << "an empty table is refused quietly";
    auto bytes = table({{"slash", "fx_slash", 4}, {"guard", "fx_guard", 11}});
    // Claims three items but holds two.
    bytes[4] = 3;
    EXPECT_FALSE(fx::addActionEffectData(n("ev02"), bytes.data(), bytes.size()));
    EXPECT_TRUE(reported("ev02"));
    // With the true count back in place, the next refusal can only come from the length.
    bytes[4] = 2;
    EXPECT_FALSE(fx::addActionEffectData(n("ev03"), bytes.data(), bytes.size() - 1)) << "one byte short";
    // The length is checked before the header's fields are of any use, even though the buffer
    // itself is longer.
    EXPECT_FALSE(fx::addActionEffectData(n("ev04"), bytes.data(), 15)) << "no whole header";
    EXPECT_FALSE(fx::addActionEffectData(n("ev05"), nullptr, 0));
    EXPECT_EQ(fx::countActionEffectData(), 0);
    // The same bytes at their full length are accepted, so the refusals above were not caused by
    // the items.
    EXPECT_TRUE(fx::addActionEffectData(n("ev06"), bytes.data(), bytes.size()));
    EXPECT_EQ(fx::countActionEffectData(), 1);
}

TEST_F(ActionEffectDataTest, RemovingBySevenCharactersRemovesEveryTableSharingTheFirstFour) {
    const auto a = table({{"one", "fx_a", 1}});
    const auto b = table({{"two", "fx_b", 2}});
    ASSERT_TRUE(fx::addActionEffectData(n("ev01aaa"), a.data(), a.size()));
    ASSERT_TRUE(fx::addActionEffectData(n("ev02"), b.data(), b.size()));
    ASSERT_TRUE(fx::addActionEffectData(n("ev01bbb"), b.data(), b.size()));
    EXPECT_EQ(fx::countActionEffectData(), 3);
    // No table was registered under this exact name. It shares "ev01" with two of the three
    // tables, so one is left.
    fx::removeActionEffectData(n("ev01zzz"));
    EXPECT_EQ(fx::countActionEffectData(), 1);
    std::int32_t leaf = -1;
    // The resource output may be null when the caller wants only the leaf.
    EXPECT_FALSE(fx::findActionEffect(n("ev01_one"), nullptr, &leaf));
    EXPECT_TRUE(fx::findActionEffect(n("ev02_two"), nullptr, &leaf));
    EXPECT_EQ(leaf, 2);
}

TEST_F(ActionEffectDataTest, OnlyTheFirstTableOfANameIsSearched) {
    const auto a = table({{"one", "fx_a", 1}});
    const auto b = table({{"two", "fx_b", 2}});
    ASSERT_TRUE(fx::addActionEffectData(n("ev01"), a.data(), a.size()));
    ASSERT_TRUE(fx::addActionEffectData(n("ev01"), b.data(), b.size()));
    std::int32_t leaf = -1;
    // The second "ev01" table was accepted and does hold "two", but the search ends at the first
    // table of that name even when the key is missing there.
    EXPECT_FALSE(fx::findActionEffect(n("ev01_two"), nullptr, &leaf));
    EXPECT_TRUE(fx::findActionEffect(n("ev01_one"), nullptr, &leaf));
}

// A plain TEST without the fixture, so no manager exists while it runs.
TEST(ActionEffectDataAbsentTest, WithoutAManagerNothingIsRegisteredOrFound) {
    ASSERT_EQ(fx::EffectManager::getInstance(), nullptr);
    std::vector<std::uint8_t> bytes;
    std::string why;
    // Writing needs no manager. The ASSERT makes sure the refusal below is not due to bad bytes.
    ASSERT_TRUE(acteffect::writeActionEffectTable({{"one", "fx_a", 1}}, 0, 0, &bytes, &why));
    EXPECT_FALSE(fx::addActionEffectData(FixedName::fromText("ev01"), bytes.data(), bytes.size()));
    std::int32_t leaf = -1;
    EXPECT_FALSE(fx::findActionEffect(FixedName::fromText("ev01_one"), nullptr, &leaf));
    EXPECT_EQ(leaf, -1);
}

}  // namespace
