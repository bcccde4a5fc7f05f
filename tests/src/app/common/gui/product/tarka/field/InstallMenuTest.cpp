// The install page over a started GUI with the system window resource and a text table, its
// install service a double: the choice rows' rules and the list's moves, the progress texts,
// and the flows from the status check to the closing message, with the windows answered or
// taken away from outside.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/product/mainmenu/GuiMainConfigOptionList.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/tarka/field/InstallMenu.h>
#include <app/common/gui/component/ShopBgInfo.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "../../../ShopPictureSets.h"
#include "../../../TextTableWriter.h"

namespace vireo::gui::tarka::field {
namespace {

using gui::test::GuiPackageTest;
using gui::test::packages;
namespace grw = gui::test::grw;

// Keeps the names of the played sounds in order, so a test can check both which sounds came and
// that a refused move made none. Stops are ignored.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// The loader double: what was asked, which ids are still pending, the status it reports.
struct Loader {
    // The commands in the order asked: 0 is the status check, 1 installs the first set, 2 installs
    // everything and 3 removes.
    std::vector<std::uint32_t> subCodes;
    // An id stays here until a test clears the set, so a command takes as long as the test wants.
    std::set<std::uint32_t> pending;
    // Handed out as a copy at every read, so a test moves the progress by writing the done bytes
    // here between frames.
    loader::InstallStatus status;
    std::uint32_t next = 100;
};
// The service lambdas capture nothing and reach the loader through this pointer without a null
// check. It must be set before a service is called, and the services must be taken away before it
// is cleared.
Loader* gLoader = nullptr;

constexpr std::int64_t kMiB = 1048576;

// Row 0 installs everything, row 1 the first set, row 2 removes. Row 0 is enabled while something
// is missing and there is room for all of it, row 1 while the first set is missing, row 2 once
// either set is there. Row 0 is marked when both sets are installed, row 1 when the first is, row
// 2 in no case.
TEST(InstallChoices, EnabledRowsAndMarksFollowTheStatus) {
    struct Case {
        std::uint32_t first, second, enough;
        bool enabled[3];
        bool marked[3];
    };
    // With nothing installed and too little room {0, 0, 0}, row 0 is grey but row 1 stays enabled:
    // enoughAll speaks for the whole installation and does not hold back the first set.
    const Case cases[] = {
        {0, 0, 1, {true, true, false}, {false, false, false}},
        {1, 1, 1, {false, false, true}, {true, true, false}},
        {1, 1, 0, {false, false, true}, {true, true, false}},
        {0, 0, 0, {false, true, false}, {false, false, false}},
        {1, 0, 1, {true, false, true}, {false, true, false}},
        {0, 1, 1, {true, true, true}, {false, false, false}},
    };
    for (const Case& c : cases) {
        InstallListImpl impl;
        impl.firstInstalled = c.first;
        impl.secondInstalled = c.second;
        impl.enoughAll = c.enough;
        for (std::int32_t row = 0; row < 3; ++row) {
            EXPECT_EQ(impl.isChoiceEnabled(row), c.enabled[row]) << c.first << c.second << c.enough << " row " << row;
            EXPECT_EQ(impl.isChoiceMarked(row), c.marked[row]) << c.first << c.second << c.enough << " row " << row;
        }
        // Rows outside 0 to 2 count as disabled, so an index out of range cannot be chosen.
        EXPECT_FALSE(impl.isChoiceEnabled(3));
        EXPECT_FALSE(impl.isChoiceEnabled(-1));
    }
}

TEST(InstallProgressTexts, ElapsedPercentRemainingAndMiB) {
    char text[32];
    InstallMenu::formatElapsed(text, sizeof text, 59000.0f);
    EXPECT_STREQ(text, " 0:59");
    // The time comes in milliseconds: 3661000 is 3661 s, or 1 h, 1 min and 1 s. The hours appear
    // once there are any; below that the minutes are padded to two places.
    InstallMenu::formatElapsed(text, sizeof text, 3661000.0f);
    EXPECT_STREQ(text, "1:01:01");
    // A total of 0 gives 0 % and must not lead to a division by zero.
    InstallMenu::formatPercent(text, sizeof text, 0, 0);
    EXPECT_STREQ(text, "  0 %");
    InstallMenu::formatPercent(text, sizeof text, 25, 100);
    EXPECT_STREQ(text, " 25 %");
    InstallMenu::formatPercent(text, sizeof text, 150, 100);
    EXPECT_STREQ(text, "100 %") << "a status that overshoots stops at 100";
    // The rest is estimated from the speed so far: 25 of 100 in 30 s leaves 75, which takes 30 *
    // 75 / 25 = 90 s.
    EXPECT_EQ(InstallMenu::remainingSeconds(25, 100, 30000.0f), 90);
    EXPECT_EQ(InstallMenu::remainingSeconds(50, 100, 60000.0f), 60);
    EXPECT_EQ(InstallMenu::remainingSeconds(150, 100, 30000.0f), 0) << "never negative";
    // With nothing done there is no speed to go by, and the result is 0.
    EXPECT_EQ(InstallMenu::remainingSeconds(0, 100, 30000.0f), 0);
    // Rounds up, so one byte over 1 MiB reads as 2 and a message does not ask for less space than
    // is needed.
    EXPECT_EQ(InstallMenu::toMiB(1048577), 2);
    EXPECT_EQ(InstallMenu::toMiB(kMiB), 1);
    EXPECT_EQ(InstallMenu::toMiB(0), 0);
    // 5000 MiB is 5242880000 bytes, more than 32 bits can hold.
    EXPECT_EQ(InstallMenu::toMiB(5'000LL * kMiB), 5000) << "64-bit sizes";
}

class InstallMenuTest : public GuiPackageTest {
protected:
    // Puts the doubles, the services and the packages in place before the manager is initialized,
    // then loads the texts and runs one frame, so a test starts from a running GUI.
    void SetUp() override {
        GuiPackageTest::SetUp();
        ASSERT_TRUE(createProductIds());
        setGuiSoundPort(&sounds);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        // The button masks are globals. They are saved for TearDown and fixed here, so that 0x20
        // decides and 0x80 cancels in all the tests.
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        util::setScreenSize(1280, 720);
        gLoader = &loader;
        InstallMenu::Services s;
        // Records the command and leaves its id pending, so nothing finishes until the test clears
        // the pending set.
        s.request = [](std::uint32_t subCode) {
            gLoader->subCodes.push_back(subCode);
            const std::uint32_t id = gLoader->next++;
            gLoader->pending.insert(id);
            return id;
        };
        s.readStatus = [](loader::InstallStatus* out) {
            *out = gLoader->status;
            return true;
        };
        s.pending = [](std::uint32_t id) { return gLoader->pending.count(id) != 0; };
        InstallMenu::setServices(s);
        packages()["font"] = gui::test::package({{"wfnt18t", gui::test::testFontMetrics()}});
        packages()["system"] = gui::test::package(
            {{"gr103", grw::writeResource(gui::test::systemWindowResource()).bytes}, {"gr_panel", gui::test::panelBytes()}});
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        // The bytes \xf7\x40 mark where the number goes: with 3 they give "Install 3 MB?". A bar
        // separates the question from its two answers. "$inst_msg00_0" must stay out of this
        // table, because the test of the English fallback relies on its absence.
        texts = gui::test::plainTable({{"$inst_msg01_0", "Install \xf7\x40 MB?|Yes|No"},
                                       {"$inst_msg02_0", "Remove?|Yes|No"},
                                       {"$inst_err00_0", "Need \xf7\x40 MB"},
                                       {"$inst_err01_0", "Only the first: \xf7\x40 MB"},
                                       {"$inst_err02", "Cannot install"},
                                       {"$inst_err03_0", "Second needs \xf7\x40 MB"},
                                       {"$inst_msg03", "Done"},
                                       {"$inst_msg04_0", "Failed"},
                                       {"$inst_msg05", "Removed"},
                                       {"$inst_txt130", "\xf7\x40 min"},
                                       {"$inst_txt131", "\xf7\x40 s"}});
        // The table bytes sit in a member, so they stay valid until TearDown resets the text
        // table.
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        frame();
    }
    void TearDown() override {
        // The services go first, since their lambdas would follow the loader pointer that is
        // cleared next.
        InstallMenu::setServices({});
        gLoader = nullptr;
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        api::resetTextTable();
        // The manager is still the registered one while it is deleted, and is unregistered after
        // that.
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    // The default step is about a sixtieth of a second. Tests of the progress pass whole seconds
    // to move the elapsed time.
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    // Describes a loader at rest: an installed set has all its bytes done, a missing one has none.
    // With code 0 the page reports that installing is not possible.
    void status(std::int64_t freeBytes, std::int64_t first, std::int64_t second, std::uint32_t firstInstalled = 0,
                std::uint32_t secondInstalled = 0, std::int32_t code = 1) {
        // Starts from a fresh status, so nothing from an earlier case in a loop stays behind.
        loader.status = loader::InstallStatus{};
        loader.status.freeBytes = freeBytes;
        loader.status.firstSize = first;
        loader.status.secondSize = second;
        loader.status.firstInstalled = firstInstalled;
        loader.status.secondInstalled = secondInstalled;
        loader.status.firstDone = firstInstalled ? first : 0;
        loader.status.secondDone = secondInstalled ? second : 0;
        loader.status.statusCode = code;
    }
    // Made, opened and run until its check has run and it takes input.
    InstallMenu* open() {
        auto* page = new InstallMenu(nullptr);
        // A negative id means the page could not be set up. It has not been given to the manager
        // yet, so it is deleted here, and callers must check for null.
        if (page->getId() < 0) {
            delete page;
            return nullptr;
        }
        manager->addProduct(page);
        page->open(false, true);
        frame();
        EXPECT_FALSE(page->built()) << "the status check is still pending";
        // Compares the whole list, so a test that opens a second page has to clear subCodes first.
        EXPECT_EQ(loader.subCodes, std::vector<std::uint32_t>{0});
        // Ends the status check; the page can be built in the frames that follow.
        loader.pending.clear();
        // Bounded, so a page that does not get ready shows up in the caller's checks and does not
        // hang the run.
        for (int i = 0; i < 20 && !(page->built() && page->acceptsInput()); ++i) frame();
        // Drops the sounds of opening, so a test sees just those of its own presses.
        sounds.played.clear();
        return page;
    }
    // Null when no product has this name or when it is not a message window. The pointer is good
    // until the next frame, which may delete the window.
    GuiMessageWindow* window(const char* name) {
        return dynamic_cast<GuiMessageWindow*>(manager->findProductByName(name, false));
    }
    // Presses and repeats are separate: a press wraps at the end of the list, a repeat alone stops
    // there. Bit 0x1 moves up and 0x2 down. Both are cleared before the frame runs, so one call is
    // one input.
    void press(std::uint32_t pressed, std::uint32_t moves = 0) {
        pad.pressed = pressed;
        pad.repeated = moves;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    }
    // Answers the window: 0 yes, 1 no. A window the last press already decided is closed, and
    // the next frame deletes it: nothing is left to answer.
    void answer(const char* name, std::int32_t choice) {
        GuiMessageWindow* w = window(name);
        ASSERT_NE(w, nullptr) << name;
        // Deciding again would act on a window that is already going, so this just lets the frames
        // pass in which it disappears.
        if (w->stateByte() == GuiProduct::kClosed || w->stateByte() == GuiProduct::kClosing) {
            frame();
            frame();
            return;
        }
        // Waits until the window takes input. It is looked up again after each frame, because the
        // frame may have deleted it and the old pointer would dangle.
        for (int i = 0; i < 5 && w && !w->isActive(); ++i) {
            frame();
            w = window(name);
        }
        ASSERT_NE(w, nullptr) << name << " went before it was answered";
        // The cursor starts on yes, so one step down selects no.
        if (choice == 1) w->cursorDown();
        w->decide();
        frame();
        frame();
    }

    GuiManager* manager = nullptr;
    std::vector<std::uint8_t> texts;
    Sounds sounds;
    io::PadState pad;
    io::Hid hub;
    // The masks as they were before the test, put back in TearDown because other tests share the
    // globals.
    std::uint32_t savedConfirm = 0, savedCancel = 0;
    Loader loader;
};

TEST_F(InstallMenuTest, InstallingNotPossibleShowsTheErrorAndClosesOnDismissal) {
    // There is no free space either, yet message 2 is expected and not message 0 about the space:
    // the status code is judged first.
    status(0, 10 * kMiB, 5 * kMiB, 0, 0, 0);
    InstallMenu* page = open();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->state(), InstallMenu::kError);
    EXPECT_EQ(page->messageIndex(), 2);
    EXPECT_STREQ(page->messageText(), "Cannot install");
    EXPECT_TRUE(page->selectionPage()->flags & kObjectHidden) << "the choice page stays hidden";
    ASSERT_NE(window("#InstallError"), nullptr);
    press(0x20);  // decide on the page itself: not served
    EXPECT_EQ(page->state(), InstallMenu::kError);
    // The press above may already have decided the window. The helper then finds it closing and
    // just runs the frames.
    answer("#InstallError", 0);
    for (int i = 0; i < 30; ++i) frame();
    // Either state will do, since the test does not depend on how many frames closing takes.
    EXPECT_TRUE(page->stateByte() == GuiProduct::kClosing || page->stateByte() == GuiProduct::kClosed);
}

TEST_F(InstallMenuTest, TheFirstMessageFollowsTheFreeSpace) {
    struct Case {
        std::int64_t freeBytes;
        std::uint32_t firstInstalled;
        std::int32_t state, message;
        const char* text;
    };
    // The first set takes 10 MiB + 1 byte and the second 5 MiB. 5 MiB free is too little for the
    // first, which reads 11 MB. 12 MiB holds the first but not both, and the text names the whole
    // need: 15 MiB + 1 byte, rounded up to 16. With the first installed, 2 MiB is short of the 5
    // the second needs.
    const Case cases[] = {
        {100 * kMiB, 0, InstallMenu::kChoosing, -1, ""},
        {5 * kMiB, 0, InstallMenu::kError, 0, "Need 11 MB"},  // MiB rounds up: 10 MiB + 1
        {12 * kMiB, 0, InstallMenu::kWarning, 1, "Only the first: 16 MB"},
        {2 * kMiB, 1, InstallMenu::kWarning, 3, "Second needs 5 MB"},
    };
    for (const Case& c : cases) {
        status(c.freeBytes, 10 * kMiB + 1, 5 * kMiB, c.firstInstalled);
        InstallMenu* page = open();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->state(), c.state) << c.freeBytes;
        EXPECT_EQ(page->messageIndex(), c.message) << c.freeBytes;
        EXPECT_STREQ(page->messageText(), c.text) << c.freeBytes;
        if (c.state == InstallMenu::kWarning) {
            answer("#InstallError", 0);
            EXPECT_EQ(page->state(), InstallMenu::kChoosing) << "the warning leads to the choices";
            // Both warnings mean that not everything fits, so enoughAll is off and installing
            // everything is refused, though the page goes on.
            EXPECT_FALSE(page->list()->impl.isChoiceEnabled(0)) << "choice 0 is greyed";
        }
        manager->destroyProduct(page->getId(), true);
        frame();
        // open() expects the status check to be the one command on record.
        loader.subCodes.clear();
    }
}

TEST_F(InstallMenuTest, TheCursorWrapsOnAPressAndStopsOnARepeat) {
    status(100 * kMiB, kMiB, kMiB, 1, 0);  // rows 0 and 2 enabled, row 1 grey
    InstallMenu* page = open();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->state(), InstallMenu::kChoosing);
    EXPECT_FALSE(page->cursorUp(true)) << "held up at the first row stays";
    EXPECT_TRUE(sounds.played.empty());
    // Two repeats lead from row 0 to row 2, so the cursor also rests on the grey row 1: grey rows
    // can be reached but not chosen.
    press(0, 0x2);
    press(0, 0x2);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(page->list()->cursor, 2u);
    press(0, 0x2);
    EXPECT_EQ(page->list()->cursor, 2u) << "held down stops at the last row";
    press(0x2, 0x2);
    EXPECT_EQ(page->list()->cursor, 0u) << "a new press wraps";
    // Two moves down and the wrap make three sounds. The two held moves that stopped at an end are
    // silent.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{"menu_cusor2", "menu_cusor2", "menu_cusor2"}));
}

TEST_F(InstallMenuTest, YesOnTheFirstSetRunsItsCommandAndFinishesByItsBytes) {
    // The same flow runs twice: once with all the bytes written, once with one byte short.
    for (const bool whole : {true, false}) {
        status(100 * kMiB, 3 * kMiB, 2 * kMiB);
        InstallMenu* page = open();
        ASSERT_NE(page, nullptr);
        // One step down from row 0 reaches the first set, whose size alone goes into the question.
        press(0, 0x2);
        for (int i = 0; i < 30; ++i) frame();
        press(0x20);
        EXPECT_EQ(page->state(), InstallMenu::kConfirming);
        EXPECT_STREQ(page->messageText(), "Install 3 MB?|Yes|No");
        page->cancel();  // the page serves no cancel while it asks
        EXPECT_EQ(page->state(), InstallMenu::kConfirming);
        answer("#InstallConf", 0);
        EXPECT_EQ(page->state(), InstallMenu::kInstallingFirst);
        EXPECT_EQ(loader.subCodes.back(), 1u);
        // Filled with ones, so a width of 0 shows that the call really wrote the rectangle.
        GuiActionObject::Vector finger{1.0f, 1.0f, 1.0f, 1.0f};
        page->getCursorRect(&finger);
        EXPECT_EQ(finger.w, 0.0f) << "no finger over the progress";
        ASSERT_NE(page->trackBar(), nullptr);
        // A quarter after 30 s: 90 s to go, shown in minutes.
        loader.status.firstDone = 3 * kMiB / 4;
        // Thirty frames of one second. A quarter in 30 s leaves three quarters, 90 s, shown as
        // whole minutes: 90 / 60 gives 1.
        for (int i = 0; i < 30; ++i) frame(1.0f);
        EXPECT_STREQ(page->remainingText(), "1 min");
        EXPECT_STREQ(page->percentText(), " 25 %");
        EXPECT_NEAR(page->barValue(), 0.25f, 1e-6f);
        EXPECT_STREQ(page->elapsedText(), " 0:30");
        // The end of the command does not decide the outcome, the bytes do: 3 MiB gives "Done",
        // one byte less gives "Failed".
        loader.status.firstDone = whole ? 3 * kMiB : 3 * kMiB - 1;
        loader.pending.clear();
        frame();
        EXPECT_EQ(page->state(), InstallMenu::kFinished);
        EXPECT_EQ(page->messageIndex(), whole ? 0 : 1);
        EXPECT_STREQ(page->messageText(), whole ? "Done" : "Failed");
        manager->destroyProduct(page->getId(), true);
        frame();
        loader.subCodes.clear();
    }
}

TEST_F(InstallMenuTest, AnOvershootingStatusReadsAHundredPercentAndNoNegativeTime) {
    status(100 * kMiB, 4 * kMiB, 2 * kMiB);
    InstallMenu* page = open();
    ASSERT_NE(page, nullptr);
    press(0x20);  // choice 0: everything
    answer("#InstallConf", 0);
    EXPECT_EQ(page->state(), InstallMenu::kInstallingAll);
    EXPECT_EQ(loader.subCodes.back(), 2u);
    loader.status.firstDone = 4 * kMiB;
    // 4 + 3 = 7 MiB done out of 6 would be 116 %. The percentage and the bar stop at full, and the
    // remaining time is 0, shown in seconds.
    loader.status.secondDone = 3 * kMiB;  // more than the set holds
    frame(2.0f);
    EXPECT_STREQ(page->percentText(), "100 %");
    EXPECT_FLOAT_EQ(page->barValue(), 1.0f);
    EXPECT_STREQ(page->remainingText(), "0 s");
}

TEST_F(InstallMenuTest, ANoOrAVanishedQuestionGoesBackToTheChoices) {
    // With both sets installed rows 0 and 1 are grey, and the removal in row 2 is the one choice
    // left.
    status(100 * kMiB, kMiB, kMiB, 1, 1);
    InstallMenu* page = open();
    ASSERT_NE(page, nullptr);
    press(0x20);
    EXPECT_EQ(page->state(), InstallMenu::kChoosing) << "row 0 is grey: nothing happens";
    press(0x1);  // wraps to row 2, the removal
    for (int i = 0; i < 30; ++i) frame();
    press(0x20);
    ASSERT_EQ(page->state(), InstallMenu::kConfirming);
    EXPECT_STREQ(page->messageText(), "Remove?|Yes|No");
    answer("#InstallConf", 1);
    EXPECT_EQ(page->state(), InstallMenu::kChoosing);
    press(0x20);
    ASSERT_EQ(page->state(), InstallMenu::kConfirming);
    // Takes the question away without an answer. The page must notice that its window is gone, or
    // it would wait in kConfirming for good.
    manager->destroyProduct(window("#InstallConf")->getId(), true);
    frame();
    frame();
    EXPECT_EQ(page->state(), InstallMenu::kChoosing) << "a question destroyed from outside counts as no";
    EXPECT_EQ(loader.subCodes, std::vector<std::uint32_t>{0}) << "only the status check was asked";
    // Yes now: the removal runs until its command has run.
    press(0x20);
    answer("#InstallConf", 0);
    EXPECT_EQ(page->state(), InstallMenu::kRemoving);
    EXPECT_EQ(loader.subCodes.back(), 3u);
    frame();
    EXPECT_EQ(page->state(), InstallMenu::kRemoving);
    // The removal ends with its command. The status still reports both sets as complete here, and
    // the page says "Removed" all the same.
    loader.pending.clear();
    frame();
    EXPECT_EQ(page->state(), InstallMenu::kFinished);
    EXPECT_STREQ(page->messageText(), "Removed");
    manager->destroyProduct(window("#InstallFinish")->getId(), true);
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(page->stateByte() == GuiProduct::kClosing || page->stateByte() == GuiProduct::kClosed)
        << "a finish message destroyed from outside counts as dismissed";
}

TEST_F(InstallMenuTest, AnUntranslatedQuestionFallsBackToEnglish) {
    status(100 * kMiB, kMiB, kMiB);
    InstallMenu* page = open();
    ASSERT_NE(page, nullptr);
    press(0x20);  // "$inst_msg00_0" is not in the table
    EXPECT_EQ(page->state(), InstallMenu::kConfirming);
    // The fallback text has the same bar-separated form as the table's questions, so the window
    // still has a yes and a no to answer.
    EXPECT_STREQ(page->messageText(), "Confirm|Yes|No");
    ASSERT_FALSE(sounds.played.empty());
    EXPECT_EQ(sounds.played.back(), "menu_kettei2");
    answer("#InstallConf", 1);
    // After the no the page is back at its choices, where cancel is served: it plays its sound and
    // finishes the page.
    press(0x80);
    EXPECT_EQ(sounds.played.back(), "menu_cancel2");
    EXPECT_EQ(page->state(), InstallMenu::kFinished);
}

TEST_F(InstallMenuTest, WithoutAnInstallServiceTheCheckIsNotPendingAndInstallingIsNotPossible) {
    // Replaces the services of SetUp before the page is made. The open() helper does not fit here,
    // as it expects a pending check and a recorded command 0.
    InstallMenu::setServices({});
    auto* page = new InstallMenu(nullptr);
    manager->addProduct(page);
    page->open(false, true);
    for (int i = 0; i < 20 && !page->built(); ++i) frame();
    EXPECT_TRUE(page->built());
    EXPECT_EQ(page->state(), InstallMenu::kError);
    // The same message as for a status code of 0, so a missing service is shown as installing not
    // being possible.
    EXPECT_EQ(page->messageIndex(), 2);
}

// The page waits for its picture set, then shows it and builds its rows of copies of the
// set's parts; the set's own parts of those ids hide.
TEST_F(InstallMenuTest, ThePageWaitsForItsPictureSetAndBuildsOfCopiesOfItsParts) {
    gui::test::grw::Resource set;
    set.components.push_back(gui::test::guiNode(1, 1694, -1));
    set.components.push_back(gui::test::guiNode(1, 1683, -1));
    set.components.push_back(gui::test::pictureSetLabel(1685, 1683));
    gui::test::installPictureSet(set);
    // Holds the picture load until running is set to false, so the test decides when the pictures
    // arrive.
    gui::test::HeldShopLoader shop;
    // Created before the page, because the page requests its pictures while it is being made,
    // before it is opened.
    GuiLoadManager* loads = GuiLoadManager::createInstance(&shop);
    status(1000000000, 1000, 2000);
    auto* page = new InstallMenu(nullptr);
    manager->addProduct(page);
    ShopBgInfo* background = page->background();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->flags & kObjectHidden);
    ASSERT_NE(background->getRequest(), nullptr);
    EXPECT_EQ(background->getRequest()->argument, InstallMenu::kPictureSet);
    page->open(false, true);
    // Ends the status check alone. The page needs both the status and the pictures, in whichever
    // order they come.
    loader.pending.clear();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(page->built()) << "the status is in, the pictures are not";
    shop.running = false;
    for (int i = 0; i < 5 && !page->built(); ++i) frame();
    ASSERT_TRUE(page->built());
    EXPECT_FALSE(background->flags & kObjectHidden) << "shown with the page";
    ASSERT_NE(background->findPart(1683), nullptr);
    EXPECT_TRUE(background->findPart(1683)->flags & kObjectHidden) << "its own part hides";
    std::int32_t copies = 0;
    // Walks the direct children of the root and counts the copies of part 1683. Each must bring
    // its label 1685 along, as a copy without it would have nowhere to show its text.
    for (GuiActionObject* c = page->getRoot()->getFirstChild(); c; c = c->getNextSibling())
        if (c->partsId == 1683) {
            ++copies;
            EXPECT_NE(GuiActionObject::findById(c, 1685), nullptr);
        }
    // Three choices with a title and a text each make 6. More are allowed, since the page may use
    // the part elsewhere.
    EXPECT_GE(copies, 6) << "the titles and texts of the three choices";
    manager->destroyProduct(page->getId(), true);
    frame();
    // The updates let the load manager drop the request of the destroyed page. The list must be
    // empty before the instance goes, and that happens while the local loader it was given still
    // exists.
    for (int i = 0; i < 3; ++i) loads->update();
    EXPECT_EQ(loads->listCount(kListA), 0);
    GuiLoadManager::destroyInstance();
}

}  // namespace
}  // namespace vireo::gui::tarka::field
