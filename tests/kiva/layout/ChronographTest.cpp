// The layout clock's tree, pool, reset and destruction.
#include <Kiva/Engine/Lay/Calyra/Common/Chronograph.h>
#include <gtest/gtest.h>

#include <optional>

#include "../memory/LogCapture.h"
#include "LayoutTestSupport.h"

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
using Lay::Common::Chronograph;

// Follows periods as they move between a clock's pool, its tree and the layout memory behind both.
// The tests take periods from the pool, hang them beneath the root, and check what comes back on
// Reset, on destruction, or when the memory was released first. The memory fixture's counters per
// label show whether what was taken has been freed.
class ChronographTest : public laytest::LayMemoryFixture {};

TEST_F(ChronographTest, NewClockHasAnEmptyRootAndEightPooledPeriods) {
    auto* clock = new (Lay::LayTag("Kiva.Lay.Common.Chrono")) Chronograph;
    ASSERT_NE(clock, nullptr);
    EXPECT_STREQ(clock->GetRoot()->GetName(), "Root");
    EXPECT_EQ(clock->GetRoot()->GetChildCount(), 0u);
    EXPECT_EQ(clock->GetCurrent(), clock->GetRoot());
    EXPECT_EQ(clock->GetPool()->GetFreeCount(), 8);
    delete clock;
}

TEST_F(ChronographTest, ResetReturnsAttachedPeriodsToThePoolAndDestructionFreesEverything) {
    const int label = Lay::LayMemoryLabelIndex("Kiva.Lay.Common.Chrono");
    // Read before the clock exists, so the clock's own allocations have to cancel out too.
    const auto start = Label(label);
    {
        Chronograph clock;
        Chronograph::Period* a = clock.GetPool()->Take();
        Chronograph::Period* b = clock.GetPool()->Take();
        ASSERT_TRUE(a && b);
        // Only a is told its pool; b hangs beneath it and must still find its way back on Reset.
        a->SetPool(clock.GetPool());
        ASSERT_TRUE(clock.GetRoot()->AddChild(a));
        ASSERT_TRUE(a->AddChild(b));
        EXPECT_EQ(clock.GetPool()->GetFreeCount(), 6);
        clock.Reset();
        EXPECT_EQ(clock.GetRoot()->GetChildCount(), 0u);
        EXPECT_EQ(clock.GetCurrent(), clock.GetRoot());
        EXPECT_EQ(clock.GetPool()->GetFreeCount(), 8) << "both periods, the grandchild too, are back";
        // One still attached at destruction is freed with the rest.
        clock.GetRoot()->AddChild(clock.GetPool()->Take());
        // This one was made outside the pool, so destruction has to free both kinds of child.
        clock.GetRoot()->AddChild(new (Lay::LayTag("Kiva.Lay.Common.Chrono")) Chronograph::Period(3));
    }
    EXPECT_EQ(Label(label).liveBytes, start.liveBytes);
    EXPECT_EQ(Label(label).allocations, Label(label).frees);
}

// A clock that outlives the layout memory (a layout system ended first) must not touch the
// periods that went with it: it forgets them with one report.
TEST_F(ChronographTest, AClockOutlivingTheLayoutMemoryForgetsItsPeriodsWithOneReport) {
    memtest::LogCapture log;
    // The optional lets the test pick the moment of destruction: after the memory is released, yet
    // before the log is read.
    std::optional<Chronograph> clock;
    clock.emplace();
    Chronograph::Period* a = clock->GetPool()->Take();
    ASSERT_NE(a, nullptr);
    a->SetPool(clock->GetPool());
    ASSERT_TRUE(clock->GetRoot()->AddChild(a));
    // A grandchild as well, so the single report has to cover more than one lost period.
    ASSERT_TRUE(a->AddChild(clock->GetPool()->Take()));
    EXPECT_FALSE(Lay::SetLayoutMemoryBackingSpace(nullptr, false));  // released and unbound
    clock.reset();
    int reports = 0;
    for (const auto& line : log.Lines())
        reports += line.second.find("the layout memory was released before the clock") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

}  // namespace
