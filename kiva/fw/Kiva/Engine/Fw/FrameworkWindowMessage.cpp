// The framework's window-message table: close requests, the caption buttons (acted on only
// when pressed and released on the same button), the caption move, Alt+Enter, the menus and
// the suppressed system menus.
#include <Kiva/Engine/Fw/Framework.h>

#include <Kiva/Engine/Fw/IWindowHost.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Fw::Framework {
namespace {

::Varn::Kiva::Engine::SaidOnce gNoHostNoted;

void NoteNoHost() {
    gNoHostNoted.Log("[Framework] no window system in this build: window actions skipped\n", 5);
}

std::uint32_t LowWord(std::uint64_t value) { return std::uint32_t(value & 0xFFFF); }
// The word comes back unsigned; a caller that wants a signed coordinate casts it to 16 bits
// itself.
std::uint32_t HighWord(std::uint64_t value) { return std::uint32_t((value >> 16) & 0xFFFF); }

}  // namespace

// A result of 1 keeps the message from the default procedure. Cases that return without setting
// it, such as activation or the menu messages, act in addition to the default handling.
void Framework::OnWindowMessage(WindowMessage* message) {
    if (!message) return;
    const std::uint64_t wParam = message->wParam;
    const std::int64_t lParam = message->lParam;
    // A system command posted here comes back later through this table as kSysCommand, keeps
    // result 0 there, and so reaches the default procedure, which carries it out.
    auto post = [&](std::uint32_t msg, std::uint64_t w, std::int64_t l) {
        if (windowHost) {
            windowHost->PostMessage(message->window, msg, w, l);
        } else {
            NoteNoHost();
        }
    };

    switch (message->message) {
        case WindowMessages::kClose:
            OnCloseRequest(wParam);
            // The default procedure would destroy the window; the answer 1 leaves the decision to
            // OnCloseRequest.
            message->result = 1;
            return;

        case WindowMessages::kActivate:
            // The low word of wParam is 0 (inactive), 1 or 2 (active, by click).
            if (LowWord(wParam) == 0) {
                OnDeactivate();
            } else {
                OnActivate();
            }
            return;

        case WindowMessages::kNcLButtonDown:
            switch (wParam) {
                case HitTest::kCaption:
                    // A press anywhere but on the minimize or close button forgets an earlier
                    // button press, so a later release cannot complete it.
                    pressedHitCode = 0;
                    if (!windowHost) {
                        NoteNoHost();
                    } else {
                        windowHost->Activate(message->window);
                        // With the secondary button held no move starts, but the press is still
                        // answered.
                        if (!windowHost->IsSecondaryButtonHeld()) {
                            // The move state is set before the command is posted, so that the
                            // kMoving messages it causes find it.
                            moving = true;
                            rectCaptured = false;
                            // The 16-bit cast keeps the sign, needed on monitors left of or above
                            // the primary one: a word of 0xFFF6 gives -10.
                            pressX = std::int16_t(LowWord(std::uint64_t(lParam)));
                            pressY = std::int16_t(HighWord(std::uint64_t(lParam)));
                            post(WindowMessages::kSysCommand, SystemCommand::kMove, lParam);
                        }
                    }
                    message->result = 1;
                    return;
                case HitTest::kMinButton:
                    pressedHitCode = HitTest::kMinButton;
                    message->result = 1;
                    return;
                case HitTest::kMaxButton:
                    // The maximize button is inert: press and release are both answered with 1 and
                    // nothing is posted.
                    pressedHitCode = 0;
                    message->result = 1;
                    return;
                case HitTest::kClose:
                    pressedHitCode = HitTest::kClose;
                    message->result = 1;
                    return;
                default:
                    // The result stays 0, so the default procedure handles presses on other parts,
                    // such as the sizing borders.
                    pressedHitCode = 0;
                    return;
            }

        case WindowMessages::kNcLButtonUp:
            switch (wParam) {
                case HitTest::kMinButton:
                    // Pressing minimize and releasing on close posts nothing: the stored code
                    // differs there, and it is cleared at each release.
                    if (pressedHitCode == HitTest::kMinButton) post(WindowMessages::kSysCommand, SystemCommand::kMinimize, lParam);
                    pressedHitCode = 0;
                    message->result = 1;
                    return;
                case HitTest::kMaxButton:
                    pressedHitCode = 0;
                    message->result = 1;
                    return;
                case HitTest::kClose:
                    if (pressedHitCode == HitTest::kClose) post(WindowMessages::kSysCommand, SystemCommand::kClose, lParam);
                    pressedHitCode = 0;
                    message->result = 1;
                    return;
                default:
                    pressedHitCode = 0;
                    return;
            }

        case WindowMessages::kNcRButtonDown:
            // No system menu.
            message->result = 1;
            return;

        case WindowMessages::kSysKeyDown:
            // The repeat bit is set while the key is held down, so one long Alt+Enter toggles
            // once.
            if (wParam == kVirtualKeyReturn && (lParam & kKeyRepeatBit) == 0) ToggleFullScreen();
            return;

        case WindowMessages::kSysCommand:
            // The keyboard menu (Alt or F10) is suppressed.
            if ((wParam & SystemCommand::kMask) == SystemCommand::kKeyMenu) message->result = 1;
            return;

        case WindowMessages::kCommand:
            // A null lParam with a high word of 0 marks a menu choice; accelerators and controls
            // send other values.
            if (lParam == 0 && HighWord(wParam) == 0) OnMenuCommand(LowWord(wParam));
            return;

        case WindowMessages::kInitMenuPopup:
            SetMenuOpen(true);
            return;

        case WindowMessages::kMenuSelect:
            // This pair of values is how the system reports that the menu has closed; ordinary
            // selections leave it marked open.
            if (lParam == 0 && HighWord(wParam) == 0xFFFF) SetMenuOpen(false);
            return;

        case WindowMessages::kMouseMove:
            OnMouseMove(lParam);
            return;

        case WindowMessages::kLButtonDown:
        case WindowMessages::kLButtonUp:
            pressedHitCode = 0;
            return;

        case WindowMessages::kCaptureChanged:
            // Losing the mouse capture ends a caption move, so a later move made by other means is
            // not corrected.
            moving = false;
            rectCaptured = false;
            pressedHitCode = 0;
            return;

        case WindowMessages::kMoving: {
            // lParam points to the proposed rectangle; a null pointer is not followed.
            WindowRect* proposed = reinterpret_cast<WindowRect*>(static_cast<std::intptr_t>(lParam));
            if (!moving || !proposed) return;
            // The first message of a move saves the rectangle and puts the cursor back at the
            // press point. Messages with the same rectangle then pass unchanged. The first one
            // that differs is overwritten with the saved rectangle and ends the guard, so the
            // window holds still for that one jump and follows the cursor afterwards.
            if (!rectCaptured) {
                savedRect = *proposed;
                rectCaptured = true;
                if (windowHost) {
                    windowHost->SetCursorPosition(pressX, pressY);
                } else {
                    NoteNoHost();
                }
            } else if (proposed->left != savedRect.left || proposed->top != savedRect.top ||
                       proposed->right != savedRect.right || proposed->bottom != savedRect.bottom) {
                *proposed = savedRect;
                moving = false;
                rectCaptured = false;
            }
            return;
        }

        case WindowMessages::kDeviceChange:
            if (wParam == kDeviceNodesChanged) OnDeviceChange();
            return;

        default:
            return;
    }
}

}  // namespace Varn::Kiva::Engine::Fw::Framework
