/*
 * Compresses known bytes with zlib, inflates them through a DecompressionStream and compares the
 * results, for whole, damaged and random input. A holder takes a record from a fixed pool with
 * acquire, inflates with inflateWhole and gives the record back through release or its destructor.
 * The pool and the work heap behind it are shared by the whole process, so the fixture checks
 * after its tests that both are back to their empty state. Other cases use up the pool, starve the
 * heap from a second thread and inflate on eight threads at once.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <app/common/io/DecompressionStream.h>
#include <plat/fs/Testing.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

using namespace vireo::io;
namespace io_testing = vireo::io::testing;

namespace {

// The same size, seed and kind give the same bytes on each run. Compressible output repeats a
// 17-character text with the generator's top bit added, so a position holds one of two
// neighbouring values. The other kind takes the generator's top eight bits, which deflate can
// hardly shrink.
std::vector<unsigned char> pattern(std::size_t size, std::uint32_t seed, bool compressible) {
    std::vector<unsigned char> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = compressible ? static_cast<unsigned char>("hollinfall tarka "[i % 17] + (seed >> 31))
                                : static_cast<unsigned char>(seed >> 24);
    }
    return bytes;
}

std::vector<unsigned char> deflateWith(const std::vector<unsigned char>& plain, int level) {
    // compress2 reads size as the room available and overwrites it with the length used, so the
    // vector starts at the worst case and is cut afterwards.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<unsigned char> out(size);
    EXPECT_EQ(Z_OK, compress2(out.data(), &size, plain.data(), uLong(plain.size()), level));
    out.resize(size);
    return out;
}

// Every test leaves the pool empty and the work heap whole.
class DecompressionTest : public ::testing::Test {
protected:
    void SetUp() override { initDecompressionHeap(); }
    void TearDown() override {
        EXPECT_EQ(0, io_testing::decompressionStreamsInUse());
        // Free bytes equal to usable bytes mean that no zlib state is still allocated, which the
        // count of records alone would not show.
        EXPECT_EQ(io_testing::decompressionHeapUsableBytes(), io_testing::decompressionHeapFreeBytes());
    }

    // Takes a record for one call; the holder's destructor returns it on the way out. The size of
    // out is the exact length expected, so a stream that yields more or fewer bytes is an error.
    int Inflate(const std::vector<unsigned char>& stream, std::vector<unsigned char>& out) {
        DecompressionStream holder;
        holder.acquire();
        return holder.inflateWhole(stream.data(), std::uint32_t(stream.size()), out.data(), std::uint32_t(out.size()));
    }
};

}  // namespace

TEST_F(DecompressionTest, InflatesZlibStreamsOfEveryKind) {
    // The sizes run from nothing to 3 MiB. Level 0 stores the bytes uncompressed, which takes
    // another path through inflate than the coded levels do.
    struct Case {
        std::size_t size;
        bool compressible;
        int level;
    } cases[] = {
        {0, true, 6},        {1, true, 6},         {10368, true, 9}, {10368, false, 6},
        {100000, false, 0},  {1 << 20, true, 9},   {3 << 20, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> plain = pattern(c.size, std::uint32_t(c.size), c.compressible);
        // Made one byte too long and then shrunk, so that data() points at real storage even for
        // size 0. The 0xEE filling shows up any byte the inflate did not write.
        std::vector<unsigned char> out(c.size + 1, 0xEE);
        out.resize(c.size);
        ASSERT_EQ(kInflateOk, Inflate(deflateWith(plain, c.level), out)) << c.size;
        EXPECT_TRUE(plain == out) << c.size;
    }
}

TEST_F(DecompressionTest, InflatesAStreamMadeByPython) {
    plat::fs::testing::TempFolder temp;
    std::string path = std::string(temp.Path()) + "/chunk.z";
    // The system's own interpreter starts fastest; any python3 will do.
    std::string python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::string command = python + " -c \"import zlib,sys; sys.stdout.buffer.write(zlib.compress(b'sys/filelist:' * 700, 9))\" > " + path;
    ASSERT_EQ(0, std::system(command.c_str()));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as the declaration of a function.
    std::vector<unsigned char> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string expected;
    for (int i = 0; i < 700; ++i) expected += "sys/filelist:";
    std::vector<unsigned char> out(expected.size());
    ASSERT_EQ(kInflateOk, Inflate(stream, out));
    EXPECT_EQ(expected, std::string(out.begin(), out.end()));
}

TEST_F(DecompressionTest, DamagedStreamsFailWithoutHanging) {
    const std::vector<unsigned char> plain = pattern(50000, 7, true);
    const std::vector<unsigned char> good = deflateWith(plain, 6);
    auto cut = [&](std::size_t n) { return std::vector<unsigned char>(good.begin(), good.begin() + long(n)); };
    auto flipped = [&](std::size_t at) {
        std::vector<unsigned char> s = good;
        // XOR with a nonzero value changes the byte whatever it was, so the stream is sure to
        // differ from the good one.
        s[at] ^= 0x5A;
        return s;
    };
    // Just the two leading bytes become gzip's; the rest is still the zlib stream.
    std::vector<unsigned char> gzip = good;
    gzip[0] = 0x1F;
    gzip[1] = 0x8B;
    // A zlib stream ends in a four-byte check word, hence the cuts of 4 and 1 and the flip 2 bytes
    // before the end. The last three cases use an intact stream with a wrong expected length:
    // 50001, 49999 and 0 for 50000 bytes.
    struct Case {
        const char* what;
        std::vector<unsigned char> stream;
        std::size_t expected;
    } cases[] = {
        {"empty input", {}, plain.size()},
        {"header only", cut(2), plain.size()},
        {"cut in the middle", cut(good.size() / 2), plain.size()},
        {"check word missing", cut(good.size() - 4), plain.size()},
        {"last byte missing", cut(good.size() - 1), plain.size()},
        {"bad header", flipped(0), plain.size()},
        {"bad data", flipped(good.size() / 3), plain.size()},
        {"bad check word", flipped(good.size() - 2), plain.size()},
        {"gzip magic", gzip, plain.size()},
        {"ends early", good, plain.size() + 1},
        {"ends late", good, plain.size() - 1},
        {"nothing expected", good, 0},
    };
    for (Case& c : cases) {
        std::vector<unsigned char> out(c.expected);
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(kInflateDataError, Inflate(c.stream, out)) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    }
}

TEST_F(DecompressionTest, FailuresAreNumberedDebugPrintLinesSilentWhileTheLogIsOff) {
    vireo::initDebugLog();
    const std::vector<unsigned char> good = deflateWith(pattern(1000, 3, true), 6);
    std::vector<unsigned char> out(2000);
    plat::os::testing::DebugOutputCapture capture;
    EXPECT_EQ(kInflateDataError, Inflate(good, out));
    EXPECT_EQ("", capture.Text());
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, true);
    // Read just before the failing call, because the line it prints carries this number in
    // upper-case hexadecimal.
    const std::uint32_t sequence = vireo::testing::printSequence();
    EXPECT_EQ(kInflateDataError, Inflate(good, out));
    vireo::setDebugOptionBits(vireo::kDebugLogWord, vireo::kDebugLogSwitch, false);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%X:", sequence);
    // Found at position 0, so the failure made while the log was off left nothing in front.
    EXPECT_EQ(0u, capture.Text().find(prefix)) << capture.Text();
    EXPECT_NE(std::string::npos, capture.Text().find("> [Inflate] stream ended after 1000 of 2000 bytes\n"));
}

TEST_F(DecompressionTest, AnEmptyStreamFillsAnEmptyDestination) {
    // Even for no data the stream has a header and a check word, so there is input to read
    // although the destination is null.
    std::vector<unsigned char> stream = deflateWith({}, 6);
    DecompressionStream holder;
    holder.acquire();
    EXPECT_EQ(kInflateOk, holder.inflateWhole(stream.data(), std::uint32_t(stream.size()), nullptr, 0));
}

TEST_F(DecompressionTest, PoolHandsOutLowestFreeRecords) {
    DecompressionStream holders[kDecompressionStreamCount];
    for (auto& h : holders) h.acquire();
    EXPECT_EQ(kDecompressionStreamCount, io_testing::decompressionStreamsInUse());
    // With the pool empty at the start, the holders receive neighbouring records in rising order.
    for (int i = 1; i < kDecompressionStreamCount; ++i) EXPECT_EQ(holders[0].record() + i, holders[i].record());
    z_stream_s* third = holders[2].record();
    holders[2].release();
    EXPECT_FALSE(holders[2].holds());
    holders[2].release();  // holds nothing: no effect
    EXPECT_EQ(kDecompressionStreamCount - 1, io_testing::decompressionStreamsInUse());
    // The third record is the one free place now, so it must be handed out again.
    DecompressionStream again;
    again.acquire();
    EXPECT_EQ(third, again.record());
}

TEST_F(DecompressionTest, ReleasingAnEmptyHolderDoesNothing) {
    DecompressionStream holder;
    holder.release();
    EXPECT_EQ(0, io_testing::decompressionStreamsInUse());
    {
        // The inner scope makes the destructor, not a call to release, give the record back.
        DecompressionStream scoped;
        scoped.acquire();
        EXPECT_EQ(1, io_testing::decompressionStreamsInUse());
    }
    EXPECT_EQ(0, io_testing::decompressionStreamsInUse());
}

// The statement runs in a child process, so the records taken there do not count in this one.
TEST(DecompressionDeathTest, NinthAcquisitionStopsTheProgram) {
    EXPECT_DEATH(
        {
            DecompressionStream holders[kDecompressionStreamCount + 1];
            for (auto& h : holders) h.acquire();
        },
        "no free stream record");
}

// The pool still has free records at the second call; it is the holder that refuses, since taking
// another would lose the first.
TEST(DecompressionDeathTest, AcquiringTwiceStopsTheProgram) {
    EXPECT_DEATH(
        {
            DecompressionStream holder;
            holder.acquire();
            holder.acquire();
        },
        "acquire while a record is held");
}

TEST_F(DecompressionTest, MemoryShortageIsWaitedOut) {
    const std::vector<unsigned char> plain = pattern(200000, 3, true);
    const std::vector<unsigned char> stream = deflateWith(plain, 6);
    // Leave too little for zlib's state: the inflate waits until the memory comes back.
    void* hog = io_testing::takeWorkHeapBytes(io_testing::decompressionHeapFreeBytes() - 2048);
    ASSERT_NE(nullptr, hog);
    // 1 means that the worker has not finished; it is overwritten with the code from inflateWhole.
    std::atomic<int> result{1};
    std::vector<unsigned char> out(plain.size());
    std::thread worker([&] { result = Inflate(stream, out); });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(1, result.load());
    // Must come before the join, as the worker cannot finish until this memory is back.
    io_testing::giveWorkHeapBytes(hog);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result.load() == 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    EXPECT_EQ(kInflateOk, result.load());
    EXPECT_TRUE(plain == out);
}

TEST_F(DecompressionTest, EightThreadsInflateAtOnce) {
    std::vector<std::vector<unsigned char>> plains, streams;
    for (int i = 0; i < kDecompressionStreamCount; ++i) {
        // Even indexes are compressible and odd ones are not, with sizes from 40000 to 47000, so
        // the threads need different amounts of work.
        plains.push_back(pattern(40000 + std::size_t(i) * 1000, std::uint32_t(i), i % 2 == 0));
        streams.push_back(deflateWith(plains.back(), 6));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kDecompressionStreamCount; ++t) {
        threads.emplace_back([&, t] {
            // One holder serves all 20 rounds, so a record is also reused for stream after stream.
            DecompressionStream holder;
            holder.acquire();
            for (int round = 0; round < 20; ++round) {
                // Threads start on different streams and move on by one each round: thread 6 takes
                // 6, 7, 0, 1 and so on.
                const auto& plain = plains[std::size_t((t + round) % kDecompressionStreamCount)];
                const auto& stream = streams[std::size_t((t + round) % kDecompressionStreamCount)];
                std::vector<unsigned char> out(plain.size());
                if (holder.inflateWhole(stream.data(), std::uint32_t(stream.size()), out.data(),
                                        std::uint32_t(out.size())) != kInflateOk ||
                    out != plain) {
                    ++failures;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, failures.load());
}

TEST_F(DecompressionTest, RandomlyDamagedStreamsNeverSucceedWrongly) {
    const std::vector<unsigned char> plain = pattern(20000, 11, true);
    const std::vector<unsigned char> good = deflateWith(plain, 9);
    std::uint32_t seed = 2024;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after a short period, so they are dropped before
        // the remainders are taken.
        return seed >> 8;
    };
    DecompressionStream holder;
    holder.acquire();
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> s = good;
        switch (next() % 3) {
        // The remainder is below the full size, so at least one byte is cut off and the result may
        // be empty.
        case 0:
            s.resize(next() % s.size());
            break;
        // One to four bytes are overwritten. A new byte may equal the old one, which is why
        // success with the right output is accepted below.
        case 1:
            for (int k = 0, n = int(next() % 4) + 1; k < n; ++k) s[next() % s.size()] = std::uint8_t(next());
            break;
        default:
            s.assign(next() % 300, 0);
            for (auto& b : s) b = std::uint8_t(next());
            break;
        }
        // Exactly sized: the sanitizer sees any write past the end.
        std::vector<unsigned char> out(plain.size());
        int r = holder.inflateWhole(s.data(), std::uint32_t(s.size()), out.data(), std::uint32_t(out.size()));
        ASSERT_TRUE(r == kInflateDataError || (r == kInflateOk && out == plain)) << round;
    }
}
