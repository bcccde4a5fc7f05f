// The input of the shops' message windows: the purchase and sale confirmations (a decide on
// the first choice is the deal, a cancel first steps to the cancel choice) and the windows
// that only need acknowledging. The listeners hold no state: each source that installs one
// keeps its own static instance. GUI thread.
#pragma once
#include <app/common/gui/core/GuiProduct.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiMenuInput.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/io/Hid.h>

#include <cstdint>

namespace vireo::gui {

namespace shopsound {
constexpr std::int32_t kCancel = 3, kDecide = 4, kCursor = 5, kPage = 29, kWindowClose = 50, kChoiceCursor = 51,
                       kChoiceCancel = 53, kCategoryBeep = 54, kFrameOpen = 70, kBeep = 73, kQuantity = 78,
                       kShopClose = 99, kBuy = 100, kSell = 101, kSupply = 156;
}  // namespace shopsound

// A confirmation's pad words acted on: decide (the deal sound on the first choice, else the
// cancel sound), else cancel (to the cancel choice, or the cancel itself), then the moves.
inline void actOnShopConfirmation(GuiMessageWindow* window, std::uint32_t pressed, std::uint32_t moves,
                                  std::int32_t dealSound) {
    GuiManager* manager = getGuiManager();
    if (window == nullptr || manager == nullptr) return;
    if (pressed & io::confirmButtonMask) {
        manager->playSE(window->cursorIndex() != 0 ? shopsound::kChoiceCancel : dealSound);
        window->decide();
    } else if (pressed & io::cancelButtonMask) {
        if (window->jumpToCancelChoice()) {
            manager->playSE(shopsound::kChoiceCursor);
        } else {
            manager->playSE(shopsound::kChoiceCancel);
            window->cancel();
        }
    }
    bool moved = false;
    if (moves & io::pad::kLeftButtonUp)
        moved = window->cursorUp();
    else if (moves & io::pad::kLeftButtonDown)
        moved = window->cursorDown();
    if (moved) manager->playSE(shopsound::kChoiceCursor);
}

class BuyMessageWindowHidListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* screen) override {
        std::uint32_t pressed = 0, moves = 0;
        if (readMenuPad(hidId, &pressed, &moves)) act(screen, pressed, moves);
    }
    static void act(GuiProduct* screen, std::uint32_t pressed, std::uint32_t moves) {
        auto* window = screen ? static_cast<GuiMessageWindow*>(screen->getAccessor(kAccessMessageWindow)) : nullptr;
        GuiManager* manager = getGuiManager();
        if (window == nullptr || manager == nullptr) return;
        actOnShopConfirmation(window, pressed, moves,
                              manager->getShopKind() == 4 ? shopsound::kSupply : shopsound::kBuy);
    }
};

class SellMessageWindowHidListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* screen) override {
        std::uint32_t pressed = 0, moves = 0;
        if (readMenuPad(hidId, &pressed, &moves)) act(screen, pressed, moves);
    }
    static void act(GuiProduct* screen, std::uint32_t pressed, std::uint32_t moves) {
        auto* window = screen ? static_cast<GuiMessageWindow*>(screen->getAccessor(kAccessMessageWindow)) : nullptr;
        actOnShopConfirmation(window, pressed, moves, shopsound::kSell);
    }
};

class AbilityHelpWindowHidListener : public GuiProduct::HidListener {
public:
    void onInput(std::uint32_t hidId, GuiProduct* screen) override {
        std::uint32_t pressed = 0, moves = 0;
        if (readMenuPad(hidId, &pressed, &moves)) act(screen, pressed);
    }
    static void act(GuiProduct* screen, std::uint32_t pressed) {
        auto* window = screen ? static_cast<GuiMessageWindow*>(screen->getAccessor(kAccessMessageWindow)) : nullptr;
        GuiManager* manager = getGuiManager();
        if (window == nullptr || manager == nullptr) return;
        if ((pressed & io::confirmButtonMask) || (pressed & 0x1000u)) {
            manager->playSE(shopsound::kChoiceCancel);
            window->decide();
        } else if (pressed & io::cancelButtonMask) {
            manager->playSE(shopsound::kChoiceCancel);
            window->cancel();
        }
    }
};

}  // namespace vireo::gui
