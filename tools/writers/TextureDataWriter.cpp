/*
 * Builds texture data images and uncompressed 32-bit DDS images in zeroed buffers, writing just
 * the fields that differ from zero.
 */
#include <writers/TextureDataWriter.h>

#include <algorithm>
#include <cstring>

namespace fixtures {

namespace {

void Le32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

Bytes WriteTextureData(const TextureData& data) {
    // Up to 48 extra bytes lie in the header itself; a longer extra part is replaced by a 4-byte
    // payload offset at 48. An extraLength of 16 puts the payload at 64, while 100 puts it at 52
    // unless payloadOffset says otherwise.
    const std::uint32_t header = 48u + (data.extraLength <= 48 ? data.extraLength : 4u);
    const std::uint32_t at =
        data.extraLength <= 48 ? header : (data.payloadOffset ? data.payloadOffset : header);
    Bytes b(std::max<std::size_t>(header, at + data.payload.size()), 0);
    // Seven letters and the literal's terminating zero make up the 8 bytes.
    std::memcpy(b.data(), data.badMagic ? "VRKTtxc" : "VRKTtxb", 8);
    if (data.bigEndianCount) {
        for (int i = 0; i < 4; ++i) b[8 + i] = std::uint8_t(data.imageCount >> (24 - 8 * i));
        b[12] = 1;
    } else {
        Le32(b, 8, data.imageCount);
    }
    b[14] = std::uint8_t(data.extraLength);
    b[15] = std::uint8_t(data.extraLength >> 8);
    if (data.extraLength > 48) Le32(b, 48, at);
    if (at + data.payload.size() <= b.size())
        std::copy(data.payload.begin(), data.payload.end(), b.begin() + at);
    return b;
}

Bytes WriteDdsImage(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& texels) {
    // The 4-byte signature and the 124-byte header come before the texels. Widening width first
    // keeps the product from wrapping at 32 bits.
    Bytes b(128 + std::size_t(width) * height * 4, 0);
    std::memcpy(b.data(), "DDS ", 4);
    Le32(b, 4, 124);
    Le32(b, 8, 0x1 | 0x2 | 0x4 | 0x1000);  // caps, height, width, pixel format
    Le32(b, 12, height);
    Le32(b, 16, width);
    Le32(b, 28, 1);
    Le32(b, 76, 32);
    Le32(b, 80, 0x41);  // RGB with alpha
    Le32(b, 88, 32);
    Le32(b, 92, 0x00FF0000);
    Le32(b, 96, 0x0000FF00);
    Le32(b, 100, 0x000000FF);
    Le32(b, 104, 0xFF000000);
    Le32(b, 108, 0x1000);
    const std::size_t count = std::size_t(width) * height;
    // Missing texels stay zero, and surplus ones are ignored.
    for (std::size_t i = 0; i < count && i < texels.size(); ++i) Le32(b, 128 + 4 * i, texels[i]);
    return b;
}

Bytes WriteDdsImage(std::uint32_t width, std::uint32_t height, std::uint32_t colour) {
    return WriteDdsImage(width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour));
}

}  // namespace fixtures
