// Sweeps of clip-made damage sources: the motion track a clip carries, read from its block,
// and the ring of swept segments kept for the debug drawing.
#pragma once

#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Kinet::Controller {
class PhysicsInstance;
}
namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}

namespace vireo::battle {

struct BattleWeaponShape;

// The world matrix of a model joint by name; false when the model has no such joint.
using WeaponJointMatrix = bool (*)(void* user, const char* joint, Varn::Kiva::Engine::Math::Matrix44* world);
// The weapon points of a physics instance: of every overlap object (kind 2), in slot order,
// its sphere entries (shape type 1) in entry order, at most capacity. Each entry's node matrix
// is its joint's world matrix taken into the frame toFrame leads to (identity without the
// joint), with the sphere's local position and radius. The count.
std::int32_t readWeaponShapes(const Varn::Kiva::Engine::Kinet::Controller::PhysicsInstance& instance,
                              WeaponJointMatrix jointMatrix, void* user,
                              const Varn::Kiva::Engine::Math::Matrix44& toFrame, BattleWeaponShape* out,
                              std::int32_t capacity);

// A recorded motion track: at byte 56 the root radius, 60 the frame count F, 64 the joint
// count J, 68 J joint radii, then F root points and J x F joint points (joint-major), all
// little-endian 32-bit words. Views the block; it must outlive the track.
class SweepMotionTrack {
public:
    // False, with a report, for a block shorter than its counts need or a negative count;
    // the track then has no frames and no joints.
    bool read(const std::uint8_t* block, std::size_t size);

    float rootRadius() const { return rootRadius_; }
    std::int32_t frameCount() const { return frames_; }
    std::int32_t jointCount() const { return joints_; }
    float jointRadius(std::int32_t joint) const;                                          // 0 outside
    Varn::Kiva::Engine::Math::Vector rootPoint(std::int32_t frame) const;                 // zero outside
    Varn::Kiva::Engine::Math::Vector jointPoint(std::int32_t joint, std::int32_t frame) const;  // zero outside

    static constexpr std::size_t kHeaderSize = 68;

private:
    float floatAt(std::size_t offset) const;
    const std::uint8_t* block_ = nullptr;
    float rootRadius_ = 0.0f;
    std::int32_t frames_ = 0;
    std::int32_t joints_ = 0;
};

constexpr std::int32_t kSweepDebugRingSize = 64;

// Keeps the segment for the next debug draw in the first free record of the ring; dropped
// when all 64 are pending (the hit mark is not kept).
void addSweepDebugLine(const Varn::Kiva::Engine::Math::Vector& start, const Varn::Kiva::Engine::Math::Vector& end,
                       float radius, bool hit);
// Draws every pending record (a cylinder along a segment of at least 0.001, else a sphere at
// its start) and frees it.
void sweepDebugDrawHook();
// Unless debug drawing is off (application flag 0x200): the hook becomes the debug view's
// "battle_sweep" draw group (once; false when it cannot be registered).
bool installSweepDebugDraw();
// Unless debug drawing is off: drops every segment still waiting for a draw.
void clearSweepDebugLines();
// Records of the ring still waiting for a draw.
std::int32_t pendingSweepDebugLines();

}  // namespace vireo::battle
