// The scene pack's "navimap" reader over documents from the navimap writer: what it keeps, what
// it refuses whole, the picture loads and releases it posts, and its fuzz entry.
#include <app/common/scene/datasheet/SceneNavimap.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>
#include <writers/NavimapWriter.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// C linkage leaves the parameter types out of the symbol name, so the linker won't notice if this
// declaration and the definition drift apart.
extern "C" int NavimapFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace vireo::scene::test {
namespace scene_navimap_test {

using writers::NavimapDocument;
using writers::NavimapTile;

// A small document that the reader accepts, used as the starting point of the tests below. A
// picture id holds the group in its upper 16 bits and the layer in the lower 16, so 0x00020002 is
// group 2, layer 2. A tile names its picture by the same pair, which is why changing an id or a
// layer can leave a tile without a picture.
NavimapDocument demoDocument() {
    NavimapDocument doc;
    doc.map = 100;
    doc.blockSize = 40;
    doc.textureSize = 512;
    doc.pictures = {{0x00010001u, -20.0f, -20.0f}, {0x00020002u, 20.0f, -20.0f}};
    NavimapTile north;
    north.group = 1, north.layer = 1, north.x = 0.0f, north.z = 10.0f, north.w = 20.0f, north.d = 10.0f;
    north.u = 0, north.v = 0, north.uw = 512, north.vh = 256;
    north.box = "mb_square";
    NavimapTile bridge;
    bridge.group = 2, bridge.layer = 2, bridge.x = 30.0f, bridge.z = -10.0f, bridge.w = 2.0f, bridge.d = 8.0f;
    // The bridge sets no texture region and no box name, so the test can check what the reader
    // gives for fields left at their defaults.
    bridge.ry = 0.5f, bridge.value = 1;
    doc.tiles = {north, bridge};
    return doc;
}

// One call of the requester. The arrays are copied into vectors because the call passes bare
// pointers, which need not stay valid after it returns.
struct Posted {
    std::int32_t map, count, blockSize, textureSize;
    bool load;
    std::vector<std::uint32_t> ids;
    std::vector<float> x, z;
};
// The requester is a plain function without a context argument, so its records have to live
// outside the fixture and be cleared between tests.
std::vector<Posted> gPosted;

std::int32_t record(std::int32_t map, const std::uint32_t* ids, const float* x, const float* z, std::int32_t count,
                    std::int32_t blockSize, std::int32_t textureSize, bool load) {
    Posted p{map, count, blockSize, textureSize, load, {}, {}, {}};
    for (std::int32_t i = 0; i < count; ++i) {
        p.ids.push_back(ids[i]);
        p.x.push_back(x[i]);
        p.z.push_back(z[i]);
    }
    gPosted.push_back(p);
    return count;
}

class SceneNavimapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ThreadUtil::initialize();
        initDebugLog();
    }
    void SetUp() override {
        gPosted.clear();
        SceneNavimap::setRequester(&record);
    }
    // The requester is static and would otherwise stay set for later tests. map_ is destroyed
    // after TearDown, so by then record is no longer connected.
    void TearDown() override { SceneNavimap::setRequester(nullptr); }
    std::unique_ptr<SceneNavimap> map_ = std::make_unique<SceneNavimap>();
};

TEST_F(SceneNavimapTest, ReadsPicturesAndTilesAsWritten) {
    const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(demoDocument());
    ASSERT_TRUE(map_->read(bytes.data(), std::uint32_t(bytes.size())));
    EXPECT_EQ(map_->mapNumber(), 100);
    EXPECT_EQ(map_->blockSize(), 40);
    EXPECT_EQ(map_->textureSize(), 512);
    ASSERT_EQ(map_->pictureCount(), 2);
    EXPECT_EQ(map_->picture(1)->id, 0x00020002u);
    EXPECT_EQ(map_->picture(1)->x, 20.0f);
    ASSERT_EQ(map_->tileCount(), 2);
    const SceneNavimap::Tile* north = map_->tile(0);
    EXPECT_EQ(north->box, FixedName::fromText("mb_square"));
    EXPECT_EQ(north->vh, 256);
    EXPECT_EQ(north->value, 0);
    const SceneNavimap::Tile* bridge = map_->tile(1);
    EXPECT_EQ(bridge->group, 2);
    EXPECT_EQ(bridge->value, 1);
    EXPECT_FLOAT_EQ(bridge->ry, 0.5f);
    EXPECT_TRUE(bridge->box.isEmpty());
    EXPECT_EQ(bridge->uw, 0);  // the whole picture
    // An index one past the end or below zero gives null, so callers can probe an index without
    // checking the count first.
    EXPECT_EQ(map_->tile(2), nullptr);
    EXPECT_EQ(map_->picture(-1), nullptr);
}

// Each faulty document is refused whole: nothing is kept and nothing is requested.
TEST_F(SceneNavimapTest, RefusesFaultyDocumentsWhole) {
    struct Case {
        const char* what;
        std::function<void(NavimapDocument&)> spoil;
    };
    // Each entry makes one change to the demo document. The sizes sit just past a limit where that
    // matters: a region height of 513 on a 512 texture, a name of 16 characters, 17 pictures and
    // 1025 tiles.
    const Case cases[] = {
        {"map number past 65535", [](NavimapDocument& d) { d.map = 70000; }},
        {"block size 0", [](NavimapDocument& d) { d.blockSize = 0; }},
        {"texture size past 4096", [](NavimapDocument& d) { d.textureSize = 8192; }},
        {"picture id with a zero layer", [](NavimapDocument& d) { d.pictures[0].id = 0x00010000u; }},
        {"picture id with a zero group", [](NavimapDocument& d) { d.pictures[0].id = 0x00000001u; }},
        {"picture whose group and layer differ", [](NavimapDocument& d) { d.pictures[1].id = 0x00020001u; }},
        {"tile naming no picture", [](NavimapDocument& d) { d.tiles[0].layer = 3; }},
        {"tile of zero width", [](NavimapDocument& d) { d.tiles[0].w = 0.0f; }},
        {"tile of negative depth", [](NavimapDocument& d) { d.tiles[1].d = -1.0f; }},
        {"overlay value 2", [](NavimapDocument& d) { d.tiles[1].value = 2; }},
        {"region past the picture", [](NavimapDocument& d) { d.tiles[0].vh = 513; }},
        {"box name of 16 characters", [](NavimapDocument& d) { d.tiles[0].box = "mb_0123456789abc"; }},
        {"17 pictures", [](NavimapDocument& d) { d.pictures.resize(17, d.pictures[0]); }},
        {"1025 tiles", [](NavimapDocument& d) { d.tiles.resize(1025, d.tiles[0]); }},
    };
    for (const Case& c : cases) {
        // The document is built anew for each case, so no change carries over to the next. map_ is
        // reused on purpose of the checks below: after a refusal it has to be empty.
        NavimapDocument doc = demoDocument();
        c.spoil(doc);
        const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(doc);
        gPosted.clear();
        EXPECT_FALSE(map_->readAndRequest(bytes.data(), std::uint32_t(bytes.size()))) << c.what;
        EXPECT_EQ(map_->pictureCount(), 0) << c.what;
        EXPECT_EQ(map_->tileCount(), 0) << c.what;
        EXPECT_TRUE(gPosted.empty()) << c.what;
    }
    // The limits themselves are accepted.
    NavimapDocument full = demoDocument();
    // The added entries are copies of the first one, so this also shows that repeated picture ids
    // and tiles are accepted. The box name below has 15 characters, one fewer than the refused
    // one.
    full.pictures.resize(16, full.pictures[0]);
    full.tiles.resize(1024, full.tiles[0]);
    full.tiles[0].box = "mb_0123456789ab";
    const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(full);
    EXPECT_TRUE(map_->read(bytes.data(), std::uint32_t(bytes.size())));
    EXPECT_EQ(map_->tileCount(), 1024);
}

TEST_F(SceneNavimapTest, RefusesBytesThatAreNoDocument) {
    const std::vector<std::uint8_t> good = writers::NavimapWriter::write(demoDocument());
    // A document starts with five bytes, the four letters and a version of 1, which is why
    // dropping five bytes removes exactly the header.
    const std::vector<std::vector<std::uint8_t>> inputs = {
        {},
        {'G', 'E', 'N', 'P'},
        {'G', 'E', 'N', 'P', 1, 0xC0},               // the first value is a list
        {'G', 'E', 'N', 'P', 2, 0xD0},               // version 2
        std::vector<std::uint8_t>(good.begin() + 5, good.end()),  // no header
        std::vector<std::uint8_t>(good.begin(), good.end() - 3),  // cut short
    };
    // data() of an empty vector may or may not be null, so the empty input is passed as an
    // explicit null with size 0.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_FALSE(map_->read(inputs[i].empty() ? nullptr : inputs[i].data(), std::uint32_t(inputs[i].size()))) << i;
}

// Reading requests the pictures; the next read releases them first, a refused one only
// releases, and release empties the data.
TEST_F(SceneNavimapTest, PostsLoadsAndReleasesOfItsPictures) {
    const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(demoDocument());
    ASSERT_TRUE(map_->readAndRequest(bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_EQ(gPosted.size(), 1u);
    EXPECT_TRUE(gPosted[0].load);
    EXPECT_EQ(gPosted[0].map, 100);
    EXPECT_EQ(gPosted[0].blockSize, 40);
    EXPECT_EQ(gPosted[0].textureSize, 512);
    EXPECT_EQ(gPosted[0].ids, (std::vector<std::uint32_t>{0x00010001u, 0x00020002u}));
    EXPECT_EQ(gPosted[0].x, (std::vector<float>{-20.0f, 20.0f}));
    // The second read posts twice, a release of the old pictures and then the new load, which
    // brings the total from 1 to 3.
    ASSERT_TRUE(map_->readAndRequest(bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_EQ(gPosted.size(), 3u);
    EXPECT_FALSE(gPosted[1].load);
    EXPECT_EQ(gPosted[1].ids, gPosted[0].ids);
    EXPECT_TRUE(gPosted[2].load);
    // The header is valid and only the body is broken, yet the pictures of the previous document
    // are still released. A failed read therefore leaves the map empty and doesn't fall back to
    // the old data.
    const std::uint8_t junk[] = {'G', 'E', 'N', 'P', 1, 0x85};
    EXPECT_FALSE(map_->readAndRequest(junk, sizeof junk));
    ASSERT_EQ(gPosted.size(), 4u);
    EXPECT_FALSE(gPosted[3].load);
    map_->release();
    EXPECT_EQ(gPosted.size(), 4u);  // nothing left to release
    EXPECT_EQ(map_->mapNumber(), -1);
}

// The fuzz entry over fixed inputs: the demo document, every prefix and byte flips.
TEST_F(SceneNavimapTest, FuzzEntryReadsPrefixesAndCorruptions) {
    // With no requester set, these runs post nothing to record.
    SceneNavimap::setRequester(nullptr);
    const std::vector<std::uint8_t> bytes = writers::NavimapWriter::write(demoDocument());
    // The range includes both ends: 0 is the empty input and bytes.size() the intact document. The
    // entry returns 0 for good and bad input alike, so the test shows that reading comes to an
    // end, not that the input was accepted.
    for (std::size_t n = 0; n <= bytes.size(); ++n) EXPECT_EQ(NavimapFuzzEntry(bytes.data(), n), 0) << n;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        // A fresh copy for each position keeps the damage to one byte, whose eight bits are all
        // inverted: 0x01 becomes 0xFE.
        std::vector<std::uint8_t> bad = bytes;
        bad[at] ^= 0xFF;
        EXPECT_EQ(NavimapFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

}  // namespace scene_navimap_test
}  // namespace vireo::scene::test
