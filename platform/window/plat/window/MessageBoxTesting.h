// The message-box rig: every box shown since the last testing::reset, in the order shown,
// and the answers a user would give. Waits are bounded by real time.
#pragma once
#include <plat/os/Thread.h>
#include <plat/window/Window.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plat::window::testing {

struct MessageBoxRecord {
    std::uint32_t id = 0;  // 1 for the first box after a reset
    Window owner = 0;
    std::string caption;
    std::string text;
    std::uint32_t style = 0;
    plat::os::ThreadId thread = 0;
    bool open = false;
    int result = 0;              // while open: 0
    std::uint64_t shownAt = 0;   // one counter orders every opening and closing
    std::uint64_t closedAt = 0;  // 0 while open
};

std::vector<MessageBoxRecord> messageBoxes();
// True once at least shown boxes have been shown and exactly open of them are open; false
// when that has not happened within timeoutMs.
bool waitForMessageBoxes(std::uint32_t shown, std::uint32_t open, std::uint32_t timeoutMs);
// Presses a button of an open box; false when the box is not open.
bool answerMessageBox(std::uint32_t id, int button);
// Escape or the close button: IDOK for a box whose only button is OK, else IDCANCEL.
bool dismissMessageBox(std::uint32_t id);

}  // namespace plat::window::testing
