// The foot-sound debug link over a private runtime folder: the block's records, overflow and
// the used count a tool leaves behind, the analyser's per-frame posts, a second process that
// reads and resets the block, and analysers posting from several threads.
#include <Kiva/Engine/Sd/FootStep/AutoSeDebugLink.h>
#include <Kiva/Engine/Sd/FootStep/AutoSeMotionAnalyzer.h>
#include <gtest/gtest.h>
#include <plat/os/Instance.h>
#include <plat/os/Process.h>
#include <plat/os/Shared.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace Fs = Varn::Kiva::Engine::Sd::FootStep;
using Fs::AutoSeDebugLink;

// Little-endian read, one byte at a time, so p needs no alignment. Each byte is widened before its
// shift; otherwise p[3] << 24 could overflow a signed int. Bytes 78 56 34 12 give 0x12345678.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
void SetU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// The four words that start a record. The size counts these 16 bytes plus the payload, so an
// 88-byte payload gives 104.
struct Record {
    std::uint32_t kind, size, object, time;
};

// Walks the records; false when one runs past the used count or has a size no post makes.
bool ReadRecords(const std::uint8_t* view, std::vector<Record>& out) {
    std::uint32_t used = U32(view);
    // Checked before the walk, so a damaged count cannot lead the reads below past the end of the
    // block.
    if (used > AutoSeDebugLink::kRecordSpace) return false;
    for (std::uint32_t at = 0; at < used;) {
        // at is below used here, so the subtraction cannot wrap. Fewer than 16 bytes left cannot
        // hold a record header.
        if (used - at < 16) return false;
        const std::uint8_t* r = view + 4 + at;
        Record rec{U32(r), U32(r + 4), U32(r + 8), U32(r + 12)};
        // The lower bound on size also keeps the walk moving: a size of 0 would leave at unchanged
        // and loop forever.
        if (rec.size < 16 || rec.size > used - at || rec.kind > 7) return false;
        // Appends without clearing, so callers empty the vector between reads; records found
        // before a bad one stay in it.
        out.push_back(rec);
        at += rec.size;
    }
    return true;
}

// Every test gets its own runtime folder, so parallel test processes never share the block.
class DebugLink : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array.
        char pattern[] = "/tmp/sd-debuglink-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        // Has to come before Open, so that the block is opened in the private folder.
        plat::os::testing::setRuntimeFolder(folder_);
        AutoSeDebugLink::Global().Open();
        view_ = AutoSeDebugLink::Global().View();
        ASSERT_NE(view_, nullptr);
    }
    // The link is closed before its folder is deleted, and reopened once the folder setting is
    // replaced, because the link is process-wide and later tests in this process find it open.
    void TearDown() override {
        AutoSeDebugLink::Global().Close();
        plat::os::testing::setRuntimeFolder("");
        std::filesystem::remove_all(folder_);
        AutoSeDebugLink::Global().Open();
    }
    // Runs fn in a child process and waits for it at most 20 s; its exit code, -1 on time-out.
    template <typename Fn>
    int InChild(Fn fn) {
        pid_t pid = fork();
        // The child must end here. If it returned, it would carry on with the parent's test run in
        // a second process.
        if (pid == 0) plat::os::exitImmediately(fn());
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                // The blocking wait after the kill reaps the child, so no zombie process is left
                // behind.
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // -2 marks a child ended by a signal, which keeps a crash apart from the -1 of a time-out.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    std::string folder_;
    std::uint8_t* view_ = nullptr;
};

TEST_F(DebugLink, FreshPostAndOverflow) {
    for (std::size_t i = 0; i < AutoSeDebugLink::kBlockSize; ++i) ASSERT_EQ(view_[i], 0) << i;
    AutoSeDebugLink& link = AutoSeDebugLink::Global();
    link.PostEvent(0, 0x1234, 0xDEADBEEF);
    // The used count sits at offset 0 and the first record follows it: kind at 4, size at 8,
    // object at 12, time at 16.
    EXPECT_EQ(U32(view_), 16u);
    EXPECT_EQ(U32(view_ + 4), 0u);
    EXPECT_EQ(U32(view_ + 8), 16u);
    EXPECT_EQ(U32(view_ + 12), 0x1234u);
    EXPECT_EQ(U32(view_ + 16), 0xDEADBEEFu);

    // Only 6 bytes are left below 65536, so the 104-byte record does not fit. The post then starts
    // the block over and the count becomes 104 instead of 65634.
    SetU32(view_, 65530);
    // The new record ends at 4 + 104 = 108, well before this byte. Finding it zero later shows
    // that the space was cleared, not just written over.
    view_[1000] = 0xAA;
    std::uint8_t payload[88];
    for (int i = 0; i < 88; ++i) payload[i] = std::uint8_t(i + 1);
    EXPECT_TRUE(link.PostData(4, 5, 6, payload, sizeof payload));
    EXPECT_EQ(U32(view_), 104u);
    EXPECT_EQ(U32(view_ + 4), 4u);
    EXPECT_EQ(U32(view_ + 8), 104u);
    EXPECT_EQ(std::memcmp(view_ + 20, payload, 88), 0);
    EXPECT_EQ(view_[1000], 0);  // zeroed with the rest

    // Exactly filling the space still fits.
    SetU32(view_, 65536 - 16);
    // The record starts at 65536 - 16 = 65520 and ends exactly at the limit, so no restart
    // happens.
    link.PostEvent(1, 2, 3);
    EXPECT_EQ(U32(view_), 65536u);
    EXPECT_EQ(U32(view_ + 4 + 65520), 1u);
}

TEST_F(DebugLink, OversizedPayloadIsRefused) {
    plat::os::testing::DebugOutputCapture log;
    std::vector<std::uint8_t> big(70000, 0x5A);
    // 70000 bytes would not fit even in an empty block, so the post is refused and the count stays
    // as it was.
    EXPECT_FALSE(AutoSeDebugLink::Global().PostData(4, 1, 1, big.data(), std::uint32_t(big.size())));
    EXPECT_EQ(U32(view_), 0u);
    EXPECT_NE(log.Text().find("[sd][AutoSeDebug] record of 70000 bytes refused."), std::string::npos);
    std::vector<std::uint8_t> largest(AutoSeDebugLink::kMaxPayload, 1);
    // The largest payload plus its 16-byte header fills the record space to the last byte.
    EXPECT_TRUE(AutoSeDebugLink::Global().PostData(4, 1, 1, largest.data(), AutoSeDebugLink::kMaxPayload));
    EXPECT_EQ(U32(view_), 65536u);
}

TEST_F(DebugLink, UsedCountLeftByAnotherProcessNeverWritesOutside) {
    // The tool opens the block by name and leaves a count far past the end.
    int rc = InChild([] {
        plat::os::NamedSharedBlock block;
        if (!block.Open(Fs::kDebugMappingName, AutoSeDebugLink::kBlockSize)) return 1;
        // Adding a 16-byte record to 0xFFFFFFF0 wraps to 0 in 32 bits, so a limit check on that
        // sum would pass. The post has to treat the count as overflow and start over at 16.
        SetU32(static_cast<std::uint8_t*>(block.Data()), 0xFFFFFFF0u);
        return 0;
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(U32(view_), 0xFFFFFFF0u);
    AutoSeDebugLink::Global().PostEvent(0, 9, 9);
    EXPECT_EQ(U32(view_), 16u);
    EXPECT_EQ(U32(view_ + 12), 9u);
}

TEST_F(DebugLink, AnalyzerPostsItsFrames) {
    Fs::AutoSeMotionAnalyzer a;
    ASSERT_TRUE(a.Setup(2, 0, 0, 0.0f));
    EXPECT_NE(a.Serial(), 0u);
    std::vector<Record> recs;
    ASSERT_TRUE(ReadRecords(view_, recs));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].kind, 0u);
    EXPECT_EQ(recs[0].object, a.Serial());

    // Clearing the count stands in for the tool's reset, so the next read sees just the records
    // posted after it.
    SetU32(view_, 0);
    a.SetBodySetIndex(1);
    a.Input().header->timeStep = 0.1f;
    a.Analyze();
    recs.clear();
    ASSERT_TRUE(ReadRecords(view_, recs));
    ASSERT_EQ(recs.size(), 4u);
    // Each size is the 16-byte header plus a payload: 16 for the configuration, 88 for the frame
    // header, 2 feet of 192 each, and 4 for the last record.
    const std::uint32_t kinds[4] = {2, 4, 5, 3}, sizes[4] = {32, 104, 400, 20};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(recs[i].kind, kinds[i]) << i;
        EXPECT_EQ(recs[i].size, sizes[i]) << i;
        EXPECT_EQ(recs[i].object, a.Serial());
        // The records of one Analyze call share a time, which lets a reader group them into a
        // frame.
        EXPECT_EQ(recs[i].time, recs[0].time);
    }
    EXPECT_EQ(U32(view_ + 4 + 16), 1u);  // configuration: body set, then counts
    EXPECT_EQ(U32(view_ + 4 + 20), 2u);
    EXPECT_EQ(U32(view_ + 4 + 24), 0u);

    SetU32(view_, 0);
    a.Analyze();  // no new time step: no records
    EXPECT_EQ(U32(view_), 0u);
    a.Release();
    recs.clear();
    ASSERT_TRUE(ReadRecords(view_, recs));
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].kind, 1u);
}

TEST_F(DebugLink, SecondProcessReadsAndResetsWholeRecords) {
    constexpr int kPosts = 2000;
    // The child plays the tool: it takes the mutex, checks every record and resets the count
    // until it has seen all of them.
    pid_t pid = fork();
    // The child reports through its exit code: 1 when the block or mutex cannot be opened, 2 for a
    // malformed record, 3 when the total is not reached in time.
    if (pid == 0) {
        plat::os::NamedSharedBlock block;
        plat::os::NamedMutex mutex;
        if (!block.Open(Fs::kDebugMappingName, AutoSeDebugLink::kBlockSize) ||
            !mutex.Open(Fs::kDebugMutexName))
            plat::os::exitImmediately(1);
        auto* view = static_cast<std::uint8_t*>(block.Data());
        int seen = 0;
        // Shorter than the parent's 20 s, so a stalled reader can still report code 3 before it is
        // killed.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (seen < kPosts && std::chrono::steady_clock::now() < end) {
            // Reading and resetting share one lock. A post landing between them would be wiped
            // uncounted, and seen would never reach kPosts.
            mutex.Lock();
            std::vector<Record> recs;
            bool whole = ReadRecords(view, recs);
            for (const Record& r : recs)
                if (r.size != 16 + 88 || r.kind != 4) whole = false;
            seen += int(recs.size());
            SetU32(view, 0);
            // Released before the exit on failure below, so that the posting side is not left
            // facing a held mutex.
            mutex.Unlock();
            if (!whole) plat::os::exitImmediately(2);
        }
        plat::os::exitImmediately(seen == kPosts ? 0 : 3);
    }
    std::uint8_t payload[88] = {};
    for (int i = 0; i < kPosts; ++i) {
        AutoSeDebugLink::Global().PostData(4, 1, std::uint32_t(i), payload, sizeof payload);
        // Stay well below a full block so nothing is dropped by an overflow.
        while (U32(view_) > 32768) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "reader timed out";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(DebugLink, AnalyzersOnFourThreadsPostWholeRecords) {
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([n] {
            Fs::AutoSeMotionAnalyzer a;
            if (!a.Setup(std::uint32_t(n + 1), 1, 1, 0.0f)) return;
            for (int i = 0; i < 300; ++i) {
                // Set again on each pass, since Analyze skips a frame that has no new time step.
                a.Input().header->timeStep = 0.016f;
                a.Analyze();
            }
        });
    // Once the threads are joined nothing posts any more, so the block can be read without the
    // mutex.
    for (std::thread& t : threads) t.join();
    std::vector<Record> recs;
    // At 104 bytes per frame header, 1200 frames come to 124800 bytes, past the 65536 available.
    // The block restarts during the run, so the number of records left cannot be predicted.
    ASSERT_TRUE(ReadRecords(view_, recs));
    EXPECT_FALSE(recs.empty());
    for (const Record& r : recs) {
        switch (r.kind) {
        case 0: case 1: EXPECT_EQ(r.size, 16u); break;
        case 2: EXPECT_EQ(r.size, 32u); break;
        case 3: EXPECT_EQ(r.size, 20u); break;
        case 4: EXPECT_EQ(r.size, 104u); break;
        case 5: EXPECT_EQ((r.size - 16) % 192, 0u); break;
        // Kinds 6 and 7, as ReadRecords refuses larger ones. With one arm and one wing per
        // analyser the payload is 128 bytes.
        default: EXPECT_EQ(r.size, 16u + 128u); break;
        }
    }
}

}  // namespace
