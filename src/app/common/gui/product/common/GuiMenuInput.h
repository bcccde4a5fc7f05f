// What the menu screens share for their pad and their question windows.
#pragma once
#include <cstdint>

namespace vireo::gui {

class GuiMessageWindow;

// The pad behind a screen's hid id, through the manager's input mask: the buttons pressed
// this frame and those pressed or repeating (for moves); false without a pad or a manager.
bool readMenuPad(std::uint32_t hidId, std::uint32_t* pressed, std::uint32_t* moves);
// The same with the buttons held down.
bool readMenuPad(std::uint32_t hidId, std::uint32_t* pressed, std::uint32_t* moves, std::uint32_t* held);

// A menu's buttons in their order of precedence: the four directions, pressed or repeating,
// then decide and cancel, pressed.
enum class MenuButton { kNone, kUp, kDown, kLeft, kRight, kDecide, kCancel };
// The first of them this frame; *repeat tells a direction that only repeats.
MenuButton firstMenuButton(std::uint32_t pressed, std::uint32_t moves, bool* repeat);
// Hands that button to the menu's onUp/onDown/onLeft/onRight (with the repeat) or
// onDecide/onCancel; false when none came, so that the menu's other buttons go after.
template <class Menu>
bool dispatchMenuButton(Menu& menu, std::uint32_t pressed, std::uint32_t moves) {
    bool repeat = false;
    switch (firstMenuButton(pressed, moves, &repeat)) {
    case MenuButton::kUp: menu.onUp(repeat); return true;
    case MenuButton::kDown: menu.onDown(repeat); return true;
    case MenuButton::kLeft: menu.onLeft(repeat); return true;
    case MenuButton::kRight: menu.onRight(repeat); return true;
    case MenuButton::kDecide: menu.onDecide(); return true;
    case MenuButton::kCancel: menu.onCancel(); return true;
    default: return false;
    }
}

// The direction (1 up, 2 down, 4 left, 8 right) repeating this frame while it is the only
// direction of `mask` held down; 0 otherwise.
std::uint32_t loneRepeatedMove(std::uint32_t moves, std::uint32_t held, std::uint32_t mask);

// A list box's moves from the pad, as the archive's lists take them: a press of up or down
// moves a row with the wrap, left or right a page; a lone repeating direction does the same
// without the wrap. Whether the list moved; *sound the row's or the page's sound.
template <class ListBox>
bool moveListByPad(ListBox& list, std::uint32_t pressed, std::uint32_t moves, std::int32_t rowSound,
                   std::int32_t pageSound, std::int32_t* sound) {
    auto step = [&](std::uint32_t direction, bool repeat) {
        *sound = direction <= 2 ? rowSound : pageSound;
        switch (direction) {
        case 1: return list.moveCursorUp(repeat);
        case 2: return list.moveCursorDown(repeat);
        case 4: return list.pageUp();
        default: return list.pageDown();
        }
    };
    for (std::uint32_t direction : {1u, 2u, 4u, 8u})
        if (pressed & direction) return step(direction, false);
    const std::uint32_t dirs = moves & 0xFu;
    for (std::uint32_t direction : {1u, 2u, 4u, 8u})
        if (dirs == direction) return step(direction, true);
    return false;
}

// A message window of the manager by id; null when it is gone or is no message window.
GuiMessageWindow* findMessageWindow(std::int32_t id);
// The first of a screen's question and notice windows still opening or open; -1 for none.
std::int32_t standingMenuWindow(std::int32_t questionId, std::int32_t noticeId);
// Closes both at once and forgets their ids; the question gives its listener back first, so a
// screen destroyed under its question is never called again.
void closeMenuWindows(std::int32_t* questionId, std::int32_t* noticeId);

}  // namespace vireo::gui
