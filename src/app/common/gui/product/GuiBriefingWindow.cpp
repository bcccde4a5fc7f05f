#include <app/common/gui/product/GuiBriefingWindow.h>

#include <app/common/gui/component/GuiLabel.h>

namespace vireo::gui {

GuiBriefingWindow::GuiBriefingWindow(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
    label_ = new GuiTextLabel();
    label_->fontSlot = 0;
    label_->boxWidth = width;
    label_->boxHeight = height;
    for (auto& colour : label_->colors) colour[0] = colour[1] = colour[2] = colour[3] = 0xff;
    appendChild(label_);
    placeLabel();
}

void GuiBriefingWindow::setText(const char* text) {
    label_->setText(text);
    line_ = 0;
    placeLabel();
}

const char* GuiBriefingWindow::text() const {
    const GuiString& value = label_->value();
    if (value.source()) return value.source();
    return value.text() ? value.text() : "";
}

void GuiBriefingWindow::scroll(std::int32_t direction) {
    if (direction > 0) ++line_;
    if (direction < 0 && line_ > 0) --line_;
    placeLabel();
}

void GuiBriefingWindow::setVisible(bool on) { setHidden(!on); }

void GuiBriefingWindow::placeLabel() {
    label_->position = Vector(0.0f, -kLineHeight * float(line_), 0.0f, 1.0f);
    label_->flags |= kObjectDirty;
}

}  // namespace vireo::gui
