// The IK target limit node over payloads written by the one writer (IkTargetLimitFormat.txt):
// the walks, applying a group to a recording IK object's limited joints, the signed group id,
// a block moved between reads, damaged payloads, and the fuzz entry over prefixes.
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/scene/action/IKTargetLimitResourceNode.h>
#include <app/common/scene/action/SceneActorModelControls.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/IkTargetLimitWriter.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"

// Checks the IK limit node by building payloads from plain descriptions, loading them as nodes and
// comparing what the node hands to a recording set of joints with literal strings. The walks
// narrow from group to set to item to limit, each step yielding a ref that tests false when the
// index or id names nothing. Applying a group runs the same layout over the joints. The fixture
// gives the node a small heap of its own, so a test can move blocks or see what was freed; a node
// has to be deleted before that heap goes.
extern "C" int IkTargetLimitFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::scene::test {
namespace {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using Node = IKTargetLimitResourceNode;
using fixtures::IkLimitDesc;
using fixtures::IkLimitGroupDesc;
using fixtures::IkLimitItemDesc;
using fixtures::IkLimitSetDesc;

// Values v0..v23 = base + index.
std::array<std::int16_t, 24> limit(std::int16_t base) {
    // The base identifies the limit record and the index gives the place inside it, so one number
    // read back tells both: 312 can only be place 12 of the record made with base 300.
    std::array<std::int16_t, 24> v{};
    for (int i = 0; i < 24; ++i) v[std::size_t(i)] = std::int16_t(base + i);
    return v;
}
// The first and last header values differ only in sign, which lets a recorded call show that both
// ends of the header were read: h0 = 30 gives 30, 31, 32, -30.
IkLimitItemDesc item(std::int16_t h0, std::vector<std::array<std::int16_t, 24>> limits = {}) {
    IkLimitItemDesc d;
    d.header = {h0, std::int16_t(h0 + 1), std::int16_t(h0 + 2), std::int16_t(-h0)};
    d.limits = std::move(limits);
    return d;
}

// Joints of the given kinds; every call recorded as "header j h0" and "limit j k x0 z7".
struct Joints final : IIkLimitJoints {
    // Each element is the kind of the joint at that index. In these tests only kind 2 receives
    // limits; kinds 0 and 1 stand for joints the node has to skip.
    explicit Joints(std::vector<std::int32_t> kinds) : kinds(std::move(kinds)) {}
    std::int32_t jointCount() override { return std::int32_t(kinds.size()); }
    std::int32_t jointKind(std::int32_t j) override { return kinds[std::size_t(j)]; }
    void setJointHeader(std::int32_t j, const float h[4]) override {
        calls.push_back("header " + std::to_string(j) + " " + std::to_string(int(h[0])) + " " +
                        std::to_string(int(h[3])));
    }
    // Only the first vector's x and the last vector's z are written down, which pins both ends of
    // the reordered triples. A record with base 100 gives 112 (place 12) and 105 (place 3 + 2). If
    // the extra value is not zero or a w is not 1, " ?" is appended, so the comparison with the
    // expected string fails.
    void setJointLimit(std::int32_t j, std::int32_t k, const Node::Vector v[8], float extra) override {
        calls.push_back("limit " + std::to_string(j) + " " + std::to_string(k) + " " +
                        std::to_string(int(v[0].x)) + " " + std::to_string(int(v[7].z)) +
                        (extra == 0.0f && v[3].w == 1.0f ? "" : " ?"));
    }
    std::vector<std::int32_t> kinds;
    std::vector<std::string> calls;
};

// Owns the heap the nodes live in. The heap is a member, so it outlives the test body and
// TearDown, and is destroyed only after the global pointer to it has been cleared.
class IkTargetLimitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
        // From here on the node's blocks come from this heap, which is what makes them visible in
        // Picture() and movable by CompactLow().
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    void TearDown() override {
        // The global must be cleared here, because heap_ is destroyed with the fixture and the
        // pointer would otherwise outlast it.
        Alt::SetResourceSeparateHeap(nullptr);
        ::vireo::testing::clearScreenMessages();
    }
    // Makes a node with a block of its own, so the bytes may go out of scope afterwards. The
    // caller deletes the node.
    Node* copy(const fixtures::Bytes& bytes) {
        return Node::createByCopying("c001_iklb", bytes.data(), std::uint32_t(bytes.size()));
    }
    // Group 1: set 0 {item h=10 with two limits}, set 1 {items h=20, 30 (no limits), 40}.
    static IkLimitDesc sample() {
        // Group 9 is written ahead of group 1 on purpose: finding group 1 means stepping over a
        // whole group first, and damage near the end of the payload leaves group 9 intact.
        IkLimitDesc d;
        IkLimitGroupDesc g1;
        g1.id = 1;
        g1.sets.push_back(IkLimitSetDesc{{item(10, {limit(100), limit(200)})}});
        g1.sets.push_back(IkLimitSetDesc{{item(20), item(30, {limit(300)}), item(40)}});
        IkLimitGroupDesc g9;
        g9.id = 9;
        g9.sets.push_back(IkLimitSetDesc{{item(90)}});
        d.groups = {g9, g1};
        return d;
    }

    memtest::SeparateHeap heap_{4096};
};

// Index 1 of set 1 is the item with header 30, because the set holds 20, 30 and 40. The negative
// cases ask for one past the end at each level as well as for negative numbers.
TEST_F(IkTargetLimitTest, TheWalksFindGroupsSetsItemsAndLimitsInOrder) {
    Node* node = copy(fixtures::WriteIkTargetLimits(sample()));
    EXPECT_EQ(Node::kTypeCode, node->GetResourceType());
    EXPECT_EQ(2, node->groupCount());
    const IkLimitRef g = node->findGroup(1);
    ASSERT_TRUE(g);
    EXPECT_FALSE(node->findGroup(2));
    EXPECT_FALSE(node->findGroup(-1));
    const IkLimitRef item1 = node->getItem(node->getSet(g, 1), 1);
    float h[4];
    ASSERT_TRUE(node->readHeader(item1, h));
    EXPECT_EQ(30.0f, h[0]);
    EXPECT_EQ(-30.0f, h[3]);
    Node::Vector v[8];
    ASSERT_TRUE(node->readLimit(node->getLimit(item1, 0), v));
    // The eight triples in the object's order: 12, 6, 15, 18, 9, 21, 0, 3.
    const int first[8] = {12, 6, 15, 18, 9, 21, 0, 3};
    // For k = 0 the triple starts at place 12 of the record with base 300, so x is 312 and z is
    // 314. The w of 1 has no place among the 24 stored values; the read supplies it.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(float(300 + first[k]), v[k].x) << k;
        EXPECT_EQ(float(300 + first[k] + 2), v[k].z) << k;
        EXPECT_EQ(1.0f, v[k].w);
    }
    EXPECT_FALSE(node->getLimit(item1, 1)) << "one limit";
    EXPECT_FALSE(node->getItem(node->getSet(g, 1), 3));
    EXPECT_FALSE(node->getSet(g, 2));
    EXPECT_FALSE(node->getSet(g, -1));
    delete node;
}

// The first limited joint reads set 0 item 0, every later one set 1 items 1, 2, ...; joints of
// other kinds are passed by; a joint whose item is absent keeps its limits.
TEST_F(IkTargetLimitTest, ApplyingAGroupLimitsTheLimitedJointsInTheLayoutsOrder) {
    Node* node = copy(fixtures::WriteIkTargetLimits(sample()));
    Joints joints({2, 1, 2, 2, 2});
    // Joint 0 takes the item with header 10 and its two limits, joint 1 has another kind, and
    // joints 2 and 3 take items 1 and 2 of set 1. Item 0 of set 1, header 20, therefore appears in
    // no call.
    EXPECT_TRUE(node->applyGroup(joints, 1));
    EXPECT_EQ((std::vector<std::string>{"header 0 10 -10", "limit 0 0 112 105", "limit 0 1 212 205",
                                        "header 2 30 -30", "limit 2 0 312 305", "header 3 40 -40"}),
              joints.calls)
        << "joint 4 wants set 1 item 3, which is absent";
    // One set with one item limits exactly the first limited joint; the second looks for set 1.
    Joints two({1, 2, 2});
    // The answer is still true when a later limited joint finds no item: one joint limited is
    // enough.
    EXPECT_TRUE(node->applyGroup(two, 9));
    EXPECT_EQ((std::vector<std::string>{"header 1 90 -90"}), two.calls);
    Joints none({2});
    EXPECT_FALSE(node->applyGroup(none, 5));
    EXPECT_TRUE(none.calls.empty());
    Joints unlimited({0, 1});
    // The group exists here, but no joint is of the limited kind, so nothing was applied and the
    // answer is false, just as for an unknown group.
    EXPECT_FALSE(node->applyGroup(unlimited, 1));
    delete node;
}

// The group id is stored as a signed byte, so the bit pattern 0x80 reads back as -128 and does not
// equal the 128 a caller asks for. Ids a caller can reach therefore end at 127.
TEST_F(IkTargetLimitTest, AnItemWithoutLimitsTakesTwelveBytesAndAGroupIdOf128IsNeverFound) {
    IkLimitDesc d;
    IkLimitGroupDesc g;
    g.id = std::int8_t(-128);  // the byte 0x80
    g.sets.push_back(IkLimitSetDesc{{item(5)}});
    d.groups = {g};
    const fixtures::Bytes bytes = fixtures::WriteIkTargetLimits(d);
    // The sum is the payload header, one group record, one set record and one item: 28 bytes. The
    // item's 12 include the four 16-bit header values, which take 8.
    EXPECT_EQ(8u + 4 + 4 + 12, bytes.size());
    Node* node = copy(bytes);
    EXPECT_FALSE(node->findGroup(128));
    EXPECT_FALSE(node->findGroup(0x80));
    Joints joints({2});
    EXPECT_FALSE(node->applyGroup(joints, 128));
    EXPECT_FALSE(node->findGroup(-128)) << "negative ids are never asked";
    delete node;
}

TEST_F(IkTargetLimitTest, ABlockMovedBetweenReadsIsReadAtItsNewAddress) {
    // The filler is allocated before the node's block so that freeing it leaves a gap below, into
    // which compaction can slide the block.
    Alt::IHandle* filler = heap_->AllocateHandle(512, 16, "filler");
    Node* node = copy(fixtures::WriteIkTargetLimits(sample()));
    const IkLimitRef g = node->findGroup(1);
    const std::string before = heap_.Picture();
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    // Without this check the test could pass with the block still in its old place, proving
    // nothing about a move.
    ASSERT_NE(before, heap_.Picture());
    float h[4];
    // The ref g was taken before the move and is used after it, so a ref must not depend on the
    // address the block had when it was made.
    ASSERT_TRUE(node->readHeader(node->getItem(node->getSet(g, 1), 2), h));
    EXPECT_EQ(40.0f, h[0]);
    delete node;
    // Deleting the node has to give its block back; the block's name would still show in the
    // picture if it had not.
    EXPECT_EQ(std::string::npos, heap_.Picture().find("Vireo.IKTargetLimit"));
}

// Counts past the end and records cut short: what fits is used, the rest is absent, once
// reported, and nothing past the payload is read.
TEST_F(IkTargetLimitTest, DamagedPayloadsApplyNothingBeyondTheLastRecordThatFits) {
    const fixtures::Bytes good = fixtures::WriteIkTargetLimits(sample());
    struct Case {
        const char* what;
        fixtures::Bytes bytes;
        bool groupNine;  // the first group still applies
        bool groupOne;
    };
    // The counts in the description override what the writer would count itself, so the payload
    // claims more records than it carries.
    IkLimitDesc manyGroups = sample();
    manyGroups.groupCount = 100;
    IkLimitDesc manyLimits = sample();
    manyLimits.groups[1].sets[1].items[1].limitCount = 90;
    fixtures::Bytes cut = good;
    // The last 50 bytes are the 12 of item 40 and 38 of the limit record before it, which leaves
    // item 30 with a limit count its bytes cannot meet.
    cut.resize(cut.size() - 50);  // into item 30's limit record
    const Case cases[] = {
        {"group count past the end", fixtures::WriteIkTargetLimits(manyGroups), true, true},
        {"limit count past the end", fixtures::WriteIkTargetLimits(manyLimits), true, false},
        {"a limit record cut short", cut, true, false},
        {"header only", fixtures::Bytes(good.begin(), good.begin() + 8), false, false},
        {"four bytes", fixtures::Bytes(good.begin(), good.begin() + 4), false, false},
    };
    // Group 9 lies ahead of the damage and still applies. Group 1 answers false when one of its
    // limits runs past the end, even though its first item lies before that point. A group count
    // of 100 alone costs neither group anything, since both records are whole.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::vireo::testing::clearScreenMessages();
        Node* node = copy(c.bytes);
        Joints nine({2});
        EXPECT_EQ(c.groupNine, node->applyGroup(nine, 9));
        Joints one({2, 2, 2});
        EXPECT_EQ(c.groupOne, node->applyGroup(one, 1));
        if (!c.groupOne && c.groupNine) {
            EXPECT_GT(screenMessageRowCount(), 0) << "reported";
        }
        delete node;
    }
}

TEST_F(IkTargetLimitTest, AnAdoptedBlockIsLeftToItsOwnerAndNoPayloadHasNoGroups) {
    const fixtures::Bytes bytes = fixtures::WriteIkTargetLimits(sample());
    Alt::IHandle* block = heap_->AllocateHandle(bytes.size(), 16, "owner");
    // The block is locked only for the copy and unlocked before adoption, so the node takes over a
    // handle that is free to move.
    std::memcpy(block->Lock(), bytes.data(), bytes.size());
    block->Unlock();
    Node* node = Node::createByAdopting("c002_iklb", block);
    EXPECT_TRUE(node->adopted());
    EXPECT_TRUE(node->findGroup(9));
    delete node;
    EXPECT_NE(std::string::npos, heap_.Picture().find("owner"));
    // The node did not own the block, so the test frees it, and only after the node is gone.
    heap_->FreeHandle(block);
    Node* empty = Node::createByCopying("empty", nullptr, 0);
    EXPECT_EQ(0, empty->groupCount());
    EXPECT_FALSE(empty->findGroup(1));
    delete empty;
}

// The writer's text form as vireo-pack reads it for the demo character.
TEST_F(IkTargetLimitTest, TheTextFormDescribesGroupsSetsItemsAndLimits) {
    IkLimitDesc desc;
    std::string error;
    const char* text =
        "group 1 # head\nset\nitem -40 40 -30 30\n"
        "limit 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23\nset\nitem 1 2 3 4\n";
    // The text after "#" is dropped, and the lines nest by order alone: an item belongs to the
    // last set, a limit to the last item.
    ASSERT_TRUE(fixtures::ParseIkTargetLimitText(text, &desc, &error)) << error;
    const fixtures::Bytes bytes = fixtures::WriteIkTargetLimits(desc);
    EXPECT_EQ(nullptr, Node::checkPayload(bytes.data(), std::uint32_t(bytes.size())));
    Node* node = copy(bytes);
    Joints joints({2, 2});
    EXPECT_TRUE(node->applyGroup(joints, 1));
    // The header's first and last values are -40 and 30. The limit values equal their places, so
    // the recorded numbers are the places themselves: 12, and 3 + 2 = 5.
    EXPECT_EQ((std::vector<std::string>{"header 0 -40 30", "limit 0 0 12 5"}), joints.calls)
        << "the second joint wants set 1 item 1, which is absent";
    delete node;
    // These cover a set with no group open, an item with no set and only three values, a group id
    // too large for a signed byte, a limit with no item, and an unknown word. The error has to
    // name the line in each case.
    for (const char* bad : {"set", "group 1\nitem 1 2 3", "group 200", "group 1\nset\nlimit 1", "angle 3"}) {
        EXPECT_FALSE(fixtures::ParseIkTargetLimitText(bad, &desc, &error)) << bad;
        EXPECT_NE(std::string::npos, error.find("line ")) << error;
    }
    fixtures::Bytes cut = bytes;
    cut.resize(cut.size() - 1);
    // checkPayload answers null for a payload that holds together and a message otherwise; one
    // byte less is enough to get the message.
    EXPECT_NE(nullptr, Node::checkPayload(cut.data(), std::uint32_t(cut.size())));
}

// The action part applies a group only when it differs from the one it applied last.
TEST_F(IkTargetLimitTest, APartAppliesAGroupOnlyWhenItChanges) {
    // The state remembers the last group that was really applied. A failed request, such as group
    // 5, leaves that memory at 1, and release() sets it back to the no-group value.
    Node* node = copy(fixtures::WriteIkTargetLimits(sample()));
    SceneActorModelControls state;
    EXPECT_EQ(SceneActorModelControls::kNoLimitGroup, state.appliedLimitGroup());
    Joints joints({2, 2});
    EXPECT_TRUE(state.applyLimitGroup(node, joints, 1));
    const std::size_t calls = joints.calls.size();
    EXPECT_FALSE(state.applyLimitGroup(node, joints, 1)) << "the same group again";
    EXPECT_EQ(calls, joints.calls.size());
    EXPECT_FALSE(state.applyLimitGroup(node, joints, 5)) << "no such group";
    EXPECT_EQ(1, state.appliedLimitGroup());
    EXPECT_TRUE(state.applyLimitGroup(node, joints, 9));
    EXPECT_FALSE(state.applyLimitGroup(nullptr, joints, 1));
    state.release();
    EXPECT_EQ(SceneActorModelControls::kNoLimitGroup, state.appliedLimitGroup());
    EXPECT_EQ(0, state.objectCount());
    EXPECT_EQ(0.0f, state.instanceValue());
    EXPECT_FALSE(state.setObjectEligible("k_head", true)) << "no physics instance";
    delete node;
}

TEST_F(IkTargetLimitTest, FuzzEntryReadsPrefixesAndCorruptions) {
    const fixtures::Bytes bytes = fixtures::WriteIkTargetLimits(sample());
    for (std::size_t n = 0; n <= bytes.size(); ++n)
        EXPECT_EQ(IkTargetLimitFuzzEntry(bytes.data(), n), 0) << n;
    // The intact bytes are copied again for each position, so exactly one byte is damaged per
    // call. XOR with 0x7F flips its low seven bits and leaves the top bit, turning a count of 2
    // into 125.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        fixtures::Bytes bad = bytes;
        bad[at] ^= 0x7F;
        EXPECT_EQ(IkTargetLimitFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

}  // namespace
}  // namespace vireo::scene::test
