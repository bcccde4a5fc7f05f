// Pad events walked into a menu's button handlers, and the focus decorations after the walk.
#include <app/common/gui/util/GuiButtonUtil.h>
#include <app/common/io/Hid.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

// Writes "h<n>" (and ":r" for a repeated direction) for every handler call.
class Recorder : public IButtonEvent {
public:
    std::vector<std::string> calls;
    std::int32_t stopAt = -1;  // onEvent answers false except at this index

    bool onEvent(const ButtonEvent& event) override {
        IButtonEvent::onEvent(event);
        return event.index == stopAt;
    }
    void onButton1(bool r) override { direction(1, r); }
    void onButton2(bool r) override { direction(2, r); }
    void onButton3(bool r) override { direction(3, r); }
    void onButton4(bool r) override { direction(4, r); }
    void onButton5() override { calls.push_back("h5"); }
    void onButton6() override { calls.push_back("h6"); }
    void onButton7() override { calls.push_back("h7"); }
    void onButton8() override { calls.push_back("h8"); }
    void onButton9() override { calls.push_back("h9"); }
    void onButton16() override { calls.push_back("h16"); }

private:
    void direction(int n, bool r) { calls.push_back("h" + std::to_string(n) + (r ? ":r" : "")); }
};

struct SwapGuard {
    std::uint32_t confirm = io::confirmButtonMask, cancel = io::cancelButtonMask;
    ~SwapGuard() {
        io::confirmButtonMask = confirm;
        io::cancelButtonMask = cancel;
    }
};

std::vector<std::string> walk(std::uint32_t held, std::uint32_t pressed, std::uint32_t repeated, std::uint32_t mask,
                              std::int32_t stopAt = -1) {
    io::PadState pad;
    pad.buttons = held;
    pad.pressed = pressed;
    pad.repeated = repeated;
    ButtonRecord table[kMenuButtonCount];
    util::buildButtonStates(table, &pad, mask);
    Recorder r;
    r.stopAt = stopAt;
    util::dispatchButtons(table, &r);
    return r.calls;
}

using Calls = std::vector<std::string>;

TEST(GuiButtonUtilTest, PadEventsReachTheirHandlers) {
    SwapGuard guard;
    io::confirmButtonMask = 0x80;
    io::cancelButtonMask = 0x20;
    struct Case {
        const char* what;
        std::uint32_t held, pressed, repeated, mask;
        Calls calls;
    };
    const Case cases[] = {
        {"a held direction repeats", 0x1, 0, 0x1, 0xFFFF, {"h1:r"}},
        {"a fresh press is no repeat", 0x2, 0x2, 0x2, 0xFFFF, {"h2"}},
        {"a repeat of a non-direction does nothing", 0x80, 0, 0x80, 0xFFFF, {}},
        {"confirm", 0x80, 0x80, 0, 0xFFFF, {"h5"}},
        {"cancel", 0x20, 0x20, 0, 0xFFFF, {"h6"}},
        {"0x10 goes to handler 8", 0x10, 0x10, 0, 0xFFFF, {"h8"}},
        {"0x40 goes to handler 7", 0x40, 0x40, 0, 0xFFFF, {"h7"}},
        {"0x4000 and 0x2000", 0x6000, 0x6000, 0, 0xFFFF, {"h9", "h16"}},
        {"nothing held in the mask", 0x1, 0x1, 0, 0x2, {}},
        {"one held button in the mask enables all", 0x3, 0x1, 0, 0x2, {"h1"}},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(c.held, c.pressed, c.repeated, c.mask), c.calls) << c.what;

    // With the buttons swapped confirm is 0x20.
    io::confirmButtonMask = 0x20;
    io::cancelButtonMask = 0x80;
    EXPECT_EQ(util::buttonBitOf(4), 0x20u);
    EXPECT_EQ(walk(0x20, 0x20, 0, 0xFFFF), (Calls{"h5"}));
    EXPECT_EQ(walk(0x80, 0x80, 0, 0xFFFF), (Calls{"h6"}));
}

TEST(GuiButtonUtilTest, TheBaseEventAnswersTrueForEveryIndexAndFalseBeyond) {
    IButtonEvent plain;
    const ButtonRecord r{1, 1, 0};
    for (std::int32_t i = 0; i < kMenuButtonCount; ++i) EXPECT_TRUE(plain.onEvent({&r, i})) << i;
    EXPECT_FALSE(plain.onEvent({&r, 16}));
    EXPECT_FALSE(plain.onEvent({&r, -1}));
}

class FocusScreen : public TestScreen {
public:
    using TestScreen::TestScreen;
    void onActivate() override { ++helps; }
    void onRefreshKeyGuide() override { ++guides; }
    std::int32_t helps = 0, guides = 0;
};

class GuiButtonFocusTest : public GuiScreenTest {};

TEST_F(GuiButtonFocusTest, ATrueAnswerStopsTheWalkAndTheDecorationsStillRefresh) {
    SwapGuard guard;
    io::confirmButtonMask = 0x80;
    io::cancelButtonMask = 0x20;
    auto* screen = new FocusScreen("#focus");
    manager->addProduct(screen);
    frame();
    manager->applyFocus(screen);
    const std::int32_t helps = screen->helps, guides = screen->guides;

    // Confirm (index 4) answers true: 0x4000 (index 8) is never called.
    EXPECT_EQ(walk(0x4080, 0x4080, 0, 0xFFFF, 4), (Calls{"h5"}));
    EXPECT_EQ(screen->helps, helps + 1);
    EXPECT_EQ(screen->guides, guides + 1);
    EXPECT_EQ(walk(0x4080, 0x4080, 0, 0xFFFF), (Calls{"h5", "h9"}));
    // Nothing fired: the decorations refresh all the same.
    EXPECT_EQ(walk(0, 0, 0, 0xFFFF), Calls{});
    EXPECT_EQ(screen->helps, helps + 3);

    // A null listener does nothing at all.
    ButtonRecord table[kMenuButtonCount] = {};
    util::dispatchButtons(table, nullptr);
    EXPECT_EQ(screen->helps, helps + 3);
    EXPECT_EQ(screen->guides, guides + 3);

    // The manager's input mask hides held and repeated buttons.
    manager->setInputMask(0x1);
    EXPECT_EQ(walk(0x1, 0, 0x1, 0x1), Calls{});
    manager->setInputMask(0);
}

}  // namespace
}  // namespace vireo::gui::test
