// The client layer: answers from the result flags, the shared request sequence stopping at
// the first failure (a recording transport sees which operations ran), the shared client
// handle across threads, and cancel.
#include <app/common/sns/SnsClient.h>
#include <app/common/sns/SnsClientTesting.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vireo::sns::test {
namespace {

// Checks the client layer through two switches: result flags that decide how the program's
// transport answers, and a transport factory that puts Recorder in its place. Recorder notes a
// call and passes it on, so the flags still decide the answer while gCalls shows which operations
// ran and in what order. Flags, last error and factory are global, so the fixture puts them back
// after a test. The later tests use real threads to check the count of client handles and the
// waking of a waiting worker.
std::vector<std::string> gCalls;
std::int32_t gCancels = 0;

// Records each call and answers as the program does.
class Recorder final : public SocialTransport {
public:
    std::int32_t connect() override {
        gCalls.push_back("connect");
        return SocialTransport::connect();
    }
    std::int32_t checkLogin() override {
        gCalls.push_back("checkLogin");
        return SocialTransport::checkLogin();
    }
    std::int32_t readNotice(char* b, std::int32_t c, std::int32_t* l) override {
        gCalls.push_back("readNotice");
        return SocialTransport::readNotice(b, c, l);
    }
    // Counts the call without passing it on, so a test can tell how often a cancel reached the
    // transport.
    void cancel() override { ++gCancels; }
};
SocialTransport* openRecorder(std::int32_t) {
    return new Recorder();
}

class SnsClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        gCalls.clear();
        gCancels = 0;
        testing::setResultFlags(0);
        testing::setLastError(0);
    }
    void TearDown() override {
        setTransportFactory(nullptr);
        testing::setResultFlags(0);
        testing::setLastError(0);
    }
};

// Runs the same operations under different flags. When several are set, the order is 0x04, 0x08,
// 0x10, 0x20: 0x3C answers 12, and without 0x04 the rest, 0x38, answers 4. 0x01 changes the login
// check alone and gives way to the others, so 0x21 answers 13 there and not 3. 0x02 changes no
// answer and can just be asked for.
TEST_F(SnsClientTest, EveryOperationAnswersFromTheFlagsByPriority) {
    const struct Case {
        std::uint32_t flags;
        std::int32_t operation, login;
    } cases[] = {
        {0, 1, 1},          {0x01, 1, 3},        {0x02, 1, 1},  {0x03, 1, 3}, {0x04, 12, 12},
        {0x08, 4, 4},       {0x10, 10, 10},      {0x20, 13, 13}, {0x0C, 12, 12}, {0x3C, 12, 12},
        {0x38, 4, 4},       {0x30, 10, 10},      {0x21, 13, 13},
    };
    for (const Case& c : cases) {
        testing::setResultFlags(c.flags);
        SnsConnection connection;
        SnsParamList list;
        std::int64_t id = 0;
        std::int32_t word = 0;
        char text[64] = {};
        // A braced list is evaluated from left to right, so the operations run in the order
        // written, all on one connection.
        const std::int32_t answers[] = {
            connection.connect(),
            connection.checkText("x", &word),
            connection.post(list, &id),
            connection.postScore(list, &id),
            connection.sendParams(list),
            connection.linkTwitter(&list),
            connection.getTwitterCode(text, 64),
            connection.beginImageUpload(1280, 720),
            connection.uploadImageChunk(0, text, 4, &id),
            connection.downloadImage(1, 0, text, 64, &word, &word, &word),
            connection.getUserStatus(nullptr, 6, nullptr, 16, &word, nullptr),
            connection.like(1, &word),
            connection.report(1, "spam"),
            connection.readPost(1, &list),
            connection.readProfile("me", &list),
            connection.readNotice(text, 64, &word),
        };
        for (std::int32_t a : answers) EXPECT_EQ(a, c.operation) << std::hex << c.flags;
        EXPECT_EQ(connection.checkLogin(), c.login) << std::hex << c.flags;
        EXPECT_EQ(list.count(), 0) << "no operation writes its outputs";
        EXPECT_EQ(isSnsResultFlagSet(0x02), (c.flags & 0x02) != 0);
    }
}

// The last error is looked at first, through the mask: 5 under -1 stops with 11 and detail 5
// before anything is started or connected. 7 under 8 has no common bit, so that request goes on,
// while 8 under 8 stops.
TEST_F(SnsClientTest, TheRequestSequenceEndsAtTheFirstFailure) {
    setTransportFactory(&openRecorder);
    struct Owner {
        std::int32_t started = 0;
    } owner;
    SnsRequestStart start;
    // The callback gets the owner back as an untyped pointer, so start.owner must point at the
    // same type it is cast to here.
    start.markStarted = [](void* o) { ++static_cast<Owner*>(o)->started; };
    start.owner = &owner;
    const struct Case {
        std::uint32_t flags;
        std::int32_t lastError, mask, result, detail;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 0, -1, 1, 0, {"connect"}},
        {0x01, 0, -1, 1, 0, {"connect"}},
        {0x04 | 0x08, 0, -1, 12, 0, {"connect"}},
        {0, 5, -1, 11, 5, {}},
        {0, 7, 8, 1, 0, {"connect"}},  // the information fetch counts only bit 3
        {0, 8, 8, 11, 8, {}},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        owner.started = 0;
        testing::setResultFlags(c.flags);
        testing::setLastError(c.lastError);
        start.errorMask = c.mask;
        SnsClient client;
        SnsConnection connection;
        // Starts at a value no row expects, so a detail of 0 proves that the call wrote it.
        std::int32_t detail = -1;
        EXPECT_EQ(beginSnsRequest(client, connection, start, &detail), c.result) << c.flags << " " << c.lastError;
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(gCalls, c.calls);
        // The start is marked before the connect is known to work: the row answering 12 has still
        // started once.
        EXPECT_EQ(owner.started, c.calls.empty() ? 0 : 1);
    }
}

// The instance appears with the first handle and goes with the last, so both scope ends must bring
// the count back to zero. The threaded part then makes and drops 8,000 handles beside one that is
// held.
TEST_F(SnsClientTest, HandlesShareOneInstanceFreedWithTheLast) {
    EXPECT_EQ(testing::clientUseCount(), 0);
    EXPECT_EQ(testing::sharedClient(), nullptr);
    {
        SnsClient a;
        SnsClient b;
        ASSERT_NE(a.instance(), nullptr);
        EXPECT_EQ(a.instance(), b.instance());
        EXPECT_EQ(testing::clientUseCount(), 2);
        EXPECT_TRUE(a.isReady());
        EXPECT_EQ(a.getLastError(), 0);
    }
    EXPECT_EQ(testing::clientUseCount(), 0);
    EXPECT_EQ(testing::sharedClient(), nullptr);

    // Workers make and drop handles on their own threads: the count stays whole.
    SnsClient held;
    // The held handle keeps the instance alive during the loop. Without it the count could drop to
    // zero between two workers, and a new instance could have another address.
    const void* shared = held.instance();
    std::atomic<bool> same{true};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                SnsClient c;
                if (c.instance() != shared) same = false;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_TRUE(same);
    EXPECT_EQ(testing::clientUseCount(), 1);
}

// Each round begins with no instance, so both threads race to create the first one. Two separate
// instances, or a lost count, would show in the checks.
TEST_F(SnsClientTest, HandlesMadeOnTwoThreadsAtOnceShareOneInstance) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> ready{0};
        const void* seen[2] = {};
        std::atomic<bool> release{false};
        auto make = [&](int i) {
            // The counter serves two meetings: at 2 both threads stand before the constructor, at
            // 4 both hold a handle. Passing 2 is enough for the first, since a quick thread may
            // already have raised it to 3.
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            SnsClient c;
            seen[i] = c.instance();
            ++ready;
            while (!release.load()) std::this_thread::yield();
        };
        std::thread a(make, 0), b(make, 1);
        while (ready.load() < 4) std::this_thread::yield();
        // Both handles are still alive here, because the threads hold them until release is set.
        EXPECT_EQ(testing::clientUseCount(), 2);
        release = true;
        a.join();
        b.join();
        ASSERT_NE(seen[0], nullptr);
        // Read after the joins, which make the plain pointers written by the threads visible here.
        EXPECT_EQ(seen[0], seen[1]) << "round " << round;
        EXPECT_EQ(testing::clientUseCount(), 0);
    }
}

TEST_F(SnsClientTest, CancelSetsTheFlagOnceAndWakesTheTransport) {
    setTransportFactory(&openRecorder);
    SnsConnection connection;
    ASSERT_NE(connection.lock(), nullptr);
    EXPECT_FALSE(connection.isCancelled());
    connection.cancel();
    EXPECT_TRUE(connection.isCancelled());
    connection.cancel();
    EXPECT_TRUE(connection.isCancelled());
    // The flag stays set, yet the second cancel is passed on to the transport too.
    EXPECT_EQ(gCancels, 2);
    EXPECT_EQ(connection.condition()->released(), 0) << "a cancel with no waiter is not remembered";
}

// The worker tests the flag under the lock and tests it again after waking, so it leaves because
// of the cancel and not because of the wake alone.
TEST_F(SnsClientTest, CancelReleasesAWorkerWaitingOnTheConnection) {
    SnsConnection connection;
    std::atomic<bool> out{false};
    std::thread worker([&] {
        plat::os::ScopedCriticalSection hold(*connection.lock());
        while (!connection.isCancelled()) connection.condition()->wait();
        out = true;
    });
    while (connection.condition()->waiters() == 0) std::this_thread::yield();
    // Sent once a waiter is counted, so the wake itself is tested. Any earlier, the worker might
    // find the flag set and never wait.
    connection.cancel();
    worker.join();
    EXPECT_TRUE(out);
}

}  // namespace
}  // namespace vireo::sns::test
