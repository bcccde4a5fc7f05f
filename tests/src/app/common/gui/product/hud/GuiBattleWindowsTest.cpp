// The battle windows through the facade, over a started GUI: the target information and
// chain windows and the words they share, the HP and gauge window's one member and its
// segments, the rolling cinematic command texts, the arts name and its owner, the command
// menu, the enemy information and the character information number.
#include "../../GuiWindowResources.h"
#include "../../TextTableWriter.h"

#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/load/GuiResourceProvider.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/db/battle/AugurInfo.h>
#include <app/common/gui/product/hud/GuiAugur.h>
#include <app/common/gui/product/hud/GuiBattleHud.h>
#include <app/common/gui/product/hud/GuiBattleTargetInfoWindow.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/gui/product/tarka/battle/BattleMenu.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/main/RegionSettings.h>
#include <writers/GuiResourceWriter.h>

#include <cstdio>
#include <string>
#include <vector>

namespace vireo::gui::test {
namespace {

// Calls the facade's battle functions by screen id, then finds the same screen in the manager and
// compares its state with what was handed over. Where a screen asks the battle for facts, a test
// installs a source table whose lambdas read globals, so changing a global between two calls
// changes the battle. Opening, closing and destroying go on over frames, which is why many checks
// follow a bounded loop of frames. Two fixtures build on the battle window one or stand beside it:
// one adds battle parts for the banner, the other needs only a heap for static helpers.
bool gCinematic = false;
// Filled by position: the fifth entry reports the cinematic mode, and the entries after it keep
// their defaults.
const api::BattleValueSource kCinematicSource = {
    [] { return true; }, [] { return 0; }, [](std::int32_t*) { return false; }, [] { return 0; },
    [] { return gCinematic; },
};
bool gHeld = false;
// The sixth entry reports the hold, so the fifth has to be given as well to reach it.
const api::BattleValueSource kHeldSource = {
    [] { return true; }, [] { return 0; }, [](std::int32_t*) { return false; }, [] { return 0; },
    [] { return false; }, [] { return gHeld; },
};

class GuiBattleWindowsTest : public GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        // Only this global is reset here. The tests that use the others set them before they
        // install a source that reads them.
        gCinematic = false;
    }
    void TearDown() override {
        api::setBattleValueSource(nullptr);
        GuiSystemWindowTest::TearDown();
    }
    // Finds a screen by id and returns it as T, or null when there is no such screen. The cast is
    // static and checks nothing, so the accessor passed must be the one that belongs to T.
    template <class T>
    T* screen(std::int32_t id, std::int32_t accessor) {
        GuiProduct* p = manager->findProduct(id, true);
        return p ? static_cast<T*>(p->getAccessor(accessor)) : nullptr;
    }
};

TEST_F(GuiBattleWindowsTest, WithoutBattlePartsTheTargetWindowKeepsItsTargetAndIcons) {
    const std::int32_t id = api::createTargetInfoWindow(7);
    auto* window = screen<GuiBattleTargetInfoWindow>(id, GuiBattleTargetInfoWindow::kAccessor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), FixedName::fromText("#TargetInfo"));
    EXPECT_EQ(window->userData(), 7);
    EXPECT_EQ(window->getTarget(), -1);
    EXPECT_EQ(window->stateByte(), GuiProduct::kCreatedClosed);  // made, not opened
    EXPECT_EQ(window->getDrawLayer(), 12u);
    // No battle parts are loaded, so the pieces do not exist. The setters below must still store
    // what they are given.
    EXPECT_EQ(window->frontGauge(), nullptr);

    // The new window's target is -1 already, so what this call changes is the name's hidden state.
    // Setting 12 afterwards shows the name again and stores the handle, although no source is
    // installed to confirm it.
    api::setTargetInfoTarget(id, -1);
    EXPECT_TRUE(window->isNameHidden());
    api::setTargetInfoTarget(id, 12);
    EXPECT_FALSE(window->isNameHidden());
    EXPECT_EQ(window->getTarget(), 12);
    api::setTargetInfoGauges(id, 40, 90);
    EXPECT_EQ(window->storedHp(), 40);

    // These two ints only lend their addresses: the checks compare pointers and not contents.
    const int list = 0, entries = 0;
    api::setTargetInfoStatusIcons(id, &list);
    EXPECT_EQ(window->statusIcons().list, &list);
    // The icons come either as one list or as entries with a count and a value. Giving the second
    // form clears the pointer of the first, so the two are not held together.
    api::setTargetInfoStatusIconList(id, 3, &entries, 5);
    EXPECT_EQ(window->statusIcons().list, nullptr);
    EXPECT_EQ(window->statusIcons().count, 3);
    EXPECT_EQ(window->statusIcons().entries, &entries);
    EXPECT_EQ(window->statusIcons().value, 5);

    api::setTargetInfoVisible(id, false, 0);
    EXPECT_TRUE((window->getRoot()->flags & kObjectHidden) != 0);
    api::setTargetInfoVisible(id, true, 0);
    EXPECT_FALSE((window->getRoot()->flags & kObjectHidden) != 0);

    // The rectangle follows the root, 23 to the left and 36 up: 100 - 23 = 77 and 200 - 36 = 164.
    // Its w is 1 although the root's w is 0 here.
    window->getRoot()->position = {100.0f, 200.0f, 3.0f, 0.0f};
    const GuiProduct::Vector rect = api::getTargetInfoRect();
    EXPECT_FLOAT_EQ(rect.x, 77.0f);
    EXPECT_FLOAT_EQ(rect.y, 164.0f);
    EXPECT_FLOAT_EQ(rect.w, 1.0f);
}

TEST_F(GuiBattleWindowsTest, SettersOfAMissingOrOtherScreenChangeNothing) {
    TestScreen* other = make("other", 0);
    const std::int32_t values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Covers three ways to miss: a negative id, an id nobody holds, and the id of a living screen
    // of another class. In the last case the lookup succeeds, so the setters have to notice that
    // the screen is not theirs.
    for (std::int32_t id : {-1, 4095, other->getId()}) {
        api::setTargetInfoTarget(id, 3);
        api::setTargetInfoGauges(id, 1, 2);
        api::setChainInfo(id, values);
        api::setChainInfoGaugeVisible(id, false);
        api::setHpQvtMemberHp(id, 0, 10);
        api::showCharaInfoNumber(id, {}, {}, 5);
        api::setAugurInfo(id, 1, 2);
        api::closeArtsNameWindow(id);
        EXPECT_EQ(api::finishCinematicCommandText(id), 0);
    }
    EXPECT_EQ(other->stateByte(), GuiProduct::kConstructed);
    // These take no id and look for a screen by name. With none to find they return 0.
    EXPECT_EQ(api::setTargetInfoFocusable(true), 0);  // no "#TargetInfo"
    EXPECT_EQ(api::setTargetListFocusable(true), 0);
}

TEST_F(GuiBattleWindowsTest, TheChainWindowSharesTheTargetWordAndPosition) {
    const std::int32_t info = api::createTargetInfoWindow(1);
    const std::int32_t chainId = api::createBattleChainInfo();
    auto* chain = screen<GuiBattleChainInfo>(chainId, GuiBattleChainInfo::kAccessor);
    auto* window = screen<GuiBattleTargetInfoWindow>(info, GuiBattleTargetInfoWindow::kAccessor);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->getName(), FixedName::fromText("#BtlChain"));
    EXPECT_EQ(chain->stateByte(), GuiProduct::kCreatedClosed);
    EXPECT_FLOAT_EQ(chain->getRoot()->position.x, 880.0f);
    EXPECT_FLOAT_EQ(chain->getRoot()->position.y, 104.0f);

    // A second word is put in first, to show that setting the target clears it. The call takes no
    // id and reaches both windows.
    chain->setSecondWord(44);
    api::setBattleChainTarget(9);
    EXPECT_EQ(chain->targetWord(), 9);
    EXPECT_EQ(chain->secondWord(), 0);
    EXPECT_EQ(window->targetWord(), 9);

    // The two windows keep different parts of the same point. The target window moves 120 to the
    // left of it, 10 - 120 = -110, and keeps z. The chain window stores x, y and w unshifted, so
    // its third number is 0.5 and not 30.
    api::setBattleTargetPosition(info, {10.0f, 20.0f, 30.0f, 0.5f});
    EXPECT_FLOAT_EQ(window->position().z, 30.0f);
    EXPECT_FLOAT_EQ(window->position().x, -110.0f) << "kept 120 to the left";
    EXPECT_FLOAT_EQ(chain->targetPosition()[0], 10.0f);
    EXPECT_FLOAT_EQ(chain->targetPosition()[1], 20.0f);
    EXPECT_FLOAT_EQ(chain->targetPosition()[2], 0.5f);
    // Placing the target puts the chain's name label back; the root stays.
    chain->nameLabel()->position.x = 55.0f;
    api::setBattleTargetPosition(info, {10.0f, 20.0f, 30.0f, 0.5f});
    EXPECT_FLOAT_EQ(chain->nameLabel()->position.x, 0.0f);
    EXPECT_FLOAT_EQ(chain->nameLabel()->position.y, -22.0f);
    EXPECT_FLOAT_EQ(chain->getRoot()->position.x, 880.0f);
    // Its owner opens it: the root fades in over 6 frames.
    chain->open(false, false);
    EXPECT_TRUE(chain->getRoot()->isActionPlaying(1));
    // The bound of 8 leaves room beyond the six frames of the fade, and the loop stops as soon as
    // the window is active.
    for (int i = 0; i < 8 && chain->stateByte() != GuiProduct::kActive; ++i) frame();
    EXPECT_EQ(chain->stateByte(), GuiProduct::kActive);
    // Another screen's id moves only the chain window's copy.
    api::setBattleTargetPosition(chainId, {1.0f, 2.0f, 3.0f, 4.0f});
    EXPECT_FLOAT_EQ(window->position().x, -110.0f);
    EXPECT_FLOAT_EQ(chain->targetPosition()[0], 1.0f);

    // The values travel as a bare pointer with no count, so the array must hold all nine. Index 8
    // is the last, and the naming test further down uses it for the combatant's handle.
    const std::int32_t values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    api::setChainInfo(chainId, values);
    EXPECT_EQ(chain->value(8), 9);
    api::setChainInfoGaugeVisible(chainId, false);
    EXPECT_TRUE(chain->isGaugeHidden());
    api::setChainInfoGaugeVisible(chainId, true);
    EXPECT_FALSE(chain->isGaugeHidden());

    EXPECT_FALSE(window->flags() & GuiProduct::kFlagFocusable);
    api::setTargetInfoFocusable(true);
    EXPECT_TRUE(window->flags() & GuiProduct::kFlagFocusable);
    // A plain test screen with the right name is enough, since the facade finds the list by its
    // name and sets a flag that any screen has.
    TestScreen* list = make("#BtlTgtList");
    api::setTargetListFocusable(true);
    EXPECT_TRUE(list->flags() & GuiProduct::kFlagFocusable);
}

TEST_F(GuiBattleWindowsTest, TheHpWindowsMemberZeroTakesSegmentsOnTheFullOneOutsideCinematics) {
    const std::int32_t id = api::createBattleHpQvtWindow();
    auto* window = dynamic_cast<GuiBattleHpQvtWindow*>(manager->findProduct(id, true));
    ASSERT_NE(window, nullptr);
    // A reference into the window, so each check below reads the live member and not a copy.
    GuiBattleHpQvtWindowMember& row = *window->member(0);
    ASSERT_EQ(row.segments[0].maximum, 200);  // the time gauge's limit

    reports();
    // The window has a single member, so index 1 lies past the end. It changes nothing and is not
    // reported, while the negative index below changes nothing but is.
    api::setHpQvtMemberHp(id, 1, 500);
    api::setHpQvtMemberChara(id, 1, 3, 4);
    api::setHpQvtMemberSegment(id, 1, 50, 2);
    EXPECT_EQ(row.hp, 0);
    EXPECT_EQ(row.chara, -1);
    EXPECT_EQ(row.segments[2].value, 0);
    EXPECT_EQ(count(reports(), "member"), 0) << "a higher index is quietly ignored";
    api::setHpQvtMemberHp(id, -1, 500);
    EXPECT_EQ(row.hp, 0);
    EXPECT_EQ(count(reports(), "HP window member -1"), 1);

    api::setHpQvtMemberHp(id, 0, 500);
    api::setHpQvtMemberChara(id, 0, 3, 4);
    EXPECT_EQ(row.hp, 500);
    EXPECT_EQ(row.chara, 3);
    EXPECT_EQ(row.value, 4);
    // One refresh in total since the window was made: the ignored calls for index 1 brought none,
    // and the two accepted calls did not bring one each.
    EXPECT_EQ(window->layoutRefreshCount(), 1);
    const bool hidden = false;
    api::setHpQvtMemberShown(id, 0, &hidden);
    EXPECT_FALSE(row.shown);
    // Null does not mean shown or hidden. It leaves the last state, which is why the member is
    // hidden first.
    api::setHpQvtMemberShown(id, 0, nullptr);
    EXPECT_FALSE(row.shown);

    // Without a battle, and outside its cinematic mode, segment 0 means segment 2.
    api::setHpQvtMemberSegment(id, 0, 60, 0);
    EXPECT_EQ(row.segments[0].value, 0);
    EXPECT_EQ(row.segments[2].value, 60);
    api::setBattleValueSource(&kCinematicSource);
    // The source is installed but still reports no cinematic mode, so a value for segment 1 also
    // lands in segment 2 and replaces the 60 there.
    api::setHpQvtMemberSegment(id, 0, 70, 1);
    EXPECT_EQ(row.segments[2].value, 70);
    // From here on values reach the segment they name. The effect checks below depend on it as
    // well, because outside this mode their value for segment 0 would go to segment 2.
    gCinematic = true;
    api::setHpQvtMemberSegment(id, 0, 30, 1);
    api::setHpQvtMemberSegment(id, 0, 99, 3);  // no such segment
    EXPECT_EQ(row.segments[1].value, 30);
    // The effect starts only when the value reaches the maximum: 199 of 200 starts none and 200
    // starts one.
    api::setHpQvtMemberSegmentWithEffect(id, 0, 199, 0);
    EXPECT_EQ(row.segments[0].fullEffects, 0);
    api::setHpQvtMemberSegmentWithEffect(id, 0, 200, 0);
    EXPECT_EQ(row.segments[0].fullEffects, 1);

    // Values 200, 30, 70 with 25 % of 200 to come: capped at the maximum.
    api::previewHpQvtMemberSegments(id, 0, 25);
    EXPECT_EQ(row.segments[0].shown, 200);
    EXPECT_EQ(row.segments[1].shown, 80);
    EXPECT_EQ(row.segments[2].shown, 120);
    // This percentage times 200 does not fit in 32 bits. The sum must still end at the cap and not
    // wrap round to a small or negative number.
    api::previewHpQvtMemberSegments(id, 0, 0x7FFFFFFF);
    EXPECT_EQ(row.segments[1].shown, 200);

    const int list = 0;
    api::setHpQvtMemberStatusIcons(id, 1, &list);
    EXPECT_EQ(row.statusIcons.list, nullptr);
    api::setHpQvtMemberStatusIcons(id, 0, &list);
    EXPECT_EQ(row.statusIcons.list, &list);
    api::setHpQvtMemberStatusIconList(id, 0, 2, &list, 8);
    EXPECT_EQ(row.statusIcons.count, 2);

    // A count above the one member is taken as given. A negative count is refused and reported,
    // and the earlier 3 stays.
    api::checkHpQvtMemberCount(id, 3);
    EXPECT_EQ(window->memberCount(), 3);
    api::checkHpQvtMemberCount(id, -2);
    EXPECT_EQ(window->memberCount(), 3);
    EXPECT_EQ(count(reports(), "member count -2"), 1);
}

TEST_F(GuiBattleWindowsTest, CinematicCommandTextsRollThroughSixteenNames) {
    std::int32_t ids[16];
    for (int i = 0; i < 16; ++i) {
        ids[i] = api::showCinematicCommandTextWith(100 + i, i);
        ASSERT_GE(ids[i], 0) << i;
        // The fixed part of the name has 12 characters, so with two digits and the terminator it
        // takes 15 of the 16 bytes.
        char name[16];
        std::snprintf(name, sizeof name, "#BtCnmCmdTxt%02d", i);
        EXPECT_EQ(manager->findProduct(ids[i], true)->getName(), FixedName::fromText(name));
    }
    auto* first = screen<GuiBattleCinematicCommandText>(ids[0], GuiBattleCinematicCommandText::kAccessor);
    EXPECT_EQ(first->command(), 100);
    EXPECT_EQ(first->stateByte(), GuiProduct::kOpening);
    // The counter wrapped to "00", which is still there.
    EXPECT_EQ(api::showCinematicCommandText(1), -1);
    EXPECT_EQ(api::setCinematicCommandTextValue(ids[1], 55), 0);
    EXPECT_EQ(screen<GuiBattleCinematicCommandText>(ids[1], GuiBattleCinematicCommandText::kAccessor)->getValue(), 55);

    // Finished, "01" closes and goes; the next name ("01") is free again.
    api::finishCinematicCommandText(ids[1]);
    // Finishing only starts the closing. The screen and its name are released some frames later,
    // so the name cannot be used again before that.
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(manager->findProduct(ids[1], true), nullptr);
    EXPECT_GE(api::showCinematicCommandText(2), 0);

    manager->terminate();  // not initialised: the GUI refuses these
    // After terminate the functions that create a screen answer -1, while the setter still answers
    // 0.
    EXPECT_EQ(api::showCinematicCommandText(3), -1);
    EXPECT_EQ(api::showCinematicCommandTextWith(3, 1), -1);
    EXPECT_EQ(api::setCinematicCommandTextValue(ids[2], 9), 0);
}

// An arts name's owner: the ids of the screens it was told are gone.
struct ArtsNameOwner : IGuiProductDeleteListener {
    void onProductDeleted(std::int32_t id) override { deleted.push_back(id); }
    std::vector<std::int32_t> deleted;
};

TEST_F(GuiBattleWindowsTest, TheArtsNameTellsItsOwnerItsIdWhenDestroyed) {
    ArtsNameOwner owner;
    const std::int32_t id = api::openBattleArtsName(1, "Flame Edge", 2, 0, &owner);
    ASSERT_GE(id, 0);
    frame();
    EXPECT_TRUE(owner.deleted.empty());
    // Destroyed directly, the screen still holds its owner, so the owner is told the id once. The
    // screen goes with the next frame.
    api::destroyProduct(id, false);
    frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
    ASSERT_EQ(owner.deleted.size(), 1u);
    EXPECT_EQ(owner.deleted[0], id);
    // Closed through the facade, it lets its owner go first: nothing more is told.
    const std::int32_t second = api::openBattleArtsName(1, "Gale", 2, 0, &owner);
    api::closeArtsNameWindow(second);
    // Runs until the screen is gone, with 30 frames as the limit. The count of one below then
    // proves that the whole closing passed without a second call to the owner.
    for (int i = 0; i < 30 && manager->findProduct(second, true); ++i) frame();
    EXPECT_EQ(manager->findProduct(second, true), nullptr);
    EXPECT_EQ(owner.deleted.size(), 1u);
}

TEST_F(GuiBattleWindowsTest, TheArtsNameOpensAndLetsItsOwnerGoBeforeItGoes) {
    ArtsNameOwner owner;
    const std::int32_t id = api::openBattleArtsName(1, "Flame Edge", 2, 3, &owner);
    auto* name = screen<GuiBattleArtsName>(id, kAccessArtsName);
    ASSERT_NE(name, nullptr);
    // The same object answers to two accessors, so code that expects a message window can use an
    // arts name as one.
    EXPECT_EQ(name->getAccessor(kAccessMessageWindow), name);
    EXPECT_STREQ(name->message(), "Flame Edge");
    EXPECT_EQ(name->value(0), 1);
    EXPECT_EQ(name->value(2), 3);
    EXPECT_EQ(name->owner(), &owner);
    EXPECT_EQ(name->stateByte(), GuiProduct::kOpening);
    // Its own name and narrow margins: the frame holds the name alone.
    EXPECT_STREQ(name->getName().c_str(), "#BtlArtsName");
    EXPECT_EQ(name->marginX(), 10);
    EXPECT_EQ(name->marginY(), 10);
    api::closeArtsNameWindow(id);
    // The owner is dropped within the close call itself, before any frame runs, so it may be freed
    // from here on. The auto-destroy flag then lets the window go when it has closed.
    EXPECT_EQ(name->owner(), nullptr);
    EXPECT_TRUE(name->flags() & GuiProduct::kFlagAutoDestroy);
    EXPECT_EQ(name->stateByte(), GuiProduct::kClosing);

    const std::int32_t second = api::openBattleArtsName(0, "Gale", 0, 0, &owner);
    auto* other = screen<GuiBattleArtsName>(second, kAccessArtsName);
    ASSERT_NE(other, nullptr);
    // The alternation is 0 or 1, so 1 minus the first one's value is the other. The first window
    // is closing by now but no frame has run since, so its pointer can still be read.
    EXPECT_EQ(other->alternation(), 1 - name->alternation()) << "names made one after another alternate";
    api::destroyArtsNameWindow(second);
    EXPECT_EQ(other->owner(), nullptr);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_EQ(manager->findProduct(second, true), nullptr);
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
}

// The arts name over a combatant fixed on screen (at the top middle), hidden on request, and
// closed once active when she is gone.
bool gPresent = true, gHidden = false;
// Filled by position. The two nulls keep the places of the name and letter entries, so that the
// position entry after them lands where it belongs.
const api::BattleValueSource kArtsSource = {
    [] { return true; }, [] { return 0; }, [](std::int32_t*) { return false; }, [] { return 0; },
    [] { return false; }, [] { return false; }, [] { return 0; }, [] { return false; }, [](bool) { return 0; },
    nullptr, nullptr,
    [](std::int32_t, std::int32_t, GuiProduct::Vector* out) {
        *out = {1.0f, 2.0f, 3.0f, 1.0f};
        // The point is written even when the combatant is gone, so the return value alone tells
        // the window whether to use it.
        return gPresent;
    },
    [](std::int32_t) { return true; },
    [](std::int32_t) { return gHidden; },
};

TEST_F(GuiBattleWindowsTest, TheArtsNameStaysInsideTheSafeFrameAboveItsCombatant) {
    gPresent = true;
    gHidden = false;
    api::setBattleValueSource(&kArtsSource);
    const std::int32_t id = api::openBattleArtsName(5, "Flame Edge", 0, 0, nullptr);
    auto* name = screen<GuiBattleArtsName>(id, kAccessArtsName);
    ASSERT_NE(name, nullptr);
    // A step of zero places the window without letting any time pass.
    name->update(0.0f);
    const int sw = util::getScreenWidth(), sh = util::getScreenHeight();
    // The safe frame is 85 percent of the screen, centred. For a height of 720 that is 612, which
    // leaves 54 at the top.
    const int top = (sh - int(float(sh) * 0.85f)) >> 1;
    // The 12 is added to the window's height for the placing. The window is centred on the point
    // in x and stands its whole height h above the point in y.
    const int h = name->windowHeight() + 12, hw = name->windowWidth() >> 1;
    GuiComponent* root = name->getRoot();
    EXPECT_FALSE(root->flags & kObjectHidden);
    // The screen-fixed point (sw / 2, 100) lies above the frame: y is clamped, x is not.
    EXPECT_FLOAT_EQ(root->position.x, float((sw >> 1) - hw));
    EXPECT_FLOAT_EQ(root->position.y, float(top + (h >> 1) + 100 - h));
    // Enlarged, only the width the window is clamped and centred by grows.
    manager->setLargeFont(true);
    name->update(0.0f);
    EXPECT_FLOAT_EQ(root->position.x, float((sw >> 1) - (int(float(name->windowWidth()) * 1.3333334f) >> 1)));
    EXPECT_FLOAT_EQ(root->position.y, float(top + (h >> 1) + 100 - h));
    manager->setLargeFont(false);
    gHidden = true;
    name->update(0.0f);
    EXPECT_TRUE(root->flags & kObjectHidden);
    gHidden = false;
    // She is gone: once active the window closes.
    for (int i = 0; i < 200 && name->stateByte() != GuiProduct::kActive; ++i) frame();
    ASSERT_EQ(name->stateByte(), GuiProduct::kActive);
    gPresent = false;
    name->update(16.0f);
    // Its out action ends at once here (the window has none).
    EXPECT_TRUE(name->stateByte() == GuiProduct::kClosing || name->stateByte() == GuiProduct::kClosed);
}

TEST_F(GuiBattleWindowsTest, AnEnemysArtsNameTakesTheWarningColoursAndClosesInItsTime) {
    gPresent = true;
    gHidden = false;
    // A copy of the shared table with one more entry, so the other tests that use the original see
    // no enemies.
    api::BattleValueSource source = kArtsSource;
    source.combatantIsEnemy = [](std::int32_t handle) { return handle == 7; };
    api::setBattleValueSource(&source);
    struct Case {
        std::int32_t handle;
        std::uint8_t top[4];
    } cases[] = {{7, {0xFF, 0xDC, 0xDC, 0xFF}}, {5, {0xFF, 0xFF, 0xFF, 0xFF}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        const std::int32_t id = api::openBattleArtsName(c.handle, "Bite", 500, 0, nullptr);
        auto* name = screen<GuiBattleArtsName>(id, kAccessArtsName);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(name->messageLabel(), nullptr);
        // For the enemy all four bytes must match. For the other combatant the third byte is
        // enough to tell the colour from the warning colour.
        if (c.handle == 7)
            for (int i = 0; i < 4; ++i) EXPECT_EQ(name->messageLabel()->colors[0][i], c.top[i]) << i;
        else
            EXPECT_NE(name->messageLabel()->colors[0][2], 0xDC);
        EXPECT_FLOAT_EQ(name->autoCloseTime(), 500.0f);
        // The first loop waits for the window to open and the second for its time to run out. At
        // sixty frames a second 500 milliseconds are 30 frames, so 40 leave some room.
        for (int i = 0; i < 100 && name->stateByte() != GuiProduct::kActive; ++i) frame();
        ASSERT_EQ(name->stateByte(), GuiProduct::kActive);
        for (int i = 0; i < 40 && name->stateByte() == GuiProduct::kActive; ++i) frame();
        EXPECT_NE(name->stateByte(), GuiProduct::kActive) << "its half second ran out";
        // Each case removes its window before the next one opens.
        api::destroyArtsNameWindow(id);
        frame();
    }
}

// The two functions tested here are static, so these tests need a heap but no running GUI.
class GuiBattleArtsNameTest : public GuiHeapTest {};

TEST_F(GuiBattleArtsNameTest, TheWindowIsClampedIntoTheSafeFrameByHalfItsSize) {
    const int sw = util::getScreenWidth(), sh = util::getScreenHeight();
    // On a screen of 1280 by 720 the safe frame is 1088 by 612, with its left edge at 96 and its
    // top at 54.
    const int safeW = int(float(sw) * 0.85f), safeH = int(float(sh) * 0.85f);
    const int left = (sw - safeW) >> 1, top = (sh - safeH) >> 1;
    // The function is given a height of 40 and adds the 12 itself, so the expectations work with h
    // = 52.
    const int w = 200, h = 40 + 12;
    // On that screen the point's y is held between 54 + 26 + 100 = 180 and 54 + 612 - 26 - 240 =
    // 400, and the root then stands 52 higher, at 128 or 348. In x the window touches the frame's
    // edge: 96 on the left and 96 + 1088 - 200 = 984 on the right. Enlarged, the width counts as
    // 266, so x = 500 gives 367.
    struct Case {
        const char* what;
        float x, y;
        bool large;
        float rootX, rootY;  // the clamped point less half the width, less the height
    } cases[] = {
        {"far left", 0.0f, 400.0f, false, float(left), 400.0f - h},
        {"far right", float(sw), 400.0f, false, float(left + safeW - w), 400.0f - h},
        {"high", 640.0f, 0.0f, false, 640.0f - w / 2, float(top + h / 2 + 100 - h)},
        {"low", 640.0f, float(sh), false, 640.0f - w / 2, float(top + safeH - h / 2 - 240 - h)},
        {"inside", 500.0f, 400.0f, false, 500.0f - w / 2, 400.0f - h},
        // Enlarged: the clamping and centring width grows, the height does not.
        {"far left, enlarged", 0.0f, 0.0f, true, float(left), float(top + h / 2 + 100 - h)},
        {"inside, enlarged", 500.0f, 400.0f, true, 500.0f - (int(w * 1.3333334f) >> 1), 400.0f - h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GuiProduct::Vector p = GuiBattleArtsName::placeInSafeFrame({c.x, c.y, 0.25f, 1.0f}, w, 40, c.large);
        EXPECT_FLOAT_EQ(p.x, c.rootX);
        EXPECT_FLOAT_EQ(p.y, c.rootY);
        // The depth passes through unchanged.
        EXPECT_FLOAT_EQ(p.z, 0.25f);
    }
}

TEST_F(GuiBattleArtsNameTest, TheBattlePartsServeOnlyPastTheirStamp) {
    auto block = [](std::int32_t stamp) {
        guiresource::Resource resource;
        resource.stamp = stamp;
        return guiresource::writeResource(resource).bytes;
    };
    // The providers below are built from these vectors' data pointers, so the vectors are declared
    // first and outlive them.
    std::vector<std::uint8_t> older = block(2009061900), newer = block(2009061901), other = block(0);
    GuiResourceProvider oldParts(older.data(), older.size(), 0), newParts(newer.data(), newer.size(), 0);
    GuiResourceProvider fallback(other.data(), other.size(), 0);
    // The older parts are readable, so turning them down further on is due to their stamp and not
    // to a failed parse. The two stamps differ by one, which pins the limit: the lower is refused
    // and the next is taken. Null falls back in the same way.
    ASSERT_TRUE(oldParts.isValid());
    EXPECT_EQ(newParts.stamp(), 2009061901);
    EXPECT_EQ(GuiBattleArtsName::chooseResource(&newParts, &fallback), &newParts);
    EXPECT_EQ(GuiBattleArtsName::chooseResource(&oldParts, &fallback), &fallback);
    EXPECT_EQ(GuiBattleArtsName::chooseResource(nullptr, &fallback), &fallback);
}

TEST_F(GuiBattleWindowsTest, SmallBattleScreensKeepWhatTheyAreHanded) {
    // No battle resources are loaded here: the menu is made, reported and not built.
    reports();
    tarka::battle::BattleMenu* menu = api::createBattleMenu();
    ASSERT_NE(menu, nullptr);
    // The menu comes back as a pointer and is registered under its name even though its panel
    // could not be built.
    EXPECT_EQ(menu->panel(), nullptr);
    EXPECT_EQ(menu->getName(), FixedName::fromText("#BattleMenu"));
    EXPECT_EQ(manager->findProductByName("#BattleMenu", true), menu);

    EXPECT_EQ(api::createAugurWindow(nullptr, true), -1) << "without \"gr_augur\"";

    const std::int32_t info = api::createBattleCharaInfo();
    auto* chara = screen<GuiBattleCharaInfo>(info, GuiBattleCharaInfo::kAccessor);
    ASSERT_NE(chara, nullptr);
    // Registered closed, its number label double-scaled and centred in 256 pixels.
    EXPECT_EQ(chara->stateByte(), GuiProduct::kCreatedClosed);
    GuiFontLabel* number = chara->numberLabel();
    ASSERT_NE(number, nullptr);
    // Its glyphs come from "gr302" (slot 7), monospaced.
    EXPECT_EQ(number->fontIndex, GuiBattleCharaInfo::kFontSlot);
    EXPECT_EQ(number->fixedAdvance, 26);
    EXPECT_FLOAT_EQ(number->scaleX, 2.0f);
    EXPECT_EQ(number->boxWidth, 256);
    EXPECT_EQ(number->alignmentCode, 5u);
    const std::uint8_t top[4] = {0xFF, 0x40, 0x40, 0xFF}, bottom[4] = {0xFF, 0x80, 0x60, 0xFF};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(number->colors[0][i], top[i]) << i;
        EXPECT_EQ(number->colors[1][i], bottom[i]) << i;
    }
    // The label is 256 wide at scale 2, so it covers 512 pixels, and the root stands half of that
    // left of the point: 300 - 256 = 44. In y it is 32 higher, 100 - 32 = 68, and z is taken over.
    api::showCharaInfoNumber(info, {300.0f, 100.0f, 0.5f, 1.0f}, {}, -1234);
    EXPECT_STREQ(chara->label(), "-1234");
    EXPECT_STREQ(number->textId, "-1234");
    EXPECT_FLOAT_EQ(chara->getRoot()->position.x, 44.0f);
    EXPECT_FLOAT_EQ(chara->getRoot()->position.y, 68.0f);
    EXPECT_FLOAT_EQ(chara->getRoot()->position.z, 0.5f);
    // Written as a subtraction because 2147483648 is too large for an int literal before the minus
    // applies. This value has no positive counterpart in 32 bits, so code that negated it to print
    // its digits would overflow.
    api::showCharaInfoNumber(info, {0.0f, 0.0f, 0.0f, 1.0f}, {}, -2147483647 - 1);
    EXPECT_STREQ(chara->label(), "-2147483648");
    // Its owner opens it: the label fades in over 6 frames, then it is active.
    chara->open(false, false);
    for (int i = 0; i < 8 && chara->stateByte() != GuiProduct::kActive; ++i) frame();
    EXPECT_EQ(chara->stateByte(), GuiProduct::kActive);

    const std::int32_t vantor = api::createVantorEffect();
    auto* effect = screen<GuiBattleVantorEffect>(vantor, GuiBattleVantorEffect::kAccessor);
    ASSERT_NE(effect, nullptr);
    // Unlike the number screen, which waits for its owner, this one is already opening when it is
    // returned.
    EXPECT_EQ(effect->stateByte(), GuiProduct::kOpening);
}

TEST_F(GuiBattleWindowsTest, ANewEnemyInformationReplacesTheOldOnesThatMayGo) {
    // The enemy information as the manager takes it in: the old one flagged to go is destroyed.
    auto* old = new GuiAugur(nullptr, true);
    // The flag is what allows the newcomer to push this one out, so it is set before the next
    // screen is added.
    old->setFlags(GuiProduct::kFlagAutoDestroy, true);
    manager->addAugurProduct(old);
    frame();
    // The id is copied now because the object is destroyed by the next addAugurProduct. That
    // happens inside the call, with no frame in between, and the pointer must not be used after
    // it.
    const std::int32_t oldId = old->getId();
    auto* fresh = new GuiAugur(nullptr, false);
    manager->addAugurProduct(fresh);
    EXPECT_EQ(manager->findProduct(oldId, true), nullptr);
    // Entries for a character the battle knows are taken; -1 and a stale handle do nothing.
    static db::AugurInfo info;
    // Static, like info above, so that a lambda without captures can refer to it and the facade's
    // pointer to the table stays good. The lambda that builds it runs once.
    static const api::BattleValueSource kNames = [] {
        api::BattleValueSource s{[] { return true; }, [] { return 0; }, [](std::int32_t*) { return false; },
                                 [] { return 0; }};
        s.combatantSpecName = [](std::int32_t h, FixedName* out) {
            if (h != 6) return false;
            *out = FixedName::fromText("wisp");
            return true;
        };
        s.combatantAugurInfo = [](std::int32_t h) -> const db::IAugurInfo* { return h == 6 ? &info : nullptr; };
        return s;
    }();
    api::setAugurInfo(fresh->getId(), 5, 6);
    EXPECT_TRUE(fresh->enemyId().isEmpty()) << "no battle source: nothing resolves";
    api::setBattleValueSource(&kNames);
    api::setAugurInfo(fresh->getId(), 5, 6);
    EXPECT_EQ(fresh->enemyId(), FixedName::fromText("wisp"));
    // The name from the accepted call is cleared, so an empty id afterwards shows that neither -1
    // nor the stale 9 wrote anything.
    fresh->clear();
    api::setAugurInfo(fresh->getId(), 4, -1);
    api::setAugurInfo(fresh->getId(), 4, 9);  // stale: the battle no longer has her
    EXPECT_TRUE(fresh->enemyId().isEmpty());
    api::setBattleValueSource(nullptr);
}

TEST_F(GuiBattleWindowsTest, DamageNumbersFollowTheCameraContext) {
    DamagePopInfo info;
    const std::int32_t a = api::createDamagePop({1.0f, 2.0f, 3.0f, 0.0f}, info);
    const std::int32_t b = api::createDamagePop({-1.0f, 0.0f, 5.0f, 0.0f}, info);
    ASSERT_GE(b, 0);
    frame();
    Varn::Kiva::Engine::Math::Matrix44 context{};
    // Points are multiplied as rows, so row 3 is the translation and it counts w times. The first
    // row doubles x.
    context.row[0] = {2.0f, 0.0f, 0.0f, 0.0f};
    context.row[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    context.row[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    context.row[3] = {10.0f, 20.0f, 30.0f, 1.0f};
    // Takes no ids and moves every damage number, writing the result back as its new position.
    // Starting from (1, 2, 3) with w 0, the first call gives (2, 2, 3) and sets w to 1.
    api::transformDamagePopPositions(context);
    auto* popA = static_cast<GuiDamagePop*>(manager->findProduct(a, true)->getAccessor(kAccessDamagePop));
    auto* popB = static_cast<GuiDamagePop*>(manager->findProduct(b, true)->getAccessor(kAccessDamagePop));
    // The stored w of 0 adds no translation; the result's w is 1.
    EXPECT_FLOAT_EQ(popA->position().x, 2.0f);
    EXPECT_FLOAT_EQ(popA->position().z, 3.0f);
    EXPECT_FLOAT_EQ(popA->position().w, 1.0f);
    EXPECT_FLOAT_EQ(popA->secondW(), 1.0f);
    // Once w is 1 the translation comes in.
    api::transformDamagePopPositions(context);
    EXPECT_FLOAT_EQ(popA->position().x, 14.0f);
    EXPECT_FLOAT_EQ(popA->position().y, 22.0f);
    EXPECT_FLOAT_EQ(popB->position().x, -4.0f + 10.0f);
    EXPECT_FLOAT_EQ(popB->position().z, 35.0f);
}

// The chain info's name from the battle: the combatant's name text and letter.
struct NamedEnemy {
    std::int32_t handle;
    const char* id;
    std::int32_t letter;
};
// The source below searches this list on each call. A handle that is not in it gets no name and
// the letter -1.
std::vector<NamedEnemy> gEnemies;
const api::BattleValueSource kNamesSource = {
    [] { return true; }, [] { return 0; }, [](std::int32_t*) { return false; }, [] { return 0; },
    [] { return false; }, [] { return false; }, [] { return 0; }, [] { return false; }, [](bool) { return 0; },
    [](std::int32_t handle, FixedName* out) {
        for (const NamedEnemy& e : gEnemies)
            if (e.handle == handle) {
                *out = FixedName::fromText(e.id);
                return true;
            }
        return false;
    },
    [](std::int32_t handle) {
        for (const NamedEnemy& e : gEnemies)
            if (e.handle == handle) return e.letter;
        return -1;
    },
};

TEST_F(GuiBattleWindowsTest, TheChainInfoNamesItsTargetWithHerLetter) {
    const std::vector<std::uint8_t> texts = plainTable({{"$en_wolf", "Wolf"}, {"$en_long", std::string(63, 'L')}});
    ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
    gEnemies = {{11, "$en_wolf", 0}, {12, "$en_wolf", 1}, {13, "$en_long", 2}, {14, "$en_wolf", -1}};
    api::setBattleValueSource(&kNamesSource);
    // The language decides how the letter is attached, so it is set and the settings are marked
    // ready before the first name is built.
    main::testing::resetRegionSettings();
    main::setLanguage(1);
    main::markRegionSettingsReady();
    const std::int32_t id = api::createBattleChainInfo();
    auto* chain = screen<GuiBattleChainInfo>(id, GuiBattleChainInfo::kAccessor);
    ASSERT_NE(chain, nullptr);
    EXPECT_TRUE(chain->getRoot()->flags & kObjectHidden);
    EXPECT_FLOAT_EQ(chain->getRoot()->position.x, 880.0f);
    std::int32_t values[9] = {};
    struct Case {
        std::int32_t handle;
        std::string shown;
    };
    // The order counts. The -1 case expects the text left by the case before it, the wolf without
    // a letter. The 63-letter name is cut to 60 so that the space and the letter still fit behind
    // it.
    const Case cases[] = {{11, "Wolf A"}, {12, "Wolf B"}, {14, "Wolf"}, {-1, "Wolf"} /* kept */,
                          {13, std::string(60, 'L') + " C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        values[8] = c.handle;
        api::setChainInfo(id, values);
        EXPECT_FALSE(chain->getRoot()->flags & kObjectHidden);
        EXPECT_EQ(std::string(chain->nameText()), c.shown);
        // Compares addresses and not text: the label points into the window's own name buffer, so
        // rewriting the buffer is enough to change what is shown.
        EXPECT_EQ(chain->nameLabel()->textId, chain->nameText());
    }
    // The name shows: opaque white in one line of 32 system-font columns (a label without
    // colours draws its text transparent).
    GuiLabel* label = chain->nameLabel();
    for (int row = 0; row < 2; ++row)
        for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(label->colors[row][channel], 255) << row << channel;
    EXPECT_EQ(label->boxWidth, 512);
    // In Japanese the full-width letter follows without a space.
    main::testing::resetRegionSettings();
    main::setLanguage(0);
    main::markRegionSettingsReady();
    // The name is built when the values are set, so the same combatant is set again after the
    // language change. Letter 1 gives 82 61, one past the full-width A at 82 60.
    values[8] = 12;
    api::setChainInfo(id, values);
    EXPECT_EQ(std::string(chain->nameText()), "Wolf\x82\x61");
    // The region settings and the text table are global and the fixture does not restore them, so
    // the test does it here.
    main::testing::resetRegionSettings();
    api::resetTextTable();
}

// The Vantor banner over writer-made battle parts: its texts, the hidden label, no focus, and
// its layer while the battle is held.
class GuiVantorTest : public GuiBattleWindowsTest {
protected:
    void SetUp() override {
        grw::Resource parts;
        parts.components.push_back(guiNode(1, 1515, -1));
        // Builds four labels under one node. The banner fills the last three with its text and
        // hides the first, 1518.
        for (std::int32_t id = 1518; id <= 1521; ++id) {
            grw::Component label = guiNode(5, id, 1515);
            label.tail = grw::textStyle(grw::TextStyle{});
            parts.components.push_back(label);
        }
        // Set before the base SetUp so that the parts are there when the GUI starts. The texts
        // follow once it runs, ahead of the banner, which the test creates later.
        packages()["system"] = package({{"gr103", systemWindowBytes()},
                                         {"gr_btlparts01", grw::writeResource(parts).bytes}});
        GuiBattleWindowsTest::SetUp();
        texts = plainTable({{"$role_change", "Change!"}});
        ASSERT_EQ(api::loadTextResource(FixedName::fromText("system"), texts.data(), texts.size()), 0);
        gHeld = false;
    }
    void TearDown() override {
        api::resetTextTable();
        GuiBattleWindowsTest::TearDown();
    }
    std::vector<std::uint8_t> texts;
};

TEST_F(GuiVantorTest, TheBannerShowsItsTextAndMovesToLayerFourWhileTheBattleIsHeld) {
    const std::int32_t id = api::createVantorEffect();
    auto* effect = screen<GuiBattleVantorEffect>(id, GuiBattleVantorEffect::kAccessor);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->banner(), nullptr);
    EXPECT_FLOAT_EQ(effect->getRoot()->position.x, float(util::getScreenWidth()) * 0.5f);
    for (std::int32_t label = 1519; label <= 1521; ++label) {
        auto* l = dynamic_cast<GuiLabel*>(GuiActionObject::findById(effect->banner(), label));
        ASSERT_NE(l, nullptr);
        EXPECT_STREQ(l->textId, "Change!") << label;
    }
    // The one label of the four that stays hidden, so it is left out of the text check above.
    EXPECT_TRUE(GuiActionObject::findById(effect->banner(), 1518)->flags & kObjectHidden);
    EXPECT_FALSE(effect->isFocusCandidate()) << "never takes the focus";
    EXPECT_TRUE(effect->flags() & GuiProduct::kFlagKeepsRunning);
    EXPECT_EQ(manager->getFocusProduct(), nullptr);
    api::setBattleValueSource(&kHeldSource);
    struct Case {
        bool held, socialMenu;
        std::uint32_t layer;
    };
    // The layer is 4 only while the battle is held and the social menu is closed. The held case
    // comes twice, around the one with the menu open, so the layer has to go back to 4 and cannot
    // just be set once when the hold begins.
    for (const Case c : {Case{false, false, 10}, Case{true, false, 4}, Case{true, true, 10}, Case{true, false, 4},
                         Case{false, false, 10}}) {
        gHeld = c.held;
        manager->setBattleSocialMenuOpen(c.socialMenu);
        // The banner picks its layer during the frame, so the new state is read only after one has
        // run.
        frame();
        EXPECT_EQ(effect->getDrawLayer(), c.layer) << c.held << c.socialMenu;
    }
    manager->setBattleSocialMenuOpen(false);
    // Closed by its owner, then destroyed.
    api::closeProduct(id, false);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
}

}  // namespace
}  // namespace vireo::gui::test
