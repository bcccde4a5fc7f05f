/*
 * Builds element-ID binaries in memory with a writer, damages some of them, and checks what the
 * parser and the resource node holding one answer. Every binary starts from the same two elements,
 * so indexes, names and offsets mean the same thing in each test. The parser hands out pointers
 * into the bytes it was given, so the vector has to outlive it. A rejected binary must behave as
 * an empty parser with fixed answers and log messages, which is why the log capture is opened
 * before the parser is constructed. The node tests place the binary in a movable heap block and
 * check that the addresses follow that block.
 */
#include <gtest/gtest.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ElementIdResourceNode.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/ElementIdWriter.h>
#include "SceneGraphTestSupport.h"

namespace EI = Varn::Kiva::Engine::Dw::SceneGraph::ElementId;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace Math = Varn::Kiva::Engine::Math;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
namespace SG = sgtest::SG;

namespace {

// Compares w as well, because the parser's fallback vectors differ there: a missing position ends
// in 1, a missing influence point in 0. A mismatch is reported on these lines, so callers that
// loop add a SCOPED_TRACE.
void ExpectVector(const Math::Vector& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(x, v.x);
    EXPECT_FLOAT_EQ(y, v.y);
    EXPECT_FLOAT_EQ(z, v.z);
    EXPECT_FLOAT_EQ(w, v.w);
}

// The order matters: hand is index 0 and has no influences, cape is index 1 and has them.
// Influence slot 1 is left unset between slots 0 and 2, so a reader that packs the slots together
// would be caught.
elbtest::ElementIds Two(std::uint32_t version) {
    elbtest::ElementIds ids;
    ids.version = version;
    elbtest::Element hand{"wrist", "hand_r"};
    hand.position[0] = 1, hand.position[1] = 2, hand.position[2] = 3;
    hand.extra[0] = 0.5f, hand.extra[2] = -0.5f;
    elbtest::Element cape{"spine", "cape"};
    cape.influences = true;
    cape.influenceJoints[0] = "spine";
    cape.influenceJoints[2] = "neck";
    // Weights are bytes scaled by 255: 255 reads back as 1.0 and 51 as 51 / 255 = 0.2.
    cape.weights[0] = 255;
    cape.weights[2] = 51;
    cape.point[1] = 4;
    cape.direction[2] = 1;
    cape.factor = 2.5f;
    ids.elements = {hand, cape};
    return ids;
}

TEST(ElementIdParser, VersionThreeReadsEntriesExtraPointsAndInfluences) {
    elbtest::ElementIds ids = Two(3);
    // The parser must still recognise version 3 with its version field in this byte order. The
    // floats stay in native order, as the memcpy below shows.
    ids.bigEndianVersion = true;
    const std::vector<unsigned char> bin = elbtest::Write(ids);
    float at128[3];
    std::memcpy(at128, bin.data() + 128, 12);
    EXPECT_EQ(0.5f, at128[0]);  // two 32-byte entries end at 128
    EI::ElementIdBinaryParser p(bin.data(), bin.size());
    ASSERT_FALSE(p.IsEmpty());
    EXPECT_EQ(2, p.GetElementCount());
    EXPECT_EQ(1, p.FindElement("cape"));
    // A prefix of a stored name is not a match; the whole name has to agree.
    EXPECT_EQ(-1, p.FindElement("cap"));
    EXPECT_STREQ("wrist", p.GetJointName(0));
    EXPECT_STREQ("hand_r", p.GetElementName(0));
    ExpectVector(p.GetPosition(0), 1, 2, 3, 1);
    ExpectVector(p.GetExtraPoint(0), 0.5f, 0, -0.5f, 1);
    // The position lies inside the caller's buffer: 64 bytes of header, then 8 bytes for the
    // entry's two name offsets.
    EXPECT_EQ(bin.data() + 64 + 8, reinterpret_cast<const unsigned char*>(p.GetPositionData(0)));
    // An element without influences still gives usable answers: no joint, zero weight, an all-zero
    // point, the direction (0, 1, 0) and factor 1.
    EXPECT_FALSE(p.HasInfluences(0));
    EXPECT_EQ(nullptr, p.GetInfluenceJointName(0, 0));
    EXPECT_EQ(0.0f, p.GetInfluenceWeight(0, 0));
    ExpectVector(p.GetInfluencePoint(0), 0, 0, 0, 0);
    ExpectVector(p.GetInfluenceDirection(0), 0, 1, 0, 0);
    EXPECT_EQ(1.0f, p.GetInfluenceFactor(0));
    ASSERT_TRUE(p.HasInfluences(1));
    EXPECT_STREQ("spine", p.GetInfluenceJointName(1, 0));
    EXPECT_EQ(nullptr, p.GetInfluenceJointName(1, 1));  // offset -1
    EXPECT_STREQ("neck", p.GetInfluenceJointName(1, 2));
    EXPECT_EQ(nullptr, p.GetInfluenceJointName(1, 4));
    EXPECT_EQ(1.0f, p.GetInfluenceWeight(1, 0));
    EXPECT_EQ(0.0f, p.GetInfluenceWeight(1, 1));
    EXPECT_FLOAT_EQ(0.2f, p.GetInfluenceWeight(1, 2));
    // A real influence point has w = 1 and a direction w = 0, whereas the fallback point above has
    // w = 0.
    ExpectVector(p.GetInfluencePoint(1), 0, 4, 0, 1);
    ExpectVector(p.GetInfluenceDirection(1), 0, 0, 1, 0);
    EXPECT_EQ(2.5f, p.GetInfluenceFactor(1));
}

// Version 1 gives the default (0, 0, 0, 1) even for hand, whose extra values were set before
// writing.
TEST(ElementIdParser, OutOfRangeAnswersAndVersionOneHasNoExtraPoints) {
    const std::vector<unsigned char> bin = elbtest::Write(Two(1));
    EI::ElementIdBinaryParser p(bin.data(), bin.size());
    ExpectVector(p.GetExtraPoint(0), 0, 0, 0, 1);
    // The nearest invalid indexes on both sides of the two elements, 0 and 1. Each getter has to
    // check the range itself and return its fallback.
    for (int i : {-1, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nullptr, p.GetJointName(i));
        EXPECT_EQ(nullptr, p.GetElementName(i));
        ExpectVector(p.GetPosition(i), 0, 0, 0, 1);
        ExpectVector(p.GetExtraPoint(i), 0, 0, 0, 1);
        EXPECT_FALSE(p.HasInfluences(i));
        EXPECT_EQ(nullptr, p.GetInfluenceJointName(i, 0));
        EXPECT_EQ(0.0f, p.GetInfluenceWeight(i, 0));
        ExpectVector(p.GetInfluencePoint(i), 0, 0, 0, 0);
        ExpectVector(p.GetInfluenceDirection(i), 0, 1, 0, 0);
        EXPECT_EQ(1.0f, p.GetInfluenceFactor(i));
        EXPECT_EQ(nullptr, p.GetPositionData(i));
    }
}

TEST(ElementIdParser, VersionTwoIsEmptyWithItsTwoMessages) {
    sgtest::LogCapture log;
    const std::vector<unsigned char> bin = elbtest::Write(Two(2));
    EI::ElementIdBinaryParser p(bin.data(), bin.size());
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(0, p.GetElementCount());
    EXPECT_STREQ("trans", p.GetJointName(0));
    EXPECT_STREQ("", p.GetElementName(0));
    // On an empty parser the search gives 0, not the -1 that a filled one gives for an unknown
    // name. Callers have to ask IsEmpty() first.
    EXPECT_EQ(0, p.FindElement("cape"));
    EXPECT_EQ(nullptr, p.GetPositionData(0));
    ASSERT_EQ(2u, log.Lines().size());
    EXPECT_EQ(3, log.Lines()[0].first);
    EXPECT_EQ("*** このエレメントIDのバイナリはバグってます。再コンバートしてください。\n", log.Lines()[0].second);
    EXPECT_EQ("*** とりあえずエレメントIDはなかったことになります\n", log.Lines()[1].second);
}

// Each defect gives the empty parser and one level-2 report, and nothing is read outside the block.
TEST(ElementIdParser, DamagedBinariesAreEmptyWithAReport) {
    const elbtest::ElementIds ids = Two(3);
    const std::uint32_t inf = elbtest::InfluenceOffset(ids, 1);
    // Offsets follow the layout: the element count at 48, entries of 32 bytes from 64, and in each
    // entry the joint name offset at +0, the element name offset at +4 and the influence offset at
    // +20. Cape's influence field is therefore at 64 + 32 + 20 = 116. A cut at 64 + 64 + 12 keeps
    // both entries but leaves room for just one of the two 12-byte extra points.
    const struct {
        const char* name;
        std::size_t at;  // u32 to overwrite; SIZE_MAX: truncate to `value` bytes instead
        std::uint32_t value;
    } cases[] = {
        {"short header", SIZE_MAX, 40},
        {"count past the end", 48, 0xFFFF},
        {"extra points cut", SIZE_MAX, 64 + 64 + 12},
        {"joint name offset past the end", 64, 0x10000},
        {"element name without terminator", 64 + 4, 0xFFFFFFFF},
        {"influence record past the end", 64 + 32 + 20, 0xFFFFFFF0},
        {"influence name past the end", inf + 8, 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written afresh for each case, so one defect never carries over into the next.
        std::vector<unsigned char> bin = elbtest::Write(ids);
        if (c.at == SIZE_MAX) bin.resize(c.value);
        else std::memcpy(bin.data() + c.at, &c.value, 4);
        std::vector<unsigned char> exact(bin);  // no slack after the block for ASan to miss
        sgtest::LogCapture log;
        EI::ElementIdBinaryParser p(exact.data(), exact.size(), "damaged");
        EXPECT_TRUE(p.IsEmpty());
        EXPECT_EQ(0, p.GetElementCount());
        EXPECT_STREQ("trans", p.GetJointName(0));
        // Exactly one line: parsing has to stop at the first defect, and the report quotes the
        // name passed to the constructor.
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_TRUE(log.Has(2, "\"damaged\""));
    }
}

class ElementIdNode : public ::testing::Test {
protected:
    void SetUp() override { Alt::SetResourceSeparateHeap(heap_.Get()); }
    // Runs before heap_ is destroyed, so the global setting never points at a dead heap.
    void TearDown() override { Alt::SetResourceSeparateHeap(nullptr); }
    memtest::SeparateHeap heap_{8192, 0, 16, 16};
};

TEST_F(ElementIdNode, CopyFollowsItsBlockWhenItMoves) {
    // Allocated first so that freeing it later opens a gap below the node's block. Without that
    // gap compaction would have nothing to move.
    Alt::IHandle* filler = heap_->AllocateHandle(1024, 16, "filler");
    ASSERT_NE(nullptr, filler);
    const std::vector<unsigned char> bin = elbtest::Write(Two(3));
    SG::ReferencePtr<R::ElementIdResourceNode> node(
        R::ElementIdResourceNode::CreateCopy(bin.data(), std::uint32_t(bin.size()), "ids"));
    ASSERT_TRUE(node);
    EXPECT_STREQ("ids", node->GetName());
    EXPECT_EQ(R::kTypeElementId, node->GetResourceType());
    EXPECT_EQ(112, node->GetMemorySize());
    // Fetched once, before the move, and used again after it: the same parser object has to answer
    // with the new addresses.
    EI::ElementIdBinaryParser* p = node->GetParser();
    ASSERT_NE(nullptr, p);
    unsigned char* before = static_cast<unsigned char*>(node->GetBlock()->GetAddress());
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    unsigned char* after = static_cast<unsigned char*>(node->GetBlock()->GetAddress());
    // Guards the rest of the test, which would prove nothing if the block had stayed where it was.
    ASSERT_NE(before, after);
    const auto* data = reinterpret_cast<const unsigned char*>(p->GetPositionData(0));
    EXPECT_EQ(after + 64 + 8, data);
    EXPECT_STREQ("hand_r", p->GetElementName(0));
    // Comparing the text alone could pass on stale bytes left at the old address, so the pointer
    // itself must lie within the moved block.
    EXPECT_TRUE(p->GetElementName(0) >= reinterpret_cast<const char*>(after) &&
                p->GetElementName(0) < reinterpret_cast<const char*>(after + bin.size()));
    EXPECT_STREQ("neck", p->GetInfluenceJointName(1, 2));
    EXPECT_TRUE(p->GetInfluenceJointName(1, 2) >= reinterpret_cast<const char*>(after));
    ExpectVector(p->GetExtraPoint(0), 0.5f, 0, -0.5f, 1);
}

// Here the caller allocates and fills the block, and the node merely refers to it. Destroying the
// node must not free it.
TEST_F(ElementIdNode, NodeOnACallersBlockLeavesItAndReportsItsRelease) {
    const std::vector<unsigned char> bin = elbtest::Write(Two(1));
    Alt::IHandle* block = heap_->AllocateHandle(bin.size(), 16, "callers");
    ASSERT_NE(nullptr, block);
    std::memcpy(block->GetAddress(), bin.data(), bin.size());
    {
        R::ElementIdResourceNodeFactory factory;
        SG::ReferencePtr<R::ResourceNode> node(factory.CreateNode(&R::kTypeElementId, "ids", block, 0));
        ASSERT_TRUE(node);
        auto* ids = SG::DownCast<R::ElementIdResourceNode>(node.Get());
        ASSERT_NE(nullptr, ids);
        EXPECT_EQ(2, ids->GetParser()->GetElementCount());
        sgtest::LogCapture log;
        // Called directly to stand for the heap's notice. The node logs it and forgets the block,
        // so its later destruction has no block left to touch.
        ids->OnHandleReleased(block, 0);
        EXPECT_TRUE(log.Has(3, "OnRelease ElementIdResourceNode"));
        EXPECT_EQ(nullptr, ids->GetBlock());
    }
    heap_->FreeHandle(block);  // still the caller's after the node went
}

}  // namespace
