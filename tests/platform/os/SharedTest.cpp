// Named shared blocks and mutexes in a private runtime folder: two opens of one name share
// bytes, a name with '/' or no folder fails with a log line, and the mutex excludes threads.
#include <gtest/gtest.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <plat/os/Shared.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Gives each test a fresh runtime folder of its own, so the same object name in two tests never
// reaches the same block or mutex.
class SharedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so the pattern is a writable array and is copied to
        // folder_ only afterwards.
        char pattern[] = "/tmp/plat-shared-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        plat::os::testing::setRuntimeFolder(folder_);
    }
    void TearDown() override {
        plat::os::testing::setRuntimeFolder("");
        std::filesystem::remove_all(folder_);
    }
    std::string folder_;
};

TEST_F(SharedObjects, BlocksOfOneNameShareBytes) {
    plat::os::NamedSharedBlock a, b;
    // 65540 is 4 more than 65536, so the last byte, index 65539, lies past the 64 KiB mark.
    ASSERT_TRUE(a.Open("Kiva::Block", 65540));
    ASSERT_TRUE(b.Open("Kiva::Block", 65540));
    EXPECT_EQ(a.Size(), 65540u);
    auto* pa = static_cast<unsigned char*>(a.Data());
    auto* pb = static_cast<unsigned char*>(b.Data());
    // Checked before the write, so the 0x7E read through pb can only have come through pa.
    EXPECT_EQ(pa[65539], 0);
    pa[65539] = 0x7E;
    EXPECT_EQ(pb[65539], 0x7E);
    auto perms = std::filesystem::status(folder_ + "/Kiva::Block.shm").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::group_all, std::filesystem::perms::none);
    EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
    a.Close();
    EXPECT_EQ(a.Data(), nullptr);
}

TEST_F(SharedObjects, BadNamesAndMissingFolderFail) {
    plat::os::testing::DebugOutputCapture log;
    plat::os::NamedSharedBlock block;
    plat::os::NamedMutex mutex;
    EXPECT_FALSE(block.Open("a/b", 16));
    EXPECT_FALSE(block.Open("", 16));
    EXPECT_FALSE(mutex.Open("a/b"));
    EXPECT_FALSE(mutex.Lock());  // not open: nothing held
    EXPECT_NE(log.Text().find("[os] shared object name empty or holding '/'"), std::string::npos);
    // From here the name is a good one, which leaves the missing folder as the only cause of
    // failure.
    plat::os::testing::setRuntimeFolder(folder_ + "/missing");
    EXPECT_FALSE(block.Open("x", 16));
    EXPECT_FALSE(mutex.Open("x"));
}

TEST_F(SharedObjects, MutexExcludesThreadsAndOtherHandles) {
    plat::os::NamedMutex m1, m2;
    ASSERT_TRUE(m1.Open("Kiva::Mutex"));
    ASSERT_TRUE(m2.Open("Kiva::Mutex"));
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                ASSERT_TRUE(m1.Lock());
                // Read, yield and write are apart so that two threads inside at once would lose an
                // update; 4 threads of 2000 rounds reach 8000 only if none is lost.
                int v = counter;
                std::this_thread::yield();
                counter = v + 1;
                m1.Unlock();
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 8000);

    // A second handle of the name (as another process holds it) waits for the first.
    ASSERT_TRUE(m1.Lock());
    std::atomic<bool> got{false};
    std::thread other([&] {
        if (m2.Lock()) {
            got = true;
            m2.Unlock();
        }
    });
    // Time for the other thread to reach its Lock while m1 is held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load());
    // Must come before the join, which would otherwise wait forever on a thread blocked in
    // m2.Lock.
    m1.Unlock();
    other.join();
    EXPECT_TRUE(got.load());
}

}  // namespace
