#include "FontSheetCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include <app/common/gui/text/GuiFont.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/common/io/keyboard/KeyTables.h>
#include <writers/CodePageWriter.h>
#include <writers/GuiFontWriter.h>
#include <writers/TextureDataWriter.h>

#include "TextSource.h"

#include <ft2build.h>
#include FT_FREETYPE_H

namespace vireo::pack {
namespace {

constexpr std::uint32_t kSheetWidth = 512;
constexpr std::uint32_t kMaxSheetHeight = 4096;
// Outlined text grows each glyph's quad by two texels and looks two more texels out for its
// hem (bilinear filtering one more): neighbours closer than that show in each other's outline.
constexpr std::uint32_t kMargin = 6;
constexpr std::int32_t kJapanese = 0;  // the two-byte codes are read as Shift-JIS
constexpr std::int32_t kWestern = 1;   // the map layout shared by languages 0-7

// The two-byte characters a language's sheet holds: the code of glyph 256 (its cell is the
// grid's first, whose map entry 0 only code 256 may use), then every code of the leads with a
// trail in the ranges that the font has (Japanese and Western sheets add the icon glyphs the
// screens use, each drawn from a stand-in character). Japanese and Western: the Shift-JIS signs, full-width
// letters, kana, Greek and Cyrillic; Korean and Simplified Chinese: the signs, full-width
// forms and jamo or kana of rows 0xA1-0xA3 and the first two rows of syllables or hanzi;
// Traditional Chinese: the signs, full-width forms and bopomofo of 0xA1-0xA3 and the first
// hanzi row. The three code pages are read through glibc's iconv, as their tables are.
struct TwoByteSet {
    std::uint8_t firstLead, firstTrail;  // glyph 256
    std::vector<std::uint8_t> leads;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> trails;
    std::int32_t page;  // -1 the program's Shift-JIS table, else cp949, cp936, cp950
};

TwoByteSet twoByteSet(std::int32_t language) {
    if (language == 8) return {0x81, 0x41, {0xA1, 0xA2, 0xA3, 0xB0, 0xB1}, {{0xA1, 0xFE}}, 0};
    if (language == 9) return {0x81, 0x40, {0xA1, 0xA2, 0xA3, 0xB0, 0xB1}, {{0xA1, 0xFE}}, 1};
    if (language == 10) return {0xA1, 0x40, {0xA1, 0xA2, 0xA3, 0xA4}, {{0x40, 0x7E}, {0xA1, 0xFE}}, 2};
    return {0x81, 0x40, {0x81, 0x82, 0x83, 0x84}, {{0x40, 0x7E}, {0x80, 0xFC}}, -1};
}

std::uint16_t decodeTwoByte(const TwoByteSet& set, std::uint32_t code) {
    return set.page < 0 ? gui::util::decodeTextCode(kJapanese, code)
                        : writers::iconvDecode(set.page, std::uint16_t(code));
}

struct FontSpec {
    std::uint32_t cell = 0;
    std::string item;
    std::int32_t language = kJapanese;
};

struct Sheet {
    std::uint32_t height = 0;
    std::vector<std::uint8_t> coverage = std::vector<std::uint8_t>(std::size_t(kSheetWidth) * kMaxSheetHeight, 0);
};

// The character each single byte 0x20-0xFF stands for: ASCII below 0x80, above it the letter
// of the first Latin-row trail that folds onto the byte (the trail the text encoder writes).
std::vector<char16_t> singleByteCharacters() {
    std::vector<char16_t> units(256, 0);
    for (std::uint32_t c = 0x20; c < 0x7F; ++c) units[c] = char16_t(c);
    for (std::uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail == 0x7F) continue;
        const std::uint8_t c = gui::GuiFont::latinTrailToSingleByte(std::uint8_t(trail));
        const std::uint16_t unit = gui::util::decodeTextCode(kWestern, 0x8500u | trail);
        if (c >= 0x80 && unit && !units[c]) units[c] = char16_t(unit);
    }
    return units;
}

struct Rendered {
    std::int32_t left = 0, top = 0, advance = 0;
    std::uint32_t width = 0, rows = 0;
    std::vector<std::uint8_t> pixels;
};

bool render(FT_Face face, char16_t unit, Rendered* out) {
    *out = Rendered{};
    if (!unit || FT_Get_Char_Index(face, unit) == 0) return false;
    if (FT_Load_Char(face, unit, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot g = face->glyph;
    out->left = g->bitmap_left;
    out->top = g->bitmap_top;
    out->advance = std::int32_t((g->advance.x + 32) >> 6);
    out->width = g->bitmap.width;
    out->rows = g->bitmap.rows;
    out->pixels.resize(std::size_t(out->width) * out->rows);
    for (std::uint32_t y = 0; y < out->rows; ++y)
        for (std::uint32_t x = 0; x < out->width; ++x)
            out->pixels[y * out->width + x] = g->bitmap.buffer[std::ptrdiff_t(y) * g->bitmap.pitch + x];
    return true;
}

// Copies the glyph into a box of the sheet at (x, y), its baseline ascent pixels down; what
// falls outside the box is cut.
void blit(Sheet& sheet, const Rendered& r, std::uint32_t x, std::uint32_t y, std::int32_t offsetX,
          std::int32_t ascent, std::uint32_t boxWidth, std::uint32_t boxHeight) {
    for (std::uint32_t row = 0; row < r.rows; ++row) {
        const std::int32_t by = ascent - r.top + std::int32_t(row);
        if (by < 0 || by >= std::int32_t(boxHeight)) continue;
        for (std::uint32_t col = 0; col < r.width; ++col) {
            const std::int32_t bx = offsetX + std::int32_t(col);
            if (bx < 0 || bx >= std::int32_t(boxWidth)) continue;
            std::uint8_t& texel = sheet.coverage[std::size_t(y + by) * kSheetWidth + x + bx];
            texel = std::max(texel, r.pixels[row * r.width + col]);
        }
    }
}

std::int8_t clamp8(std::int32_t v) { return std::int8_t(std::clamp(v, -128, 127)); }

// One font's band from row y of the sheet; false with a message when it does not fit.
// Sets the largest pixel size whose ascent and descent fit the cell; false when none does.
bool fitCell(FT_Face face, std::uint32_t cell, std::int32_t* ascent, std::int32_t* descent) {
    *ascent = *descent = 0;
    for (std::uint32_t px = cell; px >= 2; --px) {
        if (FT_Set_Pixel_Sizes(face, 0, px) != 0) continue;
        *ascent = std::int32_t((face->size->metrics.ascender + 63) >> 6);
        *descent = std::int32_t((-face->size->metrics.descender + 63) >> 6);
        if (*ascent + *descent <= std::int32_t(cell)) break;
    }
    return *ascent > 0;
}

bool drawFont(FT_Face face, const FontSpec& spec, Sheet& sheet, std::vector<std::uint8_t>* item, std::string* error) {
    std::int32_t ascent = 0, descent = 0;
    if (!fitCell(face, spec.cell, &ascent, &descent))
        return *error = "no pixel size of the font fits cell " + std::to_string(spec.cell), false;
    const std::uint32_t cell = spec.cell, height = spec.cell;
    const std::vector<char16_t> units = singleByteCharacters();

    std::vector<std::pair<std::uint16_t, std::int8_t>> kerning;
    if (FT_HAS_KERNING(face)) {
        for (std::uint32_t a = 0x20; a < 0x100; ++a) {
            const FT_UInt ia = units[a] ? FT_Get_Char_Index(face, units[a]) : 0;
            if (!ia) continue;
            for (std::uint32_t b = 0x20; b < 0x100; ++b) {
                const FT_UInt ib = units[b] ? FT_Get_Char_Index(face, units[b]) : 0;
                FT_Vector k{};
                if (!ib || FT_Get_Kerning(face, ia, ib, FT_KERNING_DEFAULT, &k) != 0) continue;
                const std::int32_t px = std::int32_t((k.x + 32) >> 6);
                if (px) kerning.emplace_back(std::uint16_t(a << 8 | b), clamp8(px));
            }
        }
    }
    const std::int32_t layout = spec.language >= 8 ? spec.language : kWestern;
    writers::GuiFontItem font(layout, cell, height, kMargin, kerning);
    font.lineBox(cell, std::uint32_t(descent), std::uint32_t(ascent));

    // The two-byte glyphs on the cell grid, from the first grid row at or below the band's top:
    // glyph 256 always (drawn when the font has it), then the language's set that the font has.
    const TwoByteSet set = twoByteSet(spec.language);
    std::vector<std::pair<std::uint8_t, std::uint8_t>> codes = {{set.firstLead, set.firstTrail}};
    for (const std::uint8_t lead : set.leads)
        for (const auto& [first, last] : set.trails)
            for (std::uint32_t trail = first; trail <= last; ++trail)
                if (lead != set.firstLead || trail != set.firstTrail) codes.emplace_back(lead, std::uint8_t(trail));
    // The icon glyphs the screens write (lead 0xF2, trail 0x40 + icon) and their marks (lead
    // 0xF0, trail 0x40 + mark) have no character of their own: each is drawn from a stand-in
    // character of the font. The roles' icons and the style values' signs take shapes of their
    // own; every other icon and mark shares the cell of the last one, a middle dot, so that none
    // shows the missing glyph's square.
    struct StandIn {
        std::uint8_t lead, trail;
        char16_t unit;
    };
    const std::size_t firstIcon = codes.size();
    const std::vector<StandIn> icons =
        set.page < 0 ? std::vector<StandIn>{{0xF2, 0x40 + 0, u'\u25C6'},   // the items' menu icon: a diamond
                                            {0xF2, 0x40 + 36, u'\u2605'},  // the complete mark: a star
                                            {0xF2, 0x40 + 51, u'\u25CE'},  // money: a coin's rings
                                            {0xF2, 0x40 + 34, u'\u25B2'},  // the roles: a triangle,
                                            {0xF2, 0x40 + 35, u'\u25CF'},  // a disc,
                                            {0xF2, 0x40 + 37, u'\u25A0'},  // a square,
                                            {0xF2, 0x40 + 38, u'\u25BC'},  // a triangle down
                                            {0xF2, 0x40 + 39, u'\u25C7'},  // and a hollow diamond
                                            {0xF2, 0x40 + 26, u'\u24B6'},  // physical attack: a circled A
                                            {0xF2, 0x40 + 27, u'\u24C2'},  // magic: a circled M
                                            {0xF0, 0x40 + 29, u'\u21BB'},  // the gauge's recovery: a turning arrow
                                            {0xF2, 0x40 + 1, u'\u30FB'}}   // the others: a dot
                     : std::vector<StandIn>{};
    std::int32_t sharedColumn = -1, sharedRow = -1;
    for (const StandIn& icon : icons) codes.emplace_back(icon.lead, icon.trail);
    const std::uint32_t pitch = cell + kMargin;
    const std::uint32_t columns = (kSheetWidth - kMargin) / pitch;
    std::uint32_t gridRow = sheet.height <= kMargin ? 0 : (sheet.height - kMargin + pitch - 1) / pitch;
    std::uint32_t column = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto [lead, trail] = codes[i];
        const std::uint16_t unit = i >= firstIcon ? std::uint16_t(icons[i - firstIcon].unit)
                                                  : decodeTwoByte(set, std::uint32_t(lead) << 8 | trail);
        Rendered r;
        const bool drawn = render(face, unit, &r);
        if (!drawn && i != 0) continue;
        if (column == columns) {
            column = 0;
            ++gridRow;
        }
        const std::uint32_t gridY = kMargin + gridRow * pitch;
        if (gridRow > 255 || gridY + cell > kMaxSheetHeight) return *error = "the glyphs do not fit the sheet", false;
        const std::int32_t code = gui::GuiFont::glyphCode(layout == kWestern ? kJapanese : layout, lead, trail);
        font.mapEntry(std::uint32_t(code - 256), std::uint8_t(column), std::uint8_t(gridRow));
        if (drawn && !icons.empty() && i == firstIcon + icons.size() - 1) {
            sharedColumn = std::int32_t(column);
            sharedRow = std::int32_t(gridRow);
        }
        if (drawn) {
            const std::int32_t offsetX = std::max(0, (std::int32_t(cell) - std::int32_t(r.width)) / 2);
            blit(sheet, r, kMargin + column * pitch, gridY, offsetX, ascent, cell, cell);
        }
        ++column;
    }
    // The icons and marks without a stand-in of their own share the dot.
    for (const std::uint8_t lead : {std::uint8_t(0xF0), std::uint8_t(0xF2)})
        for (std::uint32_t trail = 0x40; sharedColumn >= 0 && trail <= 0x7E; ++trail) {
            const auto own = [&](const StandIn& icon) { return icon.lead == lead && icon.trail == trail; };
            if (std::any_of(icons.begin(), icons.end(), own)) continue;
            const std::int32_t code =
                gui::GuiFont::glyphCode(layout == kWestern ? kJapanese : layout, lead, std::uint8_t(trail));
            font.mapEntry(std::uint32_t(code - 256), std::uint8_t(sharedColumn), std::uint8_t(sharedRow));
        }
    const std::uint32_t gridY = kMargin + gridRow * pitch;

    std::uint32_t x = kMargin, y = gridY + cell + kMargin;
    for (std::uint32_t c = 0x20; c < 0x100; ++c) {
        Rendered r;
        const bool drawn = render(face, units[c], &r);
        const std::uint32_t width = drawn ? std::min<std::uint32_t>(r.width, 255) : 0;
        const std::int32_t left = drawn && width ? r.left : 0;
        const std::int32_t right = drawn ? r.advance - left - std::int32_t(width) : 0;
        font.metric(false, std::uint8_t(c), clamp8(left), std::uint8_t(width), clamp8(right));
        font.metric(true, std::uint8_t(c), clamp8(left), std::uint8_t(width), clamp8(right));
        if (x + width + kMargin > kSheetWidth) {
            x = kMargin;
            y += height + kMargin;
        }
        if (y + height > kMaxSheetHeight) return *error = "the glyphs do not fit the sheet", false;
        font.position(false, std::uint8_t(c), std::uint16_t(x), std::uint16_t(y));
        font.position(true, std::uint8_t(c), std::uint16_t(x), std::uint16_t(y));
        if (width) blit(sheet, r, x, y, 0, ascent, width, height);
        x += width + kMargin;
    }
    sheet.height = y + height + kMargin;
    *item = std::move(font.bytes);
    return true;
}

// The sheet as "txbh" texture data of a DDS image, 512 wide and a power of two high.
std::vector<std::uint8_t> sheetBytes(const Sheet& sheet) {
    std::uint32_t height = 64;
    while (height < sheet.height) height *= 2;
    std::vector<std::uint32_t> texels(std::size_t(kSheetWidth) * height);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const std::uint32_t c = sheet.coverage[i];
        texels[i] = c << 24 | c << 16 | c << 8 | c;
    }
    fixtures::TextureData data;
    data.payload = fixtures::WriteDdsImage(kSheetWidth, height, texels);
    return fixtures::WriteTextureData(data);
}

// The UTF-16 units of UTF-8 text (characters beyond the BMP and broken sequences are skipped:
// the GUI's encodings have no codes for them).
std::vector<char16_t> utf8Units(const std::string& text) {
    std::vector<char16_t> units;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint8_t b = std::uint8_t(text[i]);
        const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0 || i + n > text.size()) {
            ++i;
            continue;
        }
        std::uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        bool ok = true;
        for (std::size_t k = 1; k < n; ++k) {
            const std::uint8_t c = std::uint8_t(text[i + k]);
            ok = ok && (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3Fu);
        }
        i += ok ? n : 1;
        if (ok && cp < 0x10000 && (cp < 0xD800 || cp > 0xDFFF)) units.push_back(char16_t(cp));
    }
    return units;
}

// The button sheets: 256 x 256 texels, every rectangle the GUI font's button pictures,
// overlays and marks take from it (read from the font's own quads) drawn in it: pictures as a
// dark disc (square ones) or rounded bar with a white label, overlays and marks as white.
constexpr std::uint32_t kButtonSheetSize = 256;

struct Box {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
};

Box boxOf(const gui::GuiGlyphVertex* quad) {
    float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
    for (int i = 0; i < 4; ++i) {
        u0 = std::min(u0, quad[i].u), u1 = std::max(u1, quad[i].u);
        v0 = std::min(v0, quad[i].v), v1 = std::max(v1, quad[i].v);
    }
    const float n = float(kButtonSheetSize);
    return {std::int32_t(u0 * n + 0.5f), std::int32_t(v0 * n + 0.5f), std::int32_t(u1 * n + 0.5f), std::int32_t(v1 * n + 0.5f)};
}

// Coverage of a disc or a rounded bar filling the box, 4 x 4 samples a texel.
void fillShape(std::vector<std::uint8_t>& plane, const Box& b, bool disc, std::uint32_t pitch = kButtonSheetSize) {
    const float w = float(b.x1 - b.x0), h = float(b.y1 - b.y0);
    const float r = disc ? std::min(w, h) / 2 : std::min(w, h) / 3;
    for (std::int32_t y = b.y0; y < b.y1; ++y)
        for (std::int32_t x = b.x0; x < b.x1; ++x) {
            std::uint32_t inside = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const float px = float(x - b.x0) + (float(sx) + 0.5f) / 4, py = float(y - b.y0) + (float(sy) + 0.5f) / 4;
                    // Distance past the inner rectangle the corners round off.
                    const float dx = std::max({r - px, px - (w - r), 0.0f}), dy = std::max({r - py, py - (h - r), 0.0f});
                    inside += dx * dx + dy * dy <= r * r;
                }
            std::uint8_t& t = plane[std::size_t(y) * pitch + std::size_t(x)];
            t = std::max(t, std::uint8_t(inside * 255 / 16));
        }
}

// The label drawn by FreeType at the largest size that fits the box with a 15% border (by
// default), centred.
void drawLabel(FT_Face face, std::vector<std::uint8_t>& plane, const Box& b, const std::vector<char16_t>& label,
               std::uint32_t pitch = kButtonSheetSize, std::int32_t roomTenths = 7) {
    const std::int32_t w = b.x1 - b.x0, h = b.y1 - b.y0;
    const std::int32_t roomW = w * roomTenths / 10, roomH = h * roomTenths / 10;
    for (std::int32_t px = roomH; px >= 4; --px) {
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(px)) != 0) continue;
        std::vector<Rendered> glyphs(label.size());
        std::int32_t advance = 0, top = 0, bottom = 0;
        bool all = true;
        for (std::size_t i = 0; i < label.size(); ++i) {
            all = all && render(face, label[i], &glyphs[i]);
            advance += glyphs[i].advance;
            top = std::max(top, glyphs[i].top);
            bottom = std::max(bottom, std::int32_t(glyphs[i].rows) - glyphs[i].top);
        }
        if (!all) return;
        if (advance > roomW || top + bottom > roomH) continue;
        std::int32_t pen = b.x0 + (w - advance) / 2;
        const std::int32_t baseline = b.y0 + (h - (top + bottom)) / 2 + top;
        for (const Rendered& g : glyphs) {
            for (std::uint32_t row = 0; row < g.rows; ++row)
                for (std::uint32_t col = 0; col < g.width; ++col) {
                    const std::int32_t x = pen + g.left + std::int32_t(col), y = baseline - g.top + std::int32_t(row);
                    if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) continue;
                    std::uint8_t& t = plane[std::size_t(y) * pitch + std::size_t(x)];
                    t = std::max(t, g.pixels[row * g.width + col]);
                }
            pen += g.advance;
        }
        return;
    }
}

// One button sheet: labels[i] is picture i's label (the bars 4 and 5 carry theirs on the overlay).
std::vector<std::uint8_t> buttonSheet(FT_Face face, const std::vector<std::u16string>& labels) {
    std::vector<std::uint8_t> fill(std::size_t(kButtonSheetSize) * kButtonSheetSize, 0), ink(fill.size(), 0);
    std::vector<Box> pictures;
    std::vector<std::pair<Box, std::size_t>> overlays;
    for (std::int32_t index = 0; index <= 32; ++index) {
        gui::GuiGlyphVertex quads[16];
        const std::int32_t n = gui::GuiFont::emitButtonGlyph(quads, index, 0, 0);
        const Box picture = boxOf(quads);
        const bool bar = index == 4 || index == 5;
        if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) {
            pictures.push_back(picture);
            fillShape(fill, picture, picture.x1 - picture.x0 == picture.y1 - picture.y0);
            if (!bar) drawLabel(face, ink, picture, std::vector<char16_t>(labels[index].begin(), labels[index].end()));
        }
        for (std::int32_t q = 4; q < n; q += 4) {
            const Box b = boxOf(quads + q);
            if (bar && q == 4) {
                drawLabel(face, ink, b, std::vector<char16_t>(labels[index].begin(), labels[index].end()));
                continue;
            }
            fillShape(ink, b, true);
        }
    }
    std::vector<std::uint32_t> texels(fill.size());
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const std::uint32_t a = std::max(fill[i], ink[i]);
        const std::uint32_t c = (ink[i] * 255u + (255u - ink[i]) * 56u) / 255u;
        texels[i] = a << 24 | c << 16 | c << 8 | c;
    }
    fixtures::TextureData data;
    data.payload = fixtures::WriteDdsImage(kButtonSheetSize, kButtonSheetSize, texels);
    return fixtures::WriteTextureData(data);
}

// The keyboard's key-cap sheet: 512 x 512 texels, a key cap (a dark rounded square with its
// short label) in the 18-texel cell the GUI takes for every key code the key-name table names
// (gui::util::keyCapTexRect), transparent elsewhere.
constexpr std::uint32_t kKeySheetSize = 512;

// The few letters a key cap has room for: the name without "DIK_", shortened.
std::u16string keyCapLabel(const char* dikName) {
    static const struct {
        const char* name;
        const char* label;
    } kShort[] = {{"RETURN", "ENT"}, {"NUMPADENTER", "ENT"}, {"BACK", "BS"}, {"ESCAPE", "ESC"}, {"SPACE", "SPC"},
                  {"UP", "UP"},      {"DOWN", "DN"},          {"LEFT", "LT"}, {"RIGHT", "RT"},   {"TAB", "TAB"},
                  {"LSHIFT", "SH"},  {"RSHIFT", "SH"},         {"LCONTROL", "CT"}, {"RCONTROL", "CT"},
                  {"PERIOD", "."},   {"COMMA", ","},           {"SLASH", "/"}, {"MINUS", "-"},    {"EQUALS", "="},
                  {"SEMICOLON", ";"}, {"APOSTROPHE", "'"},     {"LBRACKET", "["}, {"RBRACKET", "]"}};
    std::string name = dikName;
    if (name.rfind("DIK_", 0) == 0) name.erase(0, 4);
    std::string label;
    for (const auto& row : kShort)
        if (name == row.name) label = row.label;
    if (label.empty()) {
        if (name.rfind("NUMPAD", 0) == 0) name = "N" + name.substr(6);
        label = name.substr(0, 3);
    }
    return std::u16string(label.begin(), label.end());
}

std::vector<std::uint8_t> keySheet(FT_Face face) {
    std::vector<std::uint8_t> fill(std::size_t(kKeySheetSize) * kKeySheetSize, 0), ink(fill.size(), 0);
    std::vector<bool> drawn(256, false);
    const io::keyboard::DikName* table = io::keyboard::dikNameTable();
    for (std::uint32_t row = 0; row < io::keyboard::kDikNameCount; ++row) {
        const std::uint32_t code = table[row].code & 0xFF;
        // Alternate names share a code with a primary one: the primary's label stays.
        if (code == 0 || drawn[code]) continue;
        drawn[code] = true;
        const gui::util::KeyCapRect cell = gui::util::keyCapTexRect(code);
        const float n = float(kKeySheetSize);
        const Box b{std::int32_t(cell.left * n + 0.5f), std::int32_t(cell.top * n + 0.5f), std::int32_t(cell.right * n + 0.5f),
                    std::int32_t(cell.bottom * n + 0.5f)};
        fillShape(fill, b, false, kKeySheetSize);
        const std::u16string label = keyCapLabel(table[row].name);
        // The caps are small: the label takes all but a texel's border.
        drawLabel(face, ink, b, std::vector<char16_t>(label.begin(), label.end()), kKeySheetSize, 9);
    }
    std::vector<std::uint32_t> texels(fill.size());
    for (std::size_t i = 0; i < texels.size(); ++i) {
        const std::uint32_t a = std::max(fill[i], ink[i]);
        const std::uint32_t c = (ink[i] * 255u + (255u - ink[i]) * 56u) / 255u;
        texels[i] = a << 24 | c << 16 | c << 8 | c;
    }
    fixtures::TextureData data;
    data.payload = fixtures::WriteDdsImage(kKeySheetSize, kKeySheetSize, texels);
    return fixtures::WriteTextureData(data);
}

// The font file read whole (an input of the command, held to the input limit) and opened
// from memory: the bytes must outlive the face. Prints the refusal and answers false.
bool openFont(FT_Library library, const char* path, std::vector<std::uint8_t>* bytes, FT_Face* face) {
    if (!readFileBytes(path, bytes)) {
        const std::string why = readFailure(path);
        if (why != "cannot read " + std::string(path)) return std::fprintf(stderr, "vireo-pack: %s\n", why.c_str()), false;
        return std::fprintf(stderr, "vireo-pack: %s is not a font file FreeType reads\n", path), false;
    }
    if (bytes->empty() || FT_New_Memory_Face(library, bytes->data(), FT_Long(bytes->size()), 0, face) != 0)
        return std::fprintf(stderr, "vireo-pack: %s is not a font file FreeType reads\n", path), false;
    return true;
}

}  // namespace

int keySheetCommand(const char* fontPath, const char* outPath) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::fprintf(stderr, "vireo-pack: FreeType does not start\n"), 1;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> fontBytes;
    if (!openFont(library, fontPath, &fontBytes, &face)) {
        FT_Done_FreeType(library);
        return 1;
    }
    const std::vector<std::uint8_t> sheet = keySheet(face);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return writeOutputFiles({{outPath, &sheet}});
}

int buttonSheetCommand(const char* fontPath, const char* plainPath, const char* publishingPath) {
    // Face buttons, start and select, shoulders, then the pad's cross and the sticks.
    const std::vector<std::u16string> plain = {
        u"A", u"B", u"X", u"Y", u"START", u"SELECT", u"L1", u"R1", u"L2", u"R2", u"+", u"+", u"+", u"+",
        u"L", u"L", u"L", u"L", u"L", u"L", u"L", u"L", u"R", u"R", u"R", u"R", u"R", u"R", u"L", u"R", u"+", u"+", u"+"};
    const std::vector<std::u16string> publishing = {
        u"\u25CB", u"\u00D7", u"\u25B3", u"\u25A1", u"OPTIONS", u"SHARE", u"LB", u"RB", u"LT", u"RT", u"+", u"+", u"+", u"+",
        u"L", u"L", u"L", u"L", u"L", u"L", u"L", u"L", u"R", u"R", u"R", u"R", u"R", u"R", u"L", u"R", u"+", u"+", u"+"};
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::fprintf(stderr, "vireo-pack: FreeType does not start\n"), 1;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> fontBytes;
    if (!openFont(library, fontPath, &fontBytes, &face)) {
        FT_Done_FreeType(library);
        return 1;
    }
    const std::vector<std::uint8_t> first = buttonSheet(face, plain), second = buttonSheet(face, publishing);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return writeOutputFiles({{plainPath, &first}, {publishingPath, &second}});
}

int fontExtensionCommand(const char* fontPath, const char* sheetPath, const char* cellText, const char* itemPath,
                         const char* charsPath) {
    char* end = nullptr;
    const unsigned long cell = std::strtoul(cellText, &end, 10);
    if (!*cellText || *end || cell < 4 || cell > 128)
        return std::fprintf(stderr, "vireo-pack: %s is not a cell of 4 to 128\n", cellText), 1;
    std::string chars;
    if (!readTextFile(charsPath, &chars))
        return std::fprintf(stderr, "vireo-pack: %s\n", readFailure(charsPath).c_str()), 1;
    // The two-byte glyph codes of the list, first appearance first.
    std::vector<std::uint16_t> codes;
    std::vector<char16_t> units;
    for (char16_t unit : utf8Units(chars)) {
        const std::uint32_t text = gui::util::encodeTextUnit(kJapanese, unit);
        if (text < 0x100) continue;
        const std::int32_t code = gui::GuiFont::glyphCode(kJapanese, std::uint8_t(text >> 8), std::uint8_t(text));
        if (code < 256 || std::find(codes.begin(), codes.end(), std::uint16_t(code - 256)) != codes.end()) continue;
        codes.push_back(std::uint16_t(code - 256));
        units.push_back(unit);
    }
    if (codes.empty()) return std::fprintf(stderr, "vireo-pack: %s holds no two-byte character\n", charsPath), 1;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::fprintf(stderr, "vireo-pack: FreeType does not start\n"), 1;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> fontBytes;
    if (!openFont(library, fontPath, &fontBytes, &face)) {
        FT_Done_FreeType(library);
        return 1;
    }
    std::string error;
    Sheet sheet;
    const std::uint32_t pitch = std::uint32_t(cell) + kMargin;
    const std::uint32_t columns = (kSheetWidth - kMargin) / pitch;
    std::int32_t ascent = 0, descent = 0;
    if (!fitCell(face, std::uint32_t(cell), &ascent, &descent)) error = "no pixel size of the font fits cell " + std::string(cellText);
    const std::uint32_t rows = (std::uint32_t(codes.size()) + columns - 1) / columns;
    if (error.empty() && kMargin + rows * pitch > kMaxSheetHeight) error = "the glyphs do not fit the sheet";
    for (std::size_t i = 0; error.empty() && i < units.size(); ++i) {
        Rendered r;
        if (!render(face, units[i], &r)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X", unsigned(units[i]));
            error = std::string("the font has no glyph for U+") + hex;
            break;
        }
        const std::uint32_t x = kMargin + std::uint32_t(i % columns) * pitch;
        const std::uint32_t y = kMargin + std::uint32_t(i / columns) * pitch;
        const std::int32_t offsetX = std::max(0, (std::int32_t(cell) - std::int32_t(r.width)) / 2);
        blit(sheet, r, x, y, offsetX, ascent, std::uint32_t(cell), std::uint32_t(cell));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!error.empty()) return std::fprintf(stderr, "vireo-pack: %s: %s\n", fontPath, error.c_str()), 1;
    sheet.height = kMargin + rows * pitch;
    const std::vector<std::uint8_t> sheetData = sheetBytes(sheet);
    const std::vector<std::uint8_t> item = writers::guiFontExtensionItem(std::uint16_t(columns), codes);
    return writeOutputFiles({{sheetPath, &sheetData}, {itemPath, &item}});
}

int fontSheetCommand(const char* fontPath, const char* sheetPath, const std::vector<std::string>& items,
                     std::int32_t language) {
    if (language < 0 || language > 10)
        return std::fprintf(stderr, "vireo-pack: language %d is not one of 0 to 10\n", int(language)), 1;
    std::vector<FontSpec> specs;
    for (const std::string& a : items) {
        const std::size_t colon = a.find(':');
        char* end = nullptr;
        const unsigned long cell = colon == std::string::npos ? 0 : std::strtoul(a.c_str(), &end, 10);
        if (colon == std::string::npos || end != a.c_str() + colon || cell < 4 || cell > 128 || colon + 1 == a.size())
            return std::fprintf(stderr, "vireo-pack: %s is not CELL:ITEM with a cell of 4 to 128\n", a.c_str()), 1;
        specs.push_back({std::uint32_t(cell), a.substr(colon + 1), language});
    }
    if (specs.empty()) return std::fprintf(stderr, "vireo-pack: fontsheet needs at least one CELL:ITEM\n"), 1;

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return std::fprintf(stderr, "vireo-pack: FreeType does not start\n"), 1;
    FT_Face face = nullptr;
    std::vector<std::uint8_t> fontBytes;
    if (!openFont(library, fontPath, &fontBytes, &face)) {
        FT_Done_FreeType(library);
        return 1;
    }
    Sheet sheet;
    std::vector<std::vector<std::uint8_t>> metrics(specs.size());
    std::string error;
    bool ok = true;
    for (std::size_t i = 0; ok && i < specs.size(); ++i) ok = drawFont(face, specs[i], sheet, &metrics[i], &error);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) return std::fprintf(stderr, "vireo-pack: %s: %s\n", fontPath, error.c_str()), 1;

    const std::vector<std::uint8_t> sheetData = sheetBytes(sheet);
    std::vector<OutputFile> outputs = {{sheetPath, &sheetData}};
    for (std::size_t i = 0; i < specs.size(); ++i) outputs.push_back({specs[i].item, &metrics[i]});
    return writeOutputFiles(outputs);
}

}  // namespace vireo::pack
