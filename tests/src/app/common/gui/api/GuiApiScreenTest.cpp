// The facade's screen family over a real manager: lookups that see pending screens, the
// state queries, open, close, destroy, per-screen settings and the input gate.
#include "../GuiScreenFixture.h"

#include <app/common/gui/GuiApi.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/io/Hid.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Drives the facade's free functions against a live manager and checks the answers through ids,
// names, flag bits and a log of deleted screens. A new screen first waits as a pending request,
// and frames move it on, so the order of make, frame, open and settle decides which state a query
// sees. Screens are destroyed by the manager, which is why the tests keep ids and use them once a
// screen may be gone. The later fixtures save, clear or put back state that outlives one manager:
// the button masks and the fade filter.
FixedName name(const char* text) { return FixedName::fromText(text); }

class GuiApiScreenTest : public GuiScreenTest {
protected:
    // Enough frames for a 100 ms action to end.
    void settle() {
        // Three steps of 0.1 s give 0.3 s, three times the length of a 100 ms action. The spare
        // time leaves room for a frame in which an action only starts and for a destruction that
        // waits for the next update.
        for (int i = 0; i < 3; ++i) frame(0.1f);
    }
    // The four answers are compared as one value, so a test proves both that the expected state
    // holds and that the other three do not. The order opening, open, closing, closed is also the
    // order in which byId and byName fill the struct, and it must stay the same in all three
    // places.
    struct States {
        bool opening, open, closing, closed;
        bool operator==(const States& o) const {
            return opening == o.opening && open == o.open && closing == o.closing && closed == o.closed;
        }
    };
    static States byId(std::int32_t id) {
        return {api::isProductOpening(id), api::isProductOpen(id), api::isProductClosing(id), api::isProductClosed(id)};
    }
    // Asks the same four questions by name. A test that uses both forms shows that the name lookup
    // reaches the same screen as the id.
    static States byName(const char* text) {
        FixedName n = name(text);
        return {api::isProductOpeningNamed(n), api::isProductOpenNamed(n), api::isProductClosingNamed(n),
                api::isProductClosedNamed(n)};
    }
};

TEST(GuiApiWithoutManagerTest, EveryFunctionAnswersItsDefault) {
    // A plain TEST has no fixture and so makes no manager. If one were still standing from an
    // earlier test, the defaults below would prove nothing, so the test stops here.
    ASSERT_EQ(api::getGuiManager(), nullptr);
    EXPECT_EQ(api::findProduct(0), nullptr);
    EXPECT_EQ(api::getProductIdByName(name("gr103")), -1);
    EXPECT_FALSE(api::isProductPresentByName(name("gr103")));
    EXPECT_EQ(api::destroyProduct(3, true), 0);
    // Closed is the one state that answers true without a manager. A caller that waits for a
    // screen to close therefore goes on, while one that asks for open or opening gets false.
    EXPECT_TRUE(api::isProductClosed(3));
    EXPECT_TRUE(api::isProductClosedNamed(name("gr103")));
    EXPECT_FALSE(api::isProductOpen(3));
    EXPECT_FALSE(api::isProductOpeningNamed(name("gr103")));
    EXPECT_EQ(api::getGuiFlags(), 0u);
    // The rest are no-ops.
    api::openProduct(3, true, true);
    api::openProductByName(name("gr103"));
    api::closeProduct(3, true);
    api::closeAndDestroyProduct(3, true);
    api::closeProductById(3, true);
    api::closeAndDestroyProductByName(name("gr103"));
    api::notifyProductsReloaded();
    api::setProductDrawLayer(3, 8);
    api::setProductAltLayer(3, true);
    api::setFingerCursorAltLayer(true);
    api::setInputMask(3, true);
}

TEST_F(GuiApiScreenTest, AScreenMadeThisFrameIsFoundAndAnswersBeforeTheUpdate) {
    TestScreen* a = make("gr103");
    const std::int32_t id = a->getId();
    EXPECT_EQ(manager->productCount(), 0u);  // still a pending request
    EXPECT_EQ(api::findProduct(id), a);
    EXPECT_EQ(api::getProductIdByName(name("gr103")), id);
    EXPECT_TRUE(api::isProductPresentByName(name("gr103")));
    // A screen that was made but never opened is in none of the four states. "Not open" must
    // therefore not be read as "closed".
    EXPECT_EQ(byId(id), (States{false, false, false, false}));
    // The open reaches the screen while it is still a pending request: no frame runs between the
    // call and the check, and the state is already opening.
    api::openProduct(id, false, true);
    EXPECT_EQ(byId(id), (States{true, false, false, false}));
    EXPECT_EQ(byName("gr103"), (States{true, false, false, false}));
}

TEST_F(GuiApiScreenTest, AbsentScreensAnswerClosedAndNothingElse) {
    make("gr103");
    frame();
    // -1 is what a failed name lookup returns, so its result can be handed on to the state queries
    // without a test. 4000 is an id no screen here has, and it gets the same answers.
    for (std::int32_t id : {-1, 4000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(api::findProduct(id), nullptr);
        EXPECT_EQ(byId(id), (States{false, false, false, true}));
    }
    EXPECT_EQ(byName("nosuch"), (States{false, false, false, true}));
    EXPECT_EQ(api::getProductIdByName(name("nosuch")), -1);
    EXPECT_FALSE(api::isProductPresentByName(name("nosuch")));
}

TEST_F(GuiApiScreenTest, OpenCloseAndDestroyWhenClosedWalkTheStates) {
    TestScreen* a = make("gr103");
    std::vector<std::int32_t> deleted;
    a->log = &deleted;
    // The id is copied now because the manager deletes the screen later in this test. After that,
    // the log and the id are the means left to ask about it.
    const std::int32_t id = a->getId();
    frame();
    api::openProductByName(name("gr103"));
    EXPECT_EQ(byName("gr103"), (States{true, false, false, false}));
    settle();
    EXPECT_EQ(byId(id), (States{false, true, false, false}));
    // With false the closing action runs, so the screen reads closing now and closed after
    // settle(). The screen stays alive and is opened again below.
    api::closeProduct(id, false);
    EXPECT_EQ(byId(id), (States{false, false, true, false}));
    settle();
    EXPECT_EQ(byId(id), (States{false, false, false, true}));
    EXPECT_TRUE(deleted.empty());  // a plain close keeps the screen

    api::openProduct(id, true, false);
    settle();
    EXPECT_EQ(byId(id), (States{false, true, false, false}));
    api::closeAndDestroyProductByName(name("gr103"));
    EXPECT_EQ(byName("gr103"), (States{false, false, true, false}));
    settle();
    // Comparing the whole log, not just its size, proves that this screen was deleted and that it
    // was deleted once.
    EXPECT_EQ(deleted, std::vector<std::int32_t>{id});
    EXPECT_EQ(api::findProduct(id), nullptr);
}

// A screen whose close does nothing once it is closed, as the main menu's.
class ClosedStaysClosed : public TestScreen {
public:
    ClosedStaysClosed() : TestScreen("gr103", 0, 0.0f, 0.0f) {}
    void close(bool immediate) override {
        // The base class never sees a close that comes after the screen is closed. A destruction
        // that waits for such a close to end would wait for ever, which is the case the next test
        // covers.
        if (stateByte() == kClosed) return;
        TestScreen::close(immediate);
    }
};

TEST_F(GuiApiScreenTest, AClosedScreenAskedToCloseAndGoGoesAtOnce) {
    // A screen that closed by itself takes no close any more: asked to close and be destroyed
    // it would otherwise stand for ever (the tour waited on such a main menu).
    std::vector<std::int32_t> deleted;
    // Made by hand because make() builds a plain TestScreen. Once added, the screen belongs to the
    // manager, which deletes it, so the test must not.
    auto* a = new ClosedStaysClosed();
    manager->addProduct(a);
    a->log = &deleted;
    const std::int32_t id = a->getId();
    settle();
    api::openProduct(id, true, false);
    settle();
    api::closeProduct(id, false);
    settle();
    // The screen has to be closed before the next call. If it were still closing, the destruction
    // could follow the ordinary path and the special case would not be reached.
    ASSERT_EQ(byId(id), (States{false, false, false, true}));
    api::closeAndDestroyProduct(id, false);
    settle();
    EXPECT_EQ(deleted, std::vector<std::int32_t>{id});
    EXPECT_EQ(api::findProduct(id), nullptr);
}

TEST_F(GuiApiScreenTest, CloseFormsMarkDestroyAsTheirTableSays) {
    // Each row wraps one close form in a lambda without captures, which converts to a plain
    // function pointer. The two flags tell whether the form marks the screen for destruction and
    // whether it skips the closing action.
    struct Case {
        const char* what;
        void (*close)(std::int32_t id);
        bool destroys;
        bool closingAtOnce;  // false: the closing action still runs
    };
    const Case cases[] = {
        {"closeProduct", [](std::int32_t id) { api::closeProduct(id, false); }, false, false},
        {"closeAndDestroyProduct", [](std::int32_t id) { api::closeAndDestroyProduct(id, false); }, true, false},
        {"closeProductById destroy", [](std::int32_t id) { api::closeProductById(id, true); }, true, true},
        {"closeProductById keep", [](std::int32_t id) { api::closeProductById(id, false); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is used in each round, so each round must end with its screen gone. The
        // rows that keep their screen destroy it by hand at the end of the loop.
        TestScreen* a = make("#case");
        const std::int32_t id = a->getId();
        a->open(true, false);
        frame();
        ASSERT_TRUE(api::isProductOpen(id));
        c.close(id);
        // The flag is read right after the close, while the screen certainly still exists. After
        // settle() the pointer may be dead, so the last check goes through the id.
        EXPECT_EQ((a->flags() & GuiProduct::kFlagAutoDestroy) != 0, c.destroys);
        // One millisecond is far too short for the closing action to end. A screen that reads
        // closed after it has skipped the action, as closeProductById does when it also destroys.
        frame(0.001f);
        EXPECT_EQ(api::isProductClosed(id), c.closingAtOnce);
        settle();
        EXPECT_EQ(api::findProduct(id) == nullptr, c.destroys);
        if (!c.destroys) api::destroyProduct(id, true);
    }
}

TEST_F(GuiApiScreenTest, ClosingATitleMenuAlsoEndsItsSpecialScreen) {
    // The accessor value makes this screen a title menu for the facade. The special screen has no
    // such mark, and the close below is given only the title's id, so the facade has to find the
    // special screen itself.
    TestScreen* title = make("#TitleMenu", kAccessTitleMenu, 0.0f, 0.0f);
    TestScreen* special = make("#TitleSp", 0, 0.0f, 0.0f);
    frame();
    api::closeProduct(title->getId(), true);
    // The special screen is marked at once but is still alive, so its flags can be read. It
    // disappears in the two frames that follow, while the title, closed without a mark, stays.
    EXPECT_NE(special->flags() & GuiProduct::kFlagAutoDestroy, 0u);
    frame();
    frame();
    EXPECT_EQ(api::getProductIdByName(name("#TitleSp")), -1);
    EXPECT_EQ(api::findProduct(title->getId()), title);
}

TEST_F(GuiApiScreenTest, DestroyImmediateTakesChildrenFirstAndDeferredWaitsForTheUpdate) {
    std::vector<std::int32_t> deleted;
    TestScreen* parent = make("#parent");
    TestScreen* child = make("#child");
    TestScreen* other = make("#other");
    // The child is tied to its parent by id, not by pointer. The destruction of the parent follows
    // this link, and the third screen has no link and must not be touched by it.
    child->setParentId(parent->getId());
    for (TestScreen* s : {parent, child, other}) s->log = &deleted;
    // All three ids are read before the first destruction, since the screens are deleted one after
    // another below and their pointers die with them.
    const std::int32_t idParent = parent->getId(), idChild = child->getId(), idOther = other->getId();
    frame();

    EXPECT_EQ(api::destroyProduct(idOther, false), 0);
    EXPECT_EQ(api::findProduct(idOther), other);  // until the update
    EXPECT_TRUE(deleted.empty());
    frame();
    EXPECT_EQ(deleted, std::vector<std::int32_t>{idOther});

    deleted.clear();
    // With true the deletion happens inside the call, with no frame in between. The log shows the
    // child before the parent, so a child never outlives the parent it points to.
    EXPECT_EQ(api::destroyProduct(idParent, true), 0);
    EXPECT_EQ(deleted, (std::vector<std::int32_t>{idChild, idParent}));
    EXPECT_EQ(api::findProduct(idChild), nullptr);

    api::destroyProduct(idParent, true);  // a second time only reports
    EXPECT_EQ(count(reports(), "GuiProductを多重破棄しました"), 1);
}

TEST_F(GuiApiScreenTest, ReloadNotifiesEveryLiveScreenWithOne) {
    TestScreen* a = make("#a");
    TestScreen* b = make("#b");
    frame();
    api::notifyProductsReloaded();
    for (TestScreen* s : {a, b}) {
        // One call gives one notification to each live screen, however many screens the manager
        // holds.
        EXPECT_EQ(s->notifies, 1);
        EXPECT_EQ(s->lastNotify, 0);
    }
}

TEST_F(GuiApiScreenTest, PerScreenSettingsReachTheScreen) {
    TestScreen* a = make("#a");
    const std::int32_t id = a->getId();
    frame();
    api::setProductDrawLayer(id, 6);
    EXPECT_EQ(a->getDrawLayer(), 6u);
    api::setProductAltLayer(id, true);
    // Turning the alternative layer on moves the screen from layer 6 to 8 and sets bit 0x10.
    // Turning it off gives layer 10 and clears the bit: the earlier 6 is not restored, so a caller
    // that wants it back must set it again.
    EXPECT_EQ(a->getDrawLayer(), 8u);
    EXPECT_NE(a->flags() & 0x10u, 0u);
    api::setProductAltLayer(id, false);
    EXPECT_EQ(a->getDrawLayer(), 10u);
    EXPECT_EQ(a->flags() & 0x10u, 0u);
    api::setProductHighPriority(id, true);
    // High priority is kept as the bit that lets a screen keep running. It is a flag and not a
    // number, so there is nothing between on and off.
    EXPECT_NE(a->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    api::setProductHighPriority(id, false);
    EXPECT_EQ(a->flags() & GuiProduct::kFlagKeepsRunning, 0u);
    api::setProductFocusable(id, false);
    EXPECT_EQ(a->flags() & GuiProduct::kFlagFocusable, 0u);
}

class GuiApiInputGateTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        // The two masks are globals of the input code and outlive the manager. They are saved here
        // and put back in TearDown, or the layout of one test would leak into the next.
        confirm_ = io::confirmButtonMask;
        cancel_ = io::cancelButtonMask;
    }
    void TearDown() override {
        io::confirmButtonMask = confirm_;
        io::cancelButtonMask = cancel_;
        GuiScreenTest::TearDown();
    }
    std::uint32_t confirm_ = 0, cancel_ = 0;
};

TEST_F(GuiApiInputGateTest, ButtonIndicesFollowTheConfirmLayout) {
    for (bool opposite : {true, false}) {
        SCOPED_TRACE(opposite);
        // Index 0 is confirm and index 1 is cancel, whatever the buttons are. With the opposite
        // layout confirm is 0x20, so index 0 gives 0x20 and index 1 gives 0x80; the other layout
        // swaps them.
        io::confirmButtonMask = opposite ? 0x20u : 0x80u;
        io::cancelButtonMask = opposite ? 0x80u : 0x20u;
        EXPECT_EQ(api::getButtonMask(0), opposite ? 0x20 : 0x80);
        EXPECT_EQ(api::getButtonMask(1), opposite ? 0x80 : 0x20);
    }
    // Indices 2 to 8 do not depend on the confirm layout. An index outside the table, here 9 and
    // -1, gives the empty mask 0, which matches no button.
    const std::int32_t fixed[][2] = {{2, 0x8000}, {3, 0x4}, {4, 0x8}, {5, 0x1}, {6, 0x2},
                                     {7, 0x10},   {8, 0x100}, {9, 0}, {-1, 0}};
    for (const auto& f : fixed) EXPECT_EQ(api::getButtonMask(f[0]), f[1]) << f[0];
}

TEST_F(GuiApiInputGateTest, PresetsPassExactlyTheirButtons) {
    io::confirmButtonMask = 0x20u;
    io::cancelButtonMask = 0x80u;
    struct Case {
        std::int32_t type;
        bool raw;
        std::uint32_t passes;
    };
    // With raw set, the number is itself the mask of blocked buttons: 0 passes everything and 0x20
    // passes ~0x20. Without raw it is a preset number. Preset 1 passes 0x8023, preset 2 adds
    // cancel (0x80) and passes 0x80A3. 0x20 is no preset, so without raw it blocks nothing.
    const Case cases[] = {
        {0, true, 0xFFFFFFFFu},
        {1, false, 0x20u | 0x8000u | 0x1u | 0x2u},
        {2, false, 0x20u | 0x80u | 0x8000u | 0x1u | 0x2u},
        {3, false, 0x20u | 0x8000u | 0x4u | 0x8u},
        {4, false, 0x20u | 0x80u | 0x8000u | 0x4u | 0x8u | 0x1u | 0x2u},
        {5, false, 0x8000u | 0x100u},
        {6, false, 0x20u | 0x8000u},
        {7, false, 0x20u | 0x8000u | 0x4u | 0x8u | 0x1u | 0x2u},
        {100, false, 0x8000u},
        {0x20, true, ~0x20u},
        {0x20, false, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Preset 5 leaves 0x8100 behind. A call that did nothing would be noticed by that value in
        // each row but the one for preset 5 itself.
        api::setInputMask(5, false);  // something else first
        api::setInputMask(c.type, c.raw);
        EXPECT_EQ(manager->getEnabledInputMask(), c.passes);
    }
}

TEST_F(GuiApiInputGateTest, TheWaitPresetsArmAndDisarmWithoutTouchingTheMask) {
    api::setInputMask(3, false);
    const std::uint32_t mask = manager->getEnabledInputMask();
    api::setInputMask(1000, false);
    EXPECT_TRUE(manager->isInputWaitArmed());
    EXPECT_EQ(manager->getEnabledInputMask(), mask);
    // Raw is true here, yet the number 1001 is not used as a blocking mask: the wait presets are
    // recognised first. The mask that preset 3 left stays in force through both calls.
    api::setInputMask(1001, true);
    EXPECT_FALSE(manager->isInputWaitArmed());
    EXPECT_EQ(manager->getEnabledInputMask(), mask);
}

class GuiApiFadeTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        GuiFadeFilter& fades = GuiFadeFilter::instance();
        // The filter is one shared object, so fades from an earlier test would shift the ids.
        // After the clear, the two names below get ids 0 and 1, and the tests count on those
        // numbers.
        fades.clear();
        ASSERT_TRUE(fades.addNamedFade("3DAfterFade", 0, 1));
        ASSERT_TRUE(fades.addNamedFade("MenuAfterFade", 1, 1));
    }
    void TearDown() override {
        GuiFadeFilter::instance().clear();
        GuiScreenTest::TearDown();
    }
};

TEST_F(GuiApiFadeTest, AddingAFadeKeepsAnExistingIdAndTakesTheNewLayerAndHold) {
    GuiFadeFilter& fades = GuiFadeFilter::instance();
    // A known name gets its old id 1 back and the count stays at 2. Only its layer and its hold
    // flag change, so an id that somebody has kept goes on naming the same fade.
    EXPECT_EQ(api::addFadeLayer("MenuAfterFade", 3, false), 1);
    EXPECT_EQ(fades.count(), 2);
    EXPECT_EQ(fades.fadeById(1)->layer, 3);
    EXPECT_FALSE(fades.fadeById(1)->hold);
    EXPECT_EQ(api::addFadeLayer("MyFade", 2, true), 2);
    // A removed fade frees its id; the others keep theirs.
    api::removeFadeLayer("3DAfterFade");
    EXPECT_EQ(fades.findNamedFade("3DAfterFade"), -1);
    EXPECT_EQ(fades.findNamedFade("MyFade"), 2);
    // Removing the first fade left id 0 free, and the new name takes it instead of 3. An id kept
    // after a removal can therefore name another fade.
    EXPECT_EQ(api::addFadeLayer("Other", 0, false), 0);
    // An empty or null name is refused with -1 and adds nothing. That leaves "Other" at 0,
    // "MenuAfterFade" at 1 and "MyFade" at 2, the three counted at the end.
    EXPECT_EQ(api::addFadeLayer("", 0, false), -1);
    EXPECT_EQ(api::addFadeLayer(nullptr, 0, false), -1);
    api::removeFadeLayer("nosuch");
    EXPECT_EQ(fades.count(), 3);
}

TEST_F(GuiApiFadeTest, TheListIsOrderedByLayerAndANameKeepsItsPlace) {
    GuiFadeFilter& fades = GuiFadeFilter::instance();
    fades.clear();
    ASSERT_EQ(fades.registerFade("A", 2, false), 0);
    ASSERT_EQ(fades.registerFade("B", 1, false), 1);
    ASSERT_EQ(fades.registerFade("C", 2, false), 2);
    // A with layer 2 comes first, B with layer 1 goes before it, and C with layer 2 goes behind A,
    // its equal. Giving A layer 0 afterwards does not move it, so the list reads B, A, C although
    // A now has the lowest layer.
    ASSERT_EQ(fades.registerFade("A", 0, true), 0);  // keeps its place
    std::string order;
    for (const GuiFadeFilter::Fade& f : fades.fades()) order += f.name;
    EXPECT_EQ(order, "BAC");
    // Names compare on their first 31 characters.
    const std::string longName(40, 'x');
    // The name of 40 characters is found again by its first 31. Two names that differ only after
    // that point would be one fade.
    const std::int32_t id = fades.registerFade(longName.c_str(), 3, false);
    EXPECT_EQ(fades.findNamedFade(std::string(31, 'x').c_str()), id);
}

// The nine indexed fades run over the GUI manager's frames: the curve, the hold while paused,
// the done state, the fade amount (the largest alpha of any layer), the world switch, finishing
// and clearing.
TEST_F(GuiApiFadeTest, FadesRunOverTheFramesAndReportTheirStateAndAmount) {
    const char* const names[] = {"3DAfterFade", "MenuAfterFade", "TextAfterFade", "SystemFade", "ErrorMsgFade",
                                 "Prog3DAfterFade", "SkipFade", "LiveSkipFade", "TutorialFade"};
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(api::fadeIndexName(i), names[i]) << i;
    EXPECT_EQ(api::fadeIndexName(-1), nullptr);
    EXPECT_EQ(api::fadeIndexName(9), nullptr);
    // Static because the callback below has no captures and must still reach it. It keeps its
    // content when the test is repeated in one process, so it is emptied first.
    static std::vector<int> switches;
    switches.clear();
    GuiFadeFilter::setWorldSwitch([](bool shown) { switches.push_back(shown ? 1 : 0); });
    GuiFadeFilter& fades = GuiFadeFilter::instance();

    // Fading out to white over 500 ms, linear.
    api::startScreenFade(false, 255, 255, 255, 500.0f);
    EXPECT_TRUE(api::isLayerFading(0));
    EXPECT_TRUE(api::isFadingOut());
    EXPECT_FALSE(api::isFadingIn());
    // Durations are in milliseconds and update() takes seconds: 0.25 s of 500 ms is half the way,
    // which gives alpha 0.5. The colour bytes run from 0 to 255 and arrive as 0 to 1, so red reads
    // 1.
    manager->update(0.25f);
    EXPECT_NEAR(fades.currentColor("3DAfterFade").a, 0.5f, 1e-4);
    EXPECT_FLOAT_EQ(fades.currentColor("3DAfterFade").r, 1.0f);
    EXPECT_NEAR(api::getFadeAmount(), 0.5f, 1e-4);
    EXPECT_TRUE(switches.empty());
    manager->update(0.25f);
    EXPECT_FALSE(api::isLayerFading(0));
    EXPECT_FLOAT_EQ(api::getFadeAmount(), 1.0f);
    // The switch is called when the cover is complete and not while it grows. At alpha 0.5 the
    // list was still empty.
    EXPECT_EQ(switches, std::vector<int>{0});  // covered: the world is hidden

    // Curves at half time: fast start about 0.7071, slow start about 0.2929.
    EXPECT_NEAR(GuiFadeFilter::curveValue(1, 0.5f), 0.7071f, 1e-4);
    EXPECT_NEAR(GuiFadeFilter::curveValue(2, 0.5f), 0.2929f, 1e-4);
    // A curve number that is not known gives 0 at half time, not the linear 0.5.
    EXPECT_FLOAT_EQ(GuiFadeFilter::curveValue(7, 0.5f), 0.0f);

    // Fading back in from the current colour; a held fade waits while the GUI is paused.
    api::startLayerFadeFromCurrent(0, true, 1000.0f, 0);
    EXPECT_TRUE(api::isFadingIn());
    // The pause covers 0.5 s of a 1000 ms fade. If the fade ran on, alpha would be 0.5 at the
    // first check and 0 at the second; since it holds, the values are 1 and 0.5.
    manager->setPauseMode(true, 0);
    manager->update(0.5f);
    EXPECT_FLOAT_EQ(fades.currentColor("3DAfterFade").a, 1.0f);  // "3DAfterFade" holds
    manager->setPauseMode(false, 0);
    manager->update(0.5f);
    EXPECT_NEAR(fades.currentColor("3DAfterFade").a, 0.5f, 1e-4);
    EXPECT_EQ(switches, (std::vector<int>{0, 1}));  // no longer covered: shown again

    // A duration of 1.5 ms sets the target at once.
    api::startFadeFromTo("MenuAfterFade", api::FadeColor{0, 0, 0, 0}, api::FadeColor{0, 0, 0, 0.75f}, 1.5f, 0);
    // No update runs between the start and these checks. So short a duration sets the end value
    // inside the call, and the fade never reads as running.
    EXPECT_FALSE(api::isFadingByName("MenuAfterFade"));
    EXPECT_FLOAT_EQ(fades.currentColor("MenuAfterFade").a, 0.75f);
    EXPECT_FALSE(api::isFadingByName("nosuch"));
    // Finishing: every fade done and clear; clearing sets the three first fades clear at once.
    api::finishAllFades();
    // Finishing needs one update before the amount is 0, while clearFades() below shows its effect
    // at once, without a frame.
    manager->update(0.016f);
    EXPECT_FLOAT_EQ(api::getFadeAmount(), 0.0f);
    EXPECT_FALSE(api::isFadingOut());
    EXPECT_FALSE(api::isFadingIn());
    api::startScreenFade(false, 0, 0, 0, 100.0f);
    api::clearFades();
    EXPECT_FALSE(api::isLayerFading(0));
    EXPECT_FLOAT_EQ(fades.currentColor("3DAfterFade").a, 0.0f);
    // The switch belongs to the shared filter, and clearing the fades is not relied on to remove
    // it. Left in place, later tests would go on writing to this list.
    GuiFadeFilter::setWorldSwitch(nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
