// The prompt of talk scenes that waits for a button: two button images and a guide text at the
// lower right. One instance, kept by the GUI manager, which opens it while a talk waits and sets
// its guide type; hidden (though open) while the live-event action selector mode is on.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/text/GuiString.h>

#include <cstdint>

namespace vireo::gui {

class GuiTextLabel;

class GuiWaitButton : public GuiProduct {
public:
    GuiWaitButton();
    // 0 no text, 1 "$talk_guide00", 2 "$talk_guide01"; another value is kept and leaves the
    // text as it is; the current type changes nothing.
    void setGuideType(std::int32_t type);
    std::int32_t guideType() const { return type_; }
    // The text id the label shows ("" none).
    const char* guideText() const { return textId_; }
    GuiTextLabel* label() const { return label_; }
    void draw(std::int32_t pass) override;

private:
    std::int32_t type_ = 0;
    const char* textId_ = "";
    GuiTextLabel* label_ = nullptr;
    GuiString text_;
};

}  // namespace vireo::gui
