// The pad of the field screens as button calls: the screen's listener hands pad 0's event to
// the screen's button handlers, with all sixteen buttons enabled, only while the focused
// screen is of the listener's kind. GUI thread, under the GUI manager's lock.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/io/Hid.h>

#include <cstdint>

namespace vireo::gui::tarka::field {

inline void dispatchPadButtons(GuiProduct* screen, std::int32_t kind, IButtonEvent* target) {
    if (screen == nullptr || target == nullptr || screen->kind != kind) return;
    io::Hid* hid = io::getHid();
    const io::PadState* pad = hid ? hid->pads[0] : nullptr;
    if (pad == nullptr) return;
    ButtonRecord table[kMenuButtonCount];
    util::buildButtonStates(table, pad, ~0u);
    util::dispatchButtons(table, target);
}

// The listener of a screen class S that is its own IButtonEvent.
template <class S, std::int32_t Kind>
class FieldButtonListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t, GuiProduct* product) override {
        dispatchPadButtons(product, Kind, dynamic_cast<S*>(product));
    }
};

}  // namespace vireo::gui::tarka::field
