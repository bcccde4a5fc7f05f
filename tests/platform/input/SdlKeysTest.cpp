#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>

#include <plat/input/SdlKeys.h>

namespace {

using plat::input::sdl::keyStateIndex;
using plat::input::sdl::virtualKey;

struct KeyCase {
    SDL_Scancode sdl;
    std::uint8_t stateIndex;
    std::uint8_t vk;
};

// Letters, digits, arrows, function keys, modifiers and the numeric pad: the extended keys
// (arrows, right control and alt, keypad enter and divide) carry bit 7.
// clang-format off
const KeyCase kCases[] = {
    {SDL_SCANCODE_A, 0x1E, 'A'},        {SDL_SCANCODE_Q, 0x10, 'Q'},
    {SDL_SCANCODE_Z, 0x2C, 'Z'},        {SDL_SCANCODE_M, 0x32, 'M'},
    {SDL_SCANCODE_1, 0x02, '1'},        {SDL_SCANCODE_9, 0x0A, '9'},
    {SDL_SCANCODE_0, 0x0B, '0'},        {SDL_SCANCODE_UP, 0xC8, 0x26},
    {SDL_SCANCODE_DOWN, 0xD0, 0x28},    {SDL_SCANCODE_LEFT, 0xCB, 0x25},
    {SDL_SCANCODE_RIGHT, 0xCD, 0x27},   {SDL_SCANCODE_F1, 0x3B, 0x70},
    {SDL_SCANCODE_F10, 0x44, 0x79},     {SDL_SCANCODE_F11, 0x57, 0x7A},
    {SDL_SCANCODE_F12, 0x58, 0x7B},     {SDL_SCANCODE_LSHIFT, 0x2A, 0x10},
    {SDL_SCANCODE_RSHIFT, 0x36, 0x10},  {SDL_SCANCODE_LCTRL, 0x1D, 0x11},
    {SDL_SCANCODE_RCTRL, 0x9D, 0x11},   {SDL_SCANCODE_LALT, 0x38, 0x12},
    {SDL_SCANCODE_RALT, 0xB8, 0x12},    {SDL_SCANCODE_KP_0, 0x52, 0x60},
    {SDL_SCANCODE_KP_5, 0x4C, 0x65},    {SDL_SCANCODE_KP_9, 0x49, 0x69},
    {SDL_SCANCODE_KP_ENTER, 0x9C, 0x0D}, {SDL_SCANCODE_KP_DIVIDE, 0xB5, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37, 0x6A}, {SDL_SCANCODE_KP_PERIOD, 0x53, 0x6E},
    {SDL_SCANCODE_ESCAPE, 0x01, 0x1B},  {SDL_SCANCODE_RETURN, 0x1C, 0x0D},
    {SDL_SCANCODE_SPACE, 0x39, 0x20},   {SDL_SCANCODE_DELETE, 0xD3, 0x2E},
};
// clang-format on

TEST(SdlKeys, KeysLandOnTheEngineScanCodesAndVirtualKeys) {
    for (const KeyCase& c : kCases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.sdl));
        EXPECT_EQ(keyStateIndex(c.sdl), c.stateIndex);
        EXPECT_EQ(virtualKey(c.sdl), c.vk);
    }
}

TEST(SdlKeys, UnknownAndOutOfRangeCodesHaveNoPlace) {
    for (int code : {int(SDL_SCANCODE_UNKNOWN), int(SDL_SCANCODE_AUDIONEXT), -1, int(SDL_NUM_SCANCODES), 100000}) {
        EXPECT_EQ(keyStateIndex(code), 0) << code;
        EXPECT_EQ(virtualKey(code), 0) << code;
    }
}

// Two physical keys on one state byte would make one key read as the other; only the two
// backslash positions of the US and ISO boards share theirs.
TEST(SdlKeys, NoTwoKeysShareAStateByte) {
    std::set<std::uint8_t> seen;
    for (int code = 0; code < SDL_NUM_SCANCODES; ++code) {
        const std::uint8_t index = keyStateIndex(code);
        if (index == 0 || code == SDL_SCANCODE_NONUSHASH) continue;
        EXPECT_TRUE(seen.insert(index).second) << SDL_GetScancodeName(SDL_Scancode(code));
    }
}

}  // namespace
