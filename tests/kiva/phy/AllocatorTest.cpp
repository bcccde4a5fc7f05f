/*
 * Checks the library's memory allocators, its log sinks and its library lock. The Kiva allocator
 * tests run on a fixture that lays a space over 8 MiB of its own memory and installs the allocator
 * on top of it, so that blocks taken by a physics world can be found by walking that space. The
 * allocator, the message handler and the engine log callback are global, so a test that changes
 * one puts it back before it ends. The first test relies on this, as it expects the default
 * allocator at its start.
 */
#include "PhyTestSupport.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Base/Threading/Lock.h>
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Space.h>

namespace phytest {
namespace {

namespace Mem = Varn::Kiva::Engine::Memory;
using K::Base::Memory::GetDefaultMemoryAllocator;
using K::Base::Memory::GetKivaMemoryAllocator;
using K::Base::Memory::KivaMemoryAllocator;

// A complex-link space over memory of its own, with the engine log recorded.
class KivaAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        memory.reset(static_cast<unsigned char*>(std::aligned_alloc(16, kSize)));
        space = Mem::CreateSpace(Mem::kComplexLink, kSize, memory.get(), "Test.PhySpace");
        ASSERT_NE(space, nullptr);
        GetKivaMemoryAllocator().SetPrimarySpace(space);
        GetKivaMemoryAllocator().SetSecondarySpace(nullptr);
        K::SetMemoryAllocator(&GetKivaMemoryAllocator());
        LogLines().clear();
        saved = Varn::Kiva::Engine::engineLogCallback;
        // While a test runs, engine log text goes to LogLines() with its level and not to the
        // earlier callback, which is kept for TearDown.
        Varn::Kiva::Engine::engineLogCallback = [](const char* text, int level) {
            LogLines().emplace_back(text, level);
            return 1;
        };
    }
    void TearDown() override {
        // The allocator is uninstalled and loses its space before the space is destroyed, so no
        // later allocation can reach it. The bytes under the space go last, when the fixture
        // itself is destroyed after TearDown.
        K::SetMemoryAllocator(nullptr);
        GetKivaMemoryAllocator().SetPrimarySpace(nullptr);
        Mem::DestroySpace(space);
        Varn::Kiva::Engine::engineLogCallback = saved;
    }
    // Labels of the blocks in use.
    std::vector<std::string> UsedLabels() {
        std::vector<std::string> labels;
        Mem::BlockIterator it(space);
        // Get reads the current block and Next moves on; the walk ends when either returns false.
        // A block without a label is listed as (none), since a std::string cannot be built from a
        // null pointer.
        for (bool ok = it.Get(); ok; ok = it.Next() && it.Get())
            if (it.Info().used) labels.push_back(it.Info().label ? it.Info().label : "(none)");
        return labels;
    }
    static constexpr std::size_t kSize = 8 << 20;
    // Memory from aligned_alloc has to go back through free; the default deleter would call delete
    // on it.
    struct FreeDeleter {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, FreeDeleter> memory;
    Mem::Space* space = nullptr;
    Varn::Kiva::Engine::EngineLogFunction saved = nullptr;
};

TEST(PhysicsAllocator, TheDefaultIsInstalledAndNullPutsItBack) {
    EXPECT_EQ(K::GetMemoryAllocator(), &GetDefaultMemoryAllocator());
    CountingAllocator counting;
    K::SetMemoryAllocator(&counting);
    EXPECT_EQ(K::GetMemoryAllocator(), &counting);
    K::SetMemoryAllocator(nullptr);
    EXPECT_EQ(K::GetMemoryAllocator(), &GetDefaultMemoryAllocator());
}

TEST(PhysicsAllocator, DefaultAllocatorAlignsAndIgnoresNull) {
    auto& a = GetDefaultMemoryAllocator();
    a.Free(nullptr);
    for (std::size_t alignment : {16u, 64u, 256u}) {
        for (std::size_t size : {1u, 17u, 1000u}) {
            void* p = a.AllocateAligned(alignment, size);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
            std::memset(p, 0xAB, size);
            a.Free(p);
            void* q = a.AllocateAlignedSecondary(alignment, size);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % alignment, 0u);
            a.Free(q);
        }
    }
    void* p = K::Allocate(40);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    K::Free(p);
    K::Free(nullptr);
    EXPECT_EQ(a.AllocateAligned(48, 8), nullptr);  // not a power of two
}

TEST_F(KivaAllocatorTest, EveryBlockIsTaggedAndAligned) {
    KivaMemoryAllocator& a = GetKivaMemoryAllocator();
    a.Free(nullptr);
    void* p = a.Allocate(100);
    void* q = a.AllocateAligned(64, 100);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % 64, 0u);
    EXPECT_STREQ(space->GetBlockLabel(p), "Kiva.Phy");
    EXPECT_STREQ(space->GetBlockLabel(q), "Kiva.Phy");
    EXPECT_EQ(a.AllocateAlignedSecondary(16, 100), nullptr);  // no secondary space set
    a.Free(p);
    a.Free(q);
    EXPECT_TRUE(UsedLabels().empty());
}

TEST_F(KivaAllocatorTest, AWorldInTheSpaceLabelsEveryBlockAndGivesThemAllBack) {
    {
        RD::World world;
        ASSERT_TRUE(world.Initialize());
        // The test never deletes the body, so the check after the inner scope covers its blocks as
        // well as the world's own.
        RD::RigidBody* body = world.CreateRigidBody();
        ASSERT_NE(body, nullptr);
        body->AddBoxShape(Vector(1, 1, 1, 0));
        const auto labels = UsedLabels();
        ASSERT_FALSE(labels.empty());
        for (const auto& l : labels) EXPECT_EQ(l, "Kiva.Phy");
    }
    EXPECT_TRUE(UsedLabels().empty());
}

TEST_F(KivaAllocatorTest, AnExhaustedSpaceLogsAndCreateRigidBodyAnswersNull) {
    RD::World world;
    ASSERT_TRUE(world.Initialize());
    // Take what is left, so the next block cannot be had.
    std::vector<void*> hogs;
    // Sizes halve from 1048576 to 16, and each is taken until the space refuses it, so the small
    // sizes fill the gaps the large ones leave. These blocks come straight from the space, not
    // through the allocator.
    for (std::size_t size = 1 << 20; size >= 16; size /= 2)
        while (void* p = space->Allocate(size, "Test.Hog")) hogs.push_back(p);
    LogLines().clear();
    EXPECT_EQ(world.CreateRigidBody(), nullptr);
    bool said = false;
    // A line counts if it begins with the failure text and also names the label and the space; its
    // level must be 3. If several match, the last decides.
    for (const auto& line : LogLines())
        if (line.first.find("Memory allocation fail") == 0 && line.first.find("for Kiva.Phy, in Test.PhySpace.") !=
                                                                   std::string::npos)
            said = line.second == 3;
    EXPECT_TRUE(said);
    EXPECT_EQ(world.GetRigidBodyCount(), 0);
    for (void* p : hogs) space->Free(p);
}

TEST(PhysicsLog, SinksFrameTheirTextAndStayQuietWithoutAHandler) {
    K::Base::Misc::PrintError("no handler %d", 1);  // nothing to see, nothing to crash
    RecordingHandler handler;
    K::SetMessageHandler(&handler);
    K::Base::Misc::PrintError("Tree-Stack Overflow!!");
    K::Base::Misc::PrintWarning("w%d", 2);
    K::Base::Misc::Print("p");
    // Of these 700 characters 511 arrive; the text is cut, while the prefix and the line end are
    // still sent.
    std::string longText(700, 'x');
    K::Base::Misc::Print("%s", longText.c_str());
    K::SetMessageHandler(nullptr);
    const std::vector<std::pair<std::string, int>> expected = {
        {"DuzavarERI: error: !", 0}, {"Tree-Stack Overflow!!", 0}, {"\n", 2},
        {"DuzavarERI: ", 1},         {"w2", 1},                    {"\n", 1},
        {"DuzavarERI: ", 0},         {"p", 0},                     {"\n", 0},
        {"DuzavarERI: ", 0},         {std::string(511, 'x'), 0},   {"\n", 0},
    };
    EXPECT_EQ(handler.messages, expected);
}

TEST(PhysicsLocks, ThreadingIsAlwaysOnAndTheLibraryLockIsRecursive) {
    EXPECT_TRUE(K::Base::Threading::IsThreadingEnabled());
    auto& lock = K::Base::Threading::GetLibraryLock();
    K::Base::Threading::ScopedLock outer(lock);
    // The same thread takes the lock a second time here; a lock that is not recursive could block
    // for ever at this line.
    K::Base::Threading::ScopedLock inner(lock);
    SUCCEED();
}

}  // namespace
}  // namespace phytest
