// Writer of GUI resource blocks, following src/app/common/gui/load/GuiResourceFormat.txt: the
// tests build their blocks with it and vireo-pack the demo screens. Written tells where each
// record landed so that tests can damage a block.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace guiresource {

struct Key {
    std::int32_t frame = 0;
    float value = 0.0f;  // rotation tracks (types 6-8): radians, as stored
    std::uint32_t interpolation = 0;
    float inSlope = 0.0f, outSlope = 0.0f, inScale = 0.0f, outScale = 0.0f;
};

struct Track {
    std::uint32_t keyType = 0;
    std::uint32_t flags = 0;
    std::vector<Key> keys;
};

struct Action {
    std::string name;  // up to 16 bytes; exactly 16 leaves no NUL
    std::uint32_t flags = 0;
    std::uint32_t endFrame = 0;
    std::vector<Track> tracks;
};

// An action of one track going straight from `from` at frame 0 to `to` at `frames`.
inline Action straightAction(const char* name, std::uint32_t keyType, float from, float to, std::int32_t frames,
                             std::uint32_t flags = 0, std::uint32_t endFrame = 0) {
    Action a;
    a.name = name;
    a.flags = flags;
    a.endFrame = endFrame;
    Track t;
    t.keyType = keyType;
    t.keys = {Key{0, from}, Key{frames, to}};
    a.tracks.push_back(t);
    return a;
}

struct Component {
    std::uint32_t type = 1;
    std::int32_t id = 0;
    std::int32_t parentId = -1;
    float scale[2] = {1.0f, 1.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float scalePivot[2] = {0.0f, 0.0f};
    float rotationPivot[2] = {0.0f, 0.0f};
    std::vector<Action> actions;
    std::vector<std::uint8_t> tail;  // the type's tail, as built by the helpers below
};

struct Part {
    std::uint32_t type = 0;
    std::int32_t id = 0;
    std::vector<std::uint8_t> data;
};

struct Resource {
    std::uint32_t format = 0;  // the header's first word: a panel below 2 is of the old format
    std::uint32_t textMode = 0;
    std::int32_t stamp = 0;
    std::uint32_t version = 1003;  // 1004-1007: 144-byte header, else 128
    std::vector<Component> components;
    std::vector<Part> parts;
};

struct Written {
    std::vector<std::uint8_t> bytes;
    std::size_t componentTable = 0;
    std::vector<std::size_t> components;  // record offsets
    std::vector<std::size_t> actions;     // every action record, in writing order
    std::vector<std::size_t> tracks;      // every track record
    std::vector<std::size_t> keys;        // every key record
    std::size_t partTable = 0;
    std::vector<std::size_t> parts;
};

Written writeResource(const Resource& resource);

// Tails and part data.
// The draw mode is the blend the primitive draws with (0 opaque, 1 alpha blend, 3 additive ...).
std::vector<std::uint8_t> primitiveTail(std::int32_t partId, std::int32_t drawMode = 0);
// A parts set's piece: its image part, piece flags (bit 0 upward, bit 1 leftward) and anchor.
struct PartsSetEntry {
    std::int32_t partId = -1;
    std::uint32_t flags = 0;
    float x = 0.0f, y = 0.0f;
};
// The 16-byte head (piece count, blend mode in the low 16 bits of blend) and the pieces.
std::vector<std::uint8_t> partsSetTail(std::uint32_t blend, const std::vector<PartsSetEntry>& entries);
struct TextStyle {
    std::string text;
    std::int32_t boxWidth = 0, boxHeight = 0, fontSelector = 0;
    std::uint32_t alignment = 0;
    std::uint32_t textColor = 0xFFFFFFFF, secondColor = 0, thirdColor = 0;  // ARGB
    std::uint32_t flags = 0;
};
std::vector<std::uint8_t> textStyle(const TextStyle& style);
struct Image {
    std::string texture;
    std::int32_t source[4] = {0, 0, 0, 0};
    std::int32_t width = 0, height = 0;
    std::uint32_t flags = 0;
    std::uint32_t corners[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};  // ARGB
};
// 64 bytes: the data of image, scrolling-image (words from 0x20 as given) and arc parts.
std::vector<std::uint8_t> imagePart(const Image& image);
// 16 bytes: a 3-D effect part (type 1), the effect's resource name.
std::vector<std::uint8_t> effectPart(const std::string& effect);
// 64 bytes: an arc part (type 7): the texture over its whole rectangle, a size, the ARGB
// colours at the sector's start and end, its sweep in turns and the inner radius fraction.
std::vector<std::uint8_t> arcPart(const std::string& texture, std::int32_t width, std::int32_t height,
                                  std::uint32_t begin, std::uint32_t end, float turns, float radius = 0.75f);
// 64 bytes: a scroll part (type 3) in the resource's packed form (width, height and the four
// ARGB corner colours from 0x20; the provider spreads them out when it maps the block): the
// texture, its screen pixels per texel and its drift in pixels per 1/60 second.
std::vector<std::uint8_t> scrollPart(const std::string& texture, std::int32_t width, std::int32_t height,
                                     const std::uint32_t corners[4], float texelScaleX = 1.0f,
                                     float texelScaleY = 1.0f, float speedU = 0.0f, float speedV = 0.0f);
// 80 bytes: a nine-grid part (type 5), an image record followed by the four border widths
// (left, top, right, bottom). A scrolling-image part (type 3) takes imagePart's 64 bytes.
std::vector<std::uint8_t> nineGridPart(const Image& image, const std::int32_t borders[4]);
// A glyph sheet: count image parts (ids firstId on), glyph n the cell of column n % columns
// and row n / columns of texture (rows from v = top), its shown size and region the cell's
// unless widths or heights name it. A sheet resource holds these and no component.
struct GlyphSheet {
    std::string texture = "glyph_sheet";
    std::int32_t cellWidth = 24, cellHeight = 32, columns = 8, top = 0;
    std::int32_t count = 56;
    std::int32_t firstId = 0;
    std::vector<std::int32_t> widths, heights;
    std::uint32_t colour = 0xFF808080u;  // every corner, 0x80 full
};
std::vector<Part> glyphSheetParts(const GlyphSheet& sheet);
// A name field of 16 bytes (names of 16 bytes keep no NUL).
void putName(std::vector<std::uint8_t>& out, const std::string& name);

}  // namespace guiresource
