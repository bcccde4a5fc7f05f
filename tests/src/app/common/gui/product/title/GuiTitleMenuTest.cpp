// The title menu over a started GUI whose title package comes from the GUI resource writer:
// the tree it builds by language and area, page 1 laid out by the save files and the
// downloaded information (and again when the save scan reports), the cursor's wrap, the pad's
// sounds, the difficulty question through "#TitleConfirm" with the stored difficulty, the
// gates (the store starting, the deactivated menu's frozen time) and the question that
// vanishes.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseInformation.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/io/Hid.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../GuiScreenFixture.h"
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"
#include "../../TitlePartsFixture.h"

namespace vireo::gui::test {
namespace {

// Keeps started and stopped sounds in two lists, because the closing test checks a stop while the
// others check plays.
class Sounds : public GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName& name, float) override { stopped.push_back(name.c_str()); }
    std::vector<std::string> played, stopped;
};

// The menu's queries read these two globals at each call, so a test can change the save files or
// the store's state while the menu is open.
std::int32_t gSaveFiles = 0;
bool gStarting = false;

class GuiTitleMenuTest : public GuiPackageTest {
protected:
    // No manager is made here. Each test calls start itself, after it has set the region, the save
    // files or the information that the menu reads while it is built.
    void SetUp() override {
        GuiPackageTest::SetUp();
        setRegion(0, 0);
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(createProductIds());
        db::DatabaseConfig::createInstance();
        setGuiSoundPort(&sounds);
        hub.pads[0] = &pad;
        io::setHid(&hub);
        savedConfirm = io::confirmButtonMask;
        savedCancel = io::cancelButtonMask;
        io::confirmButtonMask = 0x20;
        io::cancelButtonMask = 0x80;
        gSaveFiles = 0;
        gStarting = false;
        GuiTitleMenu::Queries queries;
        queries.saveFileCount = [] { return gSaveFiles; };
        queries.storeStartingUp = [] { return gStarting; };
        GuiTitleMenu::setQueries(queries);
    }
    void TearDown() override {
        GuiTitleMenu::setQueries(GuiTitleMenu::Queries{});
        db::testing::setDownloadedInformation(nullptr, 0);
        api::unloadTextResource(FixedName::fromText("texts"));
        io::confirmButtonMask = savedConfirm;
        io::cancelButtonMask = savedCancel;
        io::setHid(nullptr);
        hub.pads[0] = nullptr;
        setGuiSoundPort(nullptr);
        // The manager goes while the configuration and the product ids still exist, and after the
        // sound port is unset, so sounds from its destruction are not recorded. Tests that deleted
        // their own manager leave null here, which delete accepts.
        delete manager;
        setGuiManager(nullptr);
        db::DatabaseConfig::destroyInstance();
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    // Resets first so nothing of an earlier case remains, then marks the settings ready once both
    // values are in place.
    static void setRegion(std::int32_t language, std::int32_t area) {
        main::testing::resetRegionSettings();
        main::setLanguage(language);
        main::setArea(area);
        main::markRegionSettingsReady();
    }
    // The GUI with the title package's resources taken in.
    void start(const std::vector<std::uint8_t>& parts = titleParts()) {
        // The packages are put in place before the manager is made and initialised, so its
        // resource requests find them.
        packages()["title0"] = titlePackage(parts);
        packages()["system"] = package({{"gr103", systemWindowBytes()}});
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        // The reload takes effect over the following frame, and only then is the title provider
        // looked up. A failed ASSERT leaves this helper but not the calling test.
        api::reloadTitleResources();
        frame();
        ASSERT_NE(manager->getProvider(GuiManager::kTitlePartsSlot), nullptr);
    }
    void texts(const std::vector<std::pair<std::string, std::string>>& entries) {
        // The table is a member, so its bytes outlive this call and last until after TearDown has
        // unloaded the text resource.
        table = plainTable(entries);
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("texts"), table.data(), table.size()), 0);
    }
    // A frame as the game runs it: the focus screen's input, then the update.
    void frame(float seconds = 0.016f) {
        manager->handleInput();
        manager->update(seconds);
    }
    // Decide and cancel travel in the pressed field and cursor moves in the repeated one, as the
    // helpers below show. Both are cleared between input and update, so the next frame does not
    // see the press again.
    void press(std::uint32_t pressed, std::uint32_t moves = 0) {
        pad.pressed = pressed;
        pad.repeated = moves;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        manager->update(0.016f);
    }
    void decide() { press(0x20); }
    void cancel() { press(0x80); }
    void down() { press(0, io::pad::kLeftButtonDown); }
    void up() { press(0, io::pad::kLeftButtonUp); }
    // Opened through the facade and run until it is active; the sounds so far forgotten.
    GuiTitleMenu* open() {
        id = api::openTitleMenu();
        EXPECT_GE(id, 0);
        // Twenty frames of 0.016 s give the opening 0.32 s to finish before the menu is looked up
        // and checked.
        for (int i = 0; i < 20; ++i) frame();
        auto* m = dynamic_cast<GuiTitleMenu*>(manager->findProduct(id, true));
        EXPECT_NE(m, nullptr);
        // The expectation above does not stop the function, so this guard keeps a missing menu
        // from being dereferenced; the caller's ASSERT then ends the test.
        if (m) {
            EXPECT_TRUE(m->isActive());
        }
        sounds.played.clear();
        sounds.stopped.clear();
        return m;
    }
    // Looked up by name on each call, so the result turns null as soon as the question is gone and
    // no stale pointer is kept.
    GuiMessageWindow* question() {
        return dynamic_cast<GuiMessageWindow*>(manager->findProductByName(GuiTitleMenu::kConfirmName, true));
    }
    // The question's answer: the cursor on the choice, then its decide.
    void answer(std::int32_t choice) {
        GuiMessageWindow* window = question();
        ASSERT_NE(window, nullptr);
        // Sets the choice on the window directly instead of going through the pad. The frame
        // afterwards lets the menu pick up the answer.
        window->setCursorIndex(choice);
        window->decide();
        frame();
    }
    // Page 1's visible items with their y offsets.
    static std::vector<std::pair<std::int32_t, float>> visible(GuiTitleMenu* m, std::int32_t page) {
        // Pairs keep the item's own index, so a hidden item shows as a gap: {0, 0} and {2, 26}
        // mean that item 1 is hidden and item 2 has moved up.
        std::vector<std::pair<std::int32_t, float>> out;
        // Eight is more than the pages hold; an index without an item gives null and is passed
        // over.
        for (std::int32_t i = 0; i < 8; ++i)
            if (GuiActionObject* item = m->pageItem(page, i); item && !(item->flags & kObjectHidden))
                out.emplace_back(i, item->position.y);
        return out;
    }
    // Expected sounds are given by type number and turned into names by the manager itself, so the
    // tests do not repeat its names.
    std::string sound(std::int32_t type) { return GuiManager::soundName(type); }

    GuiManager* manager = nullptr;
    Sounds sounds;
    io::PadState pad;
    io::Hid hub;
    std::uint32_t savedConfirm = 0, savedCancel = 0;
    std::vector<std::uint8_t> table;
    // Holds the information text that is handed over by pointer. As a member it lasts until
    // TearDown has replaced that pointer with null.
    std::vector<char> information;
    std::int32_t id = -1;
};

TEST_F(GuiTitleMenuTest, TheTreeTakesItsPartsAtTheirPlaces) {
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->getName().c_str()), "#titlemenu");
    GuiActionObject* panel = m->rootChild(GuiTitleMenu::kPanelChild);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->partsId, 18);
    // The panel keeps the offset it has in its resource and the menu's own placement of (900, 494)
    // is added to it.
    EXPECT_FLOAT_EQ(panel->position.x, kPanelResourceX + 900.0f);
    EXPECT_FLOAT_EQ(panel->position.y, kPanelResourceY + 494.0f);
    // Both page roots stand at the same point, with different parts.
    for (std::int32_t page : {1, 2}) {
        GuiActionObject* root = m->rootChild(page);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->partsId, page == 1 ? 283 : 585);
        EXPECT_FLOAT_EQ(root->position.x, 470.0f);
        EXPECT_FLOAT_EQ(root->position.y, 478.0f);
    }
    // Page 1 ends with an empty component of its own, never shown.
    GuiActionObject* last = m->pageItem(1, 4);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getNextSibling(), nullptr);
    EXPECT_EQ(last->partsId, -1);
    EXPECT_TRUE(last->flags & kObjectHidden);
    GuiActionObject* notice = m->rootChild(3);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->partsId, 733);
    EXPECT_FLOAT_EQ(notice->position.x, 96.0f);
    EXPECT_FLOAT_EQ(notice->position.y, 640.0f);
    EXPECT_EQ(m->rootChild(4), nullptr) << "no marquee without information";
    EXPECT_EQ(m->page(), 1);
    // Page 2's two items are 30 pixels apart.
    const std::vector<std::pair<std::int32_t, float>> two = visible(m, 2);
    EXPECT_EQ(two, (std::vector<std::pair<std::int32_t, float>>{{0, 0.0f}, {1, 30.0f}}));
}

TEST_F(GuiTitleMenuTest, LanguageAndAreaChooseThePartsAndTheNoticeFallsBack) {
    // These choosers need no menu. Language 7 gives 283 and 585, the same parts that language 0
    // gets in the cases below.
    EXPECT_EQ(GuiTitleMenu::mainPagePart(7), 283);
    EXPECT_EQ(GuiTitleMenu::difficultyPagePart(7), 585);
    EXPECT_EQ(GuiTitleMenu::mainPagePart(9), 542);
    EXPECT_EQ(GuiTitleMenu::noticePart(6), 735);
    struct Case {
        std::int32_t language, area;
        std::vector<std::int32_t> notices;
        std::int32_t mainPage, difficultyPage, notice;  // notice 0: none
    };
    // The notice is tried by area first, then as 735. Area 4 without part 799 ends at 735. Area 2
    // with just 733 lacks both 739 and 735, so it gets none, although 733 is there.
    const Case cases[] = {
        {4, 0, {733, 735, 739, 799}, 327, 643, 733},
        {0, 2, {733, 735, 739, 799}, 283, 585, 739},
        {1, 4, {733, 735, 739}, 284, 628, 735},
        {0, 2, {733}, 283, 585, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + "/" + std::to_string(c.area));
        // The region has to be set before the menu opens, because the parts are chosen while its
        // tree is built. That is why each case starts a GUI of its own.
        setRegion(c.language, c.area);
        start(titleParts(c.notices));
        GuiTitleMenu* m = open();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->rootChild(1)->partsId, c.mainPage);
        EXPECT_EQ(m->rootChild(2)->partsId, c.difficultyPage);
        if (c.notice) {
            ASSERT_NE(m->rootChild(3), nullptr);
            EXPECT_EQ(m->rootChild(3)->partsId, c.notice);
        } else {
            EXPECT_EQ(m->rootChild(3), nullptr) << "both notices missing: none";
        }
        // Deleted and set to null within the loop, since start overwrites the pointer without
        // deleting what it held, and TearDown would delete a stale pointer a second time.
        delete manager;
        manager = nullptr;
        setGuiManager(nullptr);
    }
}

TEST_F(GuiTitleMenuTest, PageOneFollowsTheSaveFilesAndTheInformation) {
    struct Case {
        std::int32_t files;
        bool information;
        std::vector<std::pair<std::int32_t, float>> items;
        std::int32_t cursor;
    };
    // Visible items are 26 pixels apart and a hidden one takes no room. With information but no
    // files, item 3 stands at 52; with files as well, item 1 comes in and pushes it to 78. The
    // cursor starts on item 1 when there are files, otherwise on item 0.
    const Case cases[] = {
        {0, false, {{0, 0.0f}, {2, 26.0f}}, 0},
        {2, true, {{0, 0.0f}, {1, 26.0f}, {2, 52.0f}, {3, 78.0f}}, 1},
        {0, true, {{0, 0.0f}, {2, 26.0f}, {3, 52.0f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.files) + (c.information ? " with information" : ""));
        gSaveFiles = c.files;
        information.assign({'[', 'T', 'I', 'T', 'L', 'E', ']', '\n', 'H', 'i', '\n'});
        // A null pointer stands for no information, whatever size is passed with it.
        db::testing::setDownloadedInformation(c.information ? information.data() : nullptr, std::int32_t(information.size()));
        start();
        GuiTitleMenu* m = open();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(visible(m, 1), c.items);
        EXPECT_EQ(m->cursor(1), c.cursor);
        // The headline's marquee, the root's last child, only with information.
        auto* marquee = dynamic_cast<GuiMarquee*>(m->rootChild(4));
        // The cast gives null both for a missing child and for one of another type, so this one
        // line covers the cases with and without information.
        EXPECT_EQ(marquee != nullptr, c.information);
        if (marquee) {
            EXPECT_EQ(marquee->width, 704);
            EXPECT_EQ(marquee->position.x, 576.0f);
            EXPECT_EQ(marquee->position.y, 620.0f);
            // Looks for the headline inside the text rather than comparing the whole, so anything
            // the marquee puts around it does not matter.
            EXPECT_NE(std::string(marquee->getText()).find("Hi"), std::string::npos);
            EXPECT_EQ(marquee->state, GuiMarquee::kIdle) << "a short headline stands still";
        }
        delete manager;
        manager = nullptr;
        setGuiManager(nullptr);
    }
}

TEST_F(GuiTitleMenuTest, TheSaveScanLaysPageOneOutAgain) {
    gSaveFiles = 1;
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->cursor(1), 1);
    // Status 1 with the files still there changes nothing.
    api::setTitleStorageStatus(1);
    // The status is kept until a frame deals with it, which is why it reads 1 here and 0 after the
    // frame.
    EXPECT_EQ(m->storageStatus(), 1);
    frame();
    EXPECT_EQ(m->storageStatus(), 0);
    EXPECT_EQ(m->cursor(1), 1);
    // The files are gone: Continue is hidden and the cursor moves to New game.
    gSaveFiles = 0;
    // The count has already dropped to 0 at this point, because the frame after the report asks
    // for it again to lay out the page.
    api::setTitleStorageStatus(2);
    frame();
    EXPECT_EQ(visible(m, 1), (std::vector<std::pair<std::int32_t, float>>{{0, 0.0f}, {2, 26.0f}}));
    EXPECT_EQ(m->cursor(1), 0);
    // Action 60 is the one that plays on the item under the cursor; the wrap test relies on the
    // same sign.
    EXPECT_TRUE(m->pageItem(1, 0)->isActionPlaying(60));
    // Moving the cursor because of the scan is no decision, so the result is still 0.
    EXPECT_EQ(m->getResult(), 0);
}

TEST_F(GuiTitleMenuTest, TheCursorWrapsOnBothPagesWithItsSound) {
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    up();
    // With no files and no information, items 0 and 2 are the visible ones, so going up from 0
    // lands on 2 and skips the hidden item 1.
    EXPECT_EQ(m->cursor(1), 2) << "up on the first visible item goes to the last";
    EXPECT_EQ(sounds.played, std::vector<std::string>{sound(47)});
    // The descriptions follow the cursor on page 1.
    GuiActionObject* panel = m->rootChild(GuiTitleMenu::kPanelChild);
    // The panel's third child is the description for item 2, so its index matches the cursor's.
    EXPECT_TRUE(panel->getFirstChild()->getNextSibling()->getNextSibling()->isActionPlaying(60));
    EXPECT_TRUE(m->pageItem(1, 2)->isActionPlaying(60));
    // The item left behind must stop playing the action, or two items would look chosen.
    EXPECT_FALSE(m->pageItem(1, 0)->isActionPlaying(60));
    down();
    EXPECT_EQ(m->cursor(1), 0) << "down on the last goes to the first";
    decide();  // New game
    ASSERT_EQ(m->page(), 2);
    EXPECT_EQ(m->cursor(2), 0);
    up();
    EXPECT_EQ(m->cursor(2), 1);
    down();
    EXPECT_EQ(m->cursor(2), 0);
    cancel();
    EXPECT_EQ(m->page(), 1);
    EXPECT_EQ(sounds.played.back(), sound(3));
    cancel();  // nothing to go back to on page 1
    EXPECT_EQ(sounds.played.back(), sound(3));
    // The count settles what the last entry alone cannot: a second cancel sound would leave the
    // same name at the end of the list.
    EXPECT_EQ(std::count(sounds.played.begin(), sounds.played.end(), sound(3)), 1);
}

// The press that answers No is still down when the menu has the pad back: it must not decide
// the difficulty again and ask at once, or No could never be chosen. Once let go, a decide
// asks again.
TEST_F(GuiTitleMenuTest, TheConfirmThatAnswersNoDoesNotAskAgainUntilItIsLetGo) {
    start();
    // The text is split at the bars into the message and its choices, so choice 0 is Yes and
    // choice 1 is No.
    texts({{"$dif_conf_n", "Normal difficulty?|Yes|No"}});
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    decide();
    // The first decide enters the difficulty page and the second asks about the difficulty under
    // the cursor.
    decide();
    for (int i = 0; i < 5; ++i) frame();
    GuiMessageWindow* window = question();
    ASSERT_NE(window, nullptr);
    window->setCursorIndex(1);
    // The buttons field says the key is held, while pressed says it has just gone down. It stays
    // set through the loop and the twenty frames after it, so the menu gets the pad back with the
    // key still down.
    pad.buttons = 0x20;
    for (int i = 0; i < 4; ++i) {
        pad.pressed = 0x20;  // held over: the same press seen by each pass that reads it
        manager->handleInput();
        manager->update(0.016f);
    }
    pad.pressed = 0;
    for (int i = 0; i < 20; ++i) frame();
    EXPECT_EQ(question(), nullptr) << "asked again by the press that answered";
    EXPECT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmIdle);
    EXPECT_EQ(m->page(), 2);
    // The frame after the release lets the menu see the key up before the next decide comes.
    pad.buttons = 0;
    frame();
    decide();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_NE(question(), nullptr) << "a new press asks again";
}

TEST_F(GuiTitleMenuTest, NewGameAsksTheDifficultyAndStoresIt) {
    start();
    texts({{"$dif_conf_n", "Normal difficulty?|Yes|No"}, {"$dif_conf_e", "Easy difficulty?|Yes|No"}});
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    decide();
    EXPECT_EQ(sounds.played, std::vector<std::string>{sound(48)});
    ASSERT_EQ(m->page(), 2);
    ASSERT_EQ(m->cursor(2), 0);
    // Decide: requested; the next input call: asking; the next update: the question.
    EXPECT_TRUE(m->decide());
    EXPECT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmRequested);
    pad.pressed = 0;
    // Input and update are run apart here because frame() does both, and the asking state between
    // them could not be seen.
    manager->handleInput();
    EXPECT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmAsking);
    frame();
    EXPECT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmWaiting);
    GuiMessageWindow* window = question();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->message(), "Normal difficulty?");
    ASSERT_EQ(window->choiceCount(), 2);
    EXPECT_TRUE(window->flags() & GuiProduct::kFlagKeepsRunning);
    EXPECT_EQ(window->getDrawLayer(), 2u);
    EXPECT_EQ(window->placementX(), 1);
    EXPECT_EQ(window->placementY(), 1);
    // Meanwhile a decide is refused silently and the cursor stays.
    sounds.played.clear();
    // While the question waits, the menu's own decide and cursor calls return false, so a press
    // cannot ask twice or move to another difficulty behind the question.
    EXPECT_FALSE(m->decide());
    EXPECT_FALSE(m->cursorNext());
    EXPECT_EQ(m->cursor(2), 0);
    EXPECT_TRUE(sounds.played.empty());
    // No: back to the idle difficulty page.
    answer(1);
    // No takes back just the question. The page stays on the difficulties and the choice is still
    // pending.
    EXPECT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmIdle);
    EXPECT_EQ(m->page(), 2);
    EXPECT_TRUE(api::isChoicePending(id));
    for (int i = 0; i < 20; ++i) frame();
    // Easy, Yes: the difficulty is stored, the menu decided.
    db::setConfigFlag(12, 0);
    // Flag 12 was cleared just before this, so finding it set at the end proves that answering Yes
    // stored it.
    down();
    ASSERT_EQ(m->cursor(2), 1);
    decide();
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_NE(question(), nullptr);
    EXPECT_STREQ(question()->message(), "Easy difficulty?");
    sounds.played.clear();
    answer(0);
    // Answering Yes plays one sound, number 23, and no separate decide sound.
    EXPECT_EQ(sounds.played, std::vector<std::string>{sound(23)});
    EXPECT_FALSE(api::isChoicePending(id));
    EXPECT_EQ(api::getChoiceResult(id), 0);
    // Easy is kept as flag 12 set with value 1026 at 0. Normal is the reverse, as the next test
    // checks: flag 12 clear and value 1026 at 1.
    EXPECT_TRUE(db::getConfigFlag(12));
    EXPECT_EQ(db::getConfigValue(1026), 0);
    // Decided: the pad no longer reaches the menu.
    EXPECT_EQ(m->getListener(), nullptr);
}

TEST_F(GuiTitleMenuTest, NormalIsStoredAndAReturnFindsTheConfiguredDifficulty) {
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    // Set before the first entry to show that this entry ignores it: the cursor still starts on 0,
    // and the flag counts from the second entry on.
    db::setConfigFlag(12, 1);
    decide();
    EXPECT_EQ(m->cursor(2), 0) << "the first entry starts on Normal";
    cancel();
    decide();
    EXPECT_EQ(m->cursor(2), 1) << "a later entry finds Easy configured";
    db::setConfigFlag(12, 0);
    cancel();
    decide();
    // With the flag cleared, a new entry goes back to index 0, so the setting is read at each
    // later entry and not just once.
    ASSERT_EQ(m->cursor(2), 0);
    // Without texts the question says so and asks in the built-in words.
    reports();
    decide();
    for (int i = 0; i < 3; ++i) frame();
    const std::string said = reports();
    // The report says that texts required in the product version have not been translated.
    EXPECT_NE(said.find("製品版で翻訳必須なものが翻訳されてません。"), std::string::npos) << said;
    ASSERT_NE(question(), nullptr);
    EXPECT_STREQ(question()->message(), "Confirm");
    EXPECT_STREQ(question()->choice(0), "Yes");
    // Choice 0 is the built-in Yes, so the difficulty is stored even when the question had no text
    // of its own.
    answer(0);
    EXPECT_EQ(api::getChoiceResult(id), 0);
    EXPECT_FALSE(db::getConfigFlag(12));
    EXPECT_EQ(db::getConfigValue(1026), 1);
}

TEST_F(GuiTitleMenuTest, AQuestionThatVanishesIsReportedOnceAndAskedAgain) {
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    decide();
    decide();
    // Stops as soon as the question exists. The extra frame after the loop lets it get past its
    // creation before the test destroys it.
    for (int i = 0; i < 3 && !question(); ++i) frame();
    frame();  // the question is live
    GuiMessageWindow* window = question();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmWaiting);
    reports();
    // Destroyed from outside with no answer given, so the menu has to notice by itself that its
    // question no longer exists.
    manager->destroyProduct(window->getId(), true);
    frame();
    EXPECT_EQ(m->difficultyConfirm(), GuiTitleMenu::kConfirmIdle);
    // A second frame after the loss, so the count of 1 shows that the report is not repeated every
    // frame.
    frame();
    EXPECT_EQ(count(reports(), "is gone"), 1);
    // Asked again, answered.
    for (int i = 0; i < 20; ++i) frame();
    // The menu is still on the difficulty page, so a single decide is enough to ask again.
    decide();
    for (int i = 0; i < 3 && !question(); ++i) frame();
    ASSERT_NE(question(), nullptr);
    answer(0);
    EXPECT_FALSE(api::isChoicePending(id));
}

TEST_F(GuiTitleMenuTest, ContinueSettingsAndInformation) {
    gSaveFiles = 3;
    information.assign({'[', 'T', 'I', 'T', 'L', 'E', ']', '\n', 'H', 'i', '\n'});
    db::testing::setDownloadedInformation(information.data(), std::int32_t(information.size()));
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    // Settings opens the main menu on its settings page.
    down();
    // The cursor started on item 1 because there are save files, so one step down reaches Settings
    // at item 2.
    ASSERT_EQ(m->cursor(1), 2);
    decide();
    auto* main = dynamic_cast<GuiMainMenu*>(manager->getMainMenu());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->mode(), 2);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(api::getTitleMenuState(id), 1) << "the main menu took the focus";
    // Closing the main menu gives the focus back, which the title menu needs for the steps below.
    main->close(true);
    for (int i = 0; i < 5; ++i) frame();
    // Information with the information gone: the beep, nothing opens.
    m->cursorNext();
    ASSERT_EQ(m->cursor(1), 3);
    // The information is withdrawn after the page was laid out, so item 3 is still there to
    // choose. Decide therefore has to check again and refuse, instead of relying on the layout.
    db::testing::setDownloadedInformation(nullptr, 0);
    sounds.played.clear();
    EXPECT_FALSE(m->decide());
    EXPECT_EQ(sounds.played, std::vector<std::string>{sound(26)});
    // Continue decides with result 1.
    m->cursorPrevious();
    m->cursorPrevious();
    // Two steps back from item 3 pass item 2 and stop on item 1.
    ASSERT_EQ(m->cursor(1), 1);
    EXPECT_TRUE(api::isChoicePending(id));
    EXPECT_TRUE(m->decide());
    EXPECT_FALSE(api::isChoicePending(id));
    EXPECT_EQ(api::getChoiceResult(id), 1);
}

TEST_F(GuiTitleMenuTest, GatesTheStoreStartingAndTheDeactivatedMenu) {
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    // Without this gate the decide below would enter page 2 and the move would go to item 2, so
    // the unchanged page and cursor show that both were held back.
    gStarting = true;
    decide();
    down();
    EXPECT_EQ(m->page(), 1);
    EXPECT_EQ(m->cursor(1), 0);
    EXPECT_TRUE(sounds.played.empty());
    gStarting = false;
    // Deactivated by a screen that takes the focus, the menu's time stands (the loop the
    // active menu plays).
    GuiActionObject* item = m->pageItem(1, 0);
    ASSERT_TRUE(item->isActionPlaying(2));
    auto* other = new TestScreen("#other", 0, 0.0f, 0.0f);
    manager->addProduct(other);
    frame();
    other->open(false, true);
    frame();
    EXPECT_EQ(api::getTitleMenuState(id), 1);
    const float before = item->getActionTime(2);
    // Half a second passes in five frames. The action's time must be exactly what it was, as a
    // deactivated menu is not advanced.
    for (int i = 0; i < 5; ++i) frame(0.1f);
    EXPECT_FLOAT_EQ(item->getActionTime(2), before);
    other->close(true);
    frame();
    // The frame before this one returns the focus; this longer one then moves the loop on, so its
    // time grows past the kept value.
    frame(0.1f);
    EXPECT_EQ(api::getTitleMenuState(id), 0);
    EXPECT_GT(item->getActionTime(2), before);
}

TEST_F(GuiTitleMenuTest, ClosingEndsTheSpecialScreenAndTheLogoSound) {
    start();
    GuiTitleMenu* m = open();
    ASSERT_NE(m, nullptr);
    // The menu finds this screen by its name, so a plain test screen can stand in its place.
    auto* special = new TestScreen("#TitleSp", 0, 0.0f, 0.0f);
    manager->addProduct(special);
    frame();
    api::closeProduct(id, false);
    // Checked before any further frame: the special screen is already closing when the call on the
    // menu returns. The flag below makes it destroy itself afterwards, as nobody else removes it.
    EXPECT_EQ(special->stateByte(), GuiProduct::kClosing);
    EXPECT_TRUE(special->flags() & GuiProduct::kFlagAutoDestroy);
    EXPECT_EQ(sounds.stopped, std::vector<std::string>{sound(24)});
    // Four seconds in eight long frames are enough for both closings to end and both products to
    // be removed.
    for (int i = 0; i < 8; ++i) frame(0.5f);
    EXPECT_EQ(manager->findProductByName("#TitleSp", true), nullptr);
    EXPECT_EQ(manager->findProduct(id, true), nullptr) << "the menu destroys itself once closed";
}

}  // namespace
}  // namespace vireo::gui::test
