// The posting menu of the train talk "#TrainHalcyTalk": a HUD screen that takes the pad and
// posts once.
#pragma once
#include <app/common/gui/product/GuiFieldHud.h>

#include <cstdint>

namespace vireo::gui::tarka::common {

class TrainHalcyraTalkMenu : public GuiHudScreen {
public:
    explicit TrainHalcyraTalkMenu(std::int32_t a) : GuiHudScreen("#TrainHalcyTalk"), value_(a) {
        setFlags(kFlagFocusable, true);
    }
    std::int32_t getValue() const { return value_; }
    void post() { ++posts_; }
    bool hasPosted() const { return posts_ != 0; }
    std::int32_t postCount() const { return posts_; }

private:
    std::int32_t value_;
    std::int32_t posts_ = 0;
};

}  // namespace vireo::gui::tarka::common
