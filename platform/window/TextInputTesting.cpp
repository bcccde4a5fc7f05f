/*
 * Plays the input method for tests by changing the composition in the window's record and then
 * posting the matching messages. The record changes at once but the messages wait for the window's
 * thread, so a handler reads the newest text, not the text at the time of the post. The order is
 * setImeKeyboardLayout, setImeOpen, composeText as often as needed, then commitComposition or
 * cancelComposition.
 */
#include <plat/window/Testing.h>
#include <plat/window/TextInputTesting.h>

#include "WindowLocal.h"

namespace plat::window::testing {

using namespace detail;

void setImeKeyboardLayout(bool hasIme) {
    std::lock_guard<std::mutex> g(state().lock);
    state().imeLayout = hasIme;
}

bool typeCharacter(Window window, char16_t unit) { return postMessage(window, msg::kChar, unit, 1); }

bool tapKey(Window window, std::uint64_t virtualKey) {
    return pressKey(window, virtualKey, false) && releaseKey(window, virtualKey, false);
}

bool composeText(Window window, const std::u16string& text) {
    bool starting = false;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w || !w->ime.open) return false;
        // Only the first call of a composition posts the start message. Composing "k" and then
        // "ka" posts one start and two updates.
        starting = !w->ime.composing;
        if (starting) w->ime.result.clear();  // a new composition replaces the last result
        w->ime.composing = true;
        w->ime.composition = text;
    }
    if (starting) postMessage(window, msg::kImeStartComposition, 0, 0);
    return postMessage(window, msg::kImeComposition, text.empty() ? 0 : text.back(), gcs::kCompositionString);
}

bool commitComposition(Window window) {
    char16_t last = 0;
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w || !w->ime.open || !w->ime.composing) return false;
        w->ime.composing = false;
        w->ime.result = std::move(w->ime.composition);
        // A moved-from string has an unspecified value, so it is emptied explicitly.
        w->ime.composition.clear();
        if (!w->ime.result.empty()) last = w->ime.result.back();
    }
    // The result flag makes default handling send the characters.
    postMessage(window, msg::kImeComposition, last, gcs::kResultString);
    return postMessage(window, msg::kImeEndComposition, 0, 0);
}

bool cancelComposition(Window window) {
    {
        std::lock_guard<std::mutex> g(state().lock);
        WindowRecord* w = findWindowLocked(window);
        if (!w || !w->ime.open || !w->ime.composing) return false;
        w->ime.composing = false;
        w->ime.composition.clear();
    }
    // With no flags set, default handling sends no characters.
    postMessage(window, msg::kImeComposition, 0, 0);
    return postMessage(window, msg::kImeEndComposition, 0, 0);
}

bool imeState(Window window, ImeState* out) {
    std::lock_guard<std::mutex> g(state().lock);
    WindowRecord* w = findWindowLocked(window);
    if (!w || !out) return false;
    *out = w->ime;
    return true;
}

}  // namespace plat::window::testing
