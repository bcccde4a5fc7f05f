// The debug-menu pages: task nodes taken out of a live task table (and only freed once the
// table is gone), allocations freed through their own spaces, the weather override, the
// fix-camera table.
#include <app/common/battle/camera/FixCameraEditTable.h>
#include <app/common/debug/menu/DebugMenuPage.h>
#include <app/common/debug/menu/FixCameraEdit.h>
#include <app/common/debug_draw/WeatherOverride.h>
#include <app/common/prototype/CallBack.h>
#include <app/common/prototype/PrototypeMenuManager.h>

#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Memory/Space.h>

#include <gtest/gtest.h>

namespace vireo::DebugMenu {
namespace {

namespace Common = ::Varn::Kiva::Engine::Common;
namespace Mem = ::Varn::Kiva::Engine::Memory;

struct Owner {
    void step() {}
};

class TaskCleanUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scheduler_.Initialize(8, nullptr, nullptr));
        Common::SetTaskScheduler(&scheduler_);
    }
    void TearDown() override {
        Common::SetTaskScheduler(nullptr);
        scheduler_.Shutdown();
    }
    Common::TaskNode* linkedNode(std::int32_t row) {
        auto* node = new Common::TaskNode();
        node->Set<&Owner::step>(&owner_, row, Common::kMainThreadSlot, "TEST_TASK");
        EXPECT_TRUE(scheduler_.GetTable()->AddTask(node));
        return node;
    }
    bool rowHolds(std::int32_t row) const {
        return scheduler_.GetTable()->GetListHead(row, Common::kMainThreadSlot)->IsLinked();
    }
    Common::TaskScheduler scheduler_;
    Owner owner_;
};

TEST_F(TaskCleanUp, PagesTakeTheirNodesOutOfTheLiveTable) {
    {
        DebugMenuPageEffect effect;
        effect.task = linkedNode(3);
        ASSERT_TRUE(rowHolds(3));
    }
    EXPECT_FALSE(rowHolds(3));
    {
        DebugMenuPageGui gui;
        gui.tasks = new DebugMenuPageGui::TaskRecord();
        for (std::int32_t i = 0; i < 2; ++i) {
            gui.tasks->nodes[i].Set<&Owner::step>(&owner_, 4 + i, Common::kMainThreadSlot, "TEST_TASK");
            ASSERT_TRUE(scheduler_.GetTable()->AddTask(&gui.tasks->nodes[i]));
        }
        ASSERT_TRUE(rowHolds(4) && rowHolds(5));
    }
    EXPECT_FALSE(rowHolds(4));
    EXPECT_FALSE(rowHolds(5));
    // Pages that own nothing skip the unlink and the free.
    { DebugMenuPageEffect effect; }
    { DebugMenuPageGui gui; }
}

TEST_F(TaskCleanUp, APageDestroyedAfterTheTableWentOnlyFreesItsNode) {
    auto* effect = new DebugMenuPageEffect();
    effect->task = linkedNode(2);
    auto* gui = new DebugMenuPageGui();
    gui->tasks = new DebugMenuPageGui::TaskRecord();
    gui->tasks->nodes[0].Set<&Owner::step>(&owner_, 2, Common::kMainThreadSlot, "TEST_TASK");
    ASSERT_TRUE(scheduler_.GetTable()->AddTask(&gui->tasks->nodes[0]));
    // Program exit: the framework's table goes first (the scheduler stays published).
    scheduler_.Shutdown();
    ASSERT_EQ(scheduler_.GetTable(), nullptr);
    delete effect;  // under the address sanitizer any touch of the freed table would show
    delete gui;
    // And with no scheduler at all.
    Common::SetTaskScheduler(nullptr);
    DebugMenuPageEffect last;
    last.task = new Common::TaskNode();
}

TEST(GreyConfigPage, FreesEveryAllocationThroughItsOwnSpace) {
    Mem::Space* a = Mem::CreateSpace(Mem::kComplexLink, 1 << 16, nullptr, "GreyA");
    Mem::Space* b = Mem::CreateSpace(Mem::kComplexLink, 1 << 16, nullptr, "GreyB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::uint32_t freeA = a->GetFreeBytes(), freeB = b->GetFreeBytes();
    {
        DebugMenuPageGreyConfig page;
        page.allocations[0] = a->Allocate(100, "Test.Grey");
        page.allocations[17] = b->Allocate(200, "Test.Grey");
        page.allocations[511] = a->Allocate(300, "Test.Grey");
        EXPECT_LT(a->GetFreeBytes(), freeA);
        EXPECT_LT(b->GetFreeBytes(), freeB);
    }
    EXPECT_EQ(a->GetFreeBytes(), freeA);
    EXPECT_EQ(b->GetFreeBytes(), freeB);
    Mem::DestroySpace(b);
    Mem::DestroySpace(a);
}

TEST(WeatherOverride, ReplacesOnlyANonZeroSceneValueWithANonZeroOverride) {
    struct Case {
        std::int32_t scene, on, value, handed;
    } cases[] = {
        {5, 1, 9, 9},  // switched on with a value: replaced
        {5, 1, 0, 5},  // switched on with value 0: the scene's value stays
        {0, 1, 9, 0},  // a scene value of 0 is never replaced
        {5, 0, 9, 5},  // switched off
    };
    for (const Case& c : cases) {
        debug::weatherOverrideSwitch = c.on;
        debug::weatherOverrideValue = c.value;
        EXPECT_EQ(debug::applyWeatherOverride(c.scene), c.handed) << c.scene << " " << c.on << " " << c.value;
    }
    debug::weatherOverrideSwitch = 1;
    DebugMenuPageWeatherConfig page;
    page.onClose();  // its window hides
    EXPECT_EQ(debug::weatherOverrideSwitch, 0);
    EXPECT_EQ(debug::weatherOverrideValue, 9);
    debug::weatherOverrideValue = 0;
}

TEST(FixCameraEditPage, TableIsNeverNullAndStartsEmpty) {
    battle::FixCameraEditTable* table = getFixCameraEditData();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, getFixCameraEditData());
    for (const battle::FixCameraEditEntry& e : table->entries) EXPECT_EQ(e.battleObject, -1);
}

TEST(DebugMenuPagePattern, ItemOperationsChangeNothing) {
    DebugMenuPageCommon page;
    PrototypeMenu::CallBack& callBack = page;
    EXPECT_EQ(callBack.onKey(7, 3, 0), 0);  // the kit's item operation reaches the page
}

// A page deleted while kit calls for it are still queued drops them, and the others are still
// delivered; with no kit manager a page's destruction completes all the same.
TEST(DebugMenuPagePattern, ADeletedPageDropsItsQueuedKitCallsAndNeedsNoManager) {
    namespace PM = PrototypeMenu;
    struct Counting : DebugMenuPage {
        explicit Counting(int* opens) : opens(opens) {}
        void onOpen() override { ++*opens; }
        int* opens;
    };
    const FixedName sounds[4] = {};
    ASSERT_NE(PM::createPrototypeMenuManager(sounds), nullptr);
    int goneOpens = 0, keptOpens = 0;
    auto* gone = new Counting(&goneOpens);
    Counting kept(&keptOpens);
    PM::postCallBackEvent(gone, PM::kEventOpen, 0, 0, 0);
    PM::postCallBackEvent(&kept, PM::kEventOpen, 0, 0, 0);
    PM::postCallBackEvent(gone, PM::kEventOpen, 0, 0, 0);
    delete gone;
    PM::dispatchCallBackEvents();
    EXPECT_EQ(goneOpens, 0);
    EXPECT_EQ(keptOpens, 1);
    PM::destroyPrototypeMenuManager();
    ASSERT_EQ(PM::getPrototypeMenuManager(), nullptr);
    { DebugMenuPageCommon page; }
    delete new Counting(&goneOpens);
    EXPECT_EQ(goneOpens, 0);
}

}  // namespace
}  // namespace vireo::DebugMenu
