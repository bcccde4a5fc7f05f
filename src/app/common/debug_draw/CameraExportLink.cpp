/*
 * Cameras pass from the scene's push through a ring of entries to sendNext, which turns the oldest
 * into a text command and sends it over the link's socket. lock_ guards the ring and the socket
 * number; sendLock_ covers a send with its reply wait and the closing of a replaced socket. A
 * thread needing both takes sendLock_ first, as sendCommand does, and setSocket lets go of lock_
 * before it takes sendLock_, so the two cannot deadlock.
 */
#include "CameraExportLink.h"

#include <cstdio>

namespace vireo::debug {

using ThreadUtil::MutexEx;
using ThreadUtil::MutexExLock;

CameraExportLink& CameraExportLink::instance() {
    static CameraExportLink link;
    return link;
}

CameraExportLink::CameraExportLink() {
    MutexEx::create(&lock_);
    MutexEx::create(&sendLock_);
}

CameraExportLink::~CameraExportLink() {
    // The socket goes first because setSocket takes both mutexes, which must still exist.
    disconnect();
    MutexEx::close(&sendLock_);
    MutexEx::close(&lock_);
}

bool CameraExportLink::connect(const plat::net::Address& tool) {
    const plat::net::Socket s = plat::net::createTcpSocket();
    if (s == plat::net::kInvalidSocket) {
        setSocket(plat::net::kInvalidSocket);
        return false;
    }
    if (!plat::net::connectTo(s, tool)) {
        plat::net::closeSocket(s);
        setSocket(plat::net::kInvalidSocket);
        return false;
    }
    setSocket(s);
    return true;
}

void CameraExportLink::disconnect() { setSocket(plat::net::kInvalidSocket); }

void CameraExportLink::setSocket(plat::net::Socket socket) {
    plat::net::Socket old;
    {
        MutexExLock hold(&lock_);
        old = socket_;
        socket_ = socket;
    }
    if (old == plat::net::kInvalidSocket || old == socket) return;
    // Wake a sender waiting on the old socket, wait for it to finish, then close.
    plat::net::shutdownSocket(old);
    MutexExLock sending(&sendLock_);
    plat::net::closeSocket(old);
}

plat::net::Socket CameraExportLink::socketLocked() const {
    MutexExLock hold(&lock_);
    return socket_;
}

bool CameraExportLink::connected() const { return socketLocked() >= 0; }

bool CameraExportLink::push(const Varn::Kiva::Engine::Math::Matrix44& matrix, float fovDegrees) {
    MutexExLock hold(&lock_);
    // Equal indices mean empty, so one slot stays free to tell full apart: with read_ 0 and write_
    // 15, (15 + 1) % 16 is 0 and the camera is refused.
    if (socket_ < 0 || (write_ + 1) % kEntries == read_) return false;
    ring_[write_] = Entry{matrix, fovDegrees};
    write_ = std::uint16_t((write_ + 1) % kEntries);
    ++count_;
    return true;
}

bool CameraExportLink::pop(Entry& out) {
    MutexExLock hold(&lock_);
    if (read_ == write_) return false;
    out = ring_[read_];
    read_ = std::uint16_t((read_ + 1) % kEntries);
    --count_;
    return true;
}

std::int32_t CameraExportLink::count() const {
    MutexExLock hold(&lock_);
    return count_;
}

void CameraExportLink::clear() {
    MutexExLock hold(&lock_);
    read_ = write_ = 0;
    count_ = 0;
}

bool CameraExportLink::sendNext() {
    Entry entry;
    {
        MutexExLock hold(&lock_);
        if (socket_ < 0 || read_ == write_) return false;
        // The entry leaves the ring before it is sent, so a camera whose send fails is lost, not
        // tried again.
        entry = ring_[read_];
        read_ = std::uint16_t((read_ + 1) % kEntries);
        --count_;
    }
    return sendCommand(entry);
}

std::size_t CameraExportLink::formatCommand(const Entry& e, char out[kCommandBytes]) {
    const auto& up = e.matrix.row[1];
    const auto& forward = e.matrix.row[2];
    const auto& position = e.matrix.row[3];
    // The stored angle is halved, then scaled by about 16/9: 90 gives 45 * 1.7778 = 80.0.
    const float fov = float(e.fovDegrees * 0.5f * 1.7777777910232544);
    const int n = std::snprintf(out, kCommandBytes,
                                "camera -e -position %.3f %.3f %.3f -worldCenterOfInterest %.3f %.3f %.3f -worldUp %.3f "
                                "%.3f %.3f -horizontalFieldOfView %.3f -horizontalFilmAperture 1.280 "
                                "-verticalFilmAperture 0.72 persp;\n",
                                position.x, position.y, position.z, position.x + forward.x, position.y + forward.y,
                                position.z + forward.z, up.x, up.y, up.z, fov);
    if (n < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length the whole text would have had, so a text of 1,100 characters is
    // reported as the 1,023 that fit.
    return std::size_t(n) < kCommandBytes ? std::size_t(n) : kCommandBytes - 1;
}

bool CameraExportLink::sendCommand(const Entry& entry) {
    char text[kCommandBytes];
    const std::size_t n = formatCommand(entry, text);
    MutexExLock sending(&sendLock_);
    // Read once sendLock_ is held: a setSocket that swaps the number after this must wait for the
    // send to end before it closes the old socket.
    const plat::net::Socket s = socketLocked();
    if (n == 0 || s < 0) return false;
    const bool sent = plat::net::sendAll(s, text, n) == int(n);
    // The tool answers each command; the answer is read whatever was sent, and not looked at.
    char reply[kCommandBytes];
    plat::net::receive(s, reply, sizeof reply, kReplyWaitMs);
    return sent;
}

}  // namespace vireo::debug
