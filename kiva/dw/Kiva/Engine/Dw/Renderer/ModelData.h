// Readers of model data ("wrb", Formats/chunks.txt) that stand apart from its meshes: the
// header check, the material dependency list of the meshes and the cell grid's payloads. All
// reads go through checked chunk views.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Dw/Renderer/ChunkTree.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Renderer {

inline constexpr std::uint32_t kTypeModel = SceneGraph::Resource::MakeTypeCode("wrb");
inline constexpr std::uint32_t kFirstModelVersion = 34;

// True for the magic "VRKT", kind "wrb" and a version of at least 34; version receives the
// format version (byte order per the flag at 12), 0 when the header is too short.
bool CheckModelHeader(const std::uint8_t* data, std::uint32_t size, std::uint32_t* version);

struct ModelDependency {
    FixedName id{};
    std::uint32_t type = 0;
    FixedName parentId{};
    std::uint32_t parentType = 0;  // 0 whenever parentId is all zero
};

// One entry per distinct non-zero RSID over the MESH chunks of every MDL under mdlc, in
// order of first appearance.
std::vector<ModelDependency> ReadModelDependencies(const ChunkView& mdlc);

struct ModelGrid {
    const std::uint8_t* header = nullptr;    // WICH payload
    const std::uint8_t* cells = nullptr;     // WICG payload
    const std::uint8_t* elements = nullptr;  // WICE payload
    std::uint32_t headerSize = 0, cellsSize = 0, elementsSize = 0;  // payload bytes
    bool valid = false;                      // all three present and format number 5
    float boxMin[3] = {}, boxMax[3] = {};    // from WICH +24 when it holds them
};
inline constexpr std::uint32_t kGridFormat = 5;

// The cell grid under the root's WICR chunk; empty when there is none.
ModelGrid ReadModelGrid(const ChunkView& root);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
