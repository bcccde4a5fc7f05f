/*
 * Copies the callers' texts into strings, so their pointers need not outlive the call, and stores
 * the code dial's entry.
 */
#include <app/common/gui/product/tarka/WorldMenus.h>

namespace vireo::gui::tarka::field {

DirectionBoardMenu::DirectionBoardMenu(const char* const texts[5]) : WorldMenu("#DirectionBoard", true) {
    // A null entry becomes an empty string, since std::string cannot be made from null.
    for (int i = 0; i < 5; ++i) texts_[i] = texts[i] ? texts[i] : "";
}

CodeInputMenu::CodeInputMenu(float x, float y, float z, const char* text)
    : WorldMenu("#CodeInputMenu", true), place_{x, y, z}, text_(text ? text : "") {}

void CodeInputMenu::enter(std::int32_t result, const std::int32_t digits[4]) {
    result_ = result;
    for (int i = 0; i < 4; ++i) digits_[i] = digits[i];
}

}  // namespace vireo::gui::tarka::field
