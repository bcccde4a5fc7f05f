// The asynchronous manager on the manual clock: budget, nested timing, jobs and handle counts.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>

#include <cstring>
#include <memory>

#include "SceneGraphTestSupport.h"

namespace {

using namespace sgtest;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;
using SG::ReferencePtr;
using SG::ResourceAsyncManager;
using SG::Resource::ResourceNode;

// A node whose Build takes a set time on the manual clock and finishes after some steps.
class StepNode : public SG::NodeTrait<StepNode, ResourceNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    // The clock is borrowed and has to outlive the node. The cost is charged on each Build call,
    // not once per node.
    StepNode(plat::os::testing::ManualClock* clock, int steps, std::uint64_t microsecondsPerStep, bool fails = false)
        : clock_(clock), steps_(steps), cost_(microsecondsPerStep), fails_(fails) {}
    // Times its own work, as node kinds that build in pieces do.
    bool Build() override {
        // Goes through the published manager, so a node can be built only while one exists. Manual
        // time moves just by the advance between begin and end, which makes the measured stretch
        // exactly cost_.
        ++builds;
        ResourceAsyncManager* manager = SG::GetResourceAsyncManager();
        manager->BeginTiming();
        clock_->AdvanceMicroseconds(cost_);
        manager->EndTiming();
        // Decrements before testing: with steps 2 the first call leaves 1 and returns false, the
        // second leaves 0 and returns true.
        return --steps_ <= 0;
    }
    bool IsBuilt() const override { return steps_ <= 0; }
    // A failing node looks merely unbuilt until its last Build has run.
    bool HasBuildFailed() const override { return fails_ && steps_ <= 0; }
    int builds = 0;

private:
    plat::os::testing::ManualClock* clock_;
    int steps_;
    std::uint64_t cost_;
    bool fails_;
};

}  // namespace

VIREO_REGISTER_NODE_TYPE(StepNode, &ResourceNode::typeInfo);

namespace {

class ResourceAsyncManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        heap_ = Alt::createSystemHeapSpace("TestResourceHeap");
        Alt::SetResourceSeparateHeap(heap_);
    }
    void TearDown() override {
        // The manager goes first, while the heap its counted handles come from still exists. The
        // heap is then unhooked before it is destroyed, so no pointer to a dead space stays
        // installed. A test that has already reset the manager loses nothing here.
        manager_.reset();
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(heap_);
    }
    // Returns an uncounted node: the caller must give it to a ReferencePtr or to a parent, which
    // then owns it.
    StepNode* Step(int steps, std::uint64_t cost, bool fails = false) {
        return new (kTestTag) StepNode(&clock_, steps, cost, fails);
    }

    plat::os::testing::ManualClock clock_;
    Alt::ISpace* heap_ = nullptr;
    std::unique_ptr<ResourceAsyncManager> manager_{new (kTestTag) ResourceAsyncManager()};
    ResourceAsyncManager& m() { return *manager_; }
};

TEST_F(ResourceAsyncManagerTest, PublishesItselfWhileItExists) {
    EXPECT_EQ(manager_.get(), SG::GetResourceAsyncManager());
    EXPECT_TRUE(SG::HasNoCurrentJob());
    manager_.reset();
    EXPECT_EQ(nullptr, SG::GetResourceAsyncManager());
    EXPECT_TRUE(SG::HasNoCurrentJob());
}

TEST_F(ResourceAsyncManagerTest, BudgetAllowsEightyPercent) {
    EXPECT_EQ(2000, m().GetBudget());
    m().BeginTiming();
    // 80 percent of 2000 is 1600, and the limit itself still counts as within; the single
    // microsecond further down makes 1601 and crosses it.
    clock_.AdvanceMicroseconds(1600);
    m().EndTiming();
    EXPECT_EQ(1600, m().GetTimeSpent());
    EXPECT_TRUE(m().IsWithinBudget());
    m().BeginTiming();
    clock_.AdvanceMicroseconds(1);
    m().EndTiming();
    EXPECT_FALSE(m().IsWithinBudget());
    // A negative budget lifts the limit even with 1601 already spent.
    m().SetBudget(-1);
    EXPECT_TRUE(m().IsWithinBudget());
}

// The outer stretch lasts 20 + 60 + 20 = 100. Adding the inner 60 on top would give 160.
TEST_F(ResourceAsyncManagerTest, NestedTimingCountsTheInnerStretchOnce) {
    m().BeginTiming();
    clock_.AdvanceMicroseconds(20);
    m().BeginTiming();
    clock_.AdvanceMicroseconds(60);
    m().EndTiming();
    clock_.AdvanceMicroseconds(20);
    m().EndTiming();
    EXPECT_EQ(100, m().GetTimeSpent());
}

// One call runs all three steps, though each costs 5000. The node still calls BeginTiming and
// EndTiming, so zero spent shows that these record nothing in unlimited mode, and the mode is off
// again on return.
TEST_F(ResourceAsyncManagerTest, UnlimitedBuildTimesNothing) {
    ReferencePtr<StepNode> node(Step(3, 5000));
    m().ForceBuild(node.Get());
    EXPECT_EQ(3, node->builds);
    EXPECT_EQ(0, m().GetTimeSpent());
    EXPECT_FALSE(m().IsUnlimited());
}


TEST_F(ResourceAsyncManagerTest, HandleCountsKeepTheBlockUntilTheSweepAfterTheLastRelease) {
    Alt::IHandle* block = heap_->AllocateHandle(64, 16, "Test");
    m().AddHandleRef(block, 0);
    m().AddHandleRef(block, 1);  // the selector of the first reference stays
    m().AddHandleRef(nullptr, 0);
    m().ReleaseHandleRef(block);
    m().Update();
    EXPECT_EQ(1, m().GetHandleRefCount(block));
    m().ReleaseHandleRef(block);
    // Zero means still tracked but unreferenced; the sweep in the next Update turns it into -1,
    // the answer for a block the manager no longer knows.
    EXPECT_EQ(0, m().GetHandleRefCount(block));
    m().Update();
    EXPECT_EQ(-1, m().GetHandleRefCount(block));

    LogCapture log;
    m().ReleaseHandleRef(block);  // no longer counted
    m().ReleaseHandleRef(nullptr);
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_TRUE(log.Has(3, "不正なノード"));
}

TEST_F(ResourceAsyncManagerTest, JobFinishesInTheUpdateThatEmptiesItsTasks) {
    const unsigned char request[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::int32_t built = m().CreateJob(request);
    const std::int32_t idle = m().CreateJob(nullptr);
    ASSERT_NE(0, built);
    ASSERT_NE(0, idle);
    ASSERT_NE(built, idle);
    ResourceAsyncManager::Job* job = m().GetJob(built);
    EXPECT_EQ(0, std::memcmp(request, job->request, 16));

    // The client's first call: current job, requested, tree built with two task nodes.
    m().SetCurrentJob(built);
    EXPECT_FALSE(SG::HasNoCurrentJob());
    ResourceAsyncManager::MarkRequested(job);
    ReferencePtr<ResourceNode> root(new (kTestTag) ResourceNode());
    StepNode* a = Step(1, 10);
    StepNode* b = Step(2, 10);
    root->AddChild(a);
    root->AddChild(b);
    m().AddTaskToCurrentJob(a);
    m().AddTaskToCurrentJob(b);
    // Setting the node does not publish it: GetJobNode gives null until the job is finished.
    ResourceAsyncManager::SetJobNode(job, root.Get());
    m().ClearCurrentJob();
    EXPECT_TRUE(SG::HasNoCurrentJob());
    EXPECT_EQ(nullptr, ResourceAsyncManager::GetJobNode(job));

    // Task a needs one step and leaves the list; b goes from 2 to 1 and stays. The next Update
    // takes b to 0, which empties the list.
    m().Update();
    EXPECT_FALSE(job->finished);  // b needs a second step
    EXPECT_EQ(1u, job->tasks.size());
    m().Update();
    EXPECT_TRUE(job->finished);
    EXPECT_EQ(root.Get(), ResourceAsyncManager::GetJobNode(job));
    EXPECT_FALSE(m().GetJob(idle)->finished);  // never requested, even with no tasks
    m().ReleaseJob(built);
    m().ReleaseJob(idle);
    EXPECT_EQ(nullptr, m().GetJob(built));
}

TEST_F(ResourceAsyncManagerTest, ATaskNodeGoingAwayLeavesItsJob) {
    const std::int32_t index = m().CreateJob(nullptr);
    m().SetCurrentJob(index);
    StepNode* node = Step(5, 1);
    ReferencePtr<StepNode> holder(node);
    m().AddTaskToCurrentJob(node);
    // The holder has the sole reference, so this deletes the node with its 5 steps outstanding.
    // The task list keeps no node alive and must drop the entry, or the Update below would call
    // into freed memory.
    holder.Reset();
    EXPECT_TRUE(m().GetJob(index)->tasks.empty());
    m().Update();
    m().ReleaseJob(index);
}

TEST_F(ResourceAsyncManagerTest, BudgetStopsTheFrameAndLaterJobsWait) {
    const std::int32_t first = m().CreateJob(nullptr), second = m().CreateJob(nullptr);
    ReferencePtr<ResourceNode> root(new (kTestTag) ResourceNode());
    StepNode* slow[3];
    m().SetCurrentJob(first);
    for (StepNode*& n : slow) {
        n = Step(1, 900);
        root->AddChild(n);
        m().AddTaskToCurrentJob(n);
    }
    m().SetCurrentJob(second);
    StepNode* later = Step(1, 10);
    root->AddChild(later);
    m().AddTaskToCurrentJob(later);
    m().ClearCurrentJob();

    m().Update();  // 900 within 1600, 1800 is not: two steps, then the frame ends
    EXPECT_EQ(1, slow[0]->builds);
    EXPECT_EQ(1, slow[1]->builds);
    EXPECT_EQ(0, slow[2]->builds);
    EXPECT_EQ(0, later->builds);
    // The time spent starts afresh: the remaining 900 and the 10 of the second job make 910, so
    // both run in this frame.
    m().Update();
    EXPECT_EQ(1, slow[2]->builds);
    EXPECT_EQ(1, later->builds);
    m().ReleaseJob(first);
    m().ReleaseJob(second);
}

TEST_F(ResourceAsyncManagerTest, FailedTaskReleasesItsJobAndTheStaleIndexIsHarmless) {
    const std::int32_t failing = m().CreateJob(nullptr);
    ReferencePtr<ResourceNode> root(new (kTestTag) ResourceNode());
    m().SetCurrentJob(failing);
    StepNode* bad = Step(1, 10, true);
    root->AddChild(bad);
    m().AddTaskToCurrentJob(bad);
    ResourceAsyncManager::MarkRequested(m().GetJob(failing));
    m().ClearCurrentJob();
    // The failing step costs 10, which leaves budget to spare, and the same Update goes on to
    // release the job.
    m().Update();
    EXPECT_EQ(nullptr, m().GetJob(failing));  // released by the update

    // Another client takes the same slot; the stale index reaches nothing.
    const std::int32_t other = m().CreateJob(nullptr);
    ASSERT_NE(failing, other);
    m().SetCurrentJob(failing);
    EXPECT_TRUE(SG::HasNoCurrentJob());
    EXPECT_EQ(nullptr, m().GetCurrentJob());
    m().ReleaseJob(failing);
    EXPECT_NE(nullptr, m().GetJob(other));
    m().SetCurrentJob(other);
    EXPECT_EQ(m().GetJob(other), m().GetCurrentJob());
    m().ReleaseJob(other);
    EXPECT_TRUE(SG::HasNoCurrentJob());  // releasing the current job clears it
}

TEST_F(ResourceAsyncManagerTest, TaskFailingAfterTheBudgetRanOutLeavesItsJobFailed) {
    const std::int32_t index = m().CreateJob(nullptr);
    ReferencePtr<ResourceNode> root(new (kTestTag) ResourceNode());
    m().SetCurrentJob(index);
    // 1700 is past the limit of 1600, so the frame ends before the job is released. The failed
    // task has left the list, the one not yet run remains, and the job stays for its client to see
    // the failure and release it.
    StepNode* bad = Step(1, 1700, true);  // fails and uses up the budget in one step
    StepNode* next = Step(1, 1);
    root->AddChild(bad);
    root->AddChild(next);
    m().AddTaskToCurrentJob(bad);
    m().AddTaskToCurrentJob(next);
    m().ClearCurrentJob();
    m().Update();
    ResourceAsyncManager::Job* job = m().GetJob(index);
    ASSERT_NE(nullptr, job);
    EXPECT_TRUE(ResourceAsyncManager::IsJobFailed(job));
    ASSERT_EQ(1u, job->tasks.size());
    EXPECT_EQ(next, job->tasks[0]);
    m().ReleaseJob(index);
}

TEST_F(ResourceAsyncManagerTest, DestructionWarnsAboutJobsStillInUse) {
    m().CreateJob(nullptr);
    LogCapture log;
    // Destroying the manager inside the test puts the warning under the capture; TearDown then
    // finds nothing left to delete.
    manager_.reset();
    EXPECT_TRUE(log.Has(2, "ResourceAsyncManager"));
}

TEST(ResourceAsyncManagerDeathTest, AFifthJobStops) {
    // EXPECT_DEATH runs the block in a child process, so the stop does not end the test run. Four
    // jobs fit; the fifth ends the child.
    EXPECT_DEATH(
        {
            ResourceAsyncManager manager;
            for (int i = 0; i < 5; ++i) manager.CreateJob(nullptr);
        },
        "more than 4 resource jobs");
}

TEST(ResourceAsyncManagerDeathTest, ANinthNestedTimingStops) {
    EXPECT_DEATH(
        {
            ResourceAsyncManager manager;
            for (int i = 0; i < 9; ++i) manager.BeginTiming();
        },
        "nested more than 8 deep");
}

}  // namespace
