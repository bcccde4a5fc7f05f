// The auto-save icon: a persistent screen that shows while the game writes its automatic
// save. The head-up display's own icon is not built yet: this one keeps its mode and opens
// and closes through the screen base.
#pragma once
#include <app/common/gui/GuiProduct.h>

#include <cstdint>

namespace vireo::gui {

class GuiAutoSaveIcon : public GuiProduct {
public:
    explicit GuiAutoSaveIcon(std::int32_t mode = 0);
    GuiProduct* getAccessor(std::int32_t slot) override {
        return slot == kAccessAutoSaveIcon ? this : nullptr;
    }
    void setMode(std::int32_t mode) { mode_ = mode; }
    std::int32_t getMode() const { return mode_; }

private:
    std::int32_t mode_;
};

}  // namespace vireo::gui
