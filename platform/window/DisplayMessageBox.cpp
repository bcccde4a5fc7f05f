#include <SDL.h>
#include <plat/os/Process.h>
#include <plat/window/Display.h>
#include <plat/window/MessageBox.h>

#include <cstring>
#include <memory>
#include <string>

#include "WindowLocal.h"

namespace plat::window {

using namespace detail;

namespace {

struct Box {
    std::uint64_t serial;
    std::string caption, text;
    std::uint32_t style;
};

// The box's own thread: shows it, waits for the person and ends the engine's box. The thread
// is SDL's, so that SDL frees what it keeps for the thread when it ends.
int runBox(void* user) {
    std::unique_ptr<Box> box(static_cast<Box*>(user));
    SDL_MessageBoxButtonData buttons[2] = {};
    int count = 1;
    switch (box->style & mb::kButtonMask) {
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
            buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                          id::kOk, "OK"};
            break;
    }
    std::uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    if ((box->style & 0xF0) == mb::kIconError) flags = SDL_MESSAGEBOX_ERROR;
    if ((box->style & 0xF0) == mb::kIconWarning) flags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.title = box->caption.c_str();
    data.message = box->text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        // No box on this desktop: the modal loop goes on as on a headless one.
        plat::os::debugOutput(
            (std::string("[window] a message box does not show: ") + SDL_GetError() + "\n").c_str());
        return 0;
    }
    // Closed from the window system without a button: as Escape would.
    if (pressed < 0) pressed = buttons[count - 1].buttonid;
    endMessageBox(box->serial, pressed);
    return 0;
}

}  // namespace

void detail::displayMessageBox(std::uint64_t serial, const std::string& caption, const std::string& text,
                               std::uint32_t boxStyle) {
    if (!displayOpen()) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) return;
    // SDL's box waits for the person on a thread of its own; it asks nothing of the display
    // thread, which may be the one in the modal loop.
    auto* box = new Box{serial, caption, text, boxStyle};
    SDL_Thread* thread = SDL_CreateThread(&runBox, "Vireo.MessageBox", box);
    if (!thread) {
        delete box;
        plat::os::debugOutput(
            (std::string("[window] a message box does not show: ") + SDL_GetError() + "\n").c_str());
        return;
    }
    SDL_DetachThread(thread);
}

}  // namespace plat::window
