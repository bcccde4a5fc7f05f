// The foot-sound data node over payloads written here from FootSeFormat.txt: both header
// layouts, walked entries, entries past the count, a block the heap moves between reads,
// damaged tables, and the fuzz entry over prefixes and corruptions.
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <app/common/scene/action/FootSeResourceNode.h>
#include <gtest/gtest.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ScreenMessages.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/FootSeWriter.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../../../../kiva/memory/MovableTestSupport.h"

extern "C" int FootSeFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::scene::test {
namespace {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

using Entry = fixtures::FootSeEntryDesc;

// The payload the format note lays out, through the one writer; ignored is the second
// layout's unread word.
std::vector<std::uint8_t> fsb(std::uint32_t version, std::uint32_t count, const std::vector<Entry>& entries,
                              std::uint32_t ignored = 0xDEADBEEF) {
    fixtures::FootSeDesc desc;
    desc.version = version;
    // Not zero by default, so a reader that took this word for the count would not get the right
    // number of entries.
    desc.unread = ignored;
    // Written as given instead of being taken from entries.size(), so that a test can claim more
    // entries than it supplies.
    desc.count = count;
    desc.entries = entries;
    return fixtures::WriteFootSe(desc);
}

class FootSeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        ::vireo::testing::clearScreenMessages();
        // The nodes' copies are allocated from this heap, which lets the tests move, inspect and
        // use up its blocks.
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    void TearDown() override {
        // Taken out of use before heap_ is destroyed along with the fixture.
        Alt::SetResourceSeparateHeap(nullptr);
        ::vireo::testing::clearScreenMessages();
    }
    // The caller deletes the node, and must do so inside the test while heap_ still exists.
    FootSeResourceNode* copy(const std::vector<std::uint8_t>& bytes) {
        return FootSeResourceNode::createByCopying("c001_fsb", bytes.data(), std::uint32_t(bytes.size()));
    }
    static std::string name(const FootSeResourceNode& node, std::int32_t n) {
        char text[64];
        return node.getEntryName(n, text, sizeof text) ? std::string(text) : std::string("<none>");
    }

    memtest::SeparateHeap heap_{4096};
};

TEST_F(FootSeTest, BothLayoutsWalkTheirEntriesInOrder) {
    // The empty name in the middle makes the walk step over an entry of minimum size to reach the
    // third.
    const std::vector<Entry> three = {{"foot_l", 0.12f}, {"", -1.5f}, {"check_step_3", 2.0f}};
    struct Case {
        std::uint32_t version;
        std::uint32_t entriesAt;
    } cases[] = {{2, 12}, {0, 8}, {1, 8}, {7, 8}};
    // Version 2 alone has the 12-byte header; every other number tried, 7 included, is read with
    // the 8-byte one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Expected sizes are 45 bytes for version 2 and 41 for the others. Entries are packed
        // without padding: in version 2 the second starts at byte 23 and the first height at byte
        // 19, so heights lie at unaligned places.
        const std::vector<std::uint8_t> bytes = fsb(c.version, 3, three);
        // 6 + 5, 0 + 5 and 12 + 5 bytes: an empty name takes five.
        ASSERT_EQ(c.entriesAt + 11 + 5 + 17, bytes.size());
        FootSeResourceNode* node = copy(bytes);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(FootSeResourceNode::kTypeCode, node->GetResourceType());
        EXPECT_FALSE(node->adopted());
        EXPECT_EQ(c.version, node->getVersion());
        EXPECT_EQ(3u, node->getEntryCount());
        EXPECT_EQ("foot_l", name(*node, 0));
        EXPECT_EQ("", name(*node, 1));
        EXPECT_EQ("check_step_3", name(*node, 2));
        EXPECT_FLOAT_EQ(0.12f, node->getEntryHeight(0));
        EXPECT_FLOAT_EQ(-1.5f, node->getEntryHeight(1));
        EXPECT_FLOAT_EQ(2.0f, node->getEntryHeight(2));
        // Entry n = count (and a negative n) names nothing.
        EXPECT_EQ("<none>", name(*node, 3));
        EXPECT_EQ("<none>", name(*node, -1));
        // A height of 0 is the answer for no entry, so the name look-up is what tells a missing
        // entry from one at height 0.
        EXPECT_EQ(0.0f, node->getEntryHeight(3));
        EXPECT_EQ(-1, node->findEntryElement(nullptr, 3));
        // Entry 0 exists, so here it is the missing actor that gives -1, while the line above
        // fails on the index as well.
        EXPECT_EQ(-1, node->findEntryElement(nullptr, 0)) << "no actor";
        delete node;
    }
}

TEST_F(FootSeTest, ALongNameIsCutToTheCallersBuffer) {
    FootSeResourceNode* node = copy(fsb(0, 1, {{"a_rather_long_element_name", 1.0f}}));
    // Eight bytes hold seven characters and the terminator. The cut name still counts as found, so
    // the call answers true.
    char small[8];
    ASSERT_TRUE(node->getEntryName(0, small, sizeof small));
    EXPECT_STREQ("a_rathe", small);
    delete node;
}

// The heap moves the block between two reads: the second read finds it at its new place.
TEST_F(FootSeTest, ABlockMovedBetweenReadsIsReadAtItsNewAddress) {
    // Allocated before the node's block, so that freeing it opens a gap into which compaction can
    // move that block.
    Alt::IHandle* filler = heap_->AllocateHandle(256, 16, "filler");
    ASSERT_NE(filler, nullptr);
    FootSeResourceNode* node = copy(fsb(2, 2, {{"toe_r", 0.5f}, {"heel_r", 0.25f}}));
    // These reads come before the move on purpose: an address remembered from them would be stale
    // afterwards.
    ASSERT_EQ(2u, node->getEntryCount());
    EXPECT_EQ("heel_r", name(*node, 1));
    const std::string before = heap_.Picture();
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    ASSERT_NE(before, heap_.Picture()) << "the node's block moved";
    EXPECT_EQ("heel_r", name(*node, 1));
    EXPECT_FLOAT_EQ(0.25f, node->getEntryHeight(1));
    delete node;
    // The node frees the block it made for its copy, which is found in the heap's picture by its
    // label.
    EXPECT_EQ(std::string::npos, heap_.Picture().find("Vireo.FootSe")) << "the copy's block is freed";
}

TEST_F(FootSeTest, AnAdoptedBlockIsReadAndLeftToItsOwner) {
    const std::vector<std::uint8_t> bytes = fsb(1, 1, {{"foot_r", 0.3f}});
    Alt::IHandle* block = heap_->AllocateHandle(bytes.size(), 16, "owner");
    std::memcpy(block->Lock(), bytes.data(), bytes.size());
    // Unlocked again before adoption, so the test holds no pin on the block while the node uses
    // it.
    block->Unlock();
    FootSeResourceNode* node = FootSeResourceNode::createByAdopting("c002_fsb", block);
    EXPECT_TRUE(node->adopted());
    EXPECT_EQ("foot_r", name(*node, 0));
    delete node;
    // The block is still in the heap after the node is gone, so the test frees it itself.
    EXPECT_NE(std::string::npos, heap_.Picture().find("owner"));
    heap_->FreeHandle(block);
}

// A damaged table reads as no entries, with one report, and nothing past the payload is read.
TEST_F(FootSeTest, DamagedTablesGiveNoEntries) {
    fixtures::FootSeDesc cut;
    cut.entries = {{"foot", 1.0f}};
    cut.unterminatedLast = true;
    const std::vector<std::uint8_t> noTerminator = fixtures::WriteFootSe(cut);  // "foot", no zero, no height
    // The full payload is 17 bytes: 8 of header, 5 for "foot" and its zero, 4 of height. Dropping
    // two leaves half a height.
    std::vector<std::uint8_t> shortHeight = fsb(0, 1, {{"foot", 1.0f}});
    shortHeight.resize(shortHeight.size() - 2);
    // One bad entry empties the whole table: count 3 over two good entries gives 0, not 2. The 8
    // bytes with version 2 would do as a header in the first layout but are 4 short in the second.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"count past the entries", fsb(0, 3, {{"a", 1.0f}, {"b", 2.0f}})},
        {"missing terminator", noTerminator},
        {"height cut short", shortHeight},
        {"second layout cut in its header", std::vector<std::uint8_t>{2, 0, 0, 0, 0, 0, 0, 0}},
        {"huge count", fsb(2, 0xFFFFFFFFu, {{"a", 1.0f}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::vireo::testing::clearScreenMessages();
        FootSeResourceNode* node = copy(c.bytes);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(0u, node->getEntryCount());
        EXPECT_EQ("<none>", name(*node, 0));
        EXPECT_EQ(0.0f, node->getEntryHeight(0));
        // The messages are cleared at the start of each round, so the row found here belongs to
        // this case.
        EXPECT_GT(screenMessageRowCount(), 0) << "reported";
        delete node;
    }
    // No payload at all: no entries, version 0.
    FootSeResourceNode* empty = FootSeResourceNode::createByCopying("empty", nullptr, 0);
    // A null pointer with size 0 still makes a usable node.
    EXPECT_EQ(0u, empty->getEntryCount());
    EXPECT_EQ(0u, empty->getVersion());
    delete empty;
    // Trailing bytes after the last entry are ignored.
    std::vector<std::uint8_t> trailing = fsb(0, 1, {{"a", 1.0f}});
    // The count decides where reading ends, so an extra byte does no harm, unlike a missing one.
    trailing.push_back(7);
    FootSeResourceNode* node = copy(trailing);
    EXPECT_EQ(1u, node->getEntryCount());
    delete node;
}

TEST_F(FootSeTest, WithoutABlockTheNodeHasNoEntries) {
    // Fill the heap so that no block of the payload's size is left.
    std::vector<Alt::IHandle*> fill;
    while (Alt::IHandle* h = heap_->AllocateHandle(256, 16, "fill")) fill.push_back(h);
    while (Alt::IHandle* h = heap_->AllocateHandle(16, 16, "fill")) fill.push_back(h);
    // The payload takes 47 bytes: 8 of header, 34 of name, its zero and 4 of height. The loops
    // above ran until not even a 16-byte block could be had, so the copy must fail, yet a node is
    // still returned.
    FootSeResourceNode* node = copy(fsb(0, 1, {{"a_foot_name_long_enough_to_not_fit", 1.0f}}));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(0u, node->getEntryCount());
    delete node;
    // The fill blocks belong to the test and go back before the heap is destroyed.
    for (Alt::IHandle* h : fill) heap_->FreeHandle(h);
}

// The writer's text form, as vireo-pack reads it for the demo character.
TEST_F(FootSeTest, TheTextFormDescribesTheEntries) {
    fixtures::FootSeDesc desc;
    std::string error;
    // A dash stands for the empty name, "#" starts a comment, and the last number of an entry is
    // its height.
    ASSERT_TRUE(fixtures::ParseFootSeText("version 2 # second layout\nentry l_foot 0.05\nentry - -1\n", &desc,
                                          &error))
        << error;
    FootSeResourceNode* node = copy(fixtures::WriteFootSe(desc));
    EXPECT_EQ(2u, node->getVersion());
    ASSERT_EQ(2u, node->getEntryCount());
    EXPECT_EQ("l_foot", name(*node, 0));
    EXPECT_EQ("", name(*node, 1));
    EXPECT_FLOAT_EQ(-1.0f, node->getEntryHeight(1));
    delete node;
    // In turn: an entry without a height, a version that is no number, a height that is no number,
    // and an unknown word.
    for (const char* bad : {"entry a", "version x", "entry a b", "height 1"}) {
        EXPECT_FALSE(fixtures::ParseFootSeText(bad, &desc, &error)) << bad;
        EXPECT_NE(std::string::npos, error.find("line 1")) << error;
    }
}

TEST_F(FootSeTest, FuzzEntryReadsPrefixesAndCorruptions) {
    const std::vector<std::uint8_t> bytes = fsb(2, 3, {{"foot_l", 0.1f}, {"", 0.2f}, {"foot_r", 0.3f}});
    // The payload is 39 bytes, so 40 lengths are tried, from empty to whole. They cut inside the
    // header, the names and the heights.
    for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(FootSeFuzzEntry(bytes.data(), n), 0) << n;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> bad = bytes;
        // Damage to the first byte turns version 2 into 253, which selects the 8-byte layout. The
        // unread word is then taken for the count, so 0xDEADBEEF entries are claimed in a 39-byte
        // payload.
        bad[at] ^= 0xFF;
        EXPECT_EQ(FootSeFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

}  // namespace
}  // namespace vireo::scene::test
