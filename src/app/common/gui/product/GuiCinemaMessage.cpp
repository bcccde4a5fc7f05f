#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiCinemaMessage.h>

namespace vireo::gui {

std::int32_t GuiCinemaMessage::layout = 0;
bool GuiCinemaMessage::messagesShown = true;
bool GuiCinemaMessage::showActor = false;

GuiCinemaMessage::GuiCinemaMessage() : GuiMessageWindow("#cinema", "", 0, 0, 0, 0, kModeTextOnly) {}

void GuiCinemaMessage::setMessage(const char* text, std::int32_t value, std::int32_t kind) {
    GuiString resolved;
    resolved.setWithNameToken(text, true);
    setText(resolved.text() ? resolved.text() : "");
    value_ = value;
    kind_ = kind;
}

void GuiCinemaMessage::draw(std::int32_t pass) {
    if (messagesShown) GuiMessageWindow::draw(pass);
}

}  // namespace vireo::gui
