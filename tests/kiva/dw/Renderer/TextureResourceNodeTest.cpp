// Texture resource nodes over data written by the fixture writer and images made by
// ImageMagick: the header check, the payload rule and its bounds, the DDS mark, building in
// a job or at once, block moves and release, the factories and the holders.
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/MaterialPackNode.h>
#include <Kiva/Engine/Dw/Renderer/TextureResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <gtest/gtest.h>
#include <plat/gpu/Testing.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "../../memory/MovableTestSupport.h"
#include <writers/TextureDataWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
namespace Engine = ::Varn::Kiva::Engine;
using fixtures::Bytes;

// Looked up as a part of a logged line at level 2, so the engine may print more around it, such as
// the texture's name.
const char kIncompatible[] = "テクスチャの互換性がありません。";

// The log callback is a lambda without captures and can't reach the fixture, so the lines it
// receives live in this function-local static. SetUp clears the list, and so does a test just
// before the step whose messages it wants to judge alone.
std::vector<std::pair<std::string, int>>& Logged() {
    static std::vector<std::pair<std::string, int>> lines;
    return lines;
}

// A PNG made by ImageMagick.
Bytes Png(const char* spec) {
    // mkdtemp writes the chosen name over the six X's, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/texnode_png_XXXXXX";
    // Returns empty bytes without recording a failure, so a caller has to check for empty before
    // it wraps the result.
    if (!mkdtemp(folder)) return {};
    const std::string out = std::string(folder) + "/out.png";
    // The shell splits spec into arguments. A colour such as xc:#336699 needs no quotes, because #
    // starts a shell comment only at the beginning of a word. The PNG32: prefix fixes the output
    // as 8-bit RGBA whatever the colour.
    const int status = std::system(("/usr/bin/convert " + std::string(spec) + " PNG32:" + out).c_str());
    std::ifstream in(out, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file goes first since rmdir removes only an empty folder, and the checks come last so
    // that a failed conversion is cleaned up too.
    std::remove(out.c_str());
    rmdir(folder);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(bytes.empty()) << "ImageMagick failed: " << spec;
    return bytes;
}

// Reads four bytes low byte first, at any alignment. The bytes 44 44 53 20 give 0x20534444. The
// top byte is widened to unsigned before its shift, because a promoted int of 0x80 or more shifted
// by 24 would run into the sign bit.
std::uint32_t Le32At(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// Each test gets a fresh device, an empty log list and a movable heap of its own. The nodes are
// locals of the test body, so they are gone before TearDown takes the heap and the device away.
class TextureNodeTest : public ::testing::Test {
protected:
    // The device counters are reset before the device is made, so the live count checked in
    // TearDown belongs to this one test.
    void SetUp() override {
        plat::gpu::testing::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        savedLog_ = Engine::engineLogCallback;
        Logged().clear();
        // Keeps text and level of each message in place of the engine's own logging. The former
        // callback is held in savedLog_ until TearDown puts it back.
        Engine::engineLogCallback = [](const char* text, int level) {
            Logged().emplace_back(text, level);
            return 0;
        };
        // From here the blocks that nodes allocate for themselves come from heap_, which lets a
        // test move them and look for their tags.
        Alt::SetResourceSeparateHeap(heap_.Get());
    }
    // The live count is read after Finalize, since resources held by the render interface count
    // until then. A nonzero count means a node or holder kept its texture.
    void TearDown() override {
        Alt::SetResourceSeparateHeap(nullptr);
        Engine::engineLogCallback = savedLog_;
        RI::Finalize();
        EXPECT_EQ(plat::gpu::testing::liveResources(), 0u);
        plat::gpu::testing::reset();
    }
    // The level must match exactly while the text need only contain part. Searches everything
    // logged since the last clear.
    static bool Has(int level, const std::string& part) {
        for (const auto& [text, l] : Logged())
            if (l == level && text.find(part) != std::string::npos) return true;
        return false;
    }
    // A node on a caller's block holding bytes (the block is freed by TearDown's heap).
    SG::ReferencePtr<R::TextureResourceNodeDDX> OnHandle(const Bytes& bytes, const char* name = "tex") {
        // The node is made on this block but does not own it, so releasing the node leaves the
        // block allocated.
        Alt::IHandle* h = heap_->AllocateHandle(bytes.size(), 16, "txb");
        std::memcpy(h->GetAddress(), bytes.data(), bytes.size());
        handles_.push_back(h);
        return SG::ReferencePtr<R::TextureResourceNodeDDX>(
            R::TextureResourceNodeDDX::CreateOnHandle(&R::kTypeTxb, name, h, nullptr));
    }

    // One megabyte. As a member it outlives both the test body's nodes and TearDown, so a block
    // stays readable for as long as a node can point at it.
    memtest::SeparateHeap heap_{1 << 20};
    std::vector<Alt::IHandle*> handles_;
    Engine::EngineLogFunction savedLog_ = nullptr;
};

// The payload follows a 48-byte header plus E bytes while E is at most 48: E = 0 gives 48 and E =
// 48 gives 96. From E = 49 on, the 32-bit word at byte 48 holds the payload's offset instead, here
// 160.
TEST_F(TextureNodeTest, HeaderAndPayloadRules) {
    const Bytes dds = fixtures::WriteDdsImage(4, 4, 0xFF204080);
    const struct {
        const char* what;
        // In order: payload, count, big-endian flag, E, the offset word used when E is above 48,
        // and whether the magic is spoiled.
        fixtures::TextureData data;
        std::size_t payloadAt;  // 0: no payload
        bool compatible;
    } cases[] = {
        {"E = 0", {dds, 1, false, 0, 0, false}, 48, true},
        {"E = 48", {dds, 1, false, 48, 0, false}, 96, true},
        {"E = 49 reads the word", {dds, 1, false, 49, 160, false}, 160, true},
        {"big-endian count 1", {dds, 1, true, 0, 0, false}, 48, true},
        {"count 2^24 little-endian", {dds, 1u << 24, false, 0, 0, false}, 48, true},
        {"zero count", {dds, 0, false, 0, 0, false}, 48, false},
        {"wrong magic", {dds, 1, false, 0, 0, true}, 48, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Logged().clear();
        Bytes bytes = fixtures::WriteTextureData(c.data);
        // The count is at byte 8 and its byte-order flag at byte 12. With the flag cleared, 00 00
        // 00 01 reads as 1 << 24 = 16777216, which is not zero and therefore passes the check.
        if (std::string(c.what) == "count 2^24 little-endian") {
            // The big-endian bytes 00 00 00 01 read without the flag.
            bytes[8] = 0, bytes[9] = 0, bytes[10] = 0, bytes[11] = 1, bytes[12] = 0;
        }
        auto node = OnHandle(bytes, "stone");
        ASSERT_TRUE(node);
        // A bad magic or a zero count only brings the level 2 message. The checks below run for
        // those rows as well.
        EXPECT_EQ(Has(2, kIncompatible), !c.compatible);
        if (!c.compatible) {
            EXPECT_TRUE(Has(2, "TextureName = stone"));
        }
        const auto* base = static_cast<const std::uint8_t*>(node->GetBlock()->GetAddress());
        ASSERT_EQ(node->GetPayload(), base + c.payloadAt);
        // The payload runs to the end of the data, with no length of its own: 48 + n bytes with E
        // = 0 leave n.
        EXPECT_EQ(node->GetPayloadSize(), bytes.size() - c.payloadAt);
        // Bound all the same: the texture is made.
        EXPECT_TRUE(node->IsBuilt());
        ASSERT_NE(node->GetTexture(), nullptr);
        EXPECT_EQ(node->GetTexture()->width, 4u);
        // The mark fills bytes 124 to 127, the last reserved word of the 128-byte DDS header, so
        // it overlaps neither the fields that describe the image nor the pixels after them.
        EXPECT_EQ(Le32At(node->GetPayload() + 124), R::TextureResourceNodeDDX::kDdsMark);
    }
}

// Each input fails a bound at a different step. A failed bound must give a null payload, a
// finished build without a texture, and a block with no byte changed.
TEST_F(TextureNodeTest, PayloadOutsideTheDataBuildsNothing) {
    const Bytes dds = fixtures::WriteDdsImage(2, 2, 0xFFFFFFFF);
    // E = 60 is above 48, so the payload offset is taken from the word at byte 48, which the next
    // line overwrites.
    Bytes farWord = fixtures::WriteTextureData({dds, 1, false, 60, 0, false});
    // Close to 2^32 on purpose: in 32 bits 0xFFFFFFF0 + 16 wraps to 0, so a bound computed as
    // offset plus size would accept it.
    farWord[48] = 0xF0, farWord[49] = 0xFF, farWord[50] = 0xFF, farWord[51] = 0xFF;  // offset 0xFFFFFFF0
    // The offset lies inside the data but leaves two bytes, fewer than the four that "DDS " needs.
    // The size fits in 16 bits, so setting the two low bytes is enough.
    Bytes nearEnd = fixtures::WriteTextureData({dds, 1, false, 60, 0, false});
    nearEnd[48] = std::uint8_t(nearEnd.size() - 2), nearEnd[49] = std::uint8_t((nearEnd.size() - 2) >> 8);
    // With E = 0 the payload starts at 48 and has 100 bytes left. The magic can be recognised, yet
    // the mark at 124 would land beyond the block.
    Bytes cutDds = fixtures::WriteTextureData({dds, 1, false, 0, 0, false});
    cutDds.resize(48 + 100);  // "DDS " inside, its header not
    // The offset word takes bytes 48 to 51 and so needs 52 bytes of data, two more than there are.
    Bytes shortWord(50, 0);
    // Eight bytes: the seven letters and the literal's closing zero.
    std::memcpy(shortWord.data(), "VRKTtxb", 8);
    // Count 1 in little-endian order and E = 60, so the header itself is acceptable and just the
    // offset word is out of reach.
    shortWord[8] = 1, shortWord[14] = 60;  // the offset word would end past the data
    // Ends inside the magic, so even the count and E must not be read before the size is checked.
    Bytes tiny = {'V', 'R', 'K', 'T'};
    for (const Bytes* bytes : {&farWord, &nearEnd, &cutDds, &shortWord, &tiny}) {
        SCOPED_TRACE(bytes->size());
        Logged().clear();
        const Bytes before = *bytes;
        auto node = OnHandle(*bytes, "broken");
        ASSERT_TRUE(node);
        EXPECT_TRUE(Has(2, kIncompatible));
        EXPECT_EQ(node->GetPayload(), nullptr);
        // Built means the attempt is over, not that a texture exists.
        EXPECT_TRUE(node->IsBuilt());
        EXPECT_EQ(node->GetTexture(), nullptr);
        // Compares the whole block, which also shows that no mark was written.
        EXPECT_EQ(0, std::memcmp(node->GetBlock()->GetAddress(), before.data(), before.size()));
    }
}

TEST_F(TextureNodeTest, PayloadKindsAndCreationFailure) {
    const Bytes png = Png("-size 3x2 xc:#336699");
    ASSERT_FALSE(png.empty());
    auto pngNode = OnHandle(fixtures::WriteTextureData({png, 1, false, 0, 0, false}), "sky");
    ASSERT_NE(pngNode->GetTexture(), nullptr);
    EXPECT_EQ(pngNode->GetTexture()->width, 3u);
    // The mark belongs to DDS payloads alone. Four bytes written into a PNG would damage its
    // stream.
    EXPECT_EQ(0, std::memcmp(pngNode->GetPayload(), png.data(), png.size()));  // untouched

    Logged().clear();
    // 200 bytes is more than a full DDS header, so it is the content that gets refused and not the
    // length.
    Bytes junk(200, 0x11);
    auto junkNode = OnHandle(fixtures::WriteTextureData({junk, 1, false, 0, 0, false}), "mud");
    EXPECT_EQ(junkNode->GetTexture(), nullptr);
    // The holder is there even when creation fails, so code that goes through it finds a null
    // texture and not a null holder.
    ASSERT_NE(junkNode->GetHolder(), nullptr);
    // A failed creation is reported at level 3 with the node's name, apart from the level 2
    // message of the header check.
    EXPECT_TRUE(Has(3, "テクスチャ 'mud' が生成できませんでした。\n"));
    EXPECT_TRUE(junkNode->IsBuilt());
    EXPECT_EQ(0, std::memcmp(junkNode->GetPayload(), junk.data(), junk.size()));
}

TEST_F(TextureNodeTest, BuildsInTheJobOrAtOnce) {
    const Bytes bytes = fixtures::WriteTextureData({fixtures::WriteDdsImage(2, 2, 0xFF000000), 1, false, 0, 0, false});
    {
        // Node and idle are declared after the manager and so are released before it. The inner
        // scope ends the manager's life before the last case below.
        SG::ResourceAsyncManager manager;
        const std::int32_t job = manager.CreateJob(nullptr);
        // A node made between SetCurrentJob and ClearCurrentJob joins that job and puts off its
        // build, which is why it has no texture until Update runs.
        manager.SetCurrentJob(job);
        auto node = OnHandle(bytes);
        manager.ClearCurrentJob();
        EXPECT_FALSE(node->IsBuilt());
        EXPECT_EQ(node->GetTexture(), nullptr);
        // One Update is enough to build the node.
        manager.Update();
        EXPECT_TRUE(node->IsBuilt());
        EXPECT_NE(node->GetTexture(), nullptr);
        manager.ReleaseJob(job);

        auto idle = OnHandle(bytes);  // a manager with no job builds at once
        EXPECT_NE(idle->GetTexture(), nullptr);
    }
    auto alone = OnHandle(bytes);  // no manager at all
    EXPECT_NE(alone->GetTexture(), nullptr);
}

TEST_F(TextureNodeTest, FollowsMovesAndForgetsAReleasedBlock) {
    const Bytes bytes = fixtures::WriteTextureData({fixtures::WriteDdsImage(2, 2, 0xFF00FF00), 1, false, 49, 64, false});
    // Allocated before the node's block so that freeing it later leaves a 4096-byte hole for
    // CompactLow to close by moving the block.
    Alt::IHandle* filler = heap_->AllocateHandle(4096, 16, "filler");
    // Copies the bytes into a block of the node's own, unlike OnHandle, where the caller keeps the
    // block.
    SG::ReferencePtr<R::TextureResourceNodeDDX> node(
        R::TextureResourceNodeDDX::CreateFromMemory(&R::kTypeTxb, "moved", bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->OwnsBlock());
    // Kept for comparison only; once the heap is compacted this address no longer belongs to the
    // payload.
    const std::uint8_t* before = node->GetPayload();
    heap_->FreeHandle(filler);
    heap_->CompactLow();
    const auto* base = static_cast<const std::uint8_t*>(node->GetBlock()->GetAddress());
    // Guards the test itself: had the block stayed in place, the checks after this would prove
    // nothing about moves.
    ASSERT_NE(node->GetPayload(), before);
    EXPECT_EQ(node->GetPayload(), base + 64);
    EXPECT_EQ(0, std::memcmp(node->GetPayload(), "DDS ", 4));

    // A caller's block released under the node: nothing may read it afterwards.
    auto held = OnHandle(bytes, "gone");
    Alt::IHandle* block = held->GetBlock();
    Logged().clear();
    // Called directly in place of a real release, so the block stays allocated and can be
    // overwritten below.
    held->OnHandleReleased(block, 0);
    EXPECT_TRUE(Has(3, "OnRelease TextureResourceNodeDDX\n"));
    EXPECT_EQ(held->GetPayload(), nullptr);
    EXPECT_EQ(held->GetBlock(), nullptr);
    RI::Texture* kept = held->GetTexture();
    // Fills the old block with a byte that is no valid header, so a later read through a stale
    // pointer would show up as a changed texture.
    std::memset(block->GetAddress(), 0xEE, block->GetSize());
    // Building without a block succeeds and does nothing; the texture from before the release
    // stays.
    EXPECT_TRUE(held->Build());
    EXPECT_EQ(held->GetTexture(), kept);
}

TEST_F(TextureNodeTest, FactoriesAndHolders) {
    const Bytes dds = fixtures::WriteDdsImage(8, 4, 0xFF123456);
    R::TextureResourceNodeFactory plain;
    EXPECT_FALSE(plain.TakesHandle());
    // Reused for several nodes below; assigning or resetting it lets go of the node it held.
    SG::ReferencePtr<SG::Resource::ResourceNode> out;
    plain.CreateNodeFromMemory(out, &R::kTypeDds, "plain", dds.data(), std::uint32_t(dds.size()), 0);
    auto* node = SG::DownCast<R::TextureResourceNode>(out.Get());
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "plain");
    EXPECT_EQ(node->GetResourceType(), R::kTypeDds);
    ASSERT_NE(node->GetTexture(), nullptr);
    EXPECT_EQ(node->GetTexture()->width, 8u);
    EXPECT_TRUE(node->GetHolder()->Owns());
    // New data replaces (and destroys) the owned texture.
    const std::uint32_t live = plat::gpu::testing::liveResources();
    node->SetResourceData("again", &R::kTypeDds, dds.data(), std::uint32_t(dds.size()));
    EXPECT_EQ(plat::gpu::testing::liveResources(), live);
    out.Reset();
    EXPECT_EQ(plat::gpu::testing::liveResources(), live - 1);

    // Without data a node still comes back, but it is left as new: null type and empty name, with
    // the arguments "x" and kTypeDds not taken over.
    SG::ReferencePtr<SG::Resource::ResourceNode> empty(plain.CreateNode(&R::kTypeDds, "x", nullptr, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetResourceType(), SG::Resource::kTypeNull);
    EXPECT_STREQ(empty->GetName(), "");

    // The placeholder has a holder with no texture in it, and carries the txb type although it has
    // no data.
    SG::ReferencePtr<R::TextureResourceNode> placeholder(R::CreateEmptyTextureNode());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->GetResourceType(), R::kTypeTxb);
    ASSERT_NE(placeholder->GetHolder(), nullptr);
    EXPECT_EQ(placeholder->GetTexture(), nullptr);

    R::TextureResourceNodeDDXFactory engine;
    EXPECT_TRUE(engine.TakesHandle());
    const Bytes bytes = fixtures::WriteTextureData({dds, 1, false, 0, 0, false});
    engine.CreateNodeFromMemory(out, &R::kTypeTxb, "copied", bytes.data(), std::uint32_t(bytes.size()), 0);
    auto* copied = SG::DownCast<R::TextureResourceNodeDDX>(out.Get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->OwnsBlock());
    EXPECT_NE(copied->GetTexture(), nullptr);
    // The picture names the heap's blocks by tag, so this tag's presence here and absence after
    // the reset show that the node frees its own copy.
    EXPECT_NE(heap_.Picture().find("Kiva.Dw.Renderer.Texture"), std::string::npos);
    out.Reset();  // frees its own block
    EXPECT_EQ(heap_.Picture().find("Kiva.Dw.Renderer.Texture"), std::string::npos);

    Alt::IHandle* h = heap_->AllocateHandle(bytes.size(), 16, "given");
    std::memcpy(h->GetAddress(), bytes.data(), bytes.size());
    SG::ReferencePtr<SG::Resource::ResourceNode> onHandle(engine.CreateNode(&R::kTypeTxb, "given", h, 0));
    ASSERT_TRUE(onHandle);
    EXPECT_FALSE(SG::DownCast<R::TextureResourceNodeDDX>(onHandle.Get())->OwnsBlock());
    onHandle.Reset();
    // Reading the size through the handle shows that the node's release did not free the block.
    EXPECT_EQ(h->GetSize(), bytes.size());  // still ours
    heap_->FreeHandle(h);
}

// The draw manager's weather slots take the textures of "weather%02d" nodes under a root.
TEST_F(TextureNodeTest, WeatherTexturesComeFromTheTree) {
    const Bytes bytes = fixtures::WriteTextureData({fixtures::WriteDdsImage(2, 2, 0xFF0000FF), 1, false, 0, 0, false});
    SG::ReferencePtr<SG::Resource::ResourceNode> root(
        new (Engine::Memory::MakeTag("Test")) SG::Resource::ResourceRoot(FixedName::fromText("sky")));
    auto w03 = OnHandle(bytes, "weather03");
    auto w15 = OnHandle(bytes, "weather15");
    // The name needs two digits: "weather3" is not "weather03". Added after w03, it would replace
    // slot 3 if it were matched by mistake.
    auto other = OnHandle(bytes, "weather3");
    root->AddChild(w03.Get());
    root->AddChild(other.Get());
    root->AddChild(w15.Get());
    auto* manager = new (Engine::Memory::MakeTag("Test")) R::DrawManager();
    // Filled beforehand with a slot that has no node, to show that the search clears what it does
    // not find.
    manager->context.SetWeatherTexture(7, w03->GetTexture());
    manager->FindWeatherTextures(root.Get());
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        RI::Texture* expected = i == 3 ? w03->GetTexture() : i == 15 ? w15->GetTexture() : nullptr;
        EXPECT_EQ(manager->context.GetWeatherTexture(i), expected);
    }
    // The loop would also pass with null on both sides, so this makes sure a real texture was
    // compared.
    EXPECT_NE(manager->context.GetWeatherTexture(3), nullptr);
    // A null root finds nothing and so empties all sixteen slots.
    manager->FindWeatherTextures(nullptr);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(manager->context.GetWeatherTexture(i), nullptr);
    // Deleted here, ahead of TearDown, which finalizes the render interface.
    delete manager;
}

TEST_F(TextureNodeTest, MaterialPackNodes) {
    R::MaterialPackNodeFactory factory;
    EXPECT_TRUE(factory.TakesHandle());
    // A null handle is accepted: a pack node carries no data of its own.
    SG::ReferencePtr<R::MaterialPackNode> pack(
        SG::DownCast<R::MaterialPackNode>(factory.CreateNode(&R::kTypeMaterialPack, "pack", nullptr, 0)));
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->GetResourceType(), R::kTypeMaterialPack);
    EXPECT_EQ(pack->GetResourceType(), 0x006D706Du);
    EXPECT_EQ(FixedName::compare(pack->GetResourceId(), FixedName{}), 0);
    EXPECT_EQ(pack->GetChild(), nullptr);

    // The first child that is a resource root gives its id; plain resource nodes do not count.
    EXPECT_EQ(FixedName::compare(R::FindResourceRootId(pack.Get()), FixedName{}), 0);
    EXPECT_EQ(FixedName::compare(R::FindResourceRootId(nullptr), FixedName{}), 0);
    SG::ReferencePtr<R::TextureResourceNode> plain(R::CreateEmptyTextureNode());
    // Has an id but is not a resource root, so the search must judge the child's type and not
    // whether an id is set.
    plain->SetResourceId(FixedName::fromText("notaroot"));
    pack->AddChild(plain.Get());
    EXPECT_EQ(FixedName::compare(R::FindResourceRootId(pack.Get()), FixedName{}), 0);
    SG::ReferencePtr<SG::Resource::ResourceNode> first(
        new (Engine::Memory::MakeTag("Test")) SG::Resource::ResourceRoot(FixedName::fromText("first")));
    SG::ReferencePtr<SG::Resource::ResourceNode> second(
        new (Engine::Memory::MakeTag("Test")) SG::Resource::ResourceRoot(FixedName::fromText("second")));
    pack->AddChild(first.Get());
    pack->AddChild(second.Get());
    // Both children are roots, so the order of the AddChild calls decides.
    EXPECT_EQ(FixedName::compare(R::FindResourceRootId(pack.Get()), FixedName::fromText("first")), 0);

    // The held child is released with the node.
    SG::ReferencePtr<R::TextureResourceNode> child(R::CreateEmptyTextureNode());
    // SetChild keeps one separate reference, apart from the list that AddChild fills and
    // FindResourceRootId walks.
    pack->SetChild(child.Get());
    // Includes the reference held by pack, so dropping the pack must lower it by one.
    const auto counted = child->GetRefCount();
    SG::ReferencePtr<SG::Resource::ResourceNode> out;
    factory.CreateNodeFromMemory(out, &R::kTypeMaterialPack, "x", nullptr, 0, 0);
    EXPECT_NE(SG::DownCast<R::MaterialPackNode>(out.Get()), nullptr);
    pack.Reset();
    EXPECT_EQ(child->GetRefCount(), counted - 1);
}

// The call runs in a forked child process, and its error output must contain the given words.
TEST(MaterialPackNodeDeathTest, OnlyForItsOwnType) {
    EXPECT_DEATH(R::CreateMaterialPackNode(R::kTypeTxb), "material pack");
}

// vireo-pack wraps a DDS or PNG file made by ImageMagick as engine texture data.
TEST_F(TextureNodeTest, PackToolWrapsImages) {
    char folder[] = "/tmp/texnode_pack_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    // The file name "in" has no extension, so the prefix alone tells ImageMagick which format to
    // write.
    const struct {
        const char* image;
        std::uint32_t width;
    } cases[] = {{"DDS:", 4}, {"PNG32:", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const std::string in = dir + "/in", out = dir + "/out.txb";
        // The define applies to DDS output and has no effect on the PNG round.
        ASSERT_EQ(std::system(("/usr/bin/convert -size 4x2 xc:#804020 -define dds:compression=none " +
                               std::string(c.image) + in).c_str()), 0);
        ASSERT_EQ(std::system((std::string(VIREO_PACK) + " txb " + in + " " + out).c_str()), 0);
        std::ifstream file(out, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Logged().clear();
        auto node = OnHandle(bytes, "packed");
        EXPECT_FALSE(Has(2, kIncompatible));
        ASSERT_NE(node->GetTexture(), nullptr);
        EXPECT_EQ(node->GetTexture()->width, c.width);
        EXPECT_EQ(node->GetTexture()->height, 2u);
        // Both files go before the next round, so a tool run that wrote nothing could not pass on
        // the output of the round before.
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
    const std::string text = dir + "/note.txt";
    // The temporary stream closes at the end of this statement, so all 200 characters are on disk
    // before the tool starts.
    std::ofstream(text) << std::string(200, 'x');
    // Text is neither DDS nor PNG, so the tool must exit with a nonzero status. Its error message
    // is discarded to keep the test output short.
    EXPECT_NE(std::system((std::string(VIREO_PACK) + " txb " + text + " " + dir + "/no.txb 2>/dev/null").c_str()), 0);
    std::remove(text.c_str());
    rmdir(folder);
}

}  // namespace
