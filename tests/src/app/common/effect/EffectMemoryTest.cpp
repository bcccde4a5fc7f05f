// The effects memory routing: spaces by type, labels, the intermediate fallback and its
// report, the hook count, and the callbacks as the effects engine calls them.
#include <gtest/gtest.h>

#include <app/common/effect/object/EffectMemory.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <string>
#include <vector>

namespace {

namespace fx = vireo::effect;
namespace Mem = Varn::Kiva::Engine::Memory;
namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;

// A global, because the log callback is a plain function pointer and can carry no test object.
// SetUp empties it, and tests empty it again between steps so that index 0 is the report of the
// latest request.
std::vector<std::string> gLevelOneLines;

// Keeps level 1 lines only, each copied into a string, so the text need not outlive the call.
int captureLog(const char* text, int level) {
    if (level == 1) gLevelOneLines.emplace_back(text);
    return 0;
}

// A complex-link space over a small buffer of the test: anything large fails in it.
struct SmallSpace {
    explicit SmallSpace(const char* name) { space = Mem::CreateSpace(Mem::kComplexLink, sizeof(buffer), buffer, name); }
    // A test's local spaces are destroyed when its body ends, before TearDown runs, so blocks
    // taken from them must be freed inside the body.
    ~SmallSpace() {
        if (space) Mem::DestroySpace(space);
    }
    // 8192 bytes hold the small requests of these tests, while the 64 * 1024 used as tooBig is
    // eight times the whole buffer and cannot fit.
    alignas(16) unsigned char buffer[8192];
    Mem::Space* space = nullptr;
};

class EffectMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The spaces and the hook count outlive a test, so both ends of the fixture reset them.
        // The tests that expect no spaces or a count starting at zero depend on this.
        fx::testing::resetVfxMemory();
        // Saved before the replacement below, so that TearDown can put the earlier callback back.
        saved_ = Varn::Kiva::Engine::engineLogCallback;
        Varn::Kiva::Engine::engineLogCallback = &captureLog;
        gLevelOneLines.clear();
    }
    void TearDown() override {
        Varn::Kiva::Engine::engineLogCallback = saved_;
        VfxMemory::ResetCallbacks();
        fx::testing::resetVfxMemory();
    }
    Varn::Kiva::Engine::EngineLogFunction saved_ = nullptr;
};

TEST(EffectMemoryNames, TypesNameTheirLabels) {
    const struct {
        std::uint32_t type;
        const char* label;
    } cases[] = {{128, "vireo.Vfx.Default"}, {129, "vireo.Vfx.Obsidia"},   {130, "vireo.Vfx.Unknown"},
                 {5000, "vireo.Vfx.Unknown"}, {14, "Kiva.Vfx.IntermediateResource"}, {101, "Kiva.Vfx.Framework.Kiva.Fw"}};
    for (const auto& c : cases) EXPECT_STREQ(fx::getVfxMemoryTypeName(c.type), c.label) << c.type;
}

TEST_F(EffectMemoryTest, EachTypeComesFromItsSpaceWithItsLabelAndAlignment) {
    // Three separate spaces let the owner of a block show which route it took. Of the types below
    // only 14 goes to the resource space and only 129 to the Obsidia one; 130 and 9 share the
    // default space and differ by label.
    SmallSpace def("Test.Vfx"), res("Test.VfxResource"), obs("Test.Obsidia");
    fx::setVfxMemorySpaces(def.space, res.space);
    fx::setVfxObsidiaSpace(obs.space);
    const struct {
        std::uint32_t type;
        Mem::Space* space;
        const char* label;
    } cases[] = {{14, res.space, "Kiva.Vfx.IntermediateResource"}, {128, def.space, "vireo.Vfx.Default"},
                 {129, obs.space, "vireo.Vfx.Obsidia"},           {130, def.space, "vireo.Vfx.Unknown"},
                 {9, def.space, "Kiva.Vfx.Common"}};
    for (const auto& c : cases) {
        void* block = fx::allocateVfxMemory(40, c.type, 64);
        ASSERT_NE(block, nullptr) << c.type;
        // 64 is stricter than the 16 of the space's own buffer, so the allocation itself must
        // honour the requested alignment.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
        EXPECT_EQ(Mem::OwnerOf(block), c.space) << c.type;
        EXPECT_STREQ(c.space->GetBlockLabel(block), c.label);
        // Compared with the size the space reports, not with 40, since a space may round a request
        // up.
        EXPECT_EQ(fx::queryVfxMemoryBlock(block), c.space->GetBlockSize(block));
        fx::freeVfxMemory(block);
    }
    EXPECT_TRUE(gLevelOneLines.empty());
}

TEST_F(EffectMemoryTest, FailuresFallBackOrReportAsTheTypeSays) {
    SmallSpace def("Test.Vfx"), res("Test.VfxResource"), general("Test.General");
    Mem::Space* roomy = Mem::CreateSpace(Mem::kSystemHeap, 0, nullptr, "Test.Roomy");
    ASSERT_NE(roomy, nullptr);
    fx::setVfxMemorySpaces(def.space, res.space);
    fx::setVfxFallbackSpace(roomy);
    const std::size_t tooBig = 64 * 1024;

    // Type 14 fails in the 8192-byte resource space, is tried again in the fallback space and
    // succeeds there. The first failure is still reported, once.
    void* fallback = fx::allocateVfxMemory(tooBig, 14, 16);
    ASSERT_NE(fallback, nullptr) << "the general space's block comes back";
    EXPECT_EQ(Mem::OwnerOf(fallback), roomy);
    ASSERT_EQ(gLevelOneLines.size(), 1u);
    EXPECT_EQ(gLevelOneLines[0], "vfx:MemoryType_IntermediateResource space full\n");
    fx::freeVfxMemory(fallback);

    gLevelOneLines.clear();
    // The fallback is now as small as the resource space, so both tries fail and the caller gets
    // null.
    fx::setVfxFallbackSpace(general.space);
    EXPECT_EQ(fx::allocateVfxMemory(tooBig, 14, 16), nullptr);
    ASSERT_EQ(gLevelOneLines.size(), 1u) << "the report is written whatever the second try gives";

    gLevelOneLines.clear();
    EXPECT_EQ(fx::allocateVfxMemory(tooBig, 128, 16), nullptr);
    ASSERT_EQ(gLevelOneLines.size(), 1u);
    EXPECT_EQ(gLevelOneLines[0], "vfx:VfxMemoryType_Default space full\n");

    gLevelOneLines.clear();
    EXPECT_EQ(fx::allocateVfxMemory(tooBig, 77, 16), nullptr);
    EXPECT_EQ(fx::allocateVfxMemory(tooBig, 130, 16), nullptr);
    EXPECT_TRUE(gLevelOneLines.empty()) << "other types fail silently";
    // By now the fallback is the general space, so no route points at this one any more. It has no
    // owner object and must be destroyed by hand.
    Mem::DestroySpace(roomy);
}

// Type 129 has no substitute: even 16 bytes give null, where the types of the next test get a
// block from the global space.
TEST_F(EffectMemoryTest, ObsidiaRequestsWithoutAnObsidiaSpaceGetNull) {
    EXPECT_EQ(fx::allocateVfxMemory(16, 129, 16), nullptr);
    EXPECT_TRUE(gLevelOneLines.empty());
}

TEST_F(EffectMemoryTest, WithNoSpacesBothRoutesUseTheGlobalSpace) {
    for (std::uint32_t type : {14u, 128u, 3u}) {
        void* block = fx::allocateVfxMemory(32, type, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(Mem::OwnerOf(block), Mem::GetGlobalSpace()) << type;
        EXPECT_STREQ(Mem::OwnerOf(block)->GetName(), "GlobalSpace");
        fx::freeVfxMemory(block);
    }
}

TEST_F(EffectMemoryTest, InstalledCallbacksRouteEngineBlocksAndFreeThemToTheirOwnSpace) {
    SmallSpace def("Test.Vfx"), res("Test.VfxResource");
    fx::setVfxMemorySpaces(def.space, res.space);
    // Taken before any allocation, so that equal figures at the end prove each block returned to
    // the space it came from.
    const std::uint32_t defFree = def.space->GetFreeBytes(), resFree = res.space->GetFreeBytes();
    fx::installVfxMemoryCallbacks();
    ASSERT_TRUE(VfxMemory::HasCallbacks());
    // Started before the first Malloc and stopped after the last Free, so both sides of each block
    // are counted and the live total must come back to zero.
    VfxMemory::StartStatistics();
    void* a = VfxMemory::Malloc(100, 14, 16, "t");
    void* b = VfxMemory::Malloc(200, 128, 16, "t");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Mem::OwnerOf(a), res.space);
    EXPECT_EQ(Mem::OwnerOf(b), def.space);
    // The places change after allocation: each block still goes back where it came from.
    fx::setVfxMemorySpaces(nullptr, nullptr);
    VfxMemory::Free(a);
    VfxMemory::Free(b);
    const VfxMemory::MemoryStatistics s = VfxMemory::StopStatistics();
    EXPECT_EQ(s.liveBlocks, 0u);
    EXPECT_EQ(s.unknownSizeFrees, 0u);
    EXPECT_EQ(def.space->GetFreeBytes(), defFree);
    EXPECT_EQ(res.space->GetFreeBytes(), resFree);
}

// The argument works against intuition: false adds one and true takes one away, so false, false,
// true leaves 1.
TEST_F(EffectMemoryTest, TheHookCountsFalseUpAndTrueDown) {
    fx::countVfxMemoryHook(false);
    fx::countVfxMemoryHook(false);
    fx::countVfxMemoryHook(true);
    EXPECT_EQ(fx::vfxMemoryHookCount(), 1);
    fx::countVfxMemoryHook(true);
    EXPECT_EQ(fx::vfxMemoryHookCount(), 0);
}

// Without the fixture the test has to reset the count itself, so that a single true would take it
// from 0 to -1. The statement runs in a child process, which leaves this process's count alone.
TEST(EffectMemoryDeathTest, AHookCountBelowZeroStops) {
    fx::testing::resetVfxMemory();
    EXPECT_DEATH(fx::countVfxMemoryHook(true), "below zero");
}

}  // namespace
