/*
 * Builds a fixed guide strip of two bare rectangles and a text label, each with its own fade in
 * and fade out, and leaves it closed. The guide type picks the label's text id afterwards, and
 * drawing is skipped while the manager is in live event selector mode.
 */
#include <app/common/gui/product/message/GuiWaitButton.h>

#include <app/common/gui/component/GuiAction.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/manager/GuiManager.h>

namespace vireo::gui {
namespace {

constexpr std::uint32_t kActionIn = 1, kActionOut = 3;

void addInOut(GuiActionObject* object) {
    object->addAction(GuiAction::createQuickFadeIn(kActionIn));
    object->addAction(GuiAction::createQuickFadeOut(kActionOut));
}

// The button images name no texture: they draw as bare rectangles of their size.
GuiPrimitiveRectangle* buttonImage(float x, float y, std::int32_t width, std::int32_t height) {
    auto* image = new GuiPrimitiveRectangle();
    image->position = GuiActionObject::Vector{x, y, 0.0f, 1.0f};
    image->width = width;
    image->height = height;
    addInOut(image);
    return image;
}

}  // namespace

GuiWaitButton::GuiWaitButton() : GuiProduct("#WaitButton") {
    auto* root = new GuiFrame();
    root->appendChild(buttonImage(1216.0f, 638.0f, 64, 28));
    root->appendChild(buttonImage(1024.0f, 638.0f, 192, 28));
    label_ = new GuiTextLabel();
    label_->fontSlot = 1;
    label_->position = GuiActionObject::Vector{500.0f, 642.0f, 0.0f, 1.0f};
    label_->alignmentKind = 4;
    label_->boxWidth = 684;
    label_->boxHeight = 18;
    for (int c = 0; c < 4; ++c) label_->colors[0][c] = label_->colors[1][c] = 0xFF;
    addInOut(label_);
    root->appendChild(label_);
    // The tree is complete before the product takes it over, and the close and the first update
    // come after that.
    setRoot(root);
    adoptRootTree();
    setFlags(kFlagFocusable, false);
    setState(kCreatedClosed);
    close(true);
    update(0.0f);
    root->setOwnerProduct(this);
}

void GuiWaitButton::setGuideType(std::int32_t type) {
    // The same type again leaves the label untouched and not dirty.
    if (type == type_) return;
    type_ = type;
    const char* id = type == 0 ? "" : type == 1 ? "$talk_guide00" : type == 2 ? "$talk_guide01" : nullptr;
    // A type outside 0 to 2 is remembered, but the label keeps its former text.
    if (!id) return;
    textId_ = id;
    text_.set(id);
    // The label is given the text held by text_, so text_ must be set first.
    label_->textId = text_.text();
    label_->flags |= kObjectDirty;
}

void GuiWaitButton::draw(std::int32_t pass) {
    GuiManager* manager = getGuiManager();
    // Without a manager the strip is still drawn.
    if (manager && manager->isLiveEventSelectorMode()) return;
    GuiProduct::draw(pass);
}

}  // namespace vireo::gui
