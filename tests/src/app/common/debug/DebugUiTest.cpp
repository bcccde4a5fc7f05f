/*
 * Drives the debug overlay and its input path against the platform's test doubles: the toolkit's
 * start, step and shutdown, the registry of debug callbacks and the page switcher. Key presses go
 * from the faked keyboard through the input hub to its debug-menu client, which fills the
 * toolkit's pad-state table on updates and runs the page switcher on input. Much of the state
 * under test is process-wide (the desktop, the published hub and GUI manager, the option words,
 * the registries), so the fixtures and tests put it back by hand. Objects published by pointer are
 * often locals of a test and have to be withdrawn before they go out of scope.
 */
#include <app/common/debug/DebugMenuHidInterface.h>
#include <app/common/debug/DebugUi.h>
#include <app/common/field/FieldHidInterface.h>
#include <app/common/gui/manager/GuiHidInterface.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/zone/ZoneHidInterface.h>

#include <Kiva/Engine/Fw/InitialConfiguration.h>
#include <Kiva/Engine/Memory/Space.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/io/Hid.h>
#include <util/lib_sys/ThreadUtil.h>
#include <plat/os/Clock.h>
#include <vector>
#include <kiva/util/chervil/DebugPadState.h>
#include <kiva/util/chervil/Desktop.h>
#include <kiva/util/inputdevice/Mouse.h>
#include <plat/input/Testing.h>
#include <plat/window/Testing.h>
#include <plat/window/Window.h>

#include <gtest/gtest.h>

#include <string>

namespace fw = Varn::Kiva::Engine::Fw::Framework;
namespace chervil = Varn::Kiva::Util::Chervil;
namespace mem = Varn::Kiva::Engine::Memory;

namespace {

// Leaves all messages to the default handling; registering a window class needs a procedure, but
// no test here depends on a message.
std::int64_t windowProc(plat::window::Window w, std::uint32_t m, std::uint64_t wp, std::int64_t lp) {
    return plat::window::defWindowProc(w, m, wp, lp);
}

// Gives each test a fake 1280 by 720 foreground window and a configuration that points at it.
// Publishing the configuration is left to the test, so that a test can also see the start fail
// without one.
class DebugUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // State left by an earlier test is cleared before the class is registered and the window
        // made, so that both start from the same ground each time.
        plat::input::testing::reset();
        plat::window::testing::reset();
        vireo::debug::testing::resetDebugUi();
        chervil::debugPadStateTable() = {};
        ASSERT_TRUE(plat::window::registerClass("DebugUiTestWindow", &windowProc));
        window_ = plat::window::createWindow("DebugUiTestWindow", "game", 0, 0, 0, 1280, 720, 0);
        plat::window::setForegroundWindow(window_);
        // The configuration holds the window as an untyped pointer, so the handle passes through
        // std::intptr_t to be converted at pointer width.
        configuration_.window = reinterpret_cast<void*>(std::intptr_t(window_));
        configuration_.screenWidth = 1280;
        configuration_.screenHeight = 720;
    }
    void TearDown() override {
        // The toolkit is taken down first, while its window and the configuration still exist.
        vireo::debug::testing::resetDebugUi();
        chervil::debugPadStateTable() = {};
        // configuration_ ends with the fixture, so it is unpublished here. The next test also
        // counts on starting without a configuration, as the first check of the test below shows.
        fw::SetInitialConfiguration(nullptr);
        plat::window::testing::reset();
        plat::input::testing::reset();
    }
    fw::InitialConfiguration configuration_{0, nullptr};
    plat::window::Window window_ = 0;
};

TEST_F(DebugUiTest, InitRunsOnceWithTheConfiguredScreenAndTheStepPassesWholeFrames) {
    EXPECT_FALSE(vireo::debug::initDebugUi());  // no start-up configuration yet
    vireo::debug::updateDebugUi(5000);           // does nothing before init
    vireo::debug::drawDebugUi();
    EXPECT_EQ(nullptr, chervil::desktop);

    fw::SetInitialConfiguration(&configuration_);
    ASSERT_TRUE(vireo::debug::initDebugUi());
    // The second call answers true as well but must build nothing new: the desktop still has
    // exactly one child below.
    ASSERT_TRUE(vireo::debug::initDebugUi());
    ASSERT_NE(nullptr, chervil::desktop);
    EXPECT_EQ(1280, chervil::screenWidth);
    EXPECT_EQ(720, chervil::screenHeight);
    ASSERT_EQ(1, chervil::desktop->GetChildCount());
    EXPECT_NE(nullptr, dynamic_cast<vireo::debug::BackgroundScreenWindow*>(chervil::desktop->GetChild(0)));
    // 5,000 ticks are one 60th of a second; anything less is none.
    plat::window::setCursorPosition(10, 10);
    // Two steps let the new cursor position be taken in, so the mouse is at rest when the table
    // starts and the idle count can only grow.
    vireo::debug::updateDebugUi(5000);
    vireo::debug::updateDebugUi(5000);
    struct Case {
        std::uint32_t ticks;
        std::int32_t frames;
    } cases[] = {{4999, 0}, {5000, 1}, {9999, 1}, {15000, 3}, {0, 0}};
    // The rows also prove that left-over ticks are dropped, not carried: 4999, 5000 and 9999 in a
    // row add up to 19998 ticks, which would be three frames, but the expected sum is 0 + 1 + 1 =
    // 2.
    for (const Case& c : cases) {
        // The idle count runs on from row to row, so each row is measured against the value just
        // before its step.
        const std::int32_t idle = chervil::mouseIdleFrames;
        vireo::debug::updateDebugUi(c.ticks);
        EXPECT_EQ(idle + c.frames, chervil::mouseIdleFrames) << c.ticks;
    }
    plat::input::testing::setMouseButton(0, true);
    vireo::debug::updateDebugUi(5000);
    EXPECT_TRUE(Varn::Kiva::Util::InputDevice::Mouse::isMouseButtonDown(0));
    vireo::debug::updateDebugUi(5000);
    EXPECT_TRUE(chervil::buttonDown[0]);  // the step reads what the last poll saw

    vireo::debug::testing::resetDebugUi();
    EXPECT_EQ(nullptr, chervil::desktop);
}

// Every block the toolkit takes is labelled "Kiva.Util.Chervil" and given back by the reset.
std::int64_t gChervilBytes = 0, gChervilBlocks = 0;
// Counts only blocks with the toolkit's label, since other code may allocate from the same space
// while it is current. The null test must come first, because a std::string cannot be built from
// null, and the comma keeps both counters under the one condition.
void countAllocate(std::uint32_t size, const char* label) {
    if (label && std::string(label) == "Kiva.Util.Chervil") gChervilBytes += size, ++gChervilBlocks;
}
// Mirror of countAllocate. Bytes and blocks are kept apart so that a block freed with another size
// than it was taken with shows in the bytes even when the blocks come out even. The counters are
// signed, so a surplus free shows as a negative number.
void countFree(std::uint32_t size, const char* label) {
    if (label && std::string(label) == "Kiva.Util.Chervil") gChervilBytes -= size, --gChervilBlocks;
}

// The program's exit (shutdownDebugUi) and the tests' reset alike; after the exit's shutdown
// the toolkit starts again.
TEST_F(DebugUiTest, TheShutdownGivesBackEveryBlockOfTheToolkit) {
    fw::SetInitialConfiguration(&configuration_);
    mem::Space* space = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Test.DebugUi");
    ASSERT_NE(nullptr, space);
    // The hooks go in before the space becomes current, so that no block taken from it by the
    // toolkit is missed.
    space->SetHooks(&countAllocate, &countFree, nullptr);
    mem::PushCurrentSpace(space);
    for (bool atExit : {true, false}) {
        ASSERT_TRUE(vireo::debug::initDebugUi());
        vireo::debug::updateDebugUi(5000);
        // Gives the zero checks below their meaning: if the label never matched, both counters
        // would stay at zero and those checks would pass without testing anything.
        EXPECT_GT(gChervilBlocks, 0);
        if (atExit) {
            vireo::debug::shutdownDebugUi();
            EXPECT_FALSE(vireo::debug::isDebugUiReady());
            vireo::debug::shutdownDebugUi();  // a second one does nothing
        } else {
            vireo::debug::testing::resetDebugUi();
        }
        EXPECT_EQ(nullptr, chervil::desktop);
        EXPECT_EQ(0, gChervilBlocks) << atExit;
        EXPECT_EQ(0, gChervilBytes) << atExit;
    }
    // Popped before it is destroyed, so that the current space is at no time a dead one.
    mem::PopCurrentSpace();
    mem::DestroySpace(space);
}

// The shape a window asks for over its edge is the pointer's; the shutdown gives the arrow back.
TEST_F(DebugUiTest, ThePointerTakesTheShapeTheWindowsAskFor) {
    fw::SetInitialConfiguration(&configuration_);
    ASSERT_TRUE(vireo::debug::initDebugUi());
    plat::window::setCursorPosition(300, 300);
    vireo::debug::updateDebugUi(5000);
    vireo::debug::updateDebugUi(5000);  // the pointer at rest from here on
    for (std::int32_t shape : {1, 2, 3, 4, 0, 3}) {
        // The shape is written straight into the toolkit's variable, as a window would do it; with
        // the pointer at rest the step leaves it alone and carries it to the platform.
        chervil::cursorShape = shape;
        vireo::debug::updateDebugUi(5000);
        // The toolkit's number is cast directly to the platform's enumerator, so the two
        // numberings have to stay in step.
        EXPECT_EQ(static_cast<plat::window::PointerShape>(shape), plat::window::pointerShape()) << shape;
    }
    vireo::debug::shutdownDebugUi();
    EXPECT_EQ(plat::window::PointerShape::Arrow, plat::window::pointerShape());
}

// The debug input client writes the hub's pads (toolkit numbering) and the keyboard into the
// toolkit's pad-state table, which the toolkit's pad block reads.
TEST_F(DebugUiTest, TheDebugInputClientFillsThePadStateTableFromTheHub) {
    namespace io = vireo::io;
    fw::SetInitialConfiguration(&configuration_);
    // Three bindings are enough here. The keys are pressed further down by their DirectInput
    // codes: 0x2C for DIK_Z, 0x2D for DIK_X and 0xCB for DIK_LEFT.
    io::loadKeyboardEmulation("[Keyboard]\nRightButtonDown = DIK_Z\nLeftButtonLeft = DIK_LEFT\nRightButtonRight = DIK_X\n");
    // Only the debug-menu maker is given. It has to be set before onInitialize, after which
    // debugMenuHidInterface() is expected to answer.
    io::setHidClientMakers({nullptr, nullptr, nullptr, &vireo::makeDebugMenuHidInterface});
    io::keyboard::IKeyboardDevice* keyboard = io::keyboard::getKeyboardDevice();
    ASSERT_NE(nullptr, keyboard);
    io::Hid hid;
    io::setHid(&hid);
    hid.onInitialize();
    // Both fields are switched on for each pad, so that the emulated keys can arrive as pad
    // buttons.
    for (io::PadState* pad : hid.pads) pad->inputEnabled = pad->keyboardEmulation = 1;
    ASSERT_NE(nullptr, io::debugMenuHidInterface());
    // One frame of the program: the keyboard is polled first, so that the hub's update works on
    // this frame's keys.
    auto frame = [&] {
        std::uint32_t step = 10010;
        keyboard->update();
        hid.onUpdate(&step);
    };
    frame();
    // A reference, not a copy, so the later checks of the table see what each frame has written
    // since.
    const chervil::DebugPadStateTable& table = chervil::debugPadStateTable();
    EXPECT_EQ(0u, table.buttons[0]);
    // Two presses between two frames come a frame apart.
    plat::input::testing::setKey(0x2C, true);  // Z: confirm
    plat::input::testing::setKey(0xCB, true);  // left arrow: d-pad left
    frame();
    // In the toolkit's numbering Z arrives as button 5, X as button 6 and the left arrow as button
    // 15. Both keys went down before this frame, yet the arrow is still missing and shows up only
    // after the next one.
    EXPECT_TRUE(chervil::debugPadButton(0, 5));
    EXPECT_FALSE(chervil::debugPadButton(0, 15));
    frame();
    EXPECT_TRUE(chervil::debugPadConnected(0));
    EXPECT_TRUE(chervil::debugPadButton(0, 5));
    EXPECT_TRUE(chervil::debugPadButton(0, 15));
    EXPECT_FALSE(chervil::debugPadButton(0, 6));
    EXPECT_TRUE(chervil::debugKeyboardPresent());
    EXPECT_TRUE(chervil::debugKeyDown(0x2C));
    EXPECT_FALSE(chervil::debugKeyDown(0x2D));
    // 300 lies past the 256 key codes of a DirectInput keyboard; such a code has to read as not
    // pressed.
    EXPECT_FALSE(chervil::debugKeyDown(300));
    EXPECT_EQ(1, table.anyInput);
    plat::input::testing::setKey(0x2C, false);
    plat::input::testing::setKey(0xCB, false);
    plat::input::testing::setKey(0x2D, true);  // X: cancel
    frame();
    // A release and a press in the same frame both show at once, unlike the two presses above,
    // which needed a frame each.
    EXPECT_FALSE(chervil::debugPadButton(0, 5));
    EXPECT_TRUE(chervil::debugPadButton(0, 6));
    plat::input::testing::setKey(0x2D, false);
    frame();
    EXPECT_EQ(0u, table.buttons[0]);
    // The hub is ended while it is still published and withdrawn afterwards, as it is a local of
    // this test. The makers, the keyboard device and the key bindings outlive the test and would
    // otherwise reach the next one.
    hid.onTerminate();
    io::setHid(nullptr);
    io::setHidClientMakers({});
    io::setKeyboardDeviceHolder(nullptr);
    io::loadKeyboardEmulation("");
}

// Counts the input hub's calls that reach the GUI.
class CountingGuiManager : public vireo::gui::GuiManager {
public:
    // Counts without calling the base class, so no real GUI has to exist behind the manager.
    void handleInput() override { ++inputs; }
    int inputs = 0;
};

// The GUI client hands each frame's input to the published GUI manager and does nothing on
// updates; the zone and field clients of this build reach nothing, the debug-menu client only
// the debug UI toolkit's pad-state table.
TEST(HidClientsTest, OnlyTheGuiClientPassesInputOnToTheGuiManager) {
    CountingGuiManager gui;
    vireo::gui::setGuiManager(&gui);
    struct Case {
        const char* name;
        vireo::io::HidCallback* (*make)();
        int inputsPerInput;
    } cases[] = {
        {"zone", &vireo::zone::makeZoneHidInterface, 0},
        {"field", &vireo::field::makeFieldHidInterface, 0},
        {"gui", &vireo::gui::makeGuiHidInterface, 1},
        {"debug menu", &vireo::makeDebugMenuHidInterface, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gui.inputs = 0;
        vireo::io::HidCallback* client = c.make();
        ASSERT_NE(nullptr, client);
        // Two inputs give the gui row 2 * 1 = 2 calls and the other rows 2 * 0 = 0. The same
        // number is expected again after onUpdate, which shows that an update adds none.
        client->onInput();
        client->onInput();
        EXPECT_EQ(2 * c.inputsPerInput, gui.inputs);
        client->onUpdate();  // no hub runs here: the field client finds no pad and stops
        EXPECT_EQ(2 * c.inputsPerInput, gui.inputs);
        // The maker hands the client over to its caller, which deletes it through the HidCallback
        // base.
        delete client;
    }
    // The manager is a local, so its published pointer is withdrawn before it goes out of scope.
    vireo::gui::setGuiManager(nullptr);
}

}  // namespace

namespace debug_callbacks_test {

// The registry is process-wide. It is reset on both sides of a test, so that each one starts with
// the built-in "Off" entry alone and leaves no additions behind.
class DebugCallbackRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { vireo::testing::resetDebugCallbacks(); }
    void TearDown() override { vireo::testing::resetDebugCallbacks(); }
};

// Neither callback is called by these tests; the registry check compares their addresses.
void callbackA() {}
void callbackB() {}

TEST_F(DebugCallbackRegistryTest, OffStandsFirstAndSevenMoreFillTheRegistry) {
    ASSERT_EQ(vireo::testing::debugCallbackCount(), 1);
    EXPECT_STREQ(vireo::testing::debugCallbackEntry(0).name, "Off");
    EXPECT_EQ(vireo::testing::debugCallbackEntry(0).callback, nullptr);
    const std::string longName(40, 'n');
    // The kept field is the name as it is read back: names are cut to 31 characters, so forty n
    // come back as thirty-one. An empty name and a null callback are accepted and returned as
    // given.
    const struct {
        std::string name, kept;
        vireo::DebugCallback callback;
    } cases[] = {{"camera", "camera", &callbackA}, {longName, std::string(31, 'n'), &callbackB},
                 {"", "", &callbackA},            {"four", "four", nullptr},
                 {"five", "five", &callbackB},    {"six", "six", &callbackA},
                 {"seven", "seven", &callbackB}};
    for (const auto& c : cases) vireo::registerDebugCallback(c.name.c_str(), c.callback);
    ASSERT_EQ(vireo::testing::debugCallbackCount(), 8);
    for (int i = 0; i < 7; ++i) {
        // "Off" holds entry 0, so cases[0] is read back from entry 1 and cases[6] from entry 7.
        const vireo::testing::DebugCallbackEntry e = vireo::testing::debugCallbackEntry(i + 1);
        EXPECT_EQ(std::string(e.name), cases[i].kept) << i;
        EXPECT_EQ(e.callback, cases[i].callback) << i;
    }
}

TEST_F(DebugCallbackRegistryTest, AnEighthAdditionStopsTheProgramNamingIt) {
    // The block runs in a child process, and its error output has to contain the refused name. The
    // registrations made there do not reach this process, which is why seven more fit afterwards
    // and the count ends at 1 + 7 = 8.
    EXPECT_DEATH(
        {
            for (int i = 0; i < 7; ++i) vireo::registerDebugCallback("page", &callbackA);
            vireo::registerDebugCallback("one_too_many", &callbackB);
        },
        "one_too_many");
    for (int i = 0; i < 7; ++i) vireo::registerDebugCallback("page", &callbackA);  // seven still fit here
    EXPECT_EQ(vireo::testing::debugCallbackCount(), 8);
}

TEST(DebugMenuPadTimeTest, TheStampIsTakenAtStartUpAndRenewedByTheInputPass) {
    const std::uint32_t atStart = vireo::debugMenuPadTime();
    EXPECT_NE(atStart, 0u);
    vireo::ThreadUtil::sleep(5);
    vireo::DebugMenuHidInterface handler;
    handler.onInput();
    // Unsigned subtraction stays right when the 32-bit stamp wraps: 3 - 0xFFFFFFFE is 5. The check
    // is a lower bound because a sleep may last longer than asked.
    EXPECT_GE(vireo::debugMenuPadTime() - atStart, 5u);
}

}  // namespace debug_callbacks_test

#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugOptions.h>

namespace debug_page_switcher_test {

using vireo::debug::DebugDraw;

// The answer of the viewer query that the fixture installs; it is a global so that a lambda
// without captures can read it.
bool gViewerOpen = false;
// Window calls and page callbacks write to the same list, so a test can check their order against
// each other.
std::vector<std::string> gJournal;

struct WindowDouble : vireo::IDebugPageWindow {
    void clearContents() override { gJournal.push_back("clear"); }
    void layOut() override { gJournal.push_back("layout"); }
    void setTitle(const char* title) override { gJournal.push_back(std::string("title ") + title); }
    void show() override { gJournal.push_back("show"); }
    void close() override { gJournal.push_back("close"); }
};

// Page callbacks take no arguments, so the page number is a template parameter: enter<3> is a
// function of its own that records "enter 3".
template <int N>
void enter() {
    gJournal.push_back("enter " + std::to_string(N));
}
template <int N>
void leave() {
    gJournal.push_back("leave " + std::to_string(N));
}

// Saves the option words and clears the two bits that the switch button changes: bit 21 of word 0
// for the reports and bit 21 of word 2 for the viewer pages. Each test therefore starts with both
// off, no pages and no viewer open.
class DebugPageSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int w = 0; w < 3; ++w) saved_[w] = vireo::debugOptionWord(w);
        vireo::setDebugOptionBits(0, 1u << 21, false);
        vireo::setDebugOptionBits(2, 1u << 21, false);
        vireo::testing::resetDebugPages();
        vireo::setViewerOpenQuery([] { return gViewerOpen; });
        gViewerOpen = false;
        gJournal.clear();
    }
    void TearDown() override {
        vireo::testing::resetDebugPages();
        vireo::setViewerOpenQuery(nullptr);
        for (int w = 0; w < 3; ++w) {
            // Setting bits cannot turn others off, so the word is emptied before the saved bits go
            // back. With 0x1 saved and 0x200001 now, clearing gives 0 and setting gives 0x1;
            // without the first call bit 21 would stay on.
            vireo::setDebugOptionBits(w, 0xFFFFFFFFu, false);
            vireo::setDebugOptionBits(w, saved_[w], true);
        }
    }
    static bool Reports() { return vireo::debugOptionWord(0) & (1u << 21); }
    static bool ViewerPages() { return vireo::debugOptionWord(2) & (1u << 21); }
    std::uint32_t saved_[3] = {};
    WindowDouble window_;
};

TEST_F(DebugPageSwitcherTest, TheSwitchButtonFollowsTheReportsViewerPagesAndOpenViewerTable) {
    // The clock stands still, so the stamp can be checked exactly: it is a thousandth of the
    // clock's value, 7000000 / 1000 = 7000.
    plat::os::testing::ManualClock clock(7000000);
    // No viewer open: on, then reports off with the viewer pages kept.
    vireo::switchDebugPage(vireo::kDebugPageSwitchButton);
    EXPECT_TRUE(Reports());
    EXPECT_TRUE(ViewerPages());
    EXPECT_EQ(vireo::testing::debugReportsSwitchedOnAt(), 7000u);
    vireo::switchDebugPage(vireo::kDebugPageSwitchButton);
    EXPECT_FALSE(Reports());
    EXPECT_TRUE(ViewerPages());
    // A viewer open: each row of the table from its start state.
    gViewerOpen = true;
    // Followed from row to row, the button runs through a cycle of four states: both on, reports
    // alone, viewer pages alone, both off, and back to both on.
    const struct {
        bool reports, pages;
        bool reportsAfter, pagesAfter;
    } rows[] = {{true, true, true, false}, {true, false, false, true}, {false, true, false, false},
                {false, false, true, true}};
    for (const auto& r : rows) {
        // The start state is set by hand, so a wrong result in one row does not spoil the next.
        vireo::setDebugOptionBits(0, 1u << 21, r.reports);
        vireo::setDebugOptionBits(2, 1u << 21, r.pages);
        vireo::switchDebugPage(vireo::kDebugPageSwitchButton);
        EXPECT_EQ(Reports(), r.reportsAfter) << r.reports << r.pages;
        EXPECT_EQ(ViewerPages(), r.pagesAfter) << r.reports << r.pages;
    }
    EXPECT_TRUE(gJournal.empty());  // no window was touched
}

TEST_F(DebugPageSwitcherTest, PagingRunsTheCallbacksInOrderAndWrapsBothWays) {
    ASSERT_TRUE(vireo::registerDebugPage(&enter<0>, &leave<0>, "zero"));
    ASSERT_TRUE(vireo::registerDebugPage(&enter<1>, nullptr, "one"));
    ASSERT_TRUE(vireo::registerDebugPage(nullptr, &leave<2>, ""));
    ASSERT_TRUE(vireo::registerDebugPage(&enter<3>, &leave<3>, "three"));
    ASSERT_TRUE(vireo::registerDebugPage(&enter<4>, &leave<4>, "four"));
    vireo::setDebugPageWindow(&window_);
    EXPECT_EQ(DebugDraw::getDebugSetting(), 0u);
    // Closed: the current page is entered and shown.
    vireo::switchDebugPage(vireo::kDebugPagePreviousButton);
    // The press that opens the window does not turn the page: page 0 stays current although
    // "previous" was pressed. The journal also has neither "clear" nor "title zero", as those
    // belong to a turn in an open window.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"enter 0", "layout", "show"}));
    EXPECT_EQ(DebugDraw::getDebugSetting(), 1u);
    EXPECT_EQ(vireo::getCurrentDebugPage(), 0);
    // Open: backwards from page 0 of 5 is page 4.
    gJournal.clear();
    vireo::switchDebugPage(vireo::kDebugPagePreviousButton);
    EXPECT_EQ(vireo::getCurrentDebugPage(), 4);
    // The order of a turn: the old contents go and the old page is left before the new one is
    // entered, and the window is laid out and titled before it is shown.
    EXPECT_EQ(gJournal, (std::vector<std::string>{"clear", "leave 0", "enter 4", "layout", "title four", "show"}));
    // Forwards from 4 wraps to 0; unset callbacks and an empty title are skipped on the way.
    for (int i = 0; i < 2; ++i) vireo::switchDebugPage(vireo::kDebugPageNextButton);
    EXPECT_EQ(vireo::getCurrentDebugPage(), 1);
    gJournal.clear();
    vireo::switchDebugPage(vireo::kDebugPageNextButton);  // page 1 has no leave, page 2 no enter or title
    EXPECT_EQ(gJournal, (std::vector<std::string>{"clear", "layout", "show"}));
    gJournal.clear();
    vireo::switchDebugPage(vireo::kDebugPageNextButton);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"clear", "leave 2", "enter 3", "layout", "title three", "show"}));
    gJournal.clear();
    // Backwards from 3 to 2: page 2 has neither an enter callback nor a title, so only the leaving
    // of page 3 is heard.
    vireo::switchDebugPage(vireo::kDebugPagePreviousButton);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"clear", "leave 3", "layout", "show"}));
    // The switch button closes the window and clears the open byte; the reports stay as they were.
    gJournal.clear();
    vireo::switchDebugPage(vireo::kDebugPageSwitchButton);
    EXPECT_EQ(gJournal, (std::vector<std::string>{"close"}));
    EXPECT_EQ(DebugDraw::getDebugSetting(), 0u);
    EXPECT_FALSE(Reports());
}

TEST_F(DebugPageSwitcherTest, WithoutPagesOrWithoutAWindowPagingDoesNothing) {
    vireo::setDebugPageWindow(&window_);
    for (std::uint32_t button : {vireo::kDebugPagePreviousButton, vireo::kDebugPageNextButton})
        vireo::switchDebugPage(button);
    EXPECT_TRUE(gJournal.empty());
    EXPECT_EQ(vireo::getCurrentDebugPage(), 0);
    EXPECT_EQ(DebugDraw::getDebugSetting(), 0u);
    // The opposite half of the test: now there is a page but no window.
    vireo::setDebugPageWindow(nullptr);
    ASSERT_TRUE(vireo::registerDebugPage(&enter<0>, &leave<0>, "zero"));
    vireo::switchDebugPage(vireo::kDebugPageNextButton);
    EXPECT_TRUE(gJournal.empty());
    EXPECT_EQ(DebugDraw::getDebugSetting(), 0u);
    // Thirty-two pages at most.
    for (int i = 1; i < 32; ++i) EXPECT_TRUE(vireo::registerDebugPage(nullptr, nullptr, "p")) << i;
    // The loop starts at 1 because "zero" is already registered: 1 + 31 = 32 pages. One more is
    // refused with false, whereas a full callback registry stops the program.
    EXPECT_FALSE(vireo::registerDebugPage(nullptr, nullptr, "p"));
}

// Used as an enter callback, this asks for another page turn while the first is still under way.
void reenter() { vireo::switchDebugPage(vireo::kDebugPageNextButton); }

TEST_F(DebugPageSwitcherTest, APageThatTurnsThePageFromItsCallbackStopsTheProgram) {
    ASSERT_TRUE(vireo::registerDebugPage(&reenter, nullptr, "loop"));
    // The window is needed for the test to mean anything: without one the press does nothing and
    // the callback would not run.
    vireo::setDebugPageWindow(&window_);
    EXPECT_DEATH(vireo::switchDebugPage(vireo::kDebugPageNextButton), "debug page switcher");
}

// The input pass runs the switcher over the debug pad (the hub's second pad) unless the game
// is in release mode.
TEST_F(DebugPageSwitcherTest, TheInputPassSwitchesFromTheSecondPadOutsideReleaseMode) {
    namespace io = vireo::io;
    io::setHidClientMakers({nullptr, nullptr, nullptr, &vireo::makeDebugMenuHidInterface});
    io::Hid hid;
    io::setHid(&hid);
    hid.onInitialize();
    ASSERT_NE(io::debugMenuHidInterface(), nullptr);
    vireo::setReleaseModeQuery(nullptr);  // the product
    // The press is written straight into the pad's record, and no hub update runs here that could
    // overwrite it. Each onInput call below is one input pass over these values.
    hid.pads[1]->pressed = vireo::kDebugPageSwitchButton;
    io::debugMenuHidInterface()->onInput();
    EXPECT_FALSE(Reports());
    vireo::setReleaseModeQuery([] { return false; });
    hid.pads[0]->pressed = vireo::kDebugPageSwitchButton;  // the player's pad is not the debug pad
    // The debug pad is emptied, so a switch in this pass could only come from the first pad.
    hid.pads[1]->pressed = 0;
    io::debugMenuHidInterface()->onInput();
    EXPECT_FALSE(Reports());
    hid.pads[1]->pressed = vireo::kDebugPageSwitchButton;
    io::debugMenuHidInterface()->onInput();
    EXPECT_TRUE(Reports());
    // No viewer is open, so a single press turns on both the reports and the viewer pages.
    EXPECT_TRUE(ViewerPages());
    vireo::setReleaseModeQuery(nullptr);
    hid.onTerminate();
    io::setHid(nullptr);
    io::setHidClientMakers({});
    // The hub's start made a keyboard device: a later test's hub makes its own.
    io::setKeyboardDeviceHolder(nullptr);
}

// A build in which nobody sets the query must behave as released, which keeps the page switcher
// out of it; only an explicit false opens it.
TEST(DebugReleaseModeTest, WithoutTheApplicationsAnswerTheGameCountsAsReleased) {
    vireo::setReleaseModeQuery(nullptr);
    EXPECT_TRUE(vireo::isReleaseMode());
    vireo::setReleaseModeQuery([] { return false; });
    EXPECT_FALSE(vireo::isReleaseMode());
    vireo::setReleaseModeQuery(nullptr);
}

}  // namespace debug_page_switcher_test
