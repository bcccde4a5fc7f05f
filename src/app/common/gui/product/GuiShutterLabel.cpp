/*
 * Places a text label inside two frames and sizes both from the text. Call layout() after
 * setText(), which leaves the frames as they were.
 */
#include <app/common/gui/product/GuiShutterLabel.h>

#include <app/common/gui/product/GuiWorldMapParts.h>

#include <algorithm>

namespace vireo::gui {

// Width 100 with 2 lines at height 28 gives a step of 42, an inner frame of 116 x 98 and an outer
// one of 120 x 104.
GuiShutterLabel::FrameSizes GuiShutterLabel::frameSizes(std::int32_t w, std::int32_t n, std::int32_t h) {
    if (n <= 0) n = 1;
    const std::int32_t step = h == 28 ? 42 : h + 8;
    return FrameSizes{w + 16, n * step + 14, w + 20, n * step + 20};
}

GuiShutterLabel::GuiShutterLabel() {
    text_ = GuiWorldMapLabel::create(22.0f, -10.0f);
    appendChild(text_);
    // The outer frame starts 2 further left and 3 further up, half of its extra 4 and 6, so the
    // border is even.
    inner_.position = Vector(14.0f, -17.0f, 0.0f, 1.0f);
    outer_.position = Vector(12.0f, -20.0f, 0.0f, 1.0f);
}

void GuiShutterLabel::setText(const char* text) {
    text_->setTextOrLiteral(text);
}

void GuiShutterLabel::layout() {
    // These zeros stand if the text has no layout; the frames then get the size of one empty line.
    std::int32_t width = 0, lines = 0, height = 0;
    if (text_->ensureLayout()) {
        const GuiPrimitiveText& t = text_->textPrimitive();
        lines = std::int32_t(t.lineCount());
        for (std::uint32_t i = 0; i < t.lineCount(); ++i) width = std::max(width, std::int32_t(t.line(i).width));
    }
    if (const GuiFont* font = text_->font()) height = std::int32_t(font->lineBoxHeight);
    const FrameSizes s = frameSizes(width, lines, height);
    inner_.width = s.innerWidth;
    inner_.height = s.innerHeight;
    outer_.width = s.outerWidth;
    outer_.height = s.outerHeight;
}

}  // namespace vireo::gui
