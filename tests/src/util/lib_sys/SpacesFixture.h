// Sets up the memory spaces over a static region for the global allocation tests.
#pragma once
#include <gtest/gtest.h>

#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

namespace vireo::test {

class SpacesTest : public ::testing::Test {
protected:
    static constexpr std::size_t kRegionSize = 4u << 20;

    static void initializeSpaces() {
        alignas(16) static unsigned char region[kRegionSize];
        namespace Mem = Varn::Kiva::Engine::Memory;
        Mem::SetDefaultSpaceRegion(kRegionSize, region);
        Mem::SetFixedPoolSizes(0, 0);
        Mem::SetLeakReportEnabled(false);
        Mem::InitializeSpaces();
    }
    static void finalizeSpaces() { Varn::Kiva::Engine::Memory::FinalizeSpaces(); }
};

}  // namespace vireo::test
