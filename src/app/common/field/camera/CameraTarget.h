// A scene object the camera follows: its handle (-1 none), an offset added to its position
// and the small spring that lifts the aim while the object jumps. Reads go through the flat
// scene API and answer the origin for a missing object. Used under the camera's lock.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::field::camera {

using Varn::Kiva::Engine::Math::Vector;

class CameraTarget {
public:
    virtual ~CameraTarget() = default;

    // (0,0,0,1) without an object; else its position plus the offset, w 1.
    void position(Vector* out) const;
    // position with the height raised by 1.5 x (x clamped to 0..1) when there is an object.
    void liftedPosition(Vector* out, float x) const;
    // The object's facing yaw in all four lanes; (0,0,0,1) without an object.
    void yaw(Vector* out) const;
    // The vertical lift of the aim while the object is airborne, for the frame's vertical
    // movement vy; zero (and the spring reset) without an object or while vy is not negative.
    void jumpTerm(Vector* out, float vy);

    bool isPlayerControlledKind() const;
    bool isKind45() const;
    bool isSingleMotionKind2() const;

    std::int32_t object = -1;
    Vector offset{0.0f, 0.0f, 0.0f, 1.0f};
    float jumpPull = 0.0f;
    float jumpPullVelocity = -0.2f;
};

}  // namespace vireo::field::camera
