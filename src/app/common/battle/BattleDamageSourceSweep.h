// Sweeps of clip-made damage sources: the motion track a clip carries, read from its block,
// and the ring of swept segments kept for the debug drawing.
#pragma once

#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstddef>
#include <cstdint>

namespace vireo::battle {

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
