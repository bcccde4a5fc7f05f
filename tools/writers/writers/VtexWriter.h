// Writer of "vtex" resource binaries (ResourceBinaryWriter): the 40-byte main record {id 16
// bytes at 0; record kind u32 at 24; address of a 36-byte texture descriptor at 28 (nine u32:
// kind, usage, pool, width, height, depth, levels, format, last); texture word u32 at 32;
// u32 at 36, 0 in every binary this engine builds}. Little-endian.
#pragma once
#include <writers/ResourceBinaryWriter.h>

#include <array>
#include <cstdint>
#include <vector>

namespace fixtures {

struct VtexDescription {
    const char* id = "texture";
    std::uint32_t recordKind = 1;
    std::uint32_t word = 0;
    std::uint32_t word36 = 0;
    bool descriptor = true;
    // kind 0 (2-D), usage 0, pool 1, 8 x 8, depth 1, one level, A8R8G8B8.
    std::array<std::uint32_t, 9> desc = {0, 0, 1, 8, 8, 1, 1, 4, 0};
    std::uint32_t recordSize = 40;
};

inline std::vector<std::uint8_t> WriteVtex(const VtexDescription& d) {
    ResourceBinaryWriter w("vtex", d.id, d.recordSize);
    RelocationTableWriter& im = w.Image();
    const std::uint32_t r = w.MainRecord();
    if (d.recordSize >= 40) {
        im.U32(r + 24, d.recordKind);
        im.U32(r + 32, d.word);
        im.U32(r + 36, d.word36);
    }
    if (d.descriptor && d.recordSize >= 32) {
        const std::uint32_t desc = im.Alloc(36);
        for (std::uint32_t i = 0; i < 9; ++i) im.U32(desc + 4 * i, d.desc[i]);
        im.Element(desc, 36);
        im.Pointer(r, d.recordSize, 28, desc);
    }
    return w.Build();
}

}  // namespace fixtures
