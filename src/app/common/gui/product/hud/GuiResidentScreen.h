// The base of the screens the GUI keeps for the whole run: they keep the provider they were
// given, stay persistent (0x40), take neither focus nor input, and answer their accessor slot.
#pragma once
#include <app/common/gui/core/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiResidentScreen : public GuiProduct {
public:
    GuiResidentScreen(std::int32_t accessor, GuiResourceProvider* provider);
    GuiProduct* getAccessor(std::int32_t slot) override { return slot == accessor_ ? this : nullptr; }
    // The help window's and key guide's set-up; they are built when made.
    void initialize() {}

private:
    std::int32_t accessor_;
};

}  // namespace vireo::gui
