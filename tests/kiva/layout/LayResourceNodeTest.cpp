// The layout resource node and its factory over writer-built images.
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBinary.h>
#include <Kiva/Engine/Lay/Calyra/Resource/LayResourceNode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "LayoutTestSupport.h"
#include <writers/LybWriter.h>

namespace {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace LR = Varn::Kiva::Engine::Lay::Calyra::Resource;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
using laytest::LybWriter;

// Writes the same single record for either byte order, so tests that need a good image, or a good
// one to damage, differ only in the flag.
std::vector<std::uint8_t> SampleImage(bool bigEndian) {
    LybWriter w;
    w.Record({"RefObjects/InstanceObject"}, "I", 76);
    return w.Build(0, bigEndian).image;
}

class LayResourceNodeTest : public laytest::LayMemoryFixture {
protected:
    // Goes through the factory, so the image becomes the node's first block. The returned
    // reference is null when the factory makes no node, as in the two memory tests; a refused
    // image still yields a node, but with no blocks in it.
    SG::ReferencePtr<SG::Resource::ResourceNode> Make(const std::vector<std::uint8_t>& image, const char* name = "map01") {
        SG::ReferencePtr<SG::Resource::ResourceNode> out;
        const std::uint32_t code = LR::GetLayoutResourceTypeCode();
        factory_.CreateNodeFromMemory(out, &code, name, image.data(), std::uint32_t(image.size()), 0);
        return out;
    }
    LR::LayoutResourceNodeFactory factory_;
};

TEST_F(LayResourceNodeTest, BigEndianHeaderIsSwappedInTheCopyAndTheChunkLeftAsItWas) {
    const auto image = SampleImage(true);
    // Bytes 8 and 11 prove that the input really is big-endian. With a little-endian image the
    // version check below would pass without any swap.
    ASSERT_EQ(image[8], 0);
    ASSERT_EQ(image[11], 7) << "the version stored as 00 00 00 07";
    const auto original = image;
    auto ref = Make(image);
    auto* node = SG::DownCast<LR::LayResourceNode>(ref.Get());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetDataCount(), 1);
    const std::uint8_t* copy = node->GetData(0);
    EXPECT_EQ(image, original) << "the caller's bytes stay as they were";
    // Byte 12 marks the byte order and keeps its 1 in the copy, although the fields around it are
    // now in host order. It therefore doesn't tell whether a node's block still needs swapping.
    EXPECT_EQ(copy[12], 1);
    std::uint32_t version;
    std::uint16_t field14;
    std::uint64_t field16, field24;
    std::memcpy(&version, copy + 8, 4);
    std::memcpy(&field14, copy + 14, 2);
    std::memcpy(&field16, copy + 16, 8);
    std::memcpy(&field24, copy + 24, 8);
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(field14, 0x1234);
    // Distinct bytes show the width of the swap: the stored 01 to 08, reversed as two four-byte
    // halves, would read 0x0506070801020304 on a little-endian host.
    EXPECT_EQ(field16, 0x0102030405060708ull);
    EXPECT_EQ(field24, 0x1112131415161718ull);
    // Only the first 48 bytes are converted; the rest must match the big-endian source byte for
    // byte.
    EXPECT_EQ(std::memcmp(copy + 48, image.data() + 48, image.size() - 48), 0);
    EXPECT_EQ(node->GetResourceType(), 0x006C7962u);
    EXPECT_STREQ(node->GetName(), "map01");
    EXPECT_TRUE(node->IsBuilt());
    EXPECT_EQ(node->GetMemorySize(), 0);
    EXPECT_FALSE(factory_.TakesHandle());
    EXPECT_EQ(factory_.CreateNode(nullptr, "x", nullptr, 0), nullptr);
    L::ChunkView chunk = L::OpenLayoutChunk(node->GetData(0), node->GetDataSize(0), "map01");
    EXPECT_FALSE(chunk.IsEmpty());
}

// One way to spoil a good image: damage edits the bytes in place, and reason is a piece of text
// that the log line has to contain.
struct BadImage {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* reason;
};

// WithParamInterface adds only the parameter, because the fixture already derives from the test
// base class; TestWithParam would bring in that base a second time.
class LayResourceNodeRefusal : public LayResourceNodeTest, public ::testing::WithParamInterface<BadImage> {};

TEST_P(LayResourceNodeRefusal, AddsNoBlockAndReportsOnceNamingTheResource) {
    auto image = SampleImage(false);
    GetParam().damage(image);
    // Capturing begins after the damage, so the single line counted below comes from making the
    // node.
    memtest::LogCapture log;
    auto ref = Make(image, "field.lyb");
    auto* node = SG::DownCast<LR::LayResourceNode>(ref.Get());
    ASSERT_NE(node, nullptr) << "the node is still made";
    EXPECT_EQ(node->GetDataCount(), 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_NE(log.Text().find("field.lyb"), std::string::npos);
    EXPECT_NE(log.Text().find(GetParam().reason), std::string::npos) << log.Text();
}

// The entries start from the little-endian sample. In the last one only byte 12 changes: the
// version is still stored as 07 00 00 00 but is now read as big-endian, giving 0x07000000, so the
// complaint is about the version. Sixty bytes still cover the 48 that get swapped, yet count as
// too short.
const BadImage kBadImages[] = {
    {"Version8", [](auto& i) { i[8] = 8; }, "version"},
    {"MagicLyx", [](auto& i) { i[6] = 'x'; }, "not a layout"},
    {"MagicWithoutZero", [](auto& i) { i[7] = '!'; }, "not a layout"},
    {"SixtyBytes", [](auto& i) { i.resize(60); }, "shorter"},
    {"BigEndianVersionSevenLittleStored", [](auto& i) { i[12] = 1; }, "version"},
};
// Googletest accepts only letters, digits and underscores in these names and needs them to be
// unique, which the name field has to respect.
INSTANTIATE_TEST_SUITE_P(Images, LayResourceNodeRefusal, ::testing::ValuesIn(kBadImages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayResourceNodeTest, SizeZeroIsLoggedAndAddsNothing) {
    memtest::LogCapture log;
    std::vector<std::uint8_t> none;
    auto ref = Make(none);
    auto* node = SG::DownCast<LR::LayResourceNode>(ref.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetDataCount(), 0);
    // The text is compared whole: unlike the refusals above, an empty block is reported without
    // the resource's name.
    EXPECT_EQ(log.Text(), "[Lay] LayoutResourceNode にサイズ 0 のデータが渡されました\n");
    EXPECT_EQ(log.Lines()[0].first, 2);
}

TEST_F(LayResourceNodeTest, EightBlocksAreKeptInOrderAndFreedWithTheNode) {
    const auto image = SampleImage(false);
    const auto live = Label(Varn::Kiva::Engine::Lay::Calyra::LayMemoryLabelIndex("Kiva.Lay.Resrc")).allocations;
    {
        auto ref = Make(image);
        auto* node = SG::DownCast<LR::LayResourceNode>(ref.Get());
        // Starts at 1 because Make has already added the first block; seven more fill the node to
        // its limit of eight.
        for (int i = 1; i < LR::kLayResourceMaxBlocks; ++i) node->AddData(image.data(), std::uint32_t(image.size()));
        EXPECT_EQ(node->GetDataCount(), 8);
        EXPECT_NE(node->GetData(0), node->GetData(7));
        EXPECT_EQ(Label(Varn::Kiva::Engine::Lay::Calyra::LayMemoryLabelIndex("Kiva.Lay.Resrc")).allocations, live + 8);
        EXPECT_EQ(Label(Varn::Kiva::Engine::Lay::Calyra::LayMemoryLabelIndex("Kiva.Lay.Resrc.ResNode")).liveBytes != 0,
                  true);
        // The death check runs in a child process, so the node here still holds its eight blocks
        // when the scope ends.
        EXPECT_DEATH(node->AddData(image.data(), std::uint32_t(image.size())), "ninth");
    }
    EXPECT_EQ(Label(Varn::Kiva::Engine::Lay::Calyra::LayMemoryLabelIndex("Kiva.Lay.Resrc")).liveBytes, 0u);
    EXPECT_EQ(Label(Varn::Kiva::Engine::Lay::Calyra::LayMemoryLabelIndex("Kiva.Lay.Resrc.ResNode")).liveBytes, 0u);
}

// Global because the hook is a plain function pointer with no room for a context.
std::vector<std::pair<const void*, const void*>> gReleased;
void RecordRelease(const void* begin, const void* end) {
    gReleased.emplace_back(begin, end);
}

TEST_F(LayResourceNodeTest, TheReleaseHookIsToldEveryBlocksExtentBeforeItIsFreed) {
    const auto image = SampleImage(false);
    gReleased.clear();
    LR::SetLayoutDataReleaseHook(RecordRelease);
    std::vector<std::pair<const void*, const void*>> blocks;
    {
        auto ref = Make(image);
        auto* node = SG::DownCast<LR::LayResourceNode>(ref.Get());
        ASSERT_NE(node, nullptr);
        node->AddData(image.data(), std::uint32_t(image.size()));
        std::vector<std::uint8_t> refused = image;
        refused[8] = 8;
        memtest::LogCapture quiet;
        node->AddData(refused.data(), std::uint32_t(refused.size()));  // never kept: nobody is told of it
        // Extents are noted while the node lives, since it can't be asked later; the end is one
        // past the last byte.
        ASSERT_EQ(node->GetDataCount(), 2);
        for (int i = 0; i < node->GetDataCount(); ++i)
            blocks.emplace_back(node->GetData(i), node->GetData(i) + node->GetDataSize(i));
        EXPECT_TRUE(gReleased.empty()) << "nothing is told while the node lives";
    }
    // Comparing whole vectors also fixes the order: blocks are announced from index 0 upwards,
    // once each.
    EXPECT_EQ(gReleased, blocks);
    // Without a hook a node goes quietly.
    LR::SetLayoutDataReleaseHook(nullptr);
    gReleased.clear();
    { auto ref = Make(image); }
    EXPECT_TRUE(gReleased.empty());
}

TEST_F(LayResourceNodeTest, ExhaustedLayoutMemoryGivesNoNode) {
    const auto image = SampleImage(false);
    auto taken = Exhaust(BindBudgetSpace(64 * 1024));
    memtest::LogCapture log;
    auto ref = Make(image, "full.lyb");
    FreeAll(taken);
    EXPECT_FALSE(ref);
    EXPECT_NE(log.Text().find("[Lay] LayoutResourceNodeFactory: no node for full.lyb: layout memory is full\n"),
              std::string::npos)
        << log.Text();
}

TEST_F(LayResourceNodeTest, UnboundLayoutMemoryGivesNoNodeAndSaysSo) {
    const auto image = SampleImage(false);
    // Without a backing space the message must say "not bound" rather than "full", and the exact
    // comparison below shows that nothing else is logged.
    Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false);
    memtest::LogCapture log;
    auto ref = Make(image, "unbound.lyb");
    EXPECT_FALSE(ref);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].first, 2);
    EXPECT_EQ(log.Text(), "[Lay] LayoutResourceNodeFactory: no node for unbound.lyb: layout memory is not bound\n");
}

}  // namespace
