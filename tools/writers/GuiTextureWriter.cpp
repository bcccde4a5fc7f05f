/*
 * Puts a little-endian header of 48 + e bytes in front of the file's bytes.
 */
#include <writers/GuiTextureWriter.h>

namespace vireo::writers {

std::vector<std::uint8_t> buildGuiTextureHeader(const std::vector<std::uint8_t>& file, std::uint16_t e,
                                                std::uint32_t dataOffset) {
    const std::uint32_t start = 48u + e;
    std::vector<std::uint8_t> out(start, 0);
    out[14] = std::uint8_t(e);
    out[15] = std::uint8_t(e >> 8);
    // From 49 up there is room for a data offset at 48. Zero asks for the real start, so e = 64
    // stores 112; another value changes this number only.
    if (e >= 49) {
        const std::uint32_t at = dataOffset ? dataOffset : start;
        for (int i = 0; i < 4; ++i) out[48 + i] = std::uint8_t(at >> (8 * i));
    }
    out.insert(out.end(), file.begin(), file.end());
    return out;
}

}  // namespace vireo::writers
