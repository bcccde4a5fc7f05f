// Writes material data ("shd") from the plain-text description beside the reader
// (Renderer/Formats/material.txt): the header with its root offset, FILE chunks and the PRAM
// parameter block in native order. Fields can be overridden so tests can damage the block.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <writers/ChunkWriter.h>

namespace fixtures {

struct Parameter {
    std::uint8_t kind = 0;   // 2: texture reference
    std::uint8_t flags = 0;  // 0x40 marked; 0x20 is set for constants (their value is the block)
    std::string name;
    std::string second;
    std::array<float, 4> value{};  // constants
    bool reference = false;        // samplers: the referenced texture's fields follow the texts
    std::string id, parentId;
    std::uint32_t type = 0, parentType = 0;
    std::optional<std::uint8_t> length;  // written instead of the real one
    // Samplers: record bytes +13 (draw-environment source), +14 (index), +15 (mode), and the
    // sampler-state block written at +16 when flags has 0x20.
    std::uint8_t source = 0, index = 0, mode = 0;
    std::array<std::uint8_t, 16> states{};
};

// A FILE chunk: its name, then the program block {16-byte key as stored, code size and
// driver flags big-endian, 8 bytes, code}. The overrides damage it.
struct Program {
    std::string name;  // "x.vpo", "y.fpo"
    std::uint32_t flags = 1;
    std::array<std::uint32_t, 4> key{};
    Bytes code;
    std::optional<std::uint32_t> nameOffset, blockOffset, codeSize;
    bool nameEnds = true;                  // false: the name runs to the chunk's end unterminated
    std::optional<std::uint32_t> size, next;  // the chunk's own header fields
};

// A "VCAP" or "PCAP" entry: capability mask and tag, stored little-endian.
struct Capability {
    std::uint32_t mask = 0, tag = 0;
};

struct MaterialData {
    std::uint32_t version = 46;
    bool bigEndianHeader = false;
    std::string kind = "shd";
    std::vector<Program> programs;
    // Without a value, one zero entry per program of the stage; an empty vector writes a chunk
    // without entries. Written before the FILE chunks.
    std::optional<std::vector<Capability>> vcap, pcap;
    bool withCaps = true;
    std::vector<Parameter> constants, samplers;
    std::uint16_t flags = 0;  // the block's first word (translucent bit 0, wind 0x40, ..)
    std::uint32_t pramPadding = 0;  // bytes of a chunk before PRAM, to move it off 16
    bool withPram = true;
    // Damage: written instead of the real list fields (list, field 0 count 1 records 2 names).
    std::optional<std::uint32_t> listOverride[2][3];
};

Bytes WritePram(const MaterialData& data);
// The root chunk of the data (the container the shader factory walks).
Chunk MaterialRoot(const MaterialData& data);
Bytes WriteMaterialData(const MaterialData& data);

}  // namespace fixtures
