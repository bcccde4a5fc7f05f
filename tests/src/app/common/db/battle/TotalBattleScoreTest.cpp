// The total battle score: one entry per battle, the oldest dropped at twenty, the saved
// section's bytes and a reader that takes only the entries a section holds.
#include <app/common/db/battle/DatabaseTotalBattleScore.h>
#include <gtest/gtest.h>

#include <string>

#include <cstdint>
#include <vector>

#include "TotalScoreWriter.h"

namespace vireo::db::test {
namespace {

// Gives each test a cleared DatabaseTotalBattleScore and checks it from three sides: adding
// scores, writing the saved section and reading one back. The free functions and score_ work on
// the same instance, so either may be used to change or inspect it. A section is the total, the
// count and then one pair of battle id and score per entry, all 32-bit and big-endian. The tests
// compare that layout with bytes written by hand, with the output of section() and with the output
// of the text writer.
class TotalBattleScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        DatabaseTotalBattleScore::createInstance();
        score_ = DatabaseTotalBattleScore::instance();
        score_->clear();
    }
    void TearDown() override { DatabaseTotalBattleScore::destroyInstance(); }

    // The count in the header and the number of pairs are separate, so a section can claim more
    // than it holds: section(777, 1000, 4) is 8 + 4 * 8 = 40 bytes long. Pair k is battle 100 + k
    // with score k + 1.
    std::vector<std::uint8_t> section(std::int32_t total, std::int32_t count, std::int32_t entries) {
        std::vector<std::uint8_t> b;
        // Shifts by 24, 16, 8 and 0 put the highest byte first. Negative numbers arrive in two's
        // complement, so -3 is written as FF FF FF FD.
        auto put = [&b](std::uint32_t v) {
            for (int s = 24; s >= 0; s -= 8) b.push_back(std::uint8_t(v >> s));
        };
        put(std::uint32_t(total));
        put(std::uint32_t(count));
        for (std::int32_t k = 0; k < entries; ++k) {
            put(std::uint32_t(100 + k));
            put(std::uint32_t(k + 1));
        }
        return b;
    }
    DatabaseTotalBattleScore* score_ = nullptr;
};

TEST_F(TotalBattleScoreTest, OneEntryPerBattleNewestLastAndTheOldestDroppedAtTwenty) {
    EXPECT_EQ(addTotalBattleScore(5, 100), 100);
    EXPECT_EQ(addTotalBattleScore(6, 40), 140);
    // A second score for battle 5 replaces the first, 140 - 100 + 70 = 110, and moves the battle
    // to the end.
    EXPECT_EQ(addTotalBattleScore(5, 70), 110);
    ASSERT_EQ(score_->count(), 2);
    EXPECT_EQ(score_->entry(0).battleId, 6);
    EXPECT_EQ(score_->entry(1).battleId, 5);
    EXPECT_EQ(score_->entry(1).score, 70);

    score_->clear();
    std::int32_t sum = 0;
    // Only the last returned total is kept. The twenty-first entry pushes out battle 1 and its
    // score, so the total is 231 - 1.
    for (std::int32_t id = 1; id <= 21; ++id) sum = score_->addScore(id, id);
    EXPECT_EQ(score_->count(), 20);
    EXPECT_EQ(score_->entry(0).battleId, 2);
    EXPECT_EQ(score_->entry(19).battleId, 21);
    EXPECT_EQ(sum, 230);  // 2 + ... + 21

    resetTotalBattleScore();
    EXPECT_EQ(score_->count(), 0);
    EXPECT_EQ(score_->total(), 0);
}

TEST_F(TotalBattleScoreTest, TheSectionIsTheTotalTheCountAndThePairsBigEndian) {
    score_->addScore(0x01020304, 7);
    score_->addScore(9, -2);
    std::uint8_t out[DatabaseTotalBattleScore::kSectionSize] = {};
    // Eight header bytes and two pairs of eight.
    ASSERT_EQ(score_->writeSavedForm(out), 24);
    const std::uint8_t expected[24] = {0, 0, 0, 5, 0, 0, 0, 2, 1, 2, 3, 4, 0, 0, 0, 7,
                                       0, 0, 0, 9, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 24), std::vector<std::uint8_t>(expected, expected + 24));
    FixedName name;
    score_->getName(&name);
    EXPECT_STREQ(name.c_str(), "db_totalbtscore");
    // The same size as a full section: 8 + 20 * 8.
    EXPECT_EQ(score_->getSizeEstimate(), 168);
    EXPECT_EQ(score_->getVersion(), 1u);
    EXPECT_EQ(score_->getRevision(), 1u);
    EXPECT_EQ(score_->isWorldState(), 0);

    score_->clear();
    // The bytes in out are the test's own, so they outlast the clear and can refill the table.
    score_->readSavedForm(out, 24);
    EXPECT_EQ(score_->count(), 2);
    EXPECT_EQ(score_->total(), 5);
    EXPECT_EQ(score_->entry(1).score, -2);
    score_->clear();
    EXPECT_EQ(score_->writeSavedForm(out), 8);
}

TEST_F(TotalBattleScoreTest, TheReaderKeepsTwentyAndOnlyWhatTheSectionHolds) {
    // kept is the smallest of the count, twenty and the pairs present, with a negative count taken
    // as zero.
    const struct Case {
        std::int32_t count, entries;
        std::int32_t kept;
    } cases[] = {
        {0, 0, 0},
        {25, 25, 20},    // entries past twenty dropped
        {-3, 0, 0},      // a negative count would write before the table
        {1000, 4, 4},    // a count past the section's bytes
        {3, 3, 3},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = section(777, c.count, c.entries);
        score_->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
        EXPECT_EQ(score_->count(), c.kept) << c.count;
        // The pairs do not add up to 777 (three of them give 6), which shows that the reader does
        // not recompute the total.
        EXPECT_EQ(score_->total(), 777) << "the stored total is kept";
        for (std::int32_t k = 0; k < c.kept; ++k) EXPECT_EQ(score_->entry(k).battleId, 100 + k);
    }
    // After the negative count, the next battle is the only entry.
    std::vector<std::uint8_t> bytes = section(0, -3, 0);
    score_->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
    EXPECT_EQ(score_->addScore(4, 12), 12);
    EXPECT_EQ(score_->count(), 1);
}

TEST_F(TotalBattleScoreTest, SectionsFromTheWriterLoadAndTheWriterRefusesBadTexts) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    // The comment and the blank line are skipped; the total is 1200 + 860 - 10 = 2050.
    ASSERT_TRUE(pack::buildTotalScoreSection("# demo\nbattle 101 1200\nbattle 104 860\n\nbattle 102 -10\n", &bytes,
                                             &error))
        << error;
    EXPECT_EQ(pack::checkTotalScoreSection(bytes.data(), bytes.size()), nullptr);
    score_->readSavedForm(bytes.data(), std::int32_t(bytes.size()));
    EXPECT_EQ(score_->count(), 3);
    EXPECT_EQ(score_->total(), 2050);
    EXPECT_EQ(score_->entry(2).score, -10);
    std::uint8_t back[DatabaseTotalBattleScore::kSectionSize];
    ASSERT_EQ(score_->writeSavedForm(back), std::int32_t(bytes.size()));
    // Ties the two writers together: a section built from text must come back from the game's
    // writer byte for byte.
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + bytes.size()), bytes);

    std::string twentyOne;
    for (int i = 0; i < 21; ++i) twentyOne += "battle " + std::to_string(i) + " 1\n";
    // In order: a value too few, a value too many, another keyword, a score beyond 32 bits, a
    // battle named twice and one entry more than twenty.
    const char* refused[] = {"battle 1\n", "battle 1 2 3\n", "score 1 2\n", "battle 1 5000000000\n",
                             "battle 7 1\nbattle 7 2\n", twentyOne.c_str()};
    for (const char* text : refused) EXPECT_FALSE(pack::buildTotalScoreSection(text, &bytes, &error)) << text;

    // The check returns null for a good section and a non-null result for a bad one. This header
    // claims three pairs with two present.
    const std::vector<std::uint8_t> lying = section(0, 3, 2);
    EXPECT_NE(pack::checkTotalScoreSection(lying.data(), lying.size()), nullptr);
    // Here count and bytes agree, yet the section is refused for its size, while the reader would
    // load it and drop the last pair.
    const std::vector<std::uint8_t> many = section(0, 21, 21);
    EXPECT_NE(pack::checkTotalScoreSection(many.data(), many.size()), nullptr);
}

}  // namespace
}  // namespace vireo::db::test
