// Writes chunk-tree data (model and material data) from the plain-text description beside the
// reader (Renderer/Formats/chunks.txt). Sizes and sibling offsets can be overridden so tests
// can damage a tree.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
    std::string tag;  // up to four characters, zero padded
    Bytes payload;    // with children: cut or padded to the 16 bytes before them
    std::vector<Chunk> children;
    std::optional<std::uint32_t> size;  // written instead of the real size
    std::optional<std::uint32_t> next;  // written instead of the real sibling offset
};

Chunk MakeChunk(const std::string& tag, Bytes payload = {}, std::vector<Chunk> children = {});
// Payload helpers, big-endian.
void PutU32(Bytes& b, std::uint32_t v);
void PutF32(Bytes& b, float v);
void PutText(Bytes& b, const std::string& text, std::size_t width);  // zero padded

// One chunk with its children (the chunk's own next offset is written as 0 unless set).
Bytes WriteChunk(const Chunk& chunk);
// Header (kind of up to four characters, version in the given order), then root at 48.
Bytes WriteChunkData(const std::string& kind, std::uint32_t version, bool bigEndianVersion, const Chunk& root);

}  // namespace fixtures
