/*
 * Turns a pad's masked button words into a single menu action and looks after a screen's question
 * and notice windows. readMenuPad supplies the words that firstMenuButton and loneRepeatedMove
 * then decide on. The window functions all go through findMessageWindow, so an id whose window has
 * gone is handled like no window.
 */
#include <app/common/gui/product/common/GuiMenuInput.h>

#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/io/Hid.h>

namespace vireo::gui {

bool readMenuPad(std::uint32_t hidId, std::uint32_t* pressed, std::uint32_t* moves) {
    io::Hid* hid = io::getHid();
    GuiManager* manager = getGuiManager();
    // An id below the first pad's would wrap round in the unsigned subtraction, so it gives no pad
    // instead. On false the outputs are left unwritten.
    io::PadState* pad =
        hid && hidId >= GuiProduct::kFirstPadHidId ? hid->pads[hidId - GuiProduct::kFirstPadHidId] : nullptr;
    if (pad == nullptr || manager == nullptr) return false;
    *pressed = manager->maskInput(pad->pressed);
    *moves = manager->maskInput(pad->repeated);
    return true;
}

bool readMenuPad(std::uint32_t hidId, std::uint32_t* pressed, std::uint32_t* moves, std::uint32_t* held) {
    // Success here proves that the device, the pad and the manager exist, so the line below uses
    // them without testing again.
    if (!readMenuPad(hidId, pressed, moves)) return false;
    io::Hid* hid = io::getHid();
    *held = getGuiManager()->maskInput(hid->pads[hidId - GuiProduct::kFirstPadHidId]->buttons);
    return true;
}

MenuButton firstMenuButton(std::uint32_t pressed, std::uint32_t moves, bool* repeat) {
    static constexpr struct {
        std::uint32_t bit;
        MenuButton button;
    } kMoves[] = {{io::pad::kLeftButtonUp, MenuButton::kUp},
                  {io::pad::kLeftButtonDown, MenuButton::kDown},
                  {io::pad::kLeftButtonLeft, MenuButton::kLeft},
                  {io::pad::kLeftButtonRight, MenuButton::kRight}};
    // Directions come before the buttons: up together with confirm in one frame gives kUp. A
    // direction in moves but not in pressed is a repeat.
    for (const auto& m : kMoves)
        if (moves & m.bit) {
            *repeat = (pressed & m.bit) == 0;
            return m.button;
        }
    *repeat = false;
    if (pressed & io::confirmButtonMask) return MenuButton::kDecide;
    if (pressed & io::cancelButtonMask) return MenuButton::kCancel;
    return MenuButton::kNone;
}

std::uint32_t loneRepeatedMove(std::uint32_t moves, std::uint32_t held, std::uint32_t mask) {
    // The mask decides which other directions spoil the move: with moves 1 and held 5, mask 0xF
    // leaves 5 and gives 0, while mask 3 leaves 1 and gives 1.
    const std::uint32_t h = held & mask;
    for (const std::uint32_t direction : {1u, 2u, 4u, 8u})
        if ((moves & direction) && h == direction) return direction;
    return 0;
}

GuiMessageWindow* findMessageWindow(std::int32_t id) {
    GuiManager* manager = getGuiManager();
    if (manager == nullptr || id < 0) return nullptr;
    return dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, false));
}

std::int32_t standingMenuWindow(std::int32_t questionId, std::int32_t noticeId) {
    for (const std::int32_t id : {questionId, noticeId}) {
        GuiMessageWindow* window = findMessageWindow(id);
        // A window already on its way out no longer counts, so the notice can be found behind a
        // closing question.
        if (window != nullptr && window->stateByte() != GuiProduct::kClosing && window->stateByte() != GuiProduct::kClosed)
            return id;
    }
    return -1;
}

void closeMenuWindows(std::int32_t* questionId, std::int32_t* noticeId) {
    if (GuiMessageWindow* window = findMessageWindow(*questionId)) {
        window->setCommandListener(nullptr);
        // Set before close, so that the window is already marked to destroy itself when closing
        // starts.
        window->setFlags(GuiProduct::kFlagAutoDestroy, true);
        window->close(true);
    }
    *questionId = -1;
    if (GuiMessageWindow* notice = findMessageWindow(*noticeId)) {
        notice->setFlags(GuiProduct::kFlagAutoDestroy, true);
        notice->close(true);
    }
    *noticeId = -1;
}

}  // namespace vireo::gui
