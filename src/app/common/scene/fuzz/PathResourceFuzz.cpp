// libFuzzer entry over the path resource's block registration and everything that reads a
// registered block. Input: u16 (little-endian) length L, then L bytes of a mesh-to-node file,
// then the path resource. Every block entry the resource's count admits is offered to slot
// 0 as the package loader offers it; the accepted blocks are then searched between and away
// from their nodes, their exit directions and mesh maps read, their edges closed and opened,
// and the blocks removed again. No read may leave the resource.
#include <app/common/scene/datasheet/SceneIndexPathSearch.h>
#include <util/lib_sys/FuzzStart.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vireo::startFuzzTargetOnce();
    using vireo::scene::AttributeInfoToNodeId;
    using vireo::scene::SceneIndexPathSearch;
    using Varn::Kiva::Engine::Math::Vector;
    if (size < 2 || size > 0xFFFFFFFFu) return 0;
    const std::size_t fileSize = std::size_t(data[0] | data[1] << 8);
    if (2 + fileSize > size) return 0;
    std::vector<std::uint8_t> file(data + 2, data + 2 + fileSize);
    std::vector<std::uint8_t> resource(data + 2 + fileSize, data + size);
    SceneIndexPathSearch slot0(0), slot1(1, &slot0);
    if (!slot0.loadMeshNodeBinary(file.data(), std::uint32_t(file.size()), true) ||
        !slot1.loadMeshNodeBinary(file.data(), std::uint32_t(file.size()), false)) {
        slot1.unloadPathData();
        slot0.unloadPathData();
        SceneIndexPathSearch::resetMeshMapVersion();
        return 0;
    }
    // The loader's own count check: entries that fit the resource.
    std::vector<AttributeInfoToNodeId*> kept;
    if (resource.size() >= 20) {
        const std::int16_t count = std::int16_t(resource[18] | resource[19] << 8);
        for (std::int32_t k = 0; k < count && 20u + 28u * std::uint32_t(k + 1) <= resource.size() && k < 16; ++k) {
            std::uint32_t words[7];
            for (int w = 0; w < 7; ++w) words[w] = le32(resource.data() + 20 + 28 * k + 4 * w);
            if (words[2] > 4096) continue;  // keeps the dynamic arrays small; sizes are the loader's concern
            auto* block = new AttributeInfoToNodeId(resource.data(), words, words[0] & 1, 3);
            block->pathSize = std::uint32_t(resource.size());
            if (!block->complete()) {
                delete block;
                continue;
            }
            if (slot0.checkBlockVersion(block->index, block)) kept.push_back(block);
        }
    }
    const float along[4] = {1, 0, 0, 0};
    for (AttributeInfoToNodeId* block : kept) {
        const std::uint32_t base = std::uint32_t(block->index) << 20;
        const std::uint32_t nodes = block->values123[1] < 32 ? block->values123[1] : 32;
        for (std::uint32_t i = 0; i < nodes; ++i) {
            slot0.startBetween(base | i, base, 0, 0, 0, 1);
            for (int s = 0; s < 4 && slot0.step(64) == 3; ++s) {
            }
            slot1.startFrom(base | i, along, std::int32_t(i & 1), 2.0f, 0, 0, 0, 1);
            for (int s = 0; s < 4 && slot1.step(64) == 3; ++s) {
            }
            Vector out;
            (void)slot0.pickNodeExitDirection(base | i, &out);
            (void)slot0.getAlternateNode(base | i);
        }
        const std::int32_t meshes = std::int32_t(block->values123[0] < 64 ? block->values123[0] : 64);
        for (std::int32_t m = -2; m <= meshes; ++m) (void)slot0.findNodeFromMesh(m, block->index, Vector(0, 0, 0, 1));
        const std::uint32_t edges = block->values123[2] < 8 ? block->values123[2] : 8;
        for (std::uint32_t e = 0; e < edges; ++e) {
            slot0.setEdgeEnabled(base | e, false);
            slot0.setEdgeEnabled(base | e, true);
        }
    }
    for (AttributeInfoToNodeId* block : kept) slot0.registerBlock(block->index, nullptr);
    slot1.unloadPathData();
    slot0.unloadPathData();
    for (AttributeInfoToNodeId* block : kept) delete block;
    SceneIndexPathSearch::resetMeshMapVersion();
    return 0;
}
