// The credit roll "#CREDITROLL": made with no argument and opened by its caller; it opens and
// closes through the screen base. Given a text, it shows it in one label over the screen
// (the text stays the caller's while shown); the closing picture after the roll is on unless
// cleared. The roll's pages and scrolling are not built yet.
#pragma once
#include <app/common/gui/GuiProduct.h>

namespace vireo::gui {

class GuiTextLabel;

class GuiCreditRoll : public GuiProduct {
public:
    GuiCreditRoll();
    void setText(const char* text);
    const char* text() const { return text_; }
    void setClosingPicture(bool on) { closingPicture_ = on; }
    bool closingPicture() const { return closingPicture_; }

private:
    const char* text_ = nullptr;
    GuiTextLabel* label_ = nullptr;
    bool closingPicture_ = true;
};

}  // namespace vireo::gui
