// The debug camera-export link's queue: the scene pushes its camera every debug draw and the
// link takes the entries on its own thread. No export link exists in this program, so the
// ring stays disconnected and takes nothing (said once) until a link connects it.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace vireo::debug {

class CameraExportRing {
public:
    static constexpr std::int32_t kEntries = 16;
    struct Entry {
        Varn::Kiva::Engine::Math::Matrix44 matrix;
        float fovDegrees;  // the full vertical angle
    };
    static CameraExportRing& instance();

    void setConnected(bool connected);
    bool connected() const;
    // Any thread. false when the link is not connected or the ring is full (the entry is dropped).
    bool push(const Varn::Kiva::Engine::Math::Matrix44& matrix, float fovDegrees);
    // Oldest first; false when empty.
    bool pop(Entry& out);
    std::int32_t count() const;
    void clear();
};

}  // namespace vireo::debug
