#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/GuiTipsWindow.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {

std::int32_t GuiSnsRuleWindow::ruleConfirmed = 0;

GuiTipsWindow::GuiTipsWindow(const char* tipsName)
    : GuiProduct("#TipsWin"), tipsName_(FixedName::fromText(tipsName ? tipsName : "")) {
    setRoot(new GuiFrame());
}

void GuiTipsWindow::update(float ms) {
    GuiProduct::update(ms);
    const std::uint8_t previous = seenState_;
    onStateChanged(&seenState_, this);
    seenState_ = stateByte();
    if (previous != kClosed && seenState_ == kClosed && confirmed_) onClosedConfirmed();
}

void GuiTipsWindow::answer(bool confirmed) {
    if (answered_) return;
    answered_ = true;
    confirmed_ = confirmed;
    getGuiManager()->playSE(confirmed ? 4 : 3);
    close(false);
}

void GuiTipsWindow::onInput(std::uint32_t hidId, GuiProduct*) {
    io::Hid* hid = io::getHid();
    io::PadState* pad = hid && hidId >= kFirstPadHidId ? hid->pads[hidId - kFirstPadHidId] : nullptr;
    if (!pad) return;
    const std::uint32_t pressed = getGuiManager()->maskInput(pad->pressed);
    if (pressed & io::confirmButtonMask)
        answer(true);
    else if (pressed & io::cancelButtonMask)
        answer(false);
}

GuiSnsRuleWindow::GuiSnsRuleWindow(std::int32_t value) : GuiTipsWindow("_sns_rule"), value_(value) {
    ruleConfirmed = 0;
}

}  // namespace vireo::gui
