// Debug-draw groups and the debug-draw text calls. A group is a name (up to 32 characters)
// and a callback that the debug view calls once per character id; at most 8 groups exist.
// No debug view draws in this build: drawText and printLine keep the most recent lines for
// inspection and draw nothing. Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vireo::debug {

constexpr std::uint32_t kDrawGroupCount = 8;
constexpr std::uint32_t kDrawGroupNameLength = 32;

using DrawGroupCallback = void (*)(std::int32_t charaId);

// False (and nothing registered) when 8 groups exist, the name is null, empty or longer than
// 32 characters, or a group of that name exists.
bool registerDrawGroup(const char* name, DrawGroupCallback callback);
// The callback of a group, or null.
DrawGroupCallback findDrawGroup(const char* name);

class DebugDraw {
public:
    static void drawText(float x, float y, std::uint32_t colour, const char* text);
    // colour -1: the list's default colour.
    static void printLine(const char* text, std::int32_t colour);
};

namespace testing {
void resetDrawGroups();
// The texts given to drawText and printLine since the last call, in order; empties the list.
std::vector<std::string> takeDrawnTexts();
}  // namespace testing

}  // namespace vireo::debug
