// The debug tools' tables: the thread table as the viewer sees it, and the pad-state
// accessors over a table the test writes.
#include <kiva/util/chervil/DebugPadState.h>
#include <kiva/util/chervil/DebugThreadTable.h>

#include <Kiva/Engine/Memory/AllocTag.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <plat/os/Sync.h>
#include <plat/os/Thread.h>

namespace {

namespace Ch = Varn::Kiva::Util::Chervil;
using Varn::Kiva::Engine::Debug::Threading::Thread;

// Checks the two tables that the debug tools read. The thread table is filled by capture, either
// from the program's own threads or from a source function that a test installs, and is then read
// through count and contexts. The pad-state table is shared: debugPadStateTable returns a
// reference to it, a test writes through that reference, and the accessors must give the same
// values back. Both the source function and the pad table outlive a test, so they are put back
// afterwards.
TEST(DebugThreadTable, AFreshTableHasItsHundredEntriesAsConstructed) {
    Thread* table = new (Varn::Kiva::Engine::Memory::MakeTag("test")) Thread();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 0u);
    EXPECT_EQ(sizeof table->contexts / sizeof table->contexts[0], 100u);
    for (const Thread::Context& c : table->contexts) {
        EXPECT_EQ(c.identifier, 0u);
        EXPECT_EQ(c.priority, 0);
        EXPECT_EQ(c.status, 7u);
        EXPECT_STREQ(c.name, "");
    }
    delete table;
}

void waitForGate(void* gate) { static_cast<plat::os::Semaphore*>(gate)->Wait(); }

// The worker blocks on a semaphore that starts at 0, which keeps it alive and asleep while the
// table is captured.
TEST(DebugThreadTable, CaptureListsTheProgramsThreadsWithNameStatusAndPriority) {
    plat::os::Semaphore gate{0, 1};
    plat::os::Thread worker;
    const std::string longName = "Snapshot.Worker.With.A.Very.Long.Name";
    ASSERT_TRUE(worker.Start({waitForGate, &gate, longName.c_str(), 0, plat::os::kPriorityAboveNormal, -1}));
    // Bounded: the worker reaches its wait within the polls.
    const Thread::Context* seen = nullptr;
    std::unique_ptr<Thread> table{new (Varn::Kiva::Engine::Memory::MakeTag("test")) Thread()};
    ASSERT_NE(table, nullptr);
    // The worker may not have reached its wait at the first capture, so it is polled up to 2000
    // times with a millisecond's sleep between tries.
    for (int i = 0; i < 2000; ++i) {
        table->capture();
        // Each capture refills the table, so an entry found in the previous round says nothing
        // about this one.
        seen = nullptr;
        for (std::uint32_t k = 0; k < table->count; ++k)
            if (table->contexts[k].identifier == std::uint32_t(worker.Id())) seen = &table->contexts[k];
        if (seen != nullptr && seen->status == Thread::kSleep) break;
        plat::os::sleepMilliseconds(1);
    }
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->status, Thread::kSleep);
    EXPECT_EQ(seen->priority, plat::os::kPriorityAboveNormal);
    // The name is cut to 27 characters, here Snapshot.Worker.With.A.Very.
    EXPECT_EQ(std::string(seen->name), longName.substr(0, 27));
    // Strictly rising identifiers mean that the entries are sorted and that no thread is listed
    // twice.
    for (std::uint32_t k = 1; k < table->count; ++k)
        EXPECT_LT(table->contexts[k - 1].identifier, table->contexts[k].identifier);
    // The gate must open before Join, or the worker would never finish.
    gate.Release();
    ASSERT_TRUE(worker.Join());
}

TEST(DebugThreadTable, ASourceThatListsNothingLeavesCountZero) {
    Varn::Kiva::Engine::Debug::Threading::testing::setThreadSource([](Thread::Context*, std::uint32_t) { return 0u; });
    std::unique_ptr<Thread> table{new (Varn::Kiva::Engine::Memory::MakeTag("test")) Thread()};
    ASSERT_NE(table, nullptr);
    table->capture();
    EXPECT_EQ(table->count, 0u);
    EXPECT_EQ(table->contexts[0].status, 7u);
    // More than the table holds is cut to its hundred.
    Varn::Kiva::Engine::Debug::Threading::testing::setThreadSource([](Thread::Context*, std::uint32_t) { return 500u; });
    table->capture();
    EXPECT_EQ(table->count, 100u);
    // Takes the installed source away so that it does not carry over into later tests.
    Varn::Kiva::Engine::Debug::Threading::testing::setThreadSource(nullptr);
}

class DebugPadStateTest : public ::testing::Test {
protected:
    // Keeps a full copy, not a reference, so that TearDown can write the old contents back.
    void SetUp() override { saved_ = Ch::debugPadStateTable(); }
    void TearDown() override { Ch::debugPadStateTable() = saved_; }
    Ch::DebugPadStateTable saved_;
};

TEST_F(DebugPadStateTest, AccessorsReadTheTable) {
    Ch::DebugPadStateTable& t = Ch::debugPadStateTable();
    t.anyInput = 1;
    t.keys[4] = 0x41;
    t.connected[6] = 1;
    // Bits 0 and 15 are set, the lowest and highest of the sixteen, so a shift that is off by one
    // shows at either end.
    t.buttons[2] = 0x8001;
    // Each pad has two sticks in a row, so pad 3, stick 1 is entry 7. With two floats to an entry
    // it starts at byte 7 * 8 = 56.
    t.sticks[3 * 2 + 1] = {0.25f, -0.5f};
    EXPECT_EQ(Ch::debugPadAnyInput(), 1);
    EXPECT_EQ(Ch::debugPadKey(4), 0x41);
    EXPECT_EQ(Ch::debugPadConnected(6), 1);
    EXPECT_EQ(Ch::debugPadConnected(0), 0);
    const struct {
        std::int32_t button;
        bool set;
    } buttons[] = {{0, true}, {1, false}, {14, false}, {15, true}};
    for (const auto& b : buttons) EXPECT_EQ(Ch::debugPadButton(2, b.button), b.set) << b.button;
    const float* stick = Ch::debugPadStick(3, 1);
    const auto* area = reinterpret_cast<const std::uint8_t*>(&t.sticks[0]);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(stick) - area, 56);
    EXPECT_EQ(stick[0], 0.25f);
    EXPECT_EQ(stick[1], -0.5f);
}

// Valid pads are 0 to 6, so 7 and -1 are the nearest wrong indexes on either side. Each call dies
// in a child process, and its message must name the index.
TEST(DebugPadStateDeathTest, APadOutsideTheSevenStops) {
    EXPECT_DEATH(Ch::debugPadConnected(7), "pad index 7");
    EXPECT_DEATH(Ch::debugPadButton(-1, 0), "pad index -1");
    EXPECT_DEATH(Ch::debugPadStick(7, 0), "pad index 7");
}

}  // namespace
