// The record the window procedure hands to the application for every message, and the
// message, hit-test, system-command and key numbers the framework reacts to (the values of
// the Win32 protocol that the window layer speaks).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework {

struct WindowMessage {
    std::int64_t window = 0;    // window handle, sign-extended
    std::uint64_t message = 0;  // zero-extended
    std::uint64_t wParam = 0;   // zero-extended
    std::int64_t lParam = 0;    // sign-extended
    std::int64_t result = 0;    // 0 on entry; a handler that takes the message sets it
};

// The proposed window rectangle that WM_MOVING's lParam points to.
struct WindowRect {
    std::int32_t left, top, right, bottom;
};

namespace WindowMessages {
constexpr std::uint32_t kActivate = 0x0006;        // WM_ACTIVATE
constexpr std::uint32_t kClose = 0x0010;           // WM_CLOSE
constexpr std::uint32_t kNcLButtonDown = 0x00A1;   // WM_NCLBUTTONDOWN
constexpr std::uint32_t kNcLButtonUp = 0x00A2;     // WM_NCLBUTTONUP
constexpr std::uint32_t kNcRButtonDown = 0x00A4;   // WM_NCRBUTTONDOWN
constexpr std::uint32_t kSysKeyDown = 0x0104;      // WM_SYSKEYDOWN
constexpr std::uint32_t kCommand = 0x0111;         // WM_COMMAND
constexpr std::uint32_t kSysCommand = 0x0112;      // WM_SYSCOMMAND
constexpr std::uint32_t kTimer = 0x0113;           // WM_TIMER
constexpr std::uint32_t kInitMenuPopup = 0x0117;   // WM_INITMENUPOPUP
constexpr std::uint32_t kMenuSelect = 0x011F;      // WM_MENUSELECT
constexpr std::uint32_t kMouseMove = 0x0200;       // WM_MOUSEMOVE
constexpr std::uint32_t kLButtonDown = 0x0201;     // WM_LBUTTONDOWN
constexpr std::uint32_t kLButtonUp = 0x0202;       // WM_LBUTTONUP
constexpr std::uint32_t kCaptureChanged = 0x0215;  // WM_CAPTURECHANGED
constexpr std::uint32_t kMoving = 0x0216;          // WM_MOVING
constexpr std::uint32_t kDeviceChange = 0x0219;    // WM_DEVICECHANGE
}  // namespace WindowMessages

// Non-client hit-test codes (wParam of the non-client mouse messages).
namespace HitTest {
constexpr std::uint64_t kCaption = 2;     // HTCAPTION
constexpr std::uint64_t kMinButton = 8;   // HTMINBUTTON
constexpr std::uint64_t kMaxButton = 9;   // HTMAXBUTTON
constexpr std::uint64_t kClose = 20;      // HTCLOSE
}  // namespace HitTest

// WM_SYSCOMMAND commands (wParam & 0xFFF0).
namespace SystemCommand {
constexpr std::uint64_t kMask = 0xFFF0;
constexpr std::uint64_t kMove = 0xF010;      // SC_MOVE
constexpr std::uint64_t kMinimize = 0xF020;  // SC_MINIMIZE
constexpr std::uint64_t kClose = 0xF060;     // SC_CLOSE
constexpr std::uint64_t kKeyMenu = 0xF100;   // SC_KEYMENU
}  // namespace SystemCommand

constexpr std::uint64_t kVirtualKeyReturn = 0x0D;       // VK_RETURN
constexpr std::int64_t kKeyRepeatBit = 1 << 30;          // lParam bit: the key was already down
constexpr std::uint64_t kDeviceNodesChanged = 7;         // DBT_DEVNODES_CHANGED
constexpr std::uint64_t kCloseRequestRestart = ~0ull;    // WM_CLOSE wParam -1: restart after quit

}  // namespace Varn::Kiva::Engine::Fw::Framework
