/*
 * Shows one text in a label under an empty root frame; the label is built by the first setText and
 * reused by later ones.
 */
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiCreditRoll.h>

namespace vireo::gui {

GuiCreditRoll::GuiCreditRoll() : GuiProduct("#CREDITROLL") {
    // setText appends the label to this root, so the frame has to exist first.
    setRoot(new GuiFrame());
}

void GuiCreditRoll::setText(const char* text) {
    text_ = text;
    if (!label_) {
        label_ = new GuiTextLabel();
        label_->position = Vector{140.0f, 100.0f, 0.0f, 1.0f};
        label_->boxWidth = 1000;
        label_->boxHeight = 520;
        for (int i = 0; i < 2; ++i) argbToRgba(0xFFFFFFFF, label_->colors[i]);
        getRoot()->appendChild(label_);
    }
    label_->textId = text_;
    label_->flags |= kObjectDirty;
}

}  // namespace vireo::gui
