/*
 * Translates SDL events into calls on the testing rig. Key, mouse and window events are handled in
 * feedEvent itself; the rest go to local::feedControllerEvent, whose result is passed on. For key,
 * mouse and window events the result is false, even though the rig's state may have changed.
 */
#include <SDL_events.h>
#include <plat/input/SdlKeys.h>
#include <plat/input/Testing.h>

#include "InputLocal.h"

namespace plat::input::sdl {
namespace {

// SDL's button numbers (left 1, middle 2, right 3, X1 4) as the mouse state's order: left,
// right, middle, fourth; -1 for the others.
int mouseButtonIndex(std::uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        default:
            return -1;
    }
}

constexpr std::int32_t kWheelNotch = 120;

}  // namespace

bool feedEvent(const void* sdlEvent) {
    if (!sdlEvent) return false;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // Index 0 means that the key has no place in the keyboard state, so its event is
            // dropped.
            if (const std::uint8_t index = keyStateIndex(e.key.keysym.scancode))
                testing::setKey(index, e.type == SDL_KEYDOWN);
            break;
        case SDL_MOUSEMOTION:
            testing::moveMouse(e.motion.xrel, e.motion.yrel);
            break;
        case SDL_MOUSEWHEEL: {
            // SDL reports a flipped wheel with the opposite sign, which is undone here: y = -1
            // while flipped becomes 1 notch, and turnWheel gets 120.
            const std::int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            testing::turnWheel(notches * kWheelNotch);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            testing::setMouseButton(mouseButtonIndex(e.button.button), e.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys held when the focus went would otherwise stay down forever.
                const std::uint8_t none[kKeyboardStateSize] = {};
                testing::setKeys(none);
                for (int i = 0; i < 4; ++i) testing::setMouseButton(i, false);
                testing::loseKeyboardAcquisition();
            }
            break;
        default:
            // This passes on true when a controller or joystick was added or removed.
            return local::feedControllerEvent(sdlEvent);
    }
    return false;
}

}  // namespace plat::input::sdl
