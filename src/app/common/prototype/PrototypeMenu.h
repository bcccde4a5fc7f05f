// The prototype debug-menu kit as the script natives see it: forwards to the flat menu
// functions, the dialogs and the pop-ups, which answer -1 while no manager exists (the program
// makes one only for a developer's run with the prototype menus on).
#pragma once
#include <app/common/prototype/CallBack.h>

#include <cstdint>

namespace vireo::PrototypeMenu {

constexpr std::int32_t kAbsent = -1;
constexpr std::int32_t kPending = -3;

std::int32_t runPage(const char* page, std::int32_t value);
std::int32_t setPosition(float x, float y, std::int32_t anchor);
std::int32_t setMode(std::int32_t mode);
std::int32_t pollDialog(const char* name);
std::int32_t releaseDialog(const char* name);
std::int32_t openMessageDialog(const char* name, const char* text, std::int32_t value, std::int32_t convert);
std::int32_t openConfirmDialog(const char* name, const char* text, std::int32_t value, std::int32_t convert);
std::int32_t openChoiceDialog(const char* name, const char* text, const char* choices, std::int32_t start,
                              std::int32_t value, std::int32_t convert);
std::int32_t openNumberDialog(const char* name, const char* text, std::int32_t digits, std::int32_t initial,
                              std::int32_t value, std::int32_t convert);
std::int32_t askMessageBlocking(const char* text, std::int32_t value, std::int32_t convert);
std::int32_t askConfirmBlocking(const char* text, std::int32_t value, std::int32_t convert);
std::int32_t askChoiceBlocking(const char* text, const char* choices, std::int32_t start, std::int32_t value,
                               std::int32_t convert);
std::int32_t askNumberBlocking(const char* text, std::int32_t digits, std::int32_t initial, std::int32_t value,
                               std::int32_t convert);
std::int32_t showPopup(std::int32_t a, std::int32_t b, const char* text, std::uint32_t reference,
                       std::int32_t convert);

}  // namespace vireo::PrototypeMenu
