// What characters stand on: the attributes of the layout collision face under a point, read
// by a downward segment cast, and plain ray casts against the BG's physics world.
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/datasheet/SceneDataSheetMapServices.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>

namespace vireo::scene {
namespace {
// At y 5 the probe runs from 6, or from 15 with the long reach, down to -995. Starting above the
// point lets a face at or just over it still be hit.
constexpr float kProbeUp = 1.0f, kProbeUpLong = 10.0f, kProbeDown = 1000.0f;
constexpr std::uint32_t kProbeOptions = 0x101;
constexpr float kSolidBelowReach = 100.0f;
constexpr std::uint32_t kSolidBelowMask = 1u << 26;

// Without the hook, hit stays as the caller made it. The atomic exchange prints the line once for
// the whole process, even when several threads cast.
bool castSegment(const float from[4], const float to[4], LayoutCollisionHit* hit) {
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.castLayoutSegment == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true))
            debugPrintf("[SceneDataSheet] no layout collision: the ground is never hit\n");
        return false;
    }
    return hooks.castLayoutSegment(from, to, kProbeOptions, hit);
}

bool castRay(const float origin[4], const float direction[4], float length, std::uint32_t mask,
             PhysicsRayHit* hit) {
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.castPhysicsRay == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no physics world: ray casts hit nothing\n");
        return false;
    }
    return hooks.castPhysicsRay(origin, direction, length, mask, hit);
}

void probeSegment(const float position[4], float up, float from[4], float to[4]) {
    from[0] = to[0] = position[0];
    from[2] = to[2] = position[2];
    from[1] = position[1] + up;
    to[1] = position[1] - kProbeDown;
    from[3] = to[3] = 1.0f;
}
}  // namespace

// Reads the face below position into one flag word. With no map loaded, out and hit are not
// touched; on a miss hit is cleared and out keeps its defaults. The effect names are cleared only
// once a face is found.
bool SceneDataSheet::probeGround(const float position[4], const FixedName& charaSpec, FixedName* firstEffect,
                                 FixedName* secondEffect, GroundResult* out, GroundHitBlock* hit,
                                 bool longReach) {
    if (!isMapLoaded()) return false;
    *out = GroundResult{};
    out->groundFlags = kGroundIk;
    float from[4], to[4];
    probeSegment(position, longReach ? kProbeUpLong : kProbeUp, from, to);
    LayoutCollisionHit layoutHit;
    if (!castSegment(from, to, &layoutHit) || !layoutHit.hasAttributes || layoutHit.attribute == nullptr) {
        *hit = GroundHitBlock{};
        return false;
    }
    if (firstEffect != nullptr) FixedName::clear(*firstEffect);
    if (secondEffect != nullptr) FixedName::clear(*secondEffect);
    // A false result means the face gave no value: the field it would fill keeps its default, and
    // the shared v is not used.
    auto read = [&](const char* attribute, std::int32_t* value) {
        return layoutHit.attribute(layoutHit.face, attribute, value);
    };
    std::int32_t v = 0;
    std::uint32_t& flags = out->groundFlags;
    if (read("Material", &v)) {
        getMaterialEffectNames(charaSpec, v, firstEffect, secondEffect);
        if (v == kMaterialSolidBelow) {
            // The second ray starts at the position itself, not at the raised start, and reaches
            // 100 units. Without a hit neither the flag nor the distance is set.
            const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
            PhysicsRayHit below;
            if (castRay(position, down, kSolidBelowReach, kSolidBelowMask, &below)) {
                flags |= kGroundSolidBelow;
                out->belowDistance = below.distance;
            }
        }
    }
    if (read("Raindrop", &v) && v != 0) flags |= kGroundRaindrop;
    if (read("Slope", &v)) out->slopeClass = std::uint8_t(v);
    // The default set above is on; a value of 0 keeps it on and any other value takes it off.
    if (read("Ik", &v)) flags = v == 0 ? (flags | kGroundIk) : (flags & ~kGroundIk);
    if (read("Dead", &v) && (v & 1) != 0) flags |= kGroundDead;
    // The areas share the flag word: battle in bits 4 to 7, main in 9 to 15, level in 16 to 25.
    // Old bits are cleared first and extra high bits dropped, so battle area 18 is stored as 2,
    // giving 0x20.
    if (read("BattleArea", &v)) flags = (flags & ~0xF0u) | (std::uint32_t(v) & 0xFu) << 4;
    if (read("MainArea", &v)) flags = (flags & ~0xFE00u) | (std::uint32_t(v) & 0x7Fu) << 9;
    if (read("LevelArea", &v)) flags = (flags & ~0x3FF0000u) | (std::uint32_t(v) & 0x3FFu) << 16;
    if (layoutHit.shape != nullptr) {
        out->shapeId = layoutHit.shapeId;
        // From version 2 the value is in thousandths, so 750 reads as 0.75; older data gets fixed
        // values.
        if (getLayoutDataVersion() >= 2) {
            out->shapeValue = layoutHit.shapeValue / 1000.0f;
            out->shapeByte = layoutHit.shapeByte;
        } else {
            out->shapeValue = 0.5f;
            out->shapeByte = 0;
        }
    }
    flags |= layoutHit.flag & kGroundHitFlag;
    for (int i = 0; i < 4; ++i) out->hitPoint[i] = layoutHit.position[i];
    *hit = GroundHitBlock{1, layoutHit.faceIndex, layoutHit.rigidBody, layoutHit.shape};
    return true;
}

// Uses the short probe's segment but needs no attributes, so it can succeed on a face probeGround
// rejects.
bool SceneDataSheet::raycastGroundBody(const float position[4], void** body, std::int32_t* face) {
    *body = nullptr;
    *face = 0;
    if (!isMapLoaded()) return false;
    float from[4], to[4];
    probeSegment(position, kProbeUp, from, to);
    LayoutCollisionHit layoutHit;
    if (!castSegment(from, to, &layoutHit)) return false;
    *body = layoutHit.rigidBody;
    *face = layoutHit.faceIndex;
    return true;
}

// out is written on a miss too. A hit without a shape counts as a miss, so the return value has to
// be tested rather than out.
bool SceneDataSheet::raycastDirection(const float origin[4], const float direction[4], float length,
                                      PhysicsRayHit* out, std::uint32_t filter) {
    PhysicsRayHit hit;
    const bool found = castRay(origin, direction, length, filter, &hit);
    *out = hit;
    return found && hit.shape != nullptr;
}

bool SceneDataSheet::raycastBetween(const float from[4], const float to[4], PhysicsRayHit* out,
                                    std::uint32_t filter) {
    const float d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const float squared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    if (!(squared > 0.0f)) {  // a zero-length ray has no direction
        *out = PhysicsRayHit{};
        return false;
    }
    // Reciprocal square root refined by one Newton step.
    float r = 1.0f / std::sqrt(squared);
    // squared * r is the length: 3 and 4 apart on two axes gives squared 25, r 0.2 and length 5,
    // so the ray ends at to.
    r = r * (1.5f - 0.5f * squared * r * r);
    const float direction[4] = {d[0] * r, d[1] * r, d[2] * r, 0.0f};
    return raycastDirection(from, direction, squared * r, out, filter);
}

// second is a direction when length is above 0 and the end point otherwise. From (0, 0, 0) with
// (0, -2, 0) and length 10 the scale is 5 and the end (0, -10, 0).
bool SceneDataSheet::raycastLayout(const float start[4], const float second[4], float length, LayoutRayHit* out,
                                   std::uint32_t mask) const {
    LayoutRayHit hit;
    if (out != nullptr) *out = hit;
    if (start == nullptr || second == nullptr) return false;
    float to[4] = {second[0], second[1], second[2], 1.0f};
    if (length > 0.0f) {
        const float squared = second[0] * second[0] + second[1] * second[1] + second[2] * second[2];
        // Huge components overflow the square to infinity, which would make the scale 0.
        if (!(squared > 0.0f) || !std::isfinite(squared)) return false;
        const float scale = length / std::sqrt(squared);
        for (int i = 0; i < 3; ++i) to[i] = start[i] + second[i] * scale;
    }
    const float from[4] = {start[0], start[1], start[2], 1.0f};
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(from[i]) || !std::isfinite(to[i])) return false;
    // Also reached when a tiny step rounds away beside a large start coordinate.
    if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2]) return false;
    const MapServiceHooks& hooks = mapServiceHooks();
    if (hooks.castLayoutRay == nullptr) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[SceneDataSheet] no layout collision: line casts hit nothing\n");
        return false;
    }
    if (!hooks.castLayoutRay(from, to, mask, &hit)) return false;
    if (out != nullptr) *out = hit;
    return true;
}

}  // namespace vireo::scene
