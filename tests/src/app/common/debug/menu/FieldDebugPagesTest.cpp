// The field debug pages over a real kit manager with windows of counter items named by the
// pages' keys: the value step, the labels, the switches and actions the field items set, the
// return items and the position-marker editor over a scene data sheet made from the demo
// sheets (written with vireo-pack's writer) with markers of its own.
#include "../../db/DbSheetFixture.h"
#include "../LoadViewer/ViewerFixture.h"
#include "../../scene/DemoSheets.h"

#include <app/common/debug/menu/FieldDebugPages.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/ai/FieldAi.h>
#include <app/common/field/ai/FieldAiDebugSwitches.h>
#include <app/common/main/AppDebugRecord.h>
#include <app/common/prototype/Items.h>
#include <app/common/prototype/MenuCommand.h>
#include <app/common/prototype/PrototypeMenuApi.h>
#include <app/common/prototype/PrototypeMenuManager.h>
#include <app/common/prototype/Window.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneDebugSwitches.h>
#include <app/common/scene/core/SceneTaskIdServer.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/ScenePathDebugView.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include <iconv.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace vireo::DebugMenu {
namespace {

namespace Kit = PrototypeMenu;
using field::ai::FieldAiCounters;
using field::ai::FieldAiDebugSwitches;

::testing::Environment* const gSpaces = ::testing::AddGlobalTestEnvironment(new viewer_test::ProgramSpaces);

// Gives the CP932 bytes of a UTF-8 literal for comparison with kit labels. The buffer has twice
// the input's size plus four bytes, and it is cut to the bytes actually written before it is
// returned.
std::string sjis(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    std::string in = utf8, out(utf8.size() * 2 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t left = in.size(), room = out.size();
    EXPECT_NE(iconv(cd, &src, &left, &dst, &room), std::size_t(-1));
    iconv_close(cd);
    out.resize(out.size() - room);
    return out;
}

// Calls the pages' onKey, onOpen and onChange directly, with no key input or callback queue in
// between. The kit windows are built by hand from the pages' tables, so a page can find its items
// by window name and key.
class FieldPages : public ::testing::Test {
protected:
    void SetUp() override {
        ThreadUtil::initialize();
        initDebugLog();
        // The log switch is a process-wide option. Its old state is kept here for TearDown, and it
        // is forced on because the count and dump tests read what the pages print.
        logWasOn_ = (debugOptionWord(kDebugLogWord) & kDebugLogSwitch) != 0;
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
        manager_ = Kit::createPrototypeMenuManager(sounds_);
        ASSERT_NE(manager_, nullptr);
        // The editor and the AI counters are shared by all tests in the process. The counter reset
        // matters for the printed peaks as well as for the current counts.
        markerEditor().reset();
        FieldAiCounters::reset();
        // Drops whatever the setup printed, so the first printed() holds only the test's own
        // output.
        capture_.Clear();
    }
    void TearDown() override {
        Kit::destroyPrototypeMenuManager();
        // The records that tests publish are locals of the test body, which has ended by now. The
        // pointer is dropped before another test can follow it.
        main::setAppDebugRecord(nullptr);
        main::appDebugFlags().store(0);
        markerEditor().reset();
        // Every switch the field items write goes back to 0, since they are globals and a value
        // left on would leak into the next test.
        for (std::atomic<std::int32_t>* s :
             {&FieldAiDebugSwitches::talkMode, &FieldAiDebugSwitches::forcedIdleAction,
              &FieldAiDebugSwitches::detectionMode, &FieldAiDebugSwitches::runningGeneratorDisplay,
              &FieldAiDebugSwitches::suspendedGeneratorDisplay, &FieldAiDebugSwitches::runningFactorDisplay,
              &FieldAiDebugSwitches::npcAiStopped(), &FieldAiDebugSwitches::enemyAiStopped(),
              &scene::SceneDebugSwitches::nearPlayerPathDraw, &scene::SceneDebugSwitches::aiPathWarningDraw})
            s->store(0);
        scene::setPathDebugDrawMode(0);
        scene::setPathDebugStyle(0);
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, logWasOn_);
    }

    // The page's window with one counter per item, over the item's range.
    Kit::Window* build(const DebugMenuPageFieldAiBase& page) {
        // Each counter gets the table's minimum and maximum, which decide where a step wraps. The
        // window must exist before a page's value can be read or stepped, so tests call this
        // first.
        const FieldDebugPageTable& t = *page.table();
        Kit::Window* w = Kit::createWindow(t.window, true);
        EXPECT_NE(w, nullptr);
        for (std::int32_t i = 0; i < t.count; ++i) {
            Kit::Item* item = Kit::createItemOfKind(Kit::kKindCounter);
            item->setName(t.keys[i]);
            item->setRange(t.items[i].minimum, t.items[i].maximum);
            w->appendChild(item);
            // The changed flags belong to the page's table and outlive the window, so marks left
            // by an earlier test are cleared here.
            t.changed[i] = 0;
        }
        return w;
    }
    // Reads through the kit by window name and key, the same names the page uses, and so also
    // shows that a step was written back to the item.
    static std::int32_t value(const DebugMenuPageFieldAiBase& page, std::int32_t item) {
        return Kit::getItemValue(page.table()->window, page.table()->keys[item]);
    }
    static void set(const DebugMenuPageFieldAiBase& page, std::int32_t item, std::int32_t v) {
        Kit::setItemValue(page.table()->window, page.table()->keys[item], v);
    }
    static std::string label(const DebugMenuPageFieldAiBase& page, std::int32_t item) {
        const char* text = Kit::getItemText(page.table()->window, page.table()->keys[item]);
        return text != nullptr ? text : "<none>";
    }
    // Returns the output since the last call and empties the capture, so successive checks don't
    // see each other's text.
    std::string printed() {
        std::string text = capture_.Text();
        capture_.Clear();
        return text;
    }

    FixedName sounds_[4] = {};
    Kit::PrototypeMenuManager* manager_ = nullptr;
    plat::os::testing::DebugOutputCapture capture_;
    bool logWasOn_ = false;
};

// A step reads the item's value, moves it by the operation, wraps it at the range's ends, writes
// it back and sets the changed flag that the next refresh uses.
TEST_F(FieldPages, ValueStepWrapsWritesBackAndMarksChanged) {
    DebugMenuPageFieldAi& field = fieldAiPage();
    DebugMenuPageFieldAiDebugStatus& status = fieldAiStatusPage();
    DebugMenuPageFieldAiDebugStatusTest& test = fieldAiTestPage();
    build(field);
    build(status);
    build(test);
    struct Case {
        DebugMenuPageFieldAiBase* page;
        std::int32_t item, start, operation, expected;
        bool marked;
    };
    // Traced: on a 0..1 switch, next from 1 gives 0 and previous from 0 gives 1. On the
    // -1000..1000 test items, next from 1000 gives -1000. The operation kFieldDebugNext + 3 acts
    // as plain next, taking 4 to 5.
    const Case cases[] = {
        {&status, 0, 1, kFieldDebugNext, 0, true},       // a switch wraps past its maximum
        {&status, 0, 0, kFieldDebugPrevious, 1, true},   // and below its minimum
        {&status, 3, 1, kFieldDebugDecide, 1, false},    // decide changes nothing
        {&field, 15, 0, kFieldDebugPrevious, 124, true},  // the idle action wraps to its last
        {&field, 1, 4, kFieldDebugNext + 3, 5, true},     // operations count modulo 3
        {&test, 0, 1000, kFieldDebugNext, -1000, true},
        {&test, 2, -1000, kFieldDebugPrevious, 1000, true},
        {&test, 1, 7, kFieldDebugNext, 8, true},
    };
    for (const Case& c : cases) {
        set(*c.page, c.item, c.start);
        // The flag is cleared just before the operation, so a set flag afterwards can only come
        // from this step.
        c.page->table()->changed[c.item] = 0;
        EXPECT_EQ(c.page->onKey(c.operation, c.item, 0), 0);
        EXPECT_EQ(value(*c.page, c.item), c.expected) << c.page->table()->keys[c.item];
        EXPECT_EQ(c.page->table()->changed[c.item] != 0, c.marked) << c.page->table()->keys[c.item];
    }
}

TEST_F(FieldPages, ShownWritesEveryLabelAndRefreshOnlyTheChangedOnes) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    set(page, 1, 1);
    set(page, 14, 1);
    set(page, 15, 3);
    set(page, 13, 0);
    // Opening writes the labels whether or not an item was marked as changed.
    page.onOpen();
    EXPECT_EQ(label(page, 1), "pathSartchDraw@_FloorConnectNear@s5");
    EXPECT_EQ(label(page, 14), sjis("トークモード") + "@_true@s5");
    // The shown number is the value plus one, so value 3 reads 004 and value 0 reads 001. The text
    // after the colon stays empty where the action has no name.
    EXPECT_EQ(label(page, 15), "State@_004:@s5") << "an action without a name";
    EXPECT_EQ(label(page, 13), sjis("FieldAiInstance情報") + "@_push@s5");
    EXPECT_EQ(label(page, 2), "pathSartchStyle@_Off@s5");
    EXPECT_EQ(label(page, 10), "<none>") << "an action shows no value";
    set(page, 15, 0);
    page.onOpen();
    EXPECT_EQ(label(page, 15), "State@_001:" + sjis("椅子に座る") + "@s5");

    // Overwrites the labels with a marker text, so a label that still reads "old" after the
    // refresh proves it was not rewritten. Items 4 to 9 are left out because the marker editor
    // supplies their labels.
    for (std::int32_t i = 0; i < page.table()->count; ++i)
        if (i < 4 || i > 9) Kit::setItemLabel(page.table()->window, page.table()->keys[i], "old");
    // Item 1 goes from 1 to 2 and is marked; decide on item 16 changes no value, so its label must
    // survive the refresh.
    page.onKey(kFieldDebugNext, 1, 0);
    page.onKey(kFieldDebugDecide, 16, 0);
    page.onChange();
    for (std::int32_t i = 0; i < page.table()->count; ++i) {
        if (i >= 4 && i <= 9) continue;
        // The refresh also clears the flags; if it didn't, a later refresh would write the same
        // labels again.
        EXPECT_EQ(page.table()->changed[i], 0) << i;
        if (i == 1)
            EXPECT_EQ(label(page, i), "pathSartchDraw@_FloorConnect@s5");
        else
            EXPECT_EQ(label(page, i), "old") << i;
    }
}

// Beyond moving the kit's value, a step on these items stores the new value in the switch the
// running game reads.
TEST_F(FieldPages, FieldItemsSetTheirSwitches) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    struct Case {
        std::int32_t item, start, operation;
        std::atomic<std::int32_t>* target;
        std::int32_t expected;
    };
    // Each row gives an item, its start value, the operation, the switch and the value expected
    // there. Item 15 going back from 0 stores 124, the end of its range. The last row steps item
    // 16 on from 1, which shows that switching off is stored too.
    const Case cases[] = {
        {16, 0, kFieldDebugNext, &FieldAiDebugSwitches::npcAiStopped(), 1},
        {17, 0, kFieldDebugPrevious, &FieldAiDebugSwitches::enemyAiStopped(), 1},
        {14, 0, kFieldDebugNext, &FieldAiDebugSwitches::talkMode, 1},
        {15, 0, kFieldDebugPrevious, &FieldAiDebugSwitches::forcedIdleAction, 124},
        {22, 1, kFieldDebugNext, &FieldAiDebugSwitches::detectionMode, 2},
        {18, 0, kFieldDebugNext, &FieldAiDebugSwitches::runningGeneratorDisplay, 1},
        {19, 0, kFieldDebugNext, &FieldAiDebugSwitches::suspendedGeneratorDisplay, 1},
        {20, 0, kFieldDebugNext, &FieldAiDebugSwitches::runningFactorDisplay, 1},
        {0, 0, kFieldDebugNext, &scene::SceneDebugSwitches::nearPlayerPathDraw, 1},
        {3, 0, kFieldDebugNext, &scene::SceneDebugSwitches::aiPathWarningDraw, 1},
        {16, 1, kFieldDebugNext, &FieldAiDebugSwitches::npcAiStopped(), 0},
    };
    for (const Case& c : cases) {
        set(page, c.item, c.start);
        page.onKey(c.operation, c.item, 0);
        EXPECT_EQ(c.target->load(), c.expected) << page.table()->keys[c.item];
    }
    set(page, 1, 2);
    // The path items go through setter functions and not a plain atomic, so they are checked apart
    // from the table: mode 2 steps to 3, and style 0 wraps back to 5.
    page.onKey(kFieldDebugNext, 1, 0);
    EXPECT_EQ(scene::getPathDebugDrawMode(), 3);
    set(page, 2, 0);
    page.onKey(kFieldDebugPrevious, 2, 0);
    EXPECT_EQ(scene::getPathDebugStyle(), 5);
}

// Items 11 and 12 each own one bit of byte6 and must leave the other bits as they are.
TEST_F(FieldPages, AttackItemsWriteTheirBitOfTheDebugRecordWhenThereIsOne) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    page.onKey(kFieldDebugNext, 11, 0);  // no record: skipped
    main::AppDebugRecord record;
    // Starts with the top and bottom bits set, so a write of the whole byte would show. Item 11 on
    // adds 0x02 (0x83), item 12 on adds 0x04 (0x87), and item 11 wrapping back to 0 takes away
    // only 0x02 (0x85).
    record.byte6.store(0x81);
    main::setAppDebugRecord(&record);
    set(page, 11, 0);
    // The item's value was put back to 0 first, because the step made without a record may already
    // have moved it; this step must land on 1.
    page.onKey(kFieldDebugNext, 11, 0);
    EXPECT_EQ(record.byte6.load(), 0x83);
    page.onKey(kFieldDebugNext, 12, 0);
    EXPECT_EQ(record.byte6.load(), 0x87);
    page.onKey(kFieldDebugNext, 11, 0);
    EXPECT_EQ(record.byte6.load(), 0x85);
    page.onKey(kFieldDebugDecide, 12, 0);
    EXPECT_EQ(record.byte6.load(), 0x85) << "decide keeps the value";
}

TEST_F(FieldPages, CountItemsPrintTheAiCountsAndTheMovementControlCounts) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    {
        // Two AIs exist at once and one is then destroyed, which makes the current count (1)
        // differ from the peak (2). Without that difference, swapped columns would go unnoticed.
        auto a = std::make_unique<field::ai::FieldAi>(FixedName::fromText("a"));
        field::ai::FieldAi b(FixedName::fromText("b"));
        b.active = true;
        field::ai::FieldAiItemParams params;
        b.queueItem(0, 1, params, 0);
        b.queueItem(0, 2, params, 0);
        // Both items were queued on b, so destroying a leaves the item count at 2.
        a.reset();
        page.onKey(kFieldDebugDecide, 13, 0);
    }
    const std::string text = printed();
    const char* lines[] = {"Ai           : 00001 - 00002\n", "AiItem       : 00002 - 00002\n",
                           "AiItemOnOff  : 00000 - 00000\n", "AiFactor     : 00000 - 00000\n",
                           "AiGeneragtor : 00000 - 00000\n"};
    // Each search starts where the previous line was found, so the lines must appear in this order
    // as well as be present.
    std::size_t at = 0;
    for (const char* line : lines) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
    // The heading is compared with the literal's own bytes, not passed through sjis() as the
    // labels are.
    page.onKey(kFieldDebugDecide, 10, 0);
    EXPECT_NE(printed().find("HiMove用インスタンスカウント一覧ひょう示"), std::string::npos)
        << "the movement controls' counts";
    // b left the scope above, and its two queued items were never taken out by hand, so a zero
    // item count shows that the AI's destruction uncounts them.
    EXPECT_EQ(FieldAiCounters::current(FieldAiCounters::kAi), 0);
    EXPECT_EQ(FieldAiCounters::current(FieldAiCounters::kItem), 0) << "an AI's items go with it";
}

TEST_F(FieldPages, TalkModeDumpsTheTalkRegistryOnlyUnderTheTalkBit) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    field::FieldInterface* root = field::FieldInterface::create();
    ASSERT_NE(root, nullptr);
    // Two records are enough to show that the dump lists every name, in the order they were added.
    root->talkManager().addTalkRecord(FixedName::fromText("tlk_baker_01"), FixedName{});
    root->talkManager().addTalkRecord(FixedName::fromText("tlk_guard_02"), FixedName{});
    const std::string rule(55, '-');
    // Without the talk bit the step still changes the mode, from 0 to 1, but prints no names.
    page.onKey(kFieldDebugNext, 14, 0);
    EXPECT_EQ(printed().find("tlk_baker_01"), std::string::npos);
    main::appDebugFlags().store(main::kAppDebugTalkBit);
    // The dump comes with this step although it takes the mode from 1 back to 0, so it hangs on
    // the bit in the debug flags and not on the new mode.
    page.onKey(kFieldDebugNext, 14, 0);
    const std::string text = printed();
    const std::size_t first = text.find(rule + "\n");
    ASSERT_NE(first, std::string::npos) << text;
    // Each find starts from the previous hit. If the first name is missing, the second search
    // starts at npos and fails as well, so the one ASSERT on guard covers both names.
    const std::size_t baker = text.find("tlk_baker_01\n", first);
    const std::size_t guard = text.find("tlk_guard_02\n", baker);
    ASSERT_NE(guard, std::string::npos) << text;
    EXPECT_NE(text.find(rule + "\n", guard), std::string::npos) << text;
    // A search for the rule and a line break would also match the tail of a longer line; looking
    // for one more dash rules that out.
    EXPECT_EQ(text.find(rule + "-"), std::string::npos) << "55 dashes exactly";
    EXPECT_EQ(FieldAiDebugSwitches::talkMode.load(), 0) << "stepped twice from 0";
    // The bit stays set while the root goes away, so the next step tests the missing root alone.
    field::FieldInterface::destroy();
    page.onKey(kFieldDebugNext, 14, 0);  // no root: no dump
    EXPECT_EQ(printed().find(rule), std::string::npos);
}

// A minimal id server for building a scene in a test. Ids count up from 0x30000001 and a released
// id is not forgotten, so isKnownId accepts any non-zero value below the next id to be issued.
class TaskIds : public scene::SceneTaskIdServer {
public:
    std::uint32_t issueId() override { return next_++; }
    void releaseId(std::uint32_t) override {}
    bool isKnownId(std::uint32_t id) const override { return id != 0 && id < next_; }

private:
    std::uint32_t next_ = 0x30000001;
};

TEST_F(FieldPages, KillItemSendsEvent56ToTheActorsAIsOnly) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    // The factory must be in place before the Scene is constructed, as the scene needs an id
    // server to give its objects ids.
    scene::setSceneTaskIdServerFactory([]() -> scene::SceneTaskIdServer* { return new TaskIds; });
    auto world = std::make_unique<scene::Scene>();
    field::FieldObjectManager* objects = field::FieldObjectManager::create();
    ASSERT_NE(objects, nullptr);
    const std::int32_t actors[2] = {scene::api::CreateObject(scene::kSceneObjectActor),
                                    scene::api::CreateObject(scene::kSceneObjectActor)};
    const std::int32_t camera = scene::api::CreateObject(scene::kSceneObjectCamera);
    ASSERT_NE(actors[1], -1);
    ASSERT_NE(camera, -1);
    // The AIs are locals that the field objects only point to. They are declared outside the
    // manager's lifetime and are still read after it has been destroyed.
    field::ai::FieldAi first(FixedName::fromText("first")), second(FixedName::fromText("second")),
        idle(FixedName::fromText("idle")), off(FixedName::fromText("off"));
    // idle is left out on purpose of the check below: it has neither the active flag set here nor
    // a handle that belongs to an actor.
    first.active = second.active = off.active = true;
    struct Placed {
        const char* name;
        std::int32_t handle;
        field::ai::FieldAi* ai;
    };
    // The pairing is crossed: the second actor carries off, while second sits on the camera. Only
    // first and off are therefore reachable through actors, and the last entry has a handle that
    // CreateObject did not return here.
    const Placed placed[] = {{"first", actors[0], &first}, {"second", actors[1], &off},
                             {"camera", camera, &second}, {"spare", 0x7fff0000, &idle}};
    for (const Placed& p : placed) {
        const std::int32_t id = objects->createObject(FixedName::fromText(p.name), FixedName{}, 0);
        ASSERT_GE(id, 0);
        objects->getObject(id)->sceneHandle = p.handle;
        objects->getObject(id)->ai = p.ai;
    }
    // The kill item finds the scene's actors, takes the field object with the matching handle and
    // sends its AI event 56. That gives one event each for first and off.
    page.onKey(kFieldDebugDecide, 21, 0);
    ASSERT_EQ(first.eventCount(), 1);
    EXPECT_EQ(first.event(0).event, 56);
    EXPECT_EQ(first.event(0).flag, 1);
    EXPECT_EQ(first.event(0).argument, nullptr);
    EXPECT_EQ(off.eventCount(), 1);
    EXPECT_EQ(second.eventCount(), 0) << "a camera holds no field AI object";
    EXPECT_EQ(idle.eventCount(), 0);
    // With its flag cleared, off keeps its single event while first goes to two, because events
    // pile up until something takes them out.
    off.active = false;
    page.onKey(kFieldDebugDecide, 21, 0);
    EXPECT_EQ(off.eventCount(), 1) << "an inactive AI takes no event";
    EXPECT_EQ(first.eventCount(), 2);
    // The field objects go before the scene whose handles they hold. Clearing the factory keeps
    // later scenes from getting this test's id server.
    field::FieldObjectManager::destroy();
    world.reset();
    scene::setSceneTaskIdServerFactory(nullptr);
    page.onKey(kFieldDebugDecide, 21, 0);  // no scene: nothing
    EXPECT_EQ(first.eventCount(), 2);
}

TEST_F(FieldPages, ReturnItemClosesThePageAndOpensItsParentAt) {
    DebugMenuPageFieldAiDebugStatusAiDisp& page = fieldAiDisplayPage();
    // Both windows have to be built: Return hides the page's own window and then looks up the
    // parent by name to open and place it.
    Kit::Window* own = build(page);
    Kit::Window* parent = build(fieldAiPage());
    ASSERT_EQ(Kit::openWindow(page.table()->window, 0), 0);
    EXPECT_EQ(Kit::isWindowVisible(page.table()->window, nullptr), 1);
    EXPECT_EQ(Kit::isWindowVisible("debug_menu_field", nullptr), 0);
    // Item 2 is the last row of the display page, the return item.
    page.onKey(kFieldDebugDecide, 2, 0);
    EXPECT_EQ(Kit::isWindowVisible(page.table()->window, nullptr), 0);
    EXPECT_EQ(Kit::isWindowVisible("debug_menu_field", nullptr), 1);
    EXPECT_FLOAT_EQ(parent->position.x, -30.0f);
    EXPECT_FLOAT_EQ(parent->position.y, 30.0f);
    EXPECT_NE(own, nullptr);
    // Checks the rule that the three status pages follow: the last row is the return item, both in
    // the function it runs and in the name of its key.
    for (DebugMenuPageFieldAiBase* p :
         std::initializer_list<DebugMenuPageFieldAiBase*>{&fieldAiStatusPage(), &fieldAiDisplayPage(), &fieldAiTestPage()}) {
        const FieldDebugPageTable& t = *p->table();
        EXPECT_STREQ(t.parentWindow, "debug_menu_field");
        EXPECT_EQ(t.items[t.count - 1].change, &returnToParentPage) << t.window;
        // ".Return" has seven characters. A key shorter than that would make the offset wrap
        // around and substr throw, so new last keys need at least this length.
        EXPECT_EQ(std::string(t.keys[t.count - 1]).substr(std::string(t.keys[t.count - 1]).size() - 7), ".Return");
    }
}

// The DebugMenuPageField made here has no window of its own; both the key and the refresh must
// reach the shared field AI page, whose window and flags then show the result.
TEST_F(FieldPages, TheFieldWindowsPageForwardsToTheFieldAiPage) {
    DebugMenuPageFieldAi& page = fieldAiPage();
    build(page);
    DebugMenuPageField field;
    set(page, 16, 0);
    EXPECT_EQ(field.onKey(kFieldDebugNext, 16, 0), 0);
    EXPECT_EQ(FieldAiDebugSwitches::npcAiStopped().load(), 1);
    field.onChange();
    EXPECT_EQ(label(page, 16), sjis("ＮＰＣＡＩ停止") + "@_true@s5");
}

// Plays both the part and its owner and writes down the calls in order. release() deletes nothing,
// since the object lives on the test's stack, and the pointer comparison shows whether the page
// handed over the right part.
class PartDouble : public FieldAiPagePart, public FieldAiPagePart::Owner {
public:
    void finish() override { journal.push_back("finish"); }
    FieldAiPagePart::Owner* owner() override {
        journal.push_back("owner");
        return this;
    }
    void release(FieldAiPagePart* part) override { journal.push_back(part == this ? "release" : "release other"); }
    std::vector<std::string> journal;
};

// The page's destructor does the work: it finishes the part, asks it for its owner and has that
// owner release it. The part must therefore outlive the page, which the inner scope ensures.
TEST_F(FieldPages, FieldPageFinishesItsPartAndHasItsOwnerReleaseIt) {
    PartDouble part;
    {
        DebugMenuPageFieldAi page;
        EXPECT_EQ(page.part, nullptr);
        page.part = &part;
    }
    EXPECT_EQ(part.journal, (std::vector<std::string>{"finish", "owner", "release"}));
    { DebugMenuPageFieldAi page; }  // none: nothing to do
    // The journal still has three entries, so a page with a null part made no calls.
    EXPECT_EQ(part.journal.size(), 3u);
}

// ---- The marker editor ----

class MarkerEditor : public FieldPages {
protected:
    // The base fixture comes first for the manager and the cleared editor, then the sheet tables
    // that the data sheet is made from. The sheet is published once its markers are in it, and the
    // window is built last.
    void SetUp() override {
        FieldPages::SetUp();
        sheets_.SetUp();
        scene::test::addDemoTables();
        sheet_ = std::make_unique<scene::SceneDataSheet>();
        // The pointer is the address of an int and is there only to be non-null, since the editor
        // treats a sheet without a layout as absent. Nothing may be called through it.
        sheet_->layoutManager = reinterpret_cast<scene::SceneDataSheet::LayoutManager*>(&layoutStandIn_);
        // Three markers of kind 5, named pos_mk_00 to pos_mk_02, differ only in x (0, 1, 2), so a
        // position read back tells which marker was touched.
        for (std::int32_t i = 0; i < 3; ++i) {
            const std::string name = "pos_mk_0" + std::to_string(i);
            markers_.push_back(std::make_unique<scene::Layout::VireoLayoutInstanceObject>(name.c_str(), 5, 5));
            const float p[4] = {float(i), 2.0f, 3.0f, 1.0f};
            markers_.back()->setPlacedPosition(p);
            ASSERT_TRUE(sheet_->addMapInstance(3, 5, markers_.back().get()));
        }
        scene::setCurrentDataSheet(sheet_.get());
        build(page());
    }
    // The sheet is unpublished before it is freed, and its layout pointer is cleared so that its
    // destruction doesn't meet the address of an int. The markers go after the sheet, which holds
    // plain pointers to them.
    void TearDown() override {
        scene::setCurrentDataSheet(nullptr);
        sheet_->layoutManager = nullptr;
        sheet_.reset();
        markers_.clear();
        sheets_.TearDown();
        FieldPages::TearDown();
    }
    static DebugMenuPageFieldAi& page() { return fieldAiPage(); }
    // Takes the item first and the operation second, the other way round from onKey. Both are
    // plain integers, so the compiler won't notice a swap.
    void op(std::int32_t item, std::int32_t operation) { page().onKey(operation, item, 0); }
    // Editing markers of kind 5.
    void editKind5() {
        // Decide toggles editing, so this helper expects editing to be off; called while it is on,
        // it would switch it off and fail the check. The kind is then written directly instead of
        // being stepped five times.
        op(4, kFieldDebugDecide);
        ASSERT_EQ(markerEditor().editing, 1);
        markerEditor().kind = 5;
    }
    // Reads the marker itself and not the editor's copy, and leaves out the fourth component.
    std::vector<float> at(std::int32_t i) const {
        float p[4];
        markers_[i]->getPlacedPosition(p);
        return {p[0], p[1], p[2]};
    }

    // DbSheetTest is itself a test fixture with protected setup and a pure TestBody. Making these
    // public and giving it an empty body lets it be used as a member.
    struct Sheets : db::test::DbSheetTest {
        void SetUp() override { db::test::DbSheetTest::SetUp(); }
        void TearDown() override { db::test::DbSheetTest::TearDown(); }
        void TestBody() override {}
    } sheets_;
    std::unique_ptr<scene::SceneDataSheet> sheet_;
    std::vector<std::unique_ptr<scene::Layout::VireoLayoutInstanceObject>> markers_;
    int layoutStandIn_ = 0;
};

TEST_F(MarkerEditor, KindStepsWrapWhileEditingAndTheLabelNamesIt) {
    main::AppDebugRecord record;
    main::setAppDebugRecord(&record);
    // While editing is off, a step on the kind item must change nothing.
    op(4, kFieldDebugNext);
    EXPECT_EQ(markerEditor().kind, 0) << "not editing: the kind stays";
    op(4, kFieldDebugDecide);
    // Switching editing on also sets a bit in the debug record, and the second decide below clears
    // it again, so the record follows the editor's state.
    EXPECT_EQ(record.byte5.load(), main::AppDebugRecord::kMarkerEditBit);
    page().onChange();
    EXPECT_EQ(label(page(), 4), "PositionMarkerEdit_PLAYERENTRY@s5") << "decide shows the editing it switched on";
    // The kinds run from 0 to 15, so previous from 0 gives 15 and next brings it back to 0.
    op(4, kFieldDebugPrevious);
    EXPECT_EQ(markerEditor().kind, 15);
    page().onChange();
    EXPECT_EQ(label(page(), 4), "PositionMarkerEdit_FAOBJECT@s5");
    op(4, kFieldDebugNext);
    EXPECT_EQ(markerEditor().kind, 0);
    op(4, kFieldDebugDecide);
    EXPECT_EQ(record.byte5.load(), 0);
    page().onOpen();
    EXPECT_EQ(label(page(), 4), "PositionMarkerEdit_Off@s5");
    page().onChange();  // the kit follows shown with a refresh
    for (std::int32_t i = 5; i <= 8; ++i) EXPECT_EQ(page().table()->changed[i], 0) << "written by the refresh";
}

// A selection step does three things: it moves the position within the kind's list, copies the
// marker's coordinates into the remembered values and writes marker and kind to the debug record.
TEST_F(MarkerEditor, SelectionWrapsRemembersAndHighlights) {
    main::AppDebugRecord record;
    main::setAppDebugRecord(&record);
    editKind5();
    // With three markers, previous from 0 wraps to 2, and the remembered x of 2.0 proves that the
    // third marker was read. Next then wraps to 0.
    op(5, kFieldDebugPrevious);
    EXPECT_EQ(markerEditor().position, 2);
    EXPECT_EQ(record.highlightedMarker.load(), 2);
    EXPECT_EQ(record.highlightedKind.load(), 5);
    EXPECT_FLOAT_EQ(markerEditor().remembered[0], 2.0f);
    op(5, kFieldDebugNext);
    EXPECT_EQ(markerEditor().position, 0);
    page().onChange();
    EXPECT_EQ(label(page(), 5), sjis("MarkerSelect:[○Reset]") + "_pos_mk_00@s5");
    EXPECT_EQ(label(page(), 6), "PositionMarkerEditX_0.00@s5");
    EXPECT_EQ(label(page(), 7), "PositionMarkerEditY_2.00@s5");
    markerEditor().kind = 7;  // a kind without markers keeps the position
    markerEditor().position = 1;
    // Kind 7 has no markers, so nothing is selected and the record keeps the earlier kind 5.
    op(5, kFieldDebugNext);
    EXPECT_EQ(markerEditor().position, 1);
    EXPECT_EQ(record.highlightedKind.load(), 5);
    // With no marker to show, the labels keep their heading but leave the name and coordinate
    // empty.
    page().onOpen();
    EXPECT_EQ(label(page(), 5), sjis("MarkerSelect:[○Reset]") + "_@s5");
    EXPECT_EQ(label(page(), 8), "PositionMarkerEditZ_@s5");
}

// The digit can be -2, -1, 1, 2 or 3. Unlike the other stepped items it stops at the ends and
// doesn't wrap.
TEST_F(MarkerEditor, StepDigitSkipsZeroAndStaysWithinItsRange) {
    editKind5();
    struct Case {
        std::int32_t start, operation, expected;
    };
    // Traced: previous from 1 would reach 0 and goes on to -1, and next from -1 goes to 1 the same
    // way. At -2 and 3, a step outwards leaves the digit where it is.
    const Case cases[] = {{1, kFieldDebugPrevious, -1}, {-1, kFieldDebugNext, 1}, {-2, kFieldDebugPrevious, -2},
                          {3, kFieldDebugNext, 3},      {2, kFieldDebugNext, 3},  {-1, kFieldDebugPrevious, -2},
                          {2, kFieldDebugDecide, 2}};
    for (const Case& c : cases) {
        markerEditor().stepDigit = c.start;
        op(9, c.operation);
        EXPECT_EQ(markerEditor().stepDigit, c.expected) << c.start << " op " << c.operation;
    }
    markerEditor().stepDigit = -1;
    page().onOpen();
    EXPECT_EQ(label(page(), 9), "PositionMarkerEditVolume_-1" + sjis("ケタ目") + "@s5");
    // The digit counts decimal places on either side of the point: 1 is a step of 1, 2 of 10, 3 of
    // 100, -1 of 0.1 and -2 of 0.01. Zero names no place and gives a step of 0.
    EXPECT_FLOAT_EQ(markerStep(-1), 0.1f);
    EXPECT_FLOAT_EQ(markerStep(0), 0.0f);
}

TEST_F(MarkerEditor, CoordinateItemsMoveTheSelectedMarkerByTheStep) {
    op(6, kFieldDebugNext);
    EXPECT_EQ(at(0), (std::vector<float>{0.0f, 2.0f, 3.0f})) << "not editing";
    editKind5();
    // From position 0, next selects marker 1, which stands at (1, 2, 3).
    op(5, kFieldDebugNext);  // marker 1
    markerEditor().stepDigit = 2;
    // Digit 2 is a step of 10, so x goes from 1 to 11. Digit -2 below is a step of 0.01 and takes
    // z from 3 to 2.99.
    op(6, kFieldDebugNext);
    EXPECT_EQ(at(1), (std::vector<float>{11.0f, 2.0f, 3.0f}));
    markerEditor().stepDigit = -2;
    op(8, kFieldDebugPrevious);
    EXPECT_FLOAT_EQ(at(1)[2], 2.99f);
    op(7, kFieldDebugDecide);
    EXPECT_FLOAT_EQ(at(1)[1], 2.0f) << "decide moves nothing";
    markerEditor().stepDigit = 0;  // no step
    op(7, kFieldDebugNext);
    EXPECT_FLOAT_EQ(at(1)[1], 2.0f);
    // The neighbours must be unmoved, which shows that the step reached the selected marker alone.
    EXPECT_EQ(at(0), (std::vector<float>{0.0f, 2.0f, 3.0f}));
    EXPECT_EQ(at(2), (std::vector<float>{2.0f, 2.0f, 3.0f}));
}

TEST_F(MarkerEditor, DecideRestoresTheMarkerThePositionWasReadFrom) {
    editKind5();
    // Decide writes the remembered coordinates back. Before any selection step there are none, and
    // writing the unset values would throw marker 0 to a wrong place.
    op(5, kFieldDebugDecide);  // nothing read yet: nothing written
    EXPECT_EQ(at(0), (std::vector<float>{0.0f, 2.0f, 3.0f}));
    op(5, kFieldDebugNext);  // marker 1 read
    // Digit 3 moves by 100 on each axis: x 1 + 100 = 101, y 2 - 100 = -98, z 3 + 100 = 103.
    markerEditor().stepDigit = 3;
    op(6, kFieldDebugNext);
    op(7, kFieldDebugPrevious);
    op(8, kFieldDebugNext);
    EXPECT_EQ(at(1), (std::vector<float>{101.0f, -98.0f, 103.0f}));
    // The remembered values are those from the moment of selection and are not updated by the
    // moves, so one decide undoes all three.
    op(5, kFieldDebugDecide);
    EXPECT_EQ(at(1), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(markerEditor().position, 1) << "the selection stays";
    EXPECT_EQ(at(0), (std::vector<float>{0.0f, 2.0f, 3.0f}));
    EXPECT_EQ(at(2), (std::vector<float>{2.0f, 2.0f, 3.0f}));
}

TEST_F(MarkerEditor, APositionPastTheEndSelectsTheFirstMarkerAndAnEmptyKindNone) {
    editKind5();
    markerEditor().position = 7;  // the kind's list was longer before
    // Position 7 lies past the three markers, so the editor falls back to marker 0 and moves that
    // one: the default digit 1 takes its x from 0 to 1.
    op(6, kFieldDebugNext);
    EXPECT_EQ(at(0), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(markerEditor().position, 0);
    page().onOpen();
    EXPECT_EQ(label(page(), 5), sjis("MarkerSelect:[○Reset]") + "_pos_mk_00@s5");
    markerEditor().kind = 6;  // no markers of this kind
    markerEditor().position = 2;
    // With an empty list there is no first marker to fall back to, so neither the move nor the
    // selection step alters the position.
    op(6, kFieldDebugNext);
    op(5, kFieldDebugNext);
    EXPECT_EQ(markerEditor().position, 2) << "an empty list keeps the position";
    page().onOpen();
    EXPECT_EQ(label(page(), 6), "PositionMarkerEditX_@s5");
    // Marker 0 still has the x of 1 from the first move, so the steps on the empty kind wrote to
    // no marker.
    EXPECT_EQ(at(0), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(at(2), (std::vector<float>{2.0f, 2.0f, 3.0f}));
}

TEST_F(MarkerEditor, WithoutTheSheetOrItsLayoutEveryMarkerItemResetsTheEditor) {
    // One round without a sheet and one with a sheet that has no layout; both must behave alike.
    for (bool noSheet : {true, false}) {
        // Works in the second round too, because the reset in the first left editing off. The
        // values set next all differ from the defaults, so the reset is visible.
        editKind5();
        op(5, kFieldDebugNext);
        markerEditor().stepDigit = 3;
        for (std::int32_t i = 4; i <= 9; ++i)
            Kit::setItemLabel(page().table()->window, page().table()->keys[i], "old");
        if (noSheet)
            scene::setCurrentDataSheet(nullptr);
        else
            sheet_->layoutManager = nullptr;
        for (std::int32_t item = 4; item <= 9; ++item) {
            op(item, kFieldDebugNext);
            EXPECT_EQ(markerEditor().editing, 0) << item;
            EXPECT_EQ(markerEditor().kind, 0) << item;
            EXPECT_EQ(markerEditor().position, 0) << item;
            // The default digit is 1, not 0, so a reset editor has a usable step.
            EXPECT_EQ(markerEditor().stepDigit, 1) << item;
        }
        // With no sheet or layout the opening passes the six marker labels over, instead of
        // writing them empty as it does for a kind without markers.
        page().onOpen();
        for (std::int32_t i = 4; i <= 9; ++i) EXPECT_EQ(label(page(), i), "old") << i;
        EXPECT_EQ(at(1), (std::vector<float>{1.0f, 2.0f, 3.0f}));
        // Puts the sheet and its layout pointer back for the next round; without them editKind5
        // could not switch editing on.
        scene::setCurrentDataSheet(sheet_.get());
        sheet_->layoutManager = reinterpret_cast<scene::SceneDataSheet::LayoutManager*>(&layoutStandIn_);
    }
}

}  // namespace
}  // namespace vireo::DebugMenu
