#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiCreditRoll.h>

namespace vireo::gui {

GuiCreditRoll::GuiCreditRoll() : GuiProduct("#CREDITROLL") {
    setRoot(new GuiFrame());
}

}  // namespace vireo::gui
