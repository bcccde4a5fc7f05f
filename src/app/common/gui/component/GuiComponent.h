// The widgets and drawing primitives that the resource provider builds, in their least form:
// they keep what the provider gives them, and of the primitives the image rectangle and the
// text (held by the labels) draw. Data pointers point into the resource block, which outlives the tree.
#pragma once
#include <app/common/gui/GuiActionObject.h>
#include <app/common/gui/GuiFontState.h>

#include <cstdint>

namespace vireo::gui {

// ARGB (alpha in the top byte) into R, G, B, A.
void argbToRgba(std::uint32_t argb, std::uint8_t out[4]);

class GuiComponent : public GuiActionObject {
public:
    GuiComponent* asComponent() override { return this; }
};

class GuiFrame : public GuiComponent {};

// A component that holds a list's rows.
class GuiPanel : public GuiComponent {};

class GuiPrimitive : public GuiActionObject {
public:
    GuiPrimitive* asPrimitive() override { return this; }
    // The source record (part index, draw mode) in place of the record's tail; not owned.
    void setSource(const std::uint8_t* source) { tail = source; }
    const std::uint8_t* data = nullptr;    // the part's data
    const std::uint8_t* record = nullptr;  // the component record it was placed by
    const std::uint8_t* tail = nullptr;    // that record's 16-byte tail
};

// The text primitive: a text laid out into glyphs with a GUI font, kept with the glyph
// buffers it owns and drawn through the font state. Its characters can be revealed or hidden
// one after another over a time (a delay first); the owner advances the time with update.
class GuiPrimitiveText : public GuiPrimitive {
public:
    static constexpr std::uint16_t kDrawSwitch = 0x20;
    static constexpr std::uint16_t kRevealing = 0x40;
    static constexpr std::uint16_t kHiding = 0x80;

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

    void update(float ms) override;
    // Draws the glyphs with the colours (R, G, B, A, not yet scaled by params' multiplier),
    // each character's alpha taken by the reveal.
    void drawText(const GuiTextDrawParams& params, const std::uint8_t fill[4], const std::uint8_t edge[4]);

    std::int32_t fontSlot = 0;
    bool empty = false;  // text mode 1: no text
    std::uint16_t textFlags = 0x8;

private:
    bool allocateCharacterColours();
    void releaseCharacterColours();

    GuiFontState state_;
    void* glyphMemory_ = nullptr;
    std::uint32_t* colourMemory_ = nullptr;  // fill, then edge colours, one word a glyph
    const char* text_ = nullptr;
    float lineAdvance_ = 0.0f;
    float revealTime_ = 0.0f;
    float revealDuration_ = 0.0f;
};

// A label draws its text on top of its children, laid out in lines of its box width (1,088
// pixels without a box) and placed in the box by its alignment kind. The text is laid out
// again whenever its bytes, pointer or font change; a label without a font draws as any other
// object and shows no text.
class GuiLabel : public GuiComponent {
public:
    ~GuiLabel() override;
    void draw(int layer) override;
    void update(float ms) override;
    // The glyphs of the text as last laid out (empty before the first draw).
    const GuiFontState& textState() const { return text_.fontState(); }
    // The text primitive the label draws its text with (its character reveal and hide).
    GuiPrimitiveText& textPrimitive() { return text_; }
    float textX() const { return textX_; }
    float textY() const { return textY_; }

    std::uint32_t textOptions = 0;
    std::uint32_t labelOptions = 0;
    std::uint32_t alignmentCode = 0;
    std::uint32_t alignmentKind = 0;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::uint8_t colors[3][4] = {};
    const char* textId = nullptr;  // the text ("$" id) its screen set; not owned

protected:
    virtual const GuiFont* labelFont() const { return nullptr; }

private:
    void layOut(const GuiFont& font);
    void releaseText();
    GuiPrimitiveText text_;
    const char* laidOut_ = nullptr;
    const GuiFont* laidOutFont_ = nullptr;
    std::uint32_t laidOutHash_ = 0;
    float textX_ = 0, textY_ = 0;
};

class GuiTextLabel : public GuiLabel {
public:
    // The GUI manager's first, second or third font (0, 1, 2).
    std::int32_t fontSlot = 0;

protected:
    const GuiFont* labelFont() const override;
};

// The image rectangle: data is its 64-byte image record (texture name, region, display size,
// flags, corner colours), tail its source record (part index, draw mode). It draws the region
// of its texture as one quad of its display size through its world matrix, the corner colours
// times its result colour, blended by the draw mode, the texture mirrored, wrapped or clamped
// as the record says. The mask modes (9, 10) and the stencil of modes 7 and 8 are not drawn
// yet (said once); an unknown texture draws the bare colours.
class GuiPrimitiveRectangle : public GuiPrimitive {
public:
    int getWidth() override { return width; }
    int getHeight() override { return height; }
    void drawBeforeChildren(int layer) override;
    // A 64-byte image record (not owned, it must outlive the rectangle): its display size
    // and corner colours become the rectangle's.
    void setImage(const std::uint8_t* image);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t corners[4][4] = {};  // top-left, bottom-left, top-right, bottom-right
    // Draw flags; 0x80 asks for the renderer's second texture-sampling state, which the draw
    // does not tell apart yet.
    static constexpr std::uint32_t kDrawSecondSampling = 0x80;
    std::uint32_t drawFlags = 0;
    // Texels added to the image record's region origin (a cell of a picture sheet).
    std::int32_t imageOffsetU = 0;
    std::int32_t imageOffsetV = 0;
};
class GuiPrimitive3D : public GuiPrimitive {};

}  // namespace vireo::gui

// The glyph-font label, the arc and the scroll, each of its own file.
#include <app/common/gui/component/GuiFontLabel.h>
#include <app/common/gui/component/GuiPrimitiveArc.h>
#include <app/common/gui/component/GuiPrimitiveScroll.h>
// The button and cursor, the parts set and the gauge, each of its own file.
#include <app/common/gui/component/GuiButton.h>
#include <app/common/gui/component/GuiGauge.h>
#include <app/common/gui/component/GuiPartsSet.h>
