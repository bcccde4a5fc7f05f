// The Window natives of screen control, called as the machine calls them: arguments pushed
// in declared order on a context's operand stack, the answer read from its top; and the
// demo's resident script, which keeps the demo screen open through them.
#include "../gui/GuiWindowResources.h"
#include "../db/DbSheetFixture.h"
#include <app/common/field/FieldApi.h>
#include <app/common/db/battle/DatabaseFieldBattle.h>
#include <app/common/gui/product/mainmenu/GuiMainMenu.h>
#include <app/common/gui/product/tips/GuiTipsWindow.h>
#include <app/common/db/menu/DatabaseMenu.h>
#include <app/common/gui/product/tarka/field/ClockMenu.h>
#include <app/common/gui/product/tarka/field/FieldMenu.h>
#include <app/common/gui/product/tarka/common/GalloonRenameMenu.h>
#include <app/common/gui/product/tarka/common/TrainHalcyraTalkMenu.h>
#include <app/common/gui/product/tarka/field/CodeInputMenu.h>
#include <app/common/gui/product/tarka/field/DirectionBoardMenu.h>
#include <app/common/gui/product/tarka/field/MemberChangeMenu.h>
#include <app/common/gui/product/tarka/field/TsyColosseumMenu.h>
#include <app/common/gui/product/tarka/field/DovinPlate.h>
#include <app/common/gui/product/tarka/field/InnMenu.h>

#include <app/common/gui/load/GuiResourceProvider.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaServices.h>
#include <app/common/main/RegionSettings.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/gui/GuiApi.h>
#include <app/common/gui/component/GuiComponent.h>
#include <app/common/gui/filter/GuiFadeFilter.h>
#include <app/common/gui/product/hud/GuiDamagePop.h>
#include <app/common/gui/product/hud/GuiBattleHpQvtWindow.h>
#include <app/common/gui/product/hud/GuiBattleStartMessage.h>
#include <app/common/gui/product/message/GuiChoiceMenu.h>
#include <app/common/gui/product/hud/GuiFieldHud.h>
#include <app/common/gui/product/hud/GuiMissionTitle.h>
#include <app/common/gui/product/message/GuiMessageWindow.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/gui/product/title/GuiTitleMenu.h>
#include <app/common/gui/product/map/GuiDestPointManager.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <app/common/io/Hid.h>
#include <app/common/natives/JavaNativeInterfaceWindow.h>
#include <app/common/lang/java/vm/VmContext.h>
#include <app/common/lang/java/vm/ClassTable.h>
#include <app/common/lang/java/vm/JavaVm.h>
#include <app/common/lang/java/vm/VmRegion.h>
#include <app/common/natives/NativeSupport.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugOptions.h>

#include "../lang/java/JavaTestSupport.h"

#include <plat/os/Clock.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace vireo::lang::java::natives {
namespace {

using gui::test::TestScreen;

// Every Window row, as the application joins them.
std::vector<NativeRow> windowRows() {
    std::vector<NativeRow> rows(windowScreenRows(), windowScreenRows() + windowScreenRowCount());
    rows.insert(rows.end(), windowMessageRows(), windowMessageRows() + windowMessageRowCount());
    rows.insert(rows.end(), windowTitleRows(), windowTitleRows() + windowTitleRowCount());
    rows.insert(rows.end(), windowHudRows(), windowHudRows() + windowHudRowCount());
    return rows;
}

NativeFunction rowOf(const char* method) {
    for (const NativeRow& row : windowRows())
        if (std::strcmp(row.methodName, method) == 0) return row.function;
    return nullptr;
}

class WindowNativesTest : public gui::test::GuiSystemWindowTest {
protected:
    void SetUp() override {
        GuiSystemWindowTest::SetUp();
        ASSERT_TRUE(initVmRegion());
        context = std::make_unique<VmContext>();
        context->stackTop = context->emptyStack();
    }
    void TearDown() override {
        for (void* block : texts) vmFree(block);
        gui::GuiFadeFilter::instance().clear();
        GuiSystemWindowTest::TearDown();
    }
    void pushText(const char* text) {
        if (!text) {
            pushSlot(context.get(), VmSlot{5, 0, 0});
            return;
        }
        const std::size_t length = std::strlen(text);
        auto* block = static_cast<char*>(vmAllocate(length + 1));
        std::memcpy(block, text, length);
        texts.push_back(block);
        pushSlot(context.get(), VmSlot{5, std::uint16_t(length), vmOffset(block)});
    }
    // A string array of these texts (null elements stay null), 4 bytes an element.
    void pushTextArray(const std::vector<const char*>& elements) {
        auto* array = static_cast<VmAddr*>(vmAllocate(4 * elements.size() + 4));
        texts.push_back(array);
        for (std::size_t i = 0; i < elements.size(); ++i) {
            array[i] = 0;
            if (!elements[i]) continue;
            pushText(elements[i]);
            array[i] = popSlot(context.get()).value;
        }
        pushSlot(context.get(), VmSlot{3, std::uint16_t(4 * elements.size()), vmOffset(array)});
    }
    void call(const char* method) {
        NativeFunction f = rowOf(method);
        ASSERT_NE(f, nullptr) << method;
        f(context.get());
    }
    std::int32_t depth() const { return std::int32_t(context->emptyStack() - context->stackTop); }
    std::int32_t popResult() { return std::int32_t(popSlot(context.get()).value); }

    std::unique_ptr<VmContext> context;
    std::vector<void*> texts;
};

TEST_F(WindowNativesTest, EveryRowIsAWindowRowWithABodyAndAUniqueName) {
    const std::vector<NativeRow> rows = windowRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_STREQ(rows[i].className, "Window");
        EXPECT_NE(rows[i].function, nullptr) << rows[i].methodName;
        for (std::size_t j = 0; j < i; ++j) EXPECT_STRNE(rows[i].methodName, rows[j].methodName);
    }
}

// The target is named: a name the scene does not hold (here no scene at all) takes the plate
// away as no target does, and the remove row takes it away too.
TEST_F(WindowNativesTest, TheMissionTargetRowsShowThePlateOnANamedObjectOnly) {
    auto plate = [&] { return manager->findProductByName("#MisTgtIcon", true); };
    manager->createMissionTargetIcon(7);
    ASSERT_NE(plate(), nullptr);
    pushInt(context.get(), 42);
    pushText("nobody_here");
    call("showMissionTargetIcon");
    EXPECT_EQ(popResult(), 42) << "only its name taken";
    for (int i = 0; i < 20 && plate(); ++i) frame();
    EXPECT_EQ(plate(), nullptr);

    manager->createMissionTargetIcon(7);
    ASSERT_NE(plate(), nullptr);
    call("removeMissionTargetIcon");
    for (int i = 0; i < 20 && plate(); ++i) frame();
    EXPECT_EQ(plate(), nullptr);
}

TEST_F(WindowNativesTest, TheBattleResultRowsTakeTheirValuesAndAnswerTheSequencesIdleness) {
    pushInt(context.get(), 42);  // the caller's own slot stays
    pushInt(context.get(), 0);
    pushInt(context.get(), 5);
    pushInt(context.get(), 6);
    const char* full = reinterpret_cast<const char*>(context->stackTop);
    call("startBattleResultSequence");
    EXPECT_EQ(reinterpret_cast<const char*>(context->stackTop) - full, 24) << "its three values taken";
    EXPECT_EQ(popResult(), 42);
    EXPECT_EQ(manager->getResultState(), 1);
    pushInt(context.get(), 7);
    call("isBattleResultSequenceIdle");
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), 0) << "its screen runs";
    manager->findProduct(manager->getBattleResultId(), true)->close(false);
    for (int i = 0; i < 20 && manager->getResultState() == 1; ++i) frame();
    pushInt(context.get(), 7);
    call("isBattleResultSequenceIdle");
    EXPECT_EQ(popResult(), 1) << "only the zone is awaited";
    call("openItemBagMenu");
    EXPECT_EQ(popResult(), -1) << "no bag overflows";
    EXPECT_EQ(depth(), 0);
}

// The field item window's parts 1559 of "gr_mainmenu": a frame, the number in the glyph font
// and the name label last.
class FieldItemWindowNativesTest : public WindowNativesTest {
protected:
    void SetUp() override {
        namespace grw = gui::test::grw;
        grw::Resource menu;
        menu.components.push_back(gui::test::guiNode(1, 1559, -1));
        grw::Component count = gui::test::guiNode(6, 15591, 1559);
        count.tail = grw::textStyle(grw::TextStyle{});
        menu.components.push_back(count);
        grw::Component name = gui::test::guiNode(5, 15592, 1559);
        name.tail = grw::textStyle(grw::TextStyle{});
        menu.components.push_back(name);
        gui::test::packages()["system"] = gui::test::package(
            {{"gr103", gui::test::systemWindowBytes()}, {"gr_mainmenu", grw::writeResource(menu).bytes}});
        WindowNativesTest::SetUp();
    }
};

TEST_F(FieldItemWindowNativesTest, TheFieldItemMenuRowShowsTheItemsNameTextAndCategory) {
    const bool ownSheets = ds::DatasheetManager::instance() == nullptr;
    if (ownSheets) ds::DatasheetManager::createInstance();
    db::test::addSheet("r_item", {db::test::Row{"potion", {{"sItemNameStringId", "$itm_potion"}, {"u8ItemCategory", "1"}}}});
    auto menu = [&] {
        gui::GuiProduct* p = manager->findProductByName("#FldItem", false);
        return p ? dynamic_cast<gui::GuiFieldItemMenu*>(p) : nullptr;
    };
    struct Case {
        const char* item;
        const char* shown;
        const char* category;  // the window's two-digit number
    };
    // An item without a row: the empty name and category 0.
    const Case cases[] = {{"potion", "$itm_potion", " 1"}, {"nosuch", "", " 0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        pushText(c.item);
        pushInt(context.get(), 1);
        call("showFieldItemMenu");
        EXPECT_EQ(depth(), 0);
        ASSERT_NE(menu(), nullptr);
        EXPECT_STREQ(menu()->getItem().c_str(), c.shown);
        EXPECT_STREQ(menu()->countText(), c.category);
        EXPECT_TRUE(gui::api::isFieldItemMenuPresent());
        const std::int32_t id = menu()->getId();
        pushText(c.item);
        pushInt(context.get(), 0);
        call("showFieldItemMenu");  // false closes it
        EXPECT_FALSE(gui::api::isFieldItemMenuPresent());
        frame();  // live first: an immediate destruction leaves a queued screen alone
        gui::api::destroyProduct(id, true);
    }
    if (ownSheets) ds::DatasheetManager::destroyInstance();
    db::lookUpResidentDatasheets();
}

TEST_F(WindowNativesTest, TheMountRenameRowsOpenTheMenuAndPushItsResult) {
    call("openGalloonRenameMenu");
    EXPECT_EQ(depth(), 0);
    EXPECT_NE(manager->findProductByName("#GalloonRename", false), nullptr);
    call("getGalloonRenameResult");
    ASSERT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), -1);  // the editor stands until its first update
    for (int i = 0; i < 3; ++i) frame();
    call("getGalloonRenameResult");
    ASSERT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), 0);  // no text entry: ended without a name
}

TEST_F(WindowNativesTest, StateQueriesTakeTheIdOrTheNameAndAbsentScreensAreClosed) {
    TestScreen* a = make("#win");
    a->open(true, false);
    frame();
    const std::int32_t id = a->getId();
    struct Case {
        const char* method;
        bool byName;
        std::int32_t id;
        const char* name;
        std::int32_t answer;
    };
    const Case cases[] = {
        {"isProductOpen", false, id, nullptr, 1},     {"isProductOpen", true, -1, "#win", 1},
        {"isProductOpen", true, id, "#other", 0},     {"isProductOpen", false, -1, "#win", 0},
        {"isProductClosed", false, 12345, nullptr, 1}, {"isProductClosed", true, id, nullptr, 1},
        {"isProductClosed", false, id, nullptr, 0},    {"isProductOpening", false, id, nullptr, 0},
        {"isProductClosing", true, -1, "#win", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.id) + " " + (c.name ? c.name : "null"));
        pushInt(context.get(), c.byName);
        pushInt(context.get(), c.id);
        pushText(c.name);
        call(c.method);
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popResult(), c.answer);
    }
    pushText("#win");
    call("getProductIdByName");
    EXPECT_EQ(popResult(), id);
    pushInt(context.get(), id);
    call("productExists");
    EXPECT_EQ(popResult(), 1);

    pushInt(context.get(), id);
    pushText("#renamed");
    call("setProductName");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(gui::api::getProductIdByName(FixedName::fromText("#renamed")), id);
    EXPECT_EQ(gui::api::getProductIdByName(FixedName::fromText("#win")), -1);
}

TEST_F(WindowNativesTest, LifecycleRowsLogAndLeaveTheStackAsTheirTableSays) {
    std::vector<std::int32_t> deleted;
    TestScreen* a = make("#win", 0, 0.0f, 0.0f);
    a->log = &deleted;
    const std::int32_t id = a->getId();
    frame();
    pushInt(context.get(), id);
    call("openProduct");
    EXPECT_EQ(popResult(), 0);
    EXPECT_TRUE(gui::api::isProductOpening(id) || gui::api::isProductOpen(id));

    // No such screen: still 0 and the line; the call stack's block only at the verbose level.
    for (const bool verbose : {false, true}) {
        setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, verbose);
        reports();
        pushInt(context.get(), 4000);
        call("hideProduct");
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popResult(), 0);
        std::string log = reports();
        EXPECT_EQ(count(log, "****** callstack ******"), verbose ? 1 : 0) << log;
        EXPECT_EQ(count(log, "[java window] hideProduct() productId: 4000\n"), 1);
    }
    setDebugOptionBits(kDebugVerboseLogWord, kDebugVerboseLogSwitch, false);

    pushInt(context.get(), id);
    call("destroyProduct");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(id) + "\n"), 1);
    EXPECT_EQ(gui::api::findProduct(id), a);  // the destroy is a request
    frame();
    EXPECT_EQ(deleted, std::vector<std::int32_t>{id});
}

TEST_F(WindowNativesTest, OpeningByNameWaitsUntilTheScreenIsGoneOrTheCinemaIsSkipped) {
    context->flags |= kFlagMayPause;
    auto openByName = [&](const char* name, bool wait) {
        pushText(name);
        pushInt(context.get(), wait);
        call("openSystemWindowByName");
    };
    // No such screen: nothing opens and nothing waits, even when asked to.
    openByName("#nosuch", true);
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);

    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped);
        std::vector<std::int32_t> deleted;
        TestScreen* a = make("#sysw", 0, 0.0f, 0.0f);
        a->log = &deleted;
        const std::int32_t id = a->getId();
        frame();
        openByName("#sysw", true);
        EXPECT_TRUE(gui::api::isProductOpening(id) || gui::api::isProductOpen(id));
        EXPECT_EQ(context->suspendCode, 1u);
        EXPECT_EQ(depth(), 2);  // the arguments stay for the repeated call
        call("openSystemWindowByName");
        EXPECT_EQ(context->suspendCode, 1u);
        EXPECT_EQ(depth(), 2);
        reports();
        if (skipped) {
            context->flags |= 1u << 6;
        } else {
            gui::api::closeAndDestroyProduct(id, true);
        }
        for (int i = 0; i < 4 && context->suspendCode != 0; ++i) {
            call("openSystemWindowByName");
            frame();
        }
        EXPECT_EQ(context->suspendCode, 0u);
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(deleted, std::vector<std::int32_t>{id});
        EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(id) + "\n"),
                  skipped ? 1 : 0);
        context->flags &= ~(1u << 6);
    }
}

TEST_F(WindowNativesTest, TheDownloadedContentListWaitsUntilClosedOrSkipped) {
    context->flags |= kFlagMayPause;
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped);
        pushInt(context.get(), 3);
        call("showDownloadContentListAndWait");
        EXPECT_EQ(context->suspendCode, 1u);
        EXPECT_EQ(depth(), 1);  // the argument stays for the repeated call
        const std::int32_t id = std::int32_t(context->userWord);
        ASSERT_NE(gui::api::findProduct(id), nullptr);
        frame();
        EXPECT_TRUE(gui::api::isProductOpening(id) || gui::api::isProductOpen(id));
        call("showDownloadContentListAndWait");
        EXPECT_EQ(context->suspendCode, 1u);
        if (skipped)
            context->flags |= 1u << 6;
        else
            gui::api::closeProduct(id, true);
        for (int i = 0; i < 4 && context->suspendCode != 0; ++i) {
            frame();
            call("showDownloadContentListAndWait");
        }
        EXPECT_EQ(context->suspendCode, 0u);
        EXPECT_EQ(depth(), 0);
        frame();
        EXPECT_EQ(gui::api::findProduct(id), nullptr) << "destroyed";
        context->flags &= ~(1u << 6);
    }
}

// A context that may not pause (the resident script's) would stop the program by pausing: the
// list opens and the call returns, the list left to the script.
TEST_F(WindowNativesTest, TheDownloadedContentListInAContextThatMayNotWaitOpensAndReturns) {
    context->flags &= ~kFlagMayPause;
    pushInt(context.get(), 3);
    call("showDownloadContentListAndWait");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
    const std::int32_t id = gui::api::getProductIdByName(FixedName::fromText("#DownContList"));
    ASSERT_GE(id, 0);
    frame();
    EXPECT_TRUE(gui::api::isProductOpening(id) || gui::api::isProductOpen(id)) << "opened, not destroyed";
}

TEST_F(WindowNativesTest, PartsRowsConvertTheirNumbers) {
    pushText("#general");
    call("createGeneralProduct");
    const std::int32_t id = popResult();
    ASSERT_GE(id, 0);
    gui::GuiProduct* screen = gui::api::findProduct(id);
    ASSERT_NE(screen, nullptr);
    auto* part = new gui::GuiFrame();
    part->partsId = 4;
    screen->getRoot()->appendChild(part);

    for (const std::int32_t v : {id, 4, 10, 20}) pushInt(context.get(), v);
    call("setProductPartsPosition");
    EXPECT_EQ(depth(), 0);
    EXPECT_FLOAT_EQ(part->position.x, 10.0f);
    EXPECT_FLOAT_EQ(part->position.y, 20.0f);
    EXPECT_FLOAT_EQ(part->position.z, 0.0f);

    for (const std::int32_t v : {id, 4, 1}) pushInt(context.get(), v);
    call("setProductPartsHidden");
    EXPECT_NE(part->flags & gui::kObjectHidden, 0u);

    // No provider table in this fixture; a value past the tables is refused either way.
    for (const std::uint32_t provider : {67u, (1u << 24) + 11u, 1u << 25}) {
        pushInt(context.get(), id);
        pushInt(context.get(), std::int32_t(provider));
        pushInt(context.get(), 4);
        call("addProductParts");
        EXPECT_EQ(popResult(), 0) << provider;
    }
}

TEST_F(WindowNativesTest, TheTextFadeRowWipesALabelOrATextPartAndLeavesOtherParts) {
    pushText("#general");
    call("createGeneralProduct");
    const std::int32_t id = popResult();
    gui::GuiProduct* screen = gui::api::findProduct(id);
    ASSERT_NE(screen, nullptr);
    auto* label = new gui::GuiTextLabel();
    label->partsId = 10;
    auto* text = new gui::GuiPrimitiveText();
    text->partsId = 11;
    auto* frame = new gui::GuiFrame();
    frame->partsId = 12;
    for (gui::GuiActionObject* part : {static_cast<gui::GuiActionObject*>(label),
                                       static_cast<gui::GuiActionObject*>(text), static_cast<gui::GuiActionObject*>(frame)})
        screen->getRoot()->appendChild(part);

    // Screen, parts id, in, delay, duration: the label's text waits out its delay first.
    for (const std::int32_t v : {id, 10, 1, 500, 250}) pushInt(context.get(), v);
    call("startProductTextFade");
    EXPECT_EQ(depth(), 0);
    EXPECT_TRUE(label->textPrimitive().isFading());
    EXPECT_NE(label->textPrimitive().textFlags & gui::GuiPrimitiveText::kRevealing, 0u);
    EXPECT_FLOAT_EQ(label->textPrimitive().fadeElapsed(), -500.0f);

    for (const std::int32_t v : {id, 11, 0, 0, 300}) pushInt(context.get(), v);
    call("startProductTextFade");
    EXPECT_TRUE(text->isFading());
    EXPECT_NE(text->textFlags & gui::GuiPrimitiveText::kHiding, 0u);

    // A part that shows no text, a missing part and a missing screen: nothing happens.
    for (const std::int32_t part : {12, 99}) {
        for (const std::int32_t v : {id, part, 1, 0, 250}) pushInt(context.get(), v);
        call("startProductTextFade");
    }
    for (const std::int32_t v : {id + 1000, 10, 0, 0, 250}) pushInt(context.get(), v);
    call("startProductTextFade");
    EXPECT_EQ(depth(), 0);
    EXPECT_NE(label->textPrimitive().textFlags & gui::GuiPrimitiveText::kRevealing, 0u);
}

TEST_F(WindowNativesTest, FadeLayerRowsAnswerFalseOutsideTheIndex) {
    pushText("MyFade");
    pushInt(context.get(), 2);
    pushInt(context.get(), 1);
    call("addFadeLayer");
    EXPECT_EQ(popResult(), 1);
    EXPECT_GE(gui::GuiFadeFilter::instance().findNamedFade("MyFade"), 0);
    for (const std::int32_t layer : {-1, 0, 8, 9, 1000000}) {
        pushInt(context.get(), layer);
        call("isFadingByLayer");
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popResult(), 0) << layer;
    }
    pushText("MyFade");
    call("removeFadeLayer");
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(gui::GuiFadeFilter::instance().findNamedFade("MyFade"), -1);
}

// The cinema layer's fades as a cutscene's services receive them.
class RecordingFades : public cinema::CinemaServices {
public:
    void screenFade(std::int32_t direction, std::uint8_t r, std::uint8_t, std::uint8_t, std::int32_t time) override {
        log.push_back("screen " + std::to_string(direction) + " " + std::to_string(r) + " " + std::to_string(time));
    }
    void layerFade(std::int32_t target, std::int32_t direction, std::uint8_t r, std::uint8_t, std::uint8_t,
                   std::int32_t time, std::int32_t mode) override {
        log.push_back("layer " + std::to_string(target) + " " + std::to_string(direction) + " " + std::to_string(r) +
                      " " + std::to_string(time) + " " + std::to_string(mode));
    }
    void layerOwnFade(std::int32_t target, std::int32_t time, std::int32_t mode) override {
        log.push_back("own " + std::to_string(target) + " " + std::to_string(time) + " " + std::to_string(mode));
    }
    std::vector<std::string> log;
};

void pushFloat(VmContext* c, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    pushSlot(c, VmSlot{1, 0, bits});
}

TEST_F(WindowNativesTest, FadeRequestsGoToTheCinemaLayerAndTakeNoTimeWhenSkipped) {
    if (!main::scriptTaskIdsInitialised()) main::initScriptTaskIds(1);
    RecordingFades fades;
    cinema::CinemaController controller(&fades);
    cinema::setCinemaController(&controller);
    struct Case {
        bool layer, skipped;
        std::int32_t kind, target;
        float time;
        std::int32_t mode;
        const char* want;  // null: nothing
    };
    const Case cases[] = {
        {false, true, 2, -1, 0.5f, 0, "screen 1 255 0"},  // in from white, at once
        {false, false, 1, -1, 500.0f, 0, "screen 0 0 500"},
        {false, false, 4, -1, 500.0f, 0, nullptr},         // no such kind for the whole screen
        {true, false, 4, 2, 300.0f, 7, "own 2 300 0"},     // 7 is neither mode 1 nor 2
        {true, false, 3, 1, 250.0f, 2, "layer 1 0 255 250 2"},
        {true, true, 0, 5, 250.0f, 1, "layer 5 1 0 0 1"},
        {true, false, 9, 1, 250.0f, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + (c.layer ? " layer" : " screen"));
        fades.log.clear();
        context->flags = c.skipped ? (1u << 6) : 0u;
        pushInt(context.get(), c.kind);
        if (c.layer) pushInt(context.get(), c.target);
        pushFloat(context.get(), c.time);
        if (c.layer) pushInt(context.get(), c.mode);
        call(c.layer ? "fadeLayer" : "fadeScreen");
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(fades.log, c.want ? std::vector<std::string>{c.want} : std::vector<std::string>{});
    }
    context->flags = 0;
    cinema::setCinemaController(nullptr);
}

TEST_F(WindowNativesTest, StartFadeByNameTakesItsColoursOverTwoHundredFiftyFive) {
    gui::GuiFadeFilter& filter = gui::GuiFadeFilter::instance();
    ASSERT_GE(gui::api::addFadeLayer("MyFade", 1, false), 0);
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two);
        gui::api::finishAllFades();
        pushText("MyFade");
        for (const std::int32_t v : {255, 255, 255, 255, 0, 0, 255, 255}) pushInt(context.get(), v);
        pushFloat(context.get(), 1000.0f);
        pushInt(context.get(), two);
        call("startFadeByName");
        EXPECT_EQ(depth(), 0);
        EXPECT_TRUE(gui::api::isFadingByName("MyFade"));
        const gui::GuiFadeFilter::Fade* fade = filter.fadeByName("MyFade");
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->to.b, 1.0f);
        EXPECT_FLOAT_EQ(fade->to.r, 0.0f);
        // Without the flag the fade starts from where it is (transparent), not from colour 1.
        EXPECT_FLOAT_EQ(fade->from.r, two ? 1.0f : 0.0f);
    }
    gui::api::removeFadeLayer("MyFade");
}

TEST_F(WindowNativesTest, FixedRowsDropTheirArgumentsAndAnswerTheirValues) {
    struct Case {
        const char* method;
        int pops;
        bool answers;
        std::int32_t answer;
    };
    const Case cases[] = {
        {"reserved106", 1, false, 0}, {"reserved116", 2, false, 0}, {"reserved107", 0, false, 0},
        {"reserved118", 0, true, 0},  {"reserved127", 0, true, -1}, {"reserved128", 1, true, -1},
        {"reserved115", 2, true, -1}, {"reserved129", 5, true, -1}, {"reserved132", 0, true, 0},
        {"isCinemaGuiReady", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        for (int i = 0; i < c.pops; ++i) pushInt(context.get(), 77);
        call(c.method);
        EXPECT_EQ(depth(), c.answers ? 1 : 0);  // row 129: five slots in, one out, 32 bytes higher
        if (c.answers) {
            EXPECT_EQ(popResult(), c.answer);
        }
    }
    for (const char* method : {"reserved139", "findCinemaProduct"}) {
        pushText("#cine");
        call(method);
        EXPECT_EQ(popResult(), -1) << method;
    }
}

TEST_F(WindowNativesTest, GeneralScreenTextsKeepSixteenPartsIds) {
    pushText("#texts");
    call("createGeneralProduct");
    const std::int32_t id = popResult();
    gui::GuiProduct* screen = gui::api::findProduct(id);
    ASSERT_NE(screen, nullptr);
    std::vector<gui::GuiTextLabel*> labels;
    for (int i = 0; i < 17; ++i) {
        auto* label = new gui::GuiTextLabel();
        label->partsId = 10 + i;
        screen->getRoot()->appendChild(label);
        labels.push_back(label);
    }
    auto* font = new gui::GuiFontLabel();
    font->partsId = 50;
    screen->getRoot()->appendChild(font);
    reports();
    for (int i = 0; i < 17; ++i) {
        pushInt(context.get(), id);
        pushInt(context.get(), 10 + i);
        pushText("Line");
        call("setGeneralProductTexts");
    }
    EXPECT_EQ(count(reports(), "プロダクトの文字列の最大数を超えました"), 1);
    EXPECT_STREQ(labels[15]->textId, "Line");
    EXPECT_EQ(labels[16]->textId, nullptr);
    // A parts id already kept takes its new text; a font label is not counted.
    gui::api::setGeneralProductText(id, 10, "Again", 0);
    gui::api::setGeneralProductText(id, 50, "Font", 0);
    EXPECT_STREQ(labels[0]->textId, "Again");
    EXPECT_STREQ(font->textId, "Font");
    EXPECT_EQ(count(reports(), "プロダクトの文字列の最大数を超えました"), 0);
}

// openSystemWindow's arguments: name, x, y, width, height, text, front, wait, mode, layout, a11.
struct SystemWindowCall {
    const char* name;
    const char* text;
    bool wait;
    std::int32_t mode, a11;
};

class WindowMessageNativesTest : public WindowNativesTest {
protected:
    void openSystemWindow(const SystemWindowCall& w) {
        pushText(w.name);
        for (const std::int32_t v : {40, 50, 20, 3}) pushInt(context.get(), v);
        pushText(w.text);
        pushInt(context.get(), 0);
        pushInt(context.get(), w.wait);
        pushInt(context.get(), w.mode);
        pushInt(context.get(), 0);
        pushInt(context.get(), w.a11);
        call("openSystemWindow");
    }
    gui::GuiMessageWindow* window(const char* name) {
        gui::GuiProduct* p = manager->findProductByName(name, false);
        return p ? static_cast<gui::GuiMessageWindow*>(p->getAccessor(gui::kAccessMessageWindow)) : nullptr;
    }
};

TEST_F(WindowMessageNativesTest, SystemWindowsByTheirFixedNames) {
    context->flags |= kFlagMayPause;
    // "$tri_pop_zaru" opens nothing, even when asked to wait.
    openSystemWindow({"$tri_pop_zaru", "x", true, 4, 0});
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), -1);
    EXPECT_EQ(manager->findProductByName("$tri_pop_zaru", false), nullptr);
    // "_msg_win1_" ignores a11: placed centred (1, 1), kind 0, kept running through pauses.
    openSystemWindow({"_msg_win1_", "Hi", false, 0, 7});
    const std::int32_t id = popResult();
    gui::GuiMessageWindow* w = window("_msg_win1_");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getId(), id);
    EXPECT_EQ(w->placementX(), 1);
    EXPECT_EQ(w->placementY(), 1);
    EXPECT_EQ(w->scheme(), 0);
    EXPECT_NE(w->flags() & gui::GuiProduct::kFlagKeepsRunning, 0u);
    // Any other name takes a11 as its kind.
    openSystemWindow({"#other", "Hi", false, 0, 7});
    popResult();
    ASSERT_NE(window("#other"), nullptr);
    EXPECT_EQ(window("#other")->scheme(), 7);
}

TEST_F(WindowMessageNativesTest, AWaitingSystemWindowEndsWithMinusOneWhenGoneOrSkipped) {
    context->flags |= kFlagMayPause;
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped);
        openSystemWindow({"#wait", "Wait", true, 4, 0});
        EXPECT_EQ(context->suspendCode, 1u);
        EXPECT_EQ(depth(), 11);  // the arguments stay for the repeated call
        const std::int32_t id = std::int32_t(context->userWord);
        ASSERT_NE(window("#wait"), nullptr);
        EXPECT_EQ(window("#wait")->getId(), id);
        frame();  // live
        call("openSystemWindow");
        EXPECT_EQ(context->suspendCode, 1u);
        reports();
        if (skipped)
            context->flags |= 1u << 6;
        else
            gui::api::destroyProduct(id, true);
        call("openSystemWindow");
        EXPECT_EQ(context->suspendCode, 0u);
        EXPECT_EQ(depth(), 1);
        EXPECT_EQ(popResult(), -1);
        EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(id) + "\n"),
                  skipped ? 1 : 0);
        frame();
        EXPECT_EQ(gui::api::findProduct(id), nullptr);
        context->flags &= ~(1u << 6);
    }
}

// Row 26: the item-get notice of an item or of money, the text after it, and a wait that only
// the window's end finishes (a skipped cinema does not).
TEST_F(WindowMessageNativesTest, TheItemGetNoticeShowsMoneyOrAnItemAndWaitsUntilItIsGone) {
    auto notice = [&](const char* window, const char* item, std::int32_t count, const char* text, bool wait) {
        pushText(window);
        pushText(item);
        pushInt(context.get(), count);
        pushText(text);
        pushInt(context.get(), 77);
        pushInt(context.get(), wait);
        call("showItemGetMessage");
    };
    auto shown = [&](std::int32_t id) -> gui::GuiBattleStartMessage* {
        gui::GuiProduct* p = manager->findProduct(id, false);
        return p ? static_cast<gui::GuiBattleStartMessage*>(p->getAccessor(gui::GuiBattleStartMessage::kAccessor))
                 : nullptr;
    };
    struct Case {
        const char* window;
        const char* item;
        std::int32_t count;
        const char* text;
        const char* want;
        std::int32_t type;
    } cases[] = {
        {"", "", 30, "", "You obtain 30 dovin!", 5},
        {"", "", 2, " Thanks!", "You obtain 2 dovin! Thanks!", 5},
        {"#hyreward", "", 5, "", "You obtain 5 dovin!", 6},  // the reward window: special
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        notice(c.window, c.item, c.count, c.text, false);
        EXPECT_EQ(depth(), 1);
        const std::int32_t id = popResult();
        gui::GuiBattleStartMessage* m = shown(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getName(), FixedName::fromText("#NoticeG"));
        EXPECT_STREQ(m->text(), c.want);
        EXPECT_EQ(m->getType(), c.type);
        EXPECT_EQ(m->displayTime(), 2000);
        EXPECT_EQ(m->getDrawLayer(), 4u);
    }
    // A text longer than the notice's bytes is cut, still terminated.
    const std::string longText(600, 'x');
    notice("", "", 1, longText.c_str(), false);
    const std::int32_t cut = popResult();
    ASSERT_NE(shown(cut), nullptr);
    const std::string text = shown(cut)->text();
    EXPECT_EQ(text.substr(0, 22), "You obtain 1 dovin!xxx");
    EXPECT_LT(text.size(), gui::api::kItemGetTextBytes);

    context->flags |= kFlagMayPause;
    notice("", "", 9, "", true);
    EXPECT_EQ(context->suspendCode, 1u);
    EXPECT_EQ(depth(), 6);
    const std::int32_t id = std::int32_t(context->userWord);
    frame();
    context->flags |= 1u << 6;  // fast-forwarding: still waiting
    call("showItemGetMessage");
    EXPECT_EQ(context->suspendCode, 1u);
    gui::api::destroyProduct(id, true);
    call("showItemGetMessage");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), -1);
    context->flags &= ~(1u << 6);
}

TEST_F(WindowMessageNativesTest, ChoiceWindowsTakeTheirArrayAndAnswerTheDecision) {
    pushText("#pick");
    pushInt(context.get(), 0);
    pushInt(context.get(), 0);
    pushText("Which?");
    pushTextArray({"Left", nullptr, "Right"});
    for (const std::int32_t v : {0, 0, 4, 0, 12, 0}) pushInt(context.get(), v);  // a6, wait, a8-a11
    call("openSystemChoiceWindow");
    const std::int32_t id = popResult();
    gui::GuiMessageWindow* w = window("#pick");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getId(), id);
    EXPECT_STREQ(w->message(), "Which?");
    ASSERT_EQ(w->choiceCount(), 3);  // a null choice is an empty one
    EXPECT_STREQ(w->choice(2), "Right");

    for (const auto& c : {std::pair<std::int32_t, std::int32_t>{1, 1}, {3, -1}, {0, 0}}) {
        pushInt(context.get(), id);
        pushInt(context.get(), c.first);
        call("setSelectionIndex");
        EXPECT_EQ(w->cursorIndex(), c.second) << c.first;
    }
    pushText("#pick");
    pushInt(context.get(), 1);
    pushInt(context.get(), 1);
    call("setSystemWindowChoiceDisabled");
    EXPECT_TRUE(w->isChoiceDisabled(1));

    pushText("#pick");
    call("isWaitingDecideOrCancel");
    EXPECT_EQ(popResult(), 1);
    context->flags |= 1u << 6;  // skipped: never waiting
    pushText("#pick");
    call("isWaitingDecideOrCancel");
    EXPECT_EQ(popResult(), 0);
    context->flags &= ~(1u << 6);
    pushInt(context.get(), id);
    call("getSelectedItemIndexById");
    EXPECT_EQ(popResult(), -1);
}

TEST_F(WindowMessageNativesTest, NoticesAndConfirmations) {
    gui::util::setScreenSize(1280, 720);
    pushText("The lantern is lit.");  // 19 characters: the name keeps 15
    pushInt(context.get(), 1);
    pushInt(context.get(), 2500);
    call("showTimedNotice");
    const std::int32_t id = popResult();
    gui::GuiMessageWindow* w = window("The lantern is ");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->getId(), id);
    EXPECT_FLOAT_EQ(w->autoCloseTime(), 2500.0f);
    EXPECT_EQ(w->getDrawLayer(), 6u);
    EXPECT_EQ(w->flags() & (gui::GuiProduct::kFlagFocusable | gui::GuiProduct::kFlagInput), 0u);
    EXPECT_NE(w->windowFlags & gui::GuiMessageWindow::kWindowSaveData, 0u);
    EXPECT_EQ(w->placementX(), 3);
    EXPECT_EQ(w->mode(), 3);

    pushText("Note");
    call("showNotice");
    const std::int32_t notice = popResult();
    ASSERT_NE(window("j_notice"), nullptr);
    EXPECT_EQ(window("j_notice")->getId(), notice);
    EXPECT_EQ(window("j_notice")->placementY(), 1);

    pushText("Quit?");
    for (const std::int32_t v : {1, 1, 1, 1, 3}) pushInt(context.get(), v);
    call("openYesNoConfirmFull");
    const std::int32_t confirm = popResult();
    ASSERT_NE(window("cn-atconfirm"), nullptr);
    EXPECT_EQ(window("cn-atconfirm")->getId(), confirm);
    EXPECT_EQ(window("cn-atconfirm")->scheme(), 3);
    EXPECT_NE(window("cn-atconfirm")->windowFlags & gui::GuiMessageWindow::kWindowMarked, 0u);

    pushInt(context.get(), notice);
    pushText("Changed");
    call("setMessageText");
    EXPECT_STREQ(window("j_notice")->message(), "Changed");
}

TEST_F(WindowMessageNativesTest, AChoiceMenuThatCannotBeMadeOrIsGoneEndsWithMinusOne) {
    context->flags |= kFlagMayPause;
    auto ask = [&] {
        pushInt(context.get(), 1);
        pushInt(context.get(), 2);
        pushText("Yes|No");
        pushInt(context.get(), 0);
        call("askChoiceMenu");
    };
    // No menu can be made (no manager, or no panel resource for it): -1 at once, no wait.
    gui::setGuiManager(nullptr);
    ask();
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), -1);
    gui::setGuiManager(manager);
    ask();
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(popResult(), -1);
    // A wait whose menu was destroyed meanwhile ends with -1.
    TestScreen* menu = make("#menu", gui::kAccessChoiceMenu, 0.0f, 0.0f);
    menu->open(true, true);
    frame();
    setSuspend(context.get(), 1);
    context->userWord = std::uint32_t(menu->getId());
    ask();
    EXPECT_EQ(context->suspendCode, 1u);  // open: still pending
    EXPECT_EQ(depth(), 4);
    call("askChoiceMenu");
    EXPECT_EQ(context->suspendCode, 1u);
    gui::api::destroyProduct(menu->getId(), true);
    call("askChoiceMenu");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), -1);
    // A closed menu ends the wait with its result and is destroyed.
    TestScreen* closed = make("#menu2", gui::kAccessChoiceMenu, 0.0f, 0.0f);
    frame();
    closed->close(true);
    frame();
    ASSERT_TRUE(gui::api::isProductClosed(closed->getId()));
    setSuspend(context.get(), 1);
    context->userWord = std::uint32_t(closed->getId());
    reports();
    ask();
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(popResult(), -1);
    EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(closed->getId())), 1);
}

// Tips windows and subtitles read the language as they are built.
struct RegionReady {
    RegionReady() {
        main::testing::resetRegionSettings();
        main::setLanguage(1);
        main::markRegionSettingsReady();
    }
    ~RegionReady() { main::testing::resetRegionSettings(); }
};

TEST_F(WindowMessageNativesTest, CutsceneMessagesAndTitlesAnswerByTheirDisplayTime) {
    const RegionReady region;
    struct Case {
        const char* text;
        std::int32_t time;
        bool skipped;
        std::int32_t want;
    };
    // An untimed message answers its id (want 1: any id from 0 up).
    const Case cases[] = {{"Hello", 90, false, -2}, {"Hello", 0, false, 1}, {nullptr, 90, false, 0},
                          {"Hello", 90, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + (c.text ? " text" : " null") + (c.skipped ? " skipped" : ""));
        context->flags = c.skipped ? (1u << 6) : 0u;
        pushText(c.text);
        pushInt(context.get(), c.time);
        call("showCinemaMessage");
        EXPECT_EQ(depth(), 1);
        const std::int32_t got = popResult();
        if (c.want == 1)
            EXPECT_GE(got, 0);
        else
            EXPECT_EQ(got, c.want);
    }
    context->flags = 0;
    // A timed title ends by itself (-2); an untimed one answers its id.
    for (const std::int32_t time : {90, 0}) {
        pushText("Town");
        pushText("Square");
        pushInt(context.get(), time);
        call("showSubLocationTitle");
        const std::int32_t got = popResult();
        if (time > 0)
            EXPECT_EQ(got, -2);
        else
            EXPECT_GE(got, 0);
    }
    call("showMirvashTitle");
    ASSERT_EQ(depth(), 1);
    const std::uint32_t bits = popSlot(context.get()).value;
    float time;
    std::memcpy(&time, &bits, sizeof time);
    EXPECT_FLOAT_EQ(time, 3000.0f);
    reports();
    pushInt(context.get(), 1);
    call("setAutoTalkAutoHideFlag");
    EXPECT_EQ(gui::api::getAutoTalkAutoHide(), 1);
    EXPECT_EQ(count(reports(), "[GUI] setAutoTalkAutoHideFlag(1)\n"), 1);
    gui::api::setAutoTalkAutoHide(0);
}

gui::GuiTipsWindow* tipsWindow(gui::GuiManager* manager) {
    return dynamic_cast<gui::GuiTipsWindow*>(manager->findProductByName("#TipsWin", true));
}

TEST_F(WindowMessageNativesTest, AWaitedTipEndsOnceClosedOrSkippedAndIsDestroyed) {
    const RegionReady region;
    context->flags |= kFlagMayPause;
    for (const bool skipped : {false, true}) {
        SCOPED_TRACE(skipped);
        pushText("tips_a");
        call("showTipsAndWait");
        EXPECT_EQ(context->suspendCode, 1u);
        EXPECT_EQ(depth(), 1);  // the name stays for the repeated call
        const std::int32_t id = std::int32_t(context->userWord);
        gui::GuiTipsWindow* tips = tipsWindow(manager);
        ASSERT_NE(tips, nullptr);
        EXPECT_EQ(tips->getId(), id);
        EXPECT_EQ(tips->tipsName(), FixedName::fromText("tips_a"));
        frame();
        EXPECT_FALSE(gui::api::isProductClosed(id));
        call("showTipsAndWait");
        EXPECT_EQ(context->suspendCode, 1u);
        EXPECT_EQ(depth(), 1);
        reports();
        if (skipped)
            context->flags |= 1u << 6;
        else
            gui::api::closeProduct(id, true);
        frame();
        call("showTipsAndWait");
        EXPECT_EQ(context->suspendCode, 0u);
        EXPECT_EQ(depth(), 0) << "pushes nothing";
        EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(id) + "\n"), 1);
        frame();
        EXPECT_EQ(gui::api::findProduct(id), nullptr);
        context->flags &= ~(1u << 6);
    }
    // No window can be made: nothing is waited for.
    gui::setGuiManager(nullptr);
    pushText("tips_a");
    call("showTipsAndWait");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 0);
    gui::setGuiManager(manager);
}

TEST_F(WindowMessageNativesTest, AnOpenedTipAnswersItsIdAndTakesInput) {
    const RegionReady region;
    pushText("_sns_rule");
    call("openTipsWindow");
    const std::int32_t id = popResult();
    EXPECT_EQ(depth(), 0);
    // "_sns_rule" makes the rules window, a screen of its own under the tips window's name.
    gui::GuiProduct* rule = manager->findProductByName("#TipsWin", true);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->getId(), id);
    EXPECT_NE(dynamic_cast<gui::GuiSnsRuleWindow*>(rule), nullptr);
    EXPECT_TRUE(gui::api::isProductOpening(id) || gui::api::isProductOpen(id));
    gui::setGuiManager(nullptr);
    pushText("tips_a");
    call("openTipsWindow");
    EXPECT_EQ(popResult(), -1);
    gui::setGuiManager(manager);
}

// Without the game's turns the blocking rows leave the window open and return; its texts
// are those given (lines: a null ends a text, the others are joined line by line).
TEST_F(WindowMessageNativesTest, TipsTextsAndLinesBecomeTheWindowsTexts) {
    const RegionReady region;
    struct Case {
        std::vector<const char*> lines;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {{"ab", nullptr, "cd"}, {"ab", "cd"}},
        {{"ab", "cd"}, {"ab\ncd"}},
        {{"ab", nullptr, nullptr, "cd"}, {"ab"}},  // the empty text ends the list
        {{nullptr}, {}},
        {{}, {}},
    };
    reports();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines.size());
        pushText("tips_l");
        pushTextArray(k.lines);
        call("showTipsLines");
        EXPECT_EQ(depth(), 0);
        gui::GuiTipsWindow* tips = tipsWindow(manager);
        ASSERT_NE(tips, nullptr);
        ASSERT_EQ(tips->textCount(), std::int32_t(k.texts.size()));
        for (std::size_t i = 0; i < k.texts.size(); ++i) EXPECT_EQ(tips->text(std::int32_t(i)), k.texts[i]);
        EXPECT_TRUE(gui::api::isProductOpening(tips->getId()));
        frame();  // live
        gui::api::destroyProduct(tips->getId(), true);
        frame();
        ASSERT_EQ(tipsWindow(manager), nullptr);
    }
    pushText("tips_t");
    pushText("One text");
    call("showTipsText");
    EXPECT_EQ(depth(), 0);
    ASSERT_NE(tipsWindow(manager), nullptr);
    ASSERT_EQ(tipsWindow(manager)->textCount(), 1);
    EXPECT_STREQ(tipsWindow(manager)->text(0), "One text");
    const std::string log = reports();
    EXPECT_EQ(count(log, "[java window] showTipsLines: this thread cannot wait for the game; the screen stays open\n"), 1);
}

TEST_F(WindowMessageNativesTest, PrototypeDialogsAnswerAbsent) {
    // Not suspendable, on the main thread: the message dialog is refused there.
    reports();
    pushText("Hello?");
    call("askMessage");
    EXPECT_EQ(popResult(), 0);
    EXPECT_EQ(count(reports(), "KOKODE ASKOK DAMEYO"), 1);
    // The blocking confirm of an absent kit keeps its negative answer.
    pushText("Sure?");
    call("askConfirm");
    EXPECT_EQ(popResult(), -1);
    // Suspendable: the dialog cannot open, the failure code is the answer and nothing waits.
    context->flags |= kFlagMayPause;
    pushText("Sure?");
    call("askConfirm");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(popResult(), -1);
    context->flags |= 1u << 6;  // skipped: 0 without a dialog
    pushText("Sure?");
    call("askConfirm");
    EXPECT_EQ(popResult(), 0);
    context->flags &= ~(1u << 6);
    // A list of nulls joins to nothing: 0 and no dialog.
    pushText("Pick");
    pushTextArray({nullptr, nullptr});
    call("askChoiceList");
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), 0);
    pushText("#dlg");
    call("pollPrototypeDialog");
    EXPECT_EQ(popResult(), -1);
    pushText("#dlg");
    call("closePrototypeDialog");
    EXPECT_EQ(popResult(), 0);
    call("runPrototypeTitleMenu");
    EXPECT_EQ(popResult(), -1);
    EXPECT_EQ(depth(), 0);
}

using test::ListedNative;

std::vector<ListedNative> listedNatives() { return test::listedNatives(VIREO_WINDOW_NATIVES); }

class WindowBindingTest : public test::MachineTest {
protected:
    void SetUp() override {
        table_ = windowRows();
        table_.push_back(NativeRow{nullptr, nullptr, nullptr});
        setNativeTable(table_.data());
        context_ = JavaVm::acquireContext(kPoolNorm);
    }
    void TearDown() override {
        JavaVm::releaseContext(context_);
        MachineTest::TearDown();
    }
    std::vector<NativeRow> table_;
    VmContext* context_ = nullptr;
};

TEST_F(WindowBindingTest, EveryListedNativeBindsToItsRowAndEveryRowIsListed) {
    test::loadFixture("window", "Window");
    const ClassRecord* window = findClass("Window");
    ASSERT_NE(window, nullptr);
    const std::vector<ListedNative> listed = listedNatives();
    ASSERT_EQ(listed.size(), windowRows().size());
    for (const ListedNative& n : listed) {
        SCOPED_TRACE(n.method + n.descriptor);
        EXPECT_EQ(n.className, "Window");
        const MethodRecord* method = findMethod(window, n.method.c_str(), n.descriptor.c_str());
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(nativeFunctionOf(method), rowOf(n.method.c_str()));
    }
}

TEST_F(WindowBindingTest, TheEmptyStringRowsMakeANewEmptyString) {
    for (const char* method : {"reserved112", "reserved113", "getAutoSaveText"}) {
        SCOPED_TRACE(method);
        VmSlot* before = context_->stackTop;
        rowOf(method)(context_);
        ASSERT_EQ(before - context_->stackTop, 1);
        const VmSlot s = popSlot(context_);
        EXPECT_EQ(s.type, 5);
        EXPECT_EQ(s.aux, 0);
        ASSERT_NE(s.value, 0u);
        EXPECT_STREQ(vmText(s.value), "");
    }
}

TEST_F(WindowBindingTest, AScriptAsksAboutScreensWithoutAGui) {
    ASSERT_EQ(gui::api::getGuiManager(), nullptr);
    test::loadFixture("window", "Window");
    test::loadFixture("window", "WindowDemo");
    int code = -1;
    EXPECT_EQ(test::callInt(context_, "WindowDemo", "run", &code), 1);
    EXPECT_EQ(code, 0);
}

// Damage numbers over the battle's actors of a name.
struct FakeActor {
    const char* name;
    std::int32_t target;
};
std::vector<FakeActor> gActors;
const WindowBattleActors kFakeActors = {
    [] { return std::int32_t(gActors.size()); },
    [](std::int32_t i) { return gActors[std::size_t(i)].name; },
    [](std::int32_t i) { return gActors[std::size_t(i)].target; },
};

class DamagePopNativesTest : public WindowNativesTest {
protected:
    // The break word (part 102 of a stamped "gr_btl_msg") fades in for a second, so the pops
    // the script asks for stay for the frames that look at them.
    void SetUp() override {
        namespace grw = guiresource;
        grw::Resource words;
        words.stamp = 20100101;
        grw::Component part;
        part.type = 1;
        part.id = 102;
        grw::Action fade;
        fade.name = "nor_in";
        fade.endFrame = 60;
        grw::Track alpha;
        alpha.keyType = 12;
        alpha.keys = {grw::Key{0, 0.0f}, grw::Key{60, 1.0f}};
        fade.tracks.push_back(alpha);
        part.actions.push_back(fade);
        words.components.push_back(part);
        gui::test::packages()["system"] = gui::test::package(
            {{"gr103", gui::test::systemWindowBytes()}, {"gr_btl_msg", grw::writeResource(words).bytes}});
        WindowNativesTest::SetUp();
    }
    void TearDown() override {
        setWindowBattleActors(nullptr);
        gActors.clear();
        WindowNativesTest::TearDown();
    }
    // Pushes the six arguments; position null for a null reference.
    std::int32_t spawn(const char* name, std::int32_t anchor, const float* position, std::int32_t kind,
                       std::int32_t value, std::int32_t percent) {
        pushText(name);
        pushInt(context.get(), anchor);
        // A script vector: an object of three float fields x, y, z.
        VmSlot slot{kSlotObject, 0, 0};
        if (position) {
            auto* fields = static_cast<VmSlot*>(vmAllocate(4 * sizeof(VmSlot)));
            texts.push_back(fields);
            for (int i = 0; i < 3; ++i) {
                std::uint32_t bits;
                std::memcpy(&bits, &position[i], 4);
                fields[i] = VmSlot{kSlotPrimitive, 0, bits};
            }
            slot = VmSlot{kSlotObject, 3 * sizeof(VmSlot), vmOffset(fields)};
        }
        pushSlot(context.get(), slot);
        pushInt(context.get(), kind);
        pushInt(context.get(), value);
        pushInt(context.get(), percent);
        call("spawnDamagePop");
        EXPECT_EQ(depth(), 1);
        return popResult();
    }
    std::vector<gui::GuiDamagePop*> pops() {
        std::vector<gui::GuiDamagePop*> out;
        for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (auto* pop = dynamic_cast<gui::GuiDamagePop*>(p)) out.push_back(pop);
        return out;
    }
};

TEST_F(DamagePopNativesTest, EveryActorOfTheNameGetsAPopOfItsKind) {
    const float at[4] = {1.0f, 2.0f, 3.0f, 0.0f};
    EXPECT_EQ(spawn("x", 0, at, 5, 100, 1), -1);  // no battle
    setWindowBattleActors(&kFakeActors);
    EXPECT_EQ(spawn("x", 0, at, 5, 100, 1), -1);  // an empty actor list
    gActors = {{"x", 40}, {"y", 41}, {"x", -1}, {"x", 42}};
    const std::int32_t last = spawn("x", 0, at, 5, 100, 1);
    EXPECT_GE(last, 0);
    frame();
    std::vector<gui::GuiDamagePop*> made = pops();
    ASSERT_EQ(made.size(), 2u);  // the actor without a damage target is skipped
    EXPECT_EQ(made[1]->getId(), last);
    const std::int32_t objects[2] = {40, 42};
    for (std::size_t i = 0; i < 2; ++i) {
        const gui::DamagePopInfo& info = made[i]->info();
        EXPECT_EQ(info.object, objects[i]);
        EXPECT_EQ(info.value, -1);
        EXPECT_EQ(info.value2, 100);
        EXPECT_EQ(info.styleWord, 3u);
        EXPECT_EQ(info.flagWord, 0u);
        EXPECT_EQ(made[i]->position().y, 2.0f);
        EXPECT_EQ(made[i]->position().w, 1.0f);
        EXPECT_EQ(made[i]->object(), -1);  // no anchor: at the position
    }
    struct Kind {
        std::int32_t kind;
        std::uint32_t style, flags;
    } kinds[] = {{0, 1, 0}, {1, 1, 4}, {2, 1, 2048}, {3, 2, 0}, {4, 4, 512}, {6, 3, 0}, {9, 0, 0}};
    gActors = {{"x", 40}};
    for (const Kind& k : kinds) {
        const std::int32_t id = spawn("x", 7, at, k.kind, 80, 0);
        auto* pop = dynamic_cast<gui::GuiDamagePop*>(gui::api::findProduct(id));
        ASSERT_NE(pop, nullptr) << k.kind;
        EXPECT_EQ(pop->info().styleWord, k.style) << k.kind;
        EXPECT_EQ(pop->info().flagWord, k.flags) << k.kind;
        EXPECT_EQ(pop->info().value, 80) << k.kind;
        EXPECT_EQ(pop->object(), 40) << k.kind;  // anchored: over the object
    }
}

TEST_F(DamagePopNativesTest, ARandomPercentTakesUpToThatShareOff) {
    setWindowBattleActors(&kFakeActors);
    gActors = {{"x", 40}};
    const float at[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    Gf::randomSeed(1234);
    std::set<std::int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        const std::int32_t id = spawn("x", 0, at, 0, 100, 10);
        seen.insert(dynamic_cast<gui::GuiDamagePop*>(gui::api::findProduct(id))->info().value);
        if (i % 16 == 0) frame();
    }
    EXPECT_EQ(*seen.begin(), 91);
    EXPECT_EQ(*seen.rbegin(), 100);
    EXPECT_EQ(seen.size(), 10u);
    frame();
    EXPECT_LE(pops().size(), 17u);  // the update keeps at most 17
    // A negative percent counts as 0.
    const std::int32_t id = spawn("x", 0, at, 0, 100, -5);
    EXPECT_EQ(dynamic_cast<gui::GuiDamagePop*>(gui::api::findProduct(id))->info().value, 100);
}

TEST_F(DamagePopNativesTest, ANullPositionMakesNoPop) {
    setWindowBattleActors(&kFakeActors);
    gActors = {{"x", 40}};
    EXPECT_EQ(spawn("x", 0, nullptr, 0, 100, 0), -1);
    frame();
    EXPECT_TRUE(pops().empty());
    // While the GUI is not running no pop is made either.
    const float at[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    manager->terminate();
    EXPECT_EQ(spawn("x", 0, at, 0, 100, 0), -1);
}

// The GUI started on the demo's pack "system" (its resource 0 is the demo screen "gr103"),
// and the machine with the Window natives bound.
std::vector<std::uint8_t> gDemoSystem;

std::uint8_t* findDemoPackage(const FixedName& name, std::int32_t, std::uint32_t* size) {
    *size = 0;
    if (std::strcmp(name.c_str(), "system") != 0 || gDemoSystem.empty()) return nullptr;
    *size = std::uint32_t(gDemoSystem.size());
    return gDemoSystem.data();
}

// The zones the resident entry asked to jump to (the zone's answer: queued).
std::vector<std::int32_t> gZoneJumps;
// The party calls and zone jumps of the resident entry, in their order.
std::vector<std::string> gPartyAndJumps;
void recordZoneJump(VmContext* c) {
    gZoneJumps.push_back(std::int32_t(popSlot(c).value));
    gPartyAndJumps.push_back("jump " + std::to_string(gZoneJumps.back()));
    pushInt(c, 1);
}

// The party as the entry sees it: the heroine is member 7 and leads once told to.
constexpr std::int32_t kHeroineMember = 7;
std::int32_t gPartyLeader = -1;
void findPartyMember(VmContext* c) {
    const VmSlot name = popSlot(c);
    pushInt(c, name.value != 0 && std::strcmp(vmText(name.value), "pc_lena") == 0 ? kHeroineMember : -1);
}
void getPartyLeader(VmContext* c) { pushInt(c, gPartyLeader); }
void joinParty(VmContext* c) {
    const std::int32_t third = std::int32_t(popSlot(c).value);
    const std::int32_t second = std::int32_t(popSlot(c).value);
    const std::int32_t first = std::int32_t(popSlot(c).value);
    gPartyAndJumps.push_back("join " + std::to_string(first) + " " + std::to_string(second) + " " +
                             std::to_string(third));
    pushInt(c, 1);
}
void addBattleMember(VmContext* c) {
    gPartyAndJumps.push_back("battle " + std::to_string(std::int32_t(popSlot(c).value)));
    pushInt(c, 1);
}
void setPartyLeader(VmContext* c) {
    gPartyLeader = std::int32_t(popSlot(c).value);
    gPartyAndJumps.push_back("leader " + std::to_string(gPartyLeader));
    pushInt(c, 1);
}
void learnMemberAbility(VmContext* c) {
    const VmSlot name = popSlot(c);
    const std::int32_t member = std::int32_t(popSlot(c).value);
    gPartyAndJumps.push_back("learn " + std::to_string(member) + " " + (name.value != 0 ? vmText(name.value) : ""));
    pushInt(c, 1);
}

// The tour waits for zone 100: in these tests the field comes only where a test says so.
std::int32_t gZoneId = 1;
void answerZone(VmContext* c) { pushInt(c, gZoneId); }
// The zone's state: 3 is the field's idle state, 5 a battle's start.
std::int32_t gZoneState = 3;
void answerZoneState(VmContext* c) { pushInt(c, gZoneState); }

// The main state as the resident entry sees it: the triggers it fires, and the states they
// lead to on the road (the hub 2, the logo 3, the title 4, the zone 5).
std::int32_t gMainState = 2;
bool gHubJump = false;
// The demo's GUI tour switch (VIREO_TOUR=1).
bool gTour = false;
std::vector<std::int32_t> gMainTriggers;
void mainState(VmContext* c) { pushInt(c, gMainState); }
void sendMainTrigger(VmContext* c) {
    popSlot(c);  // the name
    popSlot(c);  // the parameter
    const std::int32_t trigger = std::int32_t(popSlot(c).value);
    gMainTriggers.push_back(trigger);
    if (gMainState == 2 && trigger == 2) gMainState = 3;
    else if (gMainState == 3 && trigger == 6) gMainState = 4;
    else if (gMainState == 4 && trigger == 7) gMainState = 5;
}
// The title's slot check: no slot files here, and the check is over at once.
void startSlotCheck(VmContext*) {}
// The demo's quest and menu set-up: their arguments taken, nothing kept.
template <int Args>
void takeInts(VmContext* c) {
    for (int i = 0; i < Args; ++i) popSlot(c);
}
void slotCheckIdle(VmContext* c) { pushInt(c, 1); }
void debugOptionFlag(VmContext* c) {
    const std::int32_t hubBit = 32 * vireo::kDebugHubJumpWord + 20;
    const std::int32_t tourBit = 32 * vireo::kDebugTourWord + __builtin_ctz(vireo::kDebugTourSwitch);
    const std::int32_t bit = std::int32_t(popSlot(c).value);
    pushInt(c, (bit == hubBit && gHubJump) || (bit == tourBit && gTour) ? 1 : 0);
}
// The field-start handshake: signals registered and raised, sounds played, in order.
std::vector<std::string> gSignalsAndSounds;
std::string textOf(const VmSlot& s) { return s.value != 0 ? vmText(s.value) : "<null>"; }
void registerSignalRow(VmContext* c) { gSignalsAndSounds.push_back("register " + textOf(popSlot(c))); }
void raiseSignalRow(VmContext* c) { gSignalsAndSounds.push_back("raise " + textOf(popSlot(c))); }
void playSeRow(VmContext* c) {
    popSlot(c);  // the fade
    const std::string position = popSlot(c).value != 0 ? "placed" : "2-D";
    const std::string name = textOf(popSlot(c));
    gSignalsAndSounds.push_back("play " + textOf(popSlot(c)) + "/" + name + " " + position);
}
void playScreenEffectRow(VmContext* c) {
    gSignalsAndSounds.push_back("effect " + textOf(popSlot(c)));
    pushInt(c, 1);
}
// The items the tour gives the party.
void addItemRow(VmContext* c) {
    const std::int32_t count = std::int32_t(popSlot(c).value);
    gSignalsAndSounds.push_back("item " + textOf(popSlot(c)) + " " + std::to_string(count));
    pushInt(c, 1);
}

class DemoResidentScriptTest : public gui::test::GuiHeapTest {
protected:
    void SetUp() override {
        GuiHeapTest::SetUp();
        std::ifstream in(VIREO_DEMO_GUI_SYSTEM, std::ios::binary);
        gDemoSystem.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(gDemoSystem.empty()) << VIREO_DEMO_GUI_SYSTEM;
        gui::GuiPackageSource source;
        source.find = &findDemoPackage;
        gui::setGuiPackageSource(source);
        ASSERT_TRUE(gui::createProductIds());
        manager = new gui::GuiManager();
        gui::setGuiManager(manager);
        manager->initialize();
        ASSERT_NE(manager->getProvider(0), nullptr);
        table_ = windowRows();
        table_.push_back(NativeRow{"BattleTestMap", "jumpToZone", &recordZoneJump});
        table_.push_back(NativeRow{"BattleTestMap", "getCurrentZoneId", &answerZone});
        table_.push_back(NativeRow{"BattleTestMap", "getZoneState", &answerZoneState});
        table_.push_back(NativeRow{"Game", "getMainState", &mainState});
        table_.push_back(NativeRow{"Game", "sendMainTrigger", &sendMainTrigger});
        table_.push_back(NativeRow{"Game", "isDebugOptionFlagSet", &debugOptionFlag});
        table_.push_back(NativeRow{"Game", "startSaveDataCreator", &startSlotCheck});
        table_.push_back(NativeRow{"Game", "isSaveDataCreatorIdle", &slotCheckIdle});
        table_.push_back(NativeRow{"Party", "findPartyMember", &findPartyMember});
        table_.push_back(NativeRow{"Party", "getPartyLeader", &getPartyLeader});
        table_.push_back(NativeRow{"Party", "joinParty", &joinParty});
        table_.push_back(NativeRow{"Party", "addBattleMember", &addBattleMember});
        table_.push_back(NativeRow{"Party", "setPartyLeader", &setPartyLeader});
        table_.push_back(NativeRow{"Party", "learnMemberAbility", &learnMemberAbility});
        table_.push_back(NativeRow{"Game", "registerSignal", &registerSignalRow});
        table_.push_back(NativeRow{"Game", "raiseSignal", &raiseSignalRow});
        table_.push_back(NativeRow{"Sound", "playSe", &playSeRow});
        table_.push_back(NativeRow{"Game", "playScreenEffect", &playScreenEffectRow});
        table_.push_back(NativeRow{"Party", "addItem", &addItemRow});
        table_.push_back(NativeRow{"Game", "startQuest", &takeInts<1>});
        table_.push_back(NativeRow{"Game", "setQuestStep", &takeInts<2>});
        table_.push_back(NativeRow{"Game", "markQuestBit6", &takeInts<1>});
        table_.push_back(NativeRow{"Game", "markQuestNew", &takeInts<1>});
        table_.push_back(NativeRow{"Game", "setMenuUnlocked", &takeInts<2>});
        table_.push_back(NativeRow{"Game", "setTeleportUnlocked", &takeInts<2>});
        table_.push_back(NativeRow{"Game", "setMenuFlag", &takeInts<2>});
        table_.push_back(NativeRow{nullptr, nullptr, nullptr});
        setNativeTable(table_.data());
        gSignalsAndSounds.clear();
        gZoneJumps.clear();
        gPartyAndJumps.clear();
        gPartyLeader = -1;
        gMainTriggers.clear();
        gMainState = 2;
        gHubJump = false;
        gTour = false;
        gZoneId = 1;
        gZoneState = 3;
        context_ = JavaVm::acquireContext(kPoolNorm);
        test::loadFixture("window", "Window");
        test::loadFixture("window", "BattleTestMap");
        test::loadFixture("window", "Game");
        test::loadFixture("window", "Party");
        test::loadFixture("window", "Sound");
        test::loadFixture("window", "VireoResident");
        test::loadFixture("window", "GuiTour");
        test::loadFixture("window", "ChoiceDemo");
        test::loadFixture("window", "DemoQuests");
    }
    void TearDown() override {
        if (context_) JavaVm::releaseContext(context_);
        test::restoreMachine();
        delete manager;
        gui::setGuiManager(nullptr);
        gui::destroyProductIds();
        gui::setGuiPackageSource(gui::GuiPackageSource{});
        gDemoSystem.clear();
        GuiHeapTest::TearDown();
    }
    // One frame of the game: the resident entry, then the GUI update.
    void frame() {
        EXPECT_EQ(runByClassName(context_, "VireoResident", "VireoMain", false), kCallDone);
        manager->update(0.016f);
    }
    std::int32_t liveNamed(const char* name) const {
        std::int32_t n = 0;
        for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (std::strcmp(p->getName().c_str(), name) == 0) ++n;
        return n;
    }

    gui::GuiManager* manager = nullptr;
    std::vector<NativeRow> table_;
    VmContext* context_ = nullptr;
};

TEST_F(DemoResidentScriptTest, TheRoadGoesFromTheHubThroughTheLogoToTheTitleMenu) {
    frame();
    // The first frame started the road from the hub; the logo state waits for the title
    // resources, shows the title logo and ends; the title opens its menu and waits on it: no
    // zone was asked for, and no demo screen takes the pad from the menu.
    EXPECT_EQ(gMainTriggers, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(gMainState, 3);
    for (int i = 0; i < 120 && gMainState == 3; ++i) frame();
    // The title asks for the slot check, sees it over, then opens its menu.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(gMainTriggers, (std::vector<std::int32_t>{2, 6}));
    EXPECT_EQ(gMainState, 4);
    EXPECT_TRUE(gZoneJumps.empty());
    EXPECT_GE(gui::api::getProductIdByName(FixedName::fromText("#titlemenu")), 0);
    EXPECT_LT(gui::api::getProductIdByName(FixedName::fromText("#demo_screen")), 0);
}

// At the hub's debug choice the demo screen is kept open.
TEST_F(DemoResidentScriptTest, TheEntryOpensTheDemoScreenOnceAndMakesItAgainWhenItGoes) {
    gHubJump = true;
    frame();
    const std::int32_t id = gui::api::getProductIdByName(FixedName::fromText("#demo_screen"));
    ASSERT_GE(id, 0);
    EXPECT_EQ(liveNamed("#demo_screen"), 1);
    EXPECT_TRUE(gui::api::isProductOpening(id) || gui::api::isProductOpen(id));
    // The frame of "gr103" with its label and framed image hangs under the screen's root.
    gui::GuiProduct* screen = manager->findProduct(id, false);
    ASSERT_NE(screen, nullptr);
    gui::GuiActionObject* frameParts = gui::GuiActionObject::findById(screen->getRoot(), 100);
    ASSERT_NE(frameParts, nullptr);
    EXPECT_NE(gui::GuiActionObject::findById(frameParts, 101), nullptr);
    EXPECT_NE(gui::GuiActionObject::findById(frameParts, 102), nullptr);
    // Later frames find it by name and leave it be; its opening slide runs out.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(gui::api::getProductIdByName(FixedName::fromText("#demo_screen")), id);
    EXPECT_EQ(liveNamed("#demo_screen"), 1);
    EXPECT_TRUE(gui::api::isProductOpen(id));
    // Destroyed, it is made and opened again by the next frame.
    gui::api::destroyProduct(id, true);
    frame();
    const std::int32_t again = gui::api::getProductIdByName(FixedName::fromText("#demo_screen"));
    EXPECT_GE(again, 0);
    EXPECT_NE(again, id);
    EXPECT_EQ(liveNamed("#demo_screen"), 1);
}

// New game at the title: the zone state is asked for, the heroine joins the party, fights and
// leads, and only then is zone 100 asked for.
TEST_F(DemoResidentScriptTest, NewGameAtTheTitleFormsThePartyBeforeTheZone) {
    for (int i = 0; i < 200 && gui::api::getProductIdByName(FixedName::fromText("#titlemenu")) < 0; ++i) frame();
    gui::GuiProduct* product = manager->findProductByName("#titlemenu", false);
    ASSERT_NE(product, nullptr);
    auto* menu = static_cast<gui::GuiTitleMenu*>(product->getAccessor(gui::kAccessTitleMenu));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(gPartyAndJumps.empty());
    // New game, Normal, Yes.
    menu->decide();
    menu->decide();
    menu->isBusy();
    manager->update(0.016f);
    auto* window = dynamic_cast<gui::GuiMessageWindow*>(manager->findProductByName("#TitleConfirm", false));
    ASSERT_NE(window, nullptr);
    window->setCursorIndex(0);
    window->decide();
    manager->update(0.016f);
    ASSERT_EQ(menu->decision(), 1);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(gMainTriggers, (std::vector<std::int32_t>{2, 6, 7}));
    // She learns her styles' command abilities once she leads.
    EXPECT_EQ(gPartyAndJumps,
              (std::vector<std::string>{"join 7 -1 -1", "battle 7", "leader 7", "learn 7 ab_attack", "learn 7 ab_guard",
                                        "learn 7 ab_fire", "learn 7 ab_cure", "learn 7 ti810_00", "learn 7 ti900_00",
                                        "jump 100"}));
}

// With the hub's debug choice (option bit 180) the first frame jumps into zone 100 instead,
// once, and the road is never started. The jump starts a new game: the heroine joins the
// party, fights and leads before the zone is asked for.
TEST_F(DemoResidentScriptTest, TheHubsDebugChoiceFormsThePartyAndJumpsIntoZone100) {
    gHubJump = true;
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(gZoneJumps, std::vector<std::int32_t>{100});
    EXPECT_TRUE(gMainTriggers.empty());
    // She learns her styles' command abilities once she leads.
    EXPECT_EQ(gPartyAndJumps,
              (std::vector<std::string>{"join 7 -1 -1", "battle 7", "leader 7", "learn 7 ab_attack", "learn 7 ab_guard",
                                        "learn 7 ab_fire", "learn 7 ab_cure", "learn 7 ti810_00", "learn 7 ti900_00",
                                        "jump 100"}));
}

// The demo pack fills the resident slots of the help bar (19), the cursor (24) and the finger
// cursor (12), each with a tree of its own.
TEST_F(DemoResidentScriptTest, TheDemoPackHoldsTheHelpCursorAndFingerResources) {
    const std::pair<std::int32_t, std::int32_t> slots[] = {{19, 300}, {24, 400}, {12, 500}};
    for (auto [slot, parts] : slots) {
        gui::GuiResourceProvider* provider = manager->getProvider(slot);
        ASSERT_NE(provider, nullptr) << gui::GuiManager::residentResourceName(slot);
        std::unique_ptr<gui::GuiActionObject> tree(provider->createParts(parts));
        ASSERT_NE(tree, nullptr) << slot;
        EXPECT_NE(gui::GuiActionObject::findById(tree.get(), parts + 1), nullptr) << "its image hangs under it";
    }
}

// The system window's body in the demo's "gr103" is a dark panel without a texture of its own,
// drawn in blend mode 1 with a full alpha, so that nothing behind a question shows through it.
TEST_F(DemoResidentScriptTest, TheDemoWindowBodyIsAnOpaqueDarkPanel) {
    gui::GuiResourceProvider* provider = manager->getProvider(0);
    ASSERT_NE(provider, nullptr);
    std::unique_ptr<gui::GuiActionObject> body(provider->createParts(65));
    ASSERT_NE(body, nullptr);
    auto* panel = dynamic_cast<gui::GuiPrimitiveRectangle*>(gui::GuiActionObject::findById(body.get(), 445));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->tail, nullptr);
    std::uint32_t drawMode = 0;
    std::memcpy(&drawMode, panel->tail + 4, 4);
    EXPECT_EQ(drawMode, 1u);
    for (int corner = 0; corner < 4; ++corner) {
        SCOPED_TRACE(corner);
        const std::uint8_t* rgba = panel->corners[corner];
        EXPECT_EQ(rgba[3], 255) << "opaque";
        EXPECT_LT(std::max({rgba[0], rgba[1], rgba[2]}), 0x40) << "dark (0x80 is full intensity)";
    }
}

// The demo's question, run once a frame as the application runs its resident entry, answered
// with pad 0: down to the second choice, then decide.
// The entry registers the field-start signal once; the field start plays the tutorial sound
// 2-D from "resident" and then raises the signal the zone script's child waits for.
TEST_F(DemoResidentScriptTest, TheFieldStartPlaysTheTutorialSoundThenRaisesTheSignal) {
    frame();
    frame();
    ASSERT_EQ(gSignalsAndSounds, std::vector<std::string>{"register demo_field_start"});
    std::vector<VmHostArg> args{VmHostArg{kHostString, 0, "_sys_cb_fld_st"}, VmHostArg{kHostInt, 0, nullptr}};
    VmSlot result{};
    // Run by script id the method answers an int, as the machine calls it.
    EXPECT_EQ(callByName(context_, "VireoResident", "onFieldStart", args.data(), 2, &result, kHostInt), kCallDone);
    EXPECT_EQ(gSignalsAndSounds, (std::vector<std::string>{"register demo_field_start",
                                                            "play resident/system_tutorial 2-D",
                                                            "effect fx_shine", "raise demo_field_start"}));
}

TEST_F(DemoResidentScriptTest, TheChoiceDemoAsksWaitsForThePadAndShowsTheChosenIndex) {
    test::loadFixture("window", "ChoiceDemo");
    io::Hid hub;
    hub.pads[0] = new io::PadState();  // the hub deletes the pads it holds
    io::PadState& pad = *hub.pads[0];
    io::setHid(&hub);
    const std::uint32_t savedConfirm = io::confirmButtonMask;
    io::confirmButtonMask = 0x20;
    auto step = [&](std::uint32_t buttons) {
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        int code = -1;
        const std::int32_t answer = test::callInt(context_, "ChoiceDemo", "step", &code);
        EXPECT_EQ(code, 0);
        manager->update(0.016f);
        return answer;
    };
    EXPECT_EQ(step(0), -2);
    const std::int32_t id = gui::api::getProductIdByName(FixedName::fromText("#choice"));
    ASSERT_GE(id, 0);
    // Waits while nobody answers: the window fades in (8 frames of the demo's body) and stays.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(step(0), -2);
    EXPECT_TRUE(gui::api::isProductOpen(id));
    EXPECT_EQ(step(io::pad::kLeftButtonDown), -2);
    EXPECT_EQ(step(0x20), 1);  // the frame's input comes before the script's step
    const std::int32_t notice = gui::api::getProductIdByName(FixedName::fromText("j_notice"));
    ASSERT_GE(notice, 0);
    auto* shown = static_cast<gui::GuiMessageWindow*>(
        manager->findProduct(notice, false)->getAccessor(gui::kAccessMessageWindow));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->message(), "Chosen: 1");
    for (int i = 0; i < 12; ++i) EXPECT_EQ(step(0), 1);  // the window fades out, then goes
    EXPECT_EQ(gui::api::findProduct(id), nullptr);  // closed and destroyed
    io::confirmButtonMask = savedConfirm;
    io::setHid(nullptr);
}

// Without the tour's switch the demo's field is the game's: five seconds of the road's field
// open none of the tour's screens.
TEST_F(DemoResidentScriptTest, WithoutTheTourSwitchTheFieldOpensNoScreenOfTheTour) {
    gMainState = 5;
    gZoneId = 100;
    for (int i = 0; i < 300; ++i) frame();
    for (const char* name : {"#choice", "j_notice", "#ChoiceMenu", "#tourlist", "#BattleResult", "#MainMenu"})
        EXPECT_EQ(manager->findProductByName(name, true), nullptr) << name;
}

// The tour in the demo's field (VIREO_TOUR=1), one frame at a time as the game runs its
// resident entry, the pad read before each: the question first, then its answer's notice, and
// once the player has put that away the choice menu of seven drinks, answered with its notice,
// and then the list of seven places in pages of three, paged with right and answered with decide.
TEST_F(DemoResidentScriptTest, TheTourAsksTheQuestionThenShowsTheListInPagesThatTakeThePad) {
    gTour = true;
    io::Hid hub;
    hub.pads[0] = new io::PadState();  // the hub deletes the pads it holds
    io::PadState& pad = *hub.pads[0];
    io::setHid(&hub);
    const std::uint32_t savedConfirm = io::confirmButtonMask;
    io::confirmButtonMask = 0x20;
    auto step = [&](std::uint32_t buttons) {
        pad.pressed = pad.repeated = buttons;
        manager->handleInput();
        pad.pressed = pad.repeated = 0;
        frame();
    };
    auto window = [&](const char* name) {
        gui::GuiProduct* p = manager->findProductByName(name, false);
        return p ? static_cast<gui::GuiMessageWindow*>(p->getAccessor(gui::kAccessMessageWindow)) : nullptr;
    };
    gMainState = 5;
    gZoneId = 100;
    // A battle holds the tour: its screens are the battle's while it runs.
    gZoneState = 5;
    for (int i = 0; i < 120; ++i) step(0);
    EXPECT_EQ(window("#choice"), nullptr) << "the tour went on in a battle";
    gZoneState = 3;
    for (int i = 0; i < 70 && !window("#choice"); ++i) step(0);
    ASSERT_NE(window("#choice"), nullptr) << "the question a second into the field";
    for (int i = 0; i < 12; ++i) step(0);
    step(0x20);
    // The answer's notice holds the pad until it is put away; the list waits for that.
    for (int i = 0; i < 12; ++i) step(0);
    gui::GuiMessageWindow* notice = window("j_notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_STREQ(notice->message(), "Chosen: 0");
    for (int i = 0; i < 240; ++i) step(0);
    EXPECT_EQ(manager->findProductByName("#ChoiceMenu", false), nullptr) << "opened under the notice";
    step(0x20);
    // Then the choice menu of seven drinks under its title, polled once a frame: down past
    // the fifth row scrolls, decide on the last answers it and its notice follows.
    gui::GuiChoiceMenu* drinks = nullptr;
    for (int i = 0; i < 90 && !drinks; ++i) {
        step(0);
        drinks = dynamic_cast<gui::GuiChoiceMenu*>(manager->findProductByName("#ChoiceMenu", false));
    }
    ASSERT_NE(drinks, nullptr) << "the choice menu a second after the notice";
    EXPECT_EQ(window("j_notice"), nullptr);
    EXPECT_STREQ(drinks->titleText(), "What to drink?");
    EXPECT_EQ(drinks->rowCount(), 5);
    for (int i = 0; i < 12; ++i) step(0);
    for (int i = 0; i < 6; ++i) step(io::pad::kLeftButtonDown);
    EXPECT_EQ(drinks->scrollOffset(), 2);
    EXPECT_EQ(drinks->getSelectedIndex(), 6);
    EXPECT_EQ(drinks->rowText(4), "Cocoa");
    step(0x20);
    for (int i = 0; i < 30 && !window("j_notice"); ++i) step(0);
    EXPECT_EQ(manager->findProductByName("#ChoiceMenu", true), nullptr) << "answered and destroyed";
    ASSERT_NE(window("j_notice"), nullptr);
    EXPECT_STREQ(window("j_notice")->message(), "Cocoa it is");
    for (int i = 0; i < 12; ++i) step(0);
    for (int i = 0; i < 120; ++i) step(0);
    EXPECT_EQ(window("#tourlist"), nullptr) << "opened under the notice";
    step(0x20);
    for (int i = 0; i < 90 && !window("#tourlist"); ++i) step(0);
    EXPECT_EQ(window("j_notice"), nullptr);
    gui::GuiMessageWindow* list = window("#tourlist");
    ASSERT_NE(list, nullptr) << "the list a second after the notice";
    EXPECT_STREQ(list->message(), "Where now? (left, right: pages)");
    EXPECT_EQ(list->choiceCount(), 7);
    for (int i = 0; i < 12; ++i) step(0);
    EXPECT_TRUE(gui::api::isProductOpen(gui::api::getProductIdByName(FixedName::fromText("#tourlist"))));
    // Right turns to the next page; down moves inside it; decide answers with that place.
    step(io::pad::kLeftButtonRight);
    EXPECT_EQ(list->cursorIndex(), 3);
    step(io::pad::kLeftButtonDown);
    EXPECT_EQ(list->cursorIndex(), 4);
    EXPECT_TRUE(gui::api::isWaitingDecideOrCancel(FixedName::fromText("#tourlist")));
    step(0x20);
    step(0);
    gui::GuiMessageWindow* answer = window("j_notice");
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer->message(), "Off we go");
    io::confirmButtonMask = savedConfirm;
    io::setHid(nullptr);
}

// The title menu polled by a compiled script once a frame, on the manual clock.
class TitleMenuScriptTest : public DemoResidentScriptTest {
protected:
    void SetUp() override {
        DemoResidentScriptTest::SetUp();
        test::loadFixture("window", "WindowDemo");
        // A menu polled before (the road's tests poll theirs on the real clock) may have left
        // the shared deadline: a decided menu clears it.
        clearDeadline();
    }
    void TearDown() override {
        // A decided menu clears the shared deadline, so the next test starts without one. A
        // test's own pads are gone by now: the window the decision opens must not read them.
        io::setHid(nullptr);
        clearDeadline();
        clock_.reset();
        DemoResidentScriptTest::TearDown();
    }
    std::int32_t script(const char* method, std::initializer_list<std::int32_t> args) {
        std::vector<VmHostArg> host;
        for (std::int32_t a : args) host.push_back(VmHostArg{kHostInt, std::uint32_t(a), nullptr});
        VmSlot result{};
        const int code = callByName(context_, "WindowDemo", method, host.data(), int(host.size()), &result, kHostInt);
        EXPECT_EQ(code, 0) << method;
        return std::int32_t(result.value);
    }
    gui::GuiTitleMenu* title(std::int32_t id) {
        gui::GuiProduct* p = manager->findProduct(id, false);
        return p ? static_cast<gui::GuiTitleMenu*>(p->getAccessor(gui::kAccessTitleMenu)) : nullptr;
    }
    void clearDeadline() {
        const std::int32_t id = script("openTitle", {});
        if (title(id)) {
            decideNewGame(id);
            script("pollTitle", {id});
        }
    }
    // New game, Normal, Yes: the menu's own road to its decision (the question's answer is
    // the window's decision and its closing).
    void decideNewGame(std::int32_t id) {
        gui::GuiTitleMenu* menu = title(id);
        ASSERT_NE(menu, nullptr);
        menu->decide();
        menu->decide();
        menu->isBusy();
        manager->update(0.016f);
        auto* window = dynamic_cast<gui::GuiMessageWindow*>(manager->findProductByName("#TitleConfirm", false));
        ASSERT_NE(window, nullptr);
        window->setCursorIndex(0);
        window->decide();
        manager->update(0.016f);
        ASSERT_EQ(menu->decision(), 1);
    }
    std::int32_t openTitle() {
        const std::int32_t id = script("openTitle", {});
        EXPECT_GE(id, 0);
        manager->update(0.016f);
        return id;
    }
    bool closing(std::int32_t id) { return gui::api::isProductClosing(id) || gui::api::isProductClosed(id); }

    std::unique_ptr<plat::os::testing::ManualClock> clock_ = std::make_unique<plat::os::testing::ManualClock>();
};

TEST_F(TitleMenuScriptTest, WithoutInputTheMenuTimesOutAfterEightSeconds) {
    const std::int32_t id = openTitle();
    EXPECT_EQ(script("pollTitle", {id}), 0);
    clock_->AdvanceMilliseconds(8000);
    EXPECT_EQ(script("pollTitle", {id}), 0);  // at the deadline, not past it
    EXPECT_FALSE(closing(id));
    clock_->AdvanceMilliseconds(1);
    EXPECT_EQ(script("pollTitle", {id}), -1);
    EXPECT_TRUE(closing(id));
}

TEST_F(TitleMenuScriptTest, PadInputAndTheMenusOwnStateMoveTheDeadline) {
    io::Hid hub;
    hub.pads[0] = new io::PadState();  // the hub deletes the pads it holds
    io::PadState& pad = *hub.pads[0];
    io::setHid(&hub);
    const std::int32_t id = openTitle();
    EXPECT_EQ(script("pollTitle", {id}), 0);
    clock_->AdvanceMilliseconds(7000);
    pad.pressed = 0x01;
    EXPECT_EQ(script("pollTitle", {id}), 0);  // deadline now 15 s
    pad.pressed = 0;
    clock_->AdvanceMilliseconds(7000);
    title(id)->deactivate();  // a menu under another screen counts as input
    EXPECT_EQ(script("pollTitle", {id}), 0);  // deadline now 22 s
    title(id)->activate();
    clock_->AdvanceMilliseconds(7999);
    EXPECT_EQ(script("pollTitle", {id}), 0);
    clock_->AdvanceMilliseconds(2);
    EXPECT_EQ(script("pollTitle", {id}), -1);
}

TEST_F(TitleMenuScriptTest, ADecisionAnswersTheResultPlusOneAndClosesTheMenu) {
    const std::int32_t id = openTitle();
    EXPECT_EQ(script("pollTitle", {id}), 0);
    title(id)->decide();  // New game: the difficulty page, no decision yet
    EXPECT_EQ(script("pollTitle", {id}), 0);
    EXPECT_FALSE(closing(id));
    title(id)->cancel();
    decideNewGame(id);
    EXPECT_EQ(script("pollTitle", {id}), 1);  // a new game's result 0
    EXPECT_TRUE(closing(id));
    // The deadline went with the decision: a new menu has its full time again.
    clock_->AdvanceMilliseconds(20000);
    const std::int32_t next = openTitle();
    EXPECT_EQ(script("pollTitle", {next}), 0);
    clock_->AdvanceMilliseconds(8000);
    EXPECT_EQ(script("pollTitle", {next}), 0);
}

// Left alone, the demo's title menu times out: it closes and a new one opens under the same
// logo, and no game is started or loaded.
TEST_F(TitleMenuScriptTest, TheDemosTitleMenuLeftAloneOpensAgainAndStartsNoGame) {
    auto openMenus = [&] {
        std::vector<std::int32_t> ids;
        for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (std::strcmp(p->getName().c_str(), "#titlemenu") == 0 && !closing(p->getId())) ids.push_back(p->getId());
        return ids;
    };
    for (int i = 0; i < 200 && openMenus().empty(); ++i) frame();
    ASSERT_EQ(openMenus().size(), 1u);
    const std::int32_t first = openMenus()[0];
    const std::int32_t logo = gui::api::getProductIdByName(FixedName::fromText("#titlelogo"));
    ASSERT_GE(logo, 0);
    frame();  // its first poll sets the deadline
    clock_->AdvanceMilliseconds(8001);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_TRUE(closing(first));
    const std::vector<std::int32_t> again = openMenus();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], first);
    EXPECT_EQ(gui::api::getProductIdByName(FixedName::fromText("#titlelogo")), logo);
    EXPECT_EQ(gMainTriggers, (std::vector<std::int32_t>{2, 6}));
    EXPECT_TRUE(gZoneJumps.empty());
    EXPECT_TRUE(gPartyAndJumps.empty());
}

TEST_F(TitleMenuScriptTest, TwoMenusShareOneDeadline) {
    const std::int32_t a = openTitle();
    const std::int32_t b = openTitle();
    EXPECT_EQ(script("pollTitle", {a}), 0);
    clock_->AdvanceMilliseconds(5000);
    EXPECT_EQ(script("pollTitle", {b}), 0);  // b does not start a deadline of its own
    clock_->AdvanceMilliseconds(3001);
    EXPECT_EQ(script("pollTitle", {b}), -1);
    EXPECT_TRUE(closing(b));
    EXPECT_FALSE(closing(a));
}

TEST_F(TitleMenuScriptTest, TheDeadlineSurvivesTheWrapOfTheMillisecondTick) {
    clock_->SetMicroseconds((std::uint64_t{1} << 32) * 1000 - 3000 * 1000);  // 3 s before the wrap
    const std::int32_t id = openTitle();
    EXPECT_EQ(script("pollTitle", {id}), 0);
    clock_->AdvanceMilliseconds(4000);  // the tick has wrapped; 4 s of 8 gone
    EXPECT_EQ(script("pollTitle", {id}), 0);
    EXPECT_FALSE(closing(id));
    clock_->AdvanceMilliseconds(4001);
    EXPECT_EQ(script("pollTitle", {id}), -1);
}

TEST_F(TitleMenuScriptTest, AScriptStartsTheBattleResultAndWaitsOnIt) {
    EXPECT_EQ(script("battleResult", {}), 0) << "started: its screen runs";
    EXPECT_EQ(manager->getResultState(), 1);
    manager->findProduct(manager->getBattleResultId(), true)->close(false);
    for (int i = 0; i < 20 && manager->getResultState() == 1; ++i) manager->update(0.05f);
    EXPECT_EQ(script("battleResultIdle", {}), 1);
}

TEST_F(TitleMenuScriptTest, ShopTalliesReadIndexesZeroToThreeOnly) {
    std::uint16_t* tally = manager->getShopTally();
    for (int i = 0; i < 4; ++i) tally[i] = std::uint16_t(100 + i);
    tally[3] = 65535;
    struct Case {
        std::int32_t index, expected;
    } cases[] = {{0, 100}, {2, 102}, {3, 65535}, {4, 0}, {-1, 0}, {1000000, 0}};
    for (const Case& c : cases) EXPECT_EQ(script("shopTally", {c.index}), c.expected) << c.index;
}


TEST_F(TitleMenuScriptTest, MainMenuRowsOpenTheirPageAndShopPagesTakeTheShopsCurrentVersion) {
    // The field's post menu, one of the pages, reads the language as it is built.
    RegionReady region;
    const bool ownSheets = ds::DatasheetManager::instance() == nullptr;
    if (ownSheets) ds::DatasheetManager::createInstance();
    auto shop = [](const char* name, const char* base, int day) {
        return db::test::Row{name, {{"sBaseId", base}, {"u4Day", std::to_string(day)}}};
    };
    db::test::addSheet("r_shop", {shop("abc", "", 0), shop("abc_v1", "abc", 1), shop("abc_v9", "abc", 9)});
    field::api::SetWorldTime(Gf::WorldTime::fromDayHourMinuteSecond(2, 6, 0, 0));
    auto menu = [&] { return dynamic_cast<gui::GuiMainMenu*>(manager->getMainMenu()); };
    // Live first: an immediate destruction leaves a queued screen alone.
    auto destroy = [&](std::int32_t menuId) {
        manager->update(0.016f);
        gui::api::destroyProduct(menuId, true);
    };

    const std::int32_t id = script("mainMenu", {5});
    ASSERT_NE(menu(), nullptr);
    EXPECT_EQ(menu()->getId(), id);
    EXPECT_EQ(menu()->mode(), 5);
    EXPECT_STREQ(menu()->data(), "");
    EXPECT_EQ(menu()->option(), gui::GuiMainMenu::kOptionBit8);
    EXPECT_EQ(menu()->stateByte(), gui::GuiProduct::kOpening);
    destroy(id);
    ASSERT_EQ(menu(), nullptr);

    struct Case {
        std::int32_t page;
        const char* text;
    } cases[] = {{5, "abc"}, {3, "abc_v1"}, {14, "abc_v1"}, {7, "abc"}};
    for (const Case& c : cases) {
        const std::int32_t with = script("mainMenuWith", {c.page});
        ASSERT_NE(menu(), nullptr) << c.page;
        EXPECT_STREQ(menu()->data(), c.text) << c.page;
        EXPECT_EQ(menu()->page(), 1);
        EXPECT_EQ(menu()->extra(), 2);
        EXPECT_EQ(menu()->option(), gui::GuiMainMenu::kOptionBit8);
        destroy(with);
    }
    field::api::SetWorldTime(Gf::WorldTime{});
    if (ownSheets) ds::DatasheetManager::destroyInstance();
}

// The game as the blocking main menu sees it: what it was asked, and a turn that runs one
// GUI frame and whatever the test wants at that turn.
struct MenuGame {
    std::vector<std::string> calls;
    std::int32_t yields = 0;
    std::int32_t mainState = 0;
    bool reload = false;
    bool mayWait = true;
    std::function<void(std::int32_t)> onYield;
};
MenuGame* gMenuGame = nullptr;
// The context flag by which the zone or a cutscene asks a script to end.
constexpr std::uint32_t kStopRequested = 1u << 2;
const WindowMainMenuServices kMenuServices = {
    [](std::uint32_t flags) { gMenuGame->calls.push_back("pause " + std::to_string(flags)); },
    [](std::int32_t request, std::uint32_t flags) {
        gMenuGame->calls.push_back("release " + std::to_string(request) + " " + std::to_string(flags));
    },
    [] { return gMenuGame->mainState; },
    [](std::int32_t) {
        ++gMenuGame->yields;
        if (gMenuGame->onYield) gMenuGame->onYield(gMenuGame->yields);
    },
    [] { gMenuGame->calls.push_back("equipment"); },
    [] { return gMenuGame->reload; },
    [](std::int32_t value) {
        gMenuGame->calls.push_back("command8 " + std::to_string(value));
        return std::uint32_t(0);  // never a valid task id
    },
    [](std::uint32_t bit) { gMenuGame->calls.push_back("hide " + std::to_string(bit)); },
    [] { return gMenuGame->mayWait; },
};

class MainMenuScriptTest : public TitleMenuScriptTest {
protected:
    void SetUp() override {
        TitleMenuScriptTest::SetUp();
        gMenuGame = &game;
        setWindowMainMenuServices(&kMenuServices);
    }
    void TearDown() override {
        setWindowMainMenuServices(nullptr);
        gMenuGame = nullptr;
        db::FieldBattleApi::destroyInstance();
        context_->flags &= ~kStopRequested;
        TitleMenuScriptTest::TearDown();
    }
    MenuGame game;
};

TEST_F(MainMenuScriptTest, TheMenuRunsWithTheGamePausedUntilItHasClosed) {
    std::int32_t id = -1;
    game.onYield = [&](std::int32_t n) {
        manager->update(0.016f);
        if (n == 1) {
            ASSERT_NE(manager->getMainMenu(), nullptr);
            id = manager->getMainMenu()->getId();
            EXPECT_EQ(game.calls, (std::vector<std::string>{"pause 2", "equipment"}));
        }
        if (n == 3) gui::api::closeMainMenu();
        if (n > 50) context_->flags |= kStopRequested;  // never reached when it works
    };
    EXPECT_EQ(script("runMenu", {2}), 0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"pause 2", "equipment", "release 1 2"}));
    // The menu's background falls over a quarter second (16 frames) once it is asked to close.
    EXPECT_LT(game.yields, 25);
    manager->update(0.016f);  // the destroy request it posted
    EXPECT_EQ(gui::api::findProduct(id), nullptr) << "destroyed once closed";
    EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(id)), 1);
}

// On the thread whose frames would close it the menu cannot be waited for: it opens, the
// game is not paused and the call returns.
TEST_F(MainMenuScriptTest, OnAThreadThatMayNotWaitTheMenuOpensWithoutPausing) {
    game.mayWait = false;
    reports();
    EXPECT_EQ(script("runMenu", {2}), 0);
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(game.yields, 0);
    ASSERT_NE(manager->getMainMenu(), nullptr);
    EXPECT_EQ(count(reports(), "[java window] runMainMenu: this thread cannot wait for the game; the menu opens without waiting\n"), 1);
}

TEST_F(MainMenuScriptTest, AFieldBattleNobodyServesEndsWhenTheScriptIsAskedToStop) {
    db::FieldBattleApi::createInstance();
    game.reload = true;
    game.onYield = [&](std::int32_t n) {
        manager->update(0.016f);
        clock_->AdvanceMilliseconds(100);
        if (n == 2) gui::api::closeMainMenu();
        if (n == 8) {
            EXPECT_TRUE(db::isFieldBattleRequested()) << "still waiting for the battle request";
            context_->flags |= kStopRequested;
        }
        if (n > 200) {  // bounded: without the exit the wait would never end
            ADD_FAILURE() << "the field battle wait ignores the stop flag";
            db::FieldBattleApi::destroyInstance();
        }
    };
    EXPECT_EQ(script("runMenu", {1}), 0);
    EXPECT_LE(game.yields, 8);
    // No loader command once told to stop; the now-loading screen that came after 333 ms goes.
    EXPECT_EQ(game.calls, (std::vector<std::string>{"pause 2", "equipment", "hide 1", "release 1 2"}));
    manager->update(0.016f);
    EXPECT_EQ(manager->getMainMenu(), nullptr);
}

TEST_F(MainMenuScriptTest, MainStateElevenEndsTheLoaderWaitAndAServedRequestGoesOn) {
    db::FieldBattleApi::createInstance();
    game.reload = true;
    game.onYield = [&](std::int32_t n) {
        manager->update(0.016f);
        if (n == 1) gui::api::closeMainMenu();
        if (n == 3) db::FieldBattleApi::destroyInstance();  // the request is served
        if (n == 6) game.mainState = 11;
        if (n > 200) {
            ADD_FAILURE() << "the loader wait ignores main state 11";
            game.mainState = 11;
        }
    };
    // The command's task id is never valid here, so the loader wait ends at once; main state
    // 11 ends the last wait for the closed menu.
    EXPECT_EQ(script("runMenu", {4}), 0);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"pause 2", "equipment", "command8 0", "release 1 2"}));
}

// A script's tip blocks its thread, a turn at a time, until the window has closed; then it
// is destroyed. The stop flag ends the wait as well.
TEST_F(MainMenuScriptTest, AScriptsTipBlocksUntilClosedOrAskedToStop) {
    const RegionReady region;
    for (const std::int32_t lines : {0, 1}) {
        SCOPED_TRACE(lines);
        game.yields = 0;
        std::int32_t id = -1;
        std::vector<std::string> texts;
        game.onYield = [&](std::int32_t n) {
            manager->update(0.016f);
            if (n == 1) {
                auto* tips = dynamic_cast<gui::GuiTipsWindow*>(manager->findProductByName("#TipsWin", true));
                ASSERT_NE(tips, nullptr);
                id = tips->getId();
                for (std::int32_t i = 0; i < tips->textCount(); ++i) texts.push_back(tips->text(i));
            }
            if (n == 3) gui::api::closeProduct(id, true);
            if (n > 50) context_->flags |= kStopRequested;  // never reached when it works
        };
        reports();
        EXPECT_EQ(script("tips", {lines}), 0);
        EXPECT_LT(game.yields, 10);
        const std::vector<std::string> expected = lines ? std::vector<std::string>{"ab\ncd", "ef"}
                                                        : std::vector<std::string>{"Shown text"};
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(count(reports(), "[java window] destroyProduct() productId: " + std::to_string(id) + "\n"), 1);
        manager->update(0.016f);
        EXPECT_EQ(gui::api::findProduct(id), nullptr);
    }
    game.yields = 0;
    game.onYield = [&](std::int32_t n) {
        manager->update(0.016f);
        if (n == 4) context_->flags |= kStopRequested;
        if (n > 50) {
            ADD_FAILURE() << "the tip's wait ignores the stop flag";
            game.mainState = 11;
        }
    };
    EXPECT_EQ(script("tips", {0}), 0);
    EXPECT_EQ(game.yields, 4);
    game.mainState = 11;
    context_->flags &= ~kStopRequested;
    game.yields = 0;
    EXPECT_EQ(script("tips", {0}), 0);
    EXPECT_EQ(game.yields, 0) << "main state 11 ends the wait before the first turn";
    game.mainState = 0;
}

TEST_F(TitleMenuScriptTest, TitleRowsReachTheirScreensAndThePadPictureRowAnswersZero) {
    const std::int32_t answer = script("padPicture", {4});
    const std::int32_t id = manager->getControllerPictureId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(answer, id * 10) << "the button row pushes 0";
    auto* picture = static_cast<gui::GuiPadPicture*>(manager->findProduct(id, true)->getAccessor(gui::kAccessPadPicture));
    EXPECT_EQ(picture->getMode(), 4);
    script("closePad", {});
    EXPECT_EQ(manager->getControllerPictureId(), -1);
    EXPECT_EQ(script("creditRoll", {}), 1);
    EXPECT_GE(script("titleLogo", {1}), 0);
    EXPECT_GE(script("movieViewer", {}), 0);
}

TEST_F(TitleMenuScriptTest, WorldMenuRowsOpenTheirMenusWithTheScriptsArguments) {
    namespace field = gui::tarka::field;
    namespace common = gui::tarka::common;
    // The inn's price message and the money plate are put together in the current language.
    const RegionReady region;
    auto* inn = dynamic_cast<field::InnMenu*>(manager->findProduct(script("inn", {-1}), true));
    ASSERT_NE(inn, nullptr);
    EXPECT_EQ(inn->startHour(), 0);
    EXPECT_EQ(dynamic_cast<field::InnMenu*>(manager->findProduct(script("inn", {3}), true))->startHour(), 3);
    auto* dial = dynamic_cast<field::CodeInputMenu*>(manager->findProduct(script("codeDial", {}), true));
    ASSERT_NE(dial, nullptr);
    EXPECT_FLOAT_EQ(dial->place()[0], 1.5f);
    EXPECT_FLOAT_EQ(dial->place()[2], 3.5f);
    EXPECT_EQ(dial->text(), "$dial");
    // The script's words are the reference digits: whole parts, and a text that is no number
    // shows the unknown mark.
    EXPECT_EQ(dial->referenceDigit(0), 1);
    EXPECT_EQ(dial->referenceDigit(2), 3);
    EXPECT_EQ(dial->referenceDigit(3), -1);
    EXPECT_FALSE(dial->flags() & gui::GuiProduct::kFlagKeepsRunning);
    auto* board = dynamic_cast<field::DirectionBoardMenu*>(manager->findProduct(script("board", {}), true));
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->text(0), "n");
    EXPECT_EQ(board->text(4), "x");

    script("plate", {2});
    auto* plate = dynamic_cast<field::DovinPlate*>(manager->findProductByName("#DovinPlate", true));
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->style(), 0) << "style 7 is no style: style 0";
    EXPECT_EQ(plate->text(), "coins");
    EXPECT_EQ(plate->textFlag(), 1);
    script("plate", {1});
    EXPECT_EQ(plate->text(), "") << "the plain row shows no text";
    script("plate", {0});
    EXPECT_EQ(plate->stateByte(), gui::GuiProduct::kClosing);

    const std::int32_t talk = script("trainTalk", {8});
    auto* menu = dynamic_cast<common::TrainHalcyraTalkMenu*>(manager->findProduct(talk, true));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->phase(), common::TrainHalcyraTalkMenu::kWaitPicture) << "row 8 has no post";
    EXPECT_TRUE(menu->flags() & gui::GuiProduct::kFlagAutoDestroy);
}

// The field menu's rows reach its clock: a mode moves it and keeps the mode it left, the
// refresh takes the kept mode again, and a mode the clock lacks is reported and left.
TEST_F(TitleMenuScriptTest, FieldMenuRowsShowItAndSetItsClock) {
    const bool ownMenu = db::DatabaseMenu::instance() == nullptr;
    if (ownMenu) db::DatabaseMenu::createInstance();
    db::setUnlockBitA(gui::tarka::field::FieldMenu::kClockUnlockBit, true);
    const std::int32_t rule = gui::GuiSnsRuleWindow::ruleConfirmed;
    EXPECT_EQ(script("fieldMenu", {1, 2}), rule * 100) << "no field menu: nothing happens";
    gui::api::createFieldMenu();
    auto* menu = dynamic_cast<gui::tarka::field::FieldMenu*>(manager->getFieldMenu());
    ASSERT_NE(menu, nullptr);
    gui::tarka::field::ClockMenu* clock = menu->getClockMenu();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->positionMode(), 1u) << "no navigation map: above the screen";
    script("clockMode", {2, 0});
    EXPECT_EQ(clock->positionMode(), 2u);
    EXPECT_EQ(clock->savedMode(), 1u);
    script("clockMode", {0, 1});  // to 0 keeping 2, then the kept 2 again
    EXPECT_EQ(clock->positionMode(), 2u);
    EXPECT_EQ(clock->savedMode(), 2u);
    script("fieldMenu", {1, 1});
    EXPECT_EQ(menu->stateByte(), gui::GuiProduct::kOpening);
    EXPECT_EQ(menu->getClockMode(), 2) << "moved to 1, then back to the kept 2";
    script("fieldMenu", {0, 9});  // a mode the clock lacks is reported and left
    EXPECT_EQ(menu->stateByte(), gui::GuiProduct::kClosing);
    EXPECT_EQ(menu->getClockMode(), 2);
    gui::api::createFieldItemMenu();
    gui::GuiSnsRuleWindow::ruleConfirmed = 1;
    EXPECT_EQ(script("fieldMenu", {0, 1}), 110);
    gui::GuiSnsRuleWindow::ruleConfirmed = rule;
    gui::api::destroyFieldMenu();
    db::setUnlockBitA(gui::tarka::field::FieldMenu::kClockUnlockBit, false);
    if (ownMenu) db::DatabaseMenu::destroyInstance();
}

TEST_F(TitleMenuScriptTest, WithoutTheGameTheBlockingMenuOnlyOpens) {
    const RegionReady region;  // the pause menu's status frame reads the language as it is built
    EXPECT_EQ(script("runMenu", {6}), 0);
    gui::GuiProduct* menu = manager->getMainMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->stateByte(), gui::GuiProduct::kOpening);
}

TEST_F(TitleMenuScriptTest, WorldMenuRowsAnswerTheirDefaultsToAScript) {
    gui::test::TestScreen* other = new gui::test::TestScreen("#InnMenu");
    manager->addProduct(other);
    EXPECT_EQ(script("codeDigits", {other->getId()}), 4000);  // four zeros
    EXPECT_EQ(script("codeDigits", {424242}), 4000);
    EXPECT_EQ(script("innResult", {424242}), -1);
    EXPECT_EQ(script("worldDefaults", {}), 1111);
}


TEST_F(TitleMenuScriptTest, ADestinationPointAddedTwiceIsKeptOnce) {
    // The scripts name a point by its row of "r_destpoint"; the point is keyed by the row's name.
    db::testing::resetResidentDatasheets();
    ds::DatasheetManager::createInstance();
    std::vector<db::test::Row> rows;
    for (int i = 0; i < 50; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "dp_%02d", i);
        rows.push_back({name, {{"sTextId", "$m_dest"}, {"u8Priority", std::to_string(i % 3)}}});
    }
    db::test::addSheet("r_destpoint", rows);
    // The GUI's start-up made the manager.
    gui::GuiDestPointManager* points = gui::GuiDestPointManager::instance();
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->pointsInUse(), 0);
    script("destinationPoints", {});
    EXPECT_EQ(points->pointsInUse(), 1);
    const std::int32_t seven = points->findById(FixedName::fromText("dp_07"));
    ASSERT_EQ(seven, 1);
    EXPECT_TRUE(points->getPoint(seven)->isShown());
    EXPECT_EQ(points->getPoint(seven)->order, 1) << "the row's priority";
    EXPECT_EQ(points->findById(FixedName::fromText("dp_09")), -1) << "added, then taken away";
    for (std::int32_t row = 10; row < 50; ++row) script("addPoint", {row});
    EXPECT_EQ(points->pointsInUse(), gui::GuiDestPointManager::kPointCount);  // the rest did nothing
    EXPECT_EQ(points->findById(FixedName::fromText("dp_40")), 32);
    EXPECT_EQ(points->findById(FixedName::fromText("dp_41")), -1);
    points->clearAll();
    script("addPoint", {500});  // no such row
    EXPECT_EQ(points->pointsInUse(), 0);
    ds::DatasheetManager::destroyInstance();
    db::testing::resetResidentDatasheets();
}

TEST_F(TitleMenuScriptTest, NaviMapRowsReachTheMapAndItsShowMask) {
    gui::api::createNaviMap();
    gui::GuiNaviMap* map = gui::api::getNaviMap();
    ASSERT_NE(map, nullptr);
    const std::int32_t target = gui::api::createNaviMapIcon(3, "dest");
    map->setDestinationIcon(target);
    script("naviMap", {0});
    EXPECT_EQ(map->lockWord, 1);
    EXPECT_EQ(gui::api::getNaviMapGlobalMode(), 3);
    EXPECT_EQ(manager->getNaviMapShowMask()[2], 0);
    EXPECT_EQ(map->icon(target)->hideMask, gui::GuiNaviMap::kHideDestination);
    script("naviMap", {1});
    EXPECT_EQ(manager->getNaviMapShowMask()[2], 0xFF);
    gui::api::setNaviMapGlobalMode(0);
}

// The head-up display rows from a compiled script.
class HudSounds : public gui::GuiSoundPort {
public:
    void play(bool, const FixedName& name) override { played.push_back(name.c_str()); }
    void stop(bool, const FixedName&, float) override {}
    std::vector<std::string> played;
};

std::uint32_t gAppFlags = 0;

class HudScriptTest : public TitleMenuScriptTest {
protected:
    void SetUp() override {
        TitleMenuScriptTest::SetUp();
        gui::setGuiSoundPort(&sounds);
        gAppFlags = 0;
        setWindowApplicationFlags([]() { return gAppFlags; });
    }
    void TearDown() override {
        setWindowApplicationFlags(nullptr);
        gui::setGuiSoundPort(nullptr);
        TitleMenuScriptTest::TearDown();
    }
    std::int32_t liveNamed(const char* name) {
        std::int32_t n = 0;
        for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
            if (p->getName() == FixedName::fromText(name)) ++n;
        return n;
    }
    HudSounds sounds;
};

TEST_F(HudScriptTest, MissionTitlesShowTheTextIdAndPlayCodesFromOneThousand) {
    script("missionTitles", {});
    manager->update(0.016f);
    EXPECT_EQ(liveNamed("#MISTITLE"), 2);  // the facade keeps no title's id
    std::vector<std::string> texts;
    for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        if (auto* title = dynamic_cast<gui::GuiMissionTitle*>(p)) texts.push_back(title->text());
    EXPECT_EQ(texts, (std::vector<std::string>{"$mis_title", "$mis_other"}));
    ASSERT_EQ(sounds.played.size(), 1u);  // 999 plays nothing
    EXPECT_EQ(sounds.played[0], gui::GuiManager::soundName(5));
    script("literalMissionTitle", {});
    manager->update(0.016f);
    bool found = false;
    for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        if (auto* title = dynamic_cast<gui::GuiMissionTitle*>(p)) found |= std::string(title->text()) == "Mission A";
    EXPECT_TRUE(found);
}

TEST_F(HudScriptTest, ThePauseIconFollowsScriptsOnlyWhileApplicationFlagTwentySevenIsSet) {
    constexpr std::uint32_t kIcon = gui::GuiManager::kFlagFakeIconShown;
    script("pauseFakeIcon", {1});
    EXPECT_EQ(manager->getFlags() & kIcon, 0u);
    gAppFlags = 1u << 27;
    script("pauseFakeIcon", {1});
    EXPECT_EQ(manager->getFlags() & kIcon, kIcon);
    gAppFlags = 0;
    script("pauseFakeIcon", {0});
    EXPECT_EQ(manager->getFlags() & kIcon, kIcon);
    gAppFlags = 1u << 27;
    script("pauseFakeIcon", {0});
    EXPECT_EQ(manager->getFlags() & kIcon, 0u);
}

// The zone's own now-loading request is bit 1; without a zone the rows say so once.
std::vector<std::string> gZoneLoading;
const WindowZoneNowLoading kZoneNowLoading{
    [](std::int32_t bit) { gZoneLoading.push_back("show " + std::to_string(bit)); },
    [](std::int32_t bit) { gZoneLoading.push_back("hide " + std::to_string(bit)); },
};

TEST_F(HudScriptTest, TheZonesNowLoadingRowsAskTheZoneWithBitOne) {
    reports();
    script("zoneNowLoading", {1});
    script("zoneNowLoading", {0});
    EXPECT_EQ(count(reports(), "[java window] the zone's now-loading: no zone\n"), 1);
    gZoneLoading.clear();
    setWindowZoneNowLoading(&kZoneNowLoading);
    script("zoneNowLoading", {1});
    script("zoneNowLoading", {0});
    setWindowZoneNowLoading(nullptr);
    EXPECT_EQ(gZoneLoading, (std::vector<std::string>{"show 1", "hide 1"}));
}

// Scripts write the zone's start-menus word as given; without a zone the row says so once.
std::vector<std::int32_t> gStartMenus;

TEST_F(HudScriptTest, TheStartMenusRowStoresTheScriptsValueInTheZone) {
    reports();
    script("zoneStartMenus", {0});
    script("zoneStartMenus", {0});
    EXPECT_EQ(count(reports(), "[java window] the zone's start menus: no zone\n"), 1);
    gStartMenus.clear();
    setWindowZoneStartMenus([](std::int32_t value) { gStartMenus.push_back(value); });
    script("zoneStartMenus", {0});
    script("zoneStartMenus", {7});
    setWindowZoneStartMenus(nullptr);
    EXPECT_EQ(gStartMenus, (std::vector<std::int32_t>{0, 7}));
}

TEST_F(HudScriptTest, HudRowsReachTheirScreensAndTheMap) {
    gui::api::createFieldMenu();
    gui::api::createNaviMap();
    gui::GuiNaviMap* map = gui::api::getNaviMap();
    ASSERT_NE(map, nullptr);
    map->originX = 100.0f;
    map->originZ = -50.0f;
    map->size = 64.0f;
    gui::api::createNaviMapIcon(0, "pc");
    const std::int32_t goal = gui::api::createNaviMapIcon(3, "goal");
    map->setDestinationIcon(goal);
    gui::GuiBattleHpQvtWindowMember* member = manager->getHpQvtWindow()->member(0);
    member->maximum = 40;
    EXPECT_EQ(script("hudOn", {}), 0);
    manager->update(0.016f);
    EXPECT_GE(manager->getAutoSaveIconId(), 0);
    EXPECT_EQ(liveNamed("#mkeyguide"), 1);
    EXPECT_EQ(member->number, 40);
    EXPECT_TRUE(member->numberShown);
    // The window is active once its parts' in actions end (the GP gauge's separators fade in).
    for (int i = 0; i < 60 && manager->getHpQvtWindow()->stateByte() != gui::GuiProduct::kActive; ++i)
        manager->update(0.016f);
    EXPECT_EQ(manager->getHpQvtWindow()->stateByte(), gui::GuiProduct::kActive);
    EXPECT_EQ(map->centreState, 1);
    EXPECT_EQ(map->centre.x, 10.0f);
    EXPECT_EQ(map->icon(goal)->position.x, 20.0f);
    EXPECT_EQ(map->icon(goal)->position.y, 20.0f);
    EXPECT_EQ(map->getLayer(), 2);
    std::int32_t signKind = -1;
    for (gui::GuiProduct* p = manager->firstProduct(); p; p = p->newer())
        if (auto* sign = dynamic_cast<gui::GuiLiveEventSign*>(p)) signKind = sign->getKind();
    EXPECT_EQ(signKind, 3);
    script("hudOff", {});
    EXPECT_EQ(manager->getAutoSaveIconId(), -1);
    EXPECT_EQ(manager->getHpQvtWindow()->stateByte(), gui::GuiProduct::kClosing);
    // The key guide goes once its out action ends.
    for (int i = 0; i < 60 && liveNamed("#mkeyguide") != 0; ++i) manager->update(0.016f);
    EXPECT_EQ(liveNamed("#mkeyguide"), 0);
}

TEST_F(HudScriptTest, TutorialRowsShowMoveAndCloseTheFrameOnLayerSix) {
    EXPECT_EQ(script("tutorial", {}), 0);
    gui::GuiProduct* frame = manager->findProductByName("#BtlTFrame", true);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getDrawLayer(), 6u);
    EXPECT_EQ(frame->getRoot()->position.x, 12.5f);
    EXPECT_EQ(frame->getRoot()->position.y, 7.0f);
    auto* tutorial = dynamic_cast<gui::GuiTutorialFrame*>(frame);
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->width(), 200);
    EXPECT_EQ(sounds.played.back(), gui::GuiManager::soundName(21));
    gui::api::startTutorial(5);
    EXPECT_EQ(script("tutorial", {}) % 10, 1);
    script("endTutorial", {});
    EXPECT_FALSE(gui::api::isAnyTutorialActive());
    EXPECT_EQ(frame->stateByte(), gui::GuiProduct::kClosing);
}

// With "gr_panel" among the system resources the native opens a real choice menu: its rows
// show the entries, the script waits while the menu is open, and the chosen entry ends the
// wait; the menu is destroyed then.
class WindowChoiceMenuNativesTest : public WindowNativesTest {
protected:
    void SetUp() override {
        gui::test::packages()["system"] = gui::test::package(
            {{"gr103", gui::test::systemWindowBytes()}, {"gr_panel", gui::test::panelBytes()}});
        WindowNativesTest::SetUp();
    }
};

TEST_F(WindowChoiceMenuNativesTest, TheNativeWaitsOnTheMenuItOpensAndAnswersTheChosenEntry) {
    context->flags |= kFlagMayPause;
    auto ask = [&] {
        pushInt(context.get(), 300);
        pushInt(context.get(), 200);
        pushText("Tea|Coffee|Water");
        pushInt(context.get(), 0);
        call("askChoiceMenu");
    };
    ask();
    ASSERT_EQ(context->suspendCode, 1u);
    EXPECT_EQ(depth(), 4) << "the arguments stay while the script waits";
    const std::int32_t id = std::int32_t(context->userWord);
    frame();
    auto* menu = dynamic_cast<gui::GuiChoiceMenu*>(manager->findProduct(id, false));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->rowCount(), 3);
    EXPECT_EQ(menu->rowText(1), "Coffee");
    ASSERT_NE(menu->rowLabel(1), nullptr) << "the row is the panel's button with its label";
    EXPECT_EQ(std::strncmp(menu->rowLabel(1)->textId, "Coffee|", 7), 0);
    EXPECT_TRUE(menu->rowLabel(1)->textPrimitive().stopAtBar);
    EXPECT_FLOAT_EQ(menu->getRoot()->position.x, 300.0f);
    EXPECT_FLOAT_EQ(menu->getRoot()->position.y, 200.0f);
    for (int i = 0; i < 5; ++i) frame();
    call("askChoiceMenu");
    EXPECT_EQ(context->suspendCode, 1u) << "open: still waiting";

    menu->moveDown();
    menu->decide();
    for (int i = 0; i < 5 && !menu->isClosed(); ++i) frame();
    ASSERT_TRUE(menu->isClosed());
    call("askChoiceMenu");
    EXPECT_EQ(context->suspendCode, 0u);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(popResult(), 1);
    frame();
    EXPECT_EQ(manager->findProduct(id, true), nullptr);
}

// Without the wait: the open answers the menu's id at once with its title over the rows, and
// the poll answers -2 while it is open, the chosen entry once it is decided (the menu stays
// until the caller destroys it), -1 after a cancel and -1 once it is gone.
TEST_F(WindowChoiceMenuNativesTest, TheOpenWithoutAWaitAnswersItsIdAndThePollTheAnswer) {
    auto open = [&] {
        pushInt(context.get(), 480);
        pushInt(context.get(), 300);
        pushText("Drink?");
        pushText("Tea|Coffee|Water|Juice|Milk|Soda|Cocoa");
        pushInt(context.get(), 0);
        call("openChoiceMenu");
        EXPECT_EQ(context->suspendCode, 0u);
        EXPECT_EQ(depth(), 1);
        return popResult();
    };
    auto poll = [&](std::int32_t id) {
        pushInt(context.get(), id);
        call("getChoiceMenuAnswer");
        EXPECT_EQ(depth(), 1);
        return popResult();
    };
    const std::int32_t id = open();
    ASSERT_GE(id, 0);
    frame();
    auto* menu = dynamic_cast<gui::GuiChoiceMenu*>(manager->findProduct(id, false));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->rowCount(), 5);
    EXPECT_EQ(menu->getEntryCount(), 7);
    EXPECT_STREQ(menu->titleText(), "Drink?");
    EXPECT_EQ(poll(id), -2);
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(poll(id), -2) << "open: still waiting";
    for (int i = 0; i < 5; ++i) menu->moveDown();
    EXPECT_EQ(menu->scrollOffset(), 1);
    menu->decide();
    for (int i = 0; i < 5 && !menu->isClosed(); ++i) frame();
    ASSERT_TRUE(menu->isClosed());
    EXPECT_EQ(poll(id), 5);
    EXPECT_EQ(poll(id), 5) << "answered again until destroyed";
    EXPECT_NE(manager->findProduct(id, true), nullptr);
    gui::api::destroyProduct(id, true);
    EXPECT_EQ(poll(id), -1);

    const std::int32_t again = open();
    ASSERT_GE(again, 0);
    frame();
    auto* second = dynamic_cast<gui::GuiChoiceMenu*>(manager->findProduct(again, false));
    ASSERT_NE(second, nullptr);
    second->moveDown();
    second->cancel();
    for (int i = 0; i < 5 && !second->isClosed(); ++i) frame();
    EXPECT_EQ(poll(again), -1);

    gui::setGuiManager(nullptr);
    EXPECT_EQ(open(), -1) << "no menu can be made";
    gui::setGuiManager(manager);
}

}  // namespace
}  // namespace vireo::lang::java::natives
