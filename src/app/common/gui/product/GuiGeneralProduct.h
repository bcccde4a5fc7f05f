// A screen with no logic of its own: an empty root under which scripts and callers put the
// parts of resources, by parts id.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiGeneralProduct : public GuiProduct {
public:
    explicit GuiGeneralProduct(const char* name);
};

}  // namespace vireo::gui
