/*
 * Holds the resident screens' set-up, the bounded copies of their texts, and the finger cursor's
 * change of target. Texts are copied into the screens' own buffers, so the caller's string need
 * not outlive the call.
 */
#include <app/common/gui/product/GuiResidentScreens.h>

#include <app/common/gui/component/GuiComponent.h>

#include <cstdio>

namespace vireo::gui {
namespace {
GuiDebugProduct* gDebugProduct = nullptr;
}  // namespace

void GuiHelpWindow::setTexts(const char* text, const char* second) {
    std::snprintf(text_, sizeof text_, "%s", text ? text : "");
    std::snprintf(second_, sizeof second_, "%s", second ? second : "");
}

GuiResidentScreen::GuiResidentScreen(std::int32_t accessor, GuiResourceProvider* provider) : accessor_(accessor) {
    setProvider(provider);
    setFlags(kFlagFocusable | kFlagInput, false);
    setFlags(kFlagPersistent, true);
}

GuiKeyGuide::GuiKeyGuide() : GuiResidentScreen(kAccessKeyGuide, nullptr) { setRoot(new GuiFrame()); }

GuiDebugProduct::GuiDebugProduct() : GuiResidentScreen(-1, nullptr) {
    // The first overlay built stays the instance; a second neither replaces it nor, when
    // destroyed, clears it.
    if (!gDebugProduct) gDebugProduct = this;
}

GuiDebugProduct::~GuiDebugProduct() {
    if (gDebugProduct == this) gDebugProduct = nullptr;
}

GuiDebugProduct* GuiDebugProduct::instance() {
    return gDebugProduct;
}

void GuiDebugProduct::setLabelText(std::int32_t label, const char* text) {
    if (label < 0 || label > 1) return;
    std::snprintf(texts_[label], kTextSize, "%s", text ? text : "");
}

const char* GuiDebugProduct::labelText(std::int32_t label) const {
    return label >= 0 && label <= 1 ? texts_[label] : "";
}

void GuiFingerCursor::moveTo(const Vector& target) {
    if (target.w == 0.0f) {
        if (stateByte() == kOpening || stateByte() == kActive) close(false);
        return;
    }
    // Must be worked out before target_ is overwritten, because it asks whether the previous
    // target was shown.
    jumped_ = stateByte() == kClosing || stateByte() == kClosed || target_.w == 0.0f;
    target_ = target;
    // A step of 0 ms lets the cursor take up the new target before it opens.
    update(0.0f);
    open(false, false);
}

}  // namespace vireo::gui
