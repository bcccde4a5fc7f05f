// The default display manager's frame order, factories by kind, and what it owns.
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LayoutTestSupport.h"

namespace {

namespace Lay = laytest::Lay;
namespace CD = Lay::Display;
namespace Dw = Varn::Kiva::Engine::Lay::Default::External::Dw;
using Trace = std::vector<std::string>;

// Drives the default display manager through its public calls and compares the order in which its
// frames and factories report back. Each fake writes to a trace owned by the fixture when it is
// run or deleted, so one list shows both call order and ownership. Fakes are allocated with the
// layout tag and handed to the manager, which has to delete them; TearDown then compares the
// allocation and free counters. Drawables are just small numbers turned into pointers, good for
// comparing and never to be dereferenced.
CD::ILayoutDrawable* FakeDrawable(std::uintptr_t n) { return reinterpret_cast<CD::ILayoutDrawable*>(n * 16); }

struct Frame : Lay::LayoutMemoryObject, CD::ILayoutRenderFrame {
    Frame(std::string n, std::int32_t p, Trace* t) : name(std::move(n)), priority(p), trace(t) {}
    ~Frame() override { trace->push_back("delete " + name); }
    std::int32_t GetPriority() override { return priority; }
    void OnFrameBeginA() override { trace->push_back(name + " beginA"); }
    void OnFrameBeginB() override { trace->push_back(name + " beginB"); }
    void OnFrameEndA() override { trace->push_back(name + " endA"); }
    void OnFrameEndB() override { trace->push_back(name + " endB"); }
    std::string name;
    std::int32_t priority;
    Trace* trace;
};

struct Factory : Lay::LayoutMemoryObject, CD::ILayoutDrawableFactory {
    Factory(std::int32_t k, std::uintptr_t d, Trace* t) : kind(k), drawable(d), trace(t) {}
    ~Factory() override { trace->push_back("delete factory " + std::to_string(drawable)); }
    std::int32_t GetKind() override { return kind; }
    CD::ILayoutDrawable* CreateDrawable() override { return FakeDrawable(drawable); }
    std::int32_t kind;
    std::uintptr_t drawable;
    Trace* trace;
};

class DisplayManagerTest : public laytest::LayMemoryFixture {
protected:
    // The frame names in list order, the starting null frame shown as "null".
    Trace Order() {
        // Rebuilt from the manager on each call, so it shows the list as it is now. The cast
        // yields null for whatever is not a Frame, and that is how the starting frame gets its
        // label.
        Trace names;
        for (std::int32_t i = 0; i < manager->GetRenderFrameCount(); ++i) {
            auto* f = dynamic_cast<Frame*>(manager->GetRenderFrame(i));
            names.push_back(f ? f->name : "null");
        }
        return names;
    }
    void SetUp() override {
        LayMemoryFixture::SetUp();
        manager = new (Lay::LayTag("Kiva.Lay")) Dw::LayDefaultDisplayManager();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        // The delete comes before the counters are compared, because it is what frees the
        // remaining frames and factories. Their destructors still write to trace, a fixture member
        // that is alive until after TearDown.
        delete manager;
        EXPECT_EQ(Stats().caller.allocations, Stats().caller.frees) << "the manager frees its renderer, frames, factories and map";
        LayMemoryFixture::TearDown();
    }
    Trace trace;
    Dw::LayDefaultDisplayManager* manager = nullptr;
};

TEST_F(DisplayManagerTest, FramesRunByPriorityTheLaterOfEqualOnesFirst) {
    EXPECT_EQ(Order(), Trace{"null"});
    EXPECT_NE(manager->GetInstanceObjectRenderer(), nullptr);
    manager->AddRenderFrame(new (Lay::LayTag("Kiva.Lay")) Frame("a", 5, &trace));
    manager->AddRenderFrame(new (Lay::LayTag("Kiva.Lay")) Frame("b", 5, &trace));
    manager->AddRenderFrame(new (Lay::LayTag("Kiva.Lay")) Frame("low", -3, &trace));
    manager->AddRenderFrame(new (Lay::LayTag("Kiva.Lay")) Frame("high", 9, &trace));
    manager->AddRenderFrame(nullptr);
    // The starting frame sits between -3 and 5. b has the same priority as a and was added later,
    // so it goes in front of it. The null added last leaves no entry, which keeps the count at
    // five and makes index 5 the first one outside.
    EXPECT_EQ(Order(), (Trace{"low", "null", "b", "a", "high"}));
    EXPECT_EQ(manager->GetRenderFrame(5), nullptr);
    EXPECT_EQ(manager->GetRenderFrame(-1), nullptr);

    manager->RunFrameBegin(nullptr);
    manager->RunFrameEnd(nullptr);
    // The A step runs over the whole list before the B step starts, in list order both times. The
    // starting frame writes nothing, so four frames give four entries a step.
    EXPECT_EQ(trace, (Trace{"low beginA", "b beginA", "a beginA", "high beginA", "low beginB", "b beginB", "a beginB",
                            "high beginB", "low endA", "b endA", "a endA", "high endA", "low endB", "b endB", "a endB",
                            "high endB"}));
    trace.clear();
    // Index 2 is b in the order checked above. Removing a frame also deletes it, hence the single
    // trace entry.
    manager->RemoveRenderFrame(manager->GetRenderFrame(2));
    EXPECT_EQ(trace, Trace{"delete b"});
    EXPECT_EQ(Order(), (Trace{"low", "null", "a", "high"}));
    // This frame lives on the stack and was never added, so the manager must leave it alone
    // instead of deleting it.
    Frame stranger("stranger", 0, &trace);
    manager->RemoveRenderFrame(&stranger);
    EXPECT_EQ(Order(), (Trace{"low", "null", "a", "high"}));
    // Clearing drops the starting frame as well, so the count is 0 and not 1.
    manager->ClearRenderFrames();
    EXPECT_EQ(manager->GetRenderFrameCount(), 0);
}

TEST_F(DisplayManagerTest, ASecondFactoryOfAKindReplacesTheFirst) {
    EXPECT_EQ(manager->CreateDrawable(0), nullptr);
    manager->RegisterDrawableFactory(new (Lay::LayTag("Kiva.Lay")) Factory(0, 1, &trace));
    manager->RegisterDrawableFactory(new (Lay::LayTag("Kiva.Lay")) Factory(4, 4, &trace));
    EXPECT_EQ(manager->CreateDrawable(0), FakeDrawable(1));
    manager->RegisterDrawableFactory(new (Lay::LayTag("Kiva.Lay")) Factory(0, 2, &trace));
    // The replaced factory is deleted during the registration itself, while the factory of kind 4
    // is untouched.
    EXPECT_EQ(trace, Trace{"delete factory 1"});
    EXPECT_EQ(manager->CreateDrawable(0), FakeDrawable(2));
    EXPECT_EQ(manager->CreateDrawable(4), FakeDrawable(4));
    EXPECT_EQ(manager->CreateDrawable(1), nullptr);
    manager->ClearDrawableFactories();
    EXPECT_EQ(manager->CreateDrawable(0), nullptr);
    // One entry comes from the replacement of factory 1, and two more from clearing factories 2
    // and 4.
    EXPECT_EQ(trace.size(), 3u);
}

TEST_F(DisplayManagerTest, DisplayUtilitiesExistOncePerProcess) {
    EXPECT_NE(manager->GetDisplayUtils(), nullptr);
    EXPECT_EQ(manager->GetDisplayUtils(), manager->GetDisplayUtils());
    CD::NullDisplayManager null;
    EXPECT_NE(null.GetDisplayUtils(), nullptr);
    EXPECT_EQ(null.GetDisplayUtils(), null.GetDisplayUtils());
    EXPECT_EQ(null.GetInstanceObjectRenderer(), nullptr);
    EXPECT_EQ(null.CreateDrawable(0), nullptr);
}

}  // namespace
