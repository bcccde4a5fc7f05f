// The camera export link: the scene queues its camera every debug draw, and a sender loop on
// a framework thread takes the cameras one by one and sends each as a text command for a 3-D
// modelling tool's command port over a TCP socket, reading one reply. The socket starts
// closed (-1) and the product never opens it, so nothing is queued or sent there; a developer
// opens it with connect. One link, owned by the application; any thread.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <plat/net/Socket.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::debug {

class CameraExportLink {
public:
    static constexpr std::int32_t kEntries = 16;  // one slot stays free: 15 queued at most
    static constexpr std::size_t kCommandBytes = 1024;
    static constexpr std::uint32_t kReplyWaitMs = 1000;
    struct Entry {
        Varn::Kiva::Engine::Math::Matrix44 matrix;  // rows right, up, forward, position
        float fovDegrees;                           // twice the camera's angle, as the scene gives it
    };
    static CameraExportLink& instance();

    CameraExportLink();
    ~CameraExportLink();
    CameraExportLink(const CameraExportLink&) = delete;
    CameraExportLink& operator=(const CameraExportLink&) = delete;

    // Opens a TCP connection to the development tool and keeps it as the link's socket (an
    // open one is closed first); false, and the socket -1, when it cannot connect.
    bool connect(const plat::net::Address& tool);
    // Closes the socket (if open); the link drops every camera from then on. A send or reply
    // wait in progress on it is woken and has ended when this returns.
    void disconnect();
    // Takes over an open socket (kInvalidSocket: none); the link closes it. The socket it
    // replaces is shut down, and closed once a send in progress on it has ended.
    void setSocket(plat::net::Socket socket);
    bool connected() const;

    // The scene's camera: queued while the socket is open and fewer than 15 wait; false
    // when dropped.
    bool push(const Varn::Kiva::Engine::Math::Matrix44& matrix, float fovDegrees);
    // The oldest queued camera; false when none.
    bool pop(Entry& out);
    std::int32_t count() const;
    void clear();
    // One pass of the sender loop: takes the oldest camera under the lock and, after the
    // lock is released, sends its command and waits at most a second for the reply (a
    // silent tool never holds up push). False when nothing was sent.
    bool sendNext();
    // Sends the command of entry whole (a failing send ends it), then receives one reply of
    // up to 1,024 bytes, which is not looked at. False when the text was empty or the send
    // failed.
    bool sendCommand(const Entry& entry);
    // The command text of entry (at most 1,023 characters); its length.
    static std::size_t formatCommand(const Entry& entry, char out[kCommandBytes]);

private:
    plat::net::Socket socketLocked() const;
    mutable ThreadUtil::MutexEx lock_{};
    // Held over a command's send and reply wait, never under lock_: closing a socket waits
    // for it, so no wait is left on a closed (perhaps already reused) socket number.
    ThreadUtil::MutexEx sendLock_{};
    std::uint16_t read_ = 0, write_ = 0;
    std::int16_t count_ = 0;
    Entry ring_[kEntries] = {};
    plat::net::Socket socket_ = plat::net::kInvalidSocket;
};

}  // namespace vireo::debug
