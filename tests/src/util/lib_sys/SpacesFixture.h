// Sets up the memory spaces over a static region for the global allocation tests.
#pragma once
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <gtest/gtest.h>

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

    // Data bytes of the used blocks of a space; works for both kinds of space (sanitizer
    // builds run DefaultSpace as a system heap, whose free figure says nothing).
    static std::size_t bytesInUse(Varn::Kiva::Engine::Memory::Space* space) {
        std::size_t total = 0;
        Varn::Kiva::Engine::Memory::BlockIterator it(space);
        for (bool more = it.Get(); more; more = it.Next() && it.Get()) {
            if (it.Info().used) total += it.Info().dataSize;
        }
        return total;
    }
};

}  // namespace vireo::test
