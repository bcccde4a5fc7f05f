/*
 * Builds two binary files from one path graph text and writes them only after both have passed a
 * reader. pathCommand parses the text, builds both results in memory, runs a check on each and
 * hands the pair to a single write call. Each check answers with a reason, and an empty string
 * means accepted, so the first non-empty answer ends the command with nothing written.
 */
#include "PathCommand.h"

#include <cstdio>
#include <vector>

#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <writers/PathDataWriter.h>

#include "TextSource.h"

namespace vireo::pack {

namespace {
// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: 34 12 00 00 gives 0x1234.
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

std::string checkPathResource(const std::uint8_t* data, std::uint32_t size) {
    if (!data || size < 20) return "shorter than its header";
    const std::int16_t count = std::int16_t(data[18] | data[19] << 8);
    // The count is signed, so the negative test comes before the conversion to 64 bits, which
    // would turn it into a huge number. Two entries need 20 + 2 * 28 = 76 bytes.
    if (count < 0 || 20ull + 28ull * std::uint64_t(count) > size) return "its block entries run past the end";
    for (std::int32_t k = 0; k < count; ++k) {
        std::uint32_t words[7];
        for (int w = 0; w < 7; ++w) words[w] = le32(data + 20 + 28 * k + 4 * w);
        scene::AttributeInfoToNodeId block(data, words, 1, 0);
        // Set before blockFits, which gets nothing but the block and so has no other source for
        // the resource's length.
        block.pathSize = size;
        if (!block.complete()) return "block " + std::to_string(k) + " names more nodes than can be had";
        if (!scene::SceneIndexPathSearch::blockFits(block))
            return "block " + std::to_string(k) + "'s tables run past the resource";
    }
    // Every edge end is a node: of its own block or of another block of the resource within its
    // node count, or of a block another map block carries (a node id with bits 16-19 clear).
    auto nodeCount = [&](std::uint32_t number, bool* known) {
        // The first entry with the number decides, should two share it. Only the low 16 bits of an
        // entry's first word are compared.
        for (std::int32_t k = 0; k < count; ++k)
            if ((le32(data + 20 + 28 * k) & 0xFFFF) == number) return *known = true, le32(data + 20 + 28 * k + 8);
        return *known = false, 0u;
    };
    // A second pass, because an edge may end in a later block, and because the edge reads below
    // rely on blockFits having accepted every block.
    for (std::int32_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = data + 20 + 28 * k;
        // Edge records are 16 bytes, counted from the resource's start: with 60 in the entry's
        // last word, edge 2 starts at 16 + 60 + 32 = 108 and its ends lie at 112 and 116.
        const std::uint32_t edges = le32(entry + 12), table = 16 + le32(entry + 24);
        for (std::uint32_t e = 0; e < edges; ++e) {
            for (std::uint32_t end : {le32(data + table + 16 * e + 4), le32(data + table + 16 * e + 8)}) {
                bool known = false;
                const std::uint32_t nodes = nodeCount(end >> 20, &known);
                char id[16];
                std::snprintf(id, sizeof id, "0x%08x", unsigned(end));
                // 0x00200005 is node 5 of block 2: refused if block 2 is listed with five nodes or
                // fewer, accepted if no entry has number 2. 0x00210005 is refused either way.
                if ((end & 0xF0000) != 0 || (known && (end & 0xFFFF) >= nodes))
                    return "block " + std::to_string(k) + ": edge " + std::to_string(e) + " ends at " + id +
                           ", a node the resource does not hold";
            }
        }
    }
    return "";
}

std::string checkMeshNodeFile(const std::uint8_t* data, std::uint32_t size) {
    // Slot 0 converts the file in place: it reads a copy.
    std::vector<std::uint8_t> copy(data, data + size);
    // Declared after the copy, so it is destroyed first and the buffer outlasts the reader.
    scene::SceneIndexPathSearch slot0(0);
    const bool read = slot0.loadMeshNodeBinary(copy.data(), size, true);
    slot0.unloadPathData();
    return read ? "" : "the mesh-to-node reader refuses it";
}

int pathCommand(const char* textPath, const char* resourcePath, const char* meshNodePath) {
    std::string text;
    if (!readTextFile(textPath, &text)) return std::fprintf(stderr, "vireo-pack: %s\n", vireo::pack::readFailure(textPath).c_str()), 1;
    if (holdsNoItems(text)) return refuseEmptyText(textPath, "path graph");
    fixtures::PathGraphDesc graph;
    std::string error;
    if (!fixtures::parsePathText(text, &graph, &error)) return refuseText(textPath, error);
    // Numbers must run 0, 1, 2 in file order: blocks 0 and 2 alone are refused with "block 2 is
    // not block 1 of the file".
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
    return writeOutputFiles({{resourcePath, &resource}, {meshNodePath, &meshNode}});
}

}  // namespace vireo::pack
