// The title logo "#titlelogo": it keeps the argument it was made with and the resource it was
// given (the title parts, else the title resource), and opens and closes through the screen
// base. The logo's drawing is not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiTitleLogo : public GuiProduct {
public:
    explicit GuiTitleLogo(std::int32_t argument);
    std::int32_t argument() const { return argument_; }

private:
    std::int32_t argument_;
};

}  // namespace vireo::gui
