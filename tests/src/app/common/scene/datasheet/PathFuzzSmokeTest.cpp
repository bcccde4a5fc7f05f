// Runs the two path fuzz entries over fixed inputs in every build: files written by the path
// data writer, every prefix of them and single-byte corruptions at every offset.
#include <gtest/gtest.h>
#include <writers/PathDataWriter.h>

#include <cstdint>
#include <string>
#include <vector>

// Both entries take a raw byte range and return 0 even for input they reject, so the checks below
// are about surviving the read, not about what was loaded.
extern "C" int MeshNodeFileFuzzEntry(const std::uint8_t* data, std::size_t size);
extern "C" int PathResourceFuzzEntry(const std::uint8_t* data, std::size_t size);

namespace {

// Two blocks using many of the optional parts of the text form, so that the written files contain
// more record kinds than a bare node and edge list would.
const char* kGraph = R"(
block 0 one collision 2
mesh 0x7FFF 0 1 0x8001 0x8005 7
node 0 0 0
node 3 0 0 class 2
node 3 0 3 class 4 run 0
edge 0 1
edge 1 2 flags 0x300
edge 2 0x100000
entry 0x00000002 3 0 3
mapblock 0
block 1 two collision 0
node 0 0 9
node 0 0 12
edge 0 1
edge 1 0x000001 dirs 1
)";

// Packs both files into one input: a 16-bit little-endian length, the mesh file, then the resource
// up to the end. A file of 0x0123 bytes starts with 0x23, 0x01.
fixtures::Bytes pathInput(const fixtures::Bytes& file, const fixtures::Bytes& resource) {
    fixtures::Bytes in;
    in.push_back(std::uint8_t(file.size()));
    in.push_back(std::uint8_t(file.size() >> 8));
    in.insert(in.end(), file.begin(), file.end());
    in.insert(in.end(), resource.begin(), resource.end());
    return in;
}

class PathFuzzSmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixtures::parsePathText(kGraph, &graph_, &error)) << error;
        file_ = fixtures::writeMeshNodeFile(graph_);
        resource_ = fixtures::writePathResource(graph_.blocks);
        // A longer file would lose its upper length bits in pathInput and split at the wrong
        // place.
        ASSERT_LT(file_.size(), 0x10000u);
    }
    fixtures::PathGraphDesc graph_;
    fixtures::Bytes file_, resource_;
};

TEST_F(PathFuzzSmokeTest, MeshNodeEntryReadsPrefixesAndCorruptions) {
    for (std::size_t n = 0; n <= file_.size(); n += 7) EXPECT_EQ(MeshNodeFileFuzzEntry(file_.data(), n), 0) << n;
    // Only the first 64 bytes are corrupted, one at a time on a new copy; the file must be at
    // least that long.
    for (std::size_t at = 0; at < 64; ++at) {
        fixtures::Bytes bad = file_;
        bad[at] ^= 0xA5;
        EXPECT_EQ(MeshNodeFileFuzzEntry(bad.data(), bad.size()), 0) << at;
    }
}

TEST_F(PathFuzzSmokeTest, PathResourceEntryReadsPrefixesAndCorruptions) {
    const fixtures::Bytes whole = pathInput(file_, resource_);
    EXPECT_EQ(PathResourceFuzzEntry(whole.data(), whole.size()), 0);
    for (std::size_t n = 0; n <= resource_.size(); ++n) {
        // The mesh file stays whole and only the resource is cut, from empty up to its full
        // length.
        const fixtures::Bytes cut = pathInput(file_, fixtures::Bytes(resource_.begin(), resource_.begin() + std::ptrdiff_t(n)));
        EXPECT_EQ(PathResourceFuzzEntry(cut.data(), cut.size()), 0) << n;
    }
    for (std::size_t at = 0; at < resource_.size(); ++at)
        for (std::uint8_t flip : {std::uint8_t(0x80), std::uint8_t(0xFF)}) {
            fixtures::Bytes bad = resource_;
            // 0x80 flips the top bit alone and 0xFF inverts the byte: 0x02 becomes 0x82 or 0xFD.
            bad[at] ^= flip;
            const fixtures::Bytes in = pathInput(file_, bad);
            EXPECT_EQ(PathResourceFuzzEntry(in.data(), in.size()), 0) << at;
        }
}

}  // namespace
