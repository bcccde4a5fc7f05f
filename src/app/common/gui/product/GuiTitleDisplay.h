// The title display "TitleDisplay" (a chapter or tutorial title over the field): it keeps its
// three set-up values; its root stands where the caller places it. It opens and closes
// through the screen base; its drawing is not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiTitleDisplay : public GuiProduct {
public:
    GuiTitleDisplay();
    void setUp(std::int32_t a, std::int32_t b, std::int32_t c) {
        values_[0] = a;
        values_[1] = b;
        values_[2] = c;
    }
    std::int32_t value(std::int32_t i) const { return i >= 0 && i < 3 ? values_[i] : 0; }

private:
    std::int32_t values_[3] = {};
};

}  // namespace vireo::gui
