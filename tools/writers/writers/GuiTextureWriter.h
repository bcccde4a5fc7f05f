// The "txbh" texture header of GUI packages (GuiTextureFormat.txt): a 48-byte head, e more
// header bytes, then the texture file (DDS, GTEX or PNG). With e of 49 or more the data
// offset is stored at byte 48.
#pragma once
#include <cstdint>
#include <vector>

namespace vireo::writers {

// The entry's data: the head with e at bytes 14-15 and, when e is 49 or more, the offset of
// the file (48 + e) at byte 48; then the file. dataOffset, when not 0, is stored instead of
// the real offset (for damaged headers in tests).
std::vector<std::uint8_t> buildGuiTextureHeader(const std::vector<std::uint8_t>& file, std::uint16_t e = 0,
                                                std::uint32_t dataOffset = 0);

}  // namespace vireo::writers
