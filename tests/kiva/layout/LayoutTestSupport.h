// Test helpers for the layout library: a fixture that binds a fresh backing space to the
// layout memory and unbinds it afterwards, so every test starts with empty pools and counters.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectCreator.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutObjectFactory.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include <vector>

#include "../memory/LogCapture.h"

namespace laytest {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace Mem = Varn::Kiva::Engine::Memory;

// Registers a test's creator in place of the built-in one of its type (deleted).
inline bool ReplaceCreator(Lay::Layout::ILayoutObjectFactory* factory, Lay::Layout::ILayoutBaseObjectCreator* creator) {
    if (Lay::Layout::ILayoutBaseObjectCreator* old = factory->FindCreator(creator->GetType())) {
        factory->UnregisterCreator(creator->GetType());
        delete old;
    }
    return factory->RegisterCreator(creator);
}

class LayMemoryFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "LayTestBacking");
        ASSERT_NE(space, nullptr);
        ASSERT_TRUE(Lay::SetLayoutMemoryBackingSpace(space, true));
        Lay::testing::ResetLayMemoryStatistics();
    }
    void TearDown() override {
        Lay::SetLayoutMemoryBackingSpace(nullptr, false);
        Lay::testing::ResetLayMemoryStatistics();
        Lay::SetLayoutMemoryRemainCheck(false);
    }
    // Binds instead a backing space that gives at most budget bytes (its own block records included).
    static Mem::Space* BindBudgetSpace(std::size_t budget) {
        Mem::Space* space = Mem::CreateSpace(Mem::kSystemHeap, Mem::kSystemHeapSpaceHeaderSize + budget, nullptr,
                                             "LayTestBudget");
        EXPECT_NE(space, nullptr);
        EXPECT_TRUE(Lay::SetLayoutMemoryBackingSpace(space, true));
        Lay::testing::ResetLayMemoryStatistics();
        return space;
    }
    // Takes every block the space still gives, so its next allocation fails; FreeAll gives them back.
    static std::vector<void*> Exhaust(Mem::Space* space) {
        std::vector<void*> taken;
        memtest::LogCapture quiet;
        for (std::size_t size = std::size_t(1) << 20; size >= 1; size /= 2)
            while (void* p = space->Allocate(size, "LayTest.Exhaust")) taken.push_back(p);
        return taken;
    }
    static void FreeAll(std::vector<void*>& taken) {
        for (void* p : taken) Mem::FreeBlock(p);
        taken.clear();
    }
    static Lay::LayMemoryStatistics Stats() { return Lay::LayMemorySpace::GetStatistics(); }
    static Lay::LayMemoryCounter Label(int index) {
        Lay::LayMemoryCounter c;
        EXPECT_TRUE(Lay::LayMemorySpace::GetLabelCounter(index, &c));
        return c;
    }
};

}  // namespace laytest
