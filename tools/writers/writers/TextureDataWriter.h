// Writes engine texture data ("txb") from the plain-text description beside the reader
// (Renderer/Formats/txb.txt), with every header field settable so tests can damage it.
#pragma once
#include <cstdint>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

struct TextureData {
    Bytes payload;                     // an image file (DDS, GTEX, PNG) or anything
    std::uint32_t imageCount = 1;
    bool bigEndianCount = false;
    std::uint16_t extraLength = 0;     // E
    std::uint32_t payloadOffset = 0;   // written at 48 when E > 48; 0: right after the header
    bool badMagic = false;
};

// The data: header, then the payload at 48 + E (E <= 48) or at the payload offset.
Bytes WriteTextureData(const TextureData& data);

// A DDS file of an uncompressed A8R8G8B8 image, every texel the given colour (0xAARRGGBB).
Bytes WriteDdsImage(std::uint32_t width, std::uint32_t height, std::uint32_t colour);
// The same with its texels given row by row from the top (missing ones 0).
Bytes WriteDdsImage(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& texels);

}  // namespace fixtures
