// "vireo-pack path": the path graph's text form (tools/writers/writers/PathDataWriter.h)
// becomes a map block's path resource ("bap") and the map's mesh-to-node file ("AIBN"),
// each read back by the game's own readers before it is written.
#pragma once
#include <cstdint>
#include <string>

namespace vireo::pack {

int pathCommand(const char* textPath, const char* resourcePath, const char* meshNodePath);

// The game's readers: empty when they read, else why not. A path resource is checked block
// by block against its own length; a mesh-to-node file is loaded as slot 0 loads it.
std::string checkPathResource(const std::uint8_t* data, std::uint32_t size);
std::string checkMeshNodeFile(const std::uint8_t* data, std::uint32_t size);

}  // namespace vireo::pack
