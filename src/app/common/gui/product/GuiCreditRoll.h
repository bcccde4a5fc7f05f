// The credit roll "#CREDITROLL": made with no argument and opened by its caller; it opens and
// closes through the screen base. The roll's pages and drawing are not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiCreditRoll : public GuiProduct {
public:
    GuiCreditRoll();
};

}  // namespace vireo::gui
