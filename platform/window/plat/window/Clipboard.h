// The clipboard's text in its two forms, Unicode (UTF-16) and ANSI (code page 932). On the
// real display it is the desktop's one text (SDL's, kept as UTF-8), read in either form; in
// the stand-in it lives in this process, and a text put in one form reads back in the other
// converted, as the window system synthesises the missing form. The rig (Testing.h) can hold
// one form alone. Any thread.
#pragma once
#include <string>

namespace plat::window {

// False (out emptied) when the clipboard holds no text.
bool getClipboardUnicode(std::u16string* out);
bool getClipboardAnsi(std::string* out);
// Replaces the clipboard's text; false when the desktop refused it.
bool setClipboardUnicode(const std::u16string& text);
bool setClipboardAnsi(const std::string& text);
void clearClipboard();

}  // namespace plat::window
