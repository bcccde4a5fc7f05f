/*
 * Hangs a text child on the label and fills it from the label's own cut copy, which text() also
 * returns.
 */
#include <app/common/gui/product/map/GuiPlaceLabel.h>

#include <app/common/gui/product/map/GuiWorldMapParts.h>

#include <cstdio>

namespace vireo::gui {

GuiPlaceLabel::GuiPlaceLabel() {
    text_ = GuiWorldMapLabel::create(kTextX, kTextY);
    appendChild(text_);
}

void GuiPlaceLabel::setText(const char* text) {
    std::snprintf(given_, sizeof given_, "%s", text ? text : "");
    text_->setTextOrLiteral(given_);
}

}  // namespace vireo::gui
