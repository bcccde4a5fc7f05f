// The listeners bind ports the system hands out and the log is pointed at them, so runs on one
// machine (two test runs, a running game) never share a port.
#include <gtest/gtest.h>
#include <plat/net/Socket.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugLogPorts.h>
#include <util/lib_sys/DebugOptions.h>

#include <chrono>
#include <string>

using namespace vireo;
namespace net = plat::net;

namespace {

struct Listener {
    net::Socket s = net::createUdpSocket();
    std::uint16_t port = 0;
    Listener() {
        EXPECT_TRUE(net::bindSocket(s, net::loopback(0)));
        net::Address local;
        EXPECT_TRUE(net::localAddress(s, &local));
        port = local.port;
        EXPECT_NE(0, port);
    }
    ~Listener() { net::closeSocket(s); }
    // The next datagram from this process's log socket, or "<timeout>". The wait only bounds a
    // lost datagram: a loaded machine may hold a loopback datagram for seconds.
    std::string next(std::uint32_t ms = 10000, net::Address* from = nullptr) {
        char buf[2048];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return "<timeout>";
            net::Address source;
            const int n = net::receiveFrom(s, buf, sizeof buf, &source, std::uint32_t(left));
            if (n < 0) return "<timeout>";
            std::uint32_t ip = 0;
            std::uint16_t port = 0;
            if (!vireo::testing::logSocketAddress(&ip, &port) || port != source.port) continue;
            if (from) *from = source;
            return std::string(buf, std::size_t(n));
        }
    }
};

// Each test starts with the log as right after initDebugLog (no log socket yet, the switch
// clear) and leaves it so.
class DebugLogUdp : public ::testing::Test {
protected:
    void SetUp() override {
        initDebugLog();
        Reset();
        vireo::testing::setLogPorts(a_.port, b_.port);
    }
    void TearDown() override {
        Reset();
        vireo::testing::setLogPorts(kDebugLogPortA, kDebugLogPortB);
    }
    static void Reset() {
        vireo::testing::resetDebugLog();
        setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, false);
    }
    plat::os::testing::DebugOutputCapture capture_;
    Listener a_;
    Listener b_;
};

}  // namespace

TEST(DebugLogUdpPorts, TheLogSendsToTheTwoFixedPortsUnlessATestMovesThem) {
    std::uint16_t a = 0, b = 0;
    vireo::testing::logPorts(&a, &b);
    EXPECT_EQ(57777, a);
    EXPECT_EQ(57778, b);
}

TEST_F(DebugLogUdp, EachPrintIsOneIdenticalDatagramOnEachPort) {
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    setAppFrameCounter(6699);
    for (int i = 0; i < 25; ++i) debugPrintf("skip\n");
    for (int i = 0; i < 25; ++i) {
        a_.next();
        b_.next();
    }
    debugPrintf("load %d\n", 3);
    net::Address from;
    EXPECT_EQ("19:1A2B> load 3\n", a_.next(10000, &from));
    EXPECT_EQ("19:1A2B> load 3\n", b_.next());
    EXPECT_EQ("<timeout>", a_.next(50));  // exactly one each
    EXPECT_EQ("<timeout>", b_.next(50));
    // The sending socket listens on loopback only.
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    ASSERT_TRUE(vireo::testing::logSocketAddress(&ip, &port));
    EXPECT_EQ(net::kLoopbackAddress, ip);
    EXPECT_EQ(port, from.port);
}

TEST_F(DebugLogUdp, SwitchClearSendsNothing) {
    debugPrintf("silent\n");
    EXPECT_EQ("<timeout>", a_.next(50));
    EXPECT_EQ("<timeout>", b_.next(50));
    EXPECT_EQ(0u, vireo::testing::printSequence());
}

// A development run sends its prints to both ports also with the log switch clear, without
// the debugger output; with the switch set it has both.
TEST_F(DebugLogUdp, ADevelopmentRunSendsEveryPrintToThePortsAlone) {
    setDebugOptionBits(kDebugDevelopmentWord, kDebugDevelopmentSwitch, true);
    debugPrintf("dev %d\n", 1);
    EXPECT_EQ("0:0> dev 1\n", a_.next());
    EXPECT_EQ("0:0> dev 1\n", b_.next());
    EXPECT_EQ("", capture_.Text());
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    debugPrintf("both\n");
    EXPECT_EQ("1:0> both\n", a_.next());
    EXPECT_EQ("1:0> both\n", capture_.Text());
    setDebugOptionBits(kDebugDevelopmentWord, kDebugDevelopmentSwitch, false);
}

TEST_F(DebugLogUdp, WithoutASocketOnlyTheDebuggerOutputSeesTheTextUntilOneCanBeMade) {
    setDebugOptionBits(kDebugLogWord, kDebugLogSwitch, true);
    {
        plat::net::testing::RefuseSocketCreation refuse;
        debugPrintf("lost\n");
        EXPECT_EQ(1, refuse.Refused());
    }
    EXPECT_EQ("0:0> lost\n", capture_.Text());
    EXPECT_EQ("<timeout>", a_.next(50));
    debugPrintf("found\n");  // the next print tries again
    EXPECT_EQ("1:0> found\n", a_.next());
    EXPECT_EQ("1:0> found\n", b_.next());
}

TEST_F(DebugLogUdp, SendDebugLogSendsTheTextWithoutItsTerminator) {
    sendDebugLog("raw text");
    EXPECT_EQ("raw text", a_.next());
    EXPECT_EQ("raw text", b_.next());
    EXPECT_EQ("raw text", capture_.Text());
}
