#include "PathCommand.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <writers/PathDataWriter.h>

#include "TextSource.h"

namespace vireo::pack {

namespace {
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

std::string checkPathResource(const std::uint8_t* data, std::uint32_t size) {
    if (!data || size < 20) return "shorter than its header";
    const std::int16_t count = std::int16_t(data[18] | data[19] << 8);
    if (count < 0 || 20ull + 28ull * std::uint64_t(count) > size) return "its block entries run past the end";
    for (std::int32_t k = 0; k < count; ++k) {
        std::uint32_t words[7];
        for (int w = 0; w < 7; ++w) words[w] = le32(data + 20 + 28 * k + 4 * w);
        scene::AttributeInfoToNodeId block(data, words, 1, 0);
        block.pathSize = size;
        if (!block.complete()) return "block " + std::to_string(k) + " names more nodes than can be had";
        if (!scene::SceneIndexPathSearch::blockFits(block))
            return "block " + std::to_string(k) + "'s tables run past the resource";
    }
    return "";
}

std::string checkMeshNodeFile(const std::uint8_t* data, std::uint32_t size) {
    // Slot 0 converts the file in place: it reads a copy.
    std::vector<std::uint8_t> copy(data, data + size);
    scene::SceneIndexPathSearch slot0(0);
    const bool read = slot0.loadMeshNodeBinary(copy.data(), size, true);
    slot0.unloadPathData();
    return read ? "" : "the mesh-to-node reader refuses it";
}

int pathCommand(const char* textPath, const char* resourcePath, const char* meshNodePath) {
    std::ifstream in(textPath, std::ios::binary);
    if (!in) return std::fprintf(stderr, "vireo-pack: cannot read %s\n", textPath), 1;
    std::ostringstream text;
    text << in.rdbuf();
    fixtures::PathGraphDesc graph;
    std::string error;
    if (!fixtures::parsePathText(text.str(), &graph, &error)) return refuseText(textPath, error);
    for (std::size_t i = 0; i < graph.blocks.size(); ++i)
        if (graph.blocks[i].number != std::int32_t(i))
            return refuseText(textPath, "block " + std::to_string(graph.blocks[i].number) + " is not block " +
                                            std::to_string(i) + " of the file");
    const fixtures::Bytes resource = fixtures::writePathResource(graph.blocks);
    const fixtures::Bytes meshNode = fixtures::writeMeshNodeFile(graph);
    std::string why = checkPathResource(resource.data(), std::uint32_t(resource.size()));
    if (!why.empty()) return refuseText(textPath, "the path reader refuses the result: " + why);
    why = checkMeshNodeFile(meshNode.data(), std::uint32_t(meshNode.size()));
    if (!why.empty()) return refuseText(textPath, why);
    if (const int rc = writeOutputFile(resourcePath, resource)) return rc;
    return writeOutputFile(meshNodePath, meshNode);
}

}  // namespace vireo::pack
