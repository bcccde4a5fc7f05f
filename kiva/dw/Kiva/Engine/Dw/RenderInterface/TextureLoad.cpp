/*
 * Builds textures from DDS, TGA and GTEX images, held in memory or, for the first two, read from a
 * file. A DDS image is first parsed into a DDSInformation, whose surfaces point into the caller's
 * bytes, so those bytes must outlive it; the levels are then uploaded one by one. GTEX images keep
 * a table of level offsets, and UploadTextureLevels walks it. Raw pixels take that same route
 * behind a small header built on the spot. Sizes read from an image are compared with the bytes at
 * hand in 64-bit arithmetic, and the loaders answer null when they refuse an image.
 */
#include <Kiva/Engine/Dw/RenderInterface/TextureLoad.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <Kiva/Engine/Dw/RenderInterface/PixelFormat.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>
#include <plat/fs/File.h>

namespace Varn::Kiva::Engine::Dw::RenderInterface {
namespace {

// The 4-byte magic and the 124-byte DDS header; pixel data starts right after.
constexpr std::uint32_t kDdsHeader = 128;
// These codes link DdsFormat, which picks one, to EngineFormatOfDds, which turns it into an engine
// format number.
constexpr std::uint32_t kCodeDxt1 = 33777, kCodeDxt3 = 33778, kCodeDxt5 = 33779, kCodeHalf4 = 6408,
                        kCodeBgra = 32993, kCodeBgra4 = 32859, kCodeBgr = 32992, kCodeLuminanceAlpha = 32837,
                        kCodeLuminance = 6409;

// Joins bytes low first, so it works at any alignment and on any host byte order. It checks no
// bounds: the caller must already know that offset + 4 bytes exist.
std::uint32_t Word(const std::uint8_t* p, std::uint32_t offset) {
    return std::uint32_t(p[offset]) | std::uint32_t(p[offset + 1]) << 8 | std::uint32_t(p[offset + 2]) << 16 |
           std::uint32_t(p[offset + 3]) << 24;
}

// Packs the letters in the order Word reads them, so both sides compare as plain numbers: "DXT1"
// is 0x31545844. The array size makes any text that is not four letters a compile error.
constexpr std::uint32_t FourCC(const char (&s)[5]) {
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// Format code and bytes per pixel (0: 4 x 4 blocks of blockBytes) of a pixel format; false
// when refused.
bool DdsFormat(const std::uint8_t* h, std::uint32_t* code, std::uint32_t* bytesPerPixel, std::uint32_t* blockBytes) {
    const std::uint32_t flags = Word(h, 80), fourCC = Word(h, 84), bits = Word(h, 88);
    const std::uint32_t red = Word(h, 92), green = Word(h, 96);
    *blockBytes = 0;
    // Flag 0x4 says the format is named by the four-character code; the bit count and masks are
    // not looked at then.
    if (flags & 0x4) {
        *bytesPerPixel = 0;
        // A nonzero block size is what later marks the image as compressed.
        if (fourCC == FourCC("DXT1")) *code = kCodeDxt1, *blockBytes = 8;
        else if (fourCC == FourCC("DXT3")) *code = kCodeDxt3, *blockBytes = 16;
        else if (fourCC == FourCC("DXT5")) *code = kCodeDxt5, *blockBytes = 16;
        else if (fourCC == 113) *code = kCodeHalf4, *bytesPerPixel = 8;
        else return false;
        return true;
    }
    // Flags are compared exactly: 0x40 is colour and 0x41 colour with alpha. The tests run from
    // narrow to broad, and the final 8-bit one takes whatever flags are left.
    if (flags == 0x41 && bits == 32) *code = kCodeBgra, *bytesPerPixel = 4;
    else if (flags == 0x41 && bits == 16) *code = kCodeBgra4, *bytesPerPixel = 2;
    else if (flags == 0x40 && bits == 32) *code = kCodeBgra, *bytesPerPixel = 4;
    else if (flags == 0x40 && bits == 24) *code = kCodeBgr, *bytesPerPixel = 3;
    else if (bits == 16 && ((flags != 0x41 && red == 0xFF && green == 0xFF00) || flags == 0x20001))
        *code = kCodeLuminanceAlpha, *bytesPerPixel = 2;
    else if (bits == 8) *code = kCodeLuminance, *bytesPerPixel = 1;
    else return false;
    return true;
}

// 3-byte pixels of rows `pitch` apart widened to 4 bytes with 255 last.
std::vector<std::uint8_t> Widen(const DDSInformation::Surface& s) {
    std::vector<std::uint8_t> out(std::size_t(s.width) * s.height * s.depth * 4);
    const std::uint8_t* from = s.Data();
    std::uint8_t* to = out.data();
    for (std::uint32_t row = 0; row < s.height * s.depth; ++row) {
        // Each row starts from the pitch, not from where the last one ended, so padding is
        // skipped: a row 5 pixels wide has 15 bytes of colour but a pitch of 16 once re-laid.
        const std::uint8_t* p = from + std::size_t(row) * s.pitch;
        for (std::uint32_t x = 0; x < s.width; ++x, p += 3, to += 4) {
            to[0] = p[0];
            to[1] = p[1];
            to[2] = p[2];
            to[3] = 255;
        }
    }
    return out;
}

// False means this level was not uploaded. LoadDds does not act on it and keeps the texture with
// its other levels.
bool Upload(Texture* t, std::uint32_t face, std::uint32_t level, const DDSInformation& info, std::uint32_t format) {
    const DDSInformation::Surface& s = info.faces[face][level];
    // The texture's levels halve the block-rounded size, so a small compressed level of a size
    // that is no multiple of 4 can hold fewer blocks than its texture level reads: it is left out.
    if (info.compressed) {
        // The block size is not stored with the surface, so it is recovered from the pitch: 16
        // bytes for a width of 5 is two blocks of 8.
        const std::uint64_t blockBytes = s.pitch / std::max(1u, (s.width + 3) / 4);
        const std::uint32_t w = std::max(1u, ((info.width + 3) / 4 * 4) >> level);
        const std::uint32_t h = std::max(1u, ((info.height + 3) / 4 * 4) >> level);
        // For a 9 x 9 image with 8-byte blocks, level 1 of the file is 4 x 4, one block of 8
        // bytes. The texture rounds 9 up to 12 and halves it to 6, which needs 2 x 2 blocks or 32
        // bytes, so the level is skipped.
        const std::uint64_t need = blockBytes * std::max(1u, (w + 3) / 4) * ((h + 3) / 4) * s.depth;
        if (need > s.length) return false;
    }
    if (info.format == kCodeBgr) {
        // The widened pixels live only until this function returns.
        const std::vector<std::uint8_t> wide = Widen(s);
        return UpdateLevel(t, face, level, 3, wide.data());
    }
    return UpdateLevel(t, face, level, format, s.Data());
}

// fileOnly: cubes and volumes are refused (the file loader makes 2-D textures only).
Texture* LoadDds(const void* data, std::uint32_t size, std::uint32_t pool, bool fileOnly) {
    const DDSInformation info(data, size);
    if (!info.valid) return nullptr;
    const std::uint32_t format = EngineFormatOfDds(info.format);
    if (!format) return nullptr;
    if (fileOnly && (info.cube || info.volume)) return nullptr;
    Texture* t = nullptr;
    if (info.cube) {
        // Cube maps are made with one level, and only level 0 of each face is uploaded, whatever
        // the file holds.
        t = CreateCubeTexture(info.width, info.height, 1, 0, format, pool);
        if (t)
            for (std::uint32_t f = 0; f < 6; ++f) Upload(t, f, 0, info, format);
    } else {
        // This count is already capped at kMaxLevels, so the upload loop stays inside the surface
        // array.
        const std::uint32_t levels = info.levelCount[0];
        t = info.volume ? CreateVolumeTexture(info.width, info.height, info.depth, levels, 0, format, pool)
                        : CreateTexture(info.width, info.height, levels, 0, format, pool);
        if (t)
            for (std::uint32_t j = 0; j < levels; ++j) Upload(t, 0, j, info, format);
    }
    return t;
}

}  // namespace

// The object counts as usable only when valid is true, and that is set as the very last step. An
// early return can leave other fields filled in, so callers must test valid before reading them.
DDSInformation::DDSInformation(const void* data, std::uint32_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    // The size test comes first, which makes every header read below safe to do: the furthest one,
    // at offset 112, ends well within 128 bytes.
    if (!p || size < kDdsHeader || Word(p, 0) != FourCC("DDS ")) return;
    std::uint32_t blockBytes = 0;
    if (!DdsFormat(p, &format, &bytesPerPixel, &blockBytes)) return;
    compressed = blockBytes != 0;
    height = Word(p, 12);
    width = Word(p, 16);
    const std::uint32_t fileDepth = Word(p, 24);
    const std::uint32_t caps2 = Word(p, 112);
    // The upper limit also keeps the 32-bit row calculation below from overflowing.
    if (!width || !height || width > 16384 || height > 16384) return;
    cube = (caps2 & 0x200) != 0;
    if (cube && width != height) return;  // cube faces are square
    // Both the volume flag and a nonzero depth are needed; otherwise the image is handled as flat.
    volume = (caps2 & 0x200000) != 0 && fileDepth != 0;
    depth = std::max(1u, fileDepth);
    if (depth > 2048) return;
    // A stored level count of 0 means just the main image.
    levels = std::max(1u, Word(p, 28));
    faceCount = cube ? 6 : 1;
    // Rows are re-laid on 4-byte boundaries when the file's rows are not.
    const std::uint64_t tight = std::uint64_t(bytesPerPixel) * width * height * depth;
    // Rounds a row up to whole 32-bit words: 3 pixels of 3 bytes are 72 bits, which gives 3 words
    // or 12 bytes instead of 9.
    const std::uint32_t alignedPitch = (width * bytesPerPixel * 8 + 31) / 32 * 4;
    const bool relay = !compressed && !cube && !volume && bytesPerPixel <= 4 &&
                       tight != std::uint64_t(height) * alignedPitch;
    std::uint64_t at = kDdsHeader;
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t w = width, h = height, d = depth;
        levelCount[f] = std::min(levels, kMaxLevels);
        // Walks every announced level, even past kMaxLevels, because the next cube face starts
        // only after all of them. Each level takes at least one byte, so an absurd count ends at
        // the size test below.
        for (std::uint32_t j = 0; j < levels; ++j) {
            // Partial blocks count as whole ones: a width of 5 takes two blocks.
            const std::uint64_t pitch = compressed ? std::uint64_t(blockBytes) * ((w + 3) / 4)
                                                   : std::uint64_t(bytesPerPixel) * w;
            const std::uint64_t rows = compressed ? (h + 3) / 4 : h;
            const std::uint64_t length = pitch * rows * (volume ? d : 1);
            // One level that does not fit refuses the whole image, since valid is still false
            // here.
            if (at + length > size) {
                levelCount[f] = 0;
                return;  // the image holds less than it announces
            }
            if (j < kMaxLevels) {
                Surface& s = faces[f][j];
                s = Surface{};
                s.width = w;
                s.height = h;
                s.depth = volume ? d : 1;
                s.length = std::uint32_t(length);
                s.pitch = std::uint32_t(pitch);
                // Points into the caller's image; nothing is copied except for a re-laid level 0.
                s.file = p + at;
                if (j == 0 && relay) {
                    s.pitch = alignedPitch;
                    // The copy starts zeroed, so the padding at the end of each row has a defined
                    // value.
                    s.copy.assign(std::size_t(alignedPitch) * h, 0);
                    for (std::uint32_t y = 0; y < h; ++y)
                        std::memcpy(s.copy.data() + std::size_t(y) * alignedPitch, p + at + pitch * y,
                                    std::size_t(pitch));
                }
            }
            at += length;
            // Halving rounds down and stops at 1, so 5 goes 2, 1, 1.
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
            d = std::max(1u, d / 2);
        }
    }
    valid = true;
}

std::uint32_t EngineFormatOfDds(std::uint32_t code) {
    switch (code) {
        case kCodeDxt1: return 24;
        case kCodeDxt3: return 25;
        case kCodeDxt5: return 26;
        case kCodeBgra: return 4;
        case kCodeBgra4: return 22;
        case kCodeBgr: return 3;
        case kCodeLuminanceAlpha: return 27;
        case kCodeLuminance: return 5;
        // Zero tells LoadDds to refuse the image. The code chosen for four-character code 113 ends
        // here too: it parses, but no texture is made from it.
        default: return 0;
    }
}

Texture* LoadTga(const void* data, std::uint32_t size, std::uint32_t pool) {
    // Header: identifier length, colour-map type, image type, colour-map spec (5 bytes),
    // origin, width, height, depth, descriptor; then the identifier and the pixels.
    constexpr std::uint32_t kTgaHeader = 18;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (!p || size < kTgaHeader) return nullptr;
    const std::uint32_t idLength = p[0], colourMapType = p[1], imageType = p[2];
    const std::uint32_t width = std::uint32_t(p[12]) | std::uint32_t(p[13]) << 8;
    const std::uint32_t height = std::uint32_t(p[14]) | std::uint32_t(p[15]) << 8;
    // Uncompressed true colour of 32 bits only: no colour map, no run-length packets.
    if (colourMapType != 0 || imageType != 2 || p[16] != 32 || !width || !height) return nullptr;
    // The optional identifier text, up to 255 bytes, sits between header and pixels.
    const std::uint64_t start = kTgaHeader + idLength;
    // Needs 64 bits: 65535 x 65535 pixels of 4 bytes would wrap a 32-bit product and pass the
    // test.
    if (start + std::uint64_t(width) * height * 4 > size) return nullptr;
    Texture* t = CreateTexture(width, height, 1, 0, kFormatA8R8G8B8, pool);
    if (t) UpdateLevel(t, 0, 0, kFormatA8R8G8B8, p + start);  // rows as stored, not flipped
    return t;
}

namespace {

constexpr std::uint32_t kGtexHeader = 24;

// GTEX numbers are stored high byte first, the opposite of DDS, so Word cannot be used on them.
std::uint32_t Big32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t Big16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
void PutBig32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v >> 24), p[1] = std::uint8_t(v >> 16), p[2] = std::uint8_t(v >> 8), p[3] = std::uint8_t(v);
}
void PutBig16(std::uint8_t* p, std::uint32_t v) { p[0] = std::uint8_t(v >> 8), p[1] = std::uint8_t(v); }

// Bytes one level of the texture's format takes.
std::uint64_t LevelBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t depth) {
    const PixelFormatInfo* info = GetPixelFormat(format);
    if (!info) return 0;
    // Among compressed formats only 24 has 8-byte blocks; the others count 16. A 5 x 5 level in
    // format 24 is 2 x 2 blocks, 32 bytes.
    if (info->compressed)
        return std::uint64_t((width + 3) / 4) * ((height + 3) / 4) * (format == 24 ? 8 : 16) * depth;
    return std::uint64_t(width) * height * info->bits / 8 * depth;
}

// Width and height shrink with each level down to 1, depth only for volumes.
std::uint64_t LevelBytesOf(const Texture* t, std::uint32_t level) {
    return LevelBytes(t->format, std::max(1u, t->width >> level), std::max(1u, t->height >> level),
                      t->volume ? std::max(1u, t->depth >> level) : 1);
}

}  // namespace

// Level sizes come from the texture, not from the size word in the table, so the texture should
// have been made with the header's format and dimensions. A false result can come after some
// levels were already uploaded.
bool UploadTextureLevels(const void* header, std::uint32_t headerLength, Texture* texture, const void* data,
                         std::uint32_t length) {
    const auto* h = static_cast<const std::uint8_t*>(header);
    if (!h || !texture || headerLength < kGtexHeader) return false;
    const std::uint32_t format = h[6], levels = h[7], flags = h[9];
    const std::uint32_t faces = (flags & 1) ? 6 : 1;
    const std::uint64_t table = Big32(h + 16), embedded = Big32(h + 20);
    // The complete table is checked here, so the loops can read any entry without another test.
    if (table + std::uint64_t(8) * levels * faces > headerLength) return false;
    // Levels that the texture or the header lacks are not visited.
    const std::uint32_t count = std::min(levels, texture->levels);
    for (std::uint32_t f = 0; f < faces; ++f)
        for (std::uint32_t j = 0; j < count; ++j) {
            // Entries are grouped by face, and the step is the header's level count, not the
            // capped one. With 3 levels, face 1 level 0 is entry 3, 24 bytes into the table.
            const std::uint8_t* entry = h + table + 8 * (j + std::uint64_t(f) * levels);
            const std::uint64_t offset = Big32(entry), bytes = LevelBytesOf(texture, j);
            if (embedded) {
                // Embedded pixels lie in the header block itself, so a level running past its end
                // makes the image bad and fails the call.
                if (embedded + offset + bytes > headerLength) return false;
                UpdateLevel(texture, f, j, format, h + embedded + offset);
            } else if (data && offset < length && offset + bytes <= length) {
                // With separate data, a level that is not fully present is left out and the call
                // still succeeds.
                UpdateLevel(texture, f, j, format, static_cast<const std::uint8_t*>(data) + offset);
            }
        }
    return true;
}

Texture* LoadGtex(const void* header, std::uint32_t headerLength, const DataSource* source, std::uint32_t pool) {
    const auto* h = static_cast<const std::uint8_t*>(header);
    if (!h || headerLength < kGtexHeader || std::memcmp(h, "GTEX", 4) != 0) return nullptr;
    const std::uint32_t format = h[6], levels = h[7], flags = h[9];
    const std::uint32_t width = Big16(h + 10), height = Big16(h + 12), depth = Big16(h + 14);
    const std::uint32_t embedded = Big32(h + 20);
    // Pixels must come from somewhere: either embedded behind the header or from the source.
    if ((!embedded && !source) || !levels || !width || !height) return nullptr;
    const std::uint64_t table = Big32(h + 16);
    // Must precede the first-level test below, which already reads offsets from the table.
    if (table + std::uint64_t(8) * levels * ((flags & 1) ? 6 : 1) > headerLength) return nullptr;
    // The data must hold the first level of every face before a texture of the header's size
    // is made: a short file would otherwise make a texture of any size it names.
    const std::uint32_t faces = (flags & 1) ? 6 : 1;
    const std::uint64_t firstLevel = LevelBytes(format, width, height, (flags & 2) ? std::max(1u, depth) : 1);
    const std::uint64_t room = embedded ? headerLength : (source ? source->GetSize() : 0);
    for (std::uint32_t f = 0; f < faces; ++f) {
        // Table offsets count from the start of the pixel data, so embedded ones are moved to that
        // start before being compared with the header length.
        const std::uint64_t offset = (embedded ? std::uint64_t(embedded) : 0) + Big32(h + table + 8 * (std::uint64_t(f) * levels));
        if (offset + firstLevel > room) return nullptr;
    }
    const std::uint32_t usage = (flags & 4) ? 4 : 0;
    // The cube flag is tested first and wins if the volume flag is set as well.
    Texture* t = (flags & 1)   ? CreateCubeTexture(width, height, levels, usage, format, pool)
                 : (flags & 2) ? CreateVolumeTexture(width, height, std::max(1u, depth), levels, usage, format, pool)
                               : CreateTexture(width, height, levels, usage, format, pool);
    if (!t) return nullptr;
    const bool whole = UploadTextureLevels(h, headerLength, t, source ? source->GetData() : nullptr,
                                           source ? source->GetSize() : 0);
    if (!whole) {
        // Some levels may already be filled in, so the texture is released rather than handed out
        // incomplete.
        DestroyTexture(t);
        return nullptr;
    }
    return t;
}

bool UploadTextureData(Texture* texture, const void* data, std::uint32_t length) {
    if (!texture) return false;
    // The header built below describes exactly one level, so a texture with more stops the
    // program.
    if (texture->levels != 1) plat::os::fatal("[RenderInterface] texture data for a texture of %u levels", texture->levels);
    const std::uint32_t faces = texture->cube ? 6 : 1;
    // There is room for six table entries, though a flat or volume texture uses one. The word at
    // offset 20 stays zero, which makes UploadTextureLevels take the pixels from data.
    std::uint8_t header[kGtexHeader + 6 * 8] = {'G', 'T', 'E', 'X', 2, 0, std::uint8_t(texture->format), 1, 2,
                                                 std::uint8_t(texture->cube ? 1 : texture->volume ? 2 : 0)};
    PutBig16(header + 10, texture->width);
    PutBig16(header + 12, texture->height);
    PutBig16(header + 14, texture->depth);
    PutBig32(header + 16, kGtexHeader);
    const auto bytes = std::uint32_t(LevelBytesOf(texture, 0));
    for (std::uint32_t f = 0; f < faces; ++f) {
        // Faces are expected back to back: with 64 bytes a face, face 2 starts at 128.
        PutBig32(header + kGtexHeader + 8 * f, f * bytes);
        PutBig32(header + kGtexHeader + 8 * f + 4, bytes);
    }
    return UploadTextureLevels(header, kGtexHeader + 8 * faces, texture, data, length);
}

// Unlike the file loader, this one takes cube maps and volumes too.
Texture* LoadDdsFromMemory(const void* data, std::uint32_t size, std::uint32_t pool) {
    return LoadDds(data, size, pool, false);
}

Texture* CreateTextureFromFile_(const char* path, std::uint32_t pool) {
    if (!path) return nullptr;
    // Only the last dot counts, and case does not: "a.tga.DDS" is read as DDS. A path with neither
    // ending returns null before the file is opened.
    const char* dot = std::strrchr(path, '.');
    const bool tga = dot && strcasecmp(dot, ".tga") == 0;
    const bool dds = dot && strcasecmp(dot, ".dds") == 0;
    if (!tga && !dds) return nullptr;
    const plat::fs::Handle file = plat::fs::open(path, plat::fs::kOpenRead);
    if (file == plat::fs::kInvalidHandle) {
        char message[1024];
        // A very long path is cut to fit the buffer. Only a file that cannot be opened is logged
        // here; later failures just return null.
        std::snprintf(message, sizeof message,
                      "dw/Kiva/Engine/Dw/RenderInterface/RICoreSub(400): "
                      "[Varn::Kiva::Engine::Dw::RenderInterface::CreateTextureFromFile_]"
                      "ファイル( '%s' )が見つかりませんでした。\n",
                      path);
        EngineLog(message, 4);
        return nullptr;
    }
    const std::int64_t length = plat::fs::size(file);
    // An empty, unreadable or too large file leaves the vector empty, which the next line treats
    // as a failed read. The upper limit also lets the size fit 32 bits below.
    std::vector<std::uint8_t> bytes(length > 0 && length < 0x7FFFFFFF ? std::size_t(length) : 0);
    const bool read = !bytes.empty() && plat::fs::read(file, bytes.data(), length) == length;
    // Closed before the result is tested, so a failed read does not leave the handle open.
    plat::fs::close(file);
    if (!read) return nullptr;
    const auto size = std::uint32_t(bytes.size());
    return tga ? LoadTga(bytes.data(), size, pool) : LoadDds(bytes.data(), size, pool, true);
}

}  // namespace Varn::Kiva::Engine::Dw::RenderInterface
