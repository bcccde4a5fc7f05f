// The path block registry over files written by the path data writer: loading the
// mesh-to-node file into three slots, registering blocks, damaged inputs of both formats,
// edges closed and opened, exit directions, and the node look-up from the ground.
#include "PathFixture.h"

#include <util/lib_gf/ProgramRandom.h>

#include <array>
#include <type_traits>

namespace vireo::scene::test {
namespace {

// Block 0 is a chain of three nodes, 4 apart along x, and its entry position matches node 2. Block
// 1 is a separate pair. The collision numbers 5 and 6 are the versions the tests pass when they
// offer these blocks.
const char* kTwoBlocks = R"(
block 0 blk_a collision 5
mesh 0x7FFF 0 1 2
node 0 0 0
node 4 0 0
node 8 0 0 class 2
edge 0 1
edge 1 2 flags 0x300
entry 0x00000002 8 0 0
mapblock 3
block 1 blk_b collision 6
node 0 0 10
node 0 0 14
edge 0 1
)";

class ScenePathDataTest : public PathFixture {};

TEST_F(ScenePathDataTest, AFileWithoutBlocksLoadsAndEverySearchFails) {
    load("version 0006\n");
    EXPECT_EQ(slots_[0]->loadState(), 2);
    EXPECT_EQ(slots_[0]->blockCount(), 0);
    EXPECT_FALSE(slots_[0]->isValidNode(0));
    // step gives 1 for a search that failed and 4 for one that found its path. With no blocks even
    // node id 0 is invalid, so both kinds of search must end with 1 on the first step.
    slots_[0]->startBetween(0, 0, 0, 0, 0, 1);
    EXPECT_EQ(slots_[0]->step(10), 1);
    // The position array is a temporary that is gone once this statement ends, so the step on the
    // next line runs without it.
    slots_[1]->startFrom(0, std::array<float, 4>{1, 0, 0, 0}.data(), 0, 1.0f, 0, 0, 0, 1);
    EXPECT_EQ(slots_[1]->step(10), 1);
}

TEST_F(ScenePathDataTest, SlotsLoadedInOrderConvertTheFileOnceAndBorrowSlotZero) {
    load(kTwoBlocks);
    // Loading rewrites file_ in place, so an untouched copy is written again from the same graph
    // for the comparison below.
    const fixtures::Bytes original = fixtures::writeMeshNodeFile(graph_);
    // Slot 0 rewrote the header size, the block count and the entry points only.
    EXPECT_EQ(le32At(file_, 12), 16u);
    EXPECT_EQ(le32At(file_, 16), 2u);
    // 32 bytes, 20 for each of the two blocks and 2048 more put the entry points at 2120.
    // Everything from byte 20 up to there must equal the copy. A second conversion by slot 1 or 2
    // would swap the rewritten words back, and the little-endian reads would fail.
    const std::size_t entries = 32 + 20 * 2 + 2048;
    EXPECT_EQ(le32At(file_, entries), 2u);
    EXPECT_TRUE(std::equal(file_.begin() + 20, file_.begin() + std::ptrdiff_t(entries), original.begin() + 20));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(slots_[i]->blockCount(), 2) << i;
        EXPECT_EQ(std::string(slots_[i]->blockName(1).c_str()), "blk_b") << i;
        EXPECT_EQ(slots_[i]->collisionVersion(1), 6u) << i;
        // Map block 3 is listed under block 0. A map block that no block lists gives 0xFFFF, which
        // cannot be confused with block number 0.
        EXPECT_EQ(slots_[i]->mapBlockEntry(3), 0) << i;
        EXPECT_EQ(slots_[i]->mapBlockEntry(4), 0xFFFF) << i;
        EXPECT_TRUE(slots_[i]->isValidNode(id(1, 1))) << i;
    }
    std::uint32_t node = 0;
    Vector at;
    ASSERT_TRUE(slots_[2]->entryPoint(0, 0, &node, &at));
    EXPECT_EQ(node, 2u);
    EXPECT_FLOAT_EQ(at.x, 8.0f);
    EXPECT_FALSE(slots_[2]->entryPoint(0, 1, &node, &at));  // the list ends at node id 0
    EXPECT_FALSE(slots_[2]->entryPoint(1, 0, &node, &at));
}

// Loading the file asks the package loader for the blocks it already holds; they register
// against the new tables (their numbers are checked against the file's count).
TEST_F(ScenePathDataTest, LoadingTheFileRegistersTheBlocksAlreadyLoaded) {
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText(kTwoBlocks, &graph_, &error)) << error;
    file_ = fixtures::writeMeshNodeFile(graph_);
    resource_ = fixtures::writePathResource(graph_.blocks);
    // The hook is a plain function pointer, so its lambda cannot capture this. A static pointer
    // can be used without a capture, and it is set again on each run.
    static std::remove_pointer_t<decltype(this)>* self = nullptr;
    self = this;
    setLoadedPathBlocksOffer([](IScenePathSearch* search) -> std::int32_t {
        EXPECT_EQ(search, self->slots_[0].get());
        return std::int32_t(self->offer(self->resource_, 0, 5)) + std::int32_t(self->offer(self->resource_, 1, 6));
    });
    EXPECT_TRUE(slots_[0]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), true));
    // The hook reaches into this fixture, so it is removed before the test ends; a load in a later
    // test would otherwise call it with a dead object.
    setLoadedPathBlocksOffer(nullptr);
    EXPECT_TRUE(slots_[0]->isValidNode(id(0, 2)));
    EXPECT_TRUE(slots_[0]->isValidNode(id(1, 1)));
    EXPECT_EQ(slots_[0]->count, 2u);
    slots_[0]->unloadPathData();
    EXPECT_EQ(slots_[0]->count, 0u);
    EXPECT_FALSE(slots_[0]->isValidNode(id(0, 2)));
}

TEST_F(ScenePathDataTest, SlotOneLoadedFirstReadsTheStoredOrderAndFails) {
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText(kTwoBlocks, &graph_, &error)) << error;
    file_ = fixtures::writeMeshNodeFile(graph_);
    const fixtures::Bytes before = file_;
    // The file stores its numbers with the high byte first and slot 1 is told not to convert. The
    // header size 16 then reads as 0x10000000, and the load is refused without a write to the
    // buffer.
    EXPECT_FALSE(slots_[1]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), false));
    EXPECT_EQ(file_, before);
    EXPECT_NE(printed().find("メッシュIdからエネミーパスノードId変換バイナリの読み込みに失敗"), std::string::npos);
    EXPECT_EQ(slots_[1]->loadState(), 0);
}

TEST_F(ScenePathDataTest, ABlockWithAnotherNameIsDeletedWhileItsSiblingsRegister) {
    std::string text = kTwoBlocks;
    // The resource is written from the renamed text and the file from the original one, so the two
    // disagree about block 1 and agree about block 0.
    text.replace(text.find("blk_b"), 5, "blk_x");
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText(text, &graph_, &error)) << error;
    fixtures::PathGraphDesc fileGraph;
    ASSERT_TRUE(fixtures::parsePathText(kTwoBlocks, &fileGraph, &error));
    file_ = fixtures::writeMeshNodeFile(fileGraph);
    resource_ = fixtures::writePathResource(graph_.blocks);
    ASSERT_TRUE(slots_[0]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), true));
    capture_.Clear();
    EXPECT_TRUE(offer(resource_, 0, 5, 12));
    EXPECT_FALSE(offer(resource_, 1, 6, 12));
    EXPECT_NE(printed().find("存在しないBlockです。経路全体コンバートが必要です block<12>"), std::string::npos);
    EXPECT_TRUE(slots_[0]->isValidNode(id(0, 2)));
    EXPECT_FALSE(slots_[0]->isValidNode(id(1, 0)));
    // The refused block leaves an empty entry and is not counted, while block 0 stays usable
    // beside it.
    EXPECT_EQ(slots_[0]->entryAt(1), nullptr);
    EXPECT_EQ(slots_[0]->count, 1u);
}

TEST_F(ScenePathDataTest, CollisionVersionsThatDifferOrAreZeroGiveSafeMode) {
    // Equal versions are not enough: 0 and 0 match and still give safe mode. Normal mode needs the
    // same non-zero number on both sides.
    struct Case {
        std::uint32_t inFile, inBlock;
        bool safe;
    } cases[] = {{5, 5, false}, {5, 4, true}, {0, 0, true}, {5, 0, true}};
    for (const Case& c : cases) {
        // Each case gets new searches, so a block or a mode from the case before cannot affect the
        // result.
        makeSearches();
        std::string text = "block 0 blk_a collision " + std::to_string(c.inFile) + "\nnode 0 0 0\n";
        std::string error;
        ASSERT_TRUE(fixtures::parsePathText(text, &graph_, &error));
        file_ = fixtures::writeMeshNodeFile(graph_);
        resource_ = fixtures::writePathResource(graph_.blocks);
        ASSERT_TRUE(slots_[0]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), true));
        capture_.Clear();
        ASSERT_TRUE(offer(resource_, 0, c.inBlock));
        const bool reported = printed().find("経路とコリジョンのバージョンがずれていますよ[safe-modeで起動] block<7>") !=
                              std::string::npos;
        EXPECT_EQ(reported, c.safe) << c.inFile << "/" << c.inBlock;
        // A version of 0 in the registered block is the lasting sign of safe mode, so it must
        // agree with the printed report.
        EXPECT_EQ(slots_[0]->block(0)->version == 0, c.safe) << c.inFile << "/" << c.inBlock;
    }
}

TEST_F(ScenePathDataTest, AClosedEdgeOpenedAgainIsPassableForAllSlots) {
    load(kTwoBlocks);
    // The helper that builds node ids also builds edge ids from a block and an edge number. Edge 0
    // is the sole link between nodes 0 and 1, so closing it leaves no way round.
    const std::uint32_t edge = id(0, 0);
    ASSERT_TRUE(slots_[0]->setEdgeEnabled(edge, false));
    // The edge is changed through slot 0 and the searches run in all three slots, which shows that
    // they read the same edge data.
    for (int i = 0; i < 3; ++i) {
        slots_[i]->startBetween(id(0, 0), id(0, 1), 0, 0, 0, 1);
        EXPECT_EQ(run(*slots_[i]), 1) << i;
    }
    ASSERT_TRUE(slots_[0]->setEdgeEnabled(edge, true));
    for (int i = 0; i < 3; ++i) {
        slots_[i]->startBetween(id(0, 0), id(0, 1), 0, 0, 0, 1);
        EXPECT_EQ(run(*slots_[i]), 4) << i;
    }
    EXPECT_FALSE(slots_[0]->setEdgeEnabled(id(0, 9), false));
    EXPECT_FALSE(slots_[1]->setEdgeEnabled(edge, false));  // only slot 0 changes the data
}

TEST_F(ScenePathDataTest, ExitDirectionPrefersSecondaryNeighboursThenThePrimaryFallback) {
    load(R"(
block 0 blk_a
node 0 0 0
node 4 0 0
node 0 0 3
node 9 9 9
edge 0 1 flags 0x400
edge 0 2 flags 0x800
edge 3 3
)");
    // The sevens make it visible whether a refused call wrote to out.
    Vector out(7, 7, 7, 7);
    // Node 3 has only an edge to itself: no way out, out untouched.
    EXPECT_FALSE(slots_[0]->pickNodeExitDirection(id(0, 3), &out));
    EXPECT_FLOAT_EQ(out.x, 7.0f);
    // Both edges of node 0 are primary: the last one is the fallback, bit 10 clear there.
    ASSERT_TRUE(slots_[0]->pickNodeExitDirection(id(0, 0), &out));
    // The result is node 0 minus its neighbour, node 2: 0 - 3 = -3. A primary edge thus gives a
    // direction that points away from the neighbour.
    EXPECT_FLOAT_EQ(out.z, -3.0f);
    EXPECT_FLOAT_EQ(out.w, 0.0f);
    // From node 1 the edge's far end is node0: the orientation (bit 10 set) is inverted.
    ASSERT_TRUE(slots_[0]->pickNodeExitDirection(id(0, 1), &out));
    // Again the node minus its neighbour, 4 - 0 = 4, although this time the edge is read from its
    // other end.
    EXPECT_FLOAT_EQ(out.x, 4.0f);
    EXPECT_FALSE(slots_[0]->pickNodeExitDirection(0xFFFFFFFFu, &out));
}

TEST_F(ScenePathDataTest, ExitDirectionPicksAmongSecondaryNeighboursAtRandom) {
    load(R"(
block 0 blk_a
node 0 0 0
node 1 0 0
node 0 0 1
edge 0 1 flags 0x100
edge 0 2 flags 0x200
)");
    // A fixed seed gives the same draws on each run, so the test cannot fail now and then by
    // chance.
    Gf::randomSeed(1);
    bool sawX = false, sawZ = false;
    for (int i = 0; i < 64; ++i) {
        Vector out;
        ASSERT_TRUE(slots_[0]->pickNodeExitDirection(id(0, 0), &out));
        // Secondary edges point towards the neighbour: 1 - 0 = 1. These small whole numbers are
        // exact as floats, so a plain comparison is enough.
        sawX = sawX || out.x == 1.0f;
        sawZ = sawZ || out.z == 1.0f;
    }
    EXPECT_TRUE(sawX);
    EXPECT_TRUE(sawZ);
}

// ---- Damaged inputs ----

TEST_F(ScenePathDataTest, DamagedMeshNodeFilesAreRefusedUnchanged) {
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText(kTwoBlocks, &graph_, &error));
    const fixtures::Bytes good = fixtures::writeMeshNodeFile(graph_);
    // Numbers are stored high byte first, so byte 15 is the low byte of the header size and byte
    // 16 the high byte of the block count N. With N = 0xFFFFFFFF, 32 + 20 * N + 2048 wraps in 32
    // bits to 2060, which is less than the file size, so a size check done in 32 bits would accept
    // it.
    struct Case {
        const char* name;
        void (*damage)(fixtures::Bytes&);
    } cases[] = {
        {"bad magic", [](fixtures::Bytes& b) { b[0] = 'X'; }},
        {"unknown version", [](fixtures::Bytes& b) { std::memcpy(b.data() + 4, "0007", 4); }},
        {"missing MTNS", [](fixtures::Bytes& b) { b[8] = 'N'; }},
        {"header size 15", [](fixtures::Bytes& b) { b[15] = 15; }},
        {"version 0003", [](fixtures::Bytes& b) { std::memcpy(b.data() + 4, "0003", 4); }},
        {"version 0001", [](fixtures::Bytes& b) { std::memcpy(b.data() + 4, "0001", 4); }},
        {"N past the end", [](fixtures::Bytes& b) { b[16] = 0x10; }},
        {"N near 2^32", [](fixtures::Bytes& b) { b[16] = b[17] = b[18] = b[19] = 0xFF; }},
        {"truncated entry records", [](fixtures::Bytes& b) { b.resize(b.size() - 1); }},
        {"shorter than a header", [](fixtures::Bytes& b) { b.resize(20); }},
    };
    for (const Case& c : cases) {
        makeSearches();
        fixtures::Bytes bytes = good;
        c.damage(bytes);
        // The copy is taken after the damage. Equal bytes afterwards show that the checks ran
        // before the conversion in place wrote its first word.
        const fixtures::Bytes before = bytes;
        capture_.Clear();
        EXPECT_FALSE(slots_[0]->loadMeshNodeBinary(bytes.data(), std::uint32_t(bytes.size()), true)) << c.name;
        EXPECT_EQ(bytes, before) << c.name;
        EXPECT_NE(printed().find("メッシュIdからエネミーパスノードId変換バイナリの読み込みに失敗"), std::string::npos)
            << c.name;
        EXPECT_EQ(slots_[0]->blockCount(), 0) << c.name;
    }
}

TEST_F(ScenePathDataTest, DamagedPathResourcesAreRefusedWithTheBlockReport) {
    std::string error;
    ASSERT_TRUE(fixtures::parsePathText(kTwoBlocks, &graph_, &error));
    const fixtures::Bytes good = fixtures::writePathResource(graph_.blocks);
    file_ = fixtures::writeMeshNodeFile(graph_);
    ASSERT_TRUE(slots_[0]->loadMeshNodeBinary(file_.data(), std::uint32_t(file_.size()), true));
    // Entry 0's words sit at 20 + 4w: 1 mesh map count, 2 nodes, 3 edges, 4-6 offsets.
    auto word = [](std::uint32_t w) { return std::size_t(20 + 4 * w); };
    // Several values are negative when read as signed numbers: 0xFFFFFFF0 is -16 and 0xFFFFFFFF is
    // -1. A check against the upper end alone would let them through. In the last two cases at is
    // 0, and value chooses between a bad edge list offset and a shortened resource.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;  // written at `at`, or the resource cut to `value` bytes when at is 0
    } cases[] = {
        {"node table past the end", word(5), 0x7FFFFF00u},
        {"edge table past the end", word(6), 0x00FFFFF0u},
        {"too many nodes for the table", word(2), 4000},
        {"mesh map past the end", word(1), 100000},
        {"name record past the end", word(4), 0x10000000u},
        {"negative node offset", word(5), 0xFFFFFFF0u},
        {"negative edge count", word(3), 0xFFFFFFFFu},
        {"edge list past the end", 0, 0},  // node 0's edge list offset, found below
        {"cut short", 0, 1},
    };
    for (const Case& c : cases) {
        // Each case damages a new copy. The searches are shared by all cases, which works because
        // a refused block leaves its entry empty.
        fixtures::Bytes bytes = good;
        if (c.at != 0) {
            putLe32At(bytes, c.at, c.value);
        } else if (c.value == 0) {
            // Offsets in an entry count from byte 16 of the resource, so the node table starts at
            // 16 plus word 5. The edge list offset is 16 bytes into the node record.
            const std::size_t node0 = 16 + le32At(bytes, word(5));
            putLe32At(bytes, node0 + 16, 0x40000000u);
        } else {
            // Two entries of seven words take 28 bytes each, so the cut at 20 + 56 + 8 = 84 bytes
            // keeps the entry table and loses nearly all that follows it.
            bytes.resize(20 + 28 * 2 + 8);
        }
        const fixtures::Bytes before = bytes;
        capture_.Clear();
        EXPECT_FALSE(offer(bytes, 0, 5, 31)) << c.name;
        EXPECT_EQ(bytes, before) << c.name;
        EXPECT_NE(printed().find("存在しないBlockです。経路全体コンバートが必要です block<31>"), std::string::npos)
            << c.name;
        EXPECT_EQ(slots_[0]->entryAt(0), nullptr) << c.name;
    }
    // The undamaged resource is accepted by the same slot, so the refusals above came from the
    // damage and left nothing behind that blocks a later registration.
    fixtures::Bytes fine = good;
    EXPECT_TRUE(offer(fine, 0, 5));
    EXPECT_TRUE(slots_[0]->isValidNode(id(0, 2)));
    slots_[0]->registerBlock(0, nullptr);  // the package leaves
    EXPECT_FALSE(slots_[0]->isValidNode(id(0, 2)));
}

TEST_F(ScenePathDataTest, ABlockNumberOutsideTheFileIsRefused) {
    load(kTwoBlocks);
    fixtures::PathBlockDesc far;
    // The file has blocks 0 and 1. The name is one the file knows, so the number alone has to
    // cause the refusal; the 0 passed to offer below is the position in the resource.
    far.number = 5;
    far.name = "blk_a";
    far.nodes.resize(1);
    fixtures::Bytes bytes = fixtures::writePathResource({far});
    capture_.Clear();
    EXPECT_FALSE(offer(bytes, 0, 5));
    EXPECT_NE(printed().find("存在しないBlockです"), std::string::npos);
}

// ---- Node look-up ----

// Triangle t of the ground lies at x in [t, t+1); the mesh map entry t+1 names a node.
const char* kGround = R"(
block 0 ground collision 3
mesh 0x7FFF 2 0x8003 0x8001 5 9 0x7FFF 0x8030
node 0.5 0 0.5
node 1.5 0 0.5 run 1
node 2.2 0 0.5 run 0
node 2.5 0 0.5 run 2
node 3.5 0 0.5 run 1
node 4.5 0 0.5 run 3
)";

TEST_F(ScenePathDataTest, MeshMapLookUpsFollowRunsAndRedirects) {
    load(kGround);
    SceneIndexPathSearch& s = *slots_[0];
    // Node 3 at x 2.5 is nearest to this point overall and node 2 at x 2.2 comes next. Mesh 0 must
    // still answer node 2, because its run ends there and nodes outside the run are not
    // considered.
    const Vector at(2.45f, 0, 0.5f, 1);
    // Mesh t reads map entry t + 1, and an entry with bit 15 set names another entry in its low
    // bits. Mesh 2 reads 0x8001, goes to entry 1 and finds node 2. Mesh 1 reads 0x8003, which
    // leads to 0x8001; a second redirect is not followed, so there is no node.
    struct Case {
        std::int32_t mesh;
        std::uint32_t expected;
    } cases[] = {
        {-1, 0xFFFFFFFFu},  // entry 0 holds 0x7FFF
        {0, id(0, 2)},      // run 0 means 8, clipped at node 0: the nearest of 0..2
        {1, 0xFFFFFFFFu},   // redirect to a redirect
        {2, id(0, 2)},      // redirect to entry 1
        {3, id(0, 3)},      // the run of 3 ending at node 5: node 3 is nearest
        {4, id(0, 5)},      // node 9 is outside the block: the last node
        {5, 0xFFFFFFFFu},   // no node
        {6, 0xFFFFFFFFu},   // a redirect past the map (mend)
        {7, 0xFFFFFFFFu},   // past the map
    };
    for (const Case& c : cases) EXPECT_EQ(s.findNodeFromMesh(c.mesh, 0, at), c.expected) << c.mesh;
    EXPECT_EQ(s.findNodeFromMesh(0, 1, at), 0xFFFFFFFFu);  // no such block
    const std::string text = printed();
    EXPECT_NE(text.find("指定された開始ノードのIdが無効な値です。経路探索失敗"), std::string::npos);
    // The number in the message is the map entry and not the mesh: this is mesh 4, which reads
    // entry 5 and finds node 9 there.
    EXPECT_NE(text.find("地形コリジョンメッシュId[5]から検索されたエネミーパスノードId[9]は無効な値です。"),
              std::string::npos);
}

TEST_F(ScenePathDataTest, SafeModeNeverAnswersANodeFifteenOrMoreAway) {
    load(R"(
block 0 safe collision 0
node 15.2 0 0
node 20 0 0
node 3 0 0
node 1 0 0
)");
    SceneIndexPathSearch& s = *slots_[0];
    // Node 0 is 15.2 - 0.2 = 15 away, right on the limit, and node 1 is further still. Node 3 at a
    // distance of 0.8 wins over node 2 at 2.8, although it comes last in the block.
    EXPECT_EQ(s.findNodeFromMesh(0, 0, Vector(0.2f, 0, 0, 1)), id(0, 3));
    world_.walls.push_back({0.5f, -1.0f, 1.0f});  // hides nodes 2 and 3
    EXPECT_EQ(s.findNodeFromMesh(0, 0, Vector(0.2f, 0, 0, 1)), 0xFFFFFFFFu);
    // The reset is static and needs no slot. The wall is removed as well, so node 3 would be in
    // sight again and the missing answer must come from the reset.
    SceneIndexPathSearch::resetMeshMapVersion();  // no file read: no look-up at all
    world_.walls.clear();
    EXPECT_EQ(s.findNodeFromMesh(0, 0, Vector(0.2f, 0, 0, 1)), 0xFFFFFFFFu);
}

class FindStartNodeTest : public PathFixture {
protected:
    void SetUp() override {
        PathFixture::SetUp();
        // Triangle 0 maps to node 0 (behind the wall at x 0.9), triangle 1 to node 1.
        load(R"(
block 0 ground collision 3
mesh 0x7FFF 0 1 2
node 0.5 0 3 run 1
node 1.5 0 0.5 run 1
node 2.5 0 0.5 run 1
)");
    }
    // Casts down from height 1 onto the ground at x 0.8, which is triangle 0, and passes the hit
    // on. A cast that finds nothing gives 0xFFFFFFFE, so a broken set-up is not mistaken for the
    // 0xFFFFFFFF of a search without a node.
    std::uint32_t find(bool checkHeights, bool noProbe) {
        std::int32_t mesh = -1, block = -1;
        PathRayHit hit;
        const Vector at(0.8f, 0.0f, 0.5f, 1.0f);
        if (!slots_[0]->castForGroundMesh(Vector(at.x, 1.0f, at.z, 1), Vector(0, -1, 0, 0), 2.0f, &mesh, &block, &hit))
            return 0xFFFFFFFEu;
        return slots_[0]->findStartNode(mesh, block, at, &hit, checkHeights, 0, noProbe);
    }
};

TEST_F(FindStartNodeTest, AHiddenMappedNodeGivesAVisibleNeighbour) {
    // A wall is given by its x and its range in z. The line from (0.8, 0.5) to node 0 at (0.5, 3)
    // crosses x 0.6 at z 2.17, inside 1 to 4, while the line to node 1 runs the other way.
    world_.walls.push_back({0.6f, 1.0f, 4.0f});  // between the point and node 0 only
    EXPECT_EQ(find(false, false), id(0, 1));
    EXPECT_EQ(find(true, false), id(0, 1));
    // With noProbe set, no neighbour is tried once the mapped node turns out to be hidden.
    EXPECT_EQ(find(false, true), 0xFFFFFFFFu);
}

TEST_F(FindStartNodeTest, WithoutAVisibleCandidateOnlyHeightChecksRefuse) {
    world_.walls.push_back({0.6f, 1.0f, 4.0f});
    world_.walls.push_back({1.0f, -4.0f, 4.0f});  // hides node 1 and everything beyond
    // With no visible candidate left, the mapped node is returned although it is hidden. With
    // height checks on, the same case gives no node.
    EXPECT_EQ(find(false, false), id(0, 0));
    EXPECT_EQ(find(true, false), 0xFFFFFFFFu);
}

TEST_F(FindStartNodeTest, HeightChecksIgnoreBackFaces) {
    // The fourth value marks the wall as seen from its back, so the two modes must now disagree
    // about whether node 0 is hidden.
    world_.walls.push_back({0.6f, 1.0f, 4.0f, true});
    EXPECT_EQ(find(false, false), id(0, 1));  // any hit hides without height checks
    EXPECT_EQ(find(true, false), id(0, 0));
    // Height checks need the ground hit, so a null hit gives no node in that mode.
    EXPECT_EQ(slots_[0]->findStartNode(0, 0, Vector(0.8f, 0, 0.5f, 1), nullptr, true, 0, false), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace vireo::scene::test
