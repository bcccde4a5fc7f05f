#include <SDL.h>
#include <plat/os/Process.h>
#include <plat/window/Display.h>
#include <plat/window/MessageBox.h>

#include <cstring>
#include <string>
#include <thread>

#include "WindowLocal.h"

namespace plat::window {

using namespace detail;

void detail::displayMessageBox(std::uint64_t serial, const std::string& caption, const std::string& text,
                               std::uint32_t boxStyle) {
    if (!displayOpen()) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return;
    // SDL's box waits for the person on this thread of its own; it asks nothing of the
    // display thread, which may be the one in the modal loop. It outlives nothing it uses.
    std::thread([serial, caption, text, boxStyle] {
        SDL_MessageBoxButtonData buttons[2] = {};
        int count = 1;
        switch (boxStyle & mb::kButtonMask) {
            case mb::kOkCancel:
                buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, id::kOk, "OK"};
                buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, id::kCancel, "Cancel"};
                count = 2;
                break;
            case mb::kYesNo:
                buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, id::kYes, "Yes"};
                buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, id::kNo, "No"};
                count = 2;
                break;
            default:
                buttons[0] = {
                    SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                    id::kOk, "OK"};
                break;
        }
        std::uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
        if ((boxStyle & 0xF0) == mb::kIconError) flags = SDL_MESSAGEBOX_ERROR;
        if ((boxStyle & 0xF0) == mb::kIconWarning) flags = SDL_MESSAGEBOX_WARNING;
        SDL_MessageBoxData data{};
        data.flags = flags;
        data.title = caption.c_str();
        data.message = text.c_str();
        data.numbuttons = count;
        data.buttons = buttons;
        int pressed = 0;
        if (SDL_ShowMessageBox(&data, &pressed) != 0) {
            // No box on this desktop: the modal loop goes on as on a headless one.
            plat::os::debugOutput(
                (std::string("[window] a message box does not show: ") + SDL_GetError() + "\n").c_str());
            return;
        }
        // Closed from the window system without a button: as Escape would.
        if (pressed < 0) pressed = buttons[count - 1].buttonid;
        endMessageBox(serial, pressed);
    }).detach();
}

}  // namespace plat::window
