/*
 * Lays out a small effect definition in memory, byte by byte, and hands it out as a block that the
 * ordinary data readers can take. The Image constructor fills a zeroed buffer with a header of
 * offset and count pairs, then the name, module, control, unit and instance records they lead to.
 * GetRootEffectBlock builds it on the first call and returns the same block from then on.
 */
#include <Kiva/Engine/Vfx/Kax/Data/RootEffectBlock.h>

#include <cstdint>
#include <cstring>

namespace Varn::Kiva::Engine::Vfx::Kax::Data {

namespace {

// Image offsets (0 is the null offset, so nothing starts there).
constexpr std::uint32_t kHeader = 0x10;
// The areas must not overlap, so a change of one size moves all that follow. For example, the
// names end at 0x170 + 3 x 64 = 0x230, before the modules at 0x240, and the instance ends at 0x350
// + 32 = 0x370, which is kSize.
constexpr std::uint32_t kNameTable = 0x120;   // 3 x 24 bytes, name offset at +0x10
constexpr std::uint32_t kNames = 0x170;       // 3 x 64 bytes of text
constexpr std::uint32_t kModules = 0x240;     // 3 x 36 bytes
constexpr std::uint32_t kControls = 0x2B0;    // 3 x 28 bytes
constexpr std::uint32_t kControlList = 0x308; // 3 x u16
constexpr std::uint32_t kUnit = 0x310;        // 56 bytes
constexpr std::uint32_t kInstance = 0x350;    // 32 bytes
constexpr std::uint32_t kSize = 0x370;

// Each text and its terminator must fit a 64-byte slot; the longest takes 55. Entry i belongs with
// kIds[i].
constexpr const char* kNamesText[3] = {"Varn/Kiva/Engine/Vfx/KaxControl/Controls/LeafLife",
                                       "Varn/Kiva/Engine/Vfx/KaxControl/Controls/MatrixLeaf",
                                       "Varn/Kiva/Engine/Vfx/KaxControl/Controls/ColorRGBALeaf"};
constexpr std::int16_t kIds[3] = {-3, -1, -2};

struct Image {
    alignas(16) std::uint8_t bytes[kSize] = {};
    void U8(std::uint32_t at, std::uint8_t v) { bytes[at] = v; }
    // Low byte first whatever the host's byte order: id -3 is 0xFFFD and is stored as FD FF.
    void U16(std::uint32_t at, std::uint16_t v) { bytes[at] = std::uint8_t(v), bytes[at + 1] = std::uint8_t(v >> 8); }
    void U32(std::uint32_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = std::uint8_t(v >> (8 * i));
    }

    Image() {
        U16(kHeader, kVeffVersion);
        std::memcpy(bytes + kHeader + 4, "root", 4);
        U32(kHeader + 0x30, kModules), U32(kHeader + 0x34, 3);
        U32(kHeader + 0x38, kControls), U32(kHeader + 0x3C, 3);
        U32(kHeader + 0x40, kUnit), U32(kHeader + 0x44, 1);
        U32(kHeader + 0x48, kInstance), U32(kHeader + 0x4C, 1);
        U32(kHeader + 0x50, static_cast<std::uint32_t>(kEndlessLength));
        U32(kHeader + 0x58, kNameTable);
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t text = kNames + 64 * i;
            std::memcpy(bytes + text, kNamesText[i], std::strlen(kNamesText[i]) + 1);
            U32(kNameTable + 24 * i + 0x10, text);
            U16(kModules + 36 * i + 0x1C, static_cast<std::uint16_t>(i));
            U16(kControls + 28 * i + 0x14, static_cast<std::uint16_t>(i));
            U16(kControls + 28 * i + kControlIdField, static_cast<std::uint16_t>(kIds[i]));
            U16(kControlList + 2 * i, static_cast<std::uint16_t>(i));
        }
        U32(kUnit + 0x00, kControlList), U32(kUnit + 0x04, 3);
        U32(kUnit + 0x28, static_cast<std::uint32_t>(kEndlessLength));
        U16(kInstance, 0);
    }
};

}  // namespace

const VeffBlock& GetRootEffectBlock() {
    // The image must be static and come before the block, whose view points into its bytes.
    static const Image image;
    static const VeffBlock block{KivaVfx::Resource::ChunkView(image.bytes, kSize), kHeader};
    return block;
}

}  // namespace Varn::Kiva::Engine::Vfx::Kax::Data
