// The rig for typed text: characters, the keyboard layout's editor and compositions.
#pragma once
#include <plat/window/TextInput.h>

#include <string>

namespace plat::window::testing {

// Whether the keyboard layout has an input-method editor (none after reset).
void setImeKeyboardLayout(bool hasIme);
// Posts WM_CHAR with the unit (whether or not the editor is open).
bool typeCharacter(Window window, char16_t unit);
// Posts WM_KEYDOWN then WM_KEYUP for a key.
bool tapKey(Window window, std::uint64_t virtualKey);

// Compositions need the window's editor open. composeText replaces the text being composed
// and posts WM_IME_STARTCOMPOSITION (when none was in progress) and WM_IME_COMPOSITION with
// the composition bit. commitComposition makes it the finished string and posts
// WM_IME_COMPOSITION with the result bit, then WM_IME_ENDCOMPOSITION. cancelComposition drops
// it and posts WM_IME_COMPOSITION with no bits, then WM_IME_ENDCOMPOSITION. False (nothing
// posted) when the editor is closed or, for commit and cancel, nothing is being composed.
bool composeText(Window window, const std::u16string& text);
bool commitComposition(Window window);
bool cancelComposition(Window window);

struct ImeState {
    bool open = false;
    bool composing = false;
    bool hasCompositionWindow = false;
    Point compositionWindow{0, 0};
    std::u16string composition;
    std::u16string result;
};
// False for an unknown window.
bool imeState(Window window, ImeState* out);

}  // namespace plat::window::testing
