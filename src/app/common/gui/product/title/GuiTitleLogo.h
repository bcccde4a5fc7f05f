// The title logo "#titlelogo": one logo of the title parts by type (1 part 5 and 0 or any
// type above 5 part 95 at (464, 342); 2 part 65, 4 and 5 part 96 at the screen's centre; 3
// nothing). Type 2 starts the title-logo sound and type 5 stops it, whether or not the part
// is there. Built on the title resource "gr102" instead (no title parts loaded) it stays empty
// and silent. It takes no input and destroys itself once closed.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiTitleLogo : public GuiProduct {
public:
    static constexpr std::int32_t kTitleLogoSound = 24;

    explicit GuiTitleLogo(std::int32_t type);
    ~GuiTitleLogo() override;
    std::int32_t argument() const { return type_; }

    // The logo of the type from the provider set on the screen (nothing without one), then
    // one update and the screen queued with the manager.
    void build();
    // The part and position of a type; part -1 for none.
    static void typeLayout(std::int32_t type, std::int32_t* part, float* x, float* y);

private:
    std::int32_t type_;
};

}  // namespace vireo::gui
