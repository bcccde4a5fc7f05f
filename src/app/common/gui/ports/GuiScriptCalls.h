// What the screens ask of the script machine, which the GUI does not link: a static method by
// its script id with one integer, and one with a text answering a name. The game hands them
// in at start-up; a first name of null is the machine's default. A missing call is absent
// (said once): 0 and the empty name.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::gui {

struct GuiScriptCalls {
    std::int32_t (*callStaticWithValue)(const char* firstName, const char* scriptId, std::int32_t value) = nullptr;
    FixedName (*callStaticForName)(const char* firstName, const char* scriptId, const char* text) = nullptr;
};

void setGuiScriptCalls(const GuiScriptCalls& calls);
std::int32_t callScriptWithValue(const char* firstName, const char* scriptId, std::int32_t value);
FixedName callScriptForName(const char* firstName, const char* scriptId, const char* text);

}  // namespace vireo::gui
