/*
 * Hands cameras from a pushing thread to a popping one through a fixed ring under one lock. gHead
 * is the slot of the oldest entry and gCount the number waiting, so the next free slot is worked
 * out, not stored. All state is at file scope; the class object holds none.
 */
#include "CameraExportRing.h"

#include <plat/os/Sync.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::debug {
namespace {
plat::os::CriticalSection gLock;
CameraExportRing::Entry gRing[CameraExportRing::kEntries];
std::int32_t gHead = 0;
std::int32_t gCount = 0;
bool gConnected = false;
std::atomic<bool> gToldAbsent{false};
}  // namespace

CameraExportRing& CameraExportRing::instance() {
    static CameraExportRing ring;
    return ring;
}

void CameraExportRing::setConnected(bool connected) {
    gLock.Enter();
    gConnected = connected;
    gLock.Leave();
}

bool CameraExportRing::connected() const {
    gLock.Enter();
    const bool on = gConnected;
    gLock.Leave();
    return on;
}

bool CameraExportRing::push(const Varn::Kiva::Engine::Math::Matrix44& matrix, float fovDegrees) {
    gLock.Enter();
    // Disconnecting only stops new pushes: pop does not test the flag, so queued entries can still
    // be taken.
    if (!gConnected) {
        gLock.Leave();
        // Printed after the lock is released, so the flag is atomic: exchange lets one thread
        // print, once per run.
        if (!gToldAbsent.exchange(true)) debugPrintf("[Debug] no camera-export link is connected: cameras are not sent\n");
        return false;
    }
    const bool stored = gCount < kEntries;
    if (stored) {
        // With gHead 14 and gCount 3, slots 14, 15 and 0 are in use and this entry goes to (14 +
        // 3) % 16 = 1.
        Entry& e = gRing[(gHead + gCount) % kEntries];
        e.matrix = matrix;
        e.fovDegrees = fovDegrees;
        ++gCount;
    }
    gLock.Leave();
    return stored;
}

bool CameraExportRing::pop(Entry& out) {
    gLock.Enter();
    const bool any = gCount > 0;
    if (any) {
        out = gRing[gHead];
        gHead = (gHead + 1) % kEntries;
        --gCount;
    }
    gLock.Leave();
    return any;
}

std::int32_t CameraExportRing::count() const {
    gLock.Enter();
    const std::int32_t n = gCount;
    gLock.Leave();
    return n;
}

void CameraExportRing::clear() {
    gLock.Enter();
    gHead = 0;
    gCount = 0;
    gLock.Leave();
}

}  // namespace vireo::debug
