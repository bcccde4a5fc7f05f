// Writes material data ("shd") from the plain-text description beside the reader
// (Renderer/Formats/material.txt): the header with its root offset, FILE chunks and the PRAM
// parameter block in native order. Fields can be overridden so tests can damage the block.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChunkWriter.h"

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
};

struct Program {
    std::string name;  // "x.vpo", "y.fpo"
    std::uint32_t flags = 1;
};

struct MaterialData {
    std::uint32_t version = 46;
    bool bigEndianHeader = false;
    std::string kind = "shd";
    std::vector<Program> programs;
    std::vector<Parameter> constants, samplers;
    std::uint32_t pramPadding = 0;  // bytes of a chunk before PRAM, to move it off 16
    bool withPram = true;
    // Damage: written instead of the real list fields (list, field 0 count 1 records 2 names).
    std::optional<std::uint32_t> listOverride[2][3];
};

Bytes WritePram(const MaterialData& data);
Bytes WriteMaterialData(const MaterialData& data);

}  // namespace fixtures
