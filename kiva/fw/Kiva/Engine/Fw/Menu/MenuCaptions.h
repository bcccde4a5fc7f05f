// The program's built-in window-menu captions: a UTF-16 ini text with the sections "English",
// "German", "French", "Italian", "Spanish", "Korean", "TraditionalChinese", "Japanese", each
// with one key per menu row name ("File" ... "Debug_About"). Zero terminated.
#pragma once

namespace Varn::Kiva::Engine::Fw::Framework::Menu {

extern const char16_t kMenuCaptionText[];

}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu
