// Writes model data ("wrb", version 34) for the drawing tests, chunk by chunk (layout in
// kiva/dw/Kiva/Engine/Dw/Renderer/Formats/chunks.txt and stream.txt): parts of three-vertex
// meshes bound to joints, placed instances (MINS) with their light sets, and a light table
// (LTCD) of point lights and light sets. Built on the chunk and stream writers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <writers/ChunkWriter.h>
#include <writers/StreamWriter.h>

namespace litmodel {

using fixtures::Bytes;
using fixtures::Chunk;
using fixtures::Stream;

// Three vertices of positions of the element class (1 floats, 4 16-bit) with a stream tag.
Stream Positions(std::uint32_t typeClass, std::uint16_t tag = 0);

struct MeshSpec {
    std::string name;  // also the material it binds to
    std::vector<std::string> joints;
    std::uint32_t typeClass = 1;
    std::uint16_t tag = 0;
};

// A part (MDL): HEAD with the mesh count, NAME, the part box with its decode box, meshes.
Chunk Part(const std::string& name, const std::vector<MeshSpec>& meshes);

struct Mins {
    std::int32_t joint = -1;
    std::uint32_t part = 0;
    std::uint8_t group = 0;
    std::vector<std::uint8_t> lightSets;
    std::string name = "inst";
};
Chunk MinsChunk(const Mins& m);

// A point light of that name.
Chunk Light(const std::string& name);
// A light set of the member lights.
Chunk LightSet(const std::vector<std::uint32_t>& members);

// ROOT { MDLC { HEAD, parts }, MICT { records }, and with lights or sets LTCD { HEAD, lights
// "lamp0".., sets } }, big-endian.
Bytes ModelBytes(const std::vector<Chunk>& parts, const std::vector<Mins>& records, std::uint32_t lights,
                 const std::vector<std::vector<std::uint32_t>>& sets);

}  // namespace litmodel
