/*
 * Checks the loader's file memory allocators: which requests succeed, which give null, how often
 * the memory space is asked, and that released blocks leave nothing live. The fixture installs the
 * pause probe and turns on the debug log switch before each test, and undoes both afterwards. The
 * resource allocator's answer depends on the calling thread: on the main thread a full space is
 * asked once, while a thread started by onGameThread keeps retrying. Those retries run against a
 * manual clock, so seconds of waiting cost the test almost no real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <app/common/loader/LoaderFileMemoryAllocators.h>
#include <plat/os/Clock.h>
#include <plat/os/Process.h>
#include <plat/os/Thread.h>
#include <util/lib_sys/AppThread.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>
#include <util/lib_sys/ThreadUtil.h>

#include "FakeMovableSpace.h"

using namespace vireo::loader;
using vireo::loader::test::FakeMovableSpace;

namespace {

// The search moves on by one character after a hit, so overlapping hits count too: "aa" in "aaa"
// gives 2.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

bool gPaused = false;
bool pausedProbe() {
    return gPaused;
}

// Runs fn on a game thread (not the main thread) and waits for it without touching the
// manual clock (its sleeps would advance it).
template <class F>
void onGameThread(F fn) {
    // The thread entry below captures nothing, so fn reaches it through these statics. They exist
    // once per type F, so two calls with the same F must not overlap.
    static F* current;
    static std::atomic<bool> done;
    // Both are set before the thread starts; a stale true in done would end the wait before fn has
    // run.
    current = &fn;
    done = false;
    vireo::AppThread thread;
    thread.start(
        [](std::uint32_t, std::uint32_t) {
            (*current)();
            // Set last, because the caller waits on it: fn and the locals it captures live on the
            // caller's stack and must outlast the call.
            done = true;
        },
        0x8000, 0, nullptr, "LoaderTest", false, 0);
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.release();
}

class LoaderAllocators : public ::testing::Test {
protected:
    void SetUp() override {
        vireo::ThreadUtil::initialize();
        vireo::initDebugLog();
        gPaused = false;
        LoaderFileMemoryAllocatorResource::setPauseProbe(&pausedProbe);
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    }
    void TearDown() override {
        vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
        LoaderFileMemoryAllocatorResource::setPauseProbe(nullptr);
    }
};

}  // namespace

TEST_F(LoaderAllocators, LabelledAllocatorsGiveAFailedReadsBlockBack) {
    DatasheetAllocator sheets;
    TextResourceAllocator texts;
    for (LabelledFileMemoryAllocator* a : {static_cast<LabelledFileMemoryAllocator*>(&sheets),
                                           static_cast<LabelledFileMemoryAllocator*>(&texts)}) {
        void* p = a->allocate(100);
        ASSERT_NE(nullptr, p);
        a->release(p);  // AddressSanitizer sees a leak if this does nothing
    }
    EXPECT_STREQ("Vireo.Kvq", sheets.label());
    EXPECT_STREQ("Vireo.Text", texts.label());
    LoaderFileMemoryAllocatorNoneResource none;
    EXPECT_EQ(nullptr, none.allocate(16));
}

TEST_F(LoaderAllocators, AiDataPresetTooSmallIsReportedAndRefused) {
    alignas(16) unsigned char preset[64];
    AiDataAllocator ai;
    ai.setPreset(preset, sizeof preset);
    // 64 of 64 bytes is an exact fit and returns the preset itself; the 65 bytes asked below are
    // refused with one report, not served from elsewhere.
    EXPECT_EQ(preset, ai.allocate(64));
    ai.release(preset);  // the preset buffer is never freed
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(nullptr, ai.allocate(65));
    EXPECT_EQ(1u, count(capture.Text(), "AreaTalk Over"));
    // Without a preset and without spaces: the main space.
    AiDataAllocator plain;
    plain.setMode(1);
    void* p = plain.allocate(32);
    ASSERT_NE(nullptr, p);
    plain.release(p);
}

TEST_F(LoaderAllocators, ResourceAllocatorOnTheMainThreadAnswersAtOnce) {
    FakeMovableSpace space(1 << 20);
    space.full = true;
    LoaderFileMemoryAllocatorResource allocator(&space, "Vireo.Resource.Lay");
    EXPECT_EQ(nullptr, allocator.allocate(1000));
    EXPECT_EQ(1, space.attempts);
    space.full = false;
    void* p = allocator.allocate(1000);
    ASSERT_NE(nullptr, p);
    // allocate takes only a size; the 128-byte alignment is added by the allocator.
    EXPECT_EQ(128u, space.lastAlignment);
    EXPECT_EQ(p, allocator.handle()->GetAddress());
    allocator.release(p);
    EXPECT_EQ(0u, space.liveCount());
}

TEST_F(LoaderAllocators, ResourceAllocatorRequestLargerThanTheSpaceFailsAtOnce) {
    FakeMovableSpace space(4096);
    LoaderFileMemoryAllocatorResource allocator(&space, "Vireo.Resource.Event");
    // Starts non-null, so a null afterwards proves that allocate ran and returned it.
    void* result = reinterpret_cast<void*>(1);
    onGameThread([&] { result = allocator.allocate(4097); });
    EXPECT_EQ(nullptr, result);
    // Zero attempts: 4,097 bytes can never fit in 4,096, so the size is checked before the space
    // is asked and no retry starts.
    EXPECT_EQ(0, space.attempts);
}

TEST_F(LoaderAllocators, ResourceAllocatorOffTheMainThreadRetriesAndReportsFromTwoSeconds) {
    struct Case {
        bool paused;
        std::size_t reports;
    };
    for (const Case c : {Case{false, 11}, Case{true, 0}}) {
        SCOPED_TRACE(c.paused);
        // Must exist before fullUntilMs is computed, so that the 3,000 ms deadline is in manual
        // time.
        plat::os::testing::ManualClock clock;
        FakeMovableSpace space(1 << 20);
        space.fullUntilMs = plat::os::milliseconds() + 3000;
        gPaused = c.paused;
        LoaderFileMemoryAllocatorResource allocator(&space, "Vireo.Resource.Effect");
        plat::os::testing::DebugOutputCapture capture;
        void* p = nullptr;
        onGameThread([&] { p = allocator.allocate(512); });
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(31, space.attempts);  // at 0, then every 100 ms up to 3,000
        // Eleven is one report per 100 ms step from 2,000 through 3,000: (3,000 - 2,000) / 100 +
        // 1. While paused, the 31 attempts stay the same and just the reports drop out.
        EXPECT_EQ(c.reports, count(capture.Text(), "リそース空間のメモリ確保に失敗しました 512 byte"));
        allocator.release(p);
    }
}

TEST_F(LoaderAllocators, ResourceAllocatorNoWaitAndOnceAskOnce) {
    FakeMovableSpace space(1 << 20);
    space.full = true;
    LoaderFileMemoryAllocatorResource noWait(&space, "a");
    noWait.setNoWait(true);
    LoaderFileMemoryAllocatorResource once(&space, "b");
    once.setOnce(true);
    void* a = reinterpret_cast<void*>(1);
    void* b = reinterpret_cast<void*>(1);
    onGameThread([&] {
        a = noWait.allocate(10);
        b = once.allocate(10);
    });
    EXPECT_EQ(nullptr, a);
    EXPECT_EQ(nullptr, b);
    // One attempt from each allocator, added up in the space they share.
    EXPECT_EQ(2, space.attempts);
}

TEST_F(LoaderAllocators, GuiAllocatorListsBlocksAndReleasesByAddress) {
    FakeMovableSpace space(1 << 20);
    {
        LoaderFileMemoryAllocatorGuiResource gui(&space);
        void* a = gui.allocate(300);
        void* b = gui.allocate(200);
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(2, gui.listedCount());
        EXPECT_STREQ("Vireo.Resource.GUI", gui.findHandle(b)->GetLabel());
        // An address that is not in the list is ignored, and the two listed blocks stay.
        int foreign = 0;
        gui.release(&foreign);
        EXPECT_EQ(2, gui.listedCount());
        gui.release(a);
        EXPECT_EQ(nullptr, gui.findHandle(a));
        EXPECT_EQ(1u, space.liveCount());
        gui.release(b);
    }
    // Read after the inner scope, so the allocator's destructor has run as well.
    EXPECT_EQ(0u, space.liveCount());
}
