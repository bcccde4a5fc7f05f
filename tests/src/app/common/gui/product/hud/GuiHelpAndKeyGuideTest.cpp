// The help window and the key guide over a started GUI whose font comes from the font writer
// (a single-byte advance of 10), whose "gr_btlparts01" holds a written help bar and whose
// texts come from a written text table: where help texts go, the window's hide timer on the
// manual clock, its title and width layout and its marquee, and the key guide's mode table,
// lines, layers and the social-network switches.
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/component/GuiMarquee.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <writers/GuiFontWriter.h>
#include <writers/GuiResourceWriter.h>

#include <cstring>
#include <string>
#include <vector>

#include "../../GuiPackageFixture.h"
#include "KvqWriter.h"
#include "../../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

// The help bar 60: the title decorations 61 and 71 at x 0 and 200, the text field 67 at 100,
// and the title holder 66 with its label 795.
std::vector<std::uint8_t> helpBar() {
    gr::Resource r;
    auto node = [](std::uint32_t type, std::int32_t id, std::int32_t parent, float x) {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        c.position[0] = x;
        return c;
    };
    r.components.push_back(node(1, 60, -1, 0.0f));
    r.components.push_back(node(1, 61, 60, 0.0f));
    r.components.push_back(node(1, 67, 60, 100.0f));
    r.components.push_back(node(1, 71, 60, 200.0f));
    r.components.push_back(node(1, 66, 60, 20.0f));
    gr::Component title = node(5, 795, 66, 0.0f);
    gr::TextStyle style;
    style.boxWidth = 120;
    style.boxHeight = 24;
    title.tail = gr::textStyle(style);
    r.components.push_back(title);
    return gr::writeResource(r).bytes;
}

bool gPosting = false, gNotice = false;
bool posting() { return gPosting; }
bool notice() { return gNotice; }

class GuiHelpAndKeyGuideTest : public GuiPackageTest {
protected:
    void SetUp() override {
        GuiPackageTest::SetUp();
        packages()["font"] = package({{"wfnt18t", testFontMetrics()}});
        packages()["system"] = package({{"gr_btlparts01", helpBar()}});
        ASSERT_TRUE(createProductIds());
        manager = new GuiManager();
        setGuiManager(manager);
        manager->initialize();
        texts_ = plainTable({{"$btl_help", "Guidance"},
                             {"$help_a", "Short help"},
                             {"$help_b", "Other help"},
                             {"$help_n", "Take \xF4\x40"},  // the first placeholder
                             {"$itm_potion", "Potion"},
                             {"$help_long", std::string(100, 'w')},
                             {"$pause_01", "Menu"},
                             {"$pause_03", "Back"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts_.data(), texts_.size()), 0);
        frame();
        help = static_cast<GuiHelpWindow*>(liveWith(kAccessHelpWindow));
        guide = static_cast<GuiKeyGuide*>(liveWith(kAccessKeyGuide));
        ASSERT_NE(help, nullptr);
        ASSERT_NE(guide, nullptr);
        gPosting = gNotice = false;
        madeMenuDatabase_ = db::DatabaseMenu::instance() == nullptr;
        db::DatabaseMenu::createInstance();
        db::setMenuFlag(11, false);
    }
    void TearDown() override {
        GuiKeyGuide::setSnsQueries({});
        db::setMenuFlag(11, false);
        if (madeMenuDatabase_) db::DatabaseMenu::destroyInstance();
        manager->terminate();
        api::resetTextTable();
        delete manager;
        setGuiManager(nullptr);
        destroyProductIds();
        GuiPackageTest::TearDown();
    }
    void frame(float seconds = 0.016f) { manager->update(seconds); }
    GuiProduct* liveWith(std::int32_t slot) {
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (p->getAccessor(slot)) return p;
        return nullptr;
    }
    static float x(GuiActionObject* tree, std::int32_t id) { return GuiActionObject::findById(tree, id)->position.x; }

    GuiManager* manager = nullptr;
    GuiHelpWindow* help = nullptr;
    GuiKeyGuide* guide = nullptr;
    std::vector<std::uint8_t> texts_;
    bool madeMenuDatabase_ = false;
};

// Where a help text goes, by the main menu, the manager's flags and the window's mode.
TEST_F(GuiHelpAndKeyGuideTest, HelpTextsGoToTheMainMenuTheWindowTheEmptyTextOrNowhere) {
    enum Menu { kNone, kLive, kClosing };
    enum Goes { kToMenu, kToWindow, kEmpty, kNowhere };
    struct Case {
        Menu menu;
        bool block, menuOpen, force, suppress;
        std::int32_t mode;
        const char* second;
        Goes goes;
    } cases[] = {
        {kNone, false, false, false, false, 0, nullptr, kToWindow},
        {kLive, false, false, false, false, 0, nullptr, kToMenu},
        {kLive, false, false, false, false, 0, "$itm_potion", kToMenu},  // the second is not used
        {kClosing, false, false, false, false, 0, nullptr, kToWindow},
        {kNone, true, false, true, false, 0, nullptr, kNowhere},          // help-block
        {kNone, false, true, false, false, 0, nullptr, kNowhere},         // menu open
        {kNone, false, true, true, false, 0, nullptr, kToWindow},         // ... unless forced
        {kNone, false, false, false, true, 0, nullptr, kEmpty},           // suppressed
        {kNone, false, false, false, true, 0, "$itm_potion", kEmpty},
        {kNone, false, false, false, true, 1, nullptr, kToWindow},        // mode 1 shows it
        {kNone, false, false, false, true, 1, "$itm_potion", kToWindow},
        {kNone, false, false, false, false, 0, "$itm_potion", kToWindow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "menu " << c.menu << " block " << c.block << " open " << c.menuOpen
                                        << " force " << c.force << " suppress " << c.suppress << " mode "
                                        << c.mode << " second " << (c.second ? c.second : "-"));
        manager->setHelpTextOff(false);
        manager->setBattlePause(false);
        manager->showHelpWindow(c.mode);
        manager->setHelpText("$help_b", nullptr, true);
        GuiMainMenu* menu = nullptr;
        if (c.menu != kNone) {
            menu = static_cast<GuiMainMenu*>(manager->createMainMenu(0, false, nullptr, 0, 0));
            ASSERT_NE(menu, nullptr);
            menu->open(true, false);
            frame();
            if (c.menu == kClosing) menu->close(false);
        }
        manager->setBattlePause(c.block);
        manager->setHelpTextOff(c.suppress);
        if (c.menuOpen) manager->setPauseMode(true, 0x40);
        manager->setHelpText(c.second ? "$help_n" : "$help_a", c.second, c.force);
        if (c.menuOpen) manager->setPauseMode(false, 0x40);
        const char* given = c.second ? "$help_n" : "$help_a";
        const char* wanted = c.goes == kToWindow ? given : c.goes == kEmpty ? "" : "$help_b";
        EXPECT_STREQ(help->text(), wanted);
        const bool withSecond = c.goes == kToWindow && c.second;
        EXPECT_STREQ(help->secondText(), withSecond ? c.second : "");
        if (menu) {
            EXPECT_STREQ(menu->helpText(), c.goes == kToMenu ? given : "");
        }
        if (c.goes == kToWindow) {
            EXPECT_STREQ(help->marquee()->getText(), c.second ? "Take Potion" : "Short help");
        }
        if (menu) manager->destroyProduct(menu->getId(), true);
        frame();
    }
}

// The window opens with a text and closes 100 ms after the empty text; a text within those
// 100 ms keeps it open; the same text twice does nothing.
TEST_F(GuiHelpAndKeyGuideTest, TheHelpWindowClosesAHundredMillisecondsAfterItsTextIsCleared) {
    EXPECT_EQ(help->stateByte(), GuiProduct::kClosed);  // built closed
    manager->setHelpText("$help_a", nullptr, false);
    EXPECT_EQ(help->stateByte(), GuiProduct::kOpening);
    for (int i = 0; i < 30 && help->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(help->stateByte(), GuiProduct::kActive);

    // The same text again changes nothing: the marquee keeps its scroll time.
    manager->setHelpText("$help_long", nullptr, false);
    frame(0.5f);
    const float time = help->marquee()->timer;
    EXPECT_GT(time, 0.0f);
    manager->setHelpText("$help_long", nullptr, false);
    EXPECT_EQ(help->marquee()->timer, time);

    manager->clearHelpText();
    EXPECT_TRUE(help->hideTimerRunning());
    frame(0.05f);
    manager->setHelpText("$help_long", nullptr, false);  // back within 100 ms
    EXPECT_FALSE(help->hideTimerRunning());
    frame(0.2f);
    EXPECT_EQ(help->stateByte(), GuiProduct::kActive);

    manager->clearHelpText();
    frame(0.099f);
    EXPECT_EQ(help->stateByte(), GuiProduct::kActive);
    frame(0.002f);
    EXPECT_EQ(help->stateByte(), GuiProduct::kClosing);
    EXPECT_FALSE(help->hideTimerRunning());
}

// The title "Guidance" is 80 pixels: its decorations move apart by 13, once. Mode 1 narrows
// the field and the marquee; a text wider than the marquee scrolls after 2,000 ms.
TEST_F(GuiHelpAndKeyGuideTest, TheHelpBarLaysOutItsTitleWidthAndMarquee) {
    ASSERT_NE(help->bar(), nullptr);
    ASSERT_NE(help->titleLabel(), nullptr);
    EXPECT_EQ(help->bar()->position.x, 96.0f);
    EXPECT_EQ(help->bar()->position.y, 60.0f);
    EXPECT_EQ(help->marquee()->position.x, 188.0f);
    EXPECT_EQ(help->marquee()->position.y, 57.0f);
    manager->setHelpText("$help_a", nullptr, false);
    EXPECT_STREQ(help->titleLabel()->textId, "Guidance");
    EXPECT_EQ(x(help->bar(), 61), -13.0f);
    EXPECT_EQ(x(help->bar(), 71), 187.0f);
    EXPECT_EQ(x(help->bar(), 67), 113.0f);
    manager->setHelpText("$help_b", nullptr, false);
    EXPECT_EQ(x(help->bar(), 61), -13.0f);  // once
    EXPECT_EQ(help->marquee()->width, 972);
    EXPECT_EQ(help->marquee()->state, GuiMarquee::kIdle);  // 100 pixels stand still

    manager->showHelpWindow(1);
    manager->setHelpText("$help_a", nullptr, false);
    EXPECT_FLOAT_EQ(GuiActionObject::findById(help->bar(), 67)->scaleX, 0.58f);
    EXPECT_EQ(help->marquee()->width, 720);
    help->onManagerNotify(0, 1, 0);  // the big font
    EXPECT_FLOAT_EQ(help->marquee()->scaleX, 4.0f / 3.0f);
    EXPECT_EQ(help->marquee()->position.y, 51.0f);
    manager->setHelpText("$help_b", nullptr, false);
    EXPECT_EQ(help->marquee()->width, 540);
    help->onManagerNotify(0, 0, 0);
    manager->showHelpWindow(0);

    manager->setHelpText("$help_long", nullptr, false);  // 1,000 pixels
    ASSERT_EQ(help->marquee()->state, GuiMarquee::kWaiting);
    EXPECT_EQ(help->marquee()->waitTime, 2000.0f);
    EXPECT_EQ(help->marquee()->fadeTime, 0.0f);
    frame(1.9f);
    EXPECT_EQ(help->marquee()->offset, 0.0f);
    frame(0.3f);
    // No fade time: straight from waiting to scrolling; the text moves, the marquee stays.
    EXPECT_EQ(help->marquee()->state, GuiMarquee::kScrolling);
    frame(0.1f);
    EXPECT_GT(help->marquee()->offset, 0.0f);
    EXPECT_LT(help->marquee()->runX[0], 0.0f);
    EXPECT_EQ(help->marquee()->position.x, 188.0f);
    manager->setHelpText("$help_a", nullptr, false);  // a new text stands still again
    EXPECT_EQ(help->marquee()->state, GuiMarquee::kIdle);
    EXPECT_EQ(help->marquee()->offset, 0.0f);
    EXPECT_EQ(help->marquee()->position.x, 188.0f);
}

// Modes 0 to 14 and one past: the texts and layers of the table; modes 4 and 5 by the
// social network and menu flag 11.
TEST_F(GuiHelpAndKeyGuideTest, TheKeyGuideShowsTheTextsAndLayersOfItsMode) {
    GuiKeyGuide::setSnsQueries({&posting, &notice});
    struct Case {
        std::int32_t mode;
        bool posting, flag11, notice;
        const char* first;
        const char* second;
        std::uint32_t layer;
    } cases[] = {
        {0, false, false, false, "", "", 2},
        {1, false, false, false, "", "$pause_03", 2},
        {2, false, false, false, "$pause_01", "$pause_03", 2},
        {3, false, false, false, "$pause_01", "$pause_03", 2},
        {4, false, false, true, "", "$pause_03", 2},
        {4, true, false, true, "$pause_07", "$pause_03", 2},
        {4, true, false, false, "$pause_08", "$pause_03", 2},
        {4, true, true, true, "$pause_10", "$pause_03", 2},
        {4, true, true, false, "", "$pause_03", 2},
        {5, false, false, false, "$pause_01", "$pause_02", 2},
        {5, true, false, false, "$pause_09", "$pause_06", 2},
        {5, true, true, true, "$pause_01", "$pause_02", 2},
        {6, false, false, false, "$gameover_01", "$pause_03", 2},
        {7, false, false, false, "$summonsskip", "$pause_03", 2},
        {8, false, false, false, "$amhc_pause", "$pause_03", 2},
        {9, false, false, false, "$sys_ss_key_02", "$pause_03", 2},
        {10, false, false, false, "$m_res_gln_ride", "$pause_03", 12},
        {11, false, false, false, "$m_res_gln_off", "$pause_03", 12},
        {12, false, false, false, "$ammk_puzzle", "$pause_03", 12},
        {13, false, false, false, "$ammk_puzzle2", "$pause_03", 12},
        {14, false, false, false, "$ammk_puzzle3", "$pause_03", 12},
        {15, false, false, false, "", "$pause_03", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " posting " << c.posting << " flag 11 " << c.flag11
                                        << " notice " << c.notice);
        // A fresh guide each time: the layer of modes 10 to 14 stays once set.
        auto* fresh = new GuiKeyGuide();
        manager->addProduct(fresh);
        gPosting = c.posting;
        gNotice = c.notice;
        db::setMenuFlag(11, c.flag11);
        fresh->update(0.0f);  // reads the social network
        fresh->setMode(c.mode);
        EXPECT_EQ(fresh->getMode(), c.mode);
        EXPECT_STREQ(fresh->firstId(), c.first);
        EXPECT_STREQ(fresh->secondId(), c.second);
        EXPECT_EQ(fresh->getDrawLayer(), c.layer);
        manager->destroyProduct(fresh->getId(), true);
    }
}

// The riding-bird and puzzle guide: a fresh "#mkeyguide" per request, hidden under the menu.
TEST_F(GuiHelpAndKeyGuideTest, TheExtraKeyGuideIsMadeAgainPerTypeAndHidesWhileTheMenuIsOpen) {
    struct Case {
        std::int32_t type, mode;
    } cases[] = {{1, 11}, {2, 12}, {3, 13}, {4, 14}, {0, 10}, {9, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        manager->createKeyGuide(c.type);
        frame();  // the earlier guide goes with the frame's destructions
        auto* extra = dynamic_cast<GuiKeyGuide*>(manager->findProductByName("#mkeyguide", true));
        ASSERT_NE(extra, nullptr);
        EXPECT_NE(extra, guide);
        EXPECT_EQ(extra->getMode(), c.mode);
        EXPECT_EQ(extra->getDrawLayer(), 12u);
    }
    // The main menu's own switch, as it enters and leaves its environment.
    GuiProduct* extra = manager->findProductByName("#mkeyguide", true);
    GuiMainMenu::defaultSwitches().setMenuOpen(true);
    EXPECT_TRUE(manager->isMenuOpen());
    EXPECT_TRUE(extra->getRoot()->flags & kObjectHidden);
    EXPECT_FALSE(guide->getRoot()->flags & kObjectHidden) << "the resident guide is not the menu's to hide";
    GuiMainMenu::defaultSwitches().setMenuOpen(false);
    EXPECT_FALSE(manager->isMenuOpen());
    EXPECT_FALSE(extra->getRoot()->flags & kObjectHidden);
    manager->closeMenuKeyGuide();
}

// Without a notice query of its own the guide reads the database: the current post, unread.
TEST_F(GuiHelpAndKeyGuideTest, TheFieldGuideReadsThePendingNoticeFromTheDatabase) {
    GuiKeyGuide::SnsQueries queries;
    queries.postingAvailable = &posting;
    GuiKeyGuide::setSnsQueries(queries);
    gPosting = true;
    db::MenuData& data = db::DatabaseMenu::instance()->data();
    data.slotBytes[7] = 3;
    manager->setKeyGuideMode(4);
    frame();
    EXPECT_STREQ(guide->firstId(), "$pause_07");
    db::setPostRead(3);
    frame();
    EXPECT_STREQ(guide->firstId(), "$pause_08") << "a read post is no pending notice";
    data.slotBytes[7] = 0;
}

// Without a posting query of its own the guide asks what the pause menu asks before it offers
// its post row: the social-network setting (flag 16) without flag 22.
TEST_F(GuiHelpAndKeyGuideTest, TheGuidesPostHintFollowsThePauseMenusPostingTest) {
    const bool madeConfig = !db::hasDatabaseConfig();
    if (madeConfig) db::DatabaseConfig::createInstance();
    struct Case {
        bool flag16, flag22;
        const char* first;
    } cases[] = {{false, false, "$pause_01"}, {true, true, "$pause_01"}, {true, false, "$pause_09"}};
    manager->setKeyGuideMode(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "flag 16 " << c.flag16 << " flag 22 " << c.flag22);
        db::DatabaseConfig::instance()->setFlag(16, c.flag16);
        db::DatabaseConfig::instance()->setFlag(22, c.flag22);
        frame();
        EXPECT_EQ(api::isSnsPostAvailable(), std::strcmp(c.first, "$pause_09") == 0);
        EXPECT_STREQ(guide->firstId(), c.first);
    }
    db::DatabaseConfig::instance()->setFlag(16, false);
    db::DatabaseConfig::instance()->setFlag(22, false);
    if (madeConfig) db::DatabaseConfig::destroyInstance();
}

TEST_F(GuiHelpAndKeyGuideTest, TheKeyGuideFollowsTheSocialNetworkLiftsItsPuzzleLineAndHidesWhileLoading) {
    GuiKeyGuide::setSnsQueries({&posting, &notice});
    // Two lines right-aligned at the bottom right, both at the same place.
    const GuiFont& font = manager->getFont(1);
    const std::int32_t width = (std::int32_t(font.cell) + 2) * 32;
    EXPECT_EQ(guide->firstLine()->boxWidth, width);
    EXPECT_EQ(guide->firstLine()->position.x, 1184.0f - float(width));
    EXPECT_EQ(guide->firstLine()->position.y, 666.0f - float(font.lineBoxHeight));
    EXPECT_EQ(guide->secondLine()->position.y, guide->firstLine()->position.y);
    EXPECT_EQ(guide->getDrawLayer(), 2u);

    // Mode 5 switches its texts when posting becomes available, without a mode change.
    manager->setKeyGuideMode(5);
    frame();
    EXPECT_STREQ(guide->firstId(), "$pause_01");
    EXPECT_STREQ(guide->firstLine()->textId, "Menu");
    gPosting = true;
    frame();
    EXPECT_STREQ(guide->firstId(), "$pause_09");
    EXPECT_STREQ(guide->secondId(), "$pause_06");
    gPosting = false;
    frame();
    EXPECT_STREQ(guide->secondId(), "$pause_02");

    // The alternate word's bit 0 shows the second line in mode 5 only.
    manager->setKeyGuideButtonsB(true, 1);
    manager->openKeyGuide();
    guide->draw(0);
    EXPECT_TRUE(guide->firstLine()->flags & kObjectHidden);
    EXPECT_FALSE(guide->secondLine()->flags & kObjectHidden);
    manager->setKeyGuideMode(2);
    guide->draw(0);
    EXPECT_FALSE(guide->firstLine()->flags & kObjectHidden);
    EXPECT_TRUE(guide->secondLine()->flags & kObjectHidden);

    // 13 -> 14 -> 13 leaves the line one line up; another mode puts it back.
    const float base = guide->baseY();
    for (std::int32_t mode : {13, 14, 13}) {
        manager->setKeyGuideMode(mode);
        EXPECT_EQ(guide->firstLine()->position.y, base - float(font.lineBoxHeight)) << mode;
    }
    manager->setKeyGuideMode(13);  // the same mode again: no change
    EXPECT_EQ(guide->firstLine()->position.y, base - float(font.lineBoxHeight));
    manager->setKeyGuideMode(3);
    EXPECT_EQ(guide->firstLine()->position.y, base);

    // Nothing drawn while the now-loading screen shows: the lines keep their last look.
    manager->setKeyGuideMode(5);
    manager->showNowLoading(0, false);
    frame();
    guide->draw(0);
    EXPECT_FALSE(guide->firstLine()->flags & kObjectHidden);
    manager->hideNowLoading();
    frame();
    guide->draw(0);
    EXPECT_TRUE(guide->firstLine()->flags & kObjectHidden);

    // The glyph sheet switched (slot 89 with 1): both lines are set again.
    guide->firstLine()->textId = nullptr;
    guide->secondLine()->textId = nullptr;
    guide->forwardToRoot(0);
    EXPECT_EQ(guide->firstLine()->textId, nullptr);
    guide->forwardToRoot(1);
    EXPECT_STREQ(guide->firstLine()->textId, "Menu");
    EXPECT_STREQ(guide->secondLine()->textId, "");  // "$pause_02" is not in the table
    EXPECT_EQ(api::getKeyGuideMode(), 5);
}

}  // namespace
}  // namespace vireo::gui::test
