// The motion viewer's panel windows driven as a developer's pad drives them: a row focused,
// then pad 0's decide or cancel button through one input pass of the menu manager (its
// callbacks run in the pass's drain, before the call returns). Reads go through the flat
// menu functions. The menu manager and the memory spaces are the kit tests' own
// (../prototype/KitFixture.h).
#pragma once
#include "../prototype/KitFixture.h"

#include <app/common/io/Hid.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vireo::motionviewer::panel_driver {

namespace menu = PrototypeMenu;

// A manager for the test's life, with the kit's feedback sounds switched off.
class ManagerScope {
public:
    ManagerScope() {
        const FixedName none[4] = {};
        manager = menu::createPrototypeMenuManager(none);
    }
    ~ManagerScope() { menu::destroyPrototypeMenuManager(); }
    ManagerScope(const ManagerScope&) = delete;
    ManagerScope& operator=(const ManagerScope&) = delete;
    menu::PrototypeMenuManager* manager = nullptr;
};

// Pad 0 for the input passes while the test has no pad of its own.
class PadScope {
public:
    PadScope() {
        hid_.pads[0] = &pad_;
        io::setHid(&hid_);
    }
    ~PadScope() {
        io::setHid(nullptr);
        hid_.pads[0] = nullptr;  // the pad is ours, not the hub's to delete
    }
    PadScope(const PadScope&) = delete;
    PadScope& operator=(const PadScope&) = delete;

private:
    io::Hid hid_;
    io::PadState pad_;
};

inline std::vector<std::string> rows(const char* window) {
    std::vector<std::string> out;
    for (std::int32_t i = 0;; ++i) {
        const char* text = menu::getItemText(window, std::to_string(i).c_str());
        if (text == nullptr) return out;
        out.emplace_back(text);
    }
}

inline std::string title(const char* window) {
    const char* text = menu::getItemText(window, "msg");
    return text ? text : "";
}

inline bool isOpen(const char* window) { return menu::isWindowVisible(window, nullptr) == 1; }
inline bool exists(const char* window) { return menu::findWindow(window, true) != nullptr; }

// The focused row, -1 when nothing has the focus.
inline std::int32_t cursor(const char* window) {
    char focused[16];
    if (menu::getFocusedItemName(window, focused, sizeof focused) != 0) return -1;
    return std::atoi(focused);
}

// Pad 0's window, the one its buttons reach.
inline bool isActive(const char* window) {
    menu::PrototypeMenuManager* m = menu::getPrototypeMenuManager();
    return m != nullptr && m->activeWindows[0] != nullptr && m->activeWindows[0] == menu::findWindow(window, true);
}

inline void press(std::uint32_t buttons) {
    io::PadState* pad = io::getHid() ? io::getHid()->pads[0] : nullptr;
    ASSERT_NE(pad, nullptr) << "no pad 0";
    pad->pressed = pad->repeated = buttons;
    menu::runInputPass();
    pad->pressed = pad->repeated = 0;
}

// False (nothing pressed) unless the window is open and pad 0's and the row is there.
inline bool choose(const char* window, std::int32_t row) {
    if (!isOpen(window) || !isActive(window)) return false;
    if (menu::focusItem(window, std::to_string(row).c_str()) != 1) return false;
    press(io::confirmButtonMask);
    return true;
}

inline bool cancel(const char* window) {
    if (!isOpen(window) || !isActive(window)) return false;
    press(io::cancelButtonMask);
    return true;
}

}  // namespace vireo::motionviewer::panel_driver
