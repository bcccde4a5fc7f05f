// Labels: a component showing one laid-out text inside an optional box, aligned there.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiPrimitiveText.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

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
    // 0 until a kind is given: code that sets the box alone wraps in it without placing.
    std::uint32_t alignmentKind = 0;
    std::int32_t boxWidth = 0;
    std::int32_t boxHeight = 0;
    std::uint8_t colors[3][4] = {};
    const char* textId = nullptr;  // the text ("$" id) its screen set; not owned
    // The second drawing state: a font bound beside the text's own (a subtitle binds the small
    // font there, its speaker the system font).
    GuiFontState secondState;

    GuiLabel* asLabel() override { return this; }
    // The font the text is laid out with: the one setFont bound, else the label's own choice;
    // null for a label that shows no text of its own.
    const GuiFont* font() const { return boundFont_ ? boundFont_ : labelFont(); }
    // Binds a font over the label's own choice (null gives it back), the characters a line
    // wraps at (0 with line mode 1: the box's width, 1,088 pixels without a box) and the two
    // line heights (0: the font's; the second is the height the text aligns with); then shows
    // the string when one is given.
    void setFont(const GuiFont* font, std::int32_t lineHeight, std::int32_t lineHeightOverride,
                 std::int32_t charsPerLine, std::int32_t lineMode, const GuiString* value);
    void refreshFont() override;
    // Shows the text (the caller keeps it alive while shown), laid out and realigned in the
    // box at the next draw; null or empty shows nothing and keeps the alignment.
    void setTextData(const char* text, bool fromTextTable);
    // Lays the text out now when its pointer, bytes, font, box or alignment changed since the
    // last layout (the draw does the same); false without a font.
    bool ensureLayout();
    // The string's shown text.
    void setTextFromString(const GuiString& string);
    // Places the text in a box of width x height by type: 1 left and vertically centred, 2
    // centred one line lower, 3 centred at the top, 4 right (the width scaled by the label's
    // x scale), 5 centred; other types do not move it. A box of 0 x 0 changes nothing, not
    // even the stored type; otherwise type and box are stored for later texts.
    void alignText(std::int32_t type, std::int32_t width, std::int32_t height);
    // Option 0x20 of the text: the font state's draw switch.
    void setTextOption20(bool on);
    // Layouts so far (each a pass of the font's layout over the text).
    std::uint32_t layoutCount() const { return layoutCount_; }

protected:
    virtual const GuiFont* labelFont() const { return nullptr; }

private:
    void layOut(const GuiFont& font);
    std::int32_t wrapWidth() const;
    void place();
    void releaseText();
    GuiPrimitiveText text_;
    const char* laidOut_ = nullptr;
    const GuiFont* laidOutFont_ = nullptr;
    const GuiFont* boundFont_ = nullptr;
    std::int32_t laidOutWrap_ = 0;
    std::uint32_t laidOutHash_ = 0;
    // The box and kind of the last layout: set after the text, they lay it out again.
    std::int32_t laidOutBox_[2] = {0, 0};
    std::uint32_t laidOutKind_ = 0;
    float textX_ = 0, textY_ = 0;
    std::uint32_t layoutCount_ = 0;
};

// A label that holds its text: a literal (copied) or a "$" text id resolved through the text
// tables, laid out again only when the text changes.
class GuiTextLabel : public GuiLabel {
public:
    // Null is the empty text.
    void setText(const char* text);
    const GuiString& value() const { return value_; }

    // The GUI manager's first, second or third font (0, 1, 2).
    std::int32_t fontSlot = 0;

protected:
    const GuiFont* labelFont() const override;

private:
    GuiString value_;
};


// A text label in the manager's font slot (0-2) at (x, y): white glyphs with a black edge, as
// the menus' own lines are.
GuiTextLabel* newTextLabel(std::int32_t fontSlot, float x, float y);

}  // namespace vireo::gui

// The glyph-font label derives from the label.
#include <app/common/gui/component/GuiFontLabel.h>
