/*
 * Follows the replaced operator new and delete through three phases: before the memory spaces
 * exist, while they exist, and after they are finalised. Without spaces a block comes from the C
 * runtime and is marked as such; with them it lands in DefaultSpace under a label. Delete has to
 * tell the two apart, because a block may be freed in a later phase than the one it was made in.
 * Tests read the bytes in use right after initializeSpaces and compare later, so that memory
 * charged to the wrong place shows up.
 */
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <gtest/gtest.h>
#include <util/lib_sys/GameHeapService.h>
#include <util/lib_sys/GlobalNew.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "OutsideLibraryNew.h"
#include "SpacesFixture.h"

#if defined(VIREO_SANITIZE_ADDRESS)
#include <sanitizer/lsan_interface.h>
#endif

using namespace vireo;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {

// Made during static initialisation, before any space exists, and freed inside one.
std::string* gEarlyText = new std::string("made before the memory spaces existed, long enough for the heap");
// Like gEarlyText, replaced by the test that frees it, so both point to live runtime blocks
// whichever test runs next.
int* gEarlyArray = new int[64];

// Aligned beyond what plain new promises, so new and delete of this type go through the overloads
// taking std::align_val_t.
struct alignas(64) Wide {
    unsigned char bytes[64];
};

class GlobalNew : public test::SpacesTest {};

}  // namespace

TEST_F(GlobalNew, BeforeTheSpacesNewTakesMarkedRuntimeBlocks) {
    ASSERT_EQ(nullptr, Mem::GetDefaultSpace());
    EXPECT_TRUE(isRuntimeBlock(gEarlyText));
    EXPECT_TRUE(isRuntimeBlock(gEarlyArray));
    auto* p = new int(7);
    EXPECT_TRUE(isRuntimeBlock(p));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(p) % 16);
    delete p;
    auto* wide = new Wide;
    EXPECT_TRUE(isRuntimeBlock(wide));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(wide) % 64);
    delete wide;
    // allocateTagged falls back to the C runtime as well, and plain operator delete takes its
    // block.
    void* tagged = allocateTagged(10, "Test.Tagged");
    EXPECT_TRUE(isRuntimeBlock(tagged));
    ::operator delete(tagged);
}

TEST_F(GlobalNew, InsideTheSpacesNewLandsInDefaultSpaceUnderItsLabel) {
    initializeSpaces();
    Mem::Space* space = Mem::GetDefaultSpace();
    ASSERT_NE(nullptr, space);
    std::size_t inUseAtStart = bytesInUse(space);

    auto* p = new int(7);
    auto* array = new char[100];
    auto* wide = new Wide;
    void* local = operatorNewLocal(24);
    void* tagged = allocateTagged(24, "Test.Tagged");
    void* debug = allocateFromSpace(24, Mem::GetDebugSpace(), "Test.Debug");
    // A null space asks for a C runtime block even though the spaces exist.
    void* runtime = allocateFromSpace(24, nullptr, "Test.Runtime");

    EXPECT_EQ(space, Mem::OwnerOf(p));
    EXPECT_STREQ("Vireo.Global", space->GetBlockLabel(p));
    EXPECT_EQ(space, Mem::OwnerOf(array));
    EXPECT_STREQ("Vireo.Global", space->GetBlockLabel(array));
    EXPECT_EQ(space, Mem::OwnerOf(wide));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(wide) % 64);
    EXPECT_STREQ("Vireo.Local", space->GetBlockLabel(local));
    EXPECT_STREQ("Test.Tagged", space->GetBlockLabel(tagged));
    EXPECT_EQ(Mem::GetDebugSpace(), Mem::OwnerOf(debug));
    EXPECT_TRUE(isRuntimeBlock(runtime));
    EXPECT_GT(bytesInUse(space), inUseAtStart);

    delete p;
    delete[] array;
    delete wide;
    // The one plain operator delete has to find out where each block came from: DefaultSpace, the
    // debug space or the C runtime.
    for (void* block : {local, tagged, debug, runtime}) ::operator delete(block);
    EXPECT_EQ(inUseAtStart, bytesInUse(space));
    finalizeSpaces();
}

TEST_F(GlobalNew, RuntimeBlocksFromBeforeAreFreedInsideTheSpaces) {
    auto* before = new std::vector<int>(1000, 3);
    initializeSpaces();
    Mem::Space* space = Mem::GetDefaultSpace();
    // Read with the early blocks already alive. They are not part of this figure, so freeing them
    // must leave it as it is.
    std::size_t inUseAtStart = bytesInUse(space);
    delete gEarlyText;
    delete[] gEarlyArray;
    delete before;  // its element buffer and the vector itself, both from the C runtime
    EXPECT_EQ(inUseAtStart, bytesInUse(space));
    finalizeSpaces();
    // Made again without spaces, as at start-up, for the cases that run later.
    gEarlyText = new std::string("made before the memory spaces existed, long enough for the heap");
    gEarlyArray = new int[64];
}

TEST_F(GlobalNew, SpaceBlocksOutlivingTheSpacesAreDroppedAndNewGoesBackToTheRuntime) {
    initializeSpaces();
#if defined(VIREO_SANITIZE_ADDRESS)
    // The survivor's blocks are abandoned with the space on purpose: not a leak to report.
    auto* survivor = [] {
        __lsan::ScopedDisabler abandoned;
        return new std::string(200, 's');
    }();
#else
    // 200 characters do not fit inside the string object, so two blocks outlive the space: the
    // object and its text.
    auto* survivor = new std::string(200, 's');
#endif
    auto* freedInside = new int(1);
    delete freedInside;
    finalizeSpaces();
    ASSERT_EQ(nullptr, Mem::GetDefaultSpace());
    delete survivor;  // its memory went with DefaultSpace: nothing to do, and no crash
    auto* after = new int(2);
    EXPECT_TRUE(isRuntimeBlock(after));
    delete after;
}

TEST_F(GlobalNew, DeleteOfNullDoesNothingOnBothPaths) {
    // A delete-expression on null need not call operator delete at all. The direct calls make sure
    // that the sized, aligned and nothrow forms really receive a null. The lambda runs before,
    // inside and after the spaces, as each phase can take a different path.
    auto deleteNulls = [] {
        int* none = nullptr;
        delete none;
        delete[] none;
        Wide* wide = nullptr;
        delete wide;
        ::operator delete (nullptr, std::size_t{16});
        ::operator delete (nullptr, std::align_val_t{64});
        ::operator delete[](nullptr, std::nothrow);
    };
    deleteNulls();
    initializeSpaces();
    std::size_t inUseAtStart = bytesInUse(Mem::GetDefaultSpace());
    deleteNulls();
    EXPECT_EQ(inUseAtStart, bytesInUse(Mem::GetDefaultSpace()));
    finalizeSpaces();
    deleteNulls();
}

TEST_F(GlobalNew, ExhaustedSpaceThrowsFromPlainNewAndGivesNullFromNothrow) {
    initializeSpaces();
    // Twice the region, so the request fails however little is in use.
    const std::size_t tooBig = 2 * kRegionSize;
    // Direct operator calls: a new-expression whose result is unused may be elided.
    EXPECT_EQ(nullptr, ::operator new[](tooBig, std::nothrow));
    EXPECT_EQ(nullptr, ::operator new (tooBig, std::align_val_t{64}, std::nothrow));
    // The delete uses the result, which keeps the call from being dropped, and would free the
    // block if the allocation did succeed.
    EXPECT_THROW(::operator delete[](::operator new[](tooBig)), std::bad_alloc);
    EXPECT_THROW(::operator delete (::operator new (tooBig, std::align_val_t{64}), std::align_val_t{64}),
                 std::bad_alloc);
    // allocateTagged reports failure by returning null, where plain new throws.
    EXPECT_EQ(nullptr, allocateTagged(tooBig, "Test.TooBig"));
    finalizeSpaces();
}

// A library of the system (a Vulkan layer, a driver) allocates for itself, not for the game:
// its blocks neither count against DefaultSpace nor can run it out, and each side's delete
// gives the other's blocks back to where they came from.
TEST_F(GlobalNew, AnOutsideLibrarysNewTakesRuntimeBlocksAndLeavesTheSpacesAlone) {
    initializeSpaces();
    Mem::Space* space = Mem::GetDefaultSpace();
    const std::size_t inUseAtStart = bytesInUse(space);
    char* theirs = test::outsideNew(100);
    EXPECT_TRUE(isRuntimeBlock(theirs));
    EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(theirs) % 16);
    char* more = test::outsideNew(2 * kRegionSize);  // more than the whole space holds
    ASSERT_NE(nullptr, more);
    EXPECT_TRUE(isRuntimeBlock(more));
    // Touches the last byte to show that the block really has its full length.
    more[2 * kRegionSize - 1] = 1;
    EXPECT_EQ(inUseAtStart, bytesInUse(space));
    auto* ours = new char[100];
    EXPECT_EQ(space, Mem::OwnerOf(ours));
    EXPECT_GT(bytesInUse(space), inUseAtStart);
    // The outside library frees a block of ours: the bytes in use must drop to the starting
    // figure, so it went back to DefaultSpace. The deletes below cover the runtime blocks.
    test::outsideDelete(ours);
    EXPECT_EQ(inUseAtStart, bytesInUse(space));
    delete[] theirs;
    test::outsideDelete(more);
    finalizeSpaces();
}

TEST_F(GlobalNew, LockObjectsStayOutOfTheSpaces) {
    initializeSpaces();
    Mem::Space* space = Mem::GetDefaultSpace();
    std::size_t inUseAtStart = bytesInUse(space);
    ThreadUtil::MutexEx* lock = ThreadUtil::allocLockRecord(sizeof(ThreadUtil::MutexEx));
    // The record is only raw memory from allocLockRecord; prepare and then create turn it into a
    // lock.
    ThreadUtil::MutexEx::prepare(lock);
    ThreadUtil::MutexEx::create(lock);
    std::uint64_t semaphore = ThreadUtil::createSemaphore(0, 4);
    EXPECT_EQ(inUseAtStart, bytesInUse(space));
    finalizeSpaces();
    // Had the lock's memory come from DefaultSpace, it would be gone by now and destroy would
    // touch freed memory.
    ThreadUtil::MutexEx::destroy(lock);  // closed after the spaces are gone
    ThreadUtil::closeHandle(semaphore);
}

TEST_F(GlobalNew, SoundObjectChunksComeFromDefaultSpace) {
    initializeSpaces();
    Mem::Space* space = Mem::GetDefaultSpace();
    std::size_t inUseAtStart = bytesInUse(space);
    alignas(16) static unsigned char debug[1024], sound[1024];
    setDebugHeap(LockedHeap::create(debug, sizeof debug, 1, false));
    setSoundHeap(LockedHeap::create(sound, sizeof sound, 2, false));
    GameHeapService* service = getGameHeapService();
    // The service object itself is made with plain new, hence the global label rather than the one
    // for sound chunks.
    EXPECT_EQ(space, Mem::OwnerOf(service));
    EXPECT_STREQ("Vireo.Global", space->GetBlockLabel(service));
    void* object = service->allocateSoundObject(100);
    // Each pool's first chunk is one "Vireo.Sound.SObj" block of DefaultSpace, and the
    // sound object lies inside one of them.
    int chunks = 0;
    bool inChunk = false;
    Mem::BlockIterator it(space);
    // Get fills in the info for the current block and Next moves on; the walk ends as soon as
    // either fails.
    for (bool more = it.Get(); more; more = it.Next() && it.Get()) {
        const Mem::BlockInfo& info = it.Info();
        if (!info.used || !info.label || std::strcmp(info.label, "Vireo.Sound.SObj") != 0) continue;
        ++chunks;
        auto at = reinterpret_cast<std::uintptr_t>(object);
        // The data range excludes its end: an object starting at dataAddress + dataSize would
        // belong to whatever follows.
        if (at >= info.dataAddress && at < info.dataAddress + info.dataSize) inChunk = true;
    }
    EXPECT_EQ(SoundObjectPools::kPoolCount, chunks);
    EXPECT_TRUE(inChunk);
    service->freeSoundObject(object, 100);
    // The pools must return their chunks while DefaultSpace still exists, so the service is
    // destroyed before the spaces are finalised.
    destroyGameHeapService(nullptr);
    EXPECT_EQ(inUseAtStart, bytesInUse(space));
    finalizeSpaces();
}

TEST(GlobalNewDeathTest, LocalNewWithoutDefaultSpaceStopsTheProgram) {
    // Plain new falls back to the C runtime when there are no spaces; operatorNewLocal has no such
    // fallback and ends the program.
    EXPECT_DEATH(operatorNewLocal(16), "DefaultSpace does not exist");
}
