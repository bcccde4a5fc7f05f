// The sweeps of clip-made damage sources. The motion-track block is read word by word in
// little-endian order; nothing overlays it. Points, casts and the debug ring live in fixed
// storage: a sweep allocates nothing.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/damage/BattleDamageSourceSweep.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <app/common/debug_draw/DebugDraw.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::battle {
namespace {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kRolePlanner = 19;

// Each byte is widened to 32 bits before its shift, so a high top byte does not overflow a signed
// int, and the address needs no alignment. The bytes 44 00 00 00 give 68.
std::uint32_t wordAt(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct SweepDebugSegment {
    Vector start;
    Vector end;
    float radius = 0.0f;
    // True from the moment a segment is stored until it is drawn or cleared. A record with false
    // here is free, whatever its other fields still hold.
    bool pending = false;
};

SweepDebugSegment gRing[kSweepDebugRingSize];

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Quaternion;

constexpr std::uint32_t kNoDebugDraw = 0x200;
constexpr std::int32_t kMaxWeaponPoints = 16;
constexpr std::int32_t kMaxWeaponEntries = 64;
constexpr std::int32_t kMaxSweepHits = 32;

// The flag switches drawing off when it is set, so drawing is on by default. It is read again on
// each call.
bool debugDrawOn() { return (battleServices().applicationFlags() & kNoDebugDraw) == 0; }

// The owner's pose between the previous and the current sweep, the frames to go through and
// the scale of the model.
struct SweepFrames {
    Quaternion q0, q1;
    Vector t0, t1;
    // Multiplies the swept radii. The pose itself has had this scale divided out.
    float scale = 1.0f;
    std::int32_t start = 0;
    std::int32_t end = 0;
    // Set when the same clip frame is swept again for the drawing alone. Segments are then drawn
    // but not cast.
    bool repeat = false;
    bool debug = false;
    std::int32_t ownerObject = -1;

    // Rotates p by the blended rotation and adds the blended translation: w 0 gives the previous
    // pose, w 1 the current one. The w of p is ignored and the result has w 1.
    Vector at(float w, const Vector& p) const {
        const Quaternion q = Quaternion::slerp(q0, q1, w);
        const Vector r = q.rotateVector(Vector(p.x, p.y, p.z, 0.0f));
        return Vector(r.x + t0.x + (t1.x - t0.x) * w, r.y + t0.y + (t1.y - t0.y) * w,
                      r.z + t0.z + (t1.z - t0.z) * w, 1.0f);
    }
    // The weights of frame k and k + 1 within the range.
    void weights(std::int32_t k, float* a, float* b) const {
        // A first sweep starts at frame -1, which is counted as 0 here. With start 4 and end 7 the
        // span is 3, so k 5 gets 1/3 and 2/3.
        const std::int32_t s0 = start > 0 ? start : 0;
        // Happens for start -1 and end 0, where the span would be zero and the division
        // meaningless. Both ends then take the current pose.
        if (end == s0) {
            *a = *b = 1.0f;
            return;
        }
        const float span = float(end - s0);
        *a = float((k > 0 ? k : 0) - s0) / span;
        *b = float(k + 1 - s0) / span;
    }
};

// The live owner with a scene actor, its de-scaled "trans" pose against the previous sweep's
// and the frame range; false when there is nothing to sweep.
bool beginSweep(BattleDamageSource& ds, SweepFrames& f) {
    BattleMain* battle = BattleMain::instance();
    BattleObject* object = battle != nullptr && ds.owner != -1 ? battle->objectOf(ds.owner) : nullptr;
    const BattleChara* owner = object != nullptr ? object->asBattleChara() : nullptr;
    // Leaves before anything is written to the source, so its earlier pose and frames stay as they
    // were.
    if (owner == nullptr || owner->sceneObjectHandle == -1 || ds.clipFrame == -1) return false;
    f.ownerObject = owner->sceneObjectHandle;
    Matrix44 m;
    if (!battleServices().sweepActorPose(f.ownerObject, &f.scale, &m)) return false;
    // Scale is taken out of the three axis rows because the quaternions below need a pure
    // rotation. The translation row is left alone, and a zero scale is skipped to avoid dividing
    // by it.
    if (f.scale != 0.0f && f.scale != 1.0f) {
        const float inverse = 1.0f / f.scale;
        for (int i = 0; i < 3; ++i)
            m.row[i] = Vector(m.row[i].x * inverse, m.row[i].y * inverse, m.row[i].z * inverse, m.row[i].w);
    }
    // On the first sweep there is no earlier pose, so both ends use the current one and the owner
    // contributes no motion.
    if (ds.previousClipFrame == -1) ds.previousSweepMatrix = m;
    f.q0 = Quaternion::fromMatrix(ds.previousSweepMatrix);
    f.q1 = Quaternion::fromMatrix(m);
    f.t0 = ds.previousSweepMatrix.row[3];
    f.t1 = m.row[3];
    // Must come after q0 and t0 are taken from the old matrix. It also runs when the frame range
    // turns out empty, so the pose moves on even if no frame does.
    ds.previousSweepMatrix = m;
    f.debug = debugDrawOn();
    f.start = ds.previousClipFrame;
    f.end = ds.clipFrame;
    // A drawn record is freed, so an unchanged clip frame would show nothing on the next draw.
    // After a sweep from 5 to 8, a second call at 8 goes through 5 to 8 again as a repeat.
    if (f.debug && ds.previousClipFrame == ds.clipFrame) {
        f.start = ds.olderClipFrame;
        f.repeat = true;
    }
    return f.start < f.end;
}

// One swept segment: cast (unless a repeat), its contacts given to the obstacle, drawn.
void sweepSegment(const BattleDamageSource& ds, const SweepFrames& f, Vector from, Vector to, float radius) {
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    // A near-zero segment gets a small upward length so that the cast has a direction. The
    // contacts' end and the debug line use the changed end too.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.001f) to = Vector(from.x, from.y + 0.01f, from.z, 1.0f);
    bool hit = false;
    if (!f.repeat) {
        BattleServices& s = battleServices();
        BattleSweepHit hits[kMaxSweepHits];
        const std::int32_t n = s.sweepSphere(from, to, radius, hits, kMaxSweepHits);
        hit = n > 0;
        // Bounded by the count and the array size, in case the count exceeds what the array holds.
        // Without an obstacle object the cast only serves the hit mark.
        for (std::int32_t i = 0; i < n && i < kMaxSweepHits && ds.sceneObjectHandle != -1; ++i) {
            if (hits[i].owner == nullptr) continue;
            BattleSweepContact c;
            c.point = hits[i].point;
            // The cast's normal is reversed before the obstacle gets it.
            c.normal = Vector(-hits[i].normal.x, -hits[i].normal.y, -hits[i].normal.z, 0.0f);
            c.end = to;
            c.body = hits[i].body;
            c.owner = hits[i].owner;
            // The first refused contact ends the hand-over; the remaining hits of this segment are
            // dropped.
            if (!s.addObstacleContact(ds.sceneObjectHandle, c)) break;
        }
    }
    if (f.debug) addSweepDebugLine(from, to, radius, hit);
}

void endSweep(BattleDamageSource& ds, const SweepFrames& f) {
    // The old start must be saved before the next line overwrites it. A repeat keeps it, so
    // further repeats draw the same range.
    if (!f.repeat) ds.olderClipFrame = ds.previousClipFrame;
    ds.previousClipFrame = ds.clipFrame;
}

// Fixes w at 1, whatever w the offset carries.
Vector plus(const Vector& a, const Vector& b) { return Vector(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }

}  // namespace

// Sweeps the recorded root and joint spheres of a clip through the frames passed since the last
// sweep. beginSweep sets the pose and range, each frame step becomes one segment per sphere, and
// endSweep marks the range as done.
void BattleDamageSource::sweepMotionTrack() {
    if (clip == nullptr || (kind != 4 && kind != 5) || clip->trackBlock == nullptr || trackRefused) return;
    SweepMotionTrack track;
    if (!track.read(clip->trackBlock, clip->trackSize)) {
        // Remembered on the source, so a bad block is read and reported once instead of on every
        // sweep.
        trackRefused = true;
        return;
    }
    SweepFrames f;
    if (!beginSweep(*this, f)) return;
    Vector offset(0, 0, 0, 0);
    if (!clip->node.isEmpty()) battleServices().actorNodePosition(f.ownerObject, clip->node, &offset);
    const std::int32_t joints = track.jointCount();
    for (std::int32_t k = f.start; k < f.end; ++k) {
        // A segment needs frame k + 1, so a track of 10 frames ends with k 8. endSweep still runs
        // after this break.
        if (k + 1 >= track.frameCount()) break;
        float a, b;
        f.weights(k, &a, &b);
        // For k -1 both ends are frame 0 at the same weight, so the first frame is tested in
        // place.
        const std::int32_t k0 = k > 0 ? k : 0;
        sweepSegment(*this, f, plus(f.at(a, track.rootPoint(k0)), offset), plus(f.at(b, track.rootPoint(k + 1)), offset),
                     track.rootRadius() * f.scale);
        for (std::int32_t j = 0; j < joints; ++j)
            sweepSegment(*this, f, plus(f.at(a, track.jointPoint(j, k0)), offset),
                         plus(f.at(b, track.jointPoint(j, k + 1)), offset), track.jointRadius(j) * f.scale);
    }
    endSweep(*this, f);
}

// Sweeps the weapon's sphere points, which stay fixed relative to the owner for the whole range,
// so only the owner's blended pose moves them.
void BattleDamageSource::sweepWeapon() {
    if (clip == nullptr || kind < 6 || kind > 8) return;
    BattleMain* battle = BattleMain::instance();
    BattleObject* object = battle != nullptr && owner != -1 ? battle->objectOf(owner) : nullptr;
    const BattleChara* o = object != nullptr ? object->asBattleChara() : nullptr;
    if (o == nullptr || o->sceneObjectHandle == -1 || clipFrame == -1) return;
    // The weapon hangs on engine actor 1, or on the one of the leader's style the battle shows
    // while it differs from the database's.
    std::int32_t engineActor = 1;
    const std::int32_t battleStyle = BattleMain::getCurrentStyleIndex();
    const std::int32_t databaseStyle = db::getCurrentStyleIndex();
    // The database's style keeps actor 1 and the others fill 11, 21, 31 in order without a gap.
    // With database style 2, battle styles 0, 1 and 3 give 11, 21 and 31.
    if (o->testFlag(1) != 0 && battleStyle != databaseStyle)
        engineActor = 10 * (battleStyle + (battleStyle < databaseStyle ? 1 : 0)) + 1;
    const bool byPart = (kind == 7 || kind == 8) && !clip->part.isEmpty();
    BattleWeaponShape entries[kMaxWeaponEntries];
    const std::int32_t count =
        battleServices().weaponShapes(o->sceneObjectHandle, engineActor, byPart, entries, kMaxWeaponEntries);
    // A negative count leaves the frames unmarked. A count of zero goes on and marks them as swept
    // with no casts.
    if (count < 0) return;
    Vector points[kMaxWeaponPoints];
    float radii[kMaxWeaponPoints];
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && i < kMaxWeaponEntries && n < kMaxWeaponPoints; ++i) {
        const BattleWeaponShape& e = entries[i];
        if (e.bodyKind != 2 || e.entryKind != 1) continue;
        // With a part name, an entry is dropped only if it carries names and neither matches.
        // Entries without names stay in.
        if (byPart && e.hasBdca && !(e.bdca[0] == clip->part) && !(e.bdca[1] == clip->part)) continue;
        e.node.transformPoint(points[n], Vector(e.local.x, e.local.y, e.local.z, 1.0f));
        // The clip's radius acts as a factor here, and the model scale follows at the cast: 0.5
        // with clip radius 2 and scale 1.5 sweeps 1.5.
        radii[n++] = e.radius * clip->radius;
    }
    SweepFrames f;
    if (!beginSweep(*this, f)) return;
    Vector offset(0, 0, 0, 0);
    // Of the weapon kinds, only 8 shifts its points by the clip's node.
    if (kind == 8 && !clip->node.isEmpty()) battleServices().actorNodePosition(f.ownerObject, clip->node, &offset);
    for (std::int32_t k = f.start; k < f.end; ++k) {
        if (k + 1 >= std::int32_t(clipFrameCount)) break;
        float a, b;
        f.weights(k, &a, &b);
        for (std::int32_t i = 0; i < n; ++i)
            sweepSegment(*this, f, plus(f.at(a, points[i]), offset), plus(f.at(b, points[i]), offset),
                         radii[i] * f.scale);
    }
    endSweep(*this, f);
}

bool SweepMotionTrack::read(const std::uint8_t* block, std::size_t size) {
    // Emptied first, so after a failed read the counts are zero and the point and joint radius
    // getters return zero without touching a block.
    block_ = nullptr;
    rootRadius_ = 0.0f;
    frames_ = joints_ = 0;
    if (block == nullptr || size < kHeaderSize) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner, "motion track: block of %zu bytes is too short",
                         size);
        return false;
    }
    const std::int32_t frames = std::int32_t(wordAt(block + 60));
    const std::int32_t joints = std::int32_t(wordAt(block + 64));
    // 68 + 4J + 12F + 12JF in 64 bits: a damaged count must not reach past the block.
    const std::uint64_t need = frames < 0 || joints < 0
                                   ? ~std::uint64_t(0)
                                   : kHeaderSize + 4 * std::uint64_t(joints) + 12 * std::uint64_t(frames) +
                                         12 * std::uint64_t(joints) * std::uint64_t(frames);
    // A negative count has been turned into the largest need and fails here. Extra bytes after the
    // track are accepted.
    if (need > size) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "motion track: %d frames and %d joints do not fit a block of %zu bytes", int(frames),
                         int(joints), size);
        return false;
    }
    block_ = block;
    frames_ = frames;
    joints_ = joints;
    // Must follow the assignment of block_, which floatAt reads through.
    rootRadius_ = floatAt(56);
    return true;
}

// Does no range check of its own; callers must have checked the offset through the counts.
float SweepMotionTrack::floatAt(std::size_t offset) const {
    const std::uint32_t w = wordAt(block_ + offset);
    float f;
    // Copies the bits, since reading the integer through a float pointer would break the aliasing
    // rules.
    std::memcpy(&f, &w, sizeof f);
    return f;
}

float SweepMotionTrack::jointRadius(std::int32_t joint) const {
    if (joint < 0 || joint >= joints_) return 0.0f;
    return floatAt(kHeaderSize + 4 * std::size_t(joint));
}

Vector SweepMotionTrack::rootPoint(std::int32_t frame) const {
    if (frame < 0 || frame >= frames_) return Vector(0, 0, 0, 0);
    // Skips the header and the joint radii. With 2 joints, frame 3 lies at 68 + 8 + 36 = 112.
    const std::size_t at = kHeaderSize + 4 * std::size_t(joints_) + 12 * std::size_t(frame);
    return Vector(floatAt(at), floatAt(at + 4), floatAt(at + 8), 0.0f);
}

Vector SweepMotionTrack::jointPoint(std::int32_t joint, std::int32_t frame) const {
    if (joint < 0 || joint >= joints_ || frame < 0 || frame >= frames_) return Vector(0, 0, 0, 0);
    // All frames of one joint lie together, after the root points. With 2 joints and 10 frames,
    // joint 1 at frame 3 lies at 68 + 8 + 120 + 12 * 13 = 352.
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
        // The axis is divided by the length, so a segment too short for that is drawn as a marker
        // instead.
        if (length >= 0.001f) {
            const Vector centre(s.start.x + dx * 0.5f, s.start.y + dy * 0.5f, s.start.z + dz * 0.5f, 1.0f);
            const Vector axis(dx / length, dy / length, dz / length, 0.0f);
            debug::DebugDraw::drawCylinder(centre, axis, length, s.radius, kColour, true);
        } else {
            debug::DebugDraw::drawMarkerAt(Vector(s.start.x, s.start.y, s.start.z, 1.0f), s.radius, kColour, true);
        }
        s.pending = false;
    }
}

bool installSweepDebugDraw() {
    if (!debugDrawOn()) return false;
    // Makes repeated calls harmless to the registration: an existing group counts as success.
    if (debug::findDrawGroup("battle_sweep") != nullptr) return true;
    return debug::registerDrawGroup("battle_sweep", [](std::int32_t) { sweepDebugDrawHook(); });
}

void clearSweepDebugLines() {
    if (!debugDrawOn()) return;
    // Only the marks are cleared; the old segment data stays until a record is reused.
    for (SweepDebugSegment& s : gRing) s.pending = false;
}

std::int32_t pendingSweepDebugLines() {
    std::int32_t n = 0;
    for (const SweepDebugSegment& s : gRing) n += s.pending ? 1 : 0;
    return n;
}

}  // namespace vireo::battle
