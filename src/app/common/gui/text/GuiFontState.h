// The glyphs of one text as a widget keeps them: the quads of its laid-out lines (main, ruby
// and button buffers, which the widget allocates, sizes with GuiFont::countGlyphs and frees),
// per-glyph colours, the extension bit set, and the draw that sends them to the GUI render
// context in four passes. Drawing thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/text/GuiFont.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::gui {

class GuiRenderContext;

// What the widget gives the draw each frame. Colours are 0xAARRGGBB; the multiplier (0-1 per
// channel, R, G, B, A) scales per-glyph colours.
struct GuiTextDrawParams {
    GuiRenderContext* context = nullptr;
    Varn::Kiva::Engine::Math::Matrix44 world;
    std::uint32_t fill = 0xFFFFFFFFu;
    std::uint32_t edge = 0xFF000000u;
    std::uint32_t button = 0xFFFFFFFFu;
    float edgeConstant[4] = {};
    float colourScale[4] = {1, 1, 1, 1};
};

class GuiFontState {
public:
    static constexpr std::uint32_t kEdged = 1u << 1;
    static constexpr std::uint32_t kHasItalics = 1u << 3;
    static constexpr std::uint32_t kItalicState = 1u << 4;
    static constexpr std::uint32_t kGlyphColoursWhereSet = 1u << 6;
    static constexpr std::uint32_t kGlyphColoursAlways = 1u << 7;
    static constexpr std::uint32_t kCentringState = 1u << 8;
    static constexpr std::uint32_t kCentreLine = 1u << 9;
    static constexpr std::uint32_t kBlendShift = 10;

    GuiGlyphVertex* glyphs = nullptr;  // four vertices per glyph
    std::uint16_t glyphCapacity = 0;   // glyphs
    std::uint16_t glyphCount = 0;
    GuiGlyphVertex* buttons = nullptr;
    std::uint16_t buttonCapacity = 0;  // quads
    std::uint16_t buttonCount = 0;
    GuiGlyphVertex* ruby = nullptr;
    std::uint16_t rubyCapacity = 0;
    std::uint16_t rubyCount = 0;
    const GuiFont* font = nullptr;
    const GuiFont* rubyFont = nullptr;  // null: the main font
    GuiTextureManager::TextureInfo* buttonTexture = nullptr;
    std::uint32_t flags = 0;
    float mainRcp[2] = {};
    float extensionRcp[2] = {};
    float rubyRcp[2] = {};
    float widest = 0;
    std::uint32_t* fillColours = nullptr;  // one per glyph, 0 none
    std::uint32_t* edgeColours = nullptr;
    std::int32_t colourCode = 0;
    std::uint32_t* extensionBits = nullptr;
    std::uint32_t extensionBitCount = 0;

    // Sets the fonts and the reciprocal sizes of their textures (0 without a resident texture).
    void bindFont(const GuiFont* main, const GuiFont* rubyFont);
    // Takes the font alone and the reciprocal sizes of its glyph texture (0 without one).
    void bindFontTexture(const GuiFont* main);
    // Empties the buffers, the bit set and the carried states for a new text.
    void clear();
    // Builds count bytes of a laid-out line at (x, y) behind what is built, carrying the
    // italic, centring and colour states; edged text grows the new glyphs.
    LineQuads buildLine(const char* text, std::uint32_t count, float x, float y);

    void translateGlyphs(std::uint32_t first, std::uint32_t count, float dx, float dy);
    void growGlyphQuads(std::uint32_t first, std::uint32_t count);
    void shrinkGlyphQuads(std::uint32_t first, std::uint32_t count);
    void growRubyQuads(std::uint32_t first, std::uint32_t count);
    void shrinkRubyQuads(std::uint32_t first, std::uint32_t count);
    // Fades glyphs [first, end) from start to end factor along the run; colours R, G, B, A.
    void applyAlphaGradient(std::uint32_t first, std::uint32_t end, const std::uint8_t fill[4],
                            const std::uint8_t edge[4], float startFactor, float endFactor, float alphaScale);
    // The wipe of glyphs [first, end) of one line: each glyph's weight is (1 - p) x left +
    // p x right clamped to 0..1, p its right edge measured from the line's origin over the
    // line's extent (1 for every glyph of a line of no extent); its alphas become weight x
    // the colours' alpha x alphaScale. Colours R, G, B, A.
    void setFadeRamp(std::uint32_t first, std::uint32_t end, const std::uint8_t top[4], const std::uint8_t bottom[4],
                     float left, float right, float alphaScale);
    std::uint32_t countExtensionGlyphs() const;
    bool isExtensionGlyph(std::uint32_t glyph) const;

    void draw(const GuiTextDrawParams& params) const;
};

}  // namespace vireo::gui
