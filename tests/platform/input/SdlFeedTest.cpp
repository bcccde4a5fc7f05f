// SDL events fed into the devices the engine reads.
#include <SDL_events.h>
#include <gtest/gtest.h>
#include <plat/input/Input.h>
#include <plat/input/SdlKeys.h>
#include <plat/input/Testing.h>

#include <cstring>

namespace in = plat::input;
namespace rig = plat::input::testing;

namespace {

class SdlFeed : public ::testing::Test {
protected:
    void SetUp() override { rig::reset(); }
    void TearDown() override { rig::reset(); }

    // Opens a keyboard ready to read: format and cooperative level first, then the acquire. The
    // checks are EXPECT, since gtest's ASSERT cannot be used in a function that returns a value.
    static in::Device openKeyboard() {
        in::Device k = in::createSystemKeyboard();
        EXPECT_TRUE(in::setKeyboardFormat(k));
        EXPECT_TRUE(in::setCooperativeLevel(k, 7, in::kNonExclusive | in::kForeground));
        EXPECT_EQ(in::acquire(k), in::Result::Ok);
        return k;
    }
    // Feeds one key event with only the type and scancode filled in; the other fields stay zero.
    static void key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        in::sdl::feedEvent(&e);
    }
};

TEST_F(SdlFeed, KeysSetAndClearTheirStateBytes) {
    const in::Device k = openKeyboard();
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_RCTRL, true);
    key(SDL_SCANCODE_AUDIONEXT, true);  // no place in the state: ignored
    std::uint8_t state[256];
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    // Checks the whole array, so a byte set by mistake, for instance by the ignored key, fails
    // too. W is 0x11, and right control is left control's 0x1D with bit 7 set, 0x9D.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(state[i], (i == 0x11 || i == 0x9D) ? 0x80 : 0) << i;
    key(SDL_SCANCODE_W, false);
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0x11], 0);
    EXPECT_EQ(state[0x9D], 0x80);
}

// A tap that goes down and up between two reads (a slow frame) is in the buffered data, in
// its order, and no longer in the state; a key still held keeps reading down; a tap lost with
// the focus is gone with the buffer.
TEST_F(SdlFeed, ATapBetweenTwoReadsIsKeptInTheBufferedData) {
    in::Device k = in::createSystemKeyboard();
    ASSERT_TRUE(in::setKeyboardFormat(k));
    ASSERT_TRUE(in::setCooperativeLevel(k, 7, in::kNonExclusive | in::kForeground));
    // The buffer is sized before the acquire; 16 entries leave ample room for the few edges made
    // here.
    ASSERT_TRUE(in::setBufferSize(k, 16));
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_RETURN, false);
    key(SDL_SCANCODE_W, true);
    key(SDL_SCANCODE_W, true);  // SDL's typing repeat: no edge
    std::uint8_t state[256];
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0x1C], 0);
    EXPECT_EQ(state[0x11], 0x80);
    in::KeyEdge edges[8];
    // The count goes in as the capacity of the array and comes back as the number of edges, so it
    // is set to 8 again before each later read.
    std::uint32_t count = 8;
    ASSERT_EQ(in::readKeyboardBuffer(k, edges, &count, nullptr), in::Result::Ok);
    // Four key events make three edges: Return down, Return up and one W down.
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(edges[0].scanCode, 0x1C);
    EXPECT_TRUE(edges[0].down);
    EXPECT_EQ(edges[1].scanCode, 0x1C);
    EXPECT_FALSE(edges[1].down);
    EXPECT_EQ(edges[2].scanCode, 0x11);
    EXPECT_TRUE(edges[2].down);

    // This tap sits unread in the buffer when the focus goes, which is what the empty buffer
    // further down depends on.
    key(SDL_SCANCODE_ESCAPE, true);
    key(SDL_SCANCODE_ESCAPE, false);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in::sdl::feedEvent(&e);
    count = 8;
    EXPECT_EQ(in::readKeyboardBuffer(k, edges, &count, nullptr), in::Result::InputLost);
    // A lost device keeps failing its reads until it is acquired again; only then can the buffer
    // and the state be looked at.
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    count = 8;
    ASSERT_EQ(in::readKeyboardBuffer(k, edges, &count, nullptr), in::Result::Ok);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0x01], 0);
    // W was held and never got a key up event, so the focus loss itself must have cleared it.
    EXPECT_EQ(state[0x11], 0);
}

TEST_F(SdlFeed, FocusLossLiftsKeysAndCostsTheAcquisition) {
    const in::Device k = openKeyboard();
    key(SDL_SCANCODE_LSHIFT, true);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    in::sdl::feedEvent(&e);
    std::uint8_t state[256];
    // The loss shows up as a failed read first. The state can be checked only after the new
    // acquire.
    EXPECT_EQ(in::readKeyboard(k, state), in::Result::InputLost);
    ASSERT_EQ(in::acquire(k), in::Result::Ok);
    ASSERT_EQ(in::readKeyboard(k, state), in::Result::Ok);
    EXPECT_EQ(state[0x2A], 0);  // the shift released while away does not stick
}

TEST_F(SdlFeed, MouseMotionWheelAndButtonsAddUpBetweenReads) {
    const in::Device m = in::createSystemMouse();
    ASSERT_TRUE(in::setMouseFormat(m));
    ASSERT_TRUE(in::setCooperativeLevel(m, 7, in::kNonExclusive | in::kForeground));
    ASSERT_EQ(in::acquire(m), in::Result::Ok);
    // An event storm adds into one state; nothing queues.
    for (int i = 0; i < 10000; ++i) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = 1;
        e.motion.yrel = -2;
        in::sdl::feedEvent(&e);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    in::sdl::feedEvent(&wheel);
    // The same event is reused with a flipped direction, which reverses the sign: y = 1 counts as
    // -1.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    wheel.wheel.y = 1;
    in::sdl::feedEvent(&wheel);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    in::sdl::feedEvent(&button);
    button.button.button = 9;  // no place in the state: ignored
    in::sdl::feedEvent(&button);

    in::MouseState s{};
    ASSERT_EQ(in::readMouse(m, &s), in::Result::Ok);
    EXPECT_EQ(s.x, 10000);
    EXPECT_EQ(s.y, -20000);
    // One wheel step is 120: -2 steps give -240 and the flipped step another -120, so -360 in
    // total.
    EXPECT_EQ(s.z, -360);
    EXPECT_EQ(s.buttons[0], 0);
    // The right button is index 1 here, though SDL numbers it 3 after the middle button's 2, so
    // the index is not simply SDL's number less one.
    EXPECT_EQ(s.buttons[1], 0x80);
    EXPECT_EQ(s.buttons[2], 0);
    EXPECT_EQ(s.buttons[3], 0);
}

}  // namespace
