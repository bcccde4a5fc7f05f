/*
 * Builds the menu product and stores its texts through one bounded copy, while mode, page, option
 * and shop state are plain values set inline in the class.
 */
#include <app/common/gui/product/GuiMainMenu.h>

#include <app/common/gui/component/GuiComponent.h>

#include <cstring>

namespace vireo::gui {
namespace {

void copyText(char* out, std::size_t size, const char* text) {
    // Null gives an empty string. At most size - 1 bytes are taken, so data_ keeps 63; size must
    // be at least 1.
    const std::size_t length = text ? strnlen(text, size - 1) : 0;
    if (length) std::memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

GuiMainMenu::GuiMainMenu(std::int32_t mode, const char* data, std::int32_t page, std::int32_t extra)
    : GuiProduct("#MainMenu"), mode_(mode), page_(page), extra_(extra) {
    copyText(data_, sizeof data_, data);
    setFlags(kFlagFocusable, true);
    // Without a tree its closing would never end.
    setRoot(new GuiFrame());
}

void GuiMainMenu::setHelpText(const char* text) { copyText(helpText_, sizeof helpText_, text); }

void GuiMainMenu::setHeaderText(const char* text) { copyText(headerText_, sizeof headerText_, text); }

}  // namespace vireo::gui
