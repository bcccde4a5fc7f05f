// The GUI manager's start-up and shutdown over fixture packages: the resident resources and
// their log lines, the fonts, the resident screens, the configuration switches, the named
// fades and a shutdown that leaves nothing behind.
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/manager/GuiManager.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/core/GuiProductIds.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/product/message/GuiCinemaMessage.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/hud/GuiResidentScreens.h>
#include <app/common/gui/util/GuiTextCodes.h>
#include <app/common/gui/util/GuiTreeUtil.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/main/RegionSettings.h>
#include <util/lib_gf/Config.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugOptions.h>
#include <writers/GuiResourceWriter.h>
#include <writers/GuiFontWriter.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../GuiPackageFixture.h"
#include "KvqWriter.h"
#include "../TextTableWriter.h"

namespace vireo::gui::test {
namespace {

namespace gr = guiresource;

// The packages given back, in order, and whether a resident resource was still held then.
std::vector<std::string> gReleased;
// Nothing in the helpers lowers this flag or empties the list above, so a test that reads them has
// to reset both before its own start-up.
bool gProviderHeldAtRelease = false;

// Serves as the package source's release callback. It is handed only a name, so it reaches the
// manager through the global pointer, and it samples slot 0 as the witness for the resident
// resources. One release made while that slot is filled raises the flag, and later releases can't
// lower it again.
void releasePackage(const FixedName& name) {
    gReleased.push_back(name.c_str());
    if (GuiManager* manager = api::getGuiManager(); manager && manager->getProvider(0)) gProviderHeldAtRelease = true;
}

// The smallest resource these tests need: a single component of type 1 with id 1. The
// generic-screen test depends on that id when it asks provider 0 for part 1.
std::vector<std::uint8_t> screenBlock() {
    gr::Resource r;
    gr::Component root;
    root.type = 1;
    root.id = 1;
    r.components.push_back(root);
    return gr::writeResource(r).bytes;
}

// Each test gets its own registered manager that has not been initialized. The tests call
// initialize() themselves, which leaves them room to change packages(), attach a configuration or
// call the API before start-up.
class GuiStartupTest : public GuiPackageTest {
protected:
    // The two packages are deliberately sparse: three resident items in "system", two metrics in
    // "font" and no "fontx" at all. The counts and fallbacks checked below follow from what is
    // left out, so an item added here changes them.
    void SetUp() override {
        GuiPackageTest::SetUp();
        const std::vector<std::uint8_t> metrics = testFontMetrics();
        packages()["system"] = package({{"gr103", screenBlock()}, {"gr_btlparts01", screenBlock()},
                                       {"gr_finger01", screenBlock()}});
        packages()["font"] = package({{"wfnt18t", metrics}, {"wfnt14t", metrics}});
        manager = new GuiManager();
        setGuiManager(manager);
    }
    // Some tests end without terminate(), so deleting the manager also has to work on a started
    // one. It is still the registered manager while it is destroyed. The fade filter is a single
    // shared instance, and its named fades would carry over into the next test if they were not
    // cleared.
    void TearDown() override {
        delete manager;
        setGuiManager(nullptr);
        GuiFadeFilter::instance().clear();
        GuiPackageTest::TearDown();
    }
    // Returns the first product in list order that answers the accessor, or null. The screens
    // initialize() makes are still waiting until the first update, so callers run one before they
    // look. The result is the base type; a caller that casts it has to pick the class that goes
    // with the accessor.
    GuiProduct* liveWith(std::int32_t accessor) {
        for (GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (p->getAccessor(accessor)) return p;
        return nullptr;
    }
    GuiManager* manager = nullptr;
};

// The source's release callback is swapped for the recording one, while lookups still go through
// findPackage. The packages must come back in the order "fontx", "font", "system", with the
// resident providers already gone at the first of those calls.
TEST_F(GuiStartupTest, ShutdownGivesThePackagesBackAfterTheResourcesBuiltOnThem) {
    GuiPackageSource source;
    source.find = &findPackage;
    source.release = &releasePackage;
    setGuiPackageSource(source);
    gReleased.clear();
    gProviderHeldAtRelease = false;
    manager->initialize();
    ASSERT_NE(manager->getProvider(0), nullptr);
    // Loading must not give a package back early: the resources built from it are still in use.
    EXPECT_TRUE(gReleased.empty());
    manager->terminate();
    // "fontx" is in the list although the fixture supplies no such package, so a release is issued
    // for its name as well.
    EXPECT_EQ(gReleased, (std::vector<std::string>{"fontx", "font", "system"}));
    EXPECT_FALSE(gProviderHeldAtRelease);
    EXPECT_EQ(manager->getProvider(0), nullptr);
}

TEST_F(GuiStartupTest, ResidentResourcesFillTheirSlotsAndLogTheRest) {
    manager->initialize();
    // Copied once so that all the counts below look at the same text.
    const std::string log = reports();
    EXPECT_NE(manager->getProvider(0), nullptr);
    EXPECT_TRUE(manager->getProvider(0)->isValid());
    EXPECT_NE(manager->getProvider(12), nullptr);
    EXPECT_NE(manager->getProvider(19), nullptr);
    // A sample of slots whose items are not in the package. A failed load leaves its slot null and
    // does not stop the later slots from filling.
    for (std::int32_t slot : {1, 11, 24, 51}) EXPECT_EQ(manager->getProvider(slot), nullptr) << slot;
    // Slots 0 to 51 have names and slot 52 answers an empty one, which makes 52 loads. Three items
    // are supplied, so 52 - 3 = 49 failures are logged.
    EXPECT_EQ(count(log, "gui resource load error!: "), 49);
    EXPECT_EQ(count(log, "gui resource load error!: gr_cursor001"), 1);
    EXPECT_EQ(count(log, "gui resource load id: gr103 0x"), 1);
    EXPECT_STREQ(GuiManager::residentResourceName(24), "gr_cursor001");
    EXPECT_STREQ(GuiManager::residentResourceName(52), "");
    // Starts at 7 so that the 0 checked after the failed lookup proves that the lookup wrote it.
    std::uint32_t size = 7;
    EXPECT_EQ(manager->findResourceData("system", "gr104", &size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(manager->findResourceData("nosuch", "gr103", &size), nullptr);
    EXPECT_NE(manager->findResourceData("system", "gr103", &size), nullptr);
    EXPECT_EQ(size, screenBlock().size());
}

TEST_F(GuiStartupTest, TheResidentScreensGoLiveAtTheFirstUpdateAndTheCursorFallsBack) {
    manager->initialize();
    // initialize() only queues the resident screens. They count as products once an update has
    // taken them in.
    EXPECT_EQ(manager->productCount(), 0u);
    EXPECT_EQ(manager->pendingCount() >= 4, true);
    manager->update(0.016f);
    GuiProduct* cursor = liveWith(kAccessFingerCursor);
    ASSERT_NE(cursor, nullptr);
    // The cursor prefers the resource in slot 24. That slot is empty here, so the cursor is built
    // on slot 12 instead.
    EXPECT_EQ(cursor->getProvider(), manager->getProvider(12));  // no "gr_cursor001"
    EXPECT_NE(cursor->flags() & GuiProduct::kFlagPersistent, 0u);
    ASSERT_NE(liveWith(kAccessHelpWindow), nullptr);
    EXPECT_EQ(liveWith(kAccessHelpWindow)->getProvider(), manager->getProvider(19));
    EXPECT_NE(liveWith(kAccessKeyGuide), nullptr);
    EXPECT_NE(GuiDebugProduct::instance(), nullptr);
    EXPECT_EQ(manager->getFocusProduct(), nullptr);  // they take no focus
    // Persistent: they stay, with the filter screens, which live until shutdown.
    manager->destroyAllScreens();
    // The sum is the eight names below, with the pause one counted twice, which makes nine, plus
    // the cursor, the help window, the key guide and the debug product: 9 + 4 = 13.
    EXPECT_EQ(manager->productCount(), 13u);  // the pause background has two screens
    for (const char* name : {"#GuiCrossFade", "#GuiEncount", "#GuiShine", "#GuiResult", "#GuiNowLoading", "#GuiPause",
                             "#GuiFade", "#GuiSnapManager"})
        EXPECT_NE(manager->findProductByName(name, true), nullptr) << name;
    manager->terminate();

    // The same manager is started again with other contents. "gr_cursor001" is now present, so
    // slot 24 fills and the cursor takes it even though "gr_finger01" is there too: the choice is
    // made afresh at each start-up.
    packages()["system"] = package({{"gr_cursor001", screenBlock()}, {"gr_finger01", screenBlock()}});
    manager->initialize();
    manager->update(0.016f);
    ASSERT_NE(liveWith(kAccessFingerCursor), nullptr);
    EXPECT_EQ(liveWith(kAccessFingerCursor)->getProvider(), manager->getProvider(24));
}

TEST_F(GuiStartupTest, TheResidentKeyGuideTakesItsModeAndButtonMasks) {
    manager->initialize();
    manager->update(0.016f);
    auto* guide = static_cast<GuiKeyGuide*>(liveWith(kAccessKeyGuide));
    ASSERT_NE(guide, nullptr);
    manager->setKeyGuideMode(4);
    // The flag says whether the bits in the mask are set or cleared, and the other bits keep their
    // value. For set A, 0x5 is set and then 0x1 cleared, which leaves 0x4. Set B is a separate
    // word and keeps its 0x30.
    manager->setKeyGuideButtonsA(true, 0x5);
    manager->setKeyGuideButtonsB(true, 0x30);
    manager->setKeyGuideButtonsA(false, 0x1);
    EXPECT_EQ(guide->getMode(), 4);
    EXPECT_EQ(guide->buttons(0), 0x4u);
    EXPECT_EQ(guide->buttons(1), 0x30u);
    EXPECT_EQ(manager->getKeyGuideMode(), 4);
    EXPECT_EQ(api::getKeyGuideMode(), 4);
    EXPECT_EQ(manager->getKeyGuideState(), GuiProduct::kClosed);  // built closed
    manager->openKeyGuide();
    // Opening only starts here. No update runs between the open and the close below, so the guide
    // goes from opening straight to closing without ever being active.
    EXPECT_EQ(guide->stateByte(), GuiProduct::kOpening);
    EXPECT_EQ(manager->getKeyGuideState(), GuiProduct::kOpening);
    EXPECT_EQ(manager->touchKeyGuide(), 0);
    manager->closeKeyGuide();
    EXPECT_EQ(guide->stateByte(), GuiProduct::kClosing);
    manager->terminate();
}

TEST_F(GuiStartupTest, HelpTextsFollowTheWindowsModeTheOptionThePauseAndTheMainMenu) {
    manager->initialize();
    manager->update(0.016f);
    auto* help = static_cast<GuiHelpWindow*>(liveWith(kAccessHelpWindow));
    ASSERT_NE(help, nullptr);
    // One call of setHelpText under one combination of switches. The window holds "old" and "old2"
    // beforehand, so each row tells three outcomes apart: the new text, an empty text, and the old
    // pair left untouched. A null second text empties the second line.
    struct Case {
        std::int32_t mode;
        bool off, paused, battlePause, force;
        const char* second;
        const char* shown;
        const char* shownSecond;
    } cases[] = {
        {0, false, false, false, false, nullptr, "help", ""},
        {0, false, false, false, false, "more", "help", "more"},
        {0, true, false, false, false, nullptr, "", ""},      // help switched off
        {0, true, false, false, false, "more", "", ""},
        {1, true, false, false, false, nullptr, "help", ""},  // mode 1 shows it anyway
        {1, true, false, false, false, "more", "help", "more"},
        {0, false, true, false, false, nullptr, "old", "old2"},  // paused: left alone
        {0, false, true, false, true, nullptr, "help", ""},      // unless forced
        {0, false, false, true, true, nullptr, "old", "old2"},   // a battle menu holds the battle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown) + "/" + std::to_string(c.mode) + (c.off ? " off" : "") +
                     (c.paused ? " paused" : "") + (c.battlePause ? " battle" : "") + (c.force ? " force" : ""));
        // The switches are lowered before the old texts are put in. A battle pause holds back even
        // a forced text, so one left over from the previous row would keep "old" from arriving and
        // spoil the comparison.
        manager->setHelpTextOff(false);
        manager->setBattlePause(false);
        manager->showHelpWindow(c.mode);
        // Put in by force and after the mode is set, so the row starts from known texts whatever
        // the previous row left in the window.
        manager->setHelpText("old", "old2", true);
        manager->setHelpTextOff(c.off);
        manager->setBattlePause(c.battlePause);
        // The 0x40 pauses without the pause's own screens, which keeps the key guide and the pause
        // choice out of this test. The pause is lifted right after the call under test.
        if (c.paused) manager->setPauseMode(true, 0x40);
        manager->setHelpText("help", c.second, c.force);
        if (c.paused) manager->setPauseMode(false, 0x40);
        EXPECT_EQ(help->getMode(), c.mode);
        EXPECT_STREQ(help->text(), c.shown);
        EXPECT_STREQ(help->secondText(), c.shownSecond);
    }
    manager->setBattlePause(false);
    manager->setHelpTextOff(false);
    EXPECT_EQ(api::setHelpText("$help_01"), 0);  // the facade's form: no second text, not forced
    EXPECT_STREQ(help->text(), "$help_01");
    EXPECT_STREQ(help->secondText(), "");
    EXPECT_EQ(api::clearHelpText(), 0);
    EXPECT_STREQ(help->text(), "");
    // No update has run since the window was last shown, so it is still opening; emptying the text
    // does not close it.
    EXPECT_EQ(help->stateByte(), GuiProduct::kOpening);
    manager->closeHelpWindow();
    EXPECT_EQ(help->stateByte(), GuiProduct::kClosing);

    // An open main menu takes the text; the window keeps its own.
    manager->setHelpText("window", nullptr, true);
    // From here on the manager has an open main menu, which becomes the target of both setting and
    // clearing. The window's "window" text serves as the marker that neither call reached it.
    auto* menu = static_cast<GuiMainMenu*>(manager->createMainMenu(0, true, nullptr, 0, 0));
    ASSERT_NE(menu, nullptr);
    manager->setHelpText("menu", nullptr, true);
    EXPECT_STREQ(menu->helpText(), "menu");
    EXPECT_STREQ(help->text(), "window");
    manager->clearHelpText();
    EXPECT_STREQ(menu->helpText(), "");
    EXPECT_STREQ(help->text(), "window");
    manager->terminate();
}

// The guide is brought into each starting state, then a pause is switched on and off. Every row
// must end with the guide closed, because the next row starts from there; the first row relies on
// the guide being built closed.
TEST_F(GuiStartupTest, APauseOpensTheKeyGuideAndArmsThePauseChoiceOnlyInItsChoiceStates) {
    manager->initialize();
    manager->update(0.016f);
    auto* guide = static_cast<GuiKeyGuide*>(liveWith(kAccessKeyGuide));
    ASSERT_NE(guide, nullptr);
    // The choice is armed when the pause finds the guide closed, closing or opening, and so
    // opens it; a guide already standing open (a pause over a pause) arms nothing.
    struct Case {
        // The state of the guide when the pause arrives. "closed" needs no preparation, so only
        // the other two names have a branch in the loop.
        const char* before;
        std::int32_t choiceState;
    } cases[] = {{"closed", 1}, {"closing", 1}, {"active", 0}};
    for (const Case& c : cases) {
        if (std::strcmp(c.before, "closing") == 0) {
            // A guide can only be caught closing after it has been fully open, so it is run up to
            // active first. The loop is bounded at 20 updates, so a guide that never gets there
            // fails the assertion instead of hanging the test.
            guide->open(true, false);
            for (int i = 0; i < 20 && guide->stateByte() != GuiProduct::kActive; ++i) manager->update(0.016f);
            guide->close(false);
            ASSERT_EQ(guide->stateByte(), GuiProduct::kClosing);
        } else if (std::strcmp(c.before, "active") == 0) {
            guide->open(true, false);
            for (int i = 0; i < 20 && guide->stateByte() != GuiProduct::kActive; ++i) manager->update(0.016f);
            ASSERT_EQ(guide->stateByte(), GuiProduct::kActive);
        }
        // 7 is neither of the expected values. A 0 afterwards therefore shows that the pause wrote
        // "not armed", rather than leaving the state as it was.
        manager->setPauseChoiceState(7);
        manager->setPauseMode(true, 0);
        EXPECT_EQ(manager->getPauseChoiceState(), c.choiceState) << c.before;
        // Compares the state as a number, so the check depends on the order of the state
        // constants. Opening and active both pass, since a guide that was already active stays
        // open.
        EXPECT_GE(guide->stateByte(), GuiProduct::kOpening) << c.before;
        manager->setPauseMode(false, 0);
        EXPECT_EQ(guide->stateByte(), GuiProduct::kClosing) << c.before;
        // Lets the closing run out, so that the next row does not start from a guide that is still
        // moving.
        for (int i = 0; i < 20 && guide->stateByte() != GuiProduct::kClosed; ++i) manager->update(0.016f);
        EXPECT_EQ(guide->stateByte(), GuiProduct::kClosed) << c.before;
    }
    manager->setPauseChoiceState(7);
    // Here the 7 has to survive: with the screens skipped the pause writes no choice state at all,
    // not even a 0.
    manager->setPauseMode(true, 0x40);  // screens skipped: nothing is armed or opened
    EXPECT_EQ(manager->getPauseChoiceState(), 7);
    EXPECT_EQ(guide->stateByte(), GuiProduct::kClosed);
    manager->setPauseMode(false, 0);
    manager->terminate();
}

TEST_F(GuiStartupTest, TheFilterScreensAreMadeWithTheResidentOnes) {
    manager->initialize();
    manager->update(0.016f);
    struct Row {
        const char* name;
        std::uint32_t layer;
        std::uint32_t flag;
    };
    // The row order matters. The loop demands a rising id from row to row, which ties the table to
    // the order in which start-up makes these screens.
    const Row rows[] = {{"#GuiEncount", 7, GuiProduct::kFlagKeepsRunning},
                        {"#GuiShine", 7, GuiProduct::kFlagKeepsRunning | GuiProduct::kFlagPersistent},
                        {"#GuiCrossFade", 9, 0},
                        {"#GuiNowLoading", 4, 0},
                        {"#GuiFade", 9, GuiProduct::kFlagPersistent}};
    std::int32_t previous = -1;
    for (const Row& row : rows) {
        GuiProduct* screen = manager->findProductByName(row.name, true);
        ASSERT_NE(screen, nullptr) << row.name;
        EXPECT_EQ(screen->getDrawLayer(), row.layer) << row.name;
        // Tests only that the listed flags are present. A row with 0 passes whatever flags its
        // screen has.
        EXPECT_EQ(screen->flags() & row.flag, row.flag) << row.name;
        EXPECT_GT(screen->getId(), previous) << row.name;  // made in this order
        previous = screen->getId();
    }
    // The manager steps the controllers: a now-loading start moves with the update.
    manager->getNowLoadingFilter().start(100.0f, 1.0f);
    // The start was given 100 and a target of 1, while the update counts in seconds. 0.05 s is 50
    // ms, half of 100, so the alpha stands at 0.5.
    manager->update(0.05f);
    EXPECT_NEAR(manager->getNowLoadingFilter().alpha(), 0.5f, 1e-5f);
    manager->terminate();
}

// The effect system's switch and parameters reach the manager's shine filter; switching on
// makes "#GuiShine" again where a start-up made none (no package "system").
TEST_F(GuiStartupTest, TheShineSwitchReachesTheFilterAndMakesItsScreenWhenMissing) {
    // Before start-up the switch is kept but no screen can be made yet.
    EXPECT_EQ(api::setShineEnabled(true), -1);
    // The -1 above only says that there is no screen to name. The switch itself has been taken.
    EXPECT_TRUE(manager->getShineFilter().enabled());
    api::setShineEnabled(false);
    packages().erase("system");
    manager->initialize();
    manager->update(0.016f);
    EXPECT_EQ(manager->findProductByName("#GuiShine", true), nullptr);
    // With no screen present, switching on makes one and returns its id at once. The screen can be
    // found by name after the next update.
    const std::int32_t id = api::setShineEnabled(true);
    ASSERT_GE(id, 0);
    EXPECT_TRUE(manager->getShineFilter().enabled());
    manager->update(0.016f);
    GuiProduct* screen = manager->findProductByName("#GuiShine", true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getId(), id);
    EXPECT_EQ(api::setShineEnabled(true), id) << "one screen";
    // The parameters travel as one block, so a field not set here is sent with its default value.
    filter::GuiShineParameters p;
    p.lightX = 0.25f;
    p.radialIterations = 3;
    api::setShineParameters(p);
    EXPECT_FLOAT_EQ(manager->getShineFilter().parameters().lightX, 0.25f);
    EXPECT_EQ(manager->getShineFilter().parameters().radialIterations, 3u);
    // Switching off also answers -1, so the result alone can't tell "off" from "on but without a
    // screen"; enabled() can.
    EXPECT_EQ(api::setShineEnabled(false), -1);
    EXPECT_FALSE(manager->getShineFilter().enabled());
    // Without a device the programs are never made and no lease is taken.
    manager->updateRenderTargets();
    EXPECT_FALSE(manager->getShineFilter().holdsLease());
    manager->terminate();
    EXPECT_EQ(manager->findProductByName("#GuiShine", true), nullptr);
}

// The model viewer's loading screen: made closed and registered, named, on its layer, running
// through pauses, its making and its end said with the whole address.
TEST_F(GuiStartupTest, TheModelLoadingScreenIsMadeClosedAndRegistered) {
    namespace Io = Varn::Kiva::Engine::Vfx::Common::Io;
    // The printer is one instance for the whole process. Its limit is raised so that the
    // constructor and destructor lines get through, and the old limit is put back at the end for
    // the tests that follow.
    Io::Printer* printer = Io::Printer::GetInstance();
    const std::uint32_t limit = printer->GetLevelLimit();
    printer->SetLevelLimit(100);
    manager->initialize();
    manager->update(0.016f);
    std::string said;
    const std::size_t pending = manager->pendingCount();
    GuiModelLoadingMsg* loading = nullptr;
    {
        // The capture covers the constructor alone, so the text searched below can't come from
        // start-up or from an update. It is read before the capture goes out of scope.
        plat::os::testing::DebugOutputCapture capture;
        loading = new GuiModelLoadingMsg(5);
        said = capture.Text();
    }
    char address[64];
    // %08llx pads to at least eight digits but never cuts, so 0x1234 prints as 0x00001234 and a
    // 64-bit pointer appears in full.
    std::snprintf(address, sizeof address, "GuiModelLoadingMsg() 0x%08llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(loading)));
    EXPECT_NE(said.find(address), std::string::npos) << said;
    EXPECT_EQ(loading->getName(), FixedName::fromText("#ModelLoadingMsg"));
    EXPECT_EQ(loading->getDrawLayer(), 5u);
    EXPECT_TRUE(loading->flags() & GuiProduct::kFlagKeepsRunning);
    // The id is fixed at construction, before the screen goes live. It is kept because the object
    // can't be asked for it after the destroy below.
    const std::int32_t id = loading->getId();
    EXPECT_GT(manager->pendingCount(), pending) << "an add request until the update";
    manager->update(0.016f);
    ASSERT_EQ(manager->findProduct(id, false), loading);
    EXPECT_EQ(loading->stateByte(), GuiProduct::kClosed);
    loading->open(false, true);
    for (int i = 0; i < 60 && loading->stateByte() != GuiProduct::kActive; ++i) manager->update(0.016f);
    EXPECT_EQ(loading->stateByte(), GuiProduct::kActive);
    {
        plat::os::testing::DebugOutputCapture capture;
        // The update stays inside the capture so that the destructor's line is caught whether the
        // object goes at the request or at the update. Afterwards the pointer is dead, and only
        // the address text made earlier is used.
        manager->destroyProduct(id, true);
        manager->update(0.016f);
        said = capture.Text();
    }
    EXPECT_NE(said.find(std::string("~") + address), std::string::npos) << said;
    manager->terminate();
    printer->SetLevelLimit(limit);
}

TEST_F(GuiStartupTest, FontsBindTheirItemsAndWorkWithoutExtensions) {
    manager->initialize();
    // Fonts are bound by item name. A font whose item is not in the package is left with cell 0,
    // and asking for it does no harm.
    EXPECT_EQ(manager->getFont(1).cell, 18u);
    EXPECT_NE(manager->getFont(1).metrics, nullptr);
    EXPECT_EQ(manager->getFont(1).extension, nullptr);  // no "fontx"
    EXPECT_EQ(manager->getFont(2).cell, 0u);            // no "wfnt16t"
    EXPECT_EQ(manager->getFont(4).cell, 18u);
    EXPECT_EQ(manager->getFont(0).metrics, nullptr);
    // The manager measures with font 1: ten pixels a letter here.
    EXPECT_EQ(manager->measureTextWidth("abcd"), 40);
    manager->terminate();
    // After shutdown there is no metric to measure with, and the answer is 0 rather than a stale
    // width.
    EXPECT_EQ(manager->measureTextWidth("abcd"), 0);

    // An extension with two entries, 10 and 20, gives font 1 an extension count of 2. It is the
    // only item in "fontx", so font 3 stays without an extension.
    packages()["fontx"] = package({{"wfnt18tx", writers::guiFontExtensionItem(4, {10, 20})}});
    manager->initialize();
    EXPECT_EQ(manager->getFont(1).extensionCount, 2u);
    EXPECT_EQ(manager->getFont(3).extension, nullptr);
}

// The database reaches the GUI's texts and icons through a link that exists from initialize() to
// terminate(). Both lookups are tried before, during and after that span.
TEST_F(GuiStartupTest, TheDatabaseTakesItsTextsAndIconCodesFromTheGui) {
    const std::vector<std::uint8_t> table = plainTable({{"$hello", "hello there"}});
    // Text can be added before start-up. The first lookup below fails all the same, which shows
    // that the link is what was absent, not the text.
    ASSERT_EQ(manager->addTextData(FixedName::fromText("sys"), table.data(), table.size()), 0);
    char out[16], glyph[4];
    EXPECT_FALSE(db::lookUpText("$hello", out, sizeof out));
    EXPECT_FALSE(db::buildGlyph(glyph, 52));
    manager->initialize();
    ASSERT_TRUE(db::lookUpText("$hello", out, sizeof out));
    EXPECT_STREQ(out, "hello there");
    EXPECT_FALSE(db::lookUpText("$nobody", out, sizeof out));
    ASSERT_TRUE(db::buildGlyph(glyph, 52));
    char expected[4];
    // The database's glyph for code 52 must equal the one the GUI's own helper builds with 1 as
    // its last argument.
    util::makeIconGlyph(expected, 52, 1);
    EXPECT_STREQ(glyph, expected);
    manager->terminate();
    EXPECT_FALSE(db::lookUpText("$hello", out, sizeof out));
    // The test added this text itself, so it empties the table itself.
    manager->clearTextTable();
}

// Puts a "tarka.exe" section with the given switches in front of the configuration reader for as
// long as the object lives. Start-up reads the switches, so initialize() has to be called within
// that scope.
class ExeSection {
public:
    explicit ExeSection(const std::vector<std::pair<const char*, const char*>>& details) {
        // The section and its details are allocated here and handed to the tree; this class does
        // not delete them.
        auto* section = new Gf::ConfigElement("tarka.exe");
        for (const auto& d : details) section->addDetail(new Gf::ConfigDetail(d.first, d.second));
        tree_.addElement(section);
        io::getExeConfig().attach(&tree_);
    }
    // Detaches before the tree member is destroyed, so the configuration is never left pointing at
    // a dead tree.
    ~ExeSection() { io::getExeConfig().attach(nullptr); }

private:
    Gf::ConfigRoot tree_;
};

TEST_F(GuiStartupTest, ConfigurationSwitchesTakeOnlyAnExactYes) {
    // The debug words outlive the manager. They are saved here and written back at the end, so the
    // switches tried below don't leak into other tests.
    const std::uint32_t words[2] = {debugOptionWord(0), debugOptionWord(1)};
    {
        ExeSection config({{"debug_battle_menu", "Yes"},
                           {"disable_cinema_message", "yes"},
                           {"show_cinema_actor", "yes"},
                           {"cinema_message_layout", "down"},
                           {"gui_capture_hide", "yes"},
                           {"gui_local_test", "yes"},
                           {"menu_full_open", "no"}});
        // The bit is raised first because the switch is expected to clear it; with the bit already
        // low, the check below would prove nothing. A switch that is present but not exactly "yes"
        // therefore counts as off, not as absent.
        setDebugOptionBits(1, 0x20000, true);
        manager->initialize();
        EXPECT_EQ(debugOptionWord(1) & 0x20000, 0u);  // "Yes" is not "yes"
        // This switch works in reverse: its "yes" turns the messages off.
        EXPECT_FALSE(manager->isCinemaMessageShown());
        EXPECT_TRUE(GuiCinemaMessage::showActor);
        EXPECT_EQ(GuiCinemaMessage::layout, 2);
        EXPECT_TRUE(manager->isCaptureHidden());
        EXPECT_EQ(manager->getLocalTestWord(), 1);
        EXPECT_NE(debugOptionWord(0) & 0x8000000, 0u);
        EXPECT_FALSE(manager->isMenuFullOpen());
        manager->terminate();
    }
    // Absent switches change nothing.
    manager->initialize();
    // With no configuration attached, the second start-up keeps what the first one left: messages
    // hidden and layout 2. It does not go back to defaults, so the settings are put back by hand
    // below.
    EXPECT_FALSE(manager->isCinemaMessageShown());
    EXPECT_EQ(GuiCinemaMessage::layout, 2);
    manager->setCinemaMessageShown(true);
    manager->setShowCinemaActor(false);
    manager->setCinemaMessageLayout(0);
    // setDebugOptionBits changes only the bits in its mask, so a restore takes two steps. With 0x5
    // saved and 0x8000005 now, setting 0x5 alone would leave the high bit up; clearing everything
    // first gives 0x5 again.
    setDebugOptionBits(0, 0xFFFFFFFFu, false);
    setDebugOptionBits(0, words[0], true);
    setDebugOptionBits(1, 0xFFFFFFFFu, false);
    setDebugOptionBits(1, words[1], true);
}

TEST_F(GuiStartupTest, NamedFadesAndARestartThatBeginsTheIdsAgain) {
    manager->initialize();
    const GuiFadeFilter& fades = GuiFadeFilter::instance();
    ASSERT_EQ(fades.count(), 9);
    // The index is a position in the layer-sorted list, so it is valid only for the set of fades
    // registered now.
    EXPECT_EQ(fades.findNamedFade("3DAfterFade"), 0);
    EXPECT_EQ(fades.fadeByName("TutorialFade")->layer, 3);
    EXPECT_TRUE(fades.fadeByName("MenuAfterFade")->hold);
    EXPECT_FALSE(fades.fadeByName("SkipFade")->hold);
    // Ordered by layer: the layer-0 fades first, "TutorialFade" last.
    EXPECT_STREQ(fades.fades().front().name, "3DAfterFade");
    EXPECT_STREQ(fades.fades().back().name, "TutorialFade");
    EXPECT_EQ(fades.findNamedFade("NoFade"), -1);
    ASSERT_NE(GuiDebugProduct::instance(), nullptr);
    // The debug product is given the first id, 0. The same check after the restart shows that the
    // counter has begun again.
    EXPECT_EQ(GuiDebugProduct::instance()->getId(), 0);
    EXPECT_NE(GuiDestPointManager::instance(), nullptr);
    manager->update(0.016f);
    manager->terminate();
    // The id pool goes with the shutdown, so an id kept from before can name a different screen
    // after the next start-up.
    EXPECT_FALSE(productIdsExist());
    EXPECT_EQ(GuiDestPointManager::instance(), nullptr);
    EXPECT_EQ(manager->productCount(), 0u);
    manager->initialize();
    EXPECT_EQ(GuiDebugProduct::instance()->getId(), 0);
}

// A screen made on another thread waits for its add: the shutdown deletes it with the rest,
// before the id pool goes (the fixture's heap check sees every byte back).
TEST_F(GuiStartupTest, TheShutdownDeletesScreensStillWaitingForTheirAdd) {
    manager->initialize();
    manager->update(0.016f);
    // No update follows, so the screen is still an add request when the shutdown comes. Ownership
    // passed to the manager with the call, and the test does not delete it.
    manager->addProduct(new GuiKeyGuide());
    EXPECT_GE(manager->pendingCount(), 1u);
    manager->terminate();
    EXPECT_EQ(manager->pendingCount(), 0u);
    // Every slot is checked, not just the three that had been filled.
    for (std::int32_t slot = 0; slot < GuiManager::kProviderCount; ++slot) EXPECT_EQ(manager->getProvider(slot), nullptr);
    // Without the package "system" nothing resident is built.
    packages().erase("system");
    manager->initialize();
    EXPECT_EQ(manager->pendingCount(), 0u);
    EXPECT_NE(reports().find("the GUI start-up is missing the package system"), std::string::npos);
}

TEST_F(GuiStartupTest, AGenericScreenBuiltOnTheResidentResourceOpensAndCloses) {
    manager->initialize();
    manager->update(0.016f);
    const FixedName name = FixedName::fromText("#Demo");
    const std::int32_t id = api::createGeneralProduct(name);
    ASSERT_GE(id, 0);
    // The name is already found here, before any update has run since the screen was made.
    EXPECT_EQ(api::getProductIdByName(name), id);
    // Provider 0 is "gr103", whose root has parts id 1.
    ASSERT_TRUE(api::addProductParts(id, 0, 1));
    // Each refusal changes one argument of the accepted call: first a part id the resource lacks,
    // then a product id nobody has.
    EXPECT_FALSE(api::addProductParts(id, 0, 99));
    EXPECT_FALSE(api::addProductParts(id + 1000, 0, 1));
    // Values past either provider table are refused, not read.
    for (std::uint32_t provider : {67u, (1u << 24) + 11u, 1u << 25, 0xFFFFFFFFu, 1u})
        EXPECT_FALSE(api::addProductParts(id, provider, 1)) << provider;
    GuiProduct* screen = api::findProduct(id);
    ASSERT_NE(screen, nullptr);
    // New parts go to the end of the root's children, and only one of the calls above succeeded,
    // so the last child is that part.
    GuiActionObject* part = screen->getRoot()->getLastChild();
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->partsId, 1);
    EXPECT_EQ(part->ownerProduct, screen);

    api::setProductPartsPosition(id, 1, GuiProduct::Vector(10.0f, 20.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(part->position.x, 10.0f);
    EXPECT_FLOAT_EQ(part->position.y, 20.0f);
    // A changed position must also raise the dirty flag; writing the coordinates alone is not
    // enough.
    EXPECT_NE(part->flags & kObjectDirty, 0u);
    api::setProductPartsHidden(id, 1, true);
    EXPECT_NE(part->flags & kObjectHidden, 0u);
    api::setProductPartsHidden(id, 1, false);
    EXPECT_EQ(part->flags & kObjectHidden, 0u);

    api::openProduct(id, false, true);
    for (int i = 0; i < 3 && !api::isProductOpen(id); ++i) manager->update(0.1f);
    EXPECT_TRUE(api::isProductOpen(id));
    api::closeAndDestroyProduct(id, false);
    // screen and part must not be used after this loop, since the screen they belong to is
    // destroyed in it.
    for (int i = 0; i < 3 && api::findProduct(id); ++i) manager->update(0.1f);
    EXPECT_EQ(api::findProduct(id), nullptr);
    // A name with no screen behind it counts as closed, so a caller waiting for the close still
    // gets its answer after the destroy.
    EXPECT_TRUE(api::isProductClosedNamed(name));
}

// Uses no fixture, so no manager is registered. The first line asserts it, because a pointer left
// over from another test would make the remaining checks meaningless.
TEST(GuiGeneralScreenWithoutManagerTest, AnswersMinusOneAndFalse) {
    ASSERT_EQ(api::getGuiManager(), nullptr);
    EXPECT_EQ(api::createGeneralProduct(FixedName::fromText("#Demo")), -1);
    EXPECT_FALSE(api::addProductParts(0, 0, 1));
    // These two return nothing to check; they only have to come back without a manager.
    api::setProductPartsHidden(0, 1, true);
    api::setProductPartsPosition(0, 1, GuiProduct::Vector(1.0f, 2.0f, 3.0f, 1.0f));
}

// The battle time-gauge row: 550 holds a lead piece, the gauge part 554 and the caption 2104.
std::vector<std::uint8_t> battleBarBlock(bool withGaugePart) {
    gr::Resource r;
    auto component = [](std::uint32_t type, std::int32_t id, std::int32_t parent) {
        gr::Component c;
        c.type = type;
        c.id = id;
        c.parentId = parent;
        return c;
    };
    r.components.push_back(component(1, 550, -1));
    r.components.push_back(component(1, 553, 550));
    // Placed between the lead piece and the caption, so that the test can tell whether the gauge
    // ends up in this part's position among its siblings.
    if (withGaugePart) r.components.push_back(component(1, 554, 550));
    gr::Component caption = component(6, 2104, 550);
    gr::TextStyle style;
    style.boxWidth = 100;
    style.boxHeight = 20;
    // The caption is a text component, and its box is carried in the tail of the record.
    caption.tail = gr::textStyle(style);
    r.components.push_back(caption);
    return gr::writeResource(r).bytes;
}

TEST_F(GuiStartupTest, TheTimeGaugeRowWrapsItsGaugePartAndSetsItsCaption) {
    // Both pointers start with an address that is not null and is never followed. Finding null
    // afterwards proves that the refused call cleared them itself.
    GuiComponent* row = reinterpret_cast<GuiComponent*>(manager);  // overwritten on every answer
    GuiGauge* gauge = reinterpret_cast<GuiGauge*>(manager);
    EXPECT_FALSE(createQvtBar(&row, &gauge)) << "no resource";
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(gauge, nullptr);

    packages()["system"] = package({{"gr_btl_bar01", battleBarBlock(true)}});
    manager->initialize();
    ASSERT_NE(manager->getProvider(50), nullptr);
    ASSERT_TRUE(createQvtBar(&row, &gauge));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(row->partsId, 550);
    EXPECT_EQ(row->position.x, 179.0f);
    EXPECT_EQ(row->position.y, 548.0f);
    EXPECT_NE(row->flags & kObjectDirty, 0u);
    EXPECT_EQ(gauge->mode, 1);
    // The gauge is a new object under the row. It holds part 554 as its bar and takes that part's
    // place right after 553, so the drawing order of the row is kept.
    EXPECT_EQ(gauge->getParent(), row);
    ASSERT_NE(gauge->barObject, nullptr);
    EXPECT_EQ(gauge->barObject->partsId, 554);
    EXPECT_EQ(gauge->getPrevSibling()->partsId, 553);
    auto* caption = dynamic_cast<GuiFontLabel*>(GuiActionObject::findById(row, 2104));
    ASSERT_NE(caption, nullptr);
    // The row belongs to the caller and is deleted before terminate() drops the resource it was
    // built from. The gauge and the caption hang below it, so neither is deleted separately.
    delete row;
    manager->terminate();
}

TEST_F(GuiStartupTest, ATimeGaugeRowWithoutItsGaugePartIsRefusedAndSaidOnce) {
    // The block still has the row, the lead piece and the caption. Only 554 is left out, so the
    // failure comes after the row itself could be found.
    packages()["system"] = package({{"gr_btl_bar01", battleBarBlock(false)}});
    manager->initialize();
    reports();
    GuiComponent* row = nullptr;
    GuiGauge* gauge = nullptr;
    EXPECT_FALSE(createQvtBar(&row, &gauge));
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(gauge, nullptr);
    EXPECT_EQ(count(reports(), "createQvtBar: qvt gauge create error!"), 1);
    manager->terminate();
}

TEST_F(GuiStartupTest, NamedMessagesOpenOnePerNameAndAnswerYesNoOrNothing) {
    manager->initialize();
    EXPECT_EQ(manager->findWindow("#question"), -1);
    // The bars split the text: the first piece is the message and the rest are the choices, so
    // "Yes" is index 0 and "No" is index 1.
    const std::int32_t id = manager->openMessage("#question", "Overwrite?|Yes|No", true, GuiManager::kMessageY);
    ASSERT_GE(id, 0);
    EXPECT_EQ(manager->findWindow("#question"), id);
    auto* window = dynamic_cast<GuiMessageWindow*>(manager->findProduct(id, true));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->message(), "Overwrite?");
    ASSERT_EQ(window->choiceCount(), 2);
    EXPECT_STREQ(window->choice(1), "No");
    EXPECT_EQ(window->cursorIndex(), 1) << "the answer preset to no";
    EXPECT_EQ(window->mode(), GuiMessageWindow::kModeDecideOrCancel);
    // The cursor already rests on "No", yet nothing counts as answered until a decision is made.
    EXPECT_EQ(manager->getAnswer(id), GuiManager::kNoAnswer);
    // The question takes the pad, and runs on while the game is paused (the save screen does).
    manager->update(0.016f);
    EXPECT_EQ(manager->getFocusProduct(), window);
    EXPECT_NE(window->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    struct Case {
        std::int32_t decided, answer;
    };
    for (const Case& c : {Case{0, GuiManager::kYes}, Case{1, GuiManager::kNo}}) {
        window->setCursorIndex(c.decided);
        window->decide();
        EXPECT_EQ(manager->getAnswer(id), c.answer) << c.decided;
        // Asking with true takes the decision back out of the window. That resets the answer, and
        // it lets the second case reuse the same window.
        window->isFinished(true);
        EXPECT_EQ(manager->getAnswer(id), GuiManager::kNoAnswer) << "consumed";
    }
    EXPECT_EQ(manager->getAnswer(-1), GuiManager::kNoAnswer);
    EXPECT_EQ(manager->getAnswer(id + 100), GuiManager::kNoAnswer);

    // A plain text shows without choices; a second text under the same name replaces the first.
    const std::int32_t progress = manager->openMessage("#progress", "Saving...", false, GuiManager::kMessageY);
    auto* shown = dynamic_cast<GuiMessageWindow*>(manager->findProduct(progress, true));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->choiceCount(), 0);
    EXPECT_EQ(shown->mode(), GuiMessageWindow::kModeTextOnly);
    // The replacement gets an id of its own, so a caller has to keep the latest one; an answer or
    // a close under the old id no longer concerns the text on screen.
    const std::int32_t again = manager->openMessage("#progress", "Saved.", false, GuiManager::kMessageY);
    EXPECT_NE(again, progress);
    manager->update(0.016f);
    manager->update(0.016f);
    EXPECT_EQ(manager->findWindow("#progress"), again);
    manager->closeWindow(again);
    manager->closeWindow(id);
    // A closing question gives the pad up at once when the focus is recomputed.
    manager->recomputeInputFocus();
    // No update has run since the close, so the question is still there and closing; it loses the
    // focus while it is still on its way out.
    EXPECT_NE(manager->getFocusProduct(), window);
    // Closing takes several updates. The loop waits for both names to go and stops after 60, so a
    // window that never closes shows up in the checks below.
    for (int i = 0; i < 60 && (manager->findWindow("#progress") >= 0 || manager->findWindow("#question") >= 0); ++i)
        manager->update(0.016f);
    EXPECT_EQ(manager->findWindow("#progress"), -1);
    EXPECT_EQ(manager->findWindow("#question"), -1);
    manager->terminate();
}

}  // namespace
}  // namespace vireo::gui::test
