#include <app/common/gui/product/GuiTitleMenu.h>

#include <app/common/gui/GuiManager.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {
namespace {

class TitleMenuHidListener final : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* product) override {
        auto* menu = product ? static_cast<GuiTitleMenu*>(product->getAccessor(kAccessTitleMenu)) : nullptr;
        io::Hid* hid = io::getHid();
        io::PadState* pad = hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId]
                                                                       : nullptr;
        if (!menu || !pad) return;
        GuiManager* manager = getGuiManager();
        const std::uint32_t pressed = manager->maskInput(pad->pressed);
        if (pressed & io::confirmButtonMask)
            menu->confirm();
        // Two items: a held key's repeats would only toggle back and forth.
        else if (pressed & io::pad::kLeftButtonUp)
            menu->moveCursor(-1);
        else if (pressed & io::pad::kLeftButtonDown)
            menu->moveCursor(1);
    }
};

TitleMenuHidListener& hidListener() {
    static TitleMenuHidListener listener;
    return listener;
}

}  // namespace

// An empty frame stands for the title parts, so the menu opens and takes the pad.
GuiTitleMenu::GuiTitleMenu() : GuiProduct("#titlemenu") { setRoot(new GuiFrame()); }

void GuiTitleMenu::update(float ms) {
    GuiProduct::update(ms);
    onStateChanged(&seenState_, &hidListener());
    seenState_ = stateByte();
}

void GuiTitleMenu::moveCursor(std::int32_t steps) {
    if (decision_ != 0) return;
    // Two items: either way wraps onto the other one.
    if (steps != 0) cursor_ = cursor_ == kNewGame ? kContinue : kNewGame;
}

void GuiTitleMenu::confirm() {
    if (decision_ != 0) return;
    decide(cursor_ == kContinue ? 1 : 0);
}

}  // namespace vireo::gui
