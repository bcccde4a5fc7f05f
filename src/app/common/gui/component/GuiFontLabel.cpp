/*
 * Lays out a label's text as glyph pictures from an image sheet and draws them as textured quads.
 * setText turns bytes into glyph entries with a local place, and draw hands these to drawGlyphs,
 * which transforms them and keeps their screen corners in maskQuads_. Picture children are then
 * drawn through those corners with the glyph texture as a mask, so drawGlyphs has to run before
 * them. Text that starts with '$' goes to the base label instead and leaves the glyph list empty.
 * Both update and draw call syncText first, so a changed text is laid out again before it shows.
 */
#include <app/common/gui/component/GuiFontLabel.h>

#include <app/common/ds/DsBytes.h>
#include <app/common/gui/component/GuiPrimitiveScroll.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/RenderInterface/StateCache.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo::gui {
namespace {

constexpr std::int32_t kTriangles = 4;
// The second program is chosen by bit 1 of the label's options and applies to the glyph quads
// alone; children and overlays use the plain one.
constexpr std::int32_t kProgramPlain = 1, kProgramSecond = 5;
// Draw modes that are not blend modes: 9 fills the mask corners without drawing a glyph, 10 does
// both and draws with blend mode 1.
constexpr std::int32_t kMaskOnly = 9, kDrawAndMask = 10;
constexpr std::uint32_t kAddressWrap = 0, kAddressClamp = 2, kBorderKind = 4;
constexpr std::uint32_t kRoleTextTooLong = 21;
// The 16-pixel GUI font among the manager's fonts.
constexpr std::int32_t kFont16 = 2;

// Image record fields.
constexpr std::size_t kU = 16, kV = 20, kRegionW = 24, kRegionH = 28, kShownW = 32, kShownH = 36, kFlags = 40,
                      kCorners = 48;

std::int32_t readS32(const std::uint8_t* at) { return std::int32_t(ds::readLe32(at)); }

// The 51 characters of each glyph order; the last four are Windows-1252 bytes.
const char kOrder1[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ%!?+-x/.':;\xC6\x8C\xA1\xBF";
// The same as order 1 with '%' and '!' exchanged, so glyph 36 is the '!' here. chooseOrder tells
// the two apart by the widths of glyphs 36 and 37.
const char kOrder2[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ!%?+-x/.':;\xC6\x8C\xA1\xBF";
// This order has no '+' or '-' and gains '<' and '>', which moves the glyphs from 39 to 46: glyph
// 41 is 'x' in the other two orders and '.' here. setText draws '-' from a built-in record in this
// case.
const char kOrder3[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ%!?x/.':;<>\xC6\x8C\xA1\xBF";
const char* orderText(std::int32_t order) { return order == 2 ? kOrder2 : order == 3 ? kOrder3 : kOrder1; }

// Gives the sheet's glyph number, or -1 for a byte the order lacks. The cast to unsigned matters
// for the last four characters, which would compare as negative numbers where char is signed.
std::int32_t findInOrder(const char* order, std::uint8_t c) {
    for (std::int32_t i = 0; order[i] != '\0'; ++i)
        if (std::uint8_t(order[i]) == c) return i;
    return -1;
}

// Pixels are added to the pen between the two characters, so a negative value pulls the second one
// closer.
struct Kern {
    std::uint8_t previous, current;
    std::int8_t pixels;
};
// Sorted by (previous, current) as unsigned bytes.
constexpr Kern kTableA[] = {
    {'(', 'j', 1},   {'A', 'J', -3},  {'A', 'T', -9}, {'A', 'V', -9},  {'A', 'W', -5}, {'A', 'Y', -11},
    {'B', 'V', -2},  {'B', 'Y', -2},  {'D', 'A', -2}, {'D', 'V', -2},  {'D', 'X', -1}, {'D', 'Y', -2},
    {'F', 'A', -5},  {'J', 'A', -2},  {'K', 'E', -1}, {'L', 'T', -12}, {'L', 'V', -9}, {'L', 'Y', -12},
    {'O', 'X', -2},  {'P', 'A', -7},  {'R', 'Y', -1}, {'T', 'A', -9},  {'V', 'A', -9}, {'W', 'A', -4},
    {'X', 'C', -1},  {'X', 'O', -1},  {'Y', 'A', -11}, {'[', 'j', 1},  {'{', 'j', 1},
};
constexpr Kern kTableB[] = {
    {'A', 'C', -1}, {'A', 'J', -2}, {'A', 'L', -1}, {'A', 'T', -4}, {'A', 'V', -3},  {'A', 'W', -2},
    {'A', 'Y', -5}, {'B', 'X', -1}, {'B', 'Y', -1}, {'C', 'R', -1}, {'D', 'X', -1},  {'D', 'Y', -1},
    {'F', 'A', -1}, {'L', 'T', -4}, {'L', 'V', -4}, {'L', 'Y', -6}, {'N', 0x8C, 2},  {'O', 'X', -1},
    {'P', 'A', -2}, {'T', 'A', -3}, {'V', 'A', -3}, {'W', 'A', -1}, {'Y', 'A', -4},
};
constexpr Kern kTableC[] = {
    {'A', 'J', -1}, {'A', 'T', -1}, {'A', 'V', -1}, {'A', 'W', -1}, {'A', 'Y', -1}, {'B', 'V', -1},
    {'B', 'Y', -1}, {'D', 'V', -1}, {'D', 'Y', -1}, {'F', 'A', -1}, {'L', 'T', -1}, {'L', 'V', -2},
    {'L', 'Y', -2}, {'P', 'A', -1}, {'T', 'A', -2}, {'V', 'A', -1}, {'W', 'A', -1}, {'Y', 'A', -2},
};

// A binary search on the pair packed into one number, ('A', 'V') being 0x4156. A row put out of
// order in a table can make this and other pairs go unfound, and an unfound pair counts as 0.
template <std::size_t N>
std::int32_t kernIn(const Kern (&table)[N], std::uint8_t previous, std::uint8_t current) {
    const auto key = [](const Kern& k) { return std::uint32_t(k.previous) << 8 | k.current; };
    const std::uint32_t wanted = std::uint32_t(previous) << 8 | current;
    const Kern* at = std::lower_bound(table, table + N, wanted,
                                      [&](const Kern& k, std::uint32_t w) { return key(k) < w; });
    return at != table + N && key(*at) == wanted ? at->pixels : 0;
}

// Table 0 has no pairs, so sheets of that size are laid out with plain spacing.
std::int32_t kerning(char table, std::uint8_t previous, std::uint8_t current) {
    switch (table) {
        case 'A': return kernIn(kTableA, previous, current);
        case 'B': return kernIn(kTableB, previous, current);
        case 'C': return kernIn(kTableC, previous, current);
        default: return 0;
    }
}

// An accented letter: its base character (0: glyph 51 itself) and its mark per table.
struct Mark {
    // The offsets are pixels from the pen and from the top of the row, so a negative dy lifts the
    // mark above the letter. Placement says whether the mark's entry stands before or after its
    // letter's in the glyph list.
    std::int8_t glyph, dx, dy, placement;  // glyph 0: no mark
};
// The marks a, b and c belong to kerning tables A, B and C, whose glyph sizes differ and so need
// their own offsets.
struct Accent {
    std::uint8_t base;
    Mark a, b, c;
};
// drawGlyphs reads the placement back from the low two bits of packedX, so these values have to
// fit in 0 to 3.
constexpr std::int8_t kAfter = GuiFontLabel::kMarkAfter, kBefore = GuiFontLabel::kMarkBefore;
constexpr Mark kNone{0, 0, 0, 0};
// Second bytes 0x9F-0xBE (Windows-1252 0xC0-0xDF).
constexpr Accent kAccents[32] = {
    {'A', {53, 10, -13, kAfter}, {53, 6, -6, kAfter}, {53, 2, -4, kAfter}},
    {'A', {52, 17, -14, kAfter}, {52, 10, -6, kAfter}, {52, 4, -4, kAfter}},
    {'A', {49, 10, -13, kAfter}, {49, 7, -8, kAfter}, {49, 2, -5, kAfter}},
    {'A', {50, 10, -11, kAfter}, {51, 6, -7, kAfter}, {51, 2, -4, kAfter}},
    {'A', {55, 11, -8, kBefore}, {55, 8, -4, kBefore}, {55, 2, -3, kBefore}},
    {'A', {51, 15, -14, kAfter}, {50, 9, -8, kAfter}, {50, 4, -5, kAfter}},
    {0xC6, kNone, kNone, kNone},  // 0xA5 is the AE ligature, handled before
    {'C', {54, 14, 27, kAfter}, {54, 8, 14, kAfter}, {54, 5, 10, kAfter}},
    {'E', {53, 9, -13, kAfter}, {53, 5, -6, kAfter}, {53, 2, -4, kAfter}},
    {'E', {52, 15, -14, kAfter}, {52, 9, -6, kAfter}, {52, 4, -4, kAfter}},
    {'E', {49, 8, -13, kAfter}, {49, 6, -8, kAfter}, {49, 2, -5, kAfter}},
    {'E', {55, 9, -8, kBefore}, {55, 7, -4, kBefore}, {55, 2, -3, kBefore}},
    {'I', {53, -10, -13, kAfter}, {53, -2, -6, kAfter}, {53, -2, -4, kAfter}},
    {'I', {52, -1, -14, kAfter}, {52, 2, -6, kAfter}, {52, 0, -4, kAfter}},
    {'I', {49, -9, -13, kAfter}, {49, -2, -8, kAfter}, {49, -2, -5, kAfter}},
    {'I', {55, -8, -8, kBefore}, {55, -1, -4, kBefore}, {55, -2, -3, kBefore}},
    {'D', kNone, kNone, kNone},
    {'N', {50, 6, -11, kAfter}, {51, 5, -7, kAfter}, {51, 2, -4, kAfter}},
    {'O', {53, 6, -13, kAfter}, {53, 5, -6, kAfter}, {53, 2, -4, kAfter}},
    {'O', {52, 13, -14, kAfter}, {52, 9, -6, kAfter}, {52, 4, -4, kAfter}},
    {'O', {49, 6, -13, kAfter}, {49, 6, -8, kAfter}, {49, 2, -5, kAfter}},
    {'O', {50, 6, -11, kAfter}, {51, 5, -7, kAfter}, {51, 2, -4, kAfter}},
    {'O', {55, 8, -8, kBefore}, {55, 7, -4, kBefore}, {55, 2, -3, kBefore}},
    {'x', kNone, kNone, kNone},
    {'O', kNone, kNone, kNone},
    {'U', {53, 6, -13, kAfter}, {53, 5, -6, kAfter}, {53, 2, -4, kAfter}},
    {'U', {52, 13, -14, kAfter}, {52, 9, -6, kAfter}, {52, 4, -4, kAfter}},
    {'U', {49, 6, -13, kAfter}, {49, 6, -8, kAfter}, {49, 2, -5, kAfter}},
    {'U', {55, 7, -8, kBefore}, {55, 7, -4, kBefore}, {55, 2, -3, kBefore}},
    {'Y', {52, 13, -14, kAfter}, {52, 9, -6, kAfter}, {52, 4, -4, kAfter}},
    {'T', kNone, kNone, kNone},
    {0, {1, 0, 0, kAfter}, {1, 0, 0, kAfter}, kNone},
};

// The built-in image records, 64 bytes as the sheet's.
struct Builtin {
    // The name is copied to the front of the record, where u begins at byte 16, so it has to stay
    // within 16 bytes.
    const char* texture;
    std::int32_t u, v, rw, rh, w, h;
    std::uint32_t flags;
    std::uint32_t corners[4];
};
// Each call takes the next of six static slots and none is given back. The Builtins constructor
// makes six calls, so a further built-in picture needs a larger array as well.
std::uint8_t* makeRecord(const Builtin& b) {
    static std::uint8_t records[6][64];
    static int used = 0;
    std::uint8_t* r = records[used++];
    std::memset(r, 0, 64);
    std::memcpy(r, b.texture, std::strlen(b.texture));
    const std::uint32_t words[] = {std::uint32_t(b.u), std::uint32_t(b.v), std::uint32_t(b.rw), std::uint32_t(b.rh),
                                   std::uint32_t(b.w), std::uint32_t(b.h), b.flags};
    // Low byte first, which is how readS32 and ds::readLe32 take the fields apart again.
    auto put = [r](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) r[at + std::size_t(k)] = std::uint8_t(v >> (8 * k));
    };
    for (std::size_t k = 0; k < 7; ++k) put(16 + 4 * k, words[k]);
    for (std::size_t k = 0; k < 4; ++k) put(kCorners + 4 * k, b.corners[k]);
    return r;
}
// These pictures have the same layout as the sheet's records, so measuring and drawing treat them
// like any other glyph.
struct Builtins {
    const std::uint8_t *minus, *exclaimA, *exclaim, *questionA, *questionHighB, *question;
    Builtins() {
        constexpr std::uint32_t grey = 0xFF808080u;
        // A region of 20 by 16 texels shown at 16 by 13 pixels. The four colours follow the corner
        // order of drawGlyphs: top left, bottom left, top right, bottom right.
        minus = makeRecord({"btl_number02", 0, 112, 20, 16, 16, 13, 0, {grey, 0xFF414849u, grey, 0xFF414849u}});
        // Flag 1 exchanges top and bottom when drawn, which turns a '!' into the inverted mark.
        // The question marks below use 3, both flips, which amounts to a half turn.
        exclaimA = makeRecord({"btl_number01", 88, 94, 12, 30, 12, 30, 1, {grey, 0xFF202020u, grey, 0xFF202020u}});
        exclaim = makeRecord({"btl_number02", 443, 96, 12, 16, 12, 16, 1, {grey, grey, grey, grey}});
        questionA = makeRecord({"btl_number01", 101, 94, 42, 30, 42, 30, 3, {grey, 0xFF202020u, grey, 0xFF202020u}});
        questionHighB = makeRecord({"btl_number02", 455, 44, 26, 18, 26, 18, 3, {grey, grey, grey, grey}});
        question = makeRecord({"btl_number02", 455, 96, 26, 16, 26, 16, 3, {grey, grey, grey, grey}});
    }
};
// Built at the first use and kept for the whole run, so glyph entries may hold pointers into the
// records.
const Builtins& builtins() {
    static const Builtins b;
    return b;
}

// A null record measures 0, so a glyph the sheet lacks takes up no width of its own.
std::int32_t recordWidth(const std::uint8_t* image) { return image ? readS32(image + kShownW) : 0; }
std::int32_t recordHeight(const std::uint8_t* image) { return image ? readS32(image + kShownH) : 0; }

// The 32-bit FNV-1 hash, multiply first and then xor. syncText compares it to notice a buffer
// whose contents changed while its address stayed the same.
std::uint32_t textHash(const char* text) {
    std::uint32_t hash = 0x811C9DC5u;
    for (const char* p = text; *p; ++p) hash = (hash * 16777619u) ^ std::uint8_t(*p);
    return hash;
}

// Vertex colours are stored A, R, G, B: the 0-255 colour times the drawn colour.
void storeColour(std::uint8_t out[4], const std::uint8_t rgba[4], const std::uint8_t drawn[4]) {
    // Dividing by 255 keeps full times full at 255, while 128 times 128 gives 64.
    out[0] = std::uint8_t(unsigned(rgba[3]) * drawn[3] / 255u);
    out[1] = std::uint8_t(unsigned(rgba[0]) * drawn[0] / 255u);
    out[2] = std::uint8_t(unsigned(rgba[1]) * drawn[1] / 255u);
    out[3] = std::uint8_t(unsigned(rgba[2]) * drawn[2] / 255u);
}

// Blends the four bytes one at a time, so no channel carries into its neighbour: the largest sum
// is 255.5, which is cut to 255. The added half rounds, so 0 to 255 at t = 0.5 gives 128.
std::uint32_t lerpColour(std::uint32_t a, std::uint32_t b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        out |= std::uint32_t(ca + (cb - ca) * t + 0.5f) << shift;
    }
    return out;
}

}  // namespace

// The scale is two little-endian floats in resource bytes, moved through integers so that no float
// is read from an unaligned address. A null scale leaves both factors at their defaults.
GuiFontLabel::GuiFontLabel(GuiResourceProvider* sheet, std::int32_t spacing, const std::uint8_t* scale)
    : spacing(spacing), sheet_(sheet) {
    if (scale != nullptr) {
        std::uint32_t bits[2] = {ds::readLe32(scale), ds::readLe32(scale + 4)};
        std::memcpy(&scaleX, &bits[0], sizeof scaleX);
        std::memcpy(&scaleY, &bits[1], sizeof scaleY);
    }
    flags |= kObjectDirty;
    chooseOrder();
}

// The mask corners are allocated in update and deleted here; the sheet is not deleted with the
// label.
GuiFontLabel::~GuiFontLabel() { delete[] maskQuads_; }

// The texture is dropped because its name came from a glyph of the old sheet; drawGlyphs looks it
// up again. Glyphs already laid out keep pointing at the old records until setText runs.
void GuiFontLabel::setSheet(GuiResourceProvider* sheet) {
    sheet_ = sheet;
    texture_ = nullptr;
    chooseOrder();
}

const std::uint8_t* GuiFontLabel::sheetGlyph(std::int32_t n) const {
    return sheet_ && n >= 0 ? sheet_->getImagePartByIndex(std::uint32_t(n)) : nullptr;
}

std::int32_t GuiFontLabel::glyphWidth(std::int32_t n) const { return recordWidth(sheetGlyph(n)); }

// Nothing in the sheet names its order or kerning table, so both are inferred from glyph widths.
// Without a sheet every width is 0, which gives order 1 and table C.
void GuiFontLabel::chooseOrder() {
    // In order 2 glyph 36 is '!' and narrower than the '%' after it. In order 3 glyphs 44 and 45
    // are ';' and '<', and the second is wider by more than 2 pixels.
    order_ = glyphWidth(36) < glyphWidth(37) ? 2 : glyphWidth(44) + 2 < glyphWidth(45) ? 3 : 1;
    const std::int32_t zero = glyphWidth(0);
    // The width of '0' stands for the size of the sheet: 41 and up is A, 26 to 40 is B, 16 to 25
    // has no table, and anything narrower is C.
    table_ = zero >= 41 ? 'A' : zero >= 26 ? 'B' : zero >= 16 ? 0 : 'C';
}

// Glyph drawing reads the two colours on each draw, so no new layout is needed. A '$' text is
// drawn by the base label from colors, which therefore has to be filled at once.
void GuiFontLabel::setColors(std::uint32_t top, std::uint32_t bottom) {
    coloursSet_ = true;
    top_ = top;
    bottom_ = bottom;
    if (dollar_) {
        util::expandHalfColor(top, colors[0]);
        util::expandHalfColor(bottom, colors[1]);
    }
}

// Null for glyph text, which has no font of the manager's; a '$' text uses the 16-pixel one.
const GuiFont* GuiFontLabel::labelFont() const {
    GuiManager* manager = dollar_ ? getGuiManager() : nullptr;
    return manager ? &manager->getFont(kFont16) : nullptr;
}

// Replaces the whole layout: the entries are placed from x = 0 and shifted for the alignment at
// the end. Null counts as empty text. Characters that cannot be drawn are counted in skipped_ and
// leave no gap.
void GuiFontLabel::setText(const char* text) {
    if (text == nullptr) text = "";
    if (text[0] == '$') {
        glyphCount_ = 0;
        textWidth_ = 0;
        skipped_ = 0;
        dollar_ = true;
        // The label now points at its own resolved copy, which syncText recognises by address and
        // leaves alone; without that the resolved text would be taken for a new one.
        resolved_.set(text);
        textId = resolved_.text();
        source_ = textId;
        sourceHash_ = textHash(textId);
        util::expandHalfColor(top_, colors[0]);
        util::expandHalfColor(bottom_, colors[1]);
        // The text primitive draws it: a centred label centres it in its width there too (the
        // settings' "Setting" caption stood at its column's left edge).
        if (align == kAlignCentre && alignWidth > 0) {
            alignmentKind = 3;
            boxWidth = alignWidth;
            boxHeight = 0;
        }
        return;
    }
    // On the way back from '$' text the base label's text has to be cleared, or it would keep the
    // old words. A null textId keeps syncText from laying out the resolved copy again.
    if (dollar_) {
        dollar_ = false;
        textPrimitive().clearText();
        textId = nullptr;
    }
    glyphCount_ = 0;
    textWidth_ = 0;
    skipped_ = 0;
    // A label may be made before its sheet is loaded, so the slot is asked again on each new text
    // until a sheet turns up. A negative index means there is no slot to ask.
    if (sheet_ == nullptr && fontIndex >= 0) {
        if (GuiManager* manager = getGuiManager()) setSheet(manager->getProvider(fontIndex));
    }
    if (sheet_ == nullptr) {
        // Said once per label, since a changing text would otherwise repeat the message each time.
        if (!noSheetSaid_) {
            noSheetSaid_ = true;
            debugPrintf("[GUI] glyph-font label %d: its glyph sheet (slot %d) is not loaded\n", int(partsId),
                        int(fontIndex));
        }
        return;
    }
    chooseOrder();  // the sheet may have been loaded again since
    const char* order = orderText(order_);
    const bool tableA = table_ == 'A';
    // Glyphs of tables B and C are set closer by a constant 6 or 2 pixels, on top of the label's
    // own spacing.
    const std::int32_t adjust = table_ == 'B' ? -6 : table_ == 'C' ? -2 : 0;
    // Sheets of size B whose '0' starts above texel row 80 take the inverted question mark from a
    // different place and at a different height.
    const bool highSheet = table_ == 'B' && sheetGlyph(0) && readS32(sheetGlyph(0) + kV) < 80;
    const bool slanted = (options & 2) != 0;
    const std::int32_t zeroHeight = recordHeight(sheetGlyph(0));
    // Tools and tests lay labels out before the run's language is stored: those read language 0.
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguage() : 0;
    // Accented letters and a few signs are two bytes, opened by 0x80 in languages 8 to 10 and by
    // 0x85 in the others.
    const std::uint8_t lead = language == 8 || language == 9 || language == 10 ? 0x80 : 0x85;
    // Where a table's adjustment or a fixed advance applies, a negative spacing counts as 0.
    // Without either, the spacing is used as given, even below zero.
    const std::int32_t positive = std::max(spacing, 0);
    // Widths and spacings come from the resource: the pen runs in 64 bits and each glyph's
    // place is clamped, so no data can overflow the layout.
    auto spaced = [&](std::int32_t kern) -> std::int64_t {
        // A fixed advance ignores kerning. On table B with spacing 4, 'V' after 'A' gets -3 + 4 -
        // 6 = -5 pixels, while a label without a table would get 4.
        if (fixedAdvance > 0) return positive + adjust;
        if (table_ != 0) return std::int64_t(kern) + positive + adjust;
        return spacing;
    };
    const auto clamped = [](std::int64_t v) {
        return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };

    // The pen is where the next glyph goes. While it is 0 no spacing is added, so the first glyph
    // starts flush at the left edge.
    std::int64_t pen = 0;
    std::int32_t count = 0;
    std::uint8_t previous = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    for (std::size_t i = 0; bytes[i] != 0; ++i) {
        std::uint8_t c = bytes[i];
        const Mark* mark = nullptr;
        std::int32_t baseGlyph = -1;  // a sheet glyph by number, not by the order
        if (c == lead) {
            const std::uint8_t second = bytes[i + 1];
            if (second == 0) break;  // a lead byte at the end ends the text
            // The second byte is consumed here, whether or not it turns out to be known, so it is
            // not read again as a character of its own.
            ++i;
            if (second == 0x60) {
                c = 0x20;
            } else if (second == 0x4C) {
                c = 0x8C;
            } else if (second == 0xA5) {
                c = 0xC6;
            } else if (second == 0x61) {
                c = 0xA1;
            } else if (second == 0x80) {
                c = 0xBF;
            } else if (second >= 0x9F && second <= 0xBE) {
                // Second byte 0xA7 is row 8: the letter 'E' with glyph 53 as its mark, placed 9
                // pixels right and 13 up on table A.
                const Accent& accent = kAccents[second - 0x9F];
                const Mark& m = table_ == 'A' ? accent.a : table_ == 'B' ? accent.b : accent.c;
                // Sheets without a table have no mark offsets, so the letter is drawn bare there.
                if (table_ != 0 && m.glyph != 0) mark = &m;
                if (accent.base == 0)
                    baseGlyph = 51;
                else
                    c = accent.base;
            } else {
                ++skipped_;
                continue;
            }
            if (c == 0x20) {
                // A space makes no entry and moves the pen by the spacing plus the width of glyph
                // 41, or by the fixed advance.
                if (pen != 0) pen += (fixedAdvance > 0 || table_ != 0) ? positive + adjust : spacing;
                pen += fixedAdvance > 0 ? fixedAdvance : glyphWidth(41);
                // No kerning row begins with a lead byte or a space, so the letters on either side
                // of a gap are not pulled together.
                previous = lead;
                continue;
            }
        } else if (c == 0x20) {
            if (pen != 0) pen += (fixedAdvance > 0 || table_ != 0) ? positive + adjust : spacing;
            pen += fixedAdvance > 0 ? fixedAdvance : glyphWidth(41);
            previous = c;
            continue;
        }
        // The letter and its mark are counted together, so one is not kept without the other. The
        // limit also sizes maskQuads_ and the corner array in drawGlyphs, which are indexed by
        // glyph. Text that came before it stays in the layout.
        if (count + 1 + (mark ? 1 : 0) > kMaxGlyphs) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleTextTooLong,
                             "(多分翻訳の)英数字テキストが長すぎます(%s)", text);
            break;
        }
        const std::uint8_t* image = nullptr;
        if (baseGlyph >= 0) {
            // 0xA1 and 0xBF are taken from the built-in records before the order is searched,
            // although both orders list them: the sheet's glyphs 49 and 50 serve as accent marks.
            image = sheetGlyph(baseGlyph);
        } else if (c == 0xA1) {
            image = tableA ? builtins().exclaimA : builtins().exclaim;
        } else if (c == 0xBF) {
            image = tableA ? builtins().questionA : highSheet ? builtins().questionHighB : builtins().question;
        } else {
            // The comma borrows the apostrophe's picture and is moved down further below.
            const std::int32_t at = findInOrder(order, c == ',' ? std::uint8_t('\'') : c);
            if (at >= 0)
                image = sheetGlyph(at);
            else if (c == '-' && order_ == 3)
                image = builtins().minus;
            else {
                // previous is left unchanged, so the letters around a skipped character kern as
                // neighbours: "A*V" is set like "AV".
                ++skipped_;
                continue;  // not in the order: skipped without advancing
            }
        }
        // An accented letter kerns as its base letter, because c was replaced by it above. With
        // widths 42 and 40, table A and no spacing, 'A' stands at 0 and 'V' at 42 - 9 = 33.
        if (pen != 0) pen += spaced(kerning(table_, previous, c));
        const auto entry = [&](const std::uint8_t* picture, std::int64_t x, std::int32_t y, std::int32_t placement) {
            Glyph& g = glyphs_[count++];
            g.image = picture;
            // The x is held above the two placement bits: 10 is stored as 40 plus the placement.
            // The shift is done unsigned because x may be negative.
            g.packedX = std::int32_t(std::uint32_t(clamped(x)) << 2 | std::uint32_t(placement));
            g.y = y;
        };
        const std::uint8_t* markImage = mark ? sheetGlyph(mark->glyph) : nullptr;
        // A mark's entry always stands right next to its letter's, since drawGlyphs finds the
        // letter by looking one entry ahead or back.
        if (mark && mark->placement == kMarkBefore) {
            std::int64_t x = pen + mark->dx;
            // The top of a slanted letter lies further right by its height times kSlant, so a mark
            // above it moves by as much.
            if (slanted) x += std::int32_t(float(zeroHeight) * kSlant);
            entry(markImage, x, mark->dy, kMarkBefore);
        }
        std::int64_t x = pen;
        std::int32_t y = 0;
        if (c == 0xA1 || c == 0xBF)
            y = 2;
        else if (c == ',') {
            // Lowers the apostrophe to the foot of the row. On table A it also moves 7 pixels
            // left, while the pen still advances by the full width.
            y = tableA ? 19 : 9;
            if (tableA) x = pen - 7;
        }
        entry(image, x, y, kBase);
        if (mark && mark->placement == kMarkAfter) {
            std::int64_t mx = pen + mark->dx;
            // A mark below the letter, such as the one at dy 27, moves left instead. That cancels
            // the lean of its own top edge, so it carries on from the letter's foot.
            if (slanted)
                mx += mark->dy < 0 ? std::int32_t(float(zeroHeight) * kSlant)
                                   : -std::int32_t(float(recordHeight(markImage)) * kSlant);
            entry(markImage, mx, mark->dy, kMarkAfter);
        }
        // The mark's width is not counted, so an accented letter takes the same room as the plain
        // one.
        pen += fixedAdvance > 0 ? fixedAdvance : recordWidth(image);
        previous = c;
    }
    // The width is the final pen position, so trailing spaces count towards it and shift
    // right-aligned and centred text.
    textWidth_ = clamped(pen);
    std::int64_t shift = 0;
    if (align == kAlignRight)
        shift = std::int64_t(alignWidth) - textWidth_;
    else if (align == kAlignCentre)
        shift = (std::int64_t(alignWidth) - textWidth_) / 2;
    // Shifted by two so that the addition leaves the placement bits alone. Text 150 wide in 200
    // moves 50 to the right, or 25 when centred; text wider than the label moves left by a
    // negative shift, which unsigned wrapping handles.
    const std::uint32_t moved = std::uint32_t(clamped(shift)) << 2;
    for (std::int32_t k = 0; k < count; ++k)
        glyphs_[k].packedX = std::int32_t(std::uint32_t(glyphs_[k].packedX) + moved);
    glyphCount_ = count;
}

// Notices a text set through textId directly. A new address or a new hash starts a layout; null
// and the label's own resolved copy do not.
void GuiFontLabel::syncText() {
    if (textId == nullptr || textId == resolved_.text()) return;
    const std::uint32_t hash = textHash(textId);
    if (textId == source_ && hash == sourceHash_) return;
    // Noted before the call, because for a '$' text setText replaces both values with those of its
    // resolved copy.
    source_ = textId;
    sourceHash_ = hash;
    setText(textId);
}

// The pattern and texture are kept as pointers, so both have to outlive the label. Overlays are
// drawn in the order they were added.
void GuiFontLabel::addOverlay(const OverlayPattern* pattern, std::int32_t blendMode,
                              const GuiTextureManager::TextureInfo* texture) {
    Overlay overlay;
    overlay.pattern = pattern;
    overlay.blendMode = blendMode;
    overlay.texture = texture;
    overlays_.push_back(overlay);
}

void GuiFontLabel::update(float ms) {
    syncText();
    // The corners are needed only for children, so labels without any do not pay for them. If the
    // allocation fails the pointer stays null, such children are not drawn through the glyphs, and
    // the next update tries again.
    if (getFirstChild() != nullptr && maskQuads_ == nullptr) maskQuads_ = new (std::nothrow) MaskQuad[kMaxGlyphs];
    // The overlays drift by frames of a 60th of a second; fmod keeps a long frame's drift
    // inside one texture period.
    const float frames = ms / 16.666666f;
    for (Overlay& o : overlays_) {
        GuiTextureManager::Texture* texture = o.texture ? o.texture->drawTexture() : nullptr;
        if (o.pattern == nullptr || texture == nullptr || texture->width == 0 || texture->height == 0) continue;
        // The offsets are in texels: 33.3 ms are two frames, so a speed of 0.5 moves the pattern
        // by one. With a width of 256, -256.5 wraps to -0.5, which looks the same because the
        // texture repeats.
        o.u = std::fmod(o.u - frames * o.pattern->uSpeed, float(texture->width));
        o.v = std::fmod(o.v - frames * o.pattern->vSpeed, float(texture->height));
        if (!std::isfinite(o.u)) o.u = 0.0f;  // a speed of no number drifts nothing
        if (!std::isfinite(o.v)) o.v = 0.0f;
    }
    GuiLabel::update(ms);
}

void GuiFontLabel::draw(int layer) {
    syncText();
    if (dollar_) return GuiLabel::draw(layer);
    if (glyphCount_ == 0 || drawLayer != layer || (flags & kObjectHidden) || computedColor[3] == 0) return;
    // This call also finds the glyph texture and fills maskQuads_, both of which the child loop
    // below relies on.
    drawGlyphs(nullptr, nullptr);
    // Picture children draw only once the glyph texture is known; image rectangles show
    // through the glyph shapes (the glyph texture on stage 1 is their mask).
    GuiTextureManager::Texture* glyphTexture = texture_ ? texture_->drawTexture() : nullptr;
    if (glyphTexture == nullptr) return;
    GuiRenderContext& context = getGuiManager()->getRenderContext();
    // The sampler is set directly and not through the context, so vertices still queued are
    // flushed before the state changes under them.
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(1, kAddressClamp, kAddressClamp, kAddressClamp,
                                                                kBorderKind);
    if (!context.getFilter(1)) context.setFilter(1, true);
    context.setTexture(1, glyphTexture);
    for (GuiActionObject* child = getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        GuiPrimitive* primitive = child->asPrimitive();
        if (auto* rectangle = util::asRectangle(primitive))
            drawThroughGlyphs(rectangle, layer);
        else if (GuiPrimitiveScroll* scroll = primitive ? primitive->asScroll() : nullptr)
            drawThroughGlyphs(scroll, layer);
        else
            child->draw(layer);
    }
    // The children's queued quads still need the mask, so they go out before stage 1 is emptied.
    context.flush();
    context.setTexture(1, nullptr);  // later batches sample no mask
    drawAfterChildren(layer);
}

// Draws a picture in the shape of the text. The texture's name fills the first bytes of the
// child's record, and the extra zero byte in the buffer ends a name of full length.
void GuiFontLabel::drawThroughGlyphs(GuiPrimitiveRectangle* child, int layer) {
    if (maskQuads_ == nullptr || !child->data || child->drawLayer != layer || (child->flags & kObjectHidden)) return;
    GuiTextureManager* textures = GuiTextureManager::getInstance();
    char name[GuiTextureManager::kNameLength + 1] = {};
    std::memcpy(name, child->data, GuiTextureManager::kNameLength);
    const GuiTextureManager::TextureInfo* info = textures ? textures->getTexture(name) : nullptr;
    GuiTextureManager::Texture* texture = info ? info->drawTexture() : nullptr;
    if (!texture || texture->width == 0 || texture->height == 0) return;
    const std::uint8_t* image = child->data;
    const float tw = float(texture->width), th = float(texture->height);
    ChildPicture picture;
    picture.child = child;
    picture.texture = texture;
    picture.width = child->width;
    picture.height = child->height;
    // Texels become fractions of the texture: a region 32 wide at u = 64 in a texture of 256 runs
    // from 0.25 to 0.375.
    picture.uL = float(readS32(image + kU)) / tw;
    picture.vT = float(readS32(image + kV)) / th;
    picture.uR = float(readS32(image + kU) + readS32(image + kRegionW)) / tw;
    picture.vB = float(readS32(image + kV) + readS32(image + kRegionH)) / th;
    picture.address = kAddressClamp;
    picture.sampling = (child->drawFlags & GuiPrimitiveRectangle::kDrawSecondSampling) != 0;
    // The blend mode stands 4 bytes into the child's tail; without a tail it is 1.
    picture.blendMode = child->tail ? std::int32_t(ds::readLe32(child->tail + 4)) : 1;
    // The first corner's colour is used for the whole picture, since the glyph corners have no
    // counterpart among the child's four.
    std::memcpy(picture.colour, child->corners[0], 4);
    drawPictureThroughGlyphs(picture);
}

// A scroll's pattern shows through the glyphs as it would over its own box: its drift
// offsets and texel scale, repeated.
void GuiFontLabel::drawThroughGlyphs(GuiPrimitiveScroll* child, int layer) {
    if (maskQuads_ == nullptr || !child->data || child->drawLayer != layer || (child->flags & kObjectHidden)) return;
    const GuiTextureManager::TextureInfo* info = child->lookUpTexture();
    GuiTextureManager::Texture* texture = info ? info->drawTexture() : nullptr;
    float du = 0.0f, dv = 0.0f;
    if (!texture || !child->repeatPeriod(*texture, &du, &dv)) return;
    const Matrix44& m = child->worldMatrix;
    const float w = float(child->width), h = float(child->height);
    // The size of the scroll's box on screen, whatever its rotation or scale: 100 wide at a scale
    // of 2 gives 200.
    const float ex = std::fabs(w * m[0].x + h * m[1].x), ey = std::fabs(w * m[0].y + h * m[1].y);
    ChildPicture picture;
    picture.child = child;
    picture.texture = texture;
    picture.width = child->width;
    picture.height = child->height;
    // Counted in periods of the pattern, so the range may pass 1 and the wrapping address repeats
    // it. An offset of 16 and a width of 200 with a period of 64 run from 0.25 to 3.375.
    picture.uL = child->offsetU / du;
    picture.uR = (child->offsetU + ex) / du;
    picture.vT = child->offsetV / dv;
    picture.vB = (child->offsetV + ey) / dv;
    picture.address = kAddressWrap;
    picture.sampling = false;
    picture.blendMode = child->tail ? std::int32_t(ds::readLe32(child->tail + 4)) : 1;
    const std::uint32_t argb = child->cornerColour(0);
    const std::uint8_t rgba[4] = {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
                                  std::uint8_t(argb >> 24)};
    std::memcpy(picture.colour, rgba, 4);
    drawPictureThroughGlyphs(picture);
}

void GuiFontLabel::drawPictureThroughGlyphs(const ChildPicture& picture) {
    // The child's own mapping, continued over the glyph corners: its texture coordinate is the
    // corner's projection on the child's edges P - O and Q - O.
    const Matrix44& m = picture.child->worldMatrix;
    const float ox = m[3].x, oy = m[3].y;
    // P and Q are the child's right and lower edges on screen, as vectors from its origin. Their
    // squared lengths below are the divisors of the projection.
    const float px = float(picture.width) * m[0].x, py = float(picture.width) * m[0].y;
    const float qx = float(picture.height) * m[1].x, qy = float(picture.height) * m[1].y;
    const float pp = px * px + py * py, qq = qx * qx + qy * qy;
    if (pp == 0.0f || qq == 0.0f) return;  // no projection: a child of no width or height

    GuiRenderContext& context = getGuiManager()->getRenderContext();
    context.flush();
    Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, picture.address, picture.address, picture.address,
                                                                kBorderKind);
    if (context.getFilter(0) != picture.sampling) context.setFilter(0, picture.sampling);
    context.setBlendMode(picture.blendMode);
    context.setTexture(0, picture.texture);
    context.setVertexShaderMode(kProgramPlain);
    context.setPixelShaderMode(kProgramPlain);
    std::int32_t quads = 0;
    // The count has to agree with the skip in the loop below, because exactly this many vertices
    // are reserved and written.
    for (std::int32_t k = 0; k < glyphCount_; ++k) quads += glyphs_[k].image ? 1 : 0;
    if (quads == 0) return;
    GuiVertex* out = context.beginVertices(kTriangles, 6 * quads);
    if (!out) return;
    const float uL = picture.uL, uR = picture.uR, vT = picture.vT, vB = picture.vB;
    for (std::int32_t k = 0; k < glyphCount_; ++k) {
        if (!glyphs_[k].image) continue;
        // maskQuads_ runs parallel to glyphs_, so it is indexed by the glyph and not by the quads
        // drawn so far.
        const MaskQuad& q = maskQuads_[k];
        static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
        for (int c : kOrder) {
            GuiVertex& vertex = *out++;
            const float dx = q.x[c] - ox, dy = q.y[c] - oy;
            vertex.x = q.x[c];
            vertex.y = q.y[c];
            // For an unrotated child 100 wide at x = 50, a corner at x = 75 gives 25 * 100 / 10000
            // = 0.25 of the way from uL to uR. Corners outside the child fall beyond that range
            // and are clamped or wrapped by the sampler.
            vertex.u = uL + (uR - uL) * (dx * px + dy * py) / pp;
            vertex.v = vT + (vB - vT) * (dx * qx + dy * qy) / qq;
            vertex.u2 = q.u[c];
            vertex.v2 = q.v[c];
            storeColour(vertex.color, picture.colour, picture.child->computedColor);
            std::memset(vertex.unused, 0, sizeof vertex.unused);
        }
    }
    context.endVertices();
}

// Does two jobs in one pass: it writes the glyph quads and records their corners in maskQuads_. A
// null matrix or colour means the label's own. Without a manager, or in mask-only mode, the
// corners are still recorded.
void GuiFontLabel::drawGlyphs(const Matrix44* matrix, const std::uint8_t* colour) {
    if (glyphCount_ == 0) return;
    GuiManager* manager = getGuiManager();
    // One texture serves all glyphs of the label, named by the first glyph's record and kept until
    // setSheet drops it. A null first record leaves the lookup for a later draw.
    if (texture_ == nullptr) {
        const std::uint8_t* first = glyphs_[0].image;
        GuiTextureManager* textures = GuiTextureManager::getInstance();
        if (first && textures) {
            char name[GuiTextureManager::kNameLength + 1] = {};
            std::memcpy(name, first, GuiTextureManager::kNameLength);
            texture_ = textures->getTexture(name);
        }
    }
    GuiTextureManager::Texture* texture = texture_ ? texture_->drawTexture() : nullptr;
    const Matrix44& m = matrix ? *matrix : worldMatrix;
    const std::uint8_t* drawn = colour ? colour : computedColor;
    const bool slanted = (options & 2) != 0;
    const float zeroHeight = float(recordHeight(sheetGlyph(0)));
    const bool drawing = drawMode != kMaskOnly && manager != nullptr;

    GuiVertex* out = nullptr;
    GuiRenderContext* context = drawing ? &manager->getRenderContext() : nullptr;
    if (context) {
        const std::int32_t mode = drawMode == kDrawAndMask ? 1 : drawMode;
        const std::int32_t program = (options & 1) ? kProgramSecond : kProgramPlain;
        context->flush();
        Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, kAddressClamp, kAddressClamp, kAddressClamp,
                                                                    kBorderKind);
        if (!context->getFilter(0)) context->setFilter(0, true);
        context->setBlendMode(mode);
        context->setTexture(0, texture);
        context->setVertexShaderMode(program);
        context->setPixelShaderMode(program);
        out = context->beginVertices(kTriangles, 6 * glyphCount_);
        // Without vertex room the loop still runs, so the children's mask corners stay up to date.
        if (out == nullptr) context = nullptr;
    }
    std::int32_t emitted = 0;
    // Each drawn glyph's corners, local and on screen, and its glyph texture coordinates,
    // for the overlays drawn after the glyphs.
    struct Corners {
        float lx[4], ly[4];
        MaskQuad screen;
    };
    Corners corners[kMaxGlyphs];
    std::int32_t cornerCount = 0;
    for (std::int32_t k = 0; k < glyphCount_; ++k) {
        const Glyph& g = glyphs_[k];
        MaskQuad* quad = maskQuads_ ? &maskQuads_[k] : nullptr;
        // Cleared first, so that a glyph without a picture leaves no corners from an earlier text.
        if (quad) *quad = MaskQuad{};
        if (g.image == nullptr) continue;  // a glyph the sheet lacks is not drawn
        const std::int32_t placement = g.packedX & 3;
        // The shift keeps the sign, so glyphs left of the origin come back as negative positions.
        float x = float(g.packedX >> 2);
        if (fixedAdvance > 0) {
            // With a fixed advance each letter is centred in its cell, and a mark moves by its
            // letter's offset, not by one from its own width. A letter 30 wide in a cell of 40
            // moves 5 pixels, and so does its mark.
            const Glyph& base = placement == kMarkBefore && k + 1 < glyphCount_ ? glyphs_[k + 1]
                                : placement == kMarkAfter && k > 0             ? glyphs_[k - 1]
                                                                               : g;
            x += float((std::int64_t(fixedAdvance) - recordWidth(base.image)) >> 1);
        }
        const float y = float(g.y), w = float(recordWidth(g.image)), h = float(recordHeight(g.image));
        // Corners run top left, bottom left, top right, bottom right. The slant moves the two
        // upper ones right by the glyph's height times kSlant and leaves the foot in place.
        const float fx[4] = {x + (slanted ? h * kSlant : 0.0f), x, x + w + (slanted ? h * kSlant : 0.0f), x + w};
        const float fy[4] = {y, y + h, y, y + h};
        float u[4] = {}, v[4] = {};
        if (texture && texture->width && texture->height) {
            const float tw = float(texture->width), th = float(texture->height);
            float uL = float(readS32(g.image + kU)) / tw, vT = float(readS32(g.image + kV)) / th;
            float uR = float(std::int64_t(readS32(g.image + kU)) + readS32(g.image + kRegionW)) / tw;
            float vB = float(std::int64_t(readS32(g.image + kV)) + readS32(g.image + kRegionH)) / th;
            const std::uint32_t imageFlags = ds::readLe32(g.image + kFlags);
            // The flips exchange texture coordinates and leave the corners alone, so a gradient
            // still runs from top to bottom on an inverted picture.
            if (imageFlags & 1) std::swap(vT, vB);
            if (imageFlags & 2) std::swap(uL, uR);
            const float us[4] = {uL, uL, uR, uR}, vs[4] = {vT, vB, vT, vB};
            std::copy(us, us + 4, u);
            std::copy(vs, vs + 4, v);
        }
        std::uint32_t corner[4];
        if (coloursSet_) {
            std::uint32_t top = top_, bottom = bottom_;
            // A glyph moved off the row's top takes its own part of the gradient: at y = 19, 10
            // high, with a '0' of 40, it runs from 0.475 to 0.725. A mark lying wholly above the
            // row gets the top colour, as lerpColour clamps.
            if (g.y != 0 && zeroHeight > 0.0f) {
                top = lerpColour(top_, bottom_, y / zeroHeight);
                bottom = lerpColour(top_, bottom_, (y + h) / zeroHeight);
            }
            corner[0] = corner[2] = top;
            corner[1] = corner[3] = bottom;
        } else {
            for (std::size_t c = 0; c < 4; ++c) corner[c] = ds::readLe32(g.image + kCorners + 4 * c);
        }
        float sx[4], sy[4];
        for (int c = 0; c < 4; ++c) {
            // The local point goes through the first two rows of the matrix plus the translation
            // in the fourth; z plays no part.
            sx[c] = m[3].x + fx[c] * m[0].x + fy[c] * m[1].x;
            sy[c] = m[3].y + fx[c] * m[0].y + fy[c] * m[1].y;
        }
        if (quad) {
            std::copy(sx, sx + 4, quad->x);
            std::copy(sy, sy + 4, quad->y);
            std::copy(u, u + 4, quad->u);
            std::copy(v, v + 4, quad->v);
        }
        if (!context) continue;
        if (!overlays_.empty()) {
            // Packed without gaps, unlike maskQuads_, so the overlay loop can reserve exactly
            // cornerCount quads.
            Corners& kept = corners[cornerCount++];
            std::copy(fx, fx + 4, kept.lx);
            std::copy(fy, fy + 4, kept.ly);
            std::copy(sx, sx + 4, kept.screen.x);
            std::copy(sy, sy + 4, kept.screen.y);
            std::copy(u, u + 4, kept.screen.u);
            std::copy(v, v + 4, kept.screen.v);
        }
        // Two triangles that share the edge from bottom left to top right.
        static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
        for (int c : kOrder) {
            GuiVertex& vertex = out[emitted++];
            vertex.x = sx[c];
            vertex.y = sy[c];
            vertex.u = u[c];
            vertex.v = v[c];
            // Marks the vertex as unmasked, in the place where children and overlays put glyph
            // coordinates.
            vertex.u2 = kGuiNoMask;
            vertex.v2 = 0.0f;
            std::uint8_t rgba[4];
            util::expandHalfColor(corner[c], rgba);
            storeColour(vertex.color, rgba, drawn);
            std::memset(vertex.unused, 0, sizeof vertex.unused);
        }
    }
    if (!context) return;
    // Glyphs the sheet lacks leave their room empty: a degenerate pair at the origin.
    for (; emitted < 6 * glyphCount_; ++emitted) out[emitted] = GuiVertex{};
    context->endVertices();
    if (overlays_.empty() || cornerCount == 0 || texture == nullptr) return;
    // The overlays, last: each glyph quad again with the overlay's texture (wrapping) on stage
    // 0 and the glyph texture on stage 1 as its mask.
    for (const Overlay& o : overlays_) {
        GuiTextureManager::Texture* picture = o.texture ? o.texture->drawTexture() : nullptr;
        if (o.pattern == nullptr || picture == nullptr || picture->width == 0 || picture->height == 0) continue;
        const float tw = float(picture->width), th = float(picture->height);
        context->flush();
        Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(0, kAddressWrap, kAddressWrap, kAddressWrap,
                                                                    kBorderKind);
        Varn::Kiva::Engine::Dw::RenderInterface::setSamplerAddress(1, kAddressClamp, kAddressClamp, kAddressClamp,
                                                                    kBorderKind);
        if (!context->getFilter(1)) context->setFilter(1, true);
        context->setBlendMode(o.blendMode);
        context->setTexture(0, picture);
        context->setTexture(1, texture);
        context->setVertexShaderMode(kProgramPlain);
        context->setPixelShaderMode(kProgramPlain);
        GuiVertex* at = context->beginVertices(kTriangles, 6 * cornerCount);
        if (at == nullptr) continue;
        for (std::int32_t k = 0; k < cornerCount; ++k) {
            const Corners& c = corners[k];
            static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
            for (int n : kOrder) {
                GuiVertex& vertex = *at++;
                vertex.x = c.screen.x[n];
                vertex.y = c.screen.y[n];
                // The pattern is laid over the label's local coordinates, not each glyph's, so it
                // runs on from letter to letter and turns with the label. A corner at 10 with a
                // drift of 6 in a texture of 64 samples 0.25.
                vertex.u = (c.lx[n] + o.u) / tw;
                vertex.v = (c.ly[n] + o.v) / th;
                vertex.u2 = c.screen.u[n];
                vertex.v2 = c.screen.v[n];
                storeColour(vertex.color, o.pattern->colour, drawn);
                std::memset(vertex.unused, 0, sizeof vertex.unused);
            }
        }
        context->endVertices();
        // Flushed while the glyph texture is still bound, or this overlay's quads would lose their
        // mask.
        context->flush();
        context->setTexture(1, nullptr);  // later batches sample no mask
    }
}

}  // namespace vireo::gui
