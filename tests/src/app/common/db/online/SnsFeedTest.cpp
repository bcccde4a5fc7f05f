// The social feed's requests with a scripted transport on worker threads (every wait is
// bounded), the wait message and its cancel, the information fetch's throttles, and the
// post slots: placing fetched posts, claims, names that designate slots, display names.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <app/common/db/online/DatabaseSns.h>
#include <app/common/io/ExeConfig.h>
#include <app/common/sns/SnsClientTesting.h>
#include <gtest/gtest.h>
#include <plat/os/Clock.h>
#include <util/lib_gf/Config.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../DbSheetFixture.h"

namespace vireo::db::test {
namespace {

using namespace std::chrono_literals;

// What the next transports answer, stage by stage; a blocking stage waits until aborted.
struct Script {
    // The answers of connect, checkLogin, getUserStatus and readNotice. Zero lets the request go
    // on to its next stage; another value ends it there.
    std::int32_t connect = 0, authenticate = 0, request = 0, read = 0;
    bool blockInConnect = false;
    std::vector<sns::SocialPostRecord> records;
    // A count of its own lets the service claim more records than it delivered, which is how the
    // limits on the receiving side are tested.
    std::int32_t reportedCount = -1;  // -1: the records' number
    std::string text;
    std::int32_t reportedLength = -1;
    sns::SocialReply reply{};
};
// Worker threads read the script without a lock, so a test must fill it before it starts a request
// and leave it alone until that request has ended.
Script gScript;
std::mutex gMutex;
std::condition_variable gWake;
// Guarded by gMutex. It stays true once a cancel has come, so a test that wants a second blocking
// request must clear it first.
bool gAborted = false;
// True only while a worker waits inside connect(). Tests wait for true before they act on a
// blocked request, and expect false right after a cancel as proof that the worker has left the
// call.
std::atomic<bool> gInsideCall{false};
std::atomic<std::int32_t> gOpened{0};

// The transport that worker threads run against. It holds no state of its own: its answers come
// from gScript, and cancel() reaches a waiting connect() through gAborted and gWake.
class ScriptedTransport final : public sns::SocialTransport {
public:
    std::int32_t connect() override {
        if (!gScript.blockInConnect) return gScript.connect;
        gInsideCall = true;
        std::unique_lock<std::mutex> hold(gMutex);
        // The predicate covers a cancel that arrives before the wait begins: gAborted is then
        // already true and the wait ends at once. The 20 s bound is longer than the tests' own 10
        // s deadlines, so a missed cancel shows up as a failure there and not as a hang.
        gWake.wait_for(hold, 20s, [] { return gAborted; });
        gInsideCall = false;
        // A result that no test expects, so it would be noticed if a cancelled request reported
        // the transport's answer in place of its own.
        return 99;
    }
    std::int32_t checkLogin() override { return gScript.authenticate; }
    std::int32_t getUserStatus(const std::int32_t* values, std::int32_t count, sns::SocialPostRecord* out,
                               std::int32_t capacity, std::int32_t* received, sns::SocialReply* reply) override {
        EXPECT_NE(values, nullptr);
        EXPECT_EQ(count, 6);
        EXPECT_EQ(capacity, 16);
        // Copies no more than the buffer holds, yet may report a larger count below, so the caller
        // has to limit the count itself.
        const std::size_t n = std::min<std::size_t>(gScript.records.size(), std::size_t(capacity));
        for (std::size_t i = 0; i < n; ++i) out[i] = gScript.records[i];
        *received = gScript.reportedCount >= 0 ? gScript.reportedCount : std::int32_t(n);
        *reply = gScript.reply;
        return gScript.request;
    }
    std::int32_t readNotice(char* buffer, std::int32_t maximum, std::int32_t* length) override {
        EXPECT_EQ(maximum, 102399);
        const std::size_t n = std::min<std::size_t>(gScript.text.size(), std::size_t(maximum));
        // Copies the bare bytes without a terminating zero. The caller must add it, since the
        // tests read the text as a C string.
        std::memcpy(buffer, gScript.text.data(), n);
        *length = gScript.reportedLength >= 0 ? gScript.reportedLength : std::int32_t(n);
        return gScript.read;
    }
    // Comes from another thread than the one waiting in connect(). The flag is set under the mutex
    // so that the waiter cannot miss it between its check and its sleep.
    void cancel() override {
        std::lock_guard<std::mutex> hold(gMutex);
        gAborted = true;
        gWake.notify_all();
    }
};

sns::SocialTransport* openScripted(std::int32_t) {
    ++gOpened;
    return new ScriptedTransport();
}

// The defaults make a plain post: kind 0, a value of 10, which is rank 0, and no screen name, so
// that its display name is just its name.
sns::SocialPostRecord post(std::int64_t id, const char* name, std::int32_t kind = 0, std::int32_t value = 10,
                           const char* screen = "") {
    sns::SocialPostRecord r{};
    r.postId = id;
    std::strncpy(r.name, name, sizeof r.name);
    r.kind = kind;
    r.value = value;
    std::strncpy(r.screenName, screen, sizeof r.screenName);
    return r;
}

// Polls until the request finishes (bounded); the number of polls that said "running".
template <class Poll>
std::int32_t pollToEnd(Poll poll) {
    // Measured in real time, because the fixture's manual clock stands still while the worker
    // runs. A request that never ends becomes a test failure and not an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::int32_t running = 0;
    while (poll() == 0) {
        ++running;
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the request never finished";
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    return running;
}

// One screen at most, id 5 while it lives; lookups and destroys are recorded.
struct Gui {
    // The fake screen's state: live tells whether it exists, and a test sets closed to act as the
    // user closing it. destroyCalls keeps each id passed in, while destroyed counts only calls
    // that removed a live screen.
    std::vector<std::string> opened;
    std::vector<std::string> openedNames;
    bool live = false;
    bool closed = false;
    std::int32_t destroyed = 0;
    std::vector<std::int32_t> destroyCalls;
    std::vector<std::string> lookups;
} gGui;

// Builds the screen and text services over gGui. The lambdas capture nothing, so everything they
// record or answer from must be in that global.
SnsGuiServices guiServices() {
    SnsGuiServices s;
    s.openSystemMessage = [](const FixedName& screen, const char* id) -> std::int32_t {
        gGui.opened.push_back(id);
        gGui.openedNames.push_back(screen.c_str());
        gGui.live = true;
        return 5;
    };
    s.screenIdByName = [](const FixedName& screen) -> std::int32_t {
        gGui.lookups.push_back(screen.c_str());
        // Without a live screen the lookup answers -1, and that id then reaches destroyScreen,
        // which must do nothing with it.
        return gGui.live && screen == snsNoticeScreenName ? 5 : -1;
    };
    s.screenClosed = [](std::int32_t id) { return id < 0 || gGui.closed; };
    s.destroyScreen = [](std::int32_t id) {
        gGui.destroyCalls.push_back(id);
        if (id == 5 && gGui.live) {
            gGui.live = false;
            ++gGui.destroyed;
        }
    };
    s.formatText = [](const char* id, const char* const* p, std::int32_t n, char* out, std::int32_t cap) {
        // Knows a single template with two parameters and joins them as name@screen; -1 stands for
        // a text that cannot be formatted.
        if (std::strcmp(id, "$f_sns_44") != 0 || n != 2) return -1;
        return std::int32_t(std::snprintf(out, std::size_t(cap), "%s@%s", p[0], p[1]));
    };
    s.text = [](const char* id) -> const char* { return std::strcmp(id, "$f_sns_45") == 0 ? "..." : nullptr; };
    s.framingBrackets = [](char open[3], char close[3]) {
        // Each bracket is one two-byte character; the third byte copied is the literal's
        // terminating zero.
        std::memcpy(open, "\x81\x79", 3);
        std::memcpy(close, "\x81\x7A", 3);
        return true;
    };
    return s;
}

// Puts one executable option in force for the length of a block. The destructor detaches the tree
// in its body, before the member tree_ is destroyed, so the global configuration never points at a
// dead tree.
class ExeOption {
public:
    ExeOption(const char* key, const char* value) {
        auto* section = new Gf::ConfigElement("tarka.exe");
        section->addDetail(new Gf::ConfigDetail(key, value));
        tree_.addElement(section);
        io::getExeConfig().attach(&tree_);
    }
    ~ExeOption() { io::getExeConfig().attach(nullptr); }

private:
    Gf::ConfigRoot tree_;
};

// Sets up a feed that talks to the scripted transport, the fake screen and a manual clock. Tests
// fill gScript, start a request and poll it to its end; time for the throttles and the wait
// message passes only when a test advances clock_.
class SnsFeedTest : public DbSheetTest {
protected:
    void SetUp() override {
        DbSheetTest::SetUp();
        // Sleeping must not move this clock, or the tests one millisecond before and at a limit
        // would not be exact.
        clock_.SetSleepAdvances(false);
        gScript = Script();
        gAborted = false;
        gOpened = 0;
        gGui = Gui();
        sns::testing::setResultFlags(0);
        sns::testing::setLastError(0);
        sns::setTransportFactory(&openScripted);
        setSnsGuiServices(guiServices());
        DatabaseConfig::createInstance();
        // Flag 16 lets posts be fetched and claimed, flag 17 lets them be stored. The
        // configuration instance has to exist before they are set.
        setConfigFlag(16, 1);
        setConfigFlag(17, 1);
        testing::resetSnsState();
    }
    void TearDown() override {
        // Resets the feed while its transport, screens and configuration are still in place, and
        // only then takes these away.
        testing::resetSnsState();
        sns::setTransportFactory(nullptr);
        setSnsGuiServices(SnsGuiServices{});
        setConfigEnvironment(ConfigEnvironment{});
        DatabaseConfig::destroyInstance();
        DbSheetTest::TearDown();
    }
    plat::os::testing::ManualClock clock_;
};

TEST_F(SnsFeedTest, SwitchesThatKeepTheRequestsFromStarting) {
    {
        // The option lasts to the end of this block, so the next block starts without it.
        ExeOption option("disable_sns", "yes");
        snsStartPostFetch();
        snsStartInfoFetch();
        EXPECT_FALSE(snsPostFetchRunning());
        EXPECT_FALSE(snsInfoFetchRunning());
    }
    {
        ExeOption option("disable_sns", "Yes");  // only the exact text counts
        snsStartPostFetch();
        EXPECT_TRUE(snsPostFetchRunning());
        pollToEnd(snsPollPostFetch);
    }
    setConfigFlag(16, 0);
    snsStartPostFetch();
    EXPECT_FALSE(snsPostFetchRunning()) << "posts need configuration flag 16";
    snsStartInfoFetch();
    EXPECT_TRUE(snsInfoFetchRunning()) << "the information text does not";
    pollToEnd(snsPollInfoFetch);

    ConfigEnvironment env;
    // Bit 2 of the application flags stops both kinds of request, even with configuration flag 16
    // set again.
    env.applicationFlags = [] { return std::uint32_t(1u << 2); };
    setConfigEnvironment(env);
    setConfigFlag(16, 1);
    // Lifts the wait left by the information fetch above, so that only the application flag can
    // hold the next one back.
    snsClearInfoText();
    snsStartPostFetch();
    snsStartInfoFetch();
    EXPECT_FALSE(snsPostFetchRunning());
    EXPECT_FALSE(snsInfoFetchRunning());
}

TEST_F(SnsFeedTest, APostFetchStoresItsRecordsRepliesAndFlags) {
    gScript.records = {post(11, "alpha"), post(12, "beta", 0, 55), post(13, "gamma")};
    gScript.reply.values[0] = 0xAABBCCDD;
    gScript.reply.values[1] = 7;
    // Flags are numbered from each byte's highest bit: flag n is bit 0x80 >> (n % 8) of byte n /
    // 8. Flag 0 is thus 0x80 in byte 0, and flag 255 is 0x01 in byte 31.
    gScript.reply.flagBlock[0] = 0x80;   // flag 0
    gScript.reply.flagBlock[31] = 0x01;  // flag 255
    snsStartPostFetch();
    pollToEnd(snsPollPostFetch);
    EXPECT_EQ(snsGetLastResult(), 0);
    EXPECT_EQ(snsGetReplyWord0(), 0xAABBCCDDu);
    EXPECT_EQ(snsGetReplyWord1(), 7u);
    EXPECT_TRUE(sns::applicationFlag(0));
    EXPECT_TRUE(sns::applicationFlag(255));
    EXPECT_FALSE(sns::applicationFlag(1));
    SnsPostSlots& slots = snsPostSlots();
    EXPECT_STREQ(slots.slot(0).displayName, "alpha");
    EXPECT_EQ(slots.slot(1).postId, 12);
    EXPECT_EQ(slots.slot(1).held, 0);
    // The post's value of 55 lies in the range 20 to 59 and gives rank 2.
    EXPECT_EQ(slots.getRank(name("1")), 2);
    EXPECT_EQ(slots.slot(3).displayName[0], 0);
    EXPECT_FALSE(snsPostFetchRunning());
}

TEST_F(SnsFeedTest, EachStageEndsTheRequestWithItsResult) {
    // The first four columns are what the stages answer, the last two what the request must
    // report. Only a status problem fills the code, with the status itself; a failure at a later
    // stage leaves it 0.
    const struct Case {
        std::int32_t status, connect, authenticate, request;
        bool info;
        std::int32_t result, code;
    } cases[] = {
        {5, 0, 0, 0, false, 11, 5},   // a status problem
        {0, 4, 0, 0, false, 4, 0},
        {0, 0, 3, 0, false, 3, 0},
        {0, 0, 0, 10, false, 10, 0},
        {7, 0, 0, 0, true, 0, 0},     // the text looks at bit 3 only
        {8, 0, 0, 0, true, 11, 8},
        {0, 12, 0, 0, true, 12, 0},
    };
    for (const Case& c : cases) {
        gScript = Script();
        sns::testing::setLastError(c.status);
        gScript.connect = c.connect;
        gScript.authenticate = c.authenticate;
        gScript.request = c.request;
        gScript.text = "hello";
        // Without this the throttle after the previous row's information fetch would keep the next
        // one from starting.
        snsClearInfoText();
        if (c.info) {
            snsStartInfoFetch();
            pollToEnd(snsPollInfoFetch);
        } else {
            snsStartPostFetch();
            pollToEnd(snsPollPostFetch);
        }
        EXPECT_EQ(snsGetLastResult(), c.result) << c.status << c.connect << c.authenticate << c.request;
        EXPECT_EQ(snsGetLastCode(), c.code);
    }
    sns::testing::setLastError(0);
    // Without a transport the connections answer from the result flags: connect ends every
    // request, and only the not-logged-in bit alone lets it reach the login check.
    sns::setTransportFactory(nullptr);
    // When two bits are set, one of them wins: 0x0C gives 12 like 0x04 alone, and 0x30 gives 10
    // like 0x10 alone. Flags 0, 0x01 and 0x02 all end in result 1.
    const struct Offline {
        std::uint32_t flags;
        std::int32_t result, code;
    } offline[] = {{0, 1, 0}, {0x01, 1, 0}, {0x02, 1, 0}, {0x04, 12, 0}, {0x08, 4, 0},
                   {0x10, 10, 0}, {0x20, 13, 0}, {0x0C, 12, 0}, {0x30, 10, 0}};
    for (const Offline& o : offline) {
        for (const bool info : {false, true}) {
            sns::testing::setResultFlags(o.flags);
            snsClearInfoText();
            if (info) {
                snsStartInfoFetch();
                pollToEnd(snsPollInfoFetch);
            } else {
                snsStartPostFetch();
                pollToEnd(snsPollPostFetch);
            }
            EXPECT_EQ(snsGetLastResult(), o.result) << o.flags << " info " << info;
            EXPECT_EQ(snsGetLastCode(), o.code) << o.flags;
        }
    }
    sns::testing::setResultFlags(0);
}

TEST_F(SnsFeedTest, ASlowRequestShowsTheWaitMessageAndClosingItCancelsAfterTheWorkerStops) {
    gScript.blockInConnect = true;
    snsStartPostFetch();
    // Waits until the worker is really blocked in connect(); otherwise the polls below could meet
    // a request that has not got that far.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!gInsideCall && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(gInsideCall);
    EXPECT_EQ(snsPollPostFetch(), 0);
    EXPECT_TRUE(gGui.opened.empty());
    // The poll above started the notice's time, so the next one sees the full three seconds and
    // opens the message.
    clock_.AdvanceMilliseconds(3000);
    EXPECT_EQ(snsPollPostFetch(), 0);
    ASSERT_EQ(gGui.opened, std::vector<std::string>{"$f_sns_20"});
    gGui.closed = true;
    // The poll that finds the screen closed cancels the transport, joins the worker and reports
    // the end at once. The result is 7 for a cancel and not the 99 that connect() returned.
    EXPECT_EQ(snsPollPostFetch(), 1);
    EXPECT_EQ(snsGetLastResult(), 7);
    EXPECT_EQ(snsGetLastCode(), 0);
    EXPECT_FALSE(gInsideCall) << "the worker is joined before its request goes";
    EXPECT_GE(gGui.destroyed, 1);
    EXPECT_FALSE(snsPostFetchRunning());
}

// The notice's words as from load: shown non-zero, so nothing opens before the first reset and
// that reset's destroy finds no screen.
TEST_F(SnsFeedTest, TheWaitNoticeOpensNothingBeforeItsFirstResetAndOnceAtItsDelay) {
    SnsWaitNotice& notice = snsWaitNotice();
    EXPECT_EQ(notice.shown, 0xFFFFFFFFu);
    EXPECT_EQ(notice.delayMs, 0u);
    EXPECT_EQ(notice.elapsedMs, 0u);
    EXPECT_EQ(notice.closed, 0u);
    EXPECT_STREQ(snsNoticeScreenName.c_str(), "#dbsns");
    EXPECT_EQ(snsNoticeScreenName.chars[6], 0);
    // Drops what the set-up's own reset recorded, so that the lookups and destroys below belong to
    // this test.
    gGui = Gui();
    for (int i = 0; i < 3; ++i) {
        clock_.AdvanceMilliseconds(1000);
        notice.update();
    }
    EXPECT_TRUE(gGui.opened.empty()) << "an update before the first reset opens nothing";
    EXPECT_EQ(notice.closed, 0u);

    notice.reset(500);
    EXPECT_EQ(gGui.lookups, std::vector<std::string>{"#dbsns"});
    EXPECT_EQ(gGui.destroyCalls, std::vector<std::int32_t>{-1}) << "no such screen: nothing destroyed";
    EXPECT_EQ(gGui.destroyed, 0);
    EXPECT_EQ(notice.shown, 0u);

    notice.update();  // the first update counts 1 ms
    EXPECT_EQ(notice.elapsedMs, 1u);
    // Time stands at 1 + 100 * step: 401 ms at step 4 is below the delay of 500, 501 ms at step 5
    // reaches it. Step 6 shows that the screen is not opened a second time.
    for (int step = 1; step <= 6; ++step) {
        clock_.AdvanceMilliseconds(100);
        notice.update();
        EXPECT_EQ(gGui.opened.size(), step < 5 ? 0u : 1u) << step * 100 << " ms";
    }
    EXPECT_EQ(gGui.openedNames, std::vector<std::string>{"#dbsns"});
    EXPECT_EQ(gGui.opened, std::vector<std::string>{"$f_sns_20"});
    EXPECT_NE(notice.shown, 0u);
    EXPECT_FALSE(notice.cancelled());
    gGui.closed = true;
    notice.update();
    EXPECT_TRUE(notice.cancelled()) << "the open screen finished";

    // A reset while shown destroys the screen; closing one shown destroys it too.
    notice.reset(0);
    EXPECT_EQ(gGui.destroyed, 1);
    // The closed mark of the fake screen is taken back for the new one. With a delay of 0 the very
    // next update opens it.
    gGui.closed = false;
    notice.update();
    ASSERT_EQ(gGui.opened.size(), 2u);
    notice.close();
    EXPECT_EQ(gGui.destroyed, 2);
    notice.update();
    EXPECT_EQ(gGui.opened.size(), 2u) << "nothing opens again until the next reset";
}

TEST_F(SnsFeedTest, TheWaitNoticeTimeStopsAtItsLimit) {
    SnsWaitNotice& notice = snsWaitNotice();
    // With the largest delay the screen can never open, so the test sees only how the time is
    // counted.
    notice.reset(0xFFFFFFFFu);  // never reached: the time stops below it
    notice.update();
    // 15 ms below the limit, so an advance of 1000 has to be cut to 0x7FFFFFFF. The update before
    // this line took the clock's starting point; without it the next one would count only 1 ms.
    notice.elapsedMs = 0x7FFFFFF0u;
    clock_.AdvanceMilliseconds(1000);
    notice.update();
    EXPECT_EQ(notice.elapsedMs, 0x7FFFFFFFu);
    clock_.AdvanceMilliseconds(1000);
    notice.update();
    EXPECT_EQ(notice.elapsedMs, 0x7FFFFFFFu);
    EXPECT_TRUE(gGui.opened.empty());
}

TEST_F(SnsFeedTest, AbortsJoinTheWorkerAndStopTheInformationText) {
    gScript.blockInConnect = true;
    snsStartInfoFetch();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!gInsideCall && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(gInsideCall);
    // Returns only after the worker has left connect(), which is why gInsideCall can be checked
    // without waiting. The state becomes 3, which blocks new fetches until the text is cleared.
    snsAbortInfoFetch();
    EXPECT_FALSE(gInsideCall);
    EXPECT_EQ(snsGetInfoState(), 3);
    snsStartInfoFetch();
    EXPECT_FALSE(snsInfoFetchRunning()) << "stopped until the text is cleared";
    snsClearInfoText();

    // The abort above left this true, and the next connect() would return at once instead of
    // blocking.
    gAborted = false;
    snsStartPostFetch();
    while (!gInsideCall && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    // Starting a new game also has to end a request that is still blocked, and joins its worker in
    // the same way.
    snsResetForNewGame();
    EXPECT_FALSE(gInsideCall);
    EXPECT_FALSE(snsPostFetchRunning());
}

TEST_F(SnsFeedTest, TheInformationFetchWaitsAnHourAfterSuccessAndTenMinutesAfterFailure) {
    gScript.text = "news of the day";
    snsStartInfoFetch();
    pollToEnd(snsPollInfoFetch);
    EXPECT_EQ(snsGetInfoState(), 1);
    EXPECT_STREQ(snsGetInfoText(), "news of the day");
    EXPECT_EQ(snsGetInfoTextLength(), 15);
    // One millisecond short of the hour (3,600,000 ms); the single millisecond added below reaches
    // it. The clock stands still during a fetch, so its start and its end are the same moment
    // here.
    clock_.AdvanceMilliseconds(3599999);
    snsStartInfoFetch();
    EXPECT_FALSE(snsInfoFetchRunning());
    clock_.AdvanceMilliseconds(1);
    gScript.connect = -2;  // a negative state is a failure
    snsStartInfoFetch();
    ASSERT_TRUE(snsInfoFetchRunning());
    EXPECT_EQ(snsGetInfoText(), nullptr) << "the old text goes when a fetch starts";
    pollToEnd(snsPollInfoFetch);
    EXPECT_EQ(snsGetInfoState(), 2);
    // The shorter wait after a failure is 600,000 ms, again tested one millisecond before and
    // exactly at the limit.
    clock_.AdvanceMilliseconds(599999);
    snsStartInfoFetch();
    EXPECT_FALSE(snsInfoFetchRunning());
    clock_.AdvanceMilliseconds(1);
    snsStartInfoFetch();
    EXPECT_TRUE(snsInfoFetchRunning());
    pollToEnd(snsPollInfoFetch);
}

TEST_F(SnsFeedTest, CountsAndLengthsFromTheServiceAreHeldToTheBuffers) {
    // Sixteen real records with ids 100 to 115 fill the buffer, while the service claims 20. Slot
    // 15 must hold id 115, and slot 16 stays empty with id -1.
    for (std::int32_t i = 0; i < 16; ++i) gScript.records.push_back(post(100 + i, ("p" + std::to_string(i)).c_str()));
    gScript.reportedCount = 20;
    captureReports();
    snsStartPostFetch();
    pollToEnd(snsPollPostFetch);
    EXPECT_NE(reports().find("20 records reported, 16 kept"), std::string::npos);
    EXPECT_EQ(snsPostSlots().slot(15).postId, 115);
    EXPECT_EQ(snsPostSlots().slot(16).postId, -1);

    // The service claims 150000 bytes, but the buffer takes 102399 and a terminating zero. The
    // length has to be cut to what was really copied.
    gScript.text.assign(150000, 'x');
    gScript.reportedLength = 150000;
    snsStartInfoFetch();
    pollToEnd(snsPollInfoFetch);
    EXPECT_EQ(snsGetInfoTextLength(), 102399);
    ASSERT_NE(snsGetInfoText(), nullptr);
    EXPECT_EQ(std::strlen(snsGetInfoText()), 102399u);
    EXPECT_NE(reports().find("150000 bytes reported"), std::string::npos);
}

TEST_F(SnsFeedTest, FetchedPostsFillEmptySlotsThenReplaceAvailableOnes) {
    SnsPostSlots slots;
    captureReports();
    // Of five posts three are stored, in slots 0 to 2: the second repeats id 1, and the last would
    // be a third post of kind 3, where two are allowed.
    const sns::SocialPostRecord first[] = {post(1, "one"), post(1, "again"), post(2, "k3a", 3), post(3, "k3b", 3),
                                           post(4, "k3c", 3)};
    slots.storeFetched(first, 5);
    std::string text = reports();
    EXPECT_EQ(count(text, "[SNS]skip duplicated 1\n"), 1u);
    EXPECT_EQ(count(text, "[SNS] -> "), 3u) << "the third kind-3 post is skipped";
    EXPECT_EQ(slots.findById(4), nullptr);

    // Fill every slot, hold all but two, then store two more.
    std::vector<sns::SocialPostRecord> more;
    // 37 posts with ids 10 to 46 fill slots 3 to 39, so from slot 3 on a slot's id is its index
    // plus 7: slot 5 has id 12 and slot 30 has id 37, named m27.
    for (std::int32_t i = 0; i < 37; ++i) more.push_back(post(10 + i, ("m" + std::to_string(i)).c_str()));
    slots.storeFetched(more.data(), std::int32_t(more.size()));
    for (std::int32_t i = 0; i < kSnsSlotCount; ++i) slots.slot(i).held = 1;
    slots.slot(5).held = 0;
    slots.slot(30).held = 0;
    // A claim marks its slot as held and returns the slot's index as a name; the cursor moves to
    // the one after it.
    const FixedName claimed = slots.claim();  // from the cursor (0): slot 5
    EXPECT_STREQ(claimed.c_str(), "5");
    EXPECT_EQ(slots.cursor(), 6);
    captureReports();
    const sns::SocialPostRecord late[] = {post(90, "late"), post(91, "later")};
    slots.storeFetched(late, 2);
    text = reports();
    // Below the cursor nothing is free; from 39 down, slot 30, and the next post finds the
    // one just stored there available again.
    EXPECT_NE(text.find("[SNS]m27 -> late\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[SNS]late -> later\n"), std::string::npos) << text;
    EXPECT_EQ(slots.slot(30).postId, 91);
    EXPECT_EQ(slots.findById(90), nullptr);
    EXPECT_EQ(slots.cursor(), 30);
    EXPECT_EQ(slots.slot(5).postId, 12) << "a claimed slot is never replaced";
    // Now all slots are held, so the next post has nowhere to go.
    slots.slot(30).held = 1;
    const sns::SocialPostRecord last[] = {post(92, "last")};
    slots.storeFetched(last, 1);
    EXPECT_EQ(slots.findById(92), nullptr) << "no slot left: skipped";
    slots.release(claimed);
    EXPECT_EQ(slots.slot(5).held, 0);

    // Slot 5 was just released, so there is room again and only the flag can keep the post out.
    // The claim below is refused in the same way, with an empty name, although a slot is free.
    setConfigFlag(17, 0);
    slots.storeFetched(last, 1);
    EXPECT_EQ(slots.findById(92), nullptr) << "storing needs configuration flag 17";
    setConfigFlag(16, 0);
    EXPECT_EQ(slots.claim().chars[0], 0);
}

TEST_F(SnsFeedTest, NamesDesignateSlotsOnlyWithinTheTable) {
    SnsPostSlots slots;
    const sns::SocialPostRecord r[] = {post(5, "five", 0, 99)};
    slots.storeFetched(r, 1);
    const struct Case {
        const char* name;
        std::int32_t index;
    } cases[] = {{"0", 0}, {"39", 39}, {"40", -1}, {"57", -1}, {"-1", -1}, {"", -1}};
    for (const Case& c : cases) EXPECT_EQ(SnsPostSlots::indexFromName(name(c.name)), c.index) << c.name;
    // A name outside the table gets the answer for nothing found, -1 or a null pointer, and
    // marking it changes nothing.
    EXPECT_EQ(slots.getId(name("57")), -1);
    EXPECT_EQ(slots.getDisplayName(name("-1")), nullptr);
    EXPECT_EQ(slots.getValue(name("0")), 99);
    slots.markRead(name("0"));
    EXPECT_TRUE(slots.isRead(name("0")));
    slots.markRead(name("57"));  // nothing to mark

    const struct Rank {
        std::uint32_t value;
        std::int32_t rank;
    } ranks[] = {{19, 0}, {20, 1}, {59, 2}, {60, 3}, {99, 4}, {100, 5}, {0xFFFFFFFFu, 5}};
    // Each pair of neighbouring values stands on both sides of a step: 19 and 20, 59 and 60, 99
    // and 100. Above 100 the rank stays 5 up to the largest value.
    for (const Rank& k : ranks) EXPECT_EQ(snsRankOfValue(k.value), k.rank) << k.value;

    captureReports();
    // Slot 0 is held, so the clearing must keep it and report it as in use, while the new post in
    // slot 1 is removed.
    slots.slot(0).held = 1;
    const sns::SocialPostRecord s[] = {post(6, "six")};
    slots.storeFetched(s, 1);
    slots.clearUnheld();
    const std::string text = reports();
    EXPECT_NE(text.find("[SNS]five is using!\n"), std::string::npos);
    EXPECT_NE(text.find("[SNS]six -> \n"), std::string::npos);
    EXPECT_EQ(slots.slot(1).displayName[0], 0);
    // An emptied slot is marked as held, so a claim, which takes only unheld slots, cannot hand it
    // out.
    EXPECT_EQ(slots.slot(1).held, 1);
    EXPECT_EQ(slots.slot(1).kind, -1);
}

TEST_F(SnsFeedTest, DisplayNamesComeFromTheTemplateCutToThirtyOneBytes) {
    SnsPostSlots slots;
    const sns::SocialPostRecord r[] = {
        post(1, "ann", 0, 0, "annie"),
        post(2, "bob", 3, 0, "bobby"),
        post(3, "carol", 0, 0, "a-very-long-screen-name-indeed-yes"),
        post(4, "dan", 0, 0, ""),
        post(5, "eve", 0, 0, "abcdefghijklmnopqrstuvw\x82\xA0\x82\xA0xyz"),
    };
    slots.storeFetched(r, 5);
    EXPECT_STREQ(slots.slot(0).displayName, "ann@annie");
    // A post of kind 3 gets the framing brackets around its name, but not around the screen name.
    EXPECT_STREQ(slots.slot(1).displayName, "\x81\x79" "bob\x81\x7A@bobby");
    // The cut leaves 28 bytes and the tail of three: "carol@" takes 6, so 22 bytes of the screen
    // name remain. In slot 4 the text before the two-byte character is 27 bytes long, and with the
    // tail the name ends at 30.
    EXPECT_STREQ(slots.slot(2).displayName, "carol@a-very-long-screen-nam...");
    EXPECT_EQ(std::strlen(slots.slot(2).displayName), 31u);
    EXPECT_STREQ(slots.slot(3).displayName, "dan") << "no screen name: the plain name";
    // 28 bytes fit before the tail; a two-byte character would be split there, so it goes.
    EXPECT_STREQ(slots.slot(4).displayName, "eve@abcdefghijklmnopqrstuvw...");
    EXPECT_STREQ(slots.slot(2).rawName, "carol");

    setSnsGuiServices(SnsGuiServices{});
    // A new table is needed, since post 1 would be skipped as a duplicate in the old one.
    SnsPostSlots plain;
    plain.storeFetched(r, 1);
    EXPECT_STREQ(plain.slot(0).displayName, "ann") << "without the template, the plain name";
}

TEST_F(SnsFeedTest, TheNpcSpecKindIsTheRowsLowFiveBits) {
    // 35 is 32 + 3, so its low five bits give 3; 4 fits in them and stays as it is. A name without
    // a row answers -1.
    addSheetText("sheet r_sns_npc_spec\nfield iWord0\nrow npc_a 35\nrow npc_b 4\n", "r_sns_npc_spec",
                 "r_sns_npc_spec");
    EXPECT_EQ(snsGetNpcSpecKind(name("npc_a")), 3);
    EXPECT_EQ(snsGetNpcSpecKind(name("npc_b")), 4);
    EXPECT_EQ(snsGetNpcSpecKind(name("npc_z")), -1);
}

}  // namespace
}  // namespace vireo::db::test
