// Test helpers for the layout library: a fixture that binds a fresh backing space to the
// layout memory and unbinds it afterwards, so every test starts with empty pools and counters.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <gtest/gtest.h>

#include "../memory/LogCapture.h"

namespace laytest {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace Mem = Varn::Kiva::Engine::Memory;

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
    static Lay::LayMemoryStatistics Stats() { return Lay::LayMemorySpace::GetStatistics(); }
    static Lay::LayMemoryCounter Label(int index) {
        Lay::LayMemoryCounter c;
        EXPECT_TRUE(Lay::LayMemorySpace::GetLabelCounter(index, &c));
        return c;
    }
};

}  // namespace laytest
