// Modal message boxes and thread messages. A box runs a modal loop on the calling thread:
// it keeps handling that thread's sent and posted messages and timers until the rig answers
// or dismisses it (MessageBoxTesting.h), its owner window goes away, or WM_QUIT arrives.
// Button, style and result numbers are those of the Win32 protocol.
#pragma once
#include <plat/os/Thread.h>
#include <plat/window/Window.h>

#include <cstdint>

namespace plat::window {

namespace mb {
constexpr std::uint32_t kOk = 0x0;
constexpr std::uint32_t kOkCancel = 0x1;
constexpr std::uint32_t kYesNo = 0x4;
constexpr std::uint32_t kButtonMask = 0xF;
constexpr std::uint32_t kIconError = 0x10;
constexpr std::uint32_t kIconWarning = 0x30;
constexpr std::uint32_t kIconInformation = 0x40;
}  // namespace mb

namespace id {
constexpr int kOk = 1;
constexpr int kCancel = 2;
constexpr int kYes = 6;
constexpr int kNo = 7;
}  // namespace id

// Shows the box (owner 0: none) and waits for it. The chosen button's id; 0 when the owner
// window was not a window or was destroyed while the box was open, or when WM_QUIT ended the
// box (the quit is posted again for the caller's own loop). Null texts show as empty.
int messageBox(Window owner, const char* text, const char* caption, std::uint32_t style);

// Queues a thread message (window 0) for the thread. False for thread 0 or a thread that
// has no message queue yet; a thread gets its queue from its first peek, get or window.
bool postThreadMessage(plat::os::ThreadId thread, std::uint32_t message, std::uint64_t wParam,
                       std::int64_t lParam);

}  // namespace plat::window
