#include <app/common/gui/product/GuiMessageWindow.h>

namespace vireo::gui {

GuiMessageWindow::GuiMessageWindow(const char* name, const char* text, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, std::uint32_t option)
    : GuiProduct(name), x_(x), y_(y), width_(width), height_(height), option_(option) {
    setText(text);
}

void GuiMessageWindow::setText(const char* text) {
    text_ = text ? text : "";
    message_.clear();
    choices_.clear();
    enabled_.clear();
    std::string* part = &message_;
    bool inSpan = false;  // 0x05 opens and closes a control span, whose "|" is its own
    for (char c : text_) {
        if (c == 0x05) inSpan = !inSpan;
        if (c == '|' && !inSpan) {
            choices_.emplace_back();
            enabled_.push_back(1);
            part = &choices_.back();
            continue;
        }
        part->push_back(c);
    }
}

}  // namespace vireo::gui
