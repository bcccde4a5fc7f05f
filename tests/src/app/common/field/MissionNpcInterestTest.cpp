// The map interest points of the mission NPC manager: the merge of two sorted name lists, the
// slots the points reference, and a row whose slot index lies past the slots.
#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <gtest/gtest.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvqWriter.h"
#include "MissionNpcWorldDouble.h"

namespace vireo::field::ai {
namespace {

using Row = std::array<std::uint8_t, 64>;

// Descending by sort key, as the map's interest list keeps them.
std::vector<FixedName> sorted(std::vector<std::string> names) {
    std::vector<FixedName> out;
    for (const std::string& n : names) out.push_back(FixedName::fromText(n.c_str()));
    std::sort(out.begin(), out.end(), [](const FixedName& a, const FixedName& b) {
        const auto ka = FixedName::toSortKey(a), kb = FixedName::toSortKey(b);
        return ka.high != kb.high ? ka.high > kb.high : ka.low > kb.low;
    });
    return out;
}

class MissionNpcInterestTest : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        tables_ = std::make_unique<scene::SceneNpcTables>();
        manager_ = std::make_unique<MissionNpcManager>();
        manager_->attach(tables_.get(), &world_);
        for (std::string n : {"a", "b", "c", "d", "far"}) addRow(n, std::uint32_t(n[0] - 'a'));
        capture_.Clear();
    }
    void TearDown() override { setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_); }
    // An interest row whose slot index (the low 16 bits of word 1) is slot; the high bits
    // of that word are set, as they belong to no slot.
    void addRow(const std::string& name, std::uint32_t slot) {
        Row& r = rows_[name];
        r.fill(0);
        const std::uint32_t w = 0xA5A50000u | slot;
        for (int b = 0; b < 4; ++b) r[1 * 4 + b] = std::uint8_t(w >> (8 * b));
        world_.interestRows[name] = r.data();
    }
    void apply(const std::vector<FixedName>& previous, const std::vector<FixedName>& next) {
        manager_->applyInterestNames(previous.data(), std::int32_t(previous.size()), next.data(),
                                     std::int32_t(next.size()));
    }
    std::vector<std::string> used() const {
        std::vector<std::string> out;
        for (const NpcInterest* n = manager_->usedInterests().head; n != nullptr; n = n->next)
            out.push_back(n->name.c_str());
        std::sort(out.begin(), out.end());
        return out;
    }

    bool logWasOn_ = false;
    plat::os::testing::DebugOutputCapture capture_;
    test::MissionNpcWorld world_;
    std::map<std::string, Row> rows_;
    std::unique_ptr<scene::SceneNpcTables> tables_;
    std::unique_ptr<MissionNpcManager> manager_;
};

TEST_F(MissionNpcInterestTest, MergeAddsNewNamesAndRemovesGoneOnes) {
    apply({}, sorted({"a", "b", "c"}));
    EXPECT_EQ(used(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(world_.slotUses[0] + world_.slotUses[1] + world_.slotUses[2], 3);
    world_.interestPosts.clear();

    apply(sorted({"a", "b", "c"}), sorted({"a", "b", "c"}));  // identical: nothing
    EXPECT_TRUE(world_.interestPosts.empty());

    apply(sorted({"a", "b", "c"}), sorted({"b", "c", "d", "nope"}));  // "nope" has no row
    std::vector<std::string> posts = world_.interestPosts;
    std::sort(posts.begin(), posts.end());
    EXPECT_EQ(posts, (std::vector<std::string>{"+d", "-a"}));
    EXPECT_EQ(used(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(world_.slotUses[0], 0);
    EXPECT_EQ(world_.slotUses[3], 1);
    EXPECT_EQ(manager_->freeInterests(), MissionNpcManager::kInterestNodes - 3);
}

TEST_F(MissionNpcInterestTest, AListEndsAtItsFirstEmptyName) {
    std::vector<FixedName> next = sorted({"d", "c"});
    next.insert(next.begin() + 1, FixedName{});
    apply({}, next);
    EXPECT_EQ(used(), (std::vector<std::string>{"d"}));
}

TEST_F(MissionNpcInterestTest, SlotIndexPastTheSlotsIsReportedAndRegisteredWithoutASlot) {
    addRow("wide", 70);
    apply({}, sorted({"wide"}));
    EXPECT_NE(capture_.Text().find("wide"), std::string::npos);
    ASSERT_EQ(used(), (std::vector<std::string>{"wide"}));
    EXPECT_EQ(manager_->usedInterests().head->slot, -1);
    EXPECT_TRUE(world_.slotUses.empty());
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"+wide"}));
    apply(sorted({"wide"}), {});
    EXPECT_TRUE(world_.slotUses.empty());  // no slot to release
    EXPECT_EQ(world_.interestPosts.back(), "-wide");
    EXPECT_EQ(manager_->freeInterests(), MissionNpcManager::kInterestNodes);
}

// A loaded row of one word holds no slot word: the point stands without a slot, reported, and
// nothing past the row is read.
TEST_F(MissionNpcInterestTest, ALoadedRowTooShortForItsSlotWordStandsWithoutASlot) {
    ds::DatasheetManager::createInstance();
    pack::KvqSheet sheet;
    std::string error;
    ASSERT_TRUE(pack::parseKvqText("sheet t_inte\nversion 1\nfield sName\nrow shortrow shortrow\n", &sheet, &error))
        << error;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(pack::buildKvq(sheet, false, &bytes, &error)) << error;
    auto* package = new std::uint8_t[bytes.size()];
    std::memcpy(package, bytes.data(), bytes.size());
    ds::DatasheetManager* m = ds::DatasheetManager::instance();
    ASSERT_EQ(0, m->addSheet(FixedName::fromText("t_inte"), FixedName{}, package, std::uint32_t(bytes.size()),
                             {1, 12, nullptr, nullptr, 0}, false));
    world_.interestRows["shortrow"] = m->find(FixedName::fromText("t_inte"))->findRecord(FixedName::fromText("shortrow"));
    ASSERT_NE(world_.interestRows["shortrow"], nullptr);
    apply({}, sorted({"shortrow"}));
    EXPECT_NE(capture_.Text().find("NpcInterest row short [shortrow]"), std::string::npos) << capture_.Text();
    ASSERT_EQ(used(), (std::vector<std::string>{"shortrow"}));
    EXPECT_EQ(manager_->usedInterests().head->slot, -1);
    EXPECT_TRUE(world_.slotUses.empty());
    apply(sorted({"shortrow"}), {});
    world_.interestRows.erase("shortrow");
    ds::DatasheetManager::destroyInstance();
}

TEST_F(MissionNpcInterestTest, ResetReturnsEveryNode) {
    apply({}, sorted({"a", "b"}));
    manager_->resetPopulation();
    EXPECT_TRUE(used().empty());
    EXPECT_EQ(world_.slotUses[0] + world_.slotUses[1], 0);
    EXPECT_EQ(manager_->freeInterests(), MissionNpcManager::kInterestNodes);
}

TEST_F(MissionNpcInterestTest, NpcPointsTakeTheOwnersNameAndItsSecondKey) {
    const FixedName owner = FixedName::fromText("en_npc_1002");
    manager_->setNpcInterestPoint(owner, false, FixedName::fromText("a"));
    manager_->setNpcInterestPoint(owner, true, FixedName::fromText("b"));
    EXPECT_EQ(world_.interestPosts,
              (std::vector<std::string>{"-en_npc_1002", "+en_npc_1002", "-en_npc_1002a", "+en_npc_1002a"}));
    world_.interestPosts.clear();
    // A missing row is reported and still registered; an empty name only removes.
    manager_->setNpcInterestPoint(owner, false, FixedName::fromText("nope"));
    EXPECT_NE(capture_.Text().find("興味ポイント名がないですよ <nope>"), std::string::npos);
    manager_->setNpcInterestPoint(owner, true, FixedName{});
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-en_npc_1002", "+en_npc_1002?", "-en_npc_1002a"}));
    // A 15-character owner keeps two distinct keys.
    const FixedName full = FixedName::fromText("abcdefghijklmno");
    EXPECT_STREQ("abcdefghijklmna", MissionNpcManager::interestKey(full, true).c_str());
    EXPECT_FALSE(MissionNpcManager::interestKey(full, true) == MissionNpcManager::interestKey(full, false));
}

// An NPC leaving its entry gives up the entry's name: the interest points registered under it
// (and its second key) go with it, and its next entry's AI registers its own again.
TEST_F(MissionNpcInterestTest, LeavingItsEntryRemovesTheNpcsInterestPoints) {
    MissionNpc npc;
    npc.instance = FixedName::fromText("en_npc_0001");
    npc.init(0);
    npc.objectName = FixedName::fromText("en_npc_1008");
    npc.setInterestPoint(world_, false, FixedName::fromText("a"));
    npc.goal.bindInterest = FixedName::fromText("a");
    world_.interestPosts.clear();
    npc.unbindEntry(world_);
    EXPECT_EQ(world_.interestPosts, (std::vector<std::string>{"-en_npc_1008", "-en_npc_1008a"}));
    EXPECT_TRUE(npc.goal.bindInterest.isEmpty());
    EXPECT_STREQ("en_npc_0001", npc.objectName.c_str());
}

}  // namespace
}  // namespace vireo::field::ai
