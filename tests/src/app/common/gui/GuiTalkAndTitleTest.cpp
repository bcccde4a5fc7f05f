// The talk log, the dramatic text, the tips windows, the title screens and the credit roll on
// a started GUI, with the menu sounds recorded.
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/message/GuiAutoTalkLog.h>
#include <app/common/gui/product/message/GuiDramaticText.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/gui/product/tips/GuiTitleDisplay.h>
#include <app/common/gui/product/title/GuiCreditRoll.h>
#include <app/common/gui/product/title/GuiTitleLogo.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/gui/product/title/GuiTitleMovieViewMenu.h>
#include <app/common/io/Hid.h>
#include <app/common/main/RegionSettings.h>

#include <cstring>
#include <string>
#include <vector>

#include "GuiScreenFixture.h"

namespace vireo::gui::test {
namespace {

// Records the names of started sounds in order, copied into strings so they outlive the call.
// Stops are not recorded, so the expected lists hold starts only.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

// Adds a sound recorder, a fixed language and known talk log flags to the started GUI. The flags,
// the region settings and the sound port outlive a single test, so SetUp sets them and TearDown
// puts them back.
class GuiTalkAndTitleTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        // The tips windows lay their pages out in the current language.
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
        setGuiSoundPort(&sounds);
        GuiAutoTalkLog::autoHide = GuiAutoTalkLog::lockWord = 0;
    }
    void TearDown() override {
        // Detached before the base TearDown deletes the manager, because sounds is a member of
        // this fixture and screens destroyed later must not reach it.
        setGuiSoundPort(nullptr);
        main::testing::resetRegionSettings();
        GuiAutoTalkLog::autoHide = 1;
        GuiAutoTalkLog::lockWord = 0;
        GuiScreenTest::TearDown();
    }
    // Collects live screens of type T, subclasses included. A screen made since the last update is
    // still pending and not in the list, so tests run frame() first.
    template <class T>
    std::vector<T*> screens() {
        std::vector<T*> out;
        for (GuiProduct* p : live())
            if (auto* t = dynamic_cast<T*>(p)) out.push_back(t);
        return out;
    }
    // Frames until the screen reaches the state, at most 60.
    void runUntil(GuiProduct* screen, std::uint8_t state) {
        // Gives up silently after 60 frames of 0.016 s, about 0.96 s, so a caller that depends on
        // the state has to check it afterwards.
        for (int i = 0; i < 60 && screen->stateByte() != state; ++i) frame();
    }
    // Returns the id of the new text, or -1 when no line was added. With the default empty pattern
    // the line shows the text as given.
    std::int32_t say(const char* text, const char* pattern = "") {
        return manager->addAutoTalkLog(FixedName::fromText("nobody"), text, FixedName::fromText(pattern));
    }
    Sounds sounds;
};

// Follows two lines into one log. Each line gets its own id from the pool that also numbers
// screens, so destroyProduct() takes a text id as well and must end the text without touching the
// log that holds it.
TEST_F(GuiTalkAndTitleTest, TalkLinesGoIntoOneLogAndTheirIdsEndThem) {
    EXPECT_EQ(say("$_dummy"), -1);
    EXPECT_EQ(say(""), -1);
    EXPECT_EQ(manager->getAutoTalkLog(), nullptr) << "no line, no log";
    // The result is dropped on purpose: reports made so far must stay out of the count below.
    reports();

    const std::int32_t first = say("Good morning");
    EXPECT_EQ(count(reports(), "[GUI] addAutoTalkLog(Good morning)\n"), 1);
    const std::int32_t second = say("Off we go");
    // The manager knows the log before any frame has run, while the list of live screens holds it
    // only after the next one.
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    ASSERT_GE(first, 0);
    EXPECT_NE(first, second);
    EXPECT_NE(first, log->getId());
    EXPECT_TRUE(isProductIdLive(first)) << "lines draw from the screen id pool";
    frame();
    EXPECT_EQ(screens<GuiAutoTalkLog>().size(), 1u);
    EXPECT_TRUE(log->isActive() || log->stateByte() == GuiProduct::kOpening);
    ASSERT_EQ(log->lines().size(), 2u);
    EXPECT_STREQ(log->lines()[1].text.get(), "Off we go");

    // Destroying a text's id ends the text, never a screen; its line stays until purged.
    manager->destroyProduct(first, true);
    EXPECT_FALSE(isProductIdLive(first));
    ASSERT_EQ(log->lines().size(), 2u);
    // An ended text keeps its line but loses its id: the line count stays 2, textId turns to -1
    // and activeIds() lists the second text alone.
    EXPECT_EQ(log->lines()[0].textId, -1);
    EXPECT_EQ(log->lines()[1].textId, second);
    EXPECT_EQ(log->activeIds(), std::vector<std::int32_t>{second});
    EXPECT_EQ(screens<GuiAutoTalkLog>().size(), 1u);

    // A pattern of 16 bytes without NUL is read within them.
    const char full[16] = {'T', 'h', 'e', 'y', ' ', 's', 'a', 'y', ' ', 'h', 'e', 'l', 'l', 'o', ' ', '!'};
    FixedName pattern;
    std::memcpy(pattern.chars, full, 16);
    // The 16 characters fill the name completely. This pattern has no place for the message, so
    // the stored line is the pattern's own text and "Off we go" does not appear in it.
    manager->addAutoTalkLog(FixedName::fromText("nobody"), "Off we go", pattern);
    EXPECT_STREQ(log->lines().back().text.get(), "They say hello !");
}

// Twenty lines are added without a frame between them, so the oldest texts are ended by the adding
// calls themselves. Indices 16 to 19 stay active and 0 to 15 are freed.
TEST_F(GuiTalkAndTitleTest, ALongTalkKeepsFourActiveTextsAndFreesTheRest) {
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 20; ++i) ids.push_back(say("line"));
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->activeIds(), std::vector<std::int32_t>(ids.begin() + 16, ids.end()));
    // This also needs freed ids not to be handed out again within the run, since a reused one
    // would read as live.
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(isProductIdLive(ids[i])) << i;
    EXPECT_TRUE(isProductIdLive(ids[19]));
}

// Takes the log through three reopenings: by showAutoTalkLog() with a text still active, by a new
// line, and by showAutoTalkLog() with all texts ended, where the log is dropped instead of opened.
TEST_F(GuiTalkAndTitleTest, AShownLogComesBackWhileItsTextsLast) {
    const std::int32_t before = say("before");
    frame();
    GuiAutoTalkLog* log = manager->getAutoTalkLog();
    ASSERT_NE(log, nullptr);
    reports();
    manager->hideAutoTalkLog(true);
    EXPECT_EQ(count(reports(), "[GUI] hideAutoTalkLog(1)\n"), 1);
    runUntil(log, GuiProduct::kClosed);
    // Checked because runUntil() can stop short, and a log still closing would make the reopening
    // below prove nothing.
    ASSERT_EQ(log->stateByte(), GuiProduct::kClosed);
    manager->showAutoTalkLog(0);
    EXPECT_EQ(count(reports(), "[GUI] showAutoTalkLog(0)\n"), 1);
    ASSERT_EQ(manager->getAutoTalkLog(), log) << "an active text keeps it";
    EXPECT_EQ(log->stateByte(), GuiProduct::kOpening);

    // A new text reopens a hidden log by itself.
    manager->hideAutoTalkLog(true);
    runUntil(log, GuiProduct::kClosed);
    const std::int32_t later = say("while hidden");
    EXPECT_EQ(log->stateByte(), GuiProduct::kOpening);

    // Closed with every text ended long ago (no field clock: the stamps are behind it): shown
    // again it goes.
    manager->destroyProduct(before, true);
    manager->destroyProduct(later, true);
    manager->hideAutoTalkLog(true);
    runUntil(log, GuiProduct::kClosed);
    manager->showAutoTalkLog(1);
    // The manager forgets the log inside the call, but the screen itself leaves the live list only
    // with the next frame.
    EXPECT_EQ(manager->getAutoTalkLog(), nullptr);
    frame();
    EXPECT_TRUE(screens<GuiAutoTalkLog>().empty());
    EXPECT_FALSE(isProductIdLive(later));
    manager->showAutoTalkLog(1);  // no log: nothing
    EXPECT_EQ(manager->getAutoTalkLog(), nullptr);
}

// hideAutoTalkLog() also hides the dramatic text unless that is locked. The lock covers the
// dramatic text alone, so the log begins to close either way.
TEST_F(GuiTalkAndTitleTest, ThePauseMenusLockKeepsTheDramaticTextUp) {
    say("talk");
    EXPECT_EQ(manager->addDramaticText("The storm breaks", 7), -1);
    // A second text while one is up makes no second screen and does not change the speed, which
    // stays 7 and not 9. The result is -1 for both calls, even for the one that made the screen.
    EXPECT_EQ(manager->addDramaticText("$dram_line_longer_than_16", 9), -1);
    frame();
    std::vector<GuiDramaticText*> dramatic = screens<GuiDramaticText>();
    ASSERT_EQ(dramatic.size(), 1u) << "one #dramatic";
    EXPECT_EQ(std::string(dramatic[0]->getName().c_str()), "#dramatic");
    EXPECT_FLOAT_EQ(dramatic[0]->speed(), 7.0f) << "the speed of its making";
    EXPECT_NE(dramatic[0]->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    EXPECT_TRUE(manager->isDramaticTextShown());

    manager->lockDramaticText();
    reports();
    manager->hideAutoTalkLog(false);
    EXPECT_EQ(count(reports(), "[GUI] ignore hideDramaticText(): lock=1\n"), 1);
    EXPECT_EQ(manager->getAutoTalkLog()->stateByte(), GuiProduct::kClosing);
    EXPECT_NE(dramatic[0]->stateByte(), GuiProduct::kClosing);
    manager->unlockDramaticText();
    manager->hideAutoTalkLog(false);
    EXPECT_EQ(dramatic[0]->stateByte(), GuiProduct::kClosing);
    // Asks the manager rather than dramatic[0], because the screen deletes itself once closed and
    // the saved pointer is then dangling.
    for (int i = 0; i < 60 && manager->isDramaticTextShown(); ++i) frame();
    EXPECT_FALSE(manager->isDramaticTextShown()) << "auto-destroyed once closed";
}

// Covers three ways to end the talk: clearing it, setting the lock flag, and destroying all
// screens. After the first and the last the manager returns no log at once, with no frame needed.
TEST_F(GuiTalkAndTitleTest, ClearingEndsTheLogAndTheDramaticText) {
    say("talk");
    manager->addDramaticText("$dram", 0);
    frame();
    // A speed of 0 would stand it still for ever, its fade out too: it runs at 1.
    ASSERT_EQ(screens<GuiDramaticText>().size(), 1u);
    EXPECT_FLOAT_EQ(screens<GuiDramaticText>()[0]->speed(), 1.0f);
    reports();
    api::clearAutoTalkLog(false);
    EXPECT_EQ(count(reports(), "[GUI] clearAutoTalkLog()\n"), 1);
    // 90 frames of 0.016 s make 1.44 s. The 60 frames used elsewhere are only 0.96 s, too short
    // for a fade of one second.
    EXPECT_EQ(manager->getAutoTalkLog(), nullptr);
    // The dramatic text fades out over a second.
    for (int i = 0; i < 90 && !live().empty(); ++i) frame();
    EXPECT_TRUE(screens<GuiAutoTalkLog>().empty());
    EXPECT_TRUE(screens<GuiDramaticText>().empty());

    // The flags are the logs' shared words; a set lock closes the log at once.
    say("again");
    frame();
    api::setAutoTalkAutoHide(1);
    EXPECT_EQ(api::getAutoTalkAutoHide(), 1);
    reports();
    manager->setAutoTalkLockFlag(1);
    EXPECT_EQ(count(reports(), "[GUI] setAutoTalkLockFlag(1)\n"), 1);
    EXPECT_EQ(GuiAutoTalkLog::lockWord, 1);
    // A single frame is enough to reach kClosed, so the lock skips the closing action that
    // hideAutoTalkLog() would play.
    frame();
    EXPECT_EQ(manager->getAutoTalkLog()->stateByte(), GuiProduct::kClosed) << "closed immediately";
    api::setAutoTalkAutoHide(0);

    // Every screen going at once forgets the log.
    manager->destroyAllScreens();
    EXPECT_EQ(manager->getAutoTalkLog(), nullptr);
}

// The tips name selects the class: "_sns_rule" makes a rule window, "tips_battle01" a plain one.
// Both screens are named "#TipsWin", so the test finds them by id.
TEST_F(GuiTalkAndTitleTest, TipsWindowsAndTheRuleFlag) {
    const std::int32_t tips = manager->createTipsWindow("tips_battle01");
    const std::int32_t rule = manager->createTipsWindow("_sns_rule");
    ASSERT_GE(tips, 0);
    ASSERT_GE(rule, 0);
    // ruleConfirmed is one static flag for all rule windows. Building a window resets it, so an
    // answer has to be read before the next rule window is made.
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 0) << "0 once a rule window is built";
    frame();
    auto* t = dynamic_cast<GuiTipsWindow*>(manager->findProduct(tips, true));
    auto* r = dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(rule, true));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(dynamic_cast<GuiSnsRuleWindow*>(t), nullptr);
    EXPECT_EQ(std::string(t->getName().c_str()), "#TipsWin");
    EXPECT_EQ(std::string(r->getName().c_str()), "#TipsWin");
    EXPECT_EQ(std::string(t->tipsName().c_str()), "tips_battle01");
    EXPECT_EQ(r->value(), 1);
    EXPECT_EQ(t->stateByte(), GuiProduct::kConstructed) << "not opened";

    // A cancelled rule window leaves the flag; one whose text is read at once (a single line)
    // sets it on decide.
    r->open(true, true);
    frame();
    EXPECT_TRUE(r->endReached());
    r->onCancel();
    runUntil(r, GuiProduct::kClosed);
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 0);
    const std::int32_t again = manager->createTipsWindow("_sns_rule");
    frame();
    auto* r2 = dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(again, true));
    ASSERT_NE(r2, nullptr);
    r2->open(true, true);
    frame();
    // The flag is set within onDecide(), before the window has finished closing.
    r2->onDecide();
    EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, 1);
    EXPECT_EQ(isSnsRuleAccepted(), 1);
    runUntil(r2, GuiProduct::kClosed);
    // Each rule window opens with sound 82 and closes with 83.
    const std::string opened = GuiManager::soundName(82), closed = GuiManager::soundName(83);
    // The plain tips window was never opened, so it adds no sound, and the two rule windows give
    // one pair each.
    EXPECT_EQ(sounds.played, (std::vector<std::string>{opened, closed, opened, closed}));
}

// Drives the same two answers through the pad: handleInput() passes the button to the focus
// screen, which the manager picks once the window is open.
TEST_F(GuiTalkAndTitleTest, ThePadConfirmsOrCancelsTheFocusTipsWindow) {
    io::PadState pad;
    io::Hid hub;
    // The hub gets a pad that lives on the stack, so the pointer has to be taken out again before
    // the hub is destroyed.
    hub.pads[0] = &pad;
    io::setHid(&hub);
    // The masks are globals read by the input code, so they are saved here and restored at the end
    // for the other tests.
    const std::uint32_t savedConfirm = io::confirmButtonMask, savedCancel = io::cancelButtonMask;
    io::confirmButtonMask = 0x20;
    io::cancelButtonMask = 0x80;
    // Buttons are set for one handleInput() call only, so the frame that follows sees no press and
    // nothing is answered twice.
    auto press = [&](std::uint32_t buttons) {
        pad.pressed = buttons;
        manager->handleInput();
        pad.pressed = 0;
        frame();
    };
    struct Case {
        std::uint32_t button;
        std::int32_t rule;
    };
    // Cancel (0x80) must leave the flag at 0 and confirm (0x20) must set it to 1. Each turn builds
    // a new window, which resets the flag, so no result carries over.
    for (const Case c : {Case{0x80, 0}, Case{0x20, 1}}) {
        const std::int32_t id = manager->createTipsWindow("_sns_rule");
        frame();
        auto* rule = dynamic_cast<GuiSnsRuleWindow*>(manager->findProduct(id, true));
        ASSERT_NE(rule, nullptr);
        rule->open(true, true);
        runUntil(rule, GuiProduct::kActive);
        frame();
        ASSERT_EQ(manager->getFocusProduct(), rule);
        // 0x01 shares no bit with 0x20 or 0x80, so the window has to stay active.
        press(0x01);  // neither button
        EXPECT_TRUE(rule->isActive());
        press(c.button);
        runUntil(rule, GuiProduct::kClosed);
        EXPECT_EQ(rule->stateByte(), GuiProduct::kClosed) << c.button;
        EXPECT_EQ(GuiSnsRuleWindow::ruleConfirmed, c.rule) << c.button;
        // Removed so that the closed window is gone when the next case looks for the focus.
        manager->destroyProduct(id, true);
    }
    io::confirmButtonMask = savedConfirm;
    io::cancelButtonMask = savedCancel;
    io::setHid(nullptr);
    hub.pads[0] = nullptr;  // the hub deletes the pads it holds
}

// Checks where each title screen gets its resources. Without loaded title parts the logo uses the
// provider in kTitleResourceSlot, while the menu takes whatever kTitlePartsSlot holds.
TEST_F(GuiTalkAndTitleTest, TitleScreensTakeTheirNamesAndResources) {
    const std::int32_t menu = manager->openTitleMenu();
    const std::int32_t logo = manager->openTitleLogo(3);
    const std::int32_t movies = manager->createMovieViewMenu();
    frame();
    auto* m = dynamic_cast<GuiTitleMenu*>(manager->findProduct(menu, true));
    auto* l = dynamic_cast<GuiTitleLogo*>(manager->findProduct(logo, true));
    auto* v = dynamic_cast<GuiTitleMovieViewMenu*>(manager->findProduct(movies, true));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(l->getName().c_str()), "#titlelogo");
    EXPECT_EQ(l->argument(), 3);
    EXPECT_EQ(l->getProvider(), manager->getProvider(GuiManager::kTitleResourceSlot))
        << "no title parts loaded";
    EXPECT_EQ(m->getProvider(), manager->getProvider(GuiManager::kTitlePartsSlot));
    EXPECT_EQ(std::string(v->getName().c_str()), "#TitleMovieView");
    EXPECT_TRUE(manager->hasMadeTitleViewer());
    // Unlike an unopened tips window, which stays in kConstructed, this screen is already in
    // kClosed after its first frame.
    EXPECT_EQ(v->stateByte(), GuiProduct::kClosed) << "built closed, not opened";
}

// While a title display exists, even a pending one, a further request returns its id and changes
// nothing in it.
TEST_F(GuiTalkAndTitleTest, OneTitleDisplayAtATime) {
    EXPECT_FALSE(manager->isTitleDisplayShown());
    const std::int32_t id = manager->showTutorialTitleDisplay(1, 2, 3);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(manager->isTitleDisplayShown()) << "found while pending";
    EXPECT_EQ(manager->showTitleDisplay(10, 20, "gr103", 4, 5, 6), id);
    frame();
    std::vector<GuiTitleDisplay*> shown = screens<GuiTitleDisplay>();
    ASSERT_EQ(shown.size(), 1u);
    GuiTitleDisplay* d = shown[0];
    EXPECT_EQ(std::string(d->getName().c_str()), "TitleDisplay");
    // The value comes from the first call (1, 2, 3). The second call's 4, 5, 6, its position 10,
    // 20 and its "gr103" were all ignored, as the checks below confirm.
    EXPECT_EQ(d->displayTime(), 3);
    EXPECT_FLOAT_EQ(d->getRoot()->position.x, 355.0f);
    EXPECT_FLOAT_EQ(d->getRoot()->position.y, 300.0f);
    EXPECT_FLOAT_EQ(d->getRoot()->position.w, 1.0f);
    EXPECT_EQ(d->getProvider(), manager->getProvider(29)) << "gr_tutorial";
    // One sound for two requests: the ignored one is silent.
    EXPECT_EQ(sounds.played, std::vector<std::string>{GuiManager::soundName(20)});

    // Gone, a new one is made.
    manager->destroyProduct(id, true);
    // No frame has run since the destroy, so a display that is on its way out no longer counts as
    // the existing one.
    const std::int32_t next = manager->showTitleDisplay(10, 20, "gr103", 4, 5, 6);
    EXPECT_NE(next, id);
    EXPECT_EQ(manager->getTitleDisplayId(), next);
}

// Both requests come before the first frame, so the second has to find the roll while it is still
// pending.
TEST_F(GuiTalkAndTitleTest, OneCreditRoll) {
    manager->showCreditRoll();
    manager->showCreditRoll();
    frame();
    std::vector<GuiCreditRoll*> rolls = screens<GuiCreditRoll>();
    ASSERT_EQ(rolls.size(), 1u);
    EXPECT_EQ(std::string(rolls[0]->getName().c_str()), "#CreditRoll");
    EXPECT_TRUE(api::isCreditRollPresent()) << "the query looks for the roll's own name";
    EXPECT_NE(rolls[0]->stateByte(), GuiProduct::kConstructed) << "opened";
    manager->closeCreditRoll();
    // The state changes inside closeCreditRoll(), without waiting for a frame.
    EXPECT_EQ(rolls[0]->stateByte(), GuiProduct::kClosing);
}

}  // namespace
}  // namespace vireo::gui::test
