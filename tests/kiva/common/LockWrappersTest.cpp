// The hand-deleted locks and handles: the order the records are taken down in (recorded by
// the trace), the guard's single leave, and the thread join over a real thread.
#include <Kiva/Engine/Common/LockWrappers.h>
#include <Kiva/Engine/Common/Thread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace Varn::Kiva::Engine::Common;

namespace {

struct Step {
    std::string what;
    const void* wrapper;
};
// At namespace scope because the trace callback captures nothing and still has to reach it.
std::vector<Step> gSteps;

class LockWrappersTest : public ::testing::Test {
protected:
    void SetUp() override {
        gSteps.clear();
        Varn::Kiva::Engine::Common::testing::setLockTrace([](const char* what, const void* wrapper) {
            gSteps.push_back({what, wrapper});
        });
    }
    // Takes the callback out again, so that locks used by later tests add no steps.
    void TearDown() override { Varn::Kiva::Engine::Common::testing::setLockTrace(nullptr); }
};

TEST_F(LockWrappersTest, RecordsAreTakenDownInTheirOrder) {
    EventTwoLocks two;
    ASSERT_TRUE(two.a.create());
    ASSERT_TRUE(two.b.create());
    ASSERT_TRUE(two.event.create(false));
    destroyEventTwoLocks(two);
    // Creating leaves no step. The event goes before both sections and b before a, the reverse of
    // the order in which they were created above.
    ASSERT_EQ(gSteps.size(), 3u);
    EXPECT_EQ(gSteps[0].what, "close event");
    EXPECT_EQ(gSteps[0].wrapper, &two.event);
    EXPECT_EQ(gSteps[1].what, "delete section");
    EXPECT_EQ(gSteps[1].wrapper, &two.b);
    EXPECT_EQ(gSteps[2].wrapper, &two.a);
    EXPECT_FALSE(two.a.exists() || two.b.exists() || two.event.isOpen());

    gSteps.clear();
    EventLock one;
    ASSERT_TRUE(one.section.create());
    ASSERT_TRUE(one.handle.create(true));
    destroyEventLock(one);
    ASSERT_EQ(gSteps.size(), 2u);
    EXPECT_EQ(gSteps[0].wrapper, &one.handle);
    EXPECT_EQ(gSteps[1].wrapper, &one.section);
    // Taken down once: a second time, and the destructors, do nothing more.
    destroyEventLock(one);
    CriticalSection::destroy(one.section);
    EXPECT_EQ(gSteps.size(), 2u);
}

TEST_F(LockWrappersTest, TheGuardLeavesItsSectionOnce) {
    CriticalSection section;
    ASSERT_TRUE(section.create());
    // create answers false on a section that already exists.
    EXPECT_FALSE(section.create());
    std::atomic<bool> entered{false};
    {
        CriticalSectionLock lock(section);
        lock.unlock();
        lock.unlock();  // no second leave: another thread takes the section at once
        Thread other;
        struct Entry {
            CriticalSection* section;
            std::atomic<bool>* entered;
            void Run() {
                CriticalSectionLock held(*section);
                *entered = true;
            }
        } entry{&section, &entered};
        other.SetMemberEntry<&Entry::Run>(&entry);
        ASSERT_TRUE(other.Start(ThreadParameters()));
        // If the main thread still held the section, Run would block on it and this join would
        // wait too, so a missing leave shows as a hang and not as a failed check. The join also
        // makes sure that entry outlives the thread's use of it.
        joinThread(other);
        EXPECT_EQ(other.GetHandle(), -1);
    }
    EXPECT_TRUE(entered.load());
}

TEST_F(LockWrappersTest, JoiningAFinishedThreadLeavesNoHandle) {
    std::atomic<int> ran{0};
    Thread thread;
    thread.SetArgumentEntry([](void* a) { ++*static_cast<std::atomic<int>*>(a); }, &ran);
    ASSERT_TRUE(thread.Start(ThreadParameters()));
    // Gives the entry up to 5000 sleeps of a millisecond to run. The counter changes inside the
    // entry, so the thread may still be on its way out when the join starts.
    for (int i = 0; i < 5000 && ran.load() == 0; ++i) SleepMilliseconds(1);
    joinThread(thread);
    EXPECT_EQ(thread.GetHandle(), -1);
    joinThread(thread);  // nothing to join
    EXPECT_EQ(thread.GetHandle(), -1);
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
