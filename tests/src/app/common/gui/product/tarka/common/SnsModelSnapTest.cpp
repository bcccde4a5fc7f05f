// The model snap over a started GUI with no main menu (its own viewer) and a backup job held
// by the test: its states from the open to the end, the backup announced only once the job is
// done, nothing captured when the menu leaves before it starts, and a restart or destruction
// during the load that stops the job and joins its thread before going on. Then the game's own
// job over a capture double, a GUI resource loader as the package registry, a main queue the
// test thread runs and the stand-in device: the capture's pixels become the texture "#backup".
// Every wait is bounded (20 s; the held capture gives up after 60 s).
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <app/common/gui/load/GuiLoadManager.h>
#include <app/common/gui/render/GuiTextureManager.h>
#include <app/common/gui/product/tarka/common/SnsRequestScreens.h>
#include <app/common/loader/GuiResourceLoader.h>
#include <app/common/loader/LoaderBase.h>
#include <app/common/loader/MemoryPackage.h>
#include <app/common/sns/PhotoJobs.h>
#include <plat/gpu/Gpu.h>
#include <util/lib_sys/DelegateQueue.h>
#include <util/lib_sys/ThreadUtil.h>
#include <app/common/gui/product/common/GuiModelViewer.h>
#include <app/common/gui/product/tarka/common/IGuiSnapshotBackupListener.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/tarka/common/SnsModelSnap.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../../../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace sns_model_snap_test {

using tarka::common::SnsModelSnap;
using tarka::common::SnsPictureSources;
using tarka::common::setSnsPictureSources;

// The job's gate: it ends when opened, or when its task cancels it.
std::atomic<bool> gOpen{false};
// Set by heldJob itself, not by the snap: kLoadingBackup can be reached before the job's thread
// gets into the job, so tests that need a running job wait for this flag as well as for the state.
std::atomic<bool> gRunning{false};
std::atomic<bool> gSawStop{false};
// The last thing heldJob writes. Once it is true the job no longer touches these globals, so a
// test may reset them for a second run.
std::atomic<bool> gEnded{false};
// A plain string with no lock of its own. The job writes it before it sets gRunning, and the test
// reads it only once the snap is idle and the job over.
std::string gThreadName;

// The job is installed as a bare function pointer with nothing to carry a context, which is why it
// talks to the tests through globals. It polls about every millisecond and leaves on an opened
// gate, on a cancel, or by itself after two seconds; only the cancel sets gSawStop.
sns::SnapshotPicture* heldJob(sns::SnapshotJob& job) {
    char name[32] = {};
    if (plat::os::threadName(plat::os::currentThreadId(), name, sizeof name)) gThreadName = name;
    gRunning = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!gOpen && std::chrono::steady_clock::now() < deadline) {
        if (job.isCancelled()) {
            gSawStop = true;
            break;
        }
        plat::os::sleepMilliseconds(1);
    }
    // Still inside the job: a task that did not wait would be gone by now.
    plat::os::sleepMilliseconds(20);
    gEnded = true;
    // No picture is handed back, yet the snap still treats the load as done: the announcement test
    // expects "ready #backup" after this null.
    return nullptr;
}

// Keeps both notifications in one list, so that a test compares their order and number together; a
// second "released" or an early "ready" shows up as a different vector. The snap holds a pointer
// to it, so each test destroys its snap before the fixture goes.
struct Journal : IGuiSnapshotBackupListener {
    void onBackupReady(const char* name) override { calls.push_back(std::string("ready ") + name); }
    void onBackupReleased() override { calls.push_back("released"); }
    std::vector<std::string> calls;
};

class SnsModelSnapTest : public GuiScreenTest {
protected:
    void SetUp() override {
        GuiScreenTest::SetUp();
        GuiLoadManager::createInstance();
        // The gate and flags are globals that outlive a fixture, so what the previous test left
        // must be cleared before a job can start. A gate left open would let the next held job end
        // at once.
        gOpen = false;
        gRunning = false;
        gSawStop = false;
        gEnded = false;
        gThreadName.clear();
        SnsModelSnap::setBackupJob(&heldJob);
    }
    void TearDown() override {
        // Opened first, so that a job still held, for instance after a failed ASSERT left the test
        // early, can end instead of waiting out its time while the GUI is taken down.
        gOpen = true;
        SnsModelSnap::setBackupJob(nullptr);
        frame();
        GuiScreenTest::TearDown();
        // Not the mirror of SetUp: the load manager was created after the base fixture was set up,
        // and it also outlives the base's teardown.
        GuiLoadManager::destroyInstance();
    }
    SnsModelSnap* openSnap() {
        auto* snap = new SnsModelSnap(0);
        // Given before open, so the journal is already in place for whatever the snap reports from
        // its first step on.
        snap->setSnapshotListener(&journal);
        snap->open(true, false);
        return snap;
    }
    // Frames (each with its draw of layer 0) until the snap is in state, at most 20 s.
    bool runUntil(SnsModelSnap* snap, std::int32_t state) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The state is looked at before each pass. A snap already in the wanted state gets no
        // frame at all, and a state entered and left within one pass is not seen, so wait only for
        // states in which the snap stays. On a timeout the result is false and the caller's ASSERT
        // ends the test.
        while (snap->snapState() != state && std::chrono::steady_clock::now() < deadline) {
            frame();
            snap->draw(0);
            plat::os::sleepMilliseconds(1);
        }
        return snap->snapState() == state;
    }
    Journal journal;
};

TEST_F(SnsModelSnapTest, WithoutAMainMenuItOpensItsOwnViewerWithTheSnapsCamera) {
    auto* snap = new SnsModelSnap(4);
    EXPECT_EQ(snap->getName(), FixedName::fromText("#SnsModelSnap"));
    EXPECT_EQ(snap->viewer(), nullptr);
    EXPECT_TRUE(snap->stateByte() == GuiProduct::kClosing || snap->stateByte() == GuiProduct::kClosed);
    // The mask looks at three bits: 0x100 and 0x80 must be set and 0x20 must be clear, which gives
    // 0x180. The other bits are left open.
    EXPECT_EQ(snap->flags() & 0x1A0u, 0x180u) << "keeps running and its draw order, never the focus";
    snap->open(true, false);
    ASSERT_NE(snap->viewer(), nullptr);
    EXPECT_TRUE(snap->ownsViewer());
    EXPECT_TRUE(snap->viewer()->isShown());
    EXPECT_EQ(snap->viewer()->getCameraControl()->mode, GuiModelCameraControl::kNoInput);
    // Masked with the same constant, so each of the snap's camera bits must be set while further
    // bits in the viewer's flags do no harm.
    EXPECT_EQ(snap->viewer()->getCameraControl()->flags & SnsModelSnap::kCameraFlags, SnsModelSnap::kCameraFlags);
    manager->destroyProduct(snap->getId(), true);
}

// Walks the whole life of a snap: load held, gate opened, idle, closed, finished. The journal is
// compared at each stage, so "ready" must come after the gate and "released" after the close, once
// each.
TEST_F(SnsModelSnapTest, TheBackupIsAnnouncedOnlyOnceTheJobIsDoneThenTheCaptureRunsToItsEnd) {
    SnsModelSnap* snap = openSnap();
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kLoadingBackup));
    ASSERT_TRUE(snap->hasSnapshotTask());
    for (int i = 0; i < 10; ++i) {
        frame();
        snap->draw(0);
    }
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kLoadingBackup) << "the job still runs";
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(snap->backupPicture(), nullptr);
    gOpen = true;
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kIdle));
    EXPECT_EQ(gThreadName, "KivaThread");
    ASSERT_EQ(journal.calls, std::vector<std::string>{"ready #backup"});
    EXPECT_FALSE(snap->hasSnapshotTask()) << "destroyed once done";
    ASSERT_NE(snap->backupPicture(), nullptr);
    EXPECT_EQ(snap->backupPicture()->argument, SnsModelSnap::kBackupPicture);
    EXPECT_EQ(snap->backupPicture()->state, kLoadLoaded) << "a picture made at run time";

    // Closing is not immediate: the snap needs more frames to reach kFinished, and only then is
    // the journal expected to hold "released".
    snap->close(false);
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kFinished));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"ready #backup", "released"}));
    manager->destroyProduct(snap->getId(), true);
}

TEST_F(SnsModelSnapTest, LeavingBeforeTheSnapStartedCapturesNothingAndTellsNobody) {
    auto* snap = new SnsModelSnap(0);
    snap->setSnapshotListener(&journal);
    snap->open(false, false);
    // Called before any frame has run, so the snap has not started. It must be finished at once,
    // without waiting for a frame, and the thirty frames after the close show that nothing wakes
    // it again.
    snap->onMenuStopping();
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kFinished);
    snap->close(false);
    for (int i = 0; i < 30; ++i) {
        frame();
        snap->draw(0);
    }
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kFinished);
    EXPECT_FALSE(snap->hasSnapshotTask());
    EXPECT_EQ(snap->backupPicture(), nullptr);
    EXPECT_FALSE(gRunning) << "no job ran";
    EXPECT_TRUE(journal.calls.empty());
    manager->destroyProduct(snap->getId(), true);
}

TEST_F(SnsModelSnapTest, ARestartDuringTheLoadStopsTheJobAndJoinsItsThreadFirst) {
    SnsModelSnap* snap = openSnap();
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kLoadingBackup));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gRunning && std::chrono::steady_clock::now() < deadline) plat::os::sleepMilliseconds(1);
    ASSERT_TRUE(gRunning);
    // The gate is still shut here, so the job can end early only through the cancel. restart has
    // to block until the thread is gone: the flags are checked right after it returns, while a job
    // left behind would still be in its last 20 ms sleep with gEnded false.
    snap->restart();
    EXPECT_TRUE(gSawStop) << "the job was asked to stop";
    EXPECT_TRUE(gEnded) << "and had ended before the restart went on";
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kWaitActive);
    EXPECT_FALSE(snap->hasSnapshotTask());
    // "released" comes without a "ready" before it: a load that is broken off still tells the
    // listener to let go.
    EXPECT_EQ(journal.calls, std::vector<std::string>{"released"});

    // It begins again, and a destruction during that load joins as well.
    gRunning = false;
    // These resets cannot race with the first job, whose gEnded was checked above. Without them
    // the checks after the destruction would pass on the first run's values.
    gSawStop = false;
    gEnded = false;
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kLoadingBackup));
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gRunning && std::chrono::steady_clock::now() < again) plat::os::sleepMilliseconds(1);
    ASSERT_TRUE(gRunning);
    manager->destroyProduct(snap->getId(), true);
    EXPECT_TRUE(gSawStop);
    EXPECT_TRUE(gEnded);
}

TEST_F(SnsModelSnapTest, TheSceneEnvironmentIsTakenOnceAndGivenBack) {
    SnsModelSnap* snap = openSnap();
    EXPECT_FALSE(snap->usesSceneEnvironment());
    snap->useSceneEnvironment();
    EXPECT_TRUE(snap->usesSceneEnvironment());
    // A second take must not stack. If the calls were counted, the single useGuiEnvironment below
    // would leave the scene's environment in use and the check after it would fail.
    snap->useSceneEnvironment();
    EXPECT_TRUE(snap->usesSceneEnvironment());
    snap->useGuiEnvironment();
    EXPECT_FALSE(snap->usesSceneEnvironment());
    snap->useSceneEnvironment();
    manager->destroyProduct(snap->getId(), true);  // gives the GUI's back on its way
}


// ---- the game's job ----

namespace RI = ::Varn::Kiva::Engine::Dw::RenderInterface;
namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

constexpr std::int32_t kBlock = 51200;
// Exactly 72 blocks of 51200 bytes (3686400 in all), so the last block is a full one and the
// double never has to hand out a shorter piece. One row is 5120 bytes, so a block covers ten rows.
constexpr std::int32_t kPicture = 1280 * 720 * 4;

// 251 divides neither the block nor the row size, so the pattern starts differently in each: block
// 1 begins with 247 and row 1 with 100, where block 0 and row 0 begin with 0. A block or row put
// in its neighbour's place is therefore noticed.
std::uint8_t patternAt(std::int32_t offset) { return std::uint8_t(offset % 251); }

// The screen capture as blocks of the pattern; it runs dry after `blocks` blocks, and with
// `hold` it waits in its first block until stopped (at most 60 s).
// The blocks the last capture had read when the job deleted it (-1 before).
std::atomic<std::int32_t> gBlocksRead{-1};

struct CaptureDouble final : sns::PhotoPictureReader {
    ~CaptureDouble() override { gBlocksRead = index; }
    // Fills the one buffer again on each call, so a returned pointer holds its block only until
    // the next call. Null with size 0 means the end, whether through a stop, a complete picture or
    // the `blocks` limit.
    const std::uint8_t* nextBlock(std::int32_t* size) override {
        if (hold) {
            std::unique_lock<std::mutex> lock(mutex);
            waiting = true;
            // The predicate makes the wait immune to spurious wake-ups and lets an abort that came
            // before the wait end it at once. The timeout only keeps a broken stop from hanging
            // the whole run.
            changed.wait_for(lock, std::chrono::seconds(60), [this] { return aborted; });
        }
        if (aborted || index * kBlock >= kPicture || index >= blocks) {
            *size = 0;
            return nullptr;
        }
        for (std::int32_t i = 0; i < kBlock; ++i) block[i] = patternAt(index * kBlock + i);
        *size = kBlock;
        return block.data();
    }
    // Returns whether more follows: stepping from 70 to 71 gives true, stepping to 72 gives false
    // because 72 blocks fill the picture. The index still counts that last step, so a full read
    // leaves 72 for gBlocksRead.
    bool advance() override { return ++index * kBlock < kPicture; }
    // Called from another thread than the one waiting in nextBlock. The flag is set under the
    // mutex so the waiter cannot miss it between testing the predicate and going to sleep, and it
    // stays set, so later blocks are refused too.
    void abort() override {
        std::lock_guard<std::mutex> lock(mutex);
        aborted = true;
        changed.notify_all();
    }
    std::vector<std::uint8_t> block = std::vector<std::uint8_t>(kBlock);
    std::int32_t index = 0;
    std::int32_t blocks = 1 << 20;
    bool hold = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool aborted = false;
    bool waiting = false;
};

std::int32_t gBlocks = 0;
bool gHold = false;
// The job owns and deletes the capture, and this pointer is not cleared then. Follow it only while
// the capture is known to be alive, as when it is held in its wait; otherwise compare it with null
// and no more.
std::atomic<CaptureDouble*> gCapture{nullptr};

// Reads gBlocks and gHold at the moment the job asks for its capture, so a test must set them
// before it opens the snap.
sns::PhotoPictureReader* makeCapture() {
    auto* capture = new CaptureDouble();
    capture->blocks = gBlocks;
    capture->hold = gHold;
    gCapture = capture;
    return capture;
}

class SnsModelSnapGameJobTest : public SnsModelSnapTest {
protected:
    void SetUp() override {
        SnsModelSnapTest::SetUp();
        ThreadUtil::initialize();
        // Takes out the held job that the base SetUp has just installed, so the game's own job
        // runs in these tests and gOpen has no part in them.
        SnsModelSnap::setBackupJob(nullptr);
        RI::Initialize();
        RI::CreateDevice(0, 0);
        GuiTextureManager::createInstance();
        space_ = Alt::createSystemHeapSpace("TestPictureHeap");
        Alt::SetResourceSeparateHeap(space_);
        registry_ = new loader::GuiResourceLoader(space_);
        loader::setPackageRegistry(registry_);
        // As the game's notifier: the textures of the package, levels from its image bank.
        loader::setGuiNotifier({[](const loader::GuiLoadNotice& n) {
                                    // The image bank stays locked only for the length of the
                                    // create call. Without a stream the call gets a null bank of
                                    // size 0.
                                    const void* bank = n.stream ? n.stream->Lock() : nullptr;
                                    api::createGuiTextures(n.name.c_str(), static_cast<std::uint8_t*>(n.data),
                                                           n.dataSize, n.stream, bank,
                                                           n.stream ? n.stream->GetSize() : 0);
                                    if (n.stream) n.stream->Unlock();
                                },
                                [](const FixedName& n) { api::destroyGuiTextures(n.c_str()); }});
        queue_ = new DelegateQueue(nullptr, 1 << 16);
        loader::setLoaderMainQueue(queue_);
        // Far above the 72 blocks of a picture, so by default the size of the picture ends the
        // capture and not this limit.
        gBlocks = 1 << 20;
        gHold = false;
        gCapture = nullptr;
        gBlocksRead = -1;
        SnsPictureSources sources;
        sources.fromScreenCapture = &makeCapture;
        setSnsPictureSources(sources);
    }
    void TearDown() override {
        // The snap is gone by now (each test destroys it): the picture and its records go
        // before the GUI heap is checked.
        setSnsPictureSources({});
        // Each global pointer is cleared before its object is deleted, here and for the registry,
        // so nothing can reach a deleted object through it.
        loader::setLoaderMainQueue(nullptr);
        delete queue_;
        loader::setPackageRegistry(nullptr);
        delete registry_;
        loader::setGuiNotifier({});
        GuiTextureManager::destroyInstance();
        SnsModelSnapTest::TearDown();
        // The separate heap is unset before its space is destroyed, and both come after the
        // registry built on that space is gone.
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(space_);
        RI::Finalize();
    }
    // As runUntil, the main queue run every frame.
    bool runWithQueueUntil(SnsModelSnap* snap, std::int32_t state) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (snap->snapState() != state && std::chrono::steady_clock::now() < deadline) {
            // The test thread is the only one that runs this queue. Waiting with the plain
            // runUntil would leave the work posted there undone, the making of the texture
            // included.
            queue_->run();
            frame();
            snap->draw(0);
            plat::os::sleepMilliseconds(1);
        }
        return snap->snapState() == state;
    }
    GuiTextureManager::TextureInfo* backup() { return GuiTextureManager::getInstance()->getTexture("#backup"); }

    Alt::ISpace* space_ = nullptr;
    loader::GuiResourceLoader* registry_ = nullptr;
    DelegateQueue* queue_ = nullptr;
};

TEST_F(SnsModelSnapGameJobTest, TheCapturesPixelsBecomeTheBackupTextureBeforeItIsAnnounced) {
    SnsModelSnap* snap = openSnap();
    ASSERT_TRUE(runWithQueueUntil(snap, SnsModelSnap::kIdle));
    ASSERT_EQ(journal.calls, std::vector<std::string>{"ready #backup"});
    GuiTextureManager::TextureInfo* info = backup();
    ASSERT_NE(info, nullptr) << "made on the main queue before the loader was done";
    RI::Texture* texture = info->drawTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 1280u);
    EXPECT_EQ(texture->height, 720u);
    plat::gpu::LockedRect locked{};
    ASSERT_EQ(texture->texture->LockRect(0, &locked, nullptr, 0), plat::gpu::Result::Ok);
    for (std::int32_t row : {0, 1, 359, 719}) {
        // Rows are found through the pitch, which may be larger than the 5120 bytes of pixels. The
        // rows are the first two, one at the middle and the last, so a wrong pitch shows from row
        // 1 on.
        const auto* bits = static_cast<const std::uint8_t*>(locked.bits) + std::size_t(row) * locked.pitch;
        // A step of 97 leaves 1 when divided by 4, so the 53 samples of a row pass through all
        // four bytes of a pixel in turn.
        for (std::int32_t x = 0; x < 1280 * 4; x += 97)
            ASSERT_EQ(bits[x], patternAt(row * 1280 * 4 + x)) << "row " << row << " byte " << x;
    }
    texture->texture->UnlockRect(0);
    EXPECT_NE(registry_->findEntry(FixedName::fromText("fb998"), 0), nullptr);
    ASSERT_NE(gCapture.load(), nullptr);
    // The job deletes its capture as it ends, maybe after the announcement: its count then.
    const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (gBlocksRead.load() < 0 && std::chrono::steady_clock::now() < ending) plat::os::sleepMilliseconds(1);
    EXPECT_EQ(gBlocksRead.load(), kPicture / kBlock) << "every block read";
    manager->destroyProduct(snap->getId(), true);
}

TEST_F(SnsModelSnapGameJobTest, ACaptureThatRunsDryStillRegistersThePictureWithoutPixels) {
    // Ten blocks are 512000 bytes, the first 100 of 720 rows. The snap must still become idle and
    // announce the backup, but with a failed texture instead of a partly filled one.
    gBlocks = 10;
    SnsModelSnap* snap = openSnap();
    ASSERT_TRUE(runWithQueueUntil(snap, SnsModelSnap::kIdle));
    EXPECT_EQ(journal.calls, std::vector<std::string>{"ready #backup"});
    GuiTextureManager::TextureInfo* info = backup();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->drawTexture(), nullptr) << "no cut picture is shown";
    EXPECT_EQ(info->state, GuiTextureManager::kStateFailed);
    loader::LoaderEntry* entry = registry_->findEntry(FixedName::fromText("fb998"), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->parts[loader::kVideoPart], nullptr) << "the cut block was given back";
    manager->destroyProduct(snap->getId(), true);
}

TEST_F(SnsModelSnapGameJobTest, DestroyingTheSnapWhileTheCaptureWaitsStopsTheCaptureAndJoins) {
    gHold = true;
    SnsModelSnap* snap = openSnap();
    ASSERT_TRUE(runWithQueueUntil(snap, SnsModelSnap::kLoadingBackup));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto waiting = [] {
        CaptureDouble* c = gCapture.load();
        if (!c) return false;
        // `waiting` is written under this mutex by the job's thread. Following the pointer is fine
        // here because a held capture stays in its wait until it is aborted, and the job cannot
        // delete it before that.
        std::lock_guard<std::mutex> lock(c->mutex);
        return c->waiting;
    };
    while (!waiting() && std::chrono::steady_clock::now() < deadline) plat::os::sleepMilliseconds(1);
    ASSERT_TRUE(waiting());
    const auto before = std::chrono::steady_clock::now();
    // Blocks the test thread, so the main queue is not run meanwhile: the job has to end without
    // anything from it.
    manager->destroyProduct(snap->getId(), true);
    // The limit lies below the 60 s after which the held capture gives up by itself, so a stop
    // that never reaches the capture fails here instead of merely being slow.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30)) << "the wait was ended, not waited out";
    EXPECT_EQ(backup(), nullptr) << "nothing registered once stopped";
}

}  // namespace sns_model_snap_test
}  // namespace vireo::gui::test
