// The character proxy's state, placement and ground probe.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorCharacterProxyLocal.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cmath>

namespace vireo::scene {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// With no source installed both function pointers stay null, so faceAttribute answers false for
// all bodies and slideStep skips its special faces.
FaceAttributeSource gFaceAttributes;
// Asked in probeGround only when set; while it answers true a landing does not become a safe
// position.
bool (*gFieldEventState)() = nullptr;
Vector gLastSafePlayerPosition(0.0f, 0.0f, 0.0f, 1.0f);

// The root states in which probeGround casts no ray and simply keeps the character on ground.
// runMove places the body directly in the same ranges, except for state 32, which still slides
// there.
bool isStandingState(std::int32_t state) {
    return state == 32 || (state >= 33 && state <= 36) || (state >= 49 && state <= 51);
}

}  // namespace

void setFaceAttributeSource(const FaceAttributeSource& source) {
    gFaceAttributes = source;
}
void setFieldEventStateSource(bool (*source)()) {
    gFieldEventState = source;
}
const Vector& getLastSafePlayerPosition() {
    return gLastSafePlayerPosition;
}
void setLastSafePlayerPosition(const Vector& position) {
    gLastSafePlayerPosition = position;
}

namespace proxydetail {

const FaceAttributeSource& faceAttributes() {
    return gFaceAttributes;
}

// The value is cleared before anything can fail, so a caller that ignores the result reads 0 and
// never a stale number.
bool faceAttribute(RD::RigidBody* body, const char* name, std::int32_t face, std::int32_t* value) {
    *value = 0;
    return gFaceAttributes.attribute && body && gFaceAttributes.attribute(body, name, face, value);
}

}  // namespace proxydetail

using namespace proxydetail;

// The mask 0x501 is kStickToGround, kSnapWhileWalking and kKeepWhenNoGround. The last one matters
// until the first placement or ground hit: lastGroundPosition_ is still the origin then, and a
// probe without ground must not send the body there. kCollisionMove is not set here; until
// setCollisionMove turns it on, runMove places the body without sweeps.
SceneActorCharacterProxy::SceneActorCharacterProxy(World* world) : Base(world) {
    SetFlag(kSuspended, false);
    SetFlag(0x501, true);
    contacts_.reserve(128);
}

SceneActorCharacterProxy::~SceneActorCharacterProxy() {
    companionList_.Reset();
    listA_.Reset();
}

// The actor is looked up by handle on each call instead of being kept as a pointer, so callers
// must expect null, also when there is no scene.
SceneActor* SceneActorCharacterProxy::owner() const {
    if (ownerHandle_ == -1) return nullptr;
    Scene* scene = Scene::getInstance();
    return scene ? scene->findActor(ownerHandle_) : nullptr;
}

// The qualified base call moves the body only. Calling this class's own SetPosition here would
// probe the ground again, and the probe itself places the body through this method. The w of the
// argument is replaced by 1.
void SceneActorCharacterProxy::placeBody(const Vector& position) {
    Base::SetPosition(Vector(position.x, position.y, position.z, 1.0f));
}

Vector SceneActorCharacterProxy::bodyPosition() const {
    return GetPosition();
}

// Zero means there is no body, world or shape to take a group from; probeGround gives up on it
// before casting.
std::uint32_t SceneActorCharacterProxy::bodyGroupMask() const {
    RigidBody* body = GetBody();
    if (!body || !GetWorld() || !body->GetFirstShape()) return 0;
    return GetWorld()->GetGroupCollisionMask(body->GetFirstShape()->GetCollisionGroup());
}

void SceneActorCharacterProxy::resetSpareVectors() {
    spare_[0] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    spare_[1] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

// Null is accepted when only the flag is wanted. The flag is set by the constructor and cleared by
// SetPosition and by a move whose probe found ground.
bool SceneActorCharacterProxy::getLastGroundPosition(Vector* out) const {
    if (out) *out = lastGroundPosition_;
    return HasFlag(kKeepWhenNoGround);
}

void SceneActorCharacterProxy::SettleOnGround() {
    SetFlag(kOnGround, true);
    SetFlag(kForceSnap, true);
}

void SceneActorCharacterProxy::SetRotation(const Matrix44& matrix) {
    RigidBody* body = GetBody();
    // The clamp below keeps rounding in the matrix, such as 1.0000001, from making asin return
    // NaN.
    if (!body) return;
    // The Euler angles of the rotation rows (x, then y, then z), as the body's setter takes them.
    const float sy = std::fmax(-1.0f, std::fmin(1.0f, -matrix[0].z));
    const float ay = std::asin(sy);
    float ax, az;
    // Near a quarter turn about y the cosine is almost 0, so the x and z angles can no longer be
    // told apart. The other branch then gives the whole turn to x and leaves z at 0.
    if (std::fabs(sy) < 0.9999f) {
        ax = std::atan2(matrix[1].z, matrix[2].z);
        az = std::atan2(matrix[0].y, matrix[0].x);
    } else {
        ax = std::atan2(-matrix[2].y, matrix[1].y);
        az = 0.0f;
    }
    body->SetRotationEuler(Vector(ax, ay, az, 0.0f));
}

// The hit is cleared first, so after a false return it holds no shape. A mask of 0, or a world
// that is absent or not initialised, counts as a miss.
bool SceneActorCharacterProxy::castRay(RaycastHit* out, const Vector& origin, const Vector& direction,
                                       std::uint32_t mask, float range) {
    *out = RaycastHit{};
    World* world = GetWorld();
    if (!world || !world->IsInitialized() || mask == 0) return false;
    RD::Ray ray{Vector(origin.x, origin.y, origin.z, 1.0f),
                Vector(direction.x, direction.y, direction.z, 0.0f)};
    // The proxy's own body user data keeps the rays off the character itself.
    const void* self = GetBody() ? GetBody()->GetUserData() : nullptr;
    world->RaycastFiltered(out, &ray, mask, range, nullptr, 0, self);
    return out->shapeObject != nullptr;
}

// The extra rays are cast only after the first one hit, and only for a hit more than 5 below the
// origin: from 10 down to 3 is refined, from 10 down to 6 is not.
bool SceneActorCharacterProxy::castDown(RaycastHit* out, const Vector& origin, std::uint32_t mask,
                                        float range, bool refine) {
    const Vector down(0.0f, -1.0f, 0.0f, 0.0f);
    if (!castRay(out, origin, down, mask, range)) return false;
    if (!refine || !(origin.y - out->point.y > 5.0f)) return true;
    // Far below, a ray may slip through a seam: four neighbours 0.001 away, the highest wins.
    static const float kOffsets[4][2] = {{0.001f, 0.0f}, {-0.001f, 0.0f}, {0.0f, 0.001f}, {0.0f, -0.001f}};
    for (const auto& o : kOffsets) {
        RaycastHit candidate;
        if (!castRay(&candidate, Vector(origin.x + o[0], origin.y, origin.z + o[1], 1.0f), down, mask, range))
            continue;
        if (candidate.point.y > out->point.y) *out = candidate;
    }
    // The winning neighbour gives its height only. Its x and z are put back because landing places
    // the body at the hit point, which would otherwise creep sideways by 0.001 at each landing.
    out->point.x = origin.x;
    out->point.z = origin.z;
    return true;
}

// Without a body or an owner nothing is moved. The teleporting mark is set around the probe so
// that a placement never becomes the player's last safe position.
void SceneActorCharacterProxy::SetPosition(const Vector& position) {
    SceneActor* actor = owner();
    if (!GetBody() || !actor) return;
    actor->verticalOnlyRequest = false;
    teleporting_ = 1;
    groundObjectId_ = 0;
    placeBody(position);
    if (HasFlag(kStickToGround)) {
        // The forced snap lifts the 0.4 limit for this probe, so the character lands on whatever
        // lies within the range of 300.
        SetFlag(kForceSnap, true);
        probeGround(true, false, 0.0f, true);
    } else if (!(actor->objectFlagWord1 & kStatusNoGround)) {
        if (actor->isPlayerOrPartyMember(false) && !(actor->actorFlags & kActorBounce)) {
            // Sticking is switched on for this one probe so that a player or party member placed
            // close above ground settles on it. This is no teleport probe, so the range is 100,
            // and the snap limit holds unless a forced snap was already pending.
            SetFlag(kStickToGround, true);
            probeGround(true, false, 0.0f, false);
            SetFlag(kStickToGround, false);
        }
        SetFlag(kForceSnap, false);
    }
    // The placed position becomes the fallback even when nothing was found below. With
    // kKeepWhenNoGround cleared next, a later move that finds no ground returns here.
    lastGroundPosition_ = bodyPosition();
    SetFlag(kKeepWhenNoGround | kTouchedCharacter | kTouchedWall | kBlocked, false);
    mapBlockWallValue_ = 0;
    teleporting_ = 0;
    resetSpareVectors();
}

// Gathers the best ground hit from several downward rays, then decides whether the character
// lands, falls or is lifted. runMove calls it after the slide with the height really gained or
// lost, and reads kNoGround afterwards; SetPosition calls it for placements. snapOnly only keeps
// the floor plane test from clearing kOnGround.
void SceneActorCharacterProxy::probeGround(bool snapOnly, bool upward, float verticalDelta, bool teleport) {
    SceneActor* actor = owner();
    if (!actor || !GetBody() || (actor->objectFlagWord2 & kStatus2NoProbe)) return;
    const std::int32_t state = actor->getRootState();
    if (isStandingState(state)) {
        SetFlag(kOnGround, true);
        return;
    }
    const bool noGroundOwner = (actor->objectFlagWord1 & kStatusNoGround) != 0;
    // slideStep leaves its larger step-over limit of 0.46 in this field, so the probe sets its own
    // 0.4 again.
    snapLimit_ = kProbeSnapLimit;
    Vector p = bodyPosition();
    float scale = 1.0f;
    bool probeHit = false;

    std::uint32_t mask = bodyGroupMask();
    if (mask == 0) return;
    float range = 100.0f;
    if (teleport) {
        // A placement may also land on obstacle tops; an ordinary probe needs the actor's
        // kActorObstacleGround bit for that.
        mask &= kObstacleMask | kGroundMask;
        range = 300.0f;
        probeCacheValid_ = false;
    } else {
        mask &= (actor->actorFlags & kActorObstacleGround) ? (kObstacleMask | kGroundMask) : kGroundMask;
    }
    if (mask == 0) return;

    // Ray A, from one unit above the feet.
    RaycastHit hitA;
    bool haveA;
    const float dx = p.x - cachedProbePosition_.x, dy = p.y - cachedProbePosition_.y,
                dz = p.z - cachedProbePosition_.z;
    // The limit is 0.003 squared: a shift of 0.002 gives 4e-6 and reuses the hit. The stored
    // position is not renewed on reuse, so a slow drift adds up and casts again. Ground that
    // changes under a still character needs invalidateProbeCache.
    if (probeCacheValid_ && dx * dx + dy * dy + dz * dz <= 9e-6f) {
        hitA = cachedGroundHit_;
        haveA = hitA.shapeObject != nullptr;
    } else {
        haveA = castDown(&hitA, Vector(p.x, p.y + 1.0f, p.z, 1.0f), mask, range, !noGroundOwner);
        if (!teleport && !HasFlag(kVerticalMotion)) {
            cachedGroundHit_ = hitA;
            cachedProbePosition_ = p;
            probeCacheValid_ = true;
        }
    }

    if (!upward) {
        // Falling: ray B from as high as this move's fall began, in case it passed through ground.
        RaycastHit hitB;
        bool haveB = false;
        // verticalDelta is negative here, so subtracting it raises the origin to one unit above
        // where the fall began. Falling from 5 to 3 past a floor at 4.5, ray A starts at 4 and
        // misses it, while ray B starts at 6 and finds it above the feet.
        if (HasFlag(kVerticalMotion) && !HasFlag(kStickToGround) && verticalDelta <= 0.0f)
            haveB = castDown(&hitB, Vector(p.x, p.y + 1.0f - verticalDelta, p.z, 1.0f), mask, range, false);
        if (haveA && hitA.point.y > p.y) {
            probeHit = true;
        } else if (haveB && !haveA) {
            hitA = hitB;
            haveA = true;
            probeHit = true;
        } else if (haveB && std::fabs(hitB.point.y - hitA.point.y) > 0.01f && hitB.point.y > p.y) {
            hitA = hitB;
            probeHit = true;
        }
    } else {
        // Rising: ray C from 1.5 times the owner's height.
        scale = 1.5f * actor->objectSize.y;
        RaycastHit hitC;
        const bool haveC = castDown(&hitC, Vector(p.x, p.y + scale, p.z, 1.0f), mask, range, false);
        // While rising, p becomes the surface the feet have come up under: with feet at 2.0 and a
        // top at 2.3 the body is later placed at 2.3. This does not count as landing, so kOnGround
        // still ends up false.
        if (haveA && hitA.point.y > p.y) {
            p = hitA.point;
            probeHit = true;
        } else if (haveA && haveC && std::fabs(hitC.point.y - hitA.point.y) > 0.01f && hitC.point.y > p.y) {
            p = hitC.point;
            probeHit = true;
        } else if (!haveA && haveC) {
            hitA = hitC;
            haveA = true;
            p = hitC.point;
            probeHit = true;
        }
    }

    // The top of a wall the walker touched: it may stand on it.
    hasWallTop_ = false;
    if (!HasFlag(kVerticalMotion) && HasFlag(kStickToGround) && HasFlag(kTouchedWall) &&
        (bodyGroupMask() & kObstacleMask)) {
        RaycastHit top;
        // The ray is one unit long and starts one unit up, so it reports only tops between the
        // feet and that height.
        if (castRay(&top, Vector(p.x, p.y + 1.0f, p.z, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f), kObstacleMask,
                    1.0f)) {
            hasWallTop_ = true;
            wallTopY_ = top.point.y;
        }
    }

    // Sunk deeper than a unit, or nothing below: once more from higher up.
    if (!HasFlag(kVerticalMotion) && !noGroundOwner && (!haveA || p.y - hitA.point.y > 1.0f)) {
        RaycastHit again;
        if (castDown(&again, Vector(p.x, p.y + 1.5f * actor->objectSize.y, p.z, 1.0f), mask, range, true)) {
            hitA = again;
            haveA = true;
        }
    }

    // An actor in this state is treated as having nothing below, whatever the rays found.
    if (actor->stateFlags & kStateInsertion) haveA = false;
    if (!haveA) {
        if (HasFlag(kFloorPlane)) {
            const float y = bodyPosition().y;
            // The gap between the two limits stops flicker. With the plane at 0, a height of 0.25
            // leaves the ground, 0.1 stands on it, and 0.18 keeps the earlier answer.
            if (y >= GetGroundPlaneHeight() + 0.2f && !snapOnly) SetFlag(kOnGround, false);
            if (y <= GetGroundPlaneHeight() + 0.16f) SetFlag(kOnGround, true);
        }
        SetFlag(kNoGround, true);
        return;
    }

    bool landed = false;
    float landingY = hitA.point.y;
    const bool ignoresCollision = (actor->objectFlagWord1 & kStatusIgnoreCollision) != 0 ||
                                  (actor->objectFlagWord2 & kStatus2IgnoreCollision) != 0;
    // The event value holds the code in its top byte and a target mark in bit 0: code 3 with a
    // target gives 0x03000001.
    const std::int32_t fallValue = static_cast<std::int32_t>(
        (static_cast<std::uint32_t>(actor->fallEventCode) << 24) | (actor->fallEventTarget != -1 ? 1u : 0u));
    const bool landingHandled = noGroundOwner || !(actor->objectFlagWord2 & kStatus2NoLanding);
    if (landingHandled) {
        if (upward) {
            if (HasFlag(kVerticalMotion) && !HasFlag(kStickToGround)) {
                if (probeHit) {
                    placeBody(p);
                } else {
                    // A ceiling closer than the character's extent pushes it down.
                    RaycastHit ceiling;
                    const Vector at = bodyPosition();
                    if (castRay(&ceiling, at, Vector(0.0f, 1.0f, 0.0f, 0.0f), kObstacleMask, 100.0f)) {
                        // The capsule's full height is both end radii plus the length between
                        // them. With radius 0.3, length 1.0 and a gap of 1.5, the body moves down
                        // by 0.1.
                        const float extent = 2.0f * GetRadius() + GetLength();
                        const float gap = ceiling.point.y - at.y;
                        if (extent > gap) placeBody(Vector(at.x, at.y - (extent - gap), at.z, 1.0f));
                    }
                }
            }
        } else {
            const float drop = p.y - hitA.point.y;
            if (HasFlag(kStickToGround)) {
                landed = true;
                if (!HasFlag(kForceSnap)) {
                    // A sticky walker more than 0.4 above the ground starts to fall, and the owner
                    // is told if it wants the notice. An owner that ignores collision lands from
                    // any drop.
                    if (drop > snapLimit_ && !ignoresCollision) {
                        if (actor->fallNoticeEnabled) actor->sendFsmEvent(0x10206, fallValue);
                        landed = false;
                    } else if (hasWallTop_ && wallTopY_ - hitA.point.y > 0.4f) {
                        landingY = wallTopY_;
                    }
                }
            } else if (HasFlag(kSnapWhileWalking)) {
                // Without sticking, a vertical mover lands when it is not rising and less than
                // half the limit, 0.2, above ground, or when a ray showed that it passed through.
                // One without vertical motion always lands.
                landed = (GetVelocity().y <= 0.0f && drop < snapLimit_ * 0.5f) || !HasFlag(kVerticalMotion) ||
                         probeHit;
                if (!landed && (actor->objectFlagWord1 & kStatusFallCommand) && !HasFlag(kOnGround))
                    api::PostCommand145(actor->handle(), 0x10206, fallValue);
            }
            if (HasFlag(kForceSnap)) {
                // The request is used up by one downward probe. An early return for lack of ground
                // leaves it pending.
                SetFlag(kForceSnap, false);
                landed = true;
            }
        }
        if (landed) {
            placeBody(Vector(hitA.point.x, landingY, hitA.point.z, 1.0f));
            // The vertical speed is dropped so that it does not carry on into the next move; the
            // horizontal part is kept.
            Vector v = GetVelocity();
            v.y = 0.0f;
            SetVelocity(v);
            // The player's special moves (the move control's kinds) do not stand it on ground;
            // no move control reports them yet.
            SetFlag(kOnGround, true);
            const std::uintptr_t id =
                hitA.body ? reinterpret_cast<std::uintptr_t>(hitA.body->GetUserData()) : 0;
            groundObjectId_ = id > 1 ? id : 0;
        } else {
            SetFlag(kOnGround, false);
        }
    }

    // The last safe position of the player.
    Scene* scene = Scene::getInstance();
    // A position is safe only after a real landing in normal play: not during a placement, a
    // pause, a freeze or a running field event, and not for an owner marked as unsafe.
    if (landed && actor->isPlayer(false) && state != 5 && HasFlag(kOnGround) && actor->fallNoticeEnabled &&
        !noGroundOwner && !(actor->objectFlagWord2 & kStatus2NotSafe) && scene &&
        !(scene->isPaused() || scene->freezeAllMoves) && !(gFieldEventState && gFieldEventState()) &&
        teleporting_ == 0)
        gLastSafePlayerPosition = bodyPosition();
    // This is reached whenever ground was seen, even if the character is falling towards it, so
    // runMove does not pull a falling body back to its last ground position.
    SetFlag(kNoGround, false);
}

}  // namespace vireo::scene
