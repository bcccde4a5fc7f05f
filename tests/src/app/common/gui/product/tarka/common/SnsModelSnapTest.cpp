// The model snap over a started GUI with no main menu (its own viewer) and a backup job held
// by the test: its states from the open to the end, the backup announced only once the job is
// done, nothing captured when the menu leaves before it starts, and a restart or destruction
// during the load that stops the job and joins its thread before going on. Every wait is
// bounded (2 s).
#include <app/common/gui/GuiLoadManager.h>
#include <app/common/gui/GuiModelViewer.h>
#include <app/common/gui/IGuiSnapshotBackupListener.h>
#include <app/common/gui/filter/GuiSnapManager.h>
#include <app/common/gui/product/tarka/common/SnsModelSnap.h>
#include <plat/os/Thread.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "../../../GuiScreenFixture.h"

namespace vireo::gui::test {
namespace sns_model_snap_test {

using tarka::common::SnsBackupLoader;
using tarka::common::SnsModelSnap;

// The job's gate: it ends when opened, or when its loader stops it.
std::atomic<bool> gOpen{false};
std::atomic<bool> gRunning{false};
std::atomic<bool> gSawStop{false};
std::atomic<bool> gEnded{false};
std::string gThreadName;

void heldJob(SnsBackupLoader& loader) {
    char name[32] = {};
    if (plat::os::threadName(plat::os::currentThreadId(), name, sizeof name)) gThreadName = name;
    gRunning = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!gOpen && std::chrono::steady_clock::now() < deadline) {
        if (loader.isStopping()) {
            gSawStop = true;
            break;
        }
        plat::os::sleepMilliseconds(1);
    }
    // Still inside the job: a loader that did not wait would be gone by now.
    plat::os::sleepMilliseconds(20);
    gEnded = true;
}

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
        gOpen = false;
        gRunning = false;
        gSawStop = false;
        gEnded = false;
        gThreadName.clear();
        SnsModelSnap::setBackupJob(&heldJob);
    }
    void TearDown() override {
        gOpen = true;
        SnsModelSnap::setBackupJob(nullptr);
        frame();
        GuiScreenTest::TearDown();
        GuiLoadManager::destroyInstance();
    }
    SnsModelSnap* openSnap() {
        auto* snap = new SnsModelSnap(0);
        snap->setSnapshotListener(&journal);
        snap->open(true, false);
        return snap;
    }
    // Frames (each with its draw of layer 0) until the snap is in state, at most 20 s.
    bool runUntil(SnsModelSnap* snap, std::int32_t state) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
    EXPECT_EQ(snap->flags() & 0x1A0u, 0x180u) << "keeps running and its draw order, never the focus";
    snap->open(true, false);
    ASSERT_NE(snap->viewer(), nullptr);
    EXPECT_TRUE(snap->ownsViewer());
    EXPECT_TRUE(snap->viewer()->isShown());
    EXPECT_EQ(snap->viewer()->getCameraControl()->mode, GuiModelCameraControl::kNoInput);
    EXPECT_EQ(snap->viewer()->getCameraControl()->flags & SnsModelSnap::kCameraFlags, SnsModelSnap::kCameraFlags);
    manager->destroyProduct(snap->getId(), true);
}

TEST_F(SnsModelSnapTest, TheBackupIsAnnouncedOnlyOnceTheJobIsDoneThenTheCaptureRunsToItsEnd) {
    SnsModelSnap* snap = openSnap();
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kLoadingBackup));
    ASSERT_NE(snap->loader(), nullptr);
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
    EXPECT_EQ(snap->loader(), nullptr) << "deleted once done";
    ASSERT_NE(snap->backupPicture(), nullptr);
    EXPECT_EQ(snap->backupPicture()->argument, SnsModelSnap::kBackupPicture);
    EXPECT_EQ(snap->backupPicture()->state, kLoadLoaded) << "a picture made at run time";

    snap->close(false);
    ASSERT_TRUE(runUntil(snap, SnsModelSnap::kFinished));
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"ready #backup", "released"}));
    manager->destroyProduct(snap->getId(), true);
}

TEST_F(SnsModelSnapTest, LeavingBeforeTheSnapStartedCapturesNothingAndTellsNobody) {
    auto* snap = new SnsModelSnap(0);
    snap->setSnapshotListener(&journal);
    snap->open(false, false);
    snap->onMenuStopping();
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kFinished);
    snap->close(false);
    for (int i = 0; i < 30; ++i) {
        frame();
        snap->draw(0);
    }
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kFinished);
    EXPECT_EQ(snap->loader(), nullptr);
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
    snap->restart();
    EXPECT_TRUE(gSawStop) << "the job was asked to stop";
    EXPECT_TRUE(gEnded) << "and had ended before the restart went on";
    EXPECT_EQ(snap->snapState(), SnsModelSnap::kWaitActive);
    EXPECT_EQ(snap->loader(), nullptr);
    EXPECT_EQ(journal.calls, std::vector<std::string>{"released"});

    // It begins again, and a destruction during that load joins as well.
    gRunning = false;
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
    snap->useSceneEnvironment();
    EXPECT_TRUE(snap->usesSceneEnvironment());
    snap->useGuiEnvironment();
    EXPECT_FALSE(snap->usesSceneEnvironment());
    snap->useSceneEnvironment();
    manager->destroyProduct(snap->getId(), true);  // gives the GUI's back on its way
}

}  // namespace sns_model_snap_test
}  // namespace vireo::gui::test
