// Writer of "vmdl" resource binaries (ResourceBinaryWriter): the 72-byte main record {id 16
// bytes at 0; buffer descriptor address 24; texture list address 32 (entries of 24 bytes: id
// 16 bytes, type code u32, one more word) and its count u32 at 36; record kind u32 at 40;
// model file address 44 and size 48; model kind u32 at 52; animation file 56/60; instance file
// 64/68}. The model, animation and instance files, when given, are embedded and named there
// (a model-file size of its own may be written instead); the buffer field stays 0.
// Little-endian.
#pragma once
#include <writers/ResourceBinaryWriter.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct VmdlDescription {
    const char* id = "model";
    std::uint32_t recordKind = 1;
    std::uint32_t modelKind = 0;
    std::vector<std::string> textures;  // ids of "vtex" resources
    std::uint32_t recordSize = 72;
    std::vector<std::uint8_t> modelFile;  // an effect model file ("vfxm"), embedded when given
    std::uint32_t modelFileSize = 0;       // written in place of the file's size when not 0
    std::vector<std::uint8_t> animationFile, instanceFile;  // embedded at 56/60 and 64/68 when given
};

inline std::vector<std::uint8_t> WriteVmdl(const VmdlDescription& d) {
    ResourceBinaryWriter w("vmdl", d.id, d.recordSize);
    RelocationTableWriter& im = w.Image();
    const std::uint32_t r = w.MainRecord();
    if (d.recordSize >= 56) {
        im.U32(r + 40, d.recordKind);
        im.U32(r + 52, d.modelKind);
        im.U32(r + 36, std::uint32_t(d.textures.size()));
    }
    if (!d.textures.empty() && d.recordSize >= 40) {
        const auto n = std::uint32_t(d.textures.size());
        const std::uint32_t list = im.Alloc(24 * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t c = 0; c < 16 && c < d.textures[i].size(); ++c)
                im.U8(list + 24 * i + c, std::uint8_t(d.textures[i][c]));
            // "vtex", most significant byte first.
            im.U32(list + 24 * i + 16, std::uint32_t('v') << 24 | std::uint32_t('t') << 16 | std::uint32_t('e') << 8 |
                                           std::uint32_t('x'));
        }
        im.Element(list, 24 * n);
        im.Pointer(r, d.recordSize, 32, list);
    }
    if (!d.modelFile.empty() && d.recordSize >= 56) {
        const std::uint32_t file = im.Bytes(d.modelFile.data(), std::uint32_t(d.modelFile.size()));
        im.Pointer(r, d.recordSize, 44, file);
        im.U32(r + 48, d.modelFileSize ? d.modelFileSize : std::uint32_t(d.modelFile.size()));
    }
    const std::pair<const std::vector<std::uint8_t>*, std::uint32_t> more[] = {{&d.animationFile, 56},
                                                                               {&d.instanceFile, 64}};
    for (const auto& [file, at] : more) {
        if (file->empty() || d.recordSize < at + 8) continue;
        im.Pointer(r, d.recordSize, at, im.Bytes(file->data(), std::uint32_t(file->size())));
        im.U32(r + at + 4, std::uint32_t(file->size()));
    }
    return w.Build();
}

}  // namespace fixtures
