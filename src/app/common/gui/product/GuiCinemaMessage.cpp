#include <app/common/gui/product/GuiCinemaMessage.h>

namespace vireo::gui {

std::int32_t GuiCinemaMessage::layout = 0;
bool GuiCinemaMessage::messagesShown = true;
bool GuiCinemaMessage::showActor = false;

}  // namespace vireo::gui
