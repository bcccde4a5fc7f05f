#include <app/common/gui/product/GuiMessageWindow.h>

namespace vireo::gui {

GuiMessageWindow::GuiMessageWindow(const char* name, const char* text, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, std::uint32_t option)
    : GuiProduct(name), text_(text ? text : ""), x_(x), y_(y), width_(width), height_(height), option_(option) {}

}  // namespace vireo::gui
