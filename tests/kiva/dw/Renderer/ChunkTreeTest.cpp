// The chunk tree of model and material data over trees written by the fixture writer: child
// search by tag and position, payload reads, and damaged trees (sizes past their parent,
// sibling offsets past it, a root past the data) that end the walk without reading outside.
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <writers/ChunkWriter.h>

namespace {

namespace R = ::Varn::Kiva::Engine::Dw::Renderer;
using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::MakeChunk;

Bytes U32s(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (std::uint32_t v : values) fixtures::PutU32(b, v);
    return b;
}

// ROOT { MDLC { HEAD, MDL "a" { HEAD }, MDL "b" }, LSET, MDL }
Chunk Sample() {
    Bytes name;
    fixtures::PutText(name, "partA", 32);
    Chunk mdlA = MakeChunk("MDL", {}, {MakeChunk("HEAD", name)});
    Chunk mdlB = MakeChunk("MDL", {}, {MakeChunk("NAME", Bytes{'b', 'e', 'e', 0})});
    Chunk mdlc = MakeChunk("MDLC", {}, {MakeChunk("HEAD", U32s({0, 0, 0, 0, 0, 2})), mdlA, mdlB});
    Bytes lset = U32s({3, 0, 0, 0, 20, 7, 8, 9});
    return MakeChunk("ROOT", {}, {mdlc, MakeChunk("LSET", lset), MakeChunk("MDL")});
}

TEST(ChunkTree, FindsChildrenByTagAndPosition) {
    const Bytes data = fixtures::WriteChunkData("wrb", 34, true, Sample());
    R::ChunkTree tree(data.data(), std::uint32_t(data.size()));
    ASSERT_TRUE(tree.root.IsValid());
    EXPECT_EQ(tree.root.Address(), data.data() + 48);
    EXPECT_EQ(tree.root.Size(), data.size() - 48);
    const R::ChunkView mdlc = tree.root.FindChild("MDLC");
    ASSERT_TRUE(mdlc.IsValid());
    EXPECT_EQ(mdlc.Address(), data.data() + 80);
    EXPECT_EQ(mdlc.CountChildren("MDL"), 2u);
    EXPECT_EQ(tree.root.CountChildren("MDL"), 1u);  // children only, not grandchildren
    std::uint32_t count = 0;
    ASSERT_TRUE(mdlc.FindChild("HEAD").ReadU32(20, &count));
    EXPECT_EQ(count, 2u);
    char text[32];
    EXPECT_EQ(mdlc.FindChild("MDL", 0).FindChild("HEAD").ReadText(0, text, sizeof text), 5u);
    EXPECT_STREQ(text, "partA");
    EXPECT_TRUE(mdlc.FindChild("MDL", 1).FindChild("NAME").IsValid());
    EXPECT_FALSE(mdlc.FindChild("MDL", 2).IsValid());
    EXPECT_FALSE(mdlc.FindChild("MDLX").IsValid());
    EXPECT_FALSE(tree.root.FindChild("MD").IsValid());  // all four bytes compare

    const R::ChunkView lset = tree.root.FindChild("LSET");
    std::uint32_t n = 0, at = 0, member = 0;
    ASSERT_TRUE(lset.ReadU32(0, &n) && lset.ReadU32(16, &at));
    EXPECT_EQ(n, 3u);
    ASSERT_TRUE(lset.ReadU32(at + 8, &member));
    EXPECT_EQ(member, 9u);
    EXPECT_FALSE(lset.ReadU32(at + 12, &member));  // one past the payload
    EXPECT_EQ(lset.Payload(lset.PayloadSize(), 0), lset.Address() + lset.Size());
    EXPECT_EQ(lset.Payload(lset.PayloadSize(), 1), nullptr);
    EXPECT_EQ(lset.Payload(0xFFFFFFF0u, 0x20), nullptr);
    EXPECT_FALSE(tree.damaged);
}

TEST(ChunkTree, AShortTagIsNeverReadPastItsEnd) {
    // Each tag text ends the page before an unreadable one: a read of four bytes would fault.
    const Bytes data = fixtures::WriteChunkData("wrb", 34, true, Sample());
    R::ChunkTree tree(data.data(), std::uint32_t(data.size()));
    ASSERT_TRUE(tree.root.IsValid());
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(map) + page, page, PROT_NONE), 0);
    struct Case {
        const char* tag;
        bool found;
    };
    for (const Case& c : {Case{"MDLC", true}, Case{"MDL", true}, Case{"MD", false}, Case{"M", false}, Case{"", false}}) {
        const std::size_t length = std::strlen(c.tag) + 1;
        char* tag = static_cast<char*>(map) + page - length;
        std::memcpy(tag, c.tag, length);
        EXPECT_EQ(tree.root.FindChild(tag).IsValid(), c.found) << c.tag;
    }
    munmap(map, 2 * page);
}

TEST(ChunkTree, DamagedTreesEndTheWalk) {
    struct Case {
        const char* what;
        void (*damage)(Chunk&);
        std::uint32_t mdlcModels;  // MDL children still found under MDLC
        bool lsetFound;
    };
    const Case cases[] = {
        {"intact", [](Chunk&) {}, 2, true},
        {"child size past its parent", [](Chunk& r) { r.children[0].children[2].size = 0x7FFFFFF0; }, 1, true},
        {"child size below a header", [](Chunk& r) { r.children[0].children[1].size = 8; }, 0, true},
        {"sibling offset past the parent", [](Chunk& r) { r.children[0].children[1].next = 0xFFFFFFF0; }, 1, true},
        {"top-level size past the root", [](Chunk& r) { r.children[0].size = 0x10000; }, 0, false},
        {"top-level sibling past the root", [](Chunk& r) { r.children[1].next = 4096; }, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chunk root = Sample();
        c.damage(root);
        const Bytes data = fixtures::WriteChunkData("wrb", 34, true, root);
        // An exact copy: any read past the data is a read past the allocation.
        std::vector<std::uint8_t> copy(data);
        R::ChunkTree tree(copy.data(), std::uint32_t(copy.size()));
        const R::ChunkView mdlc = tree.root.FindChild("MDLC");
        EXPECT_EQ(mdlc.IsValid() ? mdlc.CountChildren("MDL") : 0u, c.mdlcModels);
        EXPECT_EQ(tree.root.FindChild("LSET").IsValid(), c.lsetFound);
        tree.root.FindChild("NONE");  // walks every sibling to its end
        EXPECT_EQ(tree.damaged, std::string(c.what) != "intact");
    }
}

TEST(ChunkTree, RootsAndShortData) {
    Bytes data = fixtures::WriteChunkData("wrb", 34, true, Sample());
    {
        Bytes cut(data.begin(), data.begin() + 100);  // the root claims more than there is
        R::ChunkTree tree(cut.data(), std::uint32_t(cut.size()));
        EXPECT_TRUE(tree.damaged);
        ASSERT_TRUE(tree.root.IsValid());
        EXPECT_EQ(tree.root.Size(), 52u);
        tree.root.CountChildren("MDLC");
    }
    for (std::uint32_t size : {0u, 10u, 63u}) {
        R::ChunkTree tree(size ? data.data() : nullptr, size);
        EXPECT_FALSE(tree.root.IsValid());
        EXPECT_FALSE(tree.root.FindChild("MDLC").IsValid());
        EXPECT_EQ(tree.root.CountChildren("MDL"), 0u);
        std::uint32_t v;
        EXPECT_FALSE(tree.root.ReadU32(0, &v));
        char text[4] = "xyz";
        EXPECT_EQ(tree.root.ReadText(0, text, sizeof text), 0u);
        EXPECT_STREQ(text, "");
    }
    // A root of only a header has no children and is whole.
    Bytes bare = fixtures::WriteChunkData("wrb", 34, true, MakeChunk("ROOT"));
    R::ChunkTree tree(bare.data(), std::uint32_t(bare.size()));
    EXPECT_FALSE(tree.damaged);
    EXPECT_FALSE(tree.root.FirstChild().IsValid());
    // A name without its terminator stops at the chunk's end.
    Bytes unterminated = fixtures::WriteChunkData(
        "wrb", 34, true, MakeChunk("ROOT", {}, {MakeChunk("NAME", Bytes{'a', 'b', 'c'})}));
    R::ChunkTree named(unterminated.data(), std::uint32_t(unterminated.size()));
    char text[16];
    EXPECT_EQ(named.root.FindChild("NAME").ReadText(0, text, sizeof text), 3u);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(named.root.FindChild("NAME").ReadText(1, text, 2), 1u);
    EXPECT_STREQ(text, "b");
}

}  // namespace
