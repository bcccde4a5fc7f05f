/*
 * Follows the program's shared spaces from set-up to tear-down. Region and pool sizes are recorded
 * first, InitializeSpaces builds spaces, pools and buffers from them, and FinalizeSpaces takes
 * them back and writes a leak report for the debug space and then the default space. These
 * settings are global, so the fixtures reset them around their tests, one of them adding regions
 * at test sizes. The leak report is also tested alone, on spaces that its tests create themselves.
 * A build with the address sanitizer expects another kind of default space and gets one more test.
 */
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/SeparateHeapSpace.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Memory/TagStatistics.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LogCapture.h"

#if defined(VIREO_SANITIZE_ADDRESS)
#include <sanitizer/lsan_interface.h>
#endif

namespace mem = Varn::Kiva::Engine::Memory;
namespace alt = Varn::Kiva::Engine::Memory::Alternative;

namespace {

// Builds the line a leak report should contain, so that tests can compare whole lines. The size is
// right-aligned in ten places, so 112 gets seven spaces of padding, and the address has at least
// eight hexadecimal digits.
std::string LeakLine(const void* data, int size, const char* label) {
    char line[512];
    std::snprintf(line, sizeof line, "Leak : 0x%08llx %10d bytes : Tag %s\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(data)), size, label);
    return line;
}

#if defined(VIREO_SANITIZE_ADDRESS)
// Under the address sanitizer the default space is a system heap even when it has a region. The
// overflow test further down depends on this.
constexpr std::uint32_t kExpectedDefaultKind = mem::kSystemHeap;
#else
constexpr std::uint32_t kExpectedDefaultKind = mem::kComplexLink;
#endif

// The spaces' settings and the tag statistics as at program start, before and after each
// test; spaces a failed test left standing are finalised.
class FreshSpaces : public ::testing::Test {
protected:
    // A base constructor runs before that of a derived fixture, so this reset cannot wipe the
    // regions which SpacesSetUp records.
    FreshSpaces() { Reset(); }
    void TearDown() override {
        // A default space that still exists means the test did not get to its own FinalizeSpaces.
        // TearDown runs before the fixture's members are destroyed, so their region memory is
        // still valid here.
        if (mem::GetDefaultSpace()) {
            memtest::LogCapture quiet;
            mem::FinalizeSpaces();
        }
        Reset();
    }
    static void Reset() {
        mem::testing::ResetSpaces();
        mem::testing::ResetTagStatistics();
    }
};
using SpacesWithoutRegions = FreshSpaces;
using SpacesWithSizeOnly = FreshSpaces;
using MovableSpaces = FreshSpaces;
using VolatileSpace = FreshSpaces;
using DefaultSpaceTracking = FreshSpaces;

// Regions as program entry hands them over, at test sizes.
class SpacesSetUp : public FreshSpaces {
protected:
    SpacesSetUp()
        : defaultMemory_(4 << 20), debugMemory_(64 << 10), fileMemory_(4096), volatileMemory_(64 << 10) {
        mem::SetDefaultSpaceRegion(4 << 20, defaultMemory_.Get());
        mem::SetDebugSpaceRegion(64 << 10, debugMemory_.Get());
        // A size with no memory: the buffer is then allocated from the default space, while the
        // file buffer below uses the memory it is given.
        mem::SetGraphicsBufferRegion(10000, nullptr);
        mem::SetFileBufferRegion(4096, fileMemory_.Get());
        mem::SetVolatileSpaceRegion(64 << 10, volatileMemory_.Get());
        // Pool sizes are given in bytes, so these make room for 10 and 20 records.
        mem::SetFixedPoolSizes(mem::kBlockRecordSize * 10, mem::kListenerRecordSize * 20);
    }
    memtest::AlignedMemory defaultMemory_, debugMemory_, fileMemory_, volatileMemory_;
};

// Callbacks for the two ends of the spaces' life, which note when they ran and whether the default
// space was current. The talk block is handed from one to the other through a static, since
// neither takes an argument.
struct Order {
    static inline std::vector<std::string> events;
    static inline void* talk = nullptr;
    static void Distribute() {
        events.push_back(mem::CurrentSpace() == mem::GetDefaultSpace() ? "distribute in DefaultSpace"
                                                                       : "distribute");
        // Release does not give this named space back. FinalizeSpaces has to do so itself, before
        // the default space is checked for leaks.
        events.push_back(mem::CreateNamedSpace(0x10000, "Vireo.Space.Vfx") ? "vfx" : "no vfx");
        talk = mem::GetDefaultSpace()->Allocate(0x10000, "Vireo.Space.Talk");
    }
    static void Release() {
        events.push_back(mem::CurrentSpace() == mem::GetDefaultSpace() ? "release in DefaultSpace"
                                                                       : "release");
        // Without this the 65536 byte block would turn up as a leak of the default space.
        mem::FreeBlock(talk);
    }
};

TEST_F(SpacesSetUp, InitializeBuildsSpacesPoolsAndBuffersAndMakesDefaultCurrent) {
    memtest::LogCapture log;
    Order::events.clear();
    mem::SetSpaceDistribution(Order::Distribute, Order::Release);
    mem::InitializeSpaces();

    mem::Space* def = mem::GetDefaultSpace();
    ASSERT_NE(def, nullptr);
    // The space's header sits at the start of its region, so the space and the region share an
    // address.
    EXPECT_EQ(def, defaultMemory_.Get());
    EXPECT_EQ(def->GetKind(), kExpectedDefaultKind);
    EXPECT_STREQ(def->GetName(), "DefaultSpace");
    EXPECT_EQ(mem::CurrentSpace(), def);
    ASSERT_NE(mem::GetDebugSpace(), nullptr);
    EXPECT_STREQ(mem::GetDebugSpace()->GetName(), "DebugSpace");
    EXPECT_EQ(mem::GetDebugSpace()->GetKind(), mem::kComplexLink);
    // The region for it is set, but InitializeSpaces leaves this space alone until
    // CreateVolatileSpace is called.
    EXPECT_EQ(mem::GetVolatileSpace(), nullptr);
    EXPECT_EQ(Order::events, (std::vector<std::string>{"distribute in DefaultSpace", "vfx"}));

    ASSERT_NE(mem::GetBlockRecordPool(), nullptr);
    EXPECT_EQ(mem::GetBlockRecordPool()->GetCapacity(), 10u);
    EXPECT_EQ(mem::GetListenerRecordPool()->GetCapacity(), 20u);
    EXPECT_EQ(mem::OwnerOf(mem::GetBlockRecordPool()), def);

    EXPECT_EQ(mem::GetFileBuffer(), fileMemory_.Get());
    EXPECT_EQ(mem::GetFileBufferSize(), 4096u);
    ASSERT_NE(mem::GetGraphicsBuffer(), nullptr);
    EXPECT_EQ(mem::OwnerOf(mem::GetGraphicsBuffer()), def);
    // A block may be larger than the request because sizes are rounded up, so the check is for at
    // least 10000.
    EXPECT_GE(def->GetBlockSize(mem::GetGraphicsBuffer()), 10000u);
    EXPECT_EQ(mem::GetSecondGraphicsBuffer(), nullptr);

    // No regions for the movable spaces: both run over the C runtime heap.
    const std::pair<alt::ISpace*, const char*> movable[] = {{mem::GetManagedSpace(), "ManagedSpace"},
                                                            {mem::GetSoundSpace(), "SoundSpace"}};
    for (auto [space, name] : movable) {
        ASSERT_NE(space, nullptr) << name;
        EXPECT_EQ(space->GetKind(), alt::kSystemHeapSpace);
        EXPECT_STREQ(space->GetName(), name);
    }

    // Tracking is on once the set-up is done.
    void* p = def->Allocate(48, "Kiva.Test.Tracked");
    // Find gives -1 for a tag it has not seen, so a positive result shows that the allocation hook
    // ran.
    EXPECT_GT(mem::TagStatistics::Find("Kiva.Test.Tracked"), 0);
    def->Free(p);

    // Drops what the set-up logged, so the lines counted below come from FinalizeSpaces.
    log.Clear();
    mem::FinalizeSpaces();
    EXPECT_EQ(Order::events.back(), "release in DefaultSpace");
    EXPECT_EQ(mem::GetDefaultSpace(), nullptr);
    EXPECT_EQ(mem::GetDebugSpace(), nullptr);
    EXPECT_EQ(mem::GetBlockRecordPool(), nullptr);
    EXPECT_EQ(mem::GetManagedSpace(), nullptr);
    EXPECT_EQ(mem::GetSoundSpace(), nullptr);
    EXPECT_EQ(mem::GetGraphicsBuffer(), nullptr);
    EXPECT_EQ(mem::CurrentSpace(), mem::GetGlobalSpace());
    // Both reports find nothing: the named space, the buffer and the pools went back first.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], std::make_pair(2, std::string("Kiva Memory Leak\n")));
    EXPECT_EQ(log.Lines()[1], std::make_pair(2, std::string("Kiva Memory Leak\n")));
}

TEST_F(SpacesSetUp, FinalizeReportsLeaksWithDataAddressAndSize) {
    mem::InitializeSpaces();
    void* leaked = mem::GetDefaultSpace()->Allocate(100, "Kiva.Test.Leak");
#if defined(VIREO_SANITIZE_ADDRESS)
    __lsan_ignore_object(leaked);  // left behind on purpose: the space is destroyed around it
#endif
    void* unlabelled = mem::GetDebugSpace()->Allocate(1, mem::AllocTag{});
    memtest::LogCapture log;
    mem::FinalizeSpaces();
    ASSERT_EQ(log.Lines().size(), 4u);
    EXPECT_EQ(log.Lines()[0].second, "Kiva Memory Leak\n");
    // The debug space is reported first. Its 1 byte request shows as the 16 bytes of its block,
    // just as 100 becomes 112 below, and a null label is printed as (null).
    EXPECT_EQ(log.Lines()[1].second, LeakLine(unlabelled, 16, "(null)"));
    EXPECT_EQ(log.Lines()[2].second, "Kiva Memory Leak\n");
    EXPECT_EQ(log.Lines()[3].second, LeakLine(leaked, 112, "Kiva.Test.Leak"));
    for (const auto& l : log.Lines()) EXPECT_EQ(l.first, 2);
}

TEST(LeakReport, LinesShowDataAddressAndDataSizeForBothKinds) {
    for (std::uint32_t kind : {mem::kSystemHeap, mem::kComplexLink}) {
        memtest::AlignedMemory memory(64 << 10);
        mem::Space* space = mem::CreateSpace(kind, 64 << 10, memory.Get(), "Leaky");
        // 40 bytes aligned to 64 are reported as 64 by the system heap and as 48 by the other
        // kind, so the expected lines differ in size as well as in order.
        void* a = space->Allocate(40, mem::MakeTag("Kiva.Test.A", 64));
        // A request for 0 bytes still gives a block of its own, which is listed with size 0 and
        // has to be freed.
        void* b = space->Allocate(0, "Kiva.Test.B");
        void* c = space->Allocate(7, "Kiva.Test.C");
        // Freed before the report, so its line must be missing although it was the newest block.
        space->Free(c);
        memtest::LogCapture log;
        mem::ReportLeaks(space);
        std::vector<std::string> lines;
        for (const auto& l : log.Lines()) lines.push_back(l.second);
        std::vector<std::string> expected{"Kiva Memory Leak\n"};
        if (kind == mem::kSystemHeap) {  // newest first
            expected.push_back(LeakLine(b, 0, "Kiva.Test.B"));
            expected.push_back(LeakLine(a, 64, "Kiva.Test.A"));
        } else {  // address order; the 0-byte block may sit in the aligned block's front piece
            const std::string la = LeakLine(a, 48, "Kiva.Test.A"), lb = LeakLine(b, 0, "Kiva.Test.B");
            expected.push_back(a < b ? la : lb);
            expected.push_back(a < b ? lb : la);
        }
        EXPECT_EQ(lines, expected) << "kind " << kind;
        space->Free(a);
        space->Free(b);
        log.Clear();
        mem::ReportLeaks(space);
        EXPECT_EQ(log.Text(), "Kiva Memory Leak\n");
        mem::DestroySpace(space);
    }
}

TEST(LeakReport, SwitchedOffPrintsNothing) {
    mem::Space* space = mem::CreateSpace(mem::kSystemHeap, 0, nullptr, "Leaky");
    void* p = space->Allocate(10, "Kiva.Test.Leak");
    // The switch is global and also suppresses the heading, so the log stays empty despite the
    // leak. It is turned on again below for this space and for later tests.
    mem::SetLeakReportEnabled(false);
    memtest::LogCapture log;
    mem::ReportLeaks(space);
    EXPECT_TRUE(log.Lines().empty());
    mem::SetLeakReportEnabled(true);
    mem::ReportLeaks(space);
    EXPECT_EQ(log.Lines().size(), 2u);
    space->Free(p);
}

TEST_F(SpacesWithoutRegions, DefaultSpaceIsASystemHeapWithoutBudget) {
    // A pool size of 0 means that no pool is made, and its getter returns null.
    mem::SetFixedPoolSizes(0, 0);
    mem::InitializeSpaces();
    mem::Space* def = mem::GetDefaultSpace();
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetKind(), mem::kSystemHeap);
    EXPECT_EQ(def->GetDataSize(), 0u);
    EXPECT_EQ(mem::OwnerOf(def), mem::GetGlobalSpace());
    EXPECT_EQ(mem::GetBlockRecordPool(), nullptr);
    EXPECT_EQ(mem::GetManagedSpace()->GetKind(), alt::kSystemHeapSpace);
    EXPECT_EQ(mem::GetSoundSpace()->GetKind(), alt::kSystemHeapSpace);
    EXPECT_EQ(mem::GetGraphicsBuffer(), nullptr);
    memtest::LogCapture quiet;
    mem::FinalizeSpaces();
}

TEST_F(SpacesWithSizeOnly, DefaultSpaceMemoryComesFromGlobalSpace) {
    // A size with null memory makes the default space allocate its whole region, header included,
    // from the global space that is current at that moment.
    mem::SetDefaultSpaceRegion(1 << 20, nullptr);
    mem::SetFixedPoolSizes(0, 0);
    mem::InitializeSpaces();
    mem::Space* def = mem::GetDefaultSpace();
    EXPECT_EQ(def->GetKind(), kExpectedDefaultKind);
    EXPECT_EQ(mem::OwnerOf(def), mem::GetGlobalSpace());
    EXPECT_EQ(def->GetDataSize(), (1u << 20) - def->GetHeaderSize());
    memtest::LogCapture quiet;
    mem::FinalizeSpaces();
}

TEST_F(SpacesSetUp, DefaultPoolSizesAreTheProgramFigures) {
    mem::SetFixedPoolSizes(mem::kDefaultBlockRecordPoolSize, mem::kDefaultListenerRecordPoolSize);
    mem::InitializeSpaces();
    // Capacity is the byte size divided by the record size, rounded down. The two pools take
    // 2359296 + 393216 = 2752512 bytes, which fit into the 4194304 of the default space beside the
    // graphics buffer.
    EXPECT_EQ(mem::GetBlockRecordPool()->GetCapacity(), 0x240000u / mem::kBlockRecordSize);
    EXPECT_EQ(mem::GetListenerRecordPool()->GetCapacity(), 0x60000u / mem::kListenerRecordSize);
    memtest::LogCapture quiet;
    mem::FinalizeSpaces();
}

#if defined(VIREO_SANITIZE_ADDRESS)
TEST_F(SpacesSetUp, AddressSanitizerSeesOverflowOfDefaultSpaceBlock) {
    mem::InitializeSpaces();
    auto* p = static_cast<volatile char*>(mem::GetDefaultSpace()->Allocate(64, "Kiva.Test.Overflow"));
    EXPECT_EQ(mem::OwnerOf(const_cast<char*>(p)), mem::GetDefaultSpace());
    // The block's trailer belongs to the same heap allocation, so the write has to land beyond it
    // to be reported. Volatile keeps the compiler from dropping the write, and the crash happens
    // in a child process, so the block can still be freed here.
    EXPECT_DEATH(p[64 + mem::kSystemHeapBlockTrailerSize + 8] = 1, "heap-buffer-overflow");
    mem::GetDefaultSpace()->Free(const_cast<char*>(p));
}
#endif

TEST_F(SpacesSetUp, NamedSpacesComeFromDefaultSpaceAndGoBackAtFinalize) {
    mem::InitializeSpaces();
    mem::Space* def = mem::GetDefaultSpace();
    const std::uint32_t before = def->GetFreeBytes();
    mem::Space* vfx = mem::CreateNamedSpace(0x8000, "Vireo.Space.Vfx");
    ASSERT_NE(vfx, nullptr);
    EXPECT_STREQ(vfx->GetName(), "Vireo.Space.Vfx");
    EXPECT_EQ(vfx->GetKind(), mem::kComplexLink);
    EXPECT_EQ(mem::OwnerOf(vfx), def);
    EXPECT_STREQ(def->GetBlockLabel(vfx), "Vireo.Space.Vfx");
    void* p = vfx->Allocate(100, "Kiva.Vfx");
    EXPECT_EQ(mem::OwnerOf(p), vfx);
    memtest::LogCapture log;
    // 64 MiB cannot come out of a default space of 4 MiB. The failure must not use up a place
    // either, as the loop below still gets its seven spaces.
    EXPECT_EQ(mem::CreateNamedSpace(64 << 20, "Vireo.Space.Huge"), nullptr);
    if (def->GetKind() == mem::kComplexLink) {
        EXPECT_LT(def->GetFreeBytes(), before);
    }
    // Seven more beside the first make eight, which is the limit, so the next call stops the
    // program.
    for (int i = 1; i < 8; ++i) ASSERT_NE(mem::CreateNamedSpace(0x1000, "Vireo.Space.More"), nullptr);
    EXPECT_DEATH(mem::CreateNamedSpace(0x1000, "Vireo.Space.Ninth"), "named spaces");
    log.Clear();
    // One block in the first named space is still allocated. The log nevertheless holds just two
    // headings, so named spaces are returned whole and their contents are not reported.
    mem::FinalizeSpaces();
    EXPECT_EQ(log.Text(), "Kiva Memory Leak\nKiva Memory Leak\n");
}

TEST_F(SpacesSetUp, VolatileSpaceIsTrackedWhileItExists) {
    mem::InitializeSpaces();
    mem::Space* vol = mem::CreateVolatileSpace();
    ASSERT_NE(vol, nullptr);
    EXPECT_EQ(vol, volatileMemory_.Get());
    EXPECT_STREQ(vol->GetName(), "VolatileSpace");
    EXPECT_EQ(mem::GetVolatileSpace(), vol);
    void* p = vol->Allocate(32, "Kiva.Test.Volatile");
    EXPECT_GT(mem::TagStatistics::Find("Kiva.Test.Volatile"), 0);
    vol->Free(p);
    mem::DestroyVolatileSpace();
    EXPECT_EQ(mem::GetVolatileSpace(), nullptr);
    memtest::LogCapture quiet;
    mem::FinalizeSpaces();
}

TEST_F(SpacesSetUp, MovableSpacesAreSeparateHeapsOverTheirRegionsAndGoBeforeThePools) {
    // These buffers die at the end of the test body, before TearDown, so FinalizeSpaces has to be
    // called in the body while they still exist.
    memtest::AlignedMemory managed(64 << 10), sound(16 << 10);
    mem::SetManagedSpaceRegion(64 << 10, managed.Get());
    mem::SetSoundSpaceRegion(16 << 10, sound.Get());
    mem::InitializeSpaces();
    alt::ISpace* m = mem::GetManagedSpace();
    alt::ISpace* s = mem::GetSoundSpace();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(m->GetKind(), alt::kSeparateHeapSpace);
    EXPECT_STREQ(m->GetName(), "ManagedSpace");
    EXPECT_EQ(m->GetMemory(), managed.Get());
    EXPECT_EQ(m->GetSize(), std::size_t{64 << 10});
    EXPECT_STREQ(s->GetName(), "SoundSpace");
    EXPECT_EQ(s->GetMemory(), sound.Get());
    // The space objects live in DefaultSpace; the records come from the shared pools.
    EXPECT_EQ(mem::OwnerOf(m), mem::GetDefaultSpace());
    // Each of the two movable spaces holds one block record from the start, before any handle is
    // allocated.
    EXPECT_EQ(mem::GetBlockRecordPool()->GetInUse(), 2u);
    alt::IHandle* h = m->AllocateHandle(1000, 128, "Vireo.Debug");
    ASSERT_NE(h, nullptr);
    // The first handle begins right at the start of the region, so the space keeps no header
    // there, unlike the default space.
    EXPECT_EQ(h->GetAddress(), managed.Get());
    m->FreeHandle(h);

    memtest::LogCapture log;
    mem::FinalizeSpaces();
    EXPECT_EQ(mem::GetManagedSpace(), nullptr);
    EXPECT_EQ(mem::GetSoundSpace(), nullptr);
    // Both space objects went back to DefaultSpace before its leak report.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[1].second, "Kiva Memory Leak\n");
}

TEST_F(MovableSpaces, ASizeWithoutMemoryStopsTheProgram) {
    // The default space would fetch missing memory itself, but a movable space with a size must be
    // given its region. InitializeSpaces runs in the death test's child process, so there is
    // nothing to finalise here.
    mem::SetManagedSpaceRegion(4096, nullptr);
    EXPECT_DEATH(mem::InitializeSpaces(), "ManagedSpace needs its region");
}

TEST_F(VolatileSpace, WithoutRegionStopsTheProgram) {
    EXPECT_DEATH(mem::CreateVolatileSpace(), "VolatileSpace needs its region");
}

TEST_F(DefaultSpaceTracking, SwitchesHooksOfDefaultSpace) {
    mem::SetFixedPoolSizes(0, 0);
    mem::InitializeSpaces();
    mem::Space* def = mem::GetDefaultSpace();
    // Switching off removes the hooks from a space already in use. The tag used next must stay
    // unknown, while the one used after switching on again is still found once its block is freed.
    mem::SetDefaultSpaceTracking(false);
    def->Free(def->Allocate(16, "Kiva.Test.Untracked"));
    EXPECT_EQ(mem::TagStatistics::Find("Kiva.Test.Untracked"), -1);
    mem::SetDefaultSpaceTracking(true);
    def->Free(def->Allocate(16, "Kiva.Test.Tracked"));
    EXPECT_GT(mem::TagStatistics::Find("Kiva.Test.Tracked"), 0);
    memtest::LogCapture quiet;
    mem::FinalizeSpaces();
}

}  // namespace
