/*
 * Holds the process's one table of debug pad and keyboard state behind read accessors. The input
 * code fills it through debugPadStateTable, and the desktop's pad step polls the accessors each
 * frame.
 */
#include <kiva/util/chervil/DebugPadState.h>

#include <plat/os/Process.h>

namespace Varn::Kiva::Util::Chervil {

namespace {
DebugPadStateTable gTable;

// Must run before a pad index is used, since the arrays have no check of their own.
void checkPad(std::int32_t pad) {
    if (pad < 0 || pad >= DebugPadStateTable::kPads) plat::os::fatal("[DebugPad] pad index %d outside 0-6", pad);
}

constexpr std::uint32_t kButtonBits[16] = {1,     2,     4,     8,     16,    32,    64,    128,
                                           256,   512,   1024,  2048,  4096,  8192,  16384, 32768};
}  // namespace

DebugPadStateTable& debugPadStateTable() { return gTable; }

std::uint8_t debugPadAnyInput() { return gTable.anyInput; }

std::uint8_t debugPadKey(std::int32_t index) { return gTable.keys[index]; }

std::uint8_t debugPadConnected(std::int32_t pad) {
    checkPad(pad);
    return gTable.connected[pad];
}

bool debugPadButton(std::int32_t pad, std::int32_t button) {
    checkPad(pad);
    // Button numbers wrap at 16, so 17 reads button 1.
    return (gTable.buttons[pad] & kButtonBits[button & 15]) != 0;
}

const float* debugPadStick(std::int32_t pad, std::int32_t stick) {
    checkPad(pad);
    // Pad 3, stick 1 is element 7; odd and even stick numbers pick the second and first stick.
    return &gTable.sticks[pad * 2 + (stick & 1)].x;
}

bool debugKeyboardPresent() { return gTable.keyboardPresent != 0; }

bool debugKeyDown(std::int32_t code) { return code >= 0 && code < 256 && gTable.keyboard[code] != 0; }

}  // namespace Varn::Kiva::Util::Chervil
