// Typed text: character messages and the input-method editor (IME) of a window. The rig
// (TextInputTesting.h) types characters and drives compositions; a window procedure reads a
// finished composition with getCompositionString while it handles WM_IME_COMPOSITION.
//
// The default handling (defWindowProc) turns a finished composition into one WM_IME_CHAR per
// unit and WM_IME_CHAR into WM_CHAR, both sent, so a procedure that takes compositions must
// ignore WM_CHAR while the editor is open or it sees the text twice.
#pragma once
#include <plat/window/Window.h>

#include <cstdint>

namespace plat::window {

namespace msg {
constexpr std::uint32_t kChar = 0x0102;  // wParam: one UTF-16 unit
constexpr std::uint32_t kImeStartComposition = 0x010D;
constexpr std::uint32_t kImeEndComposition = 0x010E;
constexpr std::uint32_t kImeComposition = 0x010F;  // lParam: the gcs bits that changed
constexpr std::uint32_t kImeChar = 0x0286;
}  // namespace msg

namespace vk {
constexpr std::uint64_t kBack = 0x08;
constexpr std::uint64_t kEscape = 0x1B;
constexpr std::uint64_t kLeft = 0x25;
constexpr std::uint64_t kRight = 0x27;
}  // namespace vk

// Which string of the composition (the WM_IME_COMPOSITION lParam bits).
namespace gcs {
constexpr std::uint32_t kCompositionString = 0x0008;  // being composed
constexpr std::uint32_t kResultString = 0x0800;       // finished
}  // namespace gcs

// Whether the current keyboard layout is an input-method editor.
bool isImeKeyboardLayout();
// Opens or closes the window's editor; closing drops a composition in progress (the window
// gets WM_IME_COMPOSITION with no bits, then WM_IME_ENDCOMPOSITION). False for an unknown
// window or when the layout has no editor.
bool setImeOpen(Window window, bool open);
bool isImeOpen(Window window);
// Where the editor shows its composition, in the window's client coordinates.
bool setCompositionWindow(Window window, Point at);
// Copies at most capacity units of the string (no terminator). Returns the units copied, or
// with out null the units the string holds; -1 for an unknown window or another string kind.
// The finished string stays readable until the next composition starts.
std::int32_t getCompositionString(Window window, std::uint32_t which, char16_t* out, std::uint32_t capacity);

}  // namespace plat::window
