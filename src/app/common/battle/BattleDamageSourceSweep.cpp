// The motion-track block is read word by word in little-endian order; nothing overlays it.
#include <app/common/battle/BattleDamageSourceSweep.h>
#include <app/common/debug/DebugDraw.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kRolePlanner = 19;

// Building the word from single bytes works at any alignment and on any host byte order: bytes 02
// 01 00 00 give 258.
std::uint32_t wordAt(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// Only pending tells whether a record is in use; the other fields keep their old values after a
// draw.
struct SweepDebugSegment {
    Vector start;
    Vector end;
    float radius = 0.0f;
    bool pending = false;
};

SweepDebugSegment gRing[kSweepDebugRingSize];

}  // namespace

// The track is emptied before any check, so a failed read leaves no frames or joints from an
// earlier block, and the bounds checks of the point and radius getters then answer zero without
// touching block_.
bool SweepMotionTrack::read(const std::uint8_t* block, std::size_t size) {
    block_ = nullptr;
    rootRadius_ = 0.0f;
    frames_ = joints_ = 0;
    if (block == nullptr || size < kHeaderSize) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "motion track: block of %zu bytes is too short",
                         size);
        return false;
    }
    // Read as signed, so a word with its top bit set turns negative and is refused below.
    const std::int32_t frames = std::int32_t(wordAt(block + 60));
    const std::int32_t joints = std::int32_t(wordAt(block + 64));
    // 68 + 4J + 12F + 12JF in 64 bits: a damaged count must not reach past the block.
    const std::uint64_t need = frames < 0 || joints < 0
                                   ? ~std::uint64_t(0)
                                   : kHeaderSize + 4 * std::uint64_t(joints) + 12 * std::uint64_t(frames) +
                                         12 * std::uint64_t(joints) * std::uint64_t(frames);
    // With 2 frames and 3 joints the need is 68 + 12 + 24 + 72 = 176 bytes. A longer block is
    // accepted and its tail ignored.
    if (need > size) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "motion track: %d frames and %d joints do not fit a block of %zu bytes", int(frames),
                         int(joints), size);
        return false;
    }
    // block_ has to be set before floatAt is called, since that reads through it.
    block_ = block;
    frames_ = frames;
    joints_ = joints;
    rootRadius_ = floatAt(56);
    return true;
}

// There is no range check here; callers must have tested their indices against the counts first.
// The copy moves the bit pattern into a float without breaking the aliasing rules.
float SweepMotionTrack::floatAt(std::size_t offset) const {
    const std::uint32_t w = wordAt(block_ + offset);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

float SweepMotionTrack::jointRadius(std::int32_t joint) const {
    if (joint < 0 || joint >= joints_) return 0.0f;
    return floatAt(kHeaderSize + 4 * std::size_t(joint));
}

// Root points follow the joint radii: with 3 joints, frame 1 starts at 68 + 12 + 12 = 92.
Vector SweepMotionTrack::rootPoint(std::int32_t frame) const {
    if (frame < 0 || frame >= frames_) return Vector(0, 0, 0, 0);
    const std::size_t at = kHeaderSize + 4 * std::size_t(joints_) + 12 * std::size_t(frame);
    return Vector(floatAt(at), floatAt(at + 4), floatAt(at + 8), 0.0f);
}

Vector SweepMotionTrack::jointPoint(std::int32_t joint, std::int32_t frame) const {
    if (joint < 0 || joint >= joints_ || frame < 0 || frame >= frames_) return Vector(0, 0, 0, 0);
    // All frames of one joint lie together, so the joint index is scaled by the frame count. With
    // 2 frames and 3 joints, joint 1 at frame 1 starts at 68 + 12 + 24 + 12 * 3 = 140.
    const std::size_t at = kHeaderSize + 4 * std::size_t(joints_) + 12 * std::size_t(frames_) +
                           12 * (std::size_t(joint) * std::size_t(frames_) + std::size_t(frame));
    return Vector(floatAt(at), floatAt(at + 4), floatAt(at + 8), 0.0f);
}

void addSweepDebugLine(const Vector& start, const Vector& end, float radius, bool hit) {
    (void)hit;
    for (SweepDebugSegment& s : gRing) {
        if (s.pending) continue;
        s.start = start;
        s.end = end;
        s.radius = radius;
        s.pending = true;
        return;
    }
}

void sweepDebugDrawHook() {
    static const float kColour[4] = {1.0f, 0.2f, 0.2f, 0.5f};
    for (SweepDebugSegment& s : gRing) {
        if (!s.pending) continue;
        const float dx = s.end.x - s.start.x, dy = s.end.y - s.start.y, dz = s.end.z - s.start.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The length is a divisor for the axis below, so a segment too short to have a usable
        // direction takes the other branch.
        if (length >= 0.001f) {
            // The cylinder is placed by its midpoint; w is 1 for this position and 0 for the axis,
            // which is a direction.
            const Vector centre(s.start.x + dx * 0.5f, s.start.y + dy * 0.5f, s.start.z + dz * 0.5f, 1.0f);
            const Vector axis(dx / length, dy / length, dz / length, 0.0f);
            debug::DebugDraw::drawCylinder(centre, axis, length, s.radius, kColour, true);
        } else {
            debug::DebugDraw::drawMarkerAt(Vector(s.start.x, s.start.y, s.start.z, 1.0f), s.radius, kColour, true);
        }
        // Freeing the record after its draw means each segment is shown once and its slot can be
        // filled again.
        s.pending = false;
    }
}

std::int32_t pendingSweepDebugLines() {
    std::int32_t n = 0;
    for (const SweepDebugSegment& s : gRing) n += s.pending ? 1 : 0;
    return n;
}

}  // namespace vireo::battle
