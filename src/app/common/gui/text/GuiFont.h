// A GUI font: one or two glyph sheets bound to the metrics item that describes them, and the
// glyph code space of each language (formats in GuiFontDataFormat.txt). The items stay owned
// by their resource pack and are only read: binding checks every part against the item's
// size and refuses, with one report, an item whose parts do not fit; the font then answers
// as a font without tables (half-cell widths, a 16-column grid, no extension).
// The operations with a language argument take the language index; the others read the
// current language at the call. Binding happens once; every other operation only reads.
#pragma once
#include <app/common/gui/render/GuiTextureManager.h>

#include <cstdint>

namespace vireo::gui {

struct GuiGlyphMetrics {
    std::int32_t left = 0;
    std::int32_t width = 0;
    std::int32_t right = 0;
    std::int32_t advance() const { return left + width + right; }
};

struct GuiGlyphRect {
    std::int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool isEmpty() const { return x0 == x1; }
};

// A vertex of a glyph quad; quads are top-left, bottom-left, top-right, bottom-right.
struct GuiGlyphVertex {
    float x, y, u, v;
};

struct GuiButtonRect {
    float x, y, w, h;
    float left, top, right, bottom;
};

struct GuiButtonPicture {
    GuiButtonRect picture;
    GuiButtonRect overlay;   // width 0: none; a negative height draws it transposed
    std::int32_t markClass;  // -1 none
};

// Carried by the caller from one laid-out line to the next; a new text starts all zero.
struct TextRunState {
    std::uint8_t colourCode = 0;
    std::uint8_t italic = 0;
    std::uint8_t centring = 0;
    std::uint8_t raw = 0;
};

// One laid-out line: the bytes [start, end) are drawn, the next line starts at next.
struct LineLayout {
    const char* start = nullptr;
    const char* end = nullptr;
    const char* next = nullptr;
    std::int32_t width = 0;
    TextRunState state;
};

// What one built line wrote.
struct LineQuads {
    static constexpr std::uint32_t kItalicAtEnd = 0x02, kItalicUsed = 0x04, kCentringAtEnd = 0x20,
                                   kCentred = 0x40;
    std::uint32_t glyphs = 0;
    std::uint32_t buttons = 0;  // quads
    std::uint32_t ruby = 0;
    std::uint32_t flags = 0;
    std::int32_t colourCode = 0;
    float width = 0;
};

// The buffers a line is built into, with the room left in each (in vertices); the colour
// arrays and the extension bit set are indexed by glyph in the whole buffer, the line's first
// glyph being firstVertex / 4.
struct GuiQuadTarget {
    GuiGlyphVertex* glyphs = nullptr;
    std::uint32_t glyphRoom = 0;
    GuiGlyphVertex* buttons = nullptr;
    std::uint32_t buttonRoom = 0;
    GuiGlyphVertex* ruby = nullptr;
    std::uint32_t rubyRoom = 0;
    std::uint32_t* fillColours = nullptr;
    std::uint32_t* edgeColours = nullptr;
    std::uint32_t* extensionBits = nullptr;
    std::uint32_t extensionBitCount = 0;
    std::uint32_t firstVertex = 0;
};

class GuiFont {
public:
    static constexpr std::int32_t kSingleByteCount = 224;  // codes 0x20-0xFF
    static constexpr std::uint32_t kMetricsHeaderSize = 32;
    static constexpr std::uint32_t kTableSize = kSingleByteCount * 4;

    GuiTextureManager::TextureInfo* mainTexture = nullptr;
    GuiTextureManager::TextureInfo* extensionTexture = nullptr;
    GuiTextureManager::TextureInfo* buttonTexture = nullptr;
    std::uint32_t cell = 0;
    std::uint32_t singleByteHeight = 0;
    std::uint32_t margin = 0;
    std::uint32_t lineBoxHeight = 0;
    std::uint32_t descent = 0;
    std::uint32_t ascent = 0;
    const std::uint8_t* metrics = nullptr;  // 224 records, or null
    const std::uint8_t* kerningPairs = nullptr;
    std::uint32_t kerningCount = 0;
    const std::uint8_t* map = nullptr;  // little-endian 16-bit entries
    std::uint32_t mapCount = 0;
    const std::uint8_t* positions = nullptr;  // 224 records, or null
    const std::uint8_t* extension = nullptr;  // big-endian 16-bit entries, as loaded
    std::uint32_t extensionCount = 0;
    std::uint32_t extensionColumns = 0;
    std::uint32_t flags = 0;

    // Binds a metrics item of size bytes for the language; false (with one report, the font
    // without tables) when its parts do not fit. The header's numbers are kept when it fits.
    static bool attachMetrics(GuiFont& font, const std::uint8_t* item, std::uint32_t size, bool forceLatin);
    static bool attachMetrics(GuiFont& font, const std::uint8_t* item, std::uint32_t size, bool forceLatin,
                              std::int32_t language);
    // Binds an extension item of size bytes; false (with one report, no extension) when its
    // list does not fit or it has no columns. The item is not changed, so it can be bound to
    // any number of fonts.
    static bool attachExtension(GuiFont& font, const std::uint8_t* item, std::uint32_t size);

    // Rows of the two-byte map in a language's layout (the map holds rows x row length).
    static std::uint32_t mapSize(std::int32_t language);
    // Glyph code of a two-byte character (may lie outside the map, even below 256).
    static std::int32_t glyphCode(std::uint8_t lead, std::uint8_t trail);
    static std::int32_t glyphCode(std::int32_t language, std::uint8_t lead, std::uint8_t trail);
    static std::int32_t foldLatinRow(std::int32_t code);
    static std::uint32_t latinRowCode(std::uint8_t trail);
    static std::uint32_t latinRowCode(std::int32_t language, std::uint8_t trail);
    static std::uint8_t latinTrailToSingleByte(std::uint8_t trail);
    // A two-byte extended Latin code (lead << 8 | trail) as its single-byte code: a lead of 0
    // is the byte itself, the language's Latin lead (0x80 in languages 8-10, else 0x85) maps
    // its trail, any other lead is '?'.
    static std::uint8_t extendedToSingleByte(std::uint32_t code);
    static std::uint8_t extendedToSingleByte(std::uint32_t code, std::int32_t language);

    // True when the map lacks the two-byte code: outside the map, or entry 0 for any code but 256.
    static bool isMissingInMap(const GuiFont& font, std::int32_t code);
    static GuiGlyphMetrics glyphMetrics(const GuiFont& font, std::int32_t code);
    static GuiGlyphMetrics glyphMetrics(const GuiFont& font, std::int32_t code, std::int32_t language);
    static std::int32_t kerning(const GuiFont& font, std::int32_t first, std::int32_t second);
    static GuiGlyphRect glyphRect(const GuiFont& font, std::int32_t code);
    static GuiGlyphRect glyphRect(const GuiFont& font, std::int32_t code, std::int32_t language);
    static GuiGlyphRect extensionRect(const GuiFont& font, std::int32_t code);
    static GuiGlyphRect extensionRect(const GuiFont& font, std::int32_t code, std::int32_t language);

    // Heights of the italic shear: single-byte codes lean over their class in quarters of
    // the line box, two-byte codes over the ascent; descenders sit the descent lower.
    static std::uint32_t italicOverhang(const GuiFont& font, std::int32_t code);
    static std::uint32_t italicBaseHeight(const GuiFont& font, std::int32_t code);

    // Writes the four vertices of a glyph; true when it came from the main sheet (or the font
    // has no main texture yet: texture coordinates 0), false from the extension sheet.
    static bool emitGlyphQuad(const GuiFont& font, GuiGlyphVertex* out, float x, float y, float w, float h,
                              std::int32_t code, std::int32_t language);
    // A button rectangle at (px, py); transposed turns its texture a quarter round.
    static void makeQuad(GuiGlyphVertex* out, float px, float py, const GuiButtonRect& rect,
                         bool transposed = false);
    // The pad picture of a button index with its overlay and marks; the vertices written
    // (an empty quad for no index).
    static std::int32_t emitButtonGlyph(GuiGlyphVertex* out, std::int32_t index, float x, float y);
    // In keyboard glyph mode: one 18-pixel key cap of the key sheet per key bound to the
    // index's pad buttons (at most four, spacing apart), stopping at the first unbound one;
    // otherwise the pad picture. The vertices written.
    static std::int32_t emitButtonGlyph(GuiGlyphVertex* out, std::int32_t index, float x, float y,
                                        std::int32_t spacing, bool keyboard);

    // 42 for a cell of 28, otherwise cell + 8.
    static std::int32_t lineHeight(const GuiFont& font);

    // Flags of buildLineQuads.
    static constexpr std::uint32_t kLineItalic = 0x01, kLineItalicState = 0x02, kLineEdged = 0x08,
                                   kLineColours = 0x10, kLineCentringState = 0x20, kLineColoursAlways = 0x80;
    // Flag of countGlyphs: the line holds a colour code.
    static constexpr std::uint32_t kCountHasColour = 0x10;

    // One line of text: where it ends within maxWidth pixels, its width and the state after it.
    // stopAtBar ends the text at a "|" outside raw mode. The first character of a line always
    // stays on it, so every line loop ends.
    static LineLayout layoutText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                                 std::int32_t spacing, TextRunState& state);
    static LineLayout layoutText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                                 std::int32_t spacing, TextRunState& state, std::int32_t language);
    static LineLayout measureText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                                  std::int32_t spacing);
    static LineLayout measureText(const GuiFont& font, bool stopAtBar, const char* text, std::int32_t maxWidth,
                                  std::int32_t spacing, std::int32_t language);
    // Glyphs, button quads and ruby glyphs of count bytes of a laid-out line.
    static std::uint32_t countGlyphs(const char* text, std::uint32_t count, std::uint32_t* glyphs,
                                     std::uint32_t* buttons, std::uint32_t* ruby);
    static std::uint32_t countGlyphs(const char* text, std::uint32_t count, std::uint32_t* glyphs,
                                     std::uint32_t* buttons, std::uint32_t* ruby, std::int32_t language);
    // Writes the quads of count bytes of a laid-out line at pen (x, y), y the line's top. A
    // quad without room is left out and the pen moves on as if it were there.
    static LineQuads buildLineQuads(const GuiFont& font, const GuiFont* rubyFont, const GuiQuadTarget& target,
                                    std::int32_t colourCode, const char* text, std::uint32_t count, float x,
                                    float y, std::uint32_t flags);
    static LineQuads buildLineQuads(const GuiFont& font, const GuiFont* rubyFont, const GuiQuadTarget& target,
                                    std::int32_t colourCode, const char* text, std::uint32_t count, float x,
                                    float y, std::uint32_t flags, std::int32_t language);

    // The widest line (lines of maxWidth, 1,088 when 0 or less; letter spacing 0) and the
    // height of all lines plus extra lines of single-byte height + 8. The leading size is not
    // read.
    static std::int32_t textWidth(const GuiFont& font, std::int32_t size, const char* text, bool stopAtBar,
                                  std::int32_t maxWidth);
    static std::int32_t textWidth(const GuiFont& font, std::int32_t size, const char* text, bool stopAtBar,
                                  std::int32_t maxWidth, std::int32_t language);
    static std::int32_t textHeight(const GuiFont& font, std::int32_t size, const char* text, std::int32_t extraLines);
    static std::int32_t textHeight(const GuiFont& font, std::int32_t size, const char* text, std::int32_t extraLines,
                                   std::int32_t language);

    // The confirm-button swap and the keyboard glyph mode (configuration flag 26) of now.
    static bool confirmButtonSwapped();
    static bool keyboardGlyphMode();

    // The line breaker's sets; code is the byte, or lead << 8 | trail for two bytes. The
    // Western languages and Korean forbid nothing.
    static bool isLineStartForbidden(std::int32_t language, std::uint32_t code);
    static bool isLineEndForbidden(std::int32_t language, std::uint32_t code);

    // Button glyphs; code is lead << 8 | trail. The index is 0-32, -1 for none; swapped is the
    // confirm-button swap, keyboard the keyboard glyph mode.
    static bool isButtonCode(std::uint32_t code, std::int32_t language);
    static std::int32_t buttonIndex(std::uint32_t code, std::int32_t language, bool swapped);
    static std::int32_t buttonMarkClass(std::int32_t index);
    static const GuiButtonPicture* buttonPicture(std::int32_t index);
    static std::int32_t buttonVertexCount(std::int32_t index, bool keyboard);
    static std::int32_t buttonAdvance(std::int32_t index, std::int32_t spacing, bool keyboard);

    // Colours of a colour code (0xAARRGGBB); above 30 counts as 1, code 0 is 0 in both.
    static std::uint32_t colourCodeFill(std::int32_t code);
    static std::uint32_t colourCodeEdge(std::int32_t code);

    static std::uint32_t fullWidthSpaceCode(std::int32_t language);
    static std::uint32_t buttonBaseCode(std::int32_t language);
    static std::uint32_t hollowSquareCode(std::int32_t language);
    // The zero-advance icon, as a glyph code of the language.
    static bool isZeroAdvanceGlyph(std::int32_t code, std::int32_t language);
};

}  // namespace vireo::gui
