// Texture files: the DDS reader and the loaders that turn DDS images and 32-bit TGA files
// into textures with all their levels. Any thread may load; the device takes the uploads.
#pragma once
#include <cstdint>
#include <vector>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/Resources.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {

// A DDS image as read from memory (a cube of faces that are not square is invalid). Levels refer to the caller's bytes, except a top level
// whose rows had to be re-laid on 4-byte boundaries, which holds its own copy. Images that
// announce more than they hold are invalid; faces keep at most kMaxLevels levels (the rest are
// not read).
class DDSInformation {
public:
    static constexpr std::uint32_t kMaxLevels = 13;
    struct Surface {
        std::uint32_t width = 0, height = 0, depth = 0;
        std::uint32_t length = 0;  // bytes of the level as it lies in the file
        std::uint32_t pitch = 0;   // bytes of one row of pixels (of blocks when compressed)
        std::vector<std::uint8_t> copy;  // the re-laid top level, else empty
        const std::uint8_t* file = nullptr;
        const std::uint8_t* Data() const { return copy.empty() ? file : copy.data(); }
    };

    DDSInformation(const void* data, std::uint32_t size);

    bool valid = false;
    std::uint32_t format = 0;         // the format code (33777 DXT1 ... 6409 luminance)
    std::uint32_t bytesPerPixel = 0;  // 0 for block formats
    bool compressed = false, cube = false, volume = false;
    std::uint32_t width = 0, height = 0, depth = 1, levels = 1;
    std::uint32_t faceCount = 1;
    std::uint32_t levelCount[6] = {};
    Surface faces[6][kMaxLevels];
};

// Engine format of a DDS format code; 0 when the code has none.
std::uint32_t EngineFormatOfDds(std::uint32_t code);

// A DDS image of size bytes with all its levels: a cube gives its six top levels, a volume
// every level. 24-bit images become X8R8G8B8 with alpha 255. Null for anything it cannot read.
// Pool codes as CreateTexture.
Texture* LoadDdsFromMemory(const void* data, std::uint32_t size, std::uint32_t pool);
// GTEX containers (big-endian): "GTEX", 2, 0, engine format, level count, 2, flags (bit 0
// cube, bit 1 volume, bit 2 usage 4), width, height, depth (u16 each), the level table's
// offset and the embedded data's offset (0: held apart), then per face and level {offset,
// size}. A container of headerLength bytes; levels held apart come from the source. Null when
// the container is shorter than its header and level table, when embedded levels run past it,
// or when the levels are held apart and no source is given. Levels of a source that do not
// lie wholly inside it are skipped.
Texture* LoadGtex(const void* header, std::uint32_t headerLength, const DataSource* source, std::uint32_t pool);
// Fills the texture's levels from a container's level table: embedded levels from the
// container, others from data (length bytes; null data: the container's embedded data only).
// False when the container is not whole.
bool UploadTextureLevels(const void* header, std::uint32_t headerLength, Texture* texture, const void* data,
                         std::uint32_t length);
// Tightly packed data for a one-level texture (a cube: six faces, a volume: every slice);
// more levels stop the program.
bool UploadTextureData(Texture* texture, const void* data, std::uint32_t length);

// A ".dds" or ".tga" file (the extension in any letter case); null for other names and for
// anything it cannot read. A missing file is reported in the log at level 4.
Texture* CreateTextureFromFile_(const char* path, std::uint32_t pool);
// The TGA image of a file read whole: uncompressed 32-bit true colour only, rows as stored.
Texture* LoadTga(const void* data, std::uint32_t size, std::uint32_t pool);

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
