// The user's display and control options as one table of 32 rows {key, value word, handler}.
// The window menu builds its check items from the handlers, and the game keeps the current
// options in "Configuration.ini" through the two text functions below. Main thread only.
//
// A handler takes `apply`: when true it stores its row's value first; it always answers
// whether its row is the current value. The graphics rows write the published graphics
// manager's fields, the frame-rate and confirm-button rows the published application
// configuration; without the object a handler stores nothing and answers false.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework {

using OptionHandler = bool (*)(bool apply);

struct ConfigurationOption {
    const char* key;
    const char* value;
    OptionHandler handler;
};

constexpr std::int32_t kConfigurationOptionCount = 32;
constexpr std::uint32_t kConfigurationTextSize = 2048;  // the buffer the game uses

// The rows in their fixed order (the order of reading and writing).
const ConfigurationOption* GetConfigurationOptions();

// "[Configuration]\r\n", then "%-32s = %s\r\n" for every current row. Never writes past
// size bytes and always leaves a terminated text (empty when not even the section line
// fits); a line that does not fit is left out and the next row tried. Returns the length.
std::int32_t WriteConfigurationText(char* buffer, std::uint32_t size);
// Applies every row whose key in section "Configuration" has the row's value word (compared
// without case; the ini reader trims blanks). Unknown keys and values are ignored; a null
// text does nothing.
void ApplyConfigurationText(const char* text);

}  // namespace Varn::Kiva::Engine::Fw::Framework
