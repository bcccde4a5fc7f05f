// Writes the path graph's two formats (src/app/common/scene/datasheet/PathDataFormat.txt): the path
// resource of a map block package (little-endian, type "bap") and the map's mesh-to-node
// file ("AIBN", big-endian). Graphs come from descriptions or from a small text form:
//
//   block NUMBER NAME [collision V]      starts a block of the resource (and the file)
//   mesh V V V ...                       the block's mesh map (u16 values; 0x8000 redirects)
//   node X Y Z [attr A] [run R] [class C] [alt ID]
//   edge A B [dirs D] [flags F]          A, B: node index in this block or a full id (0x...)
//   entry NODEID X Y Z                   an entry point of the block (at most four)
//   mapblock K                           collision map-block K names this block
//   version TAG                          the file's version tag (default "0006")
//
// '#' starts a comment. Edge lists are made from the edges: every edge joins the lists of
// its ends that lie in its block. Every field stays settable so tests can damage the data.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct PathNodeDesc {
    float x = 0, y = 0, z = 0;
    std::uint32_t alternate = 0xFFFFFFFFu;
    std::uint32_t attributes = 0;
    std::uint8_t runLength = 0;
    std::uint8_t classBits = 0;
    std::vector<std::uint16_t> edges;  // filled by finishEdgeLists from the block's edges
};

struct PathEdgeDesc {
    std::uint32_t flags = 0xF00;  // both networks may use it both ways
    std::uint32_t node0 = 0, node1 = 0;  // full node ids
    std::uint8_t directions = 3;
};

struct PathEntryPoint {
    std::uint32_t node = 0;
    float x = 0, y = 0, z = 0;
};

struct PathBlockDesc {
    std::int32_t number = 0;
    std::string name;
    std::uint32_t collisionVersion = 1;
    std::vector<std::uint16_t> meshMap;
    std::vector<PathNodeDesc> nodes;
    std::vector<PathEdgeDesc> edges;
    std::vector<PathEntryPoint> entryPoints;  // at most four are written
};

struct PathGraphDesc {
    std::string version = "0006";
    std::vector<PathBlockDesc> blocks;  // block numbers 0..N-1 in the file
    std::array<std::uint16_t, 1024> mapBlocks;
    PathGraphDesc() { mapBlocks.fill(0xFFFF); }
};

// The full id of node (or edge) index i of block b.
inline std::uint32_t pathId(std::int32_t block, std::uint32_t index) {
    return std::uint32_t(block) << 20 | (index & 0xFFFF);
}

// Rebuilds every node's edge list from its block's edges.
void finishEdgeLists(PathBlockDesc& block);
// The path resource holding the given blocks (numbers as given, edge lists as given).
Bytes writePathResource(const std::vector<PathBlockDesc>& blocks);
// The mesh-to-node file naming every block of graph, by index.
Bytes writeMeshNodeFile(const PathGraphDesc& graph);
// Parses the text form; false with a message naming the line on a fault.
bool parsePathText(const std::string& text, PathGraphDesc* out, std::string* error);

}  // namespace fixtures
