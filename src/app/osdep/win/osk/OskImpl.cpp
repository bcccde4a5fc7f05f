/*
 * Puts a window procedure in front of the main window's own and turns its keyboard messages into
 * edits of the current TextInputWindow. The static windowProc finds the object through a window
 * property; handle then sorts editing keys, characters and finished compositions, and passOn hands
 * messages to the procedure that was there before. After an insertion or a backspace copyText
 * rewrites the caller's result buffer, so the text outlasts the window it was typed in. Accepting
 * or cancelling only closes the window; it stays allocated until destroyWindow, which openWindow
 * and the destructor also call.
 */
#include <app/osdep/win/osk/OskImpl.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <app/common/gui/util/GuiTextConvert.h>
#include <app/osdep/win/osk/TextInputWindow.h>
#include <plat/window/Subclass.h>
#include <plat/window/TextInput.h>

namespace vireo::io::osk {
namespace {

namespace pw = plat::window;

// The procedure below ours once we are gone but could not leave the chain.
constexpr const char* kOrphanPropertyName = "OskImpl.Previous";

// Gives 0 without a configuration, without a handle in it, or when the handle no longer names a
// window; the constructor and destructor test for that 0 before touching the window.
pw::Window findMainWindow() {
    auto* configuration = ::Varn::Kiva::Engine::Fw::Framework::GetInitialConfiguration();
    if (!configuration || !configuration->window) return 0;
    const auto window = pw::Window(reinterpret_cast<std::intptr_t>(configuration->window));
    return pw::isWindow(window) ? window : 0;
}

}  // namespace

OskImpl::OskImpl(char16_t* resultBuffer, std::int32_t maxLength) : resultBuffer_(resultBuffer), maxLength_(maxLength) {
    mainWindow_ = findMainWindow();
    if (!mainWindow_) {
        Varn::Kiva::Engine::EngineLog("[Osk] no main window: only the pad reaches the text entry\n", 2);
        return;
    }
    // The property first: the new procedure finds this object through it.
    pw::setProperty(mainWindow_, kPropertyName, this);
    previousProc_ = pw::setWindowProc(mainWindow_, &OskImpl::windowProc);
    imePresent_ = pw::isImeKeyboardLayout() ? 1 : 0;
}

OskImpl::~OskImpl() {
    if (mainWindow_ && pw::isWindow(mainWindow_)) {
        // Only our own layer comes off; a procedure installed over it keeps its chain.
        if (pw::getWindowProc(mainWindow_) == &OskImpl::windowProc) {
            pw::setWindowProc(mainWindow_, previousProc_);
        } else {
            // Our procedure stays in that chain and must still pass everything down.
            pw::setProperty(mainWindow_, kOrphanPropertyName, reinterpret_cast<void*>(previousProc_));
            Varn::Kiva::Engine::EngineLog("[Osk] the window procedure was replaced over the text entry's\n", 2);
        }
        // The property goes only while it still names this object, since another OskImpl may have
        // put its own pointer there. Once it is gone, windowProc no longer reaches this object.
        if (pw::getProperty(mainWindow_, kPropertyName) == this) pw::removeProperty(mainWindow_, kPropertyName);
        if (imePresent_) pw::setImeOpen(mainWindow_, false);
    }
    destroyWindow();
}

std::int32_t OskImpl::openWindow() {
    destroyWindow();
    window_ = new TextInputWindow;
    window_->open(true, true);
    resultBuffer_[0] = 0;  // the result follows the new window's text, which starts empty
    if (imePresent_ && mainWindow_) {
        pw::setImeOpen(mainWindow_, true);
        pw::setCompositionWindow(mainWindow_, pw::Point{kCompositionX, kCompositionY});
    }
    return 0;
}

void OskImpl::destroyWindow() {
    delete window_;
    window_ = nullptr;
}

std::int64_t OskImpl::windowProc(pw::Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    auto* self = static_cast<OskImpl*>(pw::getProperty(window, kPropertyName));
    if (!self) {
        auto next = reinterpret_cast<pw::WindowProc>(pw::getProperty(window, kOrphanPropertyName));
        return next ? pw::callWindowProc(next, window, message, wParam, lParam)
                    : pw::defWindowProc(window, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

std::int64_t OskImpl::passOn(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    // previousProc_ is null until the constructor has stored what setWindowProc returned, so a
    // message handled before that gets the default treatment.
    if (!previousProc_) return pw::defWindowProc(mainWindow_, message, wParam, lParam);
    return pw::callWindowProc(previousProc_, mainWindow_, message, wParam, lParam);
}

void OskImpl::copyText() {
    // The whole text is converted again because an edit may fall in the middle, at the caret. The
    // capacity counts the terminator, hence maxLength_ + 1. Without a window the buffer keeps its
    // last text.
    if (window_) gui::util::textToWide(resultBuffer_, maxLength_ + 1, window_->text(), window_->language());
}

// Counted in UTF-16 units, like maxLength_: a maximum of 10 with 7 units typed leaves 3. Without a
// window there is no room.
std::int32_t OskImpl::room() const { return window_ ? maxLength_ - window_->length() : 0; }

std::int64_t OskImpl::handle(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
    // Keys reach only an open window; one that has closed waits for the caller's update.
    TextInputWindow* open = window_ && window_->isActive() ? window_ : nullptr;
    if (message == pw::msg::kKeyDown) {
        // The five keys named here end in this procedure whether or not a window is open; any
        // other key goes down the chain.
        switch (wParam) {
            case pw::vk::kBack:
                if (open) {
                    open->backspace();
                    copyText();  // the result must not keep the removed character
                }
                break;
            case pw::vk::kReturn:
                if (open) open->accept();
                return 0;
            case pw::vk::kEscape:
                if (open) open->cancel();
                return 0;
            case pw::vk::kLeft:
                if (open) open->moveLeft();
                break;
            case pw::vk::kRight:
                if (open) open->moveRight();
                break;
            default:
                return passOn(message, wParam, lParam);
        }
        if (open) open->updateCaret();
        return 0;
    }
    if (message == pw::msg::kChar) {
        // With the editor open its characters arrive as compositions instead.
        if (open && wParam >= 32 && wParam <= 126 && !(imePresent_ && pw::isImeOpen(mainWindow_))) {
            // With the text full the character is swallowed, while an inserted one is still passed
            // down below.
            if (room() <= 0) return 0;
            const char16_t unit = char16_t(wParam);
            open->insert(&unit, 1);
            open->updateCaret();
            copyText();
        }
        return passOn(message, wParam, lParam);
    }
    // Only a composition that carries its result string is taken; the steps before it go down the
    // chain unchanged.
    if (message == pw::msg::kImeComposition && (lParam & pw::gcs::kResultString) && open) {
        const std::int32_t left = room();
        if (left <= 0) return 0;
        // The result buffer doubles as scratch space: the composed piece lands at its start, is
        // inserted at the caret from there, and copyText then restores the full text over it. With
        // 7 of 10 units used, at most 3 are requested.
        std::int32_t n = pw::getCompositionString(mainWindow_, pw::gcs::kResultString, resultBuffer_, std::uint32_t(left));
        // A failed read counts as an empty piece: insert ignores a count of 0 and copyText still
        // repairs the buffer.
        if (n < 0) n = 0;
        resultBuffer_[n] = 0;
        open->insert(resultBuffer_, n);
        open->updateCaret();
        copyText();
        return passOn(message, wParam, lParam);
    }
    return passOn(message, wParam, lParam);
}

}  // namespace vireo::io::osk
