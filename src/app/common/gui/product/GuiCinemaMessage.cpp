#include <app/common/gui/GuiInterface.h>
#include <app/common/gui/GuiString.h>
#include <app/common/gui/product/GuiCinemaMessage.h>
#include <app/common/gui/util/GuiStoryText.h>

#include <cstring>

namespace vireo::gui {

std::int32_t GuiCinemaMessage::layout = 0;
bool GuiCinemaMessage::messagesShown = true;
bool GuiCinemaMessage::showActor = false;

GuiCinemaMessage::GuiCinemaMessage() : GuiMessageWindow(0) { setName("#cinema"); }

bool GuiCinemaMessage::setMessage(const char* text, std::int32_t value, std::int32_t kind) {
    // A forced subtitle is read by its first 15 characters.
    char id[16] = {};
    if (text) std::memcpy(id, text, strnlen(text, 15));
    GuiInterface* frame = getGuiInterface();
    forced_ = util::isForcedSubtitle(id, frame ? frame->fieldInterfaceB : nullptr);
    GuiString resolved;
    resolved.setWithNameToken(text, true);
    value_ = value;
    kind_ = kind;
    // The resolved text is taken as it is.
    return setupFromText(0, 0, 0, 0, resolved.text() ? resolved.text() : "", 0, 0, kModeTextOnly, 0, 0);
}

void GuiCinemaMessage::draw(std::int32_t pass) {
    if (isDrawn()) GuiMessageWindow::draw(pass);
}

}  // namespace vireo::gui
