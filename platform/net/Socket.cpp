/*
 * Wraps the POSIX calls for IPv4 sockets in plain functions that take host-order addresses and
 * reduce errno to a few return codes. Both creation functions go through create, which first
 * checks a process-wide switch that RefuseSocketCreation turns on for tests. Receiving and
 * accepting wait in waitReadable under the caller's time limit before they make the actual call;
 * sending and connecting take no limit. Waits and transfers cut short by a signal are repeated.
 */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <plat/net/Socket.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>

namespace plat::net {
namespace {

std::atomic<bool> gRefuse{false};
std::atomic<int> gRefused{0};

// The kernel reads both fields in network byte order: port 80 (0x0050) must lie in memory as 00
// 50.
sockaddr_in toSockaddr(const Address& a) {
    sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(a.ip);
    sa.sin_port = htons(a.port);
    return sa;
}

Address fromSockaddr(const sockaddr_in& sa) {
    return Address{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

Socket create(int type) {
    if (gRefuse.load()) {
        gRefused.fetch_add(1);
        return kInvalidSocket;
    }
    // Close-on-exec is set by the creating call itself, so a program started from another thread
    // at that moment cannot inherit the socket.
    int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    return fd < 0 ? kInvalidSocket : fd;
}

// 1 readable, 0 timed out, -1 error.
int waitReadable(Socket s, std::uint32_t timeoutMs) {
    pollfd p = {s, POLLIN, 0};
    // poll takes a signed int and waits for ever on a negative one, so 0x80000000 would lose its
    // limit; it is cut to 0x7FFFFFFF ms, about 24.8 days.
    int wait = timeoutMs == kWaitForever ? -1 : int(timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFFu : timeoutMs);
    for (;;) {
        int r = ::poll(&p, 1, wait);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        // A hang-up or socket error also makes poll return 1; the call that follows then reports
        // it.
        return r == 0 ? 0 : 1;
    }
}

}  // namespace

Socket createUdpSocket() {
    return create(SOCK_DGRAM);
}
Socket createTcpSocket() {
    return create(SOCK_STREAM);
}

bool closeSocket(Socket s) {
    return s >= 0 && ::close(s) == 0;
}

bool shutdownSocket(Socket s) {
    return s >= 0 && ::shutdown(s, SHUT_RDWR) == 0;
}

bool bindSocket(Socket s, const Address& address) {
    if (s < 0) return false;
    sockaddr_in sa = toSockaddr(address);
    return ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
}

bool localAddress(Socket s, Address* out) {
    if (s < 0 || !out) return false;
    sockaddr_in sa = {};
    socklen_t len = sizeof sa;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET)
        return false;
    *out = fromSockaddr(sa);
    return true;
}

int sendTo(Socket s, const void* data, std::size_t size, const Address& to) {
    // Null data is accepted with size 0, which sends an empty datagram.
    if (s < 0 || (!data && size)) return -1;
    sockaddr_in sa = toSockaddr(to);
    ssize_t n;
    do {
        n = ::sendto(s, data, size, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? -1 : int(n);
}

int receiveFrom(Socket s, void* data, std::size_t size, Address* from, std::uint32_t timeoutMs) {
    if (s < 0 || (!data && size)) return -1;
    int w = waitReadable(s, timeoutMs);
    if (w <= 0) return w == 0 ? kTimedOut : -1;
    sockaddr_in sa = {};
    socklen_t len = sizeof sa;
    ssize_t n;
    do {
        // Readiness is only a hint: the datagram can be gone by now. MSG_DONTWAIT keeps this call
        // from blocking then, and the EAGAIN it gives becomes kTimedOut.
        n = ::recvfrom(s, data, size, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sa), &len);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? kTimedOut : -1;
    if (from) *from = fromSockaddr(sa);
    return int(n);
}

bool listenOn(Socket s, int backlog) {
    return s >= 0 && ::listen(s, backlog) == 0;
}

Socket acceptConnection(Socket listener, Address* peer, std::uint32_t timeoutMs, bool* timedOut) {
    // Cleared first, so the early return for a bad listener reads as an error, not a time-out.
    if (timedOut) *timedOut = false;
    if (listener < 0) return kInvalidSocket;
    int w = waitReadable(listener, timeoutMs);
    if (w <= 0) {
        if (timedOut) *timedOut = w == 0;
        return kInvalidSocket;
    }
    sockaddr_in sa = {};
    socklen_t len = sizeof sa;
    int fd;
    do {
        fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kInvalidSocket;
    if (peer) *peer = fromSockaddr(sa);
    return fd;
}

bool connectTo(Socket s, const Address& to) {
    if (s < 0) return false;
    sockaddr_in sa = toSockaddr(to);
    int r;
    do {
        r = ::connect(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (r < 0 && errno == EINTR);
    return r == 0;
}

int sendAll(Socket s, const void* data, std::size_t size) {
    if (s < 0 || (!data && size)) return -1;
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    // send may take only a part: with 10 bytes and 4 taken, p moves on by 4 and 6 are left. Size 0
    // skips the loop and returns 0.
    while (left > 0) {
        ssize_t n = ::send(s, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        p += n;
        left -= std::size_t(n);
    }
    return int(size);
}

int receive(Socket s, void* data, std::size_t size, std::uint32_t timeoutMs) {
    if (s < 0 || (!data && size)) return -1;
    int w = waitReadable(s, timeoutMs);
    if (w <= 0) return w == 0 ? kTimedOut : -1;
    ssize_t n;
    do {
        n = ::recv(s, data, size, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? kTimedOut : -1;
    return int(n);
}

namespace testing {

RefuseSocketCreation::RefuseSocketCreation() {
    // The count is cleared before refusing starts, so a refusal in another thread cannot be wiped
    // out.
    gRefused.store(0);
    gRefuse.store(true);
}
RefuseSocketCreation::~RefuseSocketCreation() {
    gRefuse.store(false);
}
int RefuseSocketCreation::Refused() const {
    return gRefused.load();
}

}  // namespace testing
}  // namespace plat::net
