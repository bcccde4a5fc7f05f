// The debug tools' tables: the thread table as the viewer sees it, and the pad-state
// accessors over a table the test writes.
#include <kiva/util/chervil/DebugPadState.h>
#include <kiva/util/chervil/DebugThreadTable.h>

#include <Kiva/Engine/Memory/AllocTag.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace Ch = Varn::Kiva::Util::Chervil;
using Varn::Kiva::Engine::Debug::Threading::Thread;

TEST(DebugThreadTable, AFreshTableHasItsHundredEntriesAsConstructed) {
    Thread* table = new (Varn::Kiva::Engine::Memory::MakeTag("test")) Thread();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->owner, nullptr);
    EXPECT_EQ(sizeof table->contexts / sizeof table->contexts[0], 100u);
    for (const Thread::Context& c : table->contexts) {
        EXPECT_EQ(c.words[0], 0u);
        EXPECT_EQ(c.words[1], 0u);
        EXPECT_EQ(c.state, 7u);
        EXPECT_EQ(c.word3, 0u);
    }
    delete table;
}

class DebugPadStateTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = Ch::debugPadStateTable(); }
    void TearDown() override { Ch::debugPadStateTable() = saved_; }
    Ch::DebugPadStateTable saved_;
};

TEST_F(DebugPadStateTest, AccessorsReadTheTable) {
    Ch::DebugPadStateTable& t = Ch::debugPadStateTable();
    t.anyInput = 1;
    t.keys[4] = 0x41;
    t.connected[6] = 1;
    t.buttons[2] = 0x8001;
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

TEST(DebugPadStateDeathTest, APadOutsideTheSevenStops) {
    EXPECT_DEATH(Ch::debugPadConnected(7), "pad index 7");
    EXPECT_DEATH(Ch::debugPadButton(-1, 0), "pad index -1");
    EXPECT_DEATH(Ch::debugPadStick(7, 0), "pad index 7");
}

}  // namespace
