// Loading pixels from memory into a surface with format conversion: uncompressed formats
// through the pixel codecs, DXT1, DXT3 and DXT5 blocks decoded (and copied as blocks into a
// surface of the same compressed format).
#include <algorithm>
#include <cstring>
#include <vector>

#include "GpuLocal.h"

namespace plat::gpu {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Writes an image from memory into a surface in one of three ways: compressed blocks copied as
// they are, compressed blocks decoded to sixteen Colors and encoded pixel by pixel, or plain
// pixels decoded and encoded one at a time. Both entry points refuse null or zero arguments, take
// the device lock and call loadRows, which does the remaining checks and the writing. A volume
// level is one tall surface with its slices stacked, so it takes one loadRows call per slice, each
// with its own first row.
Color from565(std::uint16_t c) {
    return {float((c >> 11) & 31) / 31.0f, float((c >> 5) & 63) / 63.0f, float(c & 31) / 31.0f, 1.0f};
}

Color mix(const Color& a, const Color& b, float wa, float wb) {
    return {a.r * wa + b.r * wb, a.g * wa + b.g * wb, a.b * wa + b.b * wb, 1.0f};
}

// The 16 colours of a colour block (DXT1 with its one-bit alpha when threeColour).
void decodeColours(const std::uint8_t* block, bool allowThree, Color out[16]) {
    const std::uint16_t c0 = std::uint16_t(block[0] | block[1] << 8), c1 = std::uint16_t(block[2] | block[3] << 8);
    Color palette[4] = {from565(c0), from565(c1), {}, {}};
    // Equal end points count as the three-colour case: with c0 = c1 and allowThree set, index 3
    // gives transparent black. DXT3 and DXT5 pass false and get four colours whatever the order of
    // the end points.
    if (c0 > c1 || !allowThree) {
        palette[2] = mix(palette[0], palette[1], 2.0f / 3.0f, 1.0f / 3.0f);
        palette[3] = mix(palette[0], palette[1], 1.0f / 3.0f, 2.0f / 3.0f);
    } else {
        palette[2] = mix(palette[0], palette[1], 0.5f, 0.5f);
        palette[3] = {0, 0, 0, 0};
    }
    const std::uint32_t bits = std::uint32_t(block[4]) | std::uint32_t(block[5]) << 8 |
                               std::uint32_t(block[6]) << 16 | std::uint32_t(block[7]) << 24;
    for (int i = 0; i < 16; ++i) out[i] = palette[(bits >> (2 * i)) & 3];
}

void decodeBlock(Format format, const std::uint8_t* block, Color out[16]) {
    if (format == Format::DXT1) {
        decodeColours(block, true, out);
        return;
    }
    // The colour half is the last 8 bytes and sets alpha to 1 in every texel, so it must run
    // before the alpha from the first 8 bytes is filled in.
    decodeColours(block + 8, false, out);
    if (format == Format::DXT3) {
        // Two texels share a byte, the even one in the low four bits: texel 5 is the high half of
        // byte 2.
        for (int i = 0; i < 16; ++i) out[i].a = float((block[i / 2] >> (4 * (i & 1))) & 15) / 15.0f;
        return;
    }
    // DXT5: two alpha end points and 3-bit indices.
    const float a0 = float(block[0]) / 255.0f, a1 = float(block[1]) / 255.0f;
    float alpha[8] = {a0, a1};
    // The order of the raw end points picks the table: 255 then 0 gives six steps between them, so
    // entry 2 is 6/7; 0 then 255 gives four steps, so entry 2 is 1/5, plus a fixed 0 and 1.
    if (block[0] > block[1]) {
        for (int i = 1; i < 7; ++i) alpha[i + 1] = (float(7 - i) * a0 + float(i) * a1) / 7.0f;
    } else {
        for (int i = 1; i < 5; ++i) alpha[i + 1] = (float(5 - i) * a0 + float(i) * a1) / 5.0f;
        alpha[6] = 0.0f;
        alpha[7] = 1.0f;
    }
    // The sixteen 3-bit indices fill 48 bits and some cross a byte border, so the six bytes are
    // joined first; texel 15 uses bits 45 to 47.
    std::uint64_t bits = 0;
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) out[i].a = alpha[(bits >> (3 * i)) & 7];
}

}  // namespace

struct LoadAccess {
    static std::uint8_t* pixels(Surface* s) { return s->pixels_; }
    static std::uint32_t pitch(const Surface* s) { return s->pitch_; }
    // A volume level keeps its slices in a single surface, the first level of slices_[level],
    // stacked from top to bottom.
    static Surface* slices(VolumeTexture* v, std::uint32_t level) { return v->slices_[level]->levels_[0]; }
};

namespace {

// Loads into the surface from row firstRow down (a slice of a stacked volume level).
Result loadRows(Surface* destination, std::uint32_t firstRow, std::uint32_t surfaceHeight, const void* source,
                Format sourceFormat, std::uint32_t sourcePitch, std::uint32_t width, std::uint32_t height) {
    const SurfaceDesc& d = destination->GetDesc();
    const FormatInfo& to = formatInfo(d.format);
    const FormatInfo& from = formatInfo(sourceFormat);
    // For a volume, surfaceHeight is the height of one slice and not of the stack, so a source
    // that is too tall is refused before it can run into the next slice.
    if (to.depth || from.depth || width > d.width || height > surfaceHeight) return Result::InvalidCall;
    if (sourcePitch < rowPitch(sourceFormat, width)) return Result::InvalidCall;
    testing::Entry e{testing::Op::LoadSurface};
    e.index = firstRow;
    e.object2 = destination;
    e.value = std::uint32_t(sourceFormat);
    e.rect = {0, 0, std::int32_t(width), std::int32_t(height)};
    detail::record(e);
    const auto* src = static_cast<const std::uint8_t*>(source);
    detail::hostAccess(destination, true);
    const std::uint32_t dstPitch = LoadAccess::pitch(destination);
    // The pitch of a compressed surface spans a row of 4x4 blocks, so pixel rows become block
    // rows: firstRow 16 skips 4 pitches. This needs firstRow to be a multiple of 4, which
    // loadVolumeFromMemory ensures by rounding.
    const std::uint32_t skip = formatInfo(d.format).compressed ? firstRow / 4 : firstRow;
    std::uint8_t* dst = LoadAccess::pixels(destination) + std::size_t(skip) * dstPitch;
    if (to.compressed) {
        // Blocks are not re-encoded: only the same compressed format loads, block for block.
        if (sourceFormat != d.format) return Result::InvalidCall;
        const std::uint32_t rows = (height + 3) / 4, bytes = rowPitch(sourceFormat, width);
        for (std::uint32_t y = 0; y < rows; ++y)
            std::memcpy(dst + std::size_t(y) * dstPitch, src + std::size_t(y) * sourcePitch, bytes);
        return Result::Ok;
    }
    const std::uint32_t outBytes = detail::storedBytesPerPixel(d.format);
    if (from.compressed) {
        const std::uint32_t blockBytes = from.bitsPerPixel * 16 / 8;
        for (std::uint32_t by = 0; by < (height + 3) / 4; ++by) {
            for (std::uint32_t bx = 0; bx < (width + 3) / 4; ++bx) {
                Color texels[16];
                decodeBlock(sourceFormat, src + std::size_t(by) * sourcePitch + std::size_t(bx) * blockBytes, texels);
                for (std::uint32_t i = 0; i < 16; ++i) {
                    // Edge blocks hold texels beyond the image, which are dropped: with width 5
                    // the second block writes column 4 alone.
                    const std::uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                    if (x < width && y < height)
                        detail::encodePixel(d.format, texels[i], dst + std::size_t(y) * dstPitch + x * outBytes);
                }
            }
        }
        return Result::Ok;
    }
    const std::uint32_t inBytes = detail::storedBytesPerPixel(sourceFormat);
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            detail::encodePixel(d.format, detail::decodePixel(sourceFormat, src + std::size_t(y) * sourcePitch + x * inBytes),
                                dst + std::size_t(y) * dstPitch + x * outBytes);
    return Result::Ok;
}

}  // namespace

Result loadSurfaceFromMemory(Surface* destination, const void* source, Format sourceFormat, std::uint32_t sourcePitch,
                             std::uint32_t width, std::uint32_t height) {
    if (!destination || !source || !width || !height || sourceFormat == Format::Unknown)
        return Result::InvalidCall;
    Guard guard(detail::lock());
    return loadRows(destination, 0, destination->GetDesc().height, source, sourceFormat, sourcePitch, width, height);
}

Result loadVolumeFromMemory(VolumeTexture* destination, std::uint32_t level, const void* source, Format sourceFormat,
                            std::uint32_t rowPitch, std::uint32_t slicePitch, std::uint32_t width,
                            std::uint32_t height, std::uint32_t depth) {
    if (!destination || !source || !width || !height || !depth || sourceFormat == Format::Unknown ||
        level >= destination->GetLevelCount() || depth > destination->GetLevelDepth(level))
        return Result::InvalidCall;
    Guard guard(detail::lock());
    const SurfaceDesc& d = destination->GetLevelDesc(level);
    // Slices of a compressed level start on a block border: height 6 gives 8 rows per slice, so
    // slice 2 starts at row 16.
    const std::uint32_t sliceRows = formatInfo(d.format).compressed ? (d.height + 3) / 4 * 4 : d.height;
    Surface* stacked = LoadAccess::slices(destination, level);
    for (std::uint32_t z = 0; z < depth; ++z) {
        const Result r = loadRows(stacked, z * sliceRows, d.height, static_cast<const std::uint8_t*>(source) +
                                  std::size_t(z) * slicePitch, sourceFormat, rowPitch, width, height);
        // The checks in loadRows do not depend on z, so a refusal comes from the first slice,
        // before any pixels are written.
        if (r != Result::Ok) return r;
    }
    return Result::Ok;
}

}  // namespace plat::gpu
