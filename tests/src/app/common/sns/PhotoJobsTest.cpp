// The photo package header against its byte table, and the download job's read loop over a
// service double and a recording stream: whole reads, each failure with its error code and
// every buffer given back, and finish with no read, and from another thread during one.
#include <app/common/sns/PhotoJobs.h>
#include <app/common/sns/SnsClientTesting.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <map>
#include <vector>

namespace vireo::sns::test {
namespace {

using namespace std::chrono_literals;

// Drives the two picture jobs with scripted doubles and checks what reaches the stream. A download
// test fills gReplies, and Service hands those answers out in order through gCall, while a
// snapshot test takes its bytes from Reader. Both jobs ask a stream for a buffer, fill it, then
// write it or give it back, so the streams' counters show where each buffer went. The globals are
// shared by the tests and put back in SetUp, apart from gJob, which a test must point at its own
// job before a blocked reply can run.
struct Reply {
    std::int32_t result = 0, received = 0, finished = 0;
};
std::vector<Reply> gReplies;
std::size_t gCall = 0;
std::vector<std::int32_t> gOffsets;
// While set, a download call does not answer until the job in gJob is cancelled. gInside tells the
// test thread that the worker has got that far. Both are atomic because two threads use them.
std::atomic<bool> gBlock{false};
std::atomic<bool> gInside{false};
DownloadTextureJob* gJob = nullptr;

class Service final : public SocialTransport {
public:
    std::int32_t downloadImage(std::int64_t id, std::int32_t offset, void* buffer, std::int32_t capacity,
                               std::int32_t* received, std::int32_t* spare, std::int32_t* finished) override {
        EXPECT_EQ(id, 77);
        gOffsets.push_back(offset);
        if (gBlock) {
            gInside = true;
            // The deadline is on the real clock, so a cancel that never arrives makes the test
            // fail after two seconds instead of hanging it.
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (!gJob->isCancelled() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            *received = 0;
            *finished = 0;
            return kPhotoCancelled;
        }
        // Once the script is used up, the answer is a full buffer without the finished mark. An
        // empty script therefore plays an endless download, which the job must end by its own
        // total.
        const Reply r = gCall < gReplies.size() ? gReplies[gCall] : Reply{0, capacity, 0};
        ++gCall;
        // The fill is clamped to the buffer while the claim is passed on as it is: a reply of
        // 200,000 for an 81,920 byte buffer writes 81,920 bytes and still reports 200,000. A
        // negative claim writes nothing.
        std::memset(buffer, 0x5A, std::size_t(std::min(std::max(r.received, 0), capacity)));
        *received = r.received;
        *spare = 0;
        *finished = r.finished;
        return r.result;
    }
};
SocialTransport* openService(std::int32_t) {
    return new Service();
}

// Buffers of the requested size followed by a guard; every write and return is recorded.
class Stream final : public PhotoReadStream {
public:
    // These bytes lie behind the size the job asked for. They are set to 0xEE when the buffer is
    // taken and compared when it comes back, by either way.
    static constexpr std::size_t kGuard = 64;
    std::int32_t beginAnswer = 1;
    bool noBuffer = false;
    std::int32_t taken = 0, returned = 0, written = 0, bytes = 0, aborts = 0, ends = 0;
    std::vector<std::int32_t> sizes;
    std::int32_t begin(std::int32_t) override { return beginAnswer; }
    std::uint8_t* takeBuffer(std::int32_t size) override {
        if (noBuffer) return nullptr;
        ++taken;
        sizes.push_back(size);
        auto* b = new std::uint8_t[std::size_t(size) + kGuard];
        std::memset(b + size, 0xEE, kGuard);
        // Remembers the size by address, since a returned pointer does not carry it. An address
        // the allocator uses again simply gets its new size here.
        sizes_[b] = size;
        return b;
    }
    void returnBuffer(std::uint8_t* b) override {
        ++returned;
        checkGuard(b);
        delete[] b;
    }
    // A write takes the buffer over and frees it, so the job must not return it as well. The
    // offset must equal the bytes written so far, which rules out gaps, repeats and chunks out of
    // order.
    void write(std::uint8_t* b, std::int32_t offset, std::int32_t length) override {
        ++written;
        EXPECT_EQ(offset, bytes);
        bytes += length;
        checkGuard(b);
        delete[] b;
    }
    void end() override { ++ends; }
    void abort(std::int32_t code) override {
        EXPECT_EQ(code, -100);
        ++aborts;
    }

private:
    // ASSERT leaves just this helper when it fails, so the caller still frees the buffer and the
    // test goes on with a recorded failure.
    void checkGuard(std::uint8_t* b) {
        const std::int32_t size = sizes_[b];
        for (std::size_t i = 0; i < kGuard; ++i) ASSERT_EQ(b[size + i], 0xEE) << "written past the buffer";
    }
    std::map<std::uint8_t*, std::int32_t> sizes_;
};

// Common ground for both jobs: they borrow the lock and the condition, so the fixture's members
// outlive any job made in a test body. condition_ takes the address of lock_ and is declared after
// it.
class PhotoJobsTest : public ::testing::Test {
protected:
    void SetUp() override {
        gReplies.clear();
        gCall = 0;
        gOffsets.clear();
        gBlock = false;
        gInside = false;
        testing::setResultFlags(0);
        setTransportFactory(&openService);
        // Lets a sleep move the manual clock on. The tests with a stream that is not ready depend
        // on it, as nothing in them moves the clock by hand.
        clock_.SetSleepAdvances(true);
    }
    void TearDown() override { setTransportFactory(nullptr); }
    plat::os::CriticalSection lock_;
    WaitCondition condition_{&lock_};
    plat::os::testing::ManualClock clock_;
};

// Compares the whole header, so a stray byte anywhere fails as well as a wrong field. Numbers are
// stored with the high byte first: 1280 is 0x05 0x00 and 720 is 0x02 0xD0.
TEST_F(PhotoJobsTest, TheHeaderFollowsItsByteTable) {
    std::uint8_t h[kPhotoHeaderSize];
    // Filled with something other than zero first, so that a gap the writer leaves untouched
    // differs from the zeros expected there.
    std::memset(h, 0xCC, sizeof h);
    writePhotoPackageHeader(h, "#backup", 1280, 720);
    std::uint8_t expected[kPhotoHeaderSize] = {};
    const auto put = [&](std::size_t at, std::initializer_list<int> bytes) {
        for (int b : bytes) expected[at++] = std::uint8_t(b);
    };
    put(0, {'X', 'K', 'Q', 0, 0, 0, 0, 1});
    put(16, {'#', 'b', 'a', 'c', 'k', 'u', 'p'});
    put(32, {0, 0, 0, 128, 0, 0, 0, 96, 't', 'x', 'b', 'h'});
    put(128, {'V', 'R', 'K', 'T', 't', 'x', 'b', 0, 1, 0, 0, 0, 0x00, 0x02, 0x40, 0x00, 0x60, 0, 0, 0});
    put(176, {0x40, 0, 0, 0});
    put(192, {'G', 'T', 'E', 'X', 2, 1, 4, 1, 2, 0, 0x05, 0x00, 0x02, 0xD0, 0, 1, 0, 0, 0, 24});
    // The picture's size in bytes: 1280 * 720 * 4 = 3,686,400 = 0x00384000.
    put(220, {0x00, 0x38, 0x40, 0x00});  // 3,686,400
    EXPECT_EQ(std::memcmp(h, expected, sizeof h), 0);

    writePhotoPackageHeader(h, "fb_preview_with_a_long_name", 640, 360);
    // The name has 16 bytes, from 16 to 31, and the next field begins at 32. A longer name is cut
    // to 15 characters so that byte 31 stays a terminator.
    EXPECT_EQ(std::memcmp(h + 16, "fb_preview_with", 15), 0);
    EXPECT_EQ(h[31], 0) << "at most 15 characters";
    EXPECT_EQ(h[202] << 8 | h[203], 640);
    EXPECT_EQ(h[204] << 8 | h[205], 360);
    // 640 * 360 * 4 = 921,600. The top byte is widened to unsigned before the shift, so it cannot
    // reach the sign bit of an int.
    EXPECT_EQ(std::uint32_t(h[220]) << 24 | h[221] << 16 | h[222] << 8 | h[223], 921600u);
}

// The script is empty, so the service fills whatever it is offered. 921,600 bytes make 11 reads of
// 81,920 and a last one of 20,480, for which the job must ask for a smaller buffer. Reaching the
// total ends the read with success although no reply was marked finished.
TEST_F(PhotoJobsTest, AWholeDownloadIsWrittenInChunksOfTheReadSize) {
    SnsConnection connection;
    DownloadTextureJob job(&lock_, &condition_, &connection);
    Stream stream;
    EXPECT_EQ(job.read(stream, 77, 921600), 1);
    EXPECT_EQ(stream.bytes, 921600);
    EXPECT_EQ(stream.written, 12);
    EXPECT_EQ(stream.sizes.front(), 81920);
    EXPECT_EQ(stream.sizes.back(), 921600 - 11 * 81920);
    EXPECT_EQ(stream.ends, 1);
    EXPECT_EQ(stream.aborts, 0);
    EXPECT_TRUE(job.isDone());
}

TEST_F(PhotoJobsTest, EachFailureEndsWithItsErrorAndGivesEveryBufferBack) {
    // A row gives the script and the switches, then the expected answer, error and bytes written.
    // In the service error row the first reply fills 81,920 bytes and the second answers 4: the
    // first chunk stays written, read gives -1 and the error is 4. A reply marked finished after
    // 100 bytes is a success, though far short of the total.
    const struct Case {
        const char* what;
        std::vector<Reply> replies;
        bool noBuffer, cancelled, noTransport;
        std::int32_t result, error, bytes;
    } cases[] = {
        {"finished after 100 bytes", {{0, 100, 1}}, false, false, false, 1, 0, 100},
        {"the program's answer", {}, false, false, true, -1, 1, 0},
        {"a service error", {{0, 81920, 0}, {4, 0, 0}}, false, false, false, -1, 4, 81920},
        {"cancelled", {}, false, true, false, -1, 7, 0},
        {"no buffer", {}, true, false, false, -1, 13, 0},
        {"a claim past the buffer", {{0, 200000, 0}}, false, false, false, -1, 13, 0},
        {"a negative claim", {{0, -5, 0}}, false, false, false, -1, 13, 0},
        {"nothing without the end", {{0, 0, 0}}, false, false, false, -1, 1, 0},
    };
    for (const Case& c : cases) {
        gReplies = c.replies;
        gCall = 0;
        // Set before the connection is made. With no factory the program's own transport answers,
        // which here ends the read with error 1.
        setTransportFactory(c.noTransport ? nullptr : &openService);
        SnsConnection connection;
        DownloadTextureJob job(&lock_, &condition_, &connection);
        if (c.cancelled) job.cancel();
        Stream stream;
        stream.noBuffer = c.noBuffer;
        EXPECT_EQ(job.read(stream, 77, 921600), c.result) << c.what;
        EXPECT_EQ(job.error(), c.error) << c.what;
        EXPECT_EQ(stream.bytes, c.bytes) << c.what;
        // A buffer taken must end in exactly one of the two counts, also when the read breaks off
        // between taking and writing.
        EXPECT_EQ(stream.taken, stream.returned + stream.written) << c.what;
        // The end is reported on success and on failure alike, while abort comes once and just on
        // failure.
        EXPECT_EQ(stream.ends, 1) << c.what;
        EXPECT_EQ(stream.aborts, c.result == 1 ? 0 : 1) << c.what;
        EXPECT_TRUE(job.isDone()) << c.what;
        // The lock is free again on every path.
        std::thread other([&] { plat::os::ScopedCriticalSection hold(lock_); });
        // A lock still held by the job would keep the other thread waiting, so it would show as a
        // hang here.
        other.join();
    }
}

// A begin answer of 0 means not ready yet, and the job keeps trying until it is cancelled. No
// buffer may be taken before the stream has begun. A negative begin answer ends the read at once
// with a different result, -3.
TEST_F(PhotoJobsTest, AStreamThatIsNotReadyWaitsUntilCancelled) {
    SnsConnection connection;
    DownloadTextureJob job(&lock_, &condition_, &connection);
    Stream stream;
    stream.beginAnswer = 0;
    gJob = &job;
    std::thread canceller([&] {
        while (clock_.Microseconds() < 300000) std::this_thread::yield();
        job.cancel();
    });
    EXPECT_EQ(job.read(stream, 77, 921600), -1);
    canceller.join();
    EXPECT_EQ(job.error(), 7);
    EXPECT_EQ(stream.aborts, 1);
    EXPECT_EQ(stream.taken, 0);
    stream.beginAnswer = -2;
    // A new job is needed, because the first one has already been cancelled.
    DownloadTextureJob fresh(&lock_, &condition_, &connection);
    EXPECT_EQ(fresh.read(stream, 77, 921600), -3);
}

TEST_F(PhotoJobsTest, FinishReturnsAtOnceWhenIdleAndWaitsOutARunningRead) {
    SnsConnection connection;
    {
        DownloadTextureJob idle(&lock_, &condition_, &connection);
        idle.finish();  // never ran: returns at once
        EXPECT_FALSE(idle.isCancelled()) << "an idle job is not cancelled by finish";
    }
    DownloadTextureJob job(&lock_, &condition_, &connection);
    gJob = &job;
    // Set before the worker starts, as is gJob, so that its first download call already finds both
    // and blocks.
    gBlock = true;
    Stream stream;
    std::atomic<std::int32_t> result{0};
    std::thread worker([&] { result = job.read(stream, 77, 921600); });
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!gInside && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(gInside);
    // The cancel ends the loop in the service double, which answers kPhotoCancelled; the job then
    // records error 7 and marks itself done, and that lets finish return.
    job.finish();  // cancels and waits for the worker's done
    EXPECT_TRUE(job.isDone());
    worker.join();  // done is marked inside the read: its answer is there only once it returns
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(job.error(), 7);
}

// The capture: blocks of 51,200 bytes numbered by their position in the picture, running dry
// after `blocks`; with `waitForAbort` a block past the dry point waits until aborted.
class Reader final : public PhotoPictureReader {
public:
    // Does not divide the 81,920 byte buffers, so most blocks and buffers end at different places:
    // the edges meet every 409,600 bytes, after 8 blocks or 5 buffers. 72 blocks make up the
    // 3,686,400 bytes of the picture.
    static constexpr std::int32_t kBlock = 51200;
    std::int32_t blocks = 72;
    bool waitForAbort = false;
    std::atomic<bool> aborted{false};
    std::atomic<bool> waiting{false};
    std::int32_t current = 0;
    std::vector<std::uint8_t> data;
    // The block lives in one vector that the next call overwrites, so the job must have copied it
    // before it asks again.
    const std::uint8_t* nextBlock(std::int32_t* size) override {
        if (current >= blocks) {
            if (!waitForAbort) return nullptr;
            waiting = true;
            const auto deadline = std::chrono::steady_clock::now() + 2s;
            while (!aborted && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
            return nullptr;
        }
        data.resize(kBlock);
        for (std::int32_t i = 0; i < kBlock; ++i) data[std::size_t(i)] = byteAt(current * kBlock + i);
        *size = kBlock;
        return data.data();
    }
    // Steps on and tells whether another block is there. With 72 blocks the 72nd call answers
    // false and leaves current at 72.
    bool advance() override { return ++current < blocks; }
    void abort() override { aborted = true; }
    // Repeats every 251 bytes, which divides neither the block nor the buffer size. A block or
    // buffer copied twice or left out therefore shifts the pattern and shows up.
    static std::uint8_t byteAt(std::int32_t position) { return std::uint8_t(position % 251); }
};

// A stream that keeps what it is given.
class PictureStream final : public PhotoReadStream {
public:
    std::int32_t beginAnswer = 1;
    std::vector<std::uint8_t> picture;
    std::vector<std::int32_t> sizes;
    std::int32_t taken = 0, returned = 0, aborts = 0, ends = 0;
    std::int32_t begin(std::int32_t total) override {
        EXPECT_EQ(total, 3686400);
        return beginAnswer;
    }
    std::uint8_t* takeBuffer(std::int32_t size) override {
        ++taken;
        sizes.push_back(size);
        return new std::uint8_t[std::size_t(size)];
    }
    void returnBuffer(std::uint8_t* b) override {
        ++returned;
        delete[] b;
    }
    void write(std::uint8_t* b, std::int32_t offset, std::int32_t length) override {
        EXPECT_EQ(std::size_t(offset), picture.size());
        picture.insert(picture.end(), b, b + length);
        delete[] b;
    }
    void end() override { ++ends; }
    void abort(std::int32_t) override { ++aborts; }
};

// The first buffer takes all of block 0 and 30,720 bytes of block 1; the other 20,480 bytes of
// block 1 must open the second buffer. In all, 45 full buffers carry the picture, with no short
// one at the end.
TEST_F(PhotoJobsTest, ASnapshotCopiesEveryBlockAcrossTheBufferEdges) {
    Reader reader;
    SnapshotTextureJob job(&lock_, &condition_, &reader);
    PictureStream stream;
    EXPECT_EQ(job.read(stream), 1);
    ASSERT_EQ(stream.picture.size(), 3686400u);
    std::int32_t wrong = 0;
    for (std::int32_t i = 0; i < 3686400; ++i) wrong += stream.picture[std::size_t(i)] != Reader::byteAt(i);
    EXPECT_EQ(wrong, 0) << "bytes lost or repeated at block edges";
    EXPECT_EQ(stream.taken, 45);
    for (std::int32_t size : stream.sizes) EXPECT_EQ(size, 81920);
    EXPECT_EQ(reader.current, 72);
    EXPECT_EQ(stream.ends, 1);
    EXPECT_EQ(stream.aborts, 0);
}

TEST_F(PhotoJobsTest, ASnapshotEndsEarlyWhenTheCaptureRunsDryOrItIsCancelled) {
    {
        Reader reader;
        // Ten blocks are 512,000 bytes: six buffers take 491,520 and the remaining 20,480 sit in a
        // seventh that never fills, so it is returned and not written.
        reader.blocks = 10;
        SnapshotTextureJob job(&lock_, &condition_, &reader);
        PictureStream stream;
        EXPECT_EQ(job.read(stream), -1);
        EXPECT_EQ(stream.taken, stream.returned + 6) << "six whole buffers, the seventh given back";
        EXPECT_EQ(stream.picture.size(), 6u * 81920u);
        EXPECT_EQ(stream.aborts, 1);
        EXPECT_EQ(stream.ends, 1);
    }
    {
        Reader reader;
        SnapshotTextureJob job(&lock_, &condition_, &reader);
        PictureStream stream;
        stream.beginAnswer = 0;
        std::thread canceller([&] {
            while (clock_.Microseconds() < 300000) std::this_thread::yield();
            job.cancel();
        });
        // Stopped before the stream began, a snapshot answers 0, not the -1 of a download, and
        // reports an abort without an end.
        EXPECT_EQ(job.read(stream), 0) << "cancelled while the stream was not ready";
        canceller.join();
        EXPECT_EQ(stream.aborts, 1);
        EXPECT_EQ(stream.ends, 0);
        EXPECT_TRUE(reader.aborted) << "cancel stops the reader";
    }
    {
        // A cancel from the GUI thread ends a wait for the next block.
        Reader reader;
        // Three blocks are 153,600 bytes: one buffer is written and the second holds 71,680 bytes
        // when the reader starts to wait. That second one is the buffer given back.
        reader.blocks = 3;
        reader.waitForAbort = true;
        SnapshotTextureJob job(&lock_, &condition_, &reader);
        PictureStream stream;
        std::atomic<std::int32_t> result{0};
        std::thread worker([&] { result = job.read(stream); });
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!reader.waiting && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        ASSERT_TRUE(reader.waiting);
        // The worker is inside nextBlock and cannot look at the job's own flag, so the cancel has
        // to reach it through the reader's abort.
        job.cancel();
        job.finish();
        worker.join();
        EXPECT_EQ(result.load(), -1);
        EXPECT_EQ(stream.taken, stream.returned + 1);
    }
    {
        Reader reader;
        SnapshotTextureJob idle(&lock_, &condition_, &reader);
        idle.finish();  // its worker never started: returns at once
        EXPECT_TRUE(idle.isDone());
    }
}

}  // namespace
}  // namespace vireo::sns::test
