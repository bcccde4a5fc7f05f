// Two ready-made windows built from menu descriptions: a timed message that takes no input
// and goes away when its lifetime has run out ("#pop<n>", its button counting down in dots),
// and a selection list, built hidden, whose decisions and cancellations go to the caller's
// callback with the caller's tag instead of the window's result.
//
// Texts as the dialogs take them: a "$" text id becomes its text; a converted text is shown
// as it is.
#pragma once
#include <app/common/prototype/CallBack.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vireo::PrototypeMenu {

// 1, or -1 without a manager or once menusClosed is set. A negative lifetime keeps the
// window until it is destroyed by name.
std::int32_t showPopupMessage(std::int32_t x, std::int32_t y, const char* text, std::int32_t lifetimeMs,
                              std::int32_t convert);
// Choices separated by "|"; an empty choice is a separator line. Nothing without a manager.
void buildSelectionList(const char* name, const char* title, const char* choices, std::int32_t convert,
                        std::int32_t visibleRows, CallBack* callback, std::int32_t tag);

namespace popup {
constexpr std::int32_t kColumns = 62;
constexpr std::int32_t kMaxLines = 10;
constexpr std::size_t kMaxChoiceBytes = 255;
// The message's lines at 62 columns (a byte of 0x80 or more and the next one are a
// two-column character, unless it is the last byte); at most ten, *cut set when text was
// dropped.
std::vector<std::string> wrapMessage(const std::string& text, bool* cut);
// The choices between "|" separators; a "|" that is the second byte of a two-byte character
// (lead 0x81-0x9F or 0xE0-0xEF) separates nothing. Each at most 255 bytes.
std::vector<std::string> cutChoices(const std::string& text);
// The widest of the title and the choices in bytes, each choice after the first counting its
// separator, two-byte characters skipped over as the cutter does.
std::size_t measureChoices(const std::string& title, const std::string& choices);
}  // namespace popup

}  // namespace vireo::PrototypeMenu
