// The mob budget of the can-activate test and the group conversations of mob NPCs.
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/ai/FieldAiUtility.h>
#include <app/common/field/ai/GroupFactor.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <gtest/gtest.h>

#include <vector>

namespace vireo::field::ai {
namespace {

// A hidden mob needs a free place under both limits: 4 of 5 passes with target 8 but not with
// target 4. A shown mob keeps its place unless the limit is strict. Then it may sit exactly on the
// limit (5 of 5 with target 8) but not above the target (5 with target 4), and a budget of 0
// refuses it.
TEST(MobNpcBudgetTest, ActiveCountAgainstBudgetAndTarget) {
    struct Case {
        std::int32_t active, budget, target;
        bool shown, strict, allowed;
    } cases[] = {
        {5, 5, 8, false, false, false}, {5, 5, 8, true, false, true},  {5, 5, 8, true, true, true},
        {5, 5, 4, true, true, false},   {5, 5, 4, true, false, true},  {4, 5, 8, false, false, true},
        {4, 5, 4, false, false, false}, {0, 0, 8, false, false, false}, {0, 0, 8, true, true, false},
        {4, 5, 8, false, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissionNpcManager::mobBudgetAllows(c.active, c.budget, c.target, c.shown, c.strict), c.allowed)
            << c.active << " " << c.budget << " " << c.target << " shown " << c.shown << " strict " << c.strict;
}

TEST(MobNpcBudgetTest, BlockedNpcsNeverActivate) {
    MissionNpcManager manager;  // no budget yet: a shown mob keeps its place, a hidden one waits
    EXPECT_TRUE(manager.mobMayActivate(true));
    EXPECT_FALSE(manager.mobMayActivate(false));
    // With no budget set, the strict limit takes away even the place a shown mob would otherwise
    // keep.
    manager.setStrictMobLimit(true);
    EXPECT_FALSE(manager.mobMayActivate(true));
    manager.setStrictMobLimit(false);
    // The block outranks the rule for shown mobs. It is global, so it is lifted again below, and
    // the last check shows that the refusal came from the block alone.
    setNpcBlock(1);
    EXPECT_FALSE(manager.mobMayActivate(true));
    setNpcBlock(0);
    EXPECT_TRUE(manager.mobMayActivate(true));
}

// The test is not symmetric: an NPC with 0x10000 accepts 0x8000, but one with 0x8000 refuses
// 0x10000. With several bits set, one decides and the rest are not consulted: 0x8402 refuses a
// candidate with 0x2, although 0x2 alone would accept it. An NPC with no bits accepts everyone.
TEST(GroupClassTest, FirstBitOfTheNpcDecides) {
    struct Case {
        std::uint32_t own, candidate;
        bool ok;
    } cases[] = {
        {0x400, 0x20000, true},   {0x400, 0x800, true},    {0x400, 0x8000, false}, {0x20000, 0x400, true},
        {0x8000, 0x8000, true},   {0x8000, 0x10000, false}, {0x10000, 0x8000, true}, {0x10000, 0x10000, true},
        {0x10000, 0x2, false},    {0x2, 0x2, true},         {0x2, 0x2000, false},   {0x2000, 0x2000, true},
        {0x2000, 0x0, false},     {0x0, 0x0, true},         {0x0, 0xffffffff, true}, {0x8402, 0x2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isGroupClassCompatible(c.own, c.candidate), c.ok) << std::hex << c.own << " " << c.candidate;
}

// The two group factors are global, so they are reset before and after each test. A group left
// over from another test would otherwise occupy a factor or claim a candidate.
class GroupConversationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (std::int32_t i = 0; i < 2; ++i) groupFactor(i) = GroupFactor{};
    }
    void TearDown() override { SetUp(); }
    static GroupCandidate at(std::int32_t handle, float x) {
        GroupCandidate c;
        c.handle = handle;
        // A slot other than 0 makes the candidate count as bound. Together with mayActivate this
        // gives one that can join, and tests then spoil single fields.
        c.slot = 1;
        c.mayActivate = true;
        c.position[0] = x;
        return c;
    }
    const float origin_[3] = {};
};

// The limit itself is outside: 14.9 joins, while 15.0 and 15.1 do not. Asking for three members is
// an upper bound, so one is enough to start.
TEST_F(GroupConversationTest, OnlyCandidatesWithinFifteenJoin) {
    std::vector<GroupCandidate> c = {at(11, 14.9f), at(12, 15.1f), at(13, 15.0f)};
    GroupFactor* f = startGroupConversation(10, 0, origin_, c.data(), std::int32_t(c.size()), 3);
    ASSERT_EQ(f, &groupFactor(0));
    EXPECT_TRUE(f->inUse);
    EXPECT_EQ(f->leader, 10);
    EXPECT_EQ(f->members[0], 11);
    EXPECT_EQ(f->members[1], -1);  // drew three, found one
    EXPECT_EQ(f->members[2], -1);
}

// The first group takes factor 0 with leader 20 and members 21 and 22. Of the seven candidates
// offered to leader 30, which include 30 itself, only 31 joins: it is bound, willing, in no other
// group and has the class bit 0x2.
TEST_F(GroupConversationTest, CandidatesOfTheOtherFactorUnboundOrRefusingAreLeftOut) {
    std::vector<GroupCandidate> first = {at(21, 1.0f), at(22, 2.0f)};
    ASSERT_EQ(startGroupConversation(20, 0, origin_, first.data(), 2, 2), &groupFactor(0));
    std::vector<GroupCandidate> c = {at(20, 1.0f), at(22, 1.0f), at(31, 1.0f), at(32, 1.0f), at(33, 1.0f),
                                     at(34, 1.0f), at(30, 1.0f)};
    c[3].slot = 0;
    c[4].mayActivate = false;
    c[5].classWord = 0x8000;  // this NPC has 0x2: needs 2
    c[2].classWord = 0x2;
    GroupFactor* f = startGroupConversation(30, 0x2, origin_, c.data(), std::int32_t(c.size()), 3);
    ASSERT_EQ(f, &groupFactor(1));
    EXPECT_EQ(f->members[0], 31);
    EXPECT_EQ(f->members[1], -1);
    // Both in use: nothing starts.
    EXPECT_EQ(startGroupConversation(40, 0, origin_, first.data(), 2, 1), nullptr);
    // Frees both factors at once, after which the same request that was just refused succeeds.
    clearGroupFactors();
    EXPECT_NE(startGroupConversation(40, 0, origin_, first.data(), 2, 1), nullptr);
}

// A factor is taken only once somebody can join, so a failed start does not use up one of the two.
// A null list is accepted with a count of 0.
TEST_F(GroupConversationTest, NoCandidateLeavesTheFactorFree) {
    std::vector<GroupCandidate> c = {at(11, 20.0f)};
    EXPECT_EQ(startGroupConversation(10, 0, origin_, c.data(), 1, 1), nullptr);
    EXPECT_FALSE(groupFactor(0).inUse);
    EXPECT_EQ(startGroupConversation(10, 0, origin_, nullptr, 0, 1), nullptr);
}

// Both kinds of action carry flag bit 3, which is the member's whole flag word of 8. The leader
// adds bits 14 and 21, for 0x204008 in all, and faces member 9, the first slot, even though 11
// asked before it.
TEST(GroupActionTest, MembersWalkToTheLeaderAndTheLeaderTurnsToTheFirstMember) {
    GroupFactor f;
    f.inUse = true;
    f.leader = 7;
    f.members[0] = 9;
    f.members[1] = 11;
    GroupAction a;
    ASSERT_TRUE(groupActionFor(f, 11, &a));
    EXPECT_EQ(a.action, 10);
    EXPECT_EQ(a.towards, 7);
    EXPECT_FLOAT_EQ(a.value, 1.0f);
    EXPECT_EQ(a.flags, 8u);
    ASSERT_TRUE(groupActionFor(f, 7, &a));
    EXPECT_EQ(a.action, 18);
    EXPECT_EQ(a.towards, 9);
    EXPECT_FLOAT_EQ(a.value, 6.0f);
    EXPECT_EQ(a.flags, (1u << 3) | (1u << 14) | (1u << 21));
    EXPECT_EQ(GroupAction::kPriority, 12);
    EXPECT_FALSE(groupActionFor(f, 5, &a));   // not in the conversation
    EXPECT_FALSE(groupActionFor(f, -1, &a));  // an empty member slot is nobody
    // The ids are still in the factor, so this refusal rests on inUse alone.
    f.inUse = false;
    EXPECT_FALSE(groupActionFor(f, 11, &a));
    // The AI has no action layer yet: the request is refused.
    FieldAi ai(FixedName::fromText("npc"));
    const float at[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(ai.requestAction(a.action, at, a.value, a.flags, GroupAction::kPriority));
}

bool gAlive[8] = {};
// The answers come from a global array because the callback takes only a handle. The range check
// matters for empty member slots, whose -1 would otherwise index before the array.
bool alive(std::int32_t handle) { return handle >= 0 && handle < 8 && gAlive[handle]; }

// A group lasts while its leader and at least one member live. Otherwise its ids are cleared at
// once, but the factor stays in use while bit 14 or 29 of the record is set; bit 30 does not hold
// it. With a dead leader and bit 14, refresh returns false, the leader becomes -1, and inUse and
// the value 1.0 stay.
TEST(GroupFactorListenerTest, RefreshClearsADeadGroupAndFreesAnUnrecordedOne) {
    struct Case {
        const char* what;
        bool leader, member1, member2;
        std::uint32_t record;
        bool remains, inUse;
    } cases[] = {
        {"all alive", true, true, true, 0, true, true},
        {"one member left", true, false, true, 0, true, true},
        {"leader dead", false, true, true, 0, false, false},
        {"no living member", true, false, false, 0, false, false},
        {"leader dead, record busy", false, true, true, 1u << 14, false, true},
        {"no member, record bit 29", true, false, false, 1u << 29, false, true},
        {"no member, record bit 30 only", true, false, false, 1u << 30, false, false},
    };
    for (const Case& c : cases) {
        GroupFactor f;
        f.inUse = true;
        f.value = 1.0f;
        f.leader = 1;
        f.members[0] = 2;
        f.members[1] = 3;
        f.recordFlags = c.record;
        gAlive[1] = c.leader, gAlive[2] = c.member1, gAlive[3] = c.member2;
        EXPECT_EQ(f.refresh(alive), c.remains) << c.what;
        EXPECT_EQ(f.inUse, c.inUse) << c.what;
        EXPECT_EQ(f.leader, c.remains ? 1 : -1) << c.what;
        // With one member left, the dead one in slot 0 keeps its place, so refresh does not close
        // gaps between members.
        EXPECT_EQ(f.members[0], c.remains ? 2 : -1) << c.what;
        // The value falls back to 0.0001 only when the factor is freed, not when the group merely
        // ends.
        EXPECT_FLOAT_EQ(f.value, c.inUse ? 1.0f : 0.0001f) << c.what;
    }
}

// The leader counts as a member too. The ids mean nothing until inUse is set, and -1 has to be
// refused explicitly because empty slots hold the same number.
TEST(GroupFactorListenerTest, MembersOfAFactorInUse) {
    GroupFactor f;
    f.leader = 4;
    f.members[0] = 5;
    EXPECT_FALSE(f.isMember(4));  // not in use
    f.inUse = true;
    EXPECT_TRUE(f.isMember(4));
    EXPECT_TRUE(f.isMember(5));
    EXPECT_FALSE(f.isMember(6));
    EXPECT_FALSE(f.isMember(-1));  // an unbound asker matches no empty member slot
}

}  // namespace
}  // namespace vireo::field::ai
