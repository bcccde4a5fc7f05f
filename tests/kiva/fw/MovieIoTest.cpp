/*
 * Exercises the movie input path from the encoded name down to the ring buffer, with a file held
 * in memory. A name carries an interface pointer and a file id, FileContext turns these into a
 * positioned reader, and IoRecord opens such a name or borrows a context. The record then reads
 * the header, is given its ring through SetInfo, and delivers frames while Idle or a background
 * thread fills the ring ahead of the reader. Random contents are compared byte for byte, so a
 * block delivered from the wrong place shows up. Where locking matters, the callbacks are set
 * before the record is opened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <Kiva/Engine/Fw/Framework/Movie/IoPlugin.h>

namespace {

using namespace Varn::Kiva::Engine::Fw::Framework::Movie;
using namespace Varn::Kiva::Engine::Fw::Framework::Movie::Detail::Windows;

// A file interface over bytes in memory that counts opens and can be told to fail.
class MemoryFile : public IFile {
public:
    explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // Returns a fixed non-zero handle, since 0 means that opening failed. The id is noted even for
    // a failed open.
    std::uint64_t Open(std::uint64_t fileId) override {
        lastId = fileId;
        if (failOpen) return 0;
        ++opens;
        return 77;
    }
    // Answers -1 for a wrong handle or a forced failure, 0 at or past the end, and a shorter count
    // when the request runs over the end: 100 bytes asked at 980 of 1000 give 20.
    std::int64_t Read(std::uint64_t handle, void* destination, std::uint64_t position, std::uint32_t count,
                      std::uint32_t) override {
        if (handle != 77 || failRead) return -1;
        if (position >= bytes_.size()) return 0;
        std::uint64_t n = std::min<std::uint64_t>(count, bytes_.size() - position);
        std::memcpy(destination, bytes_.data() + position, n);
        return std::int64_t(n);
    }
    void Close(std::uint64_t) override { ++closes; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    std::uint64_t lastId = 0;
    int opens = 0, closes = 0;
    bool failOpen = false, failRead = false;

private:
    std::vector<std::uint8_t> bytes_;
};

// The generator is seeded with a fixed number, so a failing run can be repeated with the same
// bytes.
std::vector<std::uint8_t> randomBytes(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> out(size);
    std::mt19937 random(seed);
    for (auto& b : out) b = std::uint8_t(random());
    return out;
}

// Adapts a standard mutex to the callback table. The object passes its own address as the user
// pointer and the static functions cast it back. The last entry, called when a lock attempt fails,
// is left null.
struct MutexLock {
    std::mutex mutex;
    static void lock(void* u) { static_cast<MutexLock*>(u)->mutex.lock(); }
    static bool tryLock(void* u) { return static_cast<MutexLock*>(u)->mutex.try_lock(); }
    static void unlock(void* u) { static_cast<MutexLock*>(u)->mutex.unlock(); }
    IoCallbacks callbacks() { return IoCallbacks{this, &lock, &tryLock, &unlock, nullptr}; }
};

TEST(MovieName, RoundTripsWholePointerAndId) {
    MemoryFile file({});
    std::uint64_t ids[] = {0, 1, 0x0123456789abcdefull, ~0ull};
    for (std::uint64_t id : ids) {
        char name[kMovieNameSize];
        EncodeMovieName(&file, id, name);
        EXPECT_EQ(kMovieNameSize - 1, std::strlen(name));
        // Each character holds four bits on top of 0x40, so the valid range is '@' to 'O'. Sixteen
        // of them hold the pointer and sixteen the id, and none is a zero byte that would cut the
        // string short.
        for (int i = 0; i < 32; ++i) EXPECT_TRUE(name[i] >= 0x40 && name[i] <= 0x4f);
        IFile* back = nullptr;
        // Starts at 1 so that the first id, 0, has to be really written by the decoder to pass.
        std::uint64_t backId = 1;
        ASSERT_TRUE(DecodeMovieName(name, &back, &backId));
        EXPECT_EQ(&file, back);
        EXPECT_EQ(id, backId);
    }
    char name[kMovieNameSize];
    // An address made up for its digits. It is encoded but never followed.
    EncodeMovieName(reinterpret_cast<IFile*>(std::uintptr_t(0x7f0000001234ull)), 0x21, name);
    EXPECT_EQ('D', name[0]);   // nibble 4, least significant first
    EXPECT_EQ('O', name[10]);  // the pointer's high bits survive
    EXPECT_EQ('G', name[11]);
    // The id starts at character 16, again lowest digit first: 0x21 gives 1 as 'A' and then 2 as
    // 'B'.
    EXPECT_EQ('A', name[16]);
    EXPECT_EQ('B', name[17]);
}

TEST(MovieName, MalformedNamesAreRefused) {
    IFile* file;
    std::uint64_t id;
    EXPECT_FALSE(DecodeMovieName(nullptr, &file, &id));
    EXPECT_FALSE(DecodeMovieName("", &file, &id));
    EXPECT_FALSE(DecodeMovieName("@@@@@@@@@@@@@@@@@@@@@@@@", &file, &id));  // the old 24-character form
    // 'P' is 0x50, one past the last digit character. The name after it consists of valid digits,
    // so its length is what gets it refused.
    EXPECT_FALSE(DecodeMovieName("@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@P", &file, &id));
    EXPECT_FALSE(DecodeMovieName("@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@", &file, &id));
}

TEST(MovieFileContext, ReadsAdvanceAndSeeksFollowTheirOrigin) {
    MemoryFile file(randomBytes(1000, 1));
    FileContext context(&file, 42);
    // A context that is not open reports position -1, and does so again after Close.
    EXPECT_EQ(-1, context.Position());
    ASSERT_TRUE(context.Open());
    EXPECT_EQ(42u, file.lastId);
    std::uint8_t buffer[100];
    std::uint32_t got = 0;
    EXPECT_EQ(100, context.Read(buffer, 100, &got));
    EXPECT_EQ(0, std::memcmp(buffer, file.bytes().data(), 100));
    EXPECT_EQ(100, context.Position());
    // Origin 1 counts from the current position: 100 + 50 = 150, then 150 - 60 = 90. Origin 0 sets
    // the position outright.
    EXPECT_EQ(150u, context.Seek(50, 1));
    EXPECT_EQ(90u, context.Seek(-60, 1));
    EXPECT_EQ(0xfffffff0u, context.Seek(-16, 0));  // sign-extended, low 32 bits returned
    EXPECT_EQ(980u, context.Seek(980, 0));
    // 20 bytes are left from 980 to the end at 1000, so the read is short and still a success.
    EXPECT_EQ(20, context.Read(buffer, 100, &got));
    EXPECT_EQ(20u, got);
    file.failRead = true;
    EXPECT_EQ(-1, context.Read(buffer, 10, &got));
    // A failed read leaves the position where it was.
    EXPECT_EQ(1000, context.Position());
    context.Close();
    EXPECT_EQ(1, file.closes);
    EXPECT_EQ(-1, context.Position());
    file.failOpen = true;
    EXPECT_FALSE(context.Open());
}

TEST(MovieFileContextDeathTest, UnknownSeekOriginIsFatal) {
    MemoryFile file(randomBytes(10, 1));
    FileContext context(&file, 1);
    context.Open();
    // Origin 2 ends the process instead of returning an error. EXPECT_DEATH runs the call in a
    // child process and matches the text it leaves on the error output.
    EXPECT_DEATH(context.Seek(0, 2), "seek origin 2");
}

TEST(MovieIo, BufferSizeRoundsToSlots) {
    // Sizes are rounded up to steps of 0x20000 with a minimum of two steps, and 4096 bytes are
    // added. 0x40000 gives 262144 + 4096 = 266240, while one byte more needs a third step and
    // gives 393216 + 4096 = 397312.
    struct Case {
        std::uint32_t requested, expected;
    } cases[] = {{0, 266240}, {100000, 266240}, {0x40000, 266240}, {0x40001, 0x60000 + 4096}, {300000, 397312}};
    for (const Case& c : cases) EXPECT_EQ(c.expected, IoRecord::RingBufferSize(c.requested)) << c.requested;
}

TEST(MovieIo, OpenByNameAndByBorrowedHandle) {
    MemoryFile file(randomBytes(5000, 2));
    char name[kMovieNameSize];
    EncodeMovieName(&file, 9, name);
    {
        // The inner scope destroys the record, and with it the context it made from the name,
        // before the close count is checked.
        IoRecord record;
        ASSERT_TRUE(record.Open(name, 0));
        std::uint8_t head[16];
        EXPECT_EQ(16u, record.ReadHeader(100, head, 16));
        EXPECT_EQ(0, std::memcmp(head, file.bytes().data() + 100, 16));
    }
    EXPECT_EQ(1, file.closes);  // an owned context closes with the record

    FileContext borrowed(&file, 9);
    borrowed.Open();
    // Moves the context before lending it, so offset 0 of the record has to mean byte 1000 of the
    // file.
    borrowed.Seek(1000, 0);
    {
        IoRecord record;
        ASSERT_TRUE(record.Open(&borrowed, kIoOpenWithHandle));
        std::uint8_t head[8];
        EXPECT_EQ(8u, record.ReadHeader(0, head, 8));  // offsets count from the borrowed position
        EXPECT_EQ(0, std::memcmp(head, file.bytes().data() + 1000, 8));
    }
    // A borrowed context belongs to the caller, so the record must not close it when it goes.
    EXPECT_TRUE(borrowed.IsOpen());

    IoRecord record;
    EXPECT_FALSE(record.Open("not a movie name", 0));
    file.failOpen = true;
    EXPECT_FALSE(record.Open(name, 0));
}

// A reader that checks every delivered byte against the file, moving like a decoder does:
// mostly on from where it stands, sometimes a small skip, sometimes a seek anywhere.
void readAtRandom(IoRecord& record, const std::vector<std::uint8_t>& bytes, std::mt19937& random, int rounds,
                  const std::function<void()>& between, std::uint32_t position = 0) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < rounds; ++i) {
        between();
        std::uint32_t offset;
        // Of six draws, one seeks anywhere, one skips up to 69999 bytes ahead but not past the
        // end, and one names the current position explicitly. The other three pass kIoNoOffset,
        // which continues where the last read stopped.
        switch (random() % 6) {
            case 0: offset = std::uint32_t(random() % bytes.size()); break;
            case 1: offset = std::min<std::uint32_t>(position + random() % 70000, std::uint32_t(bytes.size())); break;
            case 2: offset = position; break;
            default: offset = kIoNoOffset; break;
        }
        std::uint32_t from = offset == kIoNoOffset ? position : offset;
        // At the end of the file there is nothing left to ask for, so the reader goes back to 0
        // with an explicit offset.
        if (from >= bytes.size()) from = offset = 0;
        // Reading past the end is a short read, which ends the movie: stay inside.
        std::uint32_t count = 1 + random() % std::min<std::uint32_t>(150000, std::uint32_t(bytes.size()) - from);
        // Overwrites the bytes of the last round, so old data left in the buffer cannot pass for a
        // delivery.
        out.assign(count, 0xcc);
        ASSERT_EQ(count, record.ReadFrame(offset, out.data(), count)) << "round " << i << " from " << from;
        ASSERT_EQ(0, std::memcmp(out.data(), bytes.data() + from, count)) << "round " << i << " from " << from;
        // Follows the record's own read position. The two have to agree, because a kIoNoOffset
        // round is checked against this value. The starting value therefore has to match what was
        // read before the call.
        position = from + count;
    }
}

TEST(MovieIo, FiveMegabytesByteExactUnderRandomSeeks) {
    // The odd 333 bytes keep the file from ending on a slot boundary, so the last block read is a
    // partial one.
    MemoryFile file(randomBytes(5 * 1024 * 1024 + 333, 5));
    char name[kMovieNameSize];
    EncodeMovieName(&file, 1, name);
    IoRecord record;
    MutexLock lock;
    record.SetCallbacks(lock.callbacks());
    ASSERT_TRUE(record.Open(name, 0));
    std::uint8_t header[64];
    ASSERT_EQ(64u, record.ReadHeader(0, header, 64));
    std::uint32_t size = IoRecord::RingBufferSize(300000);
    std::vector<std::uint8_t> ring(size);
    record.SetInfo(ring.data(), size, std::uint32_t(file.bytes().size()));
    EXPECT_EQ(0u, record.RingSize() % kIoSlotSize);
    // RingBufferSize(300000) is 397312 bytes, which leaves room for three whole slots. The extra
    // 4096 bytes do not count towards the ring.
    EXPECT_GE(record.RingSize(), 3 * kIoSlotSize);
    std::mt19937 random(77);
    readAtRandom(record, file.bytes(), random, 1500, [&] {
        // Runs none to three fill steps before a read, so the reader meets the ring at varying
        // levels, from data already waiting to data it has to fetch itself.
        for (int k = int(random() % 4); k > 0; --k) EXPECT_GE(record.Idle(), 0);
        EXPECT_LE(record.BufferedCount(), record.RingSize());
    }, 64);
    EXPECT_FALSE(record.ReadError());
    // More than one slot was buffered at some point, which shows that the reading ahead really
    // took place.
    EXPECT_GT(record.HighestBuffered(), kIoSlotSize);
}

TEST(MovieIo, BackgroundThreadFillsWhileTheDecoderReads) {
    MemoryFile file(randomBytes(5 * 1024 * 1024, 6));
    char name[kMovieNameSize];
    EncodeMovieName(&file, 1, name);
    IoRecord record;
    MutexLock lock;
    // Both threads go through this one mutex, the background thread in Idle and the test thread in
    // ReadFrame.
    record.SetCallbacks(lock.callbacks());
    ASSERT_TRUE(record.Open(name, 0));
    std::vector<std::uint8_t> ring(IoRecord::RingBufferSize(500000));
    record.SetInfo(ring.data(), std::uint32_t(ring.size()), std::uint32_t(file.bytes().size()));
    std::atomic<bool> stop{false};
    std::thread background([&] {
        while (!stop.load()) {
            // 0 means that there was nothing to do and -1 that the lock was taken. In both cases
            // the thread gives up its turn instead of spinning.
            if (record.Idle() <= 0) std::this_thread::yield();
        }
    });
    std::mt19937 random(78);
    // A failed ASSERT inside the helper returns from the helper alone. The thread is still stopped
    // and joined below, which it has to be, since destroying a running std::thread ends the
    // program.
    readAtRandom(record, file.bytes(), random, 800, [] {});
    stop = true;
    background.join();
    EXPECT_FALSE(record.ReadError());
}

TEST(MovieIo, ShortReadSetsTheErrorAndEndsDelivery) {
    MemoryFile file(randomBytes(400000, 7));
    char name[kMovieNameSize];
    EncodeMovieName(&file, 1, name);
    IoRecord record;
    MutexLock lock;
    record.SetCallbacks(lock.callbacks());
    ASSERT_TRUE(record.Open(name, 0));
    std::vector<std::uint8_t> ring(IoRecord::RingBufferSize(0));
    // The header claims a longer file than there is.
    record.SetInfo(ring.data(), std::uint32_t(ring.size()), 600000);
    std::vector<std::uint8_t> out(600000);
    // The request covers 600000 bytes but the file ends after 400000. What exists is delivered,
    // and the shortfall sets the error.
    EXPECT_EQ(400000u, record.ReadFrame(0, out.data(), 600000));
    EXPECT_TRUE(record.ReadError());
    // Once the error is set, even bytes that exist at offset 0 are no longer delivered, and Idle
    // has nothing more to do.
    EXPECT_EQ(0u, record.ReadFrame(0, out.data(), 10));
    EXPECT_EQ(0, record.Idle());
}

TEST(MovieIo, IdleAnswersLockFailureAndSuspension) {
    MemoryFile file(randomBytes(300000, 8));
    char name[kMovieNameSize];
    EncodeMovieName(&file, 1, name);
    IoRecord record;
    MutexLock lock;
    int failures = 0;
    record.SetCallbacks(lock.callbacks());
    ASSERT_TRUE(record.Open(name, 0));
    std::vector<std::uint8_t> ring(IoRecord::RingBufferSize(0));
    record.SetInfo(ring.data(), std::uint32_t(ring.size()), 300000);
    // A table whose lock attempt is always refused. The lambdas capture nothing so that they fit
    // plain function pointers, and the counter therefore travels as the user pointer.
    IoCallbacks refusing{&failures, [](void*) {}, [](void*) { return false; }, [](void*) {},
                         [](void* u) { ++*static_cast<int*>(u); }};
    record.SetCallbacks(refusing);
    // A refused lock gives -1 and one call of the failure callback, as opposed to 0 for having no
    // work.
    EXPECT_EQ(-1, record.Idle());
    EXPECT_EQ(1, failures);
    record.SetCallbacks(lock.callbacks());
    EXPECT_EQ(1u, record.BackgroundControl(kIoSuspend | kIoWait));
    // While suspended, Idle answers 0 and reads nothing, though the ring is empty.
    EXPECT_EQ(0, record.Idle());
    EXPECT_EQ(0u, record.BackgroundControl(kIoResume | kIoWait));  // runs one step
    EXPECT_EQ(kIoSlotSize, record.BufferedCount());
    // A step that reads returns the number of bytes it fetched, here one full slot.
    EXPECT_EQ(std::int32_t(kIoSlotSize), record.Idle());
    EXPECT_EQ(0, record.Idle());  // both slots of the ring are full
    // Two slots of 131072 bytes make 262144, less than the file's 300000. Idle returned 0 because
    // the ring was full, not because the file had ended.
    EXPECT_EQ(2 * kIoSlotSize, record.DataLeft());
}

}  // namespace
