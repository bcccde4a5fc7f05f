// The content scan with the real loader threads over fixture folders on disk, driven by a
// manual frame loop: folder numbers to package ids, bundles, the save-busy hold, results taken
// only once the loader task has ended, the disabled setting, mounting of new packages and the
// folder-number parse.
#include <app/common/db/online/DatabaseDlc.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <gtest/gtest.h>
#include <util/lib_sys/ThreadUtil.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

namespace fs = std::filesystem;
constexpr auto kBound = std::chrono::seconds(10);

// What the application hands the scan, over a fixture folder; mounts are recorded.
struct ScanWorld {
    fs::path root;
    std::atomic<bool> disabled{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool holdListing = false;  // the listing waits until released
    bool listing = false;
    std::vector<std::string> mounts;
    std::string listedPath;
    std::int32_t listedMode = -1;
};
ScanWorld* gWorld = nullptr;

class ScanJob final : public loader::AsyncLoadJob {
public:
    void run() override { scan->run(); }
    GetDlcList* scan = nullptr;
};
ScanJob gJob;
loader::AsyncLoaderManager* gLoaders = nullptr;

std::int32_t listFixture(const char* path, std::int32_t mode, char (*names)[kDlcFolderNameSize], std::int32_t max) {
    {
        std::unique_lock<std::mutex> lock(gWorld->mutex);
        gWorld->listedPath = path;
        gWorld->listedMode = mode;
        gWorld->listing = true;
        gWorld->changed.notify_all();
        gWorld->changed.wait_for(lock, kBound, [] { return !gWorld->holdListing; });
    }
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(gWorld->root / path, error)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    std::int32_t n = 0;
    for (const std::string& name : found) {
        if (n == max) break;
        std::snprintf(names[n++], kDlcFolderNameSize, "%s", name.c_str());
    }
    return n;
}

class DlcScanTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        testing::resetDlcList();
        ThreadUtil::initialize();
        main::initScriptTaskIds(0);
        gLoaders = new loader::AsyncLoaderManager;
        world_.root = fs::temp_directory_path() / ("dlc_scan_" + std::to_string(::getpid()) + "_" +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(world_.root);
        fs::create_directories(world_.root / "dlc");
        gWorld = &world_;
        DlcScanServices services;
        services.post = [](GetDlcList* scan) {
            gJob.scan = scan;
            return gLoaders->loader(4)->requestJob(&gJob);
        };
        services.taskKnown = &main::ScriptTaskIdServer::isValidId;
        services.contentDisabled = [] { return gWorld->disabled.load(); };
        services.mountAllowed = [] { return true; };
        services.listFolder = &listFixture;
        services.mount = [](std::int32_t id, bool script) {
            std::lock_guard<std::mutex> lock(gWorld->mutex);
            gWorld->mounts.push_back(std::to_string(id) + (script ? "s" : ""));
            if (id == 0) markBaseContentMounted();  // as the application's mount does
        };
        setDlcScanServices(services);
        addSheet("r_dlc", {{"pack5", {{"u24PackageIndex", "18005"}, {"s8TargetItemId0", "wea_d5"}}},
                           {"pack6", {{"u24PackageIndex", "6"}, {"s8TargetItemId0", "shi_d6"}}},
                           {"bundle", {{"u3Type", "6"}, {"u24PackageIndex", "7"}, {"s8ChildPackage0", "pack6"},
                                       {"s8ChildPackage1", "pack3"}, {"s8ChildPackage2", "pack6"}}},
                           {"pack3", {{"u3Type", "3"}, {"u24PackageIndex", "3"}}},
                           {"voice", {{"u24PackageIndex", "19"}}},
                           {"base", {{"u24PackageIndex", "0"}}}});
    }
    void TearDown() override {
        delete gLoaders;
        gLoaders = nullptr;
        main::testing::resetScriptTaskIds();
        testing::resetDlcList();
        gWorld = nullptr;
        fs::remove_all(world_.root);
        DbSheetTest::TearDown();
    }
    void folder(const std::string& name) { fs::create_directories(world_.root / "dlc" / name); }
    void removeFolder(const std::string& name) { fs::remove_all(world_.root / "dlc" / name); }
    // Frames until the scan's results are taken (bounded).
    bool scanToEnd() {
        requestDlcScan();
        const auto end = std::chrono::steady_clock::now() + kBound;
        updateDlcScan();
        if (!isDlcScanPending()) return false;
        while (isDlcScanPending()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            updateDlcScan();
        }
        return true;
    }
    // Frames until a posted scan's results are taken (bounded).
    void framesUntilTaken() {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (isDlcScanPending() && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            updateDlcScan();
        }
    }
    std::vector<std::int32_t> available() {
        std::int32_t ids[kDlcListMax];
        const std::int32_t n = copyAvailableDlcIds(ids, kDlcListMax);
        return std::vector<std::int32_t>(ids, ids + n);
    }
    std::vector<std::string> takeMounts() {
        std::lock_guard<std::mutex> lock(world_.mutex);
        std::vector<std::string> m;
        m.swap(world_.mounts);
        return m;
    }
    ScanWorld world_;
};

TEST_F(DlcScanTest, FolderNumbersBecomePackageIds) {
    folder("18005");
    folder("7");              // bundle: 6 and 3, 6 named twice
    folder("6");              // already there through the bundle
    folder("12");             // a number without a row: installed, nothing available
    folder("readme");         // no leading digit
    folder("12345678901234567890");  // too long for any package number
    ASSERT_TRUE(scanToEnd());
    EXPECT_EQ(available(), (std::vector<std::int32_t>{5, 6, 3}));  // listing order: 12, 18005, 6, 7
    EXPECT_TRUE(isDlcFolderInstalled(18005));
    EXPECT_TRUE(isDlcFolderInstalled(12));
    EXPECT_TRUE(isDlcFolderInstalled(7));
    EXPECT_FALSE(isDlcFolderInstalled(5));
    EXPECT_FALSE(isDlcItemUnavailable(name("shi_d6")));
    EXPECT_EQ(world_.listedPath, "dlc/");
    EXPECT_EQ(world_.listedMode, 0);
    std::int32_t out[2] = {};
    EXPECT_EQ(copyAvailableDlcIds(out, 2), 2);
}

TEST_F(DlcScanTest, ManyFoldersKeepSixtyFour) {
    for (int i = 100; i < 165; ++i) folder(std::to_string(i));
    ASSERT_TRUE(scanToEnd());
    EXPECT_TRUE(isDlcFolderInstalled(163));
    EXPECT_FALSE(isDlcFolderInstalled(164));  // the 65th entry is not listed
    EXPECT_TRUE(available().empty());  // no rows for these numbers
}

TEST_F(DlcScanTest, DisabledContentGivesEmptyLists) {
    folder("18005");
    world_.disabled = true;
    ASSERT_TRUE(scanToEnd());
    EXPECT_TRUE(available().empty());
    EXPECT_FALSE(isDlcFolderInstalled(18005));
    EXPECT_TRUE(isDlcItemUnavailable(name("wea_d5")));
    EXPECT_TRUE(takeMounts().empty());
}

TEST_F(DlcScanTest, ScanWaitsForSavesAndForItsTask) {
    folder("6");
    beginSave();
    requestDlcScan();
    for (int frame = 0; frame < 3; ++frame) updateDlcScan();
    EXPECT_FALSE(isDlcScanPending());
    endSave();
    {
        std::lock_guard<std::mutex> lock(world_.mutex);
        world_.holdListing = true;
    }
    updateDlcScan();
    ASSERT_TRUE(isDlcScanPending());
    {
        std::unique_lock<std::mutex> lock(world_.mutex);
        ASSERT_TRUE(world_.changed.wait_for(lock, kBound, [&] { return world_.listing; }));
    }
    for (int frame = 0; frame < 3; ++frame) updateDlcScan();
    EXPECT_TRUE(isDlcScanPending());  // the task still runs: nothing taken
    EXPECT_FALSE(isDlcAvailable(6));
    {
        std::lock_guard<std::mutex> lock(world_.mutex);
        world_.holdListing = false;
        world_.changed.notify_all();
    }
    framesUntilTaken();
    EXPECT_FALSE(isDlcScanPending());
    EXPECT_TRUE(isDlcAvailable(6));
    EXPECT_FALSE(isDlcScanRequested());
}

TEST_F(DlcScanTest, NewFoldersAreMountedOnce) {
    folder("19");
    folder("3");
    folder("0");
    ASSERT_TRUE(scanToEnd());
    EXPECT_EQ(takeMounts(), (std::vector<std::string>{"0", "3", "3s", "19", "40", "41", "42"}));  // sheet row order
    EXPECT_TRUE(isBaseContentMounted());
    ASSERT_TRUE(scanToEnd());
    EXPECT_TRUE(takeMounts().empty());  // nothing new
    removeFolder("0");
    removeFolder("3");
    ASSERT_TRUE(scanToEnd());
    folder("0");
    folder("3");
    ASSERT_TRUE(scanToEnd());
    EXPECT_EQ(takeMounts(), (std::vector<std::string>{"3", "3s"}));  // package 0 only once
}

// The start-up's raised refresh is taken by the next frame as one scan request; it waits
// through a save like any request and does not ask again once taken.
TEST_F(DlcScanTest, RaisedRefreshIsScannedOnceByTheFrames) {
    folder("6");
    beginSave();
    raiseDlcListRefresh();
    updateDlcScan();
    EXPECT_FALSE(isDlcScanPending());
    EXPECT_FALSE(isDlcListRefreshRaised());
    EXPECT_TRUE(isDlcScanRequested());  // held by the save, not lost
    endSave();
    updateDlcScan();
    ASSERT_TRUE(isDlcScanPending());
    framesUntilTaken();
    EXPECT_TRUE(isDlcAvailable(6));
    updateDlcScan();
    EXPECT_FALSE(isDlcScanPending());
    EXPECT_FALSE(isDlcScanRequested());
}

// The resident initialiser asks for the scan from its own thread while the main thread's
// frames run: the request is handed over and answered by one scan.
TEST_F(DlcScanTest, RequestFromAnotherThreadIsTakenByTheFrame) {
    folder("6");
    std::atomic<bool> requested{false};
    std::thread initialiser([&] {
        requestDlcScan();
        requested = true;
    });
    const auto end = std::chrono::steady_clock::now() + kBound;
    bool posted = false;
    while (!posted && std::chrono::steady_clock::now() < end) {
        updateDlcScan();
        posted = isDlcScanPending();
        if (!posted) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    initialiser.join();
    ASSERT_TRUE(posted);
    EXPECT_TRUE(requested.load());
    framesUntilTaken();
    EXPECT_FALSE(isDlcScanPending());
    EXPECT_TRUE(isDlcAvailable(6));
    EXPECT_FALSE(isDlcScanRequested());
}

TEST(DlcFolderNumber, LeadingDigitsWithinRange) {
    const struct {
        const char* name;
        std::int32_t number;
    } cases[] = {{"18005", 18005}, {"7x", 7}, {"007", 7}, {"2147483647", INT_MAX}, {"2147483648", -1},
                 {"12345678901234567890", -1}, {"readme", -1}, {"", -1}, {"-5", -1}};
    for (const auto& c : cases) EXPECT_EQ(parseDlcFolderNumber(c.name), c.number) << c.name;
    EXPECT_EQ(parseDlcFolderNumber(nullptr), -1);
}

}  // namespace
}  // namespace vireo::db::test
