/*
 * Writes a little-endian resource into one growing buffer whose tables hold offsets from the
 * buffer's start. A table is first reserved as zeros, and set32 fills an entry with the current
 * size just before the record it points to is appended. writeResource nests this for components,
 * actions, tracks and keys, then repeats it for the parts, noting in Written where each structure
 * began. The tail and part builders return separate byte runs, which writeResource copies in
 * unchanged from a component's tail or a part's data.
 */
#include <writers/GuiResourceWriter.h>

#include <cstring>

namespace guiresource {
namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void putF(std::vector<std::uint8_t>& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}
// Overwrites four bytes that must have been reserved already; it never grows the buffer.
void set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}
// Pads by the size of the whole buffer, so it aligns offsets in the resource only because out
// holds everything from the first byte.
void pad16(std::vector<std::uint8_t>& out) {
    while (out.size() % 16 != 0) out.push_back(0);
}
void zeros(std::vector<std::uint8_t>& out, std::size_t n) { out.insert(out.end(), n, 0); }

// A table: count, 12 bytes, count entries to fill, padding. Returns where the entries start.
std::size_t table(std::vector<std::uint8_t>& out, std::size_t count) {
    put32(out, std::uint32_t(count));
    zeros(out, 12);
    std::size_t entries = out.size();
    zeros(out, 4 * count);
    pad16(out);
    return entries;
}

// An action with one track of two keys takes 32 + 16 + 16 + 16 + 64 = 144 bytes: header, padded
// track table, track header, padded key table, keys. The offsets noted in w form flat lists across
// all actions, in the order written.
void writeAction(std::vector<std::uint8_t>& out, const Action& action, Written& w) {
    w.actions.push_back(out.size());
    putName(out, action.name);
    put32(out, std::uint32_t(action.tracks.size()));
    put32(out, action.flags);
    put32(out, action.endFrame);
    zeros(out, 4);
    std::size_t trackEntries = out.size();
    zeros(out, 4 * action.tracks.size());
    pad16(out);
    for (std::size_t t = 0; t < action.tracks.size(); ++t) {
        const Track& track = action.tracks[t];
        // The current size is where this track will start, so the entry must be set before any of
        // the track is written.
        set32(out, trackEntries + 4 * t, std::uint32_t(out.size()));
        w.tracks.push_back(out.size());
        put32(out, track.keyType);
        put32(out, track.flags);
        put32(out, std::uint32_t(track.keys.size()));
        zeros(out, 4);
        std::size_t keyEntries = out.size();
        zeros(out, 4 * track.keys.size());
        pad16(out);
        for (std::size_t k = 0; k < track.keys.size(); ++k) {
            const Key& key = track.keys[k];
            set32(out, keyEntries + 4 * k, std::uint32_t(out.size()));
            w.keys.push_back(out.size());
            put32(out, std::uint32_t(key.frame));
            putF(out, key.value);
            put32(out, key.interpolation);
            zeros(out, 4);
            putF(out, key.inSlope);
            putF(out, key.outSlope);
            putF(out, key.inScale);
            putF(out, key.outScale);
        }
    }
}

}  // namespace

// A name of exactly 16 characters fills the field with no zero after it, and a longer one is cut.
void putName(std::vector<std::uint8_t>& out, const std::string& name) {
    for (std::size_t i = 0; i < 16; ++i) out.push_back(i < name.size() ? std::uint8_t(name[i]) : 0);
}

Written writeResource(const Resource& resource) {
    Written w;
    // This is w.bytes under another name, so writeAction, which gets both, adds bytes and offsets
    // to the same result.
    std::vector<std::uint8_t>& out = w.bytes;
    // Versions 1004 to 1007 have a header 16 bytes longer. Five words are written, so the zero
    // fill below adds 144 - 20 = 124 bytes, or 128 - 20 = 108.
    std::size_t header = resource.version >= 1004 && resource.version <= 1007 ? 144 : 128;
    put32(out, resource.format);
    put32(out, resource.textMode);
    put32(out, std::uint32_t(resource.stamp));
    put32(out, 0);
    put32(out, resource.version);
    zeros(out, header - out.size());
    w.componentTable = out.size();
    std::size_t entries = table(out, resource.components.size());
    for (std::size_t c = 0; c < resource.components.size(); ++c) {
        const Component& comp = resource.components[c];
        set32(out, entries + 4 * c, std::uint32_t(out.size()));
        w.components.push_back(out.size());
        put32(out, comp.type);
        put32(out, std::uint32_t(comp.id));
        put32(out, std::uint32_t(comp.parentId));
        zeros(out, 4);
        putF(out, comp.scale[0]);
        putF(out, comp.scale[1]);
        zeros(out, 8);
        for (float f : comp.rotation) putF(out, f);
        for (float f : comp.position) putF(out, f);
        putF(out, comp.scalePivot[0]);
        putF(out, comp.scalePivot[1]);
        zeros(out, 8);
        putF(out, comp.rotationPivot[0]);
        putF(out, comp.rotationPivot[1]);
        zeros(out, 8);
        put32(out, std::uint32_t(comp.actions.size()));
        zeros(out, 12);
        // Kept as an offset because appending the actions may move the buffer.
        std::size_t actionEntries = out.size();
        zeros(out, 4 * comp.actions.size());
        pad16(out);
        for (std::size_t a = 0; a < comp.actions.size(); ++a) {
            set32(out, actionEntries + 4 * a, std::uint32_t(out.size()));
            writeAction(out, comp.actions[a], w);
        }
        // The tail starts on a 16-byte boundary with or without actions: the table above is
        // padded, and what writeAction appends ends on one too.
        out.insert(out.end(), comp.tail.begin(), comp.tail.end());
        pad16(out);
    }
    w.partTable = out.size();
    entries = table(out, resource.parts.size());
    for (std::size_t p = 0; p < resource.parts.size(); ++p) {
        const Part& part = resource.parts[p];
        set32(out, entries + 4 * p, std::uint32_t(out.size()));
        w.parts.push_back(out.size());
        put32(out, part.type);
        put32(out, std::uint32_t(part.id));
        zeros(out, 8);
        out.insert(out.end(), part.data.begin(), part.data.end());
        pad16(out);
    }
    return w;
}

std::vector<std::uint8_t> primitiveTail(std::int32_t partId, std::int32_t drawMode) {
    std::vector<std::uint8_t> out;
    put32(out, std::uint32_t(partId));
    put32(out, std::uint32_t(drawMode));
    zeros(out, 8);
    return out;
}

// A 16-byte head and 16 bytes an entry, so three entries take 64 bytes and the tail needs no
// padding.
std::vector<std::uint8_t> partsSetTail(std::uint32_t blend, const std::vector<PartsSetEntry>& entries) {
    std::vector<std::uint8_t> out;
    put32(out, std::uint32_t(entries.size()));
    put32(out, blend);
    zeros(out, 8);
    for (const PartsSetEntry& e : entries) {
        put32(out, std::uint32_t(e.partId));
        put32(out, e.flags);
        putF(out, e.x);
        putF(out, e.y);
    }
    return out;
}

// Comes to 48 bytes: the text name cut or filled to 16, then eight 32-bit values.
std::vector<std::uint8_t> textStyle(const TextStyle& style) {
    std::vector<std::uint8_t> out;
    putName(out, style.text);
    put32(out, std::uint32_t(style.boxWidth));
    put32(out, std::uint32_t(style.boxHeight));
    put32(out, std::uint32_t(style.fontSelector));
    put32(out, style.alignment);
    put32(out, style.textColor);
    put32(out, style.secondColor);
    put32(out, style.thirdColor);
    put32(out, style.flags);
    return out;
}

// nineGridPart appends its borders to this layout, so a field added at the end here would move
// them.
std::vector<std::uint8_t> imagePart(const Image& image) {
    std::vector<std::uint8_t> out;
    putName(out, image.texture);
    for (std::int32_t v : image.source) put32(out, std::uint32_t(v));
    put32(out, std::uint32_t(image.width));
    put32(out, std::uint32_t(image.height));
    put32(out, image.flags);
    zeros(out, 4);
    for (std::uint32_t c : image.corners) put32(out, c);
    return out;
}

std::vector<std::uint8_t> effectPart(const std::string& effect) {
    std::vector<std::uint8_t> out;
    putName(out, effect);
    return out;
}

// Width and height are stored as floats here, while imagePart and scrollPart store them as
// integers. The part takes 64 bytes.
std::vector<std::uint8_t> arcPart(const std::string& texture, std::int32_t width, std::int32_t height,
                                  std::uint32_t begin, std::uint32_t end, float turns, float radius) {
    std::vector<std::uint8_t> out;
    putName(out, texture);
    for (float f : {0.0f, 0.0f, 1.0f, 1.0f}) putF(out, f);
    putF(out, float(width));
    putF(out, float(height));
    put32(out, begin);
    put32(out, end);
    putF(out, turns);
    putF(out, radius);
    zeros(out, 8);  // no drift
    return out;
}

std::vector<std::uint8_t> scrollPart(const std::string& texture, std::int32_t width, std::int32_t height,
                                     const std::uint32_t corners[4], float texelScaleX, float texelScaleY,
                                     float speedU, float speedV) {
    std::vector<std::uint8_t> out;
    putName(out, texture);
    for (float f : {texelScaleX, texelScaleY, speedU, speedV}) putF(out, f);
    put32(out, std::uint32_t(width));
    put32(out, std::uint32_t(height));
    // The parameter is a plain pointer despite its [4], so the caller must supply four values.
    for (int i = 0; i < 4; ++i) put32(out, corners[i]);
    zeros(out, 8);
    return out;
}

// borders may be null, which writes four zeros.
std::vector<std::uint8_t> nineGridPart(const Image& image, const std::int32_t borders[4]) {
    std::vector<std::uint8_t> out = imagePart(image);
    for (int i = 0; i < 4; ++i) put32(out, std::uint32_t(borders ? borders[i] : 0));
    return out;
}

// Cuts a grid sheet into one image part per cell, with ids counting up from firstId. With 4
// columns, cells of 16 by 20 and top 8, glyph 5 is in column 1 of row 1, so its source starts at
// 16, 28. A count of zero or less gives no parts.
std::vector<Part> glyphSheetParts(const GlyphSheet& sheet) {
    std::vector<Part> parts;
    // The cell sums below divide by this, so a value under 1 becomes 1.
    const std::int32_t columns = sheet.columns > 0 ? sheet.columns : 1;
    for (std::int32_t n = 0; n < sheet.count; ++n) {
        Image image;
        image.texture = sheet.texture;
        // Glyphs past the end of the width or height list take the cell's size. The grid step is
        // the cell size whatever a glyph's own size is.
        image.width = std::size_t(n) < sheet.widths.size() ? sheet.widths[std::size_t(n)] : sheet.cellWidth;
        image.height = std::size_t(n) < sheet.heights.size() ? sheet.heights[std::size_t(n)] : sheet.cellHeight;
        image.source[0] = (n % columns) * sheet.cellWidth;
        image.source[1] = sheet.top + (n / columns) * sheet.cellHeight;
        image.source[2] = image.width;
        image.source[3] = image.height;
        for (std::uint32_t& corner : image.corners) corner = sheet.colour;
        parts.push_back({0, sheet.firstId + n, imagePart(image)});
    }
    return parts;
}

}  // namespace guiresource
