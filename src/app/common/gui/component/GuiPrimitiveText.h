// The text primitive: a text laid out into glyphs with a GUI font, kept with the glyph
// buffers it owns and drawn through the font state. It fades in or out as a left-to-right
// wipe; its characters can also be revealed or hidden one after another over a time (a delay
// first). The owner advances the time with update.
#pragma once
#include <app/common/gui/component/GuiPrimitive.h>
#include <app/common/gui/text/GuiFontState.h>

#include <cstdint>

namespace vireo::gui {

class GuiPrimitiveText : public GuiPrimitive {
public:
    static constexpr std::uint16_t kDrawSwitch = 0x20;
    static constexpr std::uint16_t kRevealing = 0x40;
    static constexpr std::uint16_t kHiding = 0x80;
    static constexpr std::uint16_t kLiteralLines = 0x100;

    GuiPrimitiveText() = default;
    ~GuiPrimitiveText() override;

    // Lays the text out in at most maxLines lines of maxWidth pixels; null or an empty text
    // clears it. The text stays the caller's while it is shown. The glyph count.
    std::uint32_t setText(const char* text, const GuiFont& font, std::int32_t maxWidth, std::uint32_t maxLines);
    void clearText();
    const char* text() const { return text_; }
    const GuiFontState& fontState() const { return state_; }
    float lineAdvance() const { return lineAdvance_; }
    // The text ends at its first '|' (outside literal stretches): a row showing one entry
    // of a list held in one buffer. Laid out again at the next setText.
    bool stopAtBar = false;

    // Delay and duration in milliseconds; the reveal shows the characters first to last, the
    // hide takes them away in the same order. A duration of 0 ends at once.
    void startCharacterReveal(float delay, float duration);
    void startCharacterHide(float delay, float duration);
    bool isRevealRunning() const;
    float revealTime() const { return revealTime_; }
    float revealDuration() const { return revealDuration_; }
    // How much of character index shows now (0 hidden, 1 whole).
    float characterWeight(std::uint32_t index) const;

    // The two wipes, left to right over each line: the fade in shows the text (its weight
    // eased by a quarter sine), the fade out takes it away (linear). Delay and duration in
    // milliseconds; a duration at or below 0 ends on the spot, the fade in showing the full
    // colours and the fade out leaving the glyphs at weight 0. The fade out applies its first
    // ramp at once.
    void startFadeIn(float delay, float duration);
    void startFadeOut(float delay, float duration);
    bool isFading() const { return wipe_ && (textFlags & (kRevealing | kHiding)) != 0; }
    float fadeElapsed() const { return revealTime_; }
    // Both colours of the glyphs (R, G, B, A); a running fade or reveal stops and the text
    // shows in full.
    void setColor(const std::uint8_t rgba[4]);
    // The top colour as setColor takes it, then the bottom one.
    void setColors(const std::uint8_t top[4], const std::uint8_t bottom[4]);
    const std::uint8_t* colorTop() const { return colorTop_; }
    const std::uint8_t* colorBottom() const { return colorBottom_; }
    // Outline mode bits 0x4 and 0x8 set and the font has an outline: 1 pixel in language 0, 2
    // in the others; else 0.
    std::int32_t outlineExtra() const;
    // With textFlags 0x4: lines narrower than the widest move right by half the difference
    // (not in languages 0, 8, 9 and 10), then the primitive is placed at ((wrap - widest) / 2,
    // 0) when the widest line is narrower than the wrap width given.
    void centerLines(std::int32_t wrapWidth);
    // Per line as laid out: first glyph, glyph count, width in pixels.
    struct Line {
        std::uint16_t firstGlyph = 0, glyphCount = 0;
        float width = 0.0f;
        bool separator = false;  // the line is control code 3: a rule across the text
    };
    std::uint32_t lineCount() const { return lineCount_; }
    const Line& line(std::uint32_t index) const { return lines_[index < kMaxLines ? index : 0]; }
    static constexpr std::uint32_t kMaxLines = 20;  // the rest of a longer text is not shown

    // The text laid out with the font bound by setFont in lines of getWrapWidth (1280 when
    // that is 0); switch is option 0x2 (a text of the text tables). Null clears. The glyph
    // count; 0 without a font.
    std::uint32_t setText(const char* text, bool fromTextTable);
    void setFont(const GuiFont* font) { boundFont_ = font; }
    const GuiFont* font() const { return boundFont_; }
    // The height a label centres the text by: its own line height, else the bound font's size
    // (the line advance adds 8 below the glyphs, which would stand a centred text high).
    std::int32_t nominalHeight() const {
        const GuiFont* f = boundFont_ ? boundFont_ : font_;
        return f ? lineSize(*f) : std::int32_t(lineHeight);
    }
    // Characters per line for the wrap width; mode 1 (parts of the resources) stores 0.
    void setColumns(std::int32_t count, std::int32_t mode) { columns = mode == 1 ? 0 : std::int16_t(count); }
    // wrapWidth when set, else columns x (the font's size + the outline extra); 0 for neither.
    std::int32_t getWrapWidth() const;
    std::int16_t columns = 0;
    std::int16_t wrapWidth = 0;
    // The size lines advance and wrap by (0: the font's); the override is the height a label
    // aligns the text with (0: its line advance).
    std::int16_t lineHeight = 0;
    std::int16_t lineHeightOverride = 0;
    float separatorWidth = 0.0f;  // 0: the widest line

    // Its own draw: the world matrix and C = the result colour / 255 taken twice (once for the
    // colour, once as the multiplier), or the override's colour times the result colour.
    void drawBeforeChildren(int layer) override;
    void drawWith(const GuiDrawOverride* override);
    void update(float ms) override;
    GuiPrimitiveText* asText() override { return this; }
    // The font's texture sizes are read again.
    void refreshFont() override;
    // Draws the glyphs with the colours (R, G, B, A, not yet scaled by params' multiplier),
    // each character's alpha taken by the reveal.
    void drawText(const GuiTextDrawParams& params, const std::uint8_t fill[4], const std::uint8_t edge[4]);

    std::int32_t fontSlot = 0;
    bool empty = false;  // text mode 1: no text
    std::uint16_t textFlags = 0x8;

private:
    std::int32_t lineSize(const GuiFont& font) const;
    bool allocateCharacterColours();
    void releaseCharacterColours();
    void startWipe(bool in, float delay, float duration);
    void applyWipe(const std::uint8_t top[4], const std::uint8_t bottom[4]);
    void endFade();
    void drawSeparators(const GuiTextDrawParams& params);

    GuiFontState state_;
    void* glyphMemory_ = nullptr;
    std::uint32_t* colourMemory_ = nullptr;  // fill, then edge colours, one word a glyph
    const char* text_ = nullptr;
    const GuiFont* font_ = nullptr;      // the font the text was laid out with
    const GuiFont* boundFont_ = nullptr;  // the font setFont bound
    float lineAdvance_ = 0.0f;
    float revealTime_ = 0.0f;
    float revealDuration_ = 0.0f;
    bool wipe_ = false;  // the running fade is a wipe, not the character reveal
    std::uint8_t colorTop_[4] = {255, 255, 255, 255};
    std::uint8_t colorBottom_[4] = {255, 255, 255, 255};
    Line lines_[kMaxLines];
    std::uint32_t lineCount_ = 0;
};


}  // namespace vireo::gui
