// One line of text in a box of fixed width. A text that fits stands still at the box's left
// edge; a wider one, once its screen starts the scroll, waits, blends in the fade of its left
// edge, then scrolls right to left in an endless loop with a new copy half a box behind it.
// Glyphs fade out over the last 72 pixels at the box's edges. The marquee lays out and draws
// its text itself in two runs: the copy leaving the box and the one entering it.
// GUI thread only; the glyph buffers and colour arrays come from the GUI heap.
#pragma once
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiMarquee : public GuiComponent {
public:
    static constexpr float kEdgeFadeWidth = 72.0f;
    static constexpr std::size_t kPrefixRunSize = 512;  // a control code, then the run
    static constexpr float kSpeedLanguage0 = 0.072f;    // pixels per millisecond
    static constexpr float kSpeedOther = 0.108f;

    enum State : std::int32_t { kIdle = 0, kWaiting = 1, kFadingIn = 2, kScrolling = 3 };

    // font: the text's font (the manager's 18-pixel one on screens); spacing: extra pixels
    // after every character.
    GuiMarquee(const GuiFont* font, std::int32_t width, std::int32_t spacing);
    ~GuiMarquee() override;

    // A literal or "$" text id; the same text as now keeps the scroll running, another one
    // stops it at offset 0. Null is the empty text.
    void setText(const char* text);
    const char* getText() const;
    // The screens' scroll start: when the text is wider than the box and nothing runs,
    // timer 0, the wait and fade times, state waiting.
    void startScroll(float wait, float fade);
    void setOutline(bool on);
    // Bit 0x1 of both runs' state flags.
    void setDrawSwitch(bool on);
    void releaseGlyphColors();
    void refreshFont() override;

    void update(float ms) override;
    void drawBeforeChildren(int layer) override;

    std::int32_t getTextWidth() const { return textWidth; }
    const GuiFontState& run(int index) const { return runs[index & 1]; }

    GuiFontState runs[2];
    const GuiFont* font;
    std::int32_t width;
    std::int32_t spacing;
    std::int32_t textWidth = 0;
    float offset = 0.0f;
    float runX[2] = {0.0f, 0.0f};
    GuiString text;
    std::uint8_t colorTop[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t colorBottom[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t colorOutline[4] = {0, 0, 0, 0xFF};
    std::int32_t state = kIdle;
    float timer = 0.0f;
    float waitTime = 0.0f;
    float fadeTime = 0.0f;
    // The owner's big-font mark (it scales the marquee by 4/3 itself).
    bool bigFont = false;

private:
    struct Buffers {
        void* memory = nullptr;
        std::uint16_t glyphs = 0, buttons = 0, ruby = 0;
    };
    void onUpdate(float dt);
    void rebuildRuns();
    void layOutRun(int r, const char* bytes, std::uint32_t count, bool italic);
    void clearRun(int r);
    void applyEdgeFade(int r);
    bool reserveBuffers();
    void freeBuffers();
    Buffers buffers_[2];
};

}  // namespace vireo::gui
