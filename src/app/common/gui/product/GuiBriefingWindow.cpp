#include <app/common/gui/product/GuiBriefingWindow.h>

#include <app/common/gui/GuiFont.h>
#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiLabel.h>
#include <app/common/main/RegionSettings.h>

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
    lines_ = -1;
    revealed_ = false;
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

std::int32_t GuiBriefingWindow::lineCount() {
    if (lines_ >= 0) return lines_;
    lines_ = 0;
    GuiManager* manager = getGuiManager();
    const char* at = label_->value().text();
    if (!manager || !at) return lines_;
    const GuiFont& font = manager->getFont(label_->fontSlot);
    const std::int32_t language = main::isRegionSettingsReady() ? main::getLanguageIndex() : 0;
    TextRunState state;
    while (*at) {
        const LineLayout laid = GuiFont::layoutText(font, false, at, width_, language == 0 ? 1 : 2, state, language);
        state = laid.state;
        ++lines_;
        if (laid.next <= at) break;
        at = laid.next;
    }
    return lines_;
}

bool GuiBriefingWindow::canScrollDown() {
    const std::int32_t shown = std::int32_t(float(height_) / kLineHeight);
    return line_ + (shown > 0 ? shown : 1) < lineCount();
}

void GuiBriefingWindow::setVisible(bool on) { setHidden(!on); }

void GuiBriefingWindow::placeLabel() {
    label_->position = Vector(0.0f, -kLineHeight * float(line_), 0.0f, 1.0f);
    label_->flags |= kObjectDirty;
}

}  // namespace vireo::gui
