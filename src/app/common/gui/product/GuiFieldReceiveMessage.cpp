#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiFieldReceiveMessage.h>

#include <cstring>

namespace vireo::gui {

GuiFieldReceiveMessage::GuiFieldReceiveMessage() : GuiProduct("#FldRMsg") {
    setFlags(kFlagFocusable, false);
    setRoot(new GuiFrame());
}

void GuiFieldReceiveMessage::setUp(std::int32_t type, std::int32_t value, const char name[16]) {
    type_ = type;
    value_ = value;
    std::memcpy(name_, name, 16);  // a name of 16 bytes keeps no NUL: the 17th stays 0
}

}  // namespace vireo::gui
