#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiCinemaMessage.h>

namespace vireo::gui {

std::int32_t GuiCinemaMessage::layout = 0;
bool GuiCinemaMessage::messagesShown = true;
bool GuiCinemaMessage::showActor = false;

GuiCinemaMessage::GuiCinemaMessage() : GuiMessageWindow(0) { setName("#cinema"); }

bool GuiCinemaMessage::setMessage(const char* text, std::int32_t value, std::int32_t kind) {
    GuiString resolved;
    resolved.setWithNameToken(text, true);
    value_ = value;
    kind_ = kind;
    // The resolved text is taken as it is.
    return setupFromText(0, 0, 0, 0, resolved.text() ? resolved.text() : "", 0, 0, kModeTextOnly, 0, 0);
}

void GuiCinemaMessage::draw(std::int32_t pass) {
    if (messagesShown) GuiMessageWindow::draw(pass);
}

}  // namespace vireo::gui
