// The debug pad-state table: what the debug input code last read of seven pads, for the debug
// UI toolkit. One per process; the accessors only read it. A pad index outside 0-6 stops the
// program (the key byte's index is the caller's to keep in range).
#pragma once
#include <cstdint>

namespace Varn::Kiva::Util::Chervil {

struct DebugPadStick {
    float x, y;
};

struct DebugPadStateTable {
    static constexpr std::int32_t kPads = 7;
    std::uint8_t anyInput = 0;
    std::uint8_t keys[kPads] = {};
    std::uint8_t connected[kPads] = {};
    std::uint32_t buttons[kPads] = {};
    DebugPadStick sticks[kPads * 2] = {};  // pad by pad, two sticks each
    // The keyboard as the debug input code last read it, indexed by the keyboard's key codes
    // (non-zero: down).
    std::uint8_t keyboardPresent = 0;
    std::uint8_t keyboard[256] = {};
};

// The table the debug input code writes.
DebugPadStateTable& debugPadStateTable();

std::uint8_t debugPadAnyInput();
std::uint8_t debugPadKey(std::int32_t index);
std::uint8_t debugPadConnected(std::int32_t pad);
// Button 0-15 of the pad's mask.
bool debugPadButton(std::int32_t pad, std::int32_t button);
// The stick's two floats, (pad x 2 + stick) x 8 bytes into the stick area.
const float* debugPadStick(std::int32_t pad, std::int32_t stick);
bool debugKeyboardPresent();
// Codes outside 0-255 read as up.
bool debugKeyDown(std::int32_t code);

}  // namespace Varn::Kiva::Util::Chervil
