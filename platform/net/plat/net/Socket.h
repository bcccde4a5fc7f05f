// IPv4 UDP and TCP sockets. Handles are plain integers; kInvalidSocket marks "no socket".
// Every call may come from any thread; one socket is not to be used by two threads at once
// except for shutting it down to end another thread's blocked wait (close it only once that
// thread is done with it: a closed number can be reused at once). Results follow the sockets
// API: a byte count, -1 on error, kTimedOut when a wait with a time limit ran out.
#pragma once
#include <cstddef>
#include <cstdint>

namespace plat::net {

using Socket = int;
constexpr Socket kInvalidSocket = -1;
constexpr int kTimedOut = -2;
constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

constexpr std::uint32_t kAnyAddress = 0;                // host order
constexpr std::uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1, host order

// An IPv4 address and port, both in host byte order.
struct Address {
    std::uint32_t ip = kAnyAddress;
    std::uint16_t port = 0;
};
constexpr Address loopback(std::uint16_t port) {
    return Address{kLoopbackAddress, port};
}

// New sockets; kInvalidSocket when the system (or the test rig) refuses.
Socket createUdpSocket();
Socket createTcpSocket();
// Closes the handle; false for kInvalidSocket or an unknown handle.
bool closeSocket(Socket s);
// Ends both directions of a connected socket without closing it: a receive or send waiting
// on it in another thread returns at once (a receive with 0), and the peer sees the end.
// False for kInvalidSocket or a socket that is not connected.
bool shutdownSocket(Socket s);

// Port 0 lets the system choose; localAddress then tells which one it chose.
bool bindSocket(Socket s, const Address& address);
bool localAddress(Socket s, Address* out);

// UDP. sendTo sends one datagram; receiveFrom takes one, cutting it to size bytes.
// from may be null.
int sendTo(Socket s, const void* data, std::size_t size, const Address& to);
int receiveFrom(Socket s, void* data, std::size_t size, Address* from, std::uint32_t timeoutMs);

// TCP. listenOn starts accepting on a bound socket; acceptConnection returns the new
// connection, kInvalidSocket on error or when the time ran out (timedOut tells which; may be null).
bool listenOn(Socket s, int backlog);
Socket acceptConnection(Socket listener, Address* peer, std::uint32_t timeoutMs, bool* timedOut = nullptr);
bool connectTo(Socket s, const Address& to);
// Sends all of data unless the connection fails; returns size or -1. Never raises SIGPIPE.
int sendAll(Socket s, const void* data, std::size_t size);
// Up to size bytes; 0 when the peer closed the connection.
int receive(Socket s, void* data, std::size_t size, std::uint32_t timeoutMs);

namespace testing {

// While one exists, createUdpSocket and createTcpSocket fail. Not nestable.
class RefuseSocketCreation {
public:
    RefuseSocketCreation();
    ~RefuseSocketCreation();
    RefuseSocketCreation(const RefuseSocketCreation&) = delete;
    RefuseSocketCreation& operator=(const RefuseSocketCreation&) = delete;
    // Sockets refused so far while this object lived.
    int Refused() const;
};

}  // namespace testing
}  // namespace plat::net
