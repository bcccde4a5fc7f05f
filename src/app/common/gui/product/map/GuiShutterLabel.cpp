/*
 * Draws a text between two nine-grid frames that are members of the label and not its children, so
 * the label hands them its matrix, colour and layer at each draw. takeFrames copies the frame
 * images out of resource parts, setText changes the text, and layout measures it and sizes both
 * frames. The sizes do not follow the text by themselves: layout has to run after each change of
 * text.
 */
#include <app/common/gui/product/map/GuiShutterLabel.h>

#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/product/map/GuiWorldMapParts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace vireo::gui {

// For w = 100 and n = 2, height 28 gives step 42, inner 116 x 98 and outer 120 x 104; height 20
// gives step 28, inner 116 x 70 and outer 120 x 76.
GuiShutterLabel::FrameSizes GuiShutterLabel::frameSizes(std::int32_t w, std::int32_t n, std::int32_t h) {
    if (n <= 0) n = 1;
    const std::int32_t step = h == 28 ? 42 : h + 8;
    return FrameSizes{w + 16, n * step + 14, w + 20, n * step + 20};
}

GuiShutterLabel::GuiShutterLabel() {
    text_ = GuiWorldMapLabel::create(22.0f, -10.0f);
    appendChild(text_);
    // drawFrame places the frames by its arguments, so these positions must be kept equal to the
    // offsets passed there.
    inner_.position = Vector(14.0f, -17.0f, 0.0f, 1.0f);
    outer_.position = Vector(12.0f, -20.0f, 0.0f, 1.0f);
}

bool GuiShutterLabel::copyFrame(GuiResourceProvider* parts, std::int32_t id, FrameImage* image,
                                GuiShutterNineGrid* frame) {
    *image = FrameImage{};
    frame->setImage(nullptr);
    // Owns the built parts until the return, on the failing paths too.
    std::unique_ptr<GuiActionObject> built(parts ? parts->createParts(id) : nullptr);
    // The first nine-grid of the parts, depth first.
    GuiPrimitiveNineGrid* grid = nullptr;
    auto find = [&](auto&& self, GuiActionObject* at) -> void {
        for (; at && !grid; at = at->getNextSibling()) {
            grid = util::asNineGrid(at);
            if (!grid) self(self, at->getFirstChild());
        }
    };
    if (built) find(find, built.get());
    if (!grid || !grid->data) return false;
    // Copied: the frames outlive the parts they were read from.
    std::memcpy(image->record, grid->data, kRecordBytes);
    if (grid->tail) std::memcpy(image->tail, grid->tail, kTailBytes);
    image->present = true;
    // The frame points into the label's own copy, so that copy must live as long as the frame.
    frame->setImage(image->record);
    frame->tail = grid->tail ? image->tail : nullptr;
    return true;
}

bool GuiShutterLabel::takeFrames(GuiResourceProvider* parts) {
    // Both are loaded before the results are joined, so a missing inner frame does not keep the
    // outer one from loading.
    const bool inner = copyFrame(parts, kInnerFrameParts, &innerImage_, &inner_);
    const bool outer = copyFrame(parts, kOuterFrameParts, &outerImage_, &outer_);
    return inner && outer;
}

void GuiShutterLabel::drawFrame(GuiShutterNineGrid& frame, const FrameImage& image, float x, float y,
                                float alphaScale) {
    if (!image.present) return;
    // A translation by (x, y) followed by the label's world matrix.
    frame.worldMatrix = worldMatrix;
    // The offset goes through the label's axes, so it scales and turns with the label; unscaled at
    // (200, 100), the inner frame lands at (214, 83).
    frame.worldMatrix[3] = Vector(worldMatrix[3].x + x * worldMatrix[0].x + y * worldMatrix[1].x,
                                  worldMatrix[3].y + x * worldMatrix[0].y + y * worldMatrix[1].y,
                                  worldMatrix[3].z + x * worldMatrix[0].z + y * worldMatrix[1].z, worldMatrix[3].w);
    for (int k = 0; k < 3; ++k) frame.computedColor[k] = computedColor[k];
    // At scale 1.375 alpha 128 becomes 176, and from 186 up the result is the full 255; without
    // the cap the byte cast could not hold it.
    const float alpha = std::min(255.0f, std::floor(float(computedColor[3]) * alphaScale));
    frame.computedColor[3] = std::uint8_t(alpha);
    frame.drawLayer = drawLayer;
    frame.draw(drawLayer);
}

// The base draw has already tested the layer, the hidden flag and the alpha.
void GuiShutterLabel::drawBeforeChildren(int) {
    drawFrame(inner_, innerImage_, 14.0f, -17.0f, kInnerAlphaScale);
}

void GuiShutterLabel::drawAfterChildren(int) {
    drawFrame(outer_, outerImage_, 12.0f, -20.0f, 1.0f);
}

void GuiShutterLabel::setText(const char* text) {
    text_->setTextOrLiteral(text);
}

void GuiShutterLabel::layout() {
    std::int32_t width = 0, lines = 0, height = 0;
    // If the text cannot be laid out, width and lines stay 0 and frameSizes still sizes the frames
    // for one empty line.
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
