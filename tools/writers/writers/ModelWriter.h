// Writes model data ("wrb", version 34) from parts of meshes, following the chunk layout in
// kiva/dw/Kiva/Engine/Dw/Renderer/Formats/chunks.txt and stream.txt: ROOT { MDLC { HEAD,
// MDL... }, MICT { MINS... } }. Each mesh has a 16-bit index stream and a float position
// stream; its envelopes name the joints its vertices follow, and a mesh with envelopes gives
// each vertex its envelope's palette slot and weight in the same stream. Built on the chunk and stream
// writers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <writers/ChunkWriter.h>

namespace fixtures {

struct ModelEnvelope {
    std::string joint;
    std::vector<std::uint16_t> members;  // vertex indices
};

struct ModelMesh {
    std::string material;  // the mesh's name, which is the material it binds to
    std::vector<std::array<float, 3>> positions;
    std::vector<std::uint16_t> indices;  // triangles
    std::vector<ModelEnvelope> envelopes;
};

struct ModelPart {
    std::string name;
    std::vector<ModelMesh> meshes;
};

// One placed part (a MINS record): the joint it hangs from (-1: the model's root).
struct ModelInstance {
    std::string name;
    std::uint32_t part = 0;
    std::int32_t joint = -1;
    std::uint8_t group = 0;
    // The passes it draws in: bit 0 the shadow pass, bit 7 the main passes (bit 4 would keep
    // it out of them).
    std::uint8_t passMask = 0x81;
};

struct Model {
    std::vector<ModelPart> parts;
    std::vector<ModelInstance> instances;
};

Chunk ModelPartChunk(const ModelPart& part);
Chunk ModelInstanceChunk(const ModelInstance& instance);
Bytes WriteModel(const Model& model);

// The eight corners and twelve triangles of an axis-aligned box around centre with the given
// half sizes, appended to mesh (indices continue from its vertices).
void AddBox(ModelMesh& mesh, const std::array<float, 3>& centre, const std::array<float, 3>& half);

}  // namespace fixtures
