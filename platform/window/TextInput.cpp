/*
 * Turns finished compositions into characters and lets a window switch and read its composition
 * state. In default handling a composition message that carries the result flag is split into one
 * kImeChar per UTF-16 unit, and each of these is sent on as kChar, so a window procedure can step
 * in at either stage. The text stays in the window's record, where getCompositionString reads it.
 */
#include <plat/window/TextInput.h>

#include <algorithm>
#include <cstring>

#include "WindowLocal.h"

namespace plat::window {
namespace detail {

// Returns whether the message was handled; the result is 0 in both cases.
bool defTextInputProc(Window window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                      std::int64_t* result) {
    *result = 0;
    if (message == msg::kImeComposition) {
        if (!(lParam & gcs::kResultString)) return true;
        std::u16string text;
        {
            // The text is copied because sendMessage takes the same lock, and a handler may change
            // or destroy the window between characters.
            std::lock_guard<std::mutex> g(state().lock);
            WindowRecord* w = findWindowLocked(window);
            if (!w) return true;
            text = w->ime.result;
        }
        for (char16_t unit : text) sendMessage(window, msg::kImeChar, unit, 1);
        return true;
    }
    if (message == msg::kImeChar) {
        sendMessage(window, msg::kChar, wParam, lParam);
        return true;
    }
    return false;
}

}  // namespace detail

using namespace detail;

bool isImeKeyboardLayout() {
    std::lock_guard<std::mutex> g(state().lock);
    return state().imeLayout;
}

bool setImeOpen(Window window, bool open) {
    bool dropped = false;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w || !state().imeLayout) return false;
        w->ime.open = open;
        // Unfinished text is discarded, but the last result stays readable. The two messages are
        // posted after the block, since postMessage takes the lock.
        if (!open && w->ime.composing) {
            w->ime.composing = false;
            w->ime.composition.clear();
            dropped = true;
        }
    }
    if (dropped) {
        postMessage(window, msg::kImeComposition, 0, 0);
        postMessage(window, msg::kImeEndComposition, 0, 0);
    }
    return true;
}

bool isImeOpen(Window window) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    return w && w->ime.open;
}

bool setCompositionWindow(Window window, Point at) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return false;
    w->ime.hasCompositionWindow = true;
    w->ime.compositionWindow = at;
    return true;
}

// Counts are in UTF-16 units and no terminator is written. With "abc" and capacity 2 it copies
// "ab" and returns 2; a null out returns the full length, 3.
std::int32_t getCompositionString(Window window, std::uint32_t which, char16_t* out, std::uint32_t capacity) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w) return -1;
    const std::u16string* text = nullptr;
    if (which == gcs::kCompositionString) text = &w->ime.composition;
    if (which == gcs::kResultString) text = &w->ime.result;
    if (!text) return -1;
    if (!out) return std::int32_t(text->size());
    const std::size_t n = std::min<std::size_t>(text->size(), capacity);
    std::memcpy(out, text->data(), n * sizeof(char16_t));
    return std::int32_t(n);
}

}  // namespace plat::window
