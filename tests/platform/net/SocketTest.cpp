// Contract suite of the net module: every backend must pass it on loopback.
#include <gtest/gtest.h>
#include <plat/net/Socket.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace plat::net;

namespace {

// A socket bound to 127.0.0.1 on a port the system chose.
struct BoundSocket {
    Socket s = kInvalidSocket;
    Address address;
    explicit BoundSocket(bool tcp) {
        s = tcp ? createTcpSocket() : createUdpSocket();
        EXPECT_NE(kInvalidSocket, s);
        EXPECT_TRUE(bindSocket(s, loopback(0)));
        EXPECT_TRUE(localAddress(s, &address));
    }
    ~BoundSocket() { closeSocket(s); }
};

}  // namespace

TEST(NetUdp, BindToPortZeroReportsTheChosenLoopbackPort) {
    BoundSocket a(false);
    EXPECT_EQ(kLoopbackAddress, a.address.ip);
    EXPECT_NE(0, a.address.port);
}

TEST(NetUdp, DatagramsKeepTheirBoundariesAndSender) {
    BoundSocket rx(false), tx(false);
    ASSERT_EQ(5, sendTo(tx.s, "first", 5, rx.address));
    ASSERT_EQ(3, sendTo(tx.s, "two", 3, rx.address));
    char buf[64];
    Address from;
    ASSERT_EQ(5, receiveFrom(rx.s, buf, sizeof buf, &from, 2000));
    EXPECT_EQ("first", std::string(buf, 5));
    EXPECT_EQ(tx.address.ip, from.ip);
    EXPECT_EQ(tx.address.port, from.port);
    ASSERT_EQ(3, receiveFrom(rx.s, buf, sizeof buf, nullptr, 2000));
    EXPECT_EQ("two", std::string(buf, 3));
}

TEST(NetUdp, LongDatagramIsCutToTheBufferAndTheRestIsDropped) {
    BoundSocket rx(false), tx(false);
    std::string payload(100, 'x');
    ASSERT_EQ(100, sendTo(tx.s, payload.data(), payload.size(), rx.address));
    ASSERT_EQ(0, sendTo(tx.s, "", 0, rx.address));
    char buf[10];
    EXPECT_EQ(10, receiveFrom(rx.s, buf, sizeof buf, nullptr, 2000));
    EXPECT_EQ(0, receiveFrom(rx.s, buf, sizeof buf, nullptr, 2000));  // the empty one follows
}

TEST(NetUdp, ReceiveWithNothingWaitingTimesOut) {
    BoundSocket rx(false);
    char buf[4];
    EXPECT_EQ(kTimedOut, receiveFrom(rx.s, buf, sizeof buf, nullptr, 0));
    EXPECT_EQ(kTimedOut, receiveFrom(rx.s, buf, sizeof buf, nullptr, 20));
}

TEST(NetUdp, SecondBindToAPortInUseFails) {
    BoundSocket a(false);
    Socket b = createUdpSocket();
    EXPECT_FALSE(bindSocket(b, a.address));
    closeSocket(b);
}

TEST(NetErrors, InvalidSocketFailsEveryOperation) {
    char buf[4] = {};
    Address a;
    EXPECT_FALSE(bindSocket(kInvalidSocket, loopback(0)));
    EXPECT_FALSE(localAddress(kInvalidSocket, &a));
    EXPECT_EQ(-1, sendTo(kInvalidSocket, buf, 4, loopback(9)));
    EXPECT_EQ(-1, receiveFrom(kInvalidSocket, buf, 4, nullptr, 0));
    EXPECT_FALSE(listenOn(kInvalidSocket, 1));
    EXPECT_EQ(kInvalidSocket, acceptConnection(kInvalidSocket, nullptr, 0));
    EXPECT_FALSE(connectTo(kInvalidSocket, loopback(9)));
    EXPECT_EQ(-1, sendAll(kInvalidSocket, buf, 4));
    EXPECT_EQ(-1, receive(kInvalidSocket, buf, 4, 0));
    EXPECT_FALSE(closeSocket(kInvalidSocket));
    EXPECT_FALSE(shutdownSocket(kInvalidSocket));
}

TEST(NetTcp, ConnectAcceptAndExchangeBothWays) {
    BoundSocket listener(true);
    ASSERT_TRUE(listenOn(listener.s, 4));
    Socket client = createTcpSocket();
    ASSERT_TRUE(connectTo(client, listener.address));
    Address peer;
    Socket server = acceptConnection(listener.s, &peer, 2000);
    ASSERT_NE(kInvalidSocket, server);
    EXPECT_EQ(kLoopbackAddress, peer.ip);

    std::string big(200000, 'q');  // larger than one socket buffer: sendAll must loop
    std::thread writer([&] { EXPECT_EQ(int(big.size()), sendAll(client, big.data(), big.size())); });
    std::string got;
    char buf[4096];
    while (got.size() < big.size()) {
        int n = receive(server, buf, sizeof buf, 5000);
        ASSERT_GT(n, 0);
        got.append(buf, std::size_t(n));
    }
    writer.join();
    EXPECT_EQ(big, got);

    ASSERT_EQ(4, sendAll(server, "pong", 4));
    ASSERT_EQ(4, receive(client, buf, sizeof buf, 2000));
    EXPECT_EQ("pong", std::string(buf, 4));

    closeSocket(client);
    EXPECT_EQ(0, receive(server, buf, sizeof buf, 2000));  // peer closed
    // The first send after the close may still be buffered; the peer's reset makes a later
    // one fail, without SIGPIPE.
    int result = 0;
    for (int i = 0; i < 50 && result != -1; ++i) {
        result = sendAll(server, big.data(), big.size());
        if (result != -1) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(-1, result);
    closeSocket(server);
}

TEST(NetTcp, AcceptAndReceiveTimeOutWhenNothingArrives) {
    BoundSocket listener(true);
    ASSERT_TRUE(listenOn(listener.s, 1));
    bool timedOut = false;
    EXPECT_EQ(kInvalidSocket, acceptConnection(listener.s, nullptr, 20, &timedOut));
    EXPECT_TRUE(timedOut);

    Socket client = createTcpSocket();
    ASSERT_TRUE(connectTo(client, listener.address));
    char buf[4];
    EXPECT_EQ(kTimedOut, receive(client, buf, sizeof buf, 20));
    closeSocket(client);
}

// The way to end another thread's wait on a socket: the shutdown wakes a receive that would
// wait without limit, the peer sees the end, and the socket is closed after the waiter is done.
TEST(NetTcp, ShutdownWakesAReceiveWaitingInAnotherThread) {
    BoundSocket listener(true);
    ASSERT_TRUE(listenOn(listener.s, 1));
    Socket client = createTcpSocket();
    ASSERT_TRUE(connectTo(client, listener.address));
    Socket server = acceptConnection(listener.s, nullptr, 2000);
    ASSERT_NE(kInvalidSocket, server);
    int got = 99;
    std::thread waiter([&] {
        char buf[8];
        got = receive(client, buf, sizeof buf, kWaitForever);
    });
    // Before or during its wait: either way the receive ends with the connection's end.
    EXPECT_TRUE(shutdownSocket(client));
    waiter.join();
    EXPECT_EQ(0, got);
    char buf[8];
    EXPECT_EQ(0, receive(server, buf, sizeof buf, 2000));
    EXPECT_EQ(-1, sendAll(client, "x", 1));
    EXPECT_TRUE(closeSocket(client));
    closeSocket(server);
    // A socket never connected has nothing to shut down.
    Socket lone = createTcpSocket();
    EXPECT_FALSE(shutdownSocket(lone));
    closeSocket(lone);
}

TEST(NetTcp, ConnectToAClosedPortFails) {
    Address closed;
    {
        BoundSocket probe(true);  // a port that nobody listens on once closed
        closed = probe.address;
    }
    Socket s = createTcpSocket();
    EXPECT_FALSE(connectTo(s, closed));
    closeSocket(s);
}

TEST(NetRig, RefusedCreationFailsUntilTheRigEnds) {
    {
        plat::net::testing::RefuseSocketCreation refuse;
        EXPECT_EQ(kInvalidSocket, createUdpSocket());
        EXPECT_EQ(kInvalidSocket, createTcpSocket());
        EXPECT_EQ(2, refuse.Refused());
    }
    Socket s = createUdpSocket();
    EXPECT_NE(kInvalidSocket, s);
    closeSocket(s);
}
