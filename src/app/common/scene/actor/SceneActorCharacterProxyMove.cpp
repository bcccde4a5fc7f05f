// The character proxy's move: short sweeps, the sliding response to their contacts, push-out,
// special faces, jitter damping and the hand-over to the ground probe.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorCharacterProxyLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene {

namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// The w component is left out here and in the helpers below, which return directions with w 0.
float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector sub3(const Vector& a, const Vector& b) {
    return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
}
Vector scale3(const Vector& a, float s) {
    return Vector(a.x * s, a.y * s, a.z * s, 0.0f);
}
float length3(const Vector& v) {
    return std::sqrt(dot3(v, v));
}
// A zero vector stays zero.
Vector normalised(const Vector& v) {
    const float l = length3(v);
    return l > 0.0f ? scale3(v, 1.0f / l) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
}
Vector flat(const Vector& v) {
    return Vector(v.x, 0.0f, v.z, 0.0f);
}
bool finite3(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Contacts with these types are answered from the shape's centre instead of the swept normal, and
// they are never stepped over.
bool isRoundShape(const RD::Shape* shape) {
    const std::uint8_t t = shape->GetType();
    return t == 1 || t == 3 || t == 5;
}
// The bit matches the mask constants: group 18 gives kObstacleMask and group 24 kMapBlockWallMask.
// Masking with 31 keeps the shift within the word.
std::uint32_t groupBit(const RD::Shape* shape) {
    return 1u << (shape->GetCollisionGroup() & 31);
}
// The fourth matrix row is the body's translation.
Vector bodyCentre(RD::RigidBody* body) {
    return body ? body->GetMatrix()[3] : Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

void reportNotFinite(const char* what, const Vector& v) {
    debugPrintf("[CharacterProxy] %s (%g, %g, %g) is not finite: nothing moves\n", what, double(v.x),
                double(v.y), double(v.z));
}

// Downhill on a "Slide" face: the horizontal way from its highest corner to its lowest,
// turned 45 degrees about y and lengthened by the square root of 2 (so it is the sum of that
// way and its left perpendicular).
Vector downhillOf(const Vector corners[3]) {
    // A level face keeps both indices at 0, and the result is a zero vector. With the highest
    // corner at (0, 1, 0) and the lowest at (1, 0, 0), the way is (1, 0, 0) and the result (1, 0,
    // 1).
    std::int32_t hi = 0, lo = 0;
    for (std::int32_t i = 1; i < 3; ++i) {
        if (corners[i].y > corners[hi].y) hi = i;
        if (corners[i].y < corners[lo].y) lo = i;
    }
    const Vector d = normalised(flat(sub3(corners[lo], corners[hi])));
    return Vector(d.x - d.z, 0.0f, d.x + d.z, 0.0f);
}

}  // namespace

using namespace proxydetail;

// Ground is removed because height on ground is the probe's work; sweeping against it would make
// walkers slide on their own floor. The owner's bits then remove characters or obstacles, and only
// the player collides with map block walls. Zero means there is nothing to sweep with.
std::uint32_t SceneActorCharacterProxy::sweepMask(RigidBody* body) const {
    if (!body || !body->GetFirstShape() || !GetWorld()) return 0;
    std::uint32_t mask =
        GetWorld()->GetGroupCollisionMask(body->GetFirstShape()->GetCollisionGroup()) & ~kGroundMask;
    if (SceneActor* actor = owner()) {
        if ((actor->actorFlags & kActorIgnoreCharacters) || (actor->stateFlags & kStateIgnoreCharacters))
            mask &= ~kCharacterMask;
        if (actor->isPlayer(false)) mask |= kMapBlockWallMask;
        if (actor->actorFlags & kActorIgnoreObstacles) mask &= ~kObstacleMask;
    }
    return mask;
}

void SceneActorCharacterProxy::MoveTo(const Vector& target) {
    if (!finite3(target)) {
        reportNotFinite("target", target);
        return;
    }
    runMove(target);
    SceneActor* actor = owner();
    // The retry starts from where the first move left the body. It is a full runMove, so the
    // contact flags, the block wall value and the reported vectors afterwards describe the
    // vertical attempt.
    if (GetBody() && HasFlag(kNoGround) && actor && actor->isPlayer(false)) {
        const Vector at = bodyPosition();
        runMove(Vector(at.x, target.y, at.z, 1.0f));
    }
}

// One complete move: clear the last move's results, take the shortcuts for states that need no
// collision, slide, damp jitter, enforce the minimum move, probe the ground and report to the
// owner. The order matters, because the probe must see the final horizontal position and the owner
// must be told the displacement that remains after it.
void SceneActorCharacterProxy::runMove(const Vector& target) {
    RigidBody* body = GetBody();
    if (!body) return;
    // The touch flags describe a single move, so they are cleared even when a freeze or a
    // suspension ends it just below.
    SetFlag(kTouchedCharacter | kTouchedWall | kBlocked, false);
    mapBlockWallValue_ = 0;
    resetSpareVectors();
    Scene* scene = Scene::getInstance();
    if ((scene && scene->freezeAllMoves) || HasFlag(kSuspended)) return;

    SceneActor* actor = owner();
    // Bit 7 of the body's state word: an overlap-only body is pinned, it never collides.
    if (body->IsOverlapOnly() || !HasFlag(kCollisionMove)) {
        const Vector old = bodyPosition();
        placeBody(target);
        if (actor)
            actor->setFsmVectorB(1, Vector(target.x - old.x, target.y - old.y, target.z - old.z, 0.0f));
        return;
    }
    if (!actor) return;
    // The request lasts for one move: it is copied for Slide and cleared at once, even if the
    // player turns out to be frozen.
    verticalOnly_ = actor->verticalOnlyRequest ? 1 : 0;
    actor->verticalOnlyRequest = false;
    const bool player = actor->isPlayer(false);
    if (scene && scene->freezePlayerMoves && player) return;

    const std::int32_t state = actor->getRootState();
    if (state == 0x8001) {
        placeBody(target);
        return;
    }
    // Riding actors and these states take their position from elsewhere, so the body follows
    // without collision and counts as standing.
    if ((state >= 33 && state <= 36) || (state >= 49 && state <= 51) || actor->ridingTarget >= 0) {
        placeBody(target);
        SetFlag(kOnGround, true);
        return;
    }

    // Taken before the slide and kept for the whole move, because kOnGround may change further
    // down.
    const bool airborne = state == 5 || !HasFlag(kOnGround);
    const Vector start = bodyPosition();
    const Vector delta = sub3(target, start);
    actor->setFsmVectorB(1, delta);
    const bool noGroundOwner = (actor->objectFlagWord1 & kStatusNoGround) != 0;
    const bool ignoresCollision = (actor->objectFlagWord1 & kStatusIgnoreCollision) != 0 ||
                                  (actor->objectFlagWord2 & kStatus2IgnoreCollision) != 0;
    bool slid = false;
    if ((delta.x != 0.0f || delta.y != 0.0f || delta.z != 0.0f) && !ignoresCollision)
        slid = Slide(delta, airborne);
    else
        placeBody(target);

    bool rising = false, probe = true;
    if (HasFlag(kVerticalMotion)) {
        // The rise is measured from the body, not from the request, so a jump stopped by an
        // obstacle does not count as rising.
        const float rise = bodyPosition().y - start.y;
        if (delta.y > 0.0f && rise > 0.0f) {
            SetFlag(kOnGround, false);
            rising = true;
        } else if (HasFlag(kOnGround) && delta.y == 0.0f && rise == 0.0f) {
            // Standing still under vertical motion needs no new ground, and probing could change
            // the landing state.
            probe = false;
        }
        // A caller-driven vertical move decides its own landing; a pending snap request is
        // kept for walkers only.
        SetFlag(kForceSnap, false);
    }
    // The old ground is forgotten here; the probe fills the field again when the character lands.
    groundObjectId_ = 0;

    if (!noGroundOwner) {
        // Jitter damping: tiny moves that keep changing direction against nothing are averaged.
        const Vector now = bodyPosition();
        struct Axis {
            float moved;
            float* last;
            float* sum;
            std::uint16_t* count;
            std::int8_t* sign;
        } axes[2] = {{now.x - start.x, &lastMoveX_, &sumX_, &countX_, &signX_},
                     {now.z - start.z, &lastMoveZ_, &sumZ_, &countZ_, &signZ_}};
        for (Axis& a : axes) {
            // The change against the last move decides. A steady move repeats its sign and resets
            // the count; only alternating changes build it up.
            const float d = a.moved - *a.last;
            if (!HasFlag(kTouchedWall) && std::fabs(d) < kJitterLimit && std::fabs(a.moved) < kJitterLimit) {
                const std::int8_t s = d >= 0.0f ? 1 : -1;
                if (s == *a.sign) {
                    *a.sign = 0, *a.count = 0, *a.sum = 0.0f;
                } else {
                    *a.sign = s;
                    // The cap keeps the 16-bit count from wrapping to 0, which would break the
                    // average below.
                    if (*a.count < 1024) {
                        *a.sum += a.moved;
                        ++*a.count;
                    }
                }
            } else {
                *a.sign = 0, *a.count = 0, *a.sum = 0.0f;
            }
            *a.last = a.moved;
        }
        // Moves of 0.02, -0.02 and 0.02 reach a count of 3 with a sum of 0.02, so the body ends
        // about 0.0067 from the start instead of swinging.
        if (countX_ >= 3 || countZ_ >= 3) {
            Vector p = bodyPosition();
            if (countX_ >= 3) p.x = start.x + std::clamp(sumX_ / countX_, -kJitterLimit, kJitterLimit);
            if (countZ_ >= 3) p.z = start.z + std::clamp(sumZ_ / countZ_, -kJitterLimit, kJitterLimit);
            placeBody(p);
        }

        // Minimum move against obstacles.
        if (HasFlag(kTouchedCharacter) || HasFlag(kTouchedWall) || slid) {
            const Vector at = bodyPosition();
            Vector moved = sub3(at, start);
            if (airborne) {
                // After Slide lifted the body onto an obstacle, the height gained must not hide
                // that it made no horizontal progress.
                if (slid) moved.y = 0.0f;
                const float len = length3(moved);
                Vector direction(0.0f, 0.0f, 0.0f, 0.0f);
                bool have = false;
                // A body that did not move at all has no direction of its own, so the third row of
                // the actor's matrix is used instead.
                if (len == 0.0f) {
                    Matrix44 m;
                    actor->getActorMatrix(m);
                    direction = Vector(m[2].x, m[2].y, m[2].z, 0.0f);
                    have = true;
                } else if (len < kMinimumMove) {
                    direction = scale3(moved, 1.0f / len);
                    have = true;
                }
                RaycastHit hit;
                // The nudge happens only if no obstacle lies within 0.1 along the direction. It
                // keeps an airborne character from hanging motionless against an edge.
                if (have && !castRay(&hit, Vector(start.x, start.y + 0.05f, start.z, 1.0f), direction,
                                     kObstacleMask, 0.1f)) {
                    Vector p(start.x + direction.x * kMinimumMove, start.y + direction.y * kMinimumMove,
                             start.z + direction.z * kMinimumMove, 1.0f);
                    // The height reached on the obstacle top is kept; only the horizontal part is
                    // replaced.
                    if (slid) p.y = at.y;
                    placeBody(p);
                }
            } else if (dot3(moved, moved) < kMinimumMove * kMinimumMove && player) {
                placeBody(start);
                SetFlag(kBlocked, true);
            }
        }
    }

    if (probe) {
        teleporting_ = 0;
        // The net change since the start is passed, since it includes what slide, push-out and
        // damping did to the height.
        probeGround(false, rising, bodyPosition().y - start.y, false);
        if (HasFlag(kNoGround)) {
            // With nothing below, the body returns to the last position that had ground, unless no
            // such position has been recorded yet.
            if (!HasFlag(kKeepWhenNoGround)) placeBody(lastGroundPosition_);
        } else {
            lastGroundPosition_ = bodyPosition();
            SetFlag(kKeepWhenNoGround, false);
        }
    }

    const Vector moved = sub3(bodyPosition(), start);
    actor->setFsmVectorB(2, moved);
    const Vector horizontal = flat(moved);
    // The limit is a move of 0.001. Shorter ones leave both values as they were.
    if (dot3(horizontal, horizontal) > 1e-6f) {
        const float len = length3(horizontal);
        actor->setFsmFloatB(5, len);
        // The distance is scaled to 1000 units of the time step: 0.1 moved in a step of 20 gives
        // 5. The test avoids a division by zero.
        if (actor->timeStep > 0.0f) actor->setFsmFloatB(7, len * 1000.0f / actor->timeStep);
    }

    // The follower is set only after the last correction, so it matches the final position. A
    // companion of the proxy's own takes precedence over the player's first follower body.
    if (companionBody_) {
        companionBody_->SetPosition(bodyPosition());
    } else if (scene && !(scene->flags() & Scene::kFlagMovePause) && player &&
               scene->playerFollowerBodies[0]) {
        scene->playerFollowerBodies[0]->SetPosition(bodyPosition());
    }
}

// Cuts the displacement into steps short enough not to pass through thin walls, and lets slideStep
// bend each one. The steps start again from the original direction, so a deflection by one contact
// is not carried into the next step.
bool SceneActorCharacterProxy::Slide(const Vector& delta, bool airborne) {
    RigidBody* body = GetBody();
    if (!body) return false;
    if (!finite3(delta) || !std::isfinite(delta.w)) {
        reportNotFinite("displacement", delta);
        return false;
    }
    const float length =
        std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z + delta.w * delta.w);
    if (length <= 1e-6f) return false;

    SceneActor* actor = owner();
    Scene* scene = Scene::getInstance();
    const bool paused = scene && (scene->flags() & Scene::kFlagMovePause);
    const bool player = actor && actor->isPlayer(false);
    // A length of 1.0 makes five steps of 0.2; 0.12 makes 0.05, 0.05 and 0.02. At 0.25 both rules
    // give 0.05. Players, party members and owners without ground use finer steps below.
    float stepLength = length > 0.25f ? length * 0.2f : 0.05f;
    RigidBody* companion = companionBody_;
    if (!paused && actor && actor->isPlayerOrPartyMember(false)) {
        stepLength = player ? 0.02f : 0.03f;
        // For the player outside a pause the scene's follower body takes the place of the proxy's
        // own companion, and there may be none.
        if (player) companion = scene ? scene->playerFollowerBodies[0] : nullptr;
    } else if (actor && (actor->objectFlagWord1 & kStatusNoGround)) {
        stepLength = 0.03f;
    }

    const Vector direction = scale3(delta, 1.0f / length);
    float remaining = length;
    bool previous = false;
    // Each pass takes at least min(step, remaining) off a finite length, so the loop ends.
    while (remaining > 0.0f) {
        const float step = std::min(stepLength, remaining);
        remaining -= step;
        Vector displacement = scale3(direction, step);
        // A vertical-only move drops the horizontal part, except for the player while the scene is
        // not paused.
        if (verticalOnly_ && !(player && !paused)) displacement.x = displacement.z = 0.0f;
        // The last step also does the push-out. When a step reports that it got stuck, one more is
        // made as the last, and the rest of the length is dropped.
        const bool last = previous || remaining <= 0.0f;
        previous = slideStep(displacement, step, airborne, last, paused, body, companion);
        if (last) break;
    }

    if (actor && airborne) {
        const std::uint32_t mask = bodyGroupMask() & kObstacleMask;
        if (mask == 0) return false;
        const Vector at = bodyPosition();
        RaycastHit hit;
        // The ray starts one unit up and is one unit long, so only an obstacle top between the
        // feet and that height lifts the body. The true result tells runMove to ignore the height
        // in its minimum move.
        if (castRay(&hit, Vector(at.x, at.y + 1.0f, at.z, 1.0f), Vector(0.0f, -1.0f, 0.0f, 0.0f), mask,
                    1.0f) &&
            hit.point.y > at.y) {
            placeBody(Vector(at.x, hit.point.y, at.z, 1.0f));
            return true;
        }
    }
    return false;
}

void SceneActorCharacterProxy::gatherContacts(RD::ContactListRef& list, bool companion) {
    for (std::int32_t i = 0; i < list.Count(); ++i) {
        const RD::ContactEntry& e = list.Entry(i);
        // Later code reads the shape without testing it, so entries without one are left out here.
        if (!e.shape) continue;
        WorkContact c{};
        c.point = e.point;
        c.normal = e.normal;
        // The swept normal is kept apart because prepareContacts and slideStep rewrite the other;
        // the push-out still needs the original.
        c.ownNormal = e.normal;
        c.depth = e.depth;
        c.shape = e.shape;
        c.face = e.feature;
        c.weight = 1.0f;
        c.fromCompanion = companion;
        contacts_.push_back(c);
    }
}

// Turns the swept normals into ones that suit sliding, once per step and before the passes.
// Walkers get horizontal normals so that contacts do not lift them. A normal that is purely
// vertical has no horizontal part and stays as it is, which avoids a zero normal.
void SceneActorCharacterProxy::prepareContacts(const Vector& position, bool airborne, bool wideDynamic) {
    const std::uint32_t dynamic = wideDynamic ? (kDynamicMask | kSoftMask) : kDynamicMask;
    for (WorkContact& c : contacts_) {
        c.used = false;
        RD::RigidBody* shapeOwner = c.shape->GetBody();
        // Group 24 only delivers its attribute value. Marked as used, it never bends the move, and
        // slideStep repeats that mark in each pass.
        if (c.shape->GetCollisionGroup() == 24) {
            std::int32_t value = 0;
            if (!c.fromCompanion && faceAttribute(shapeOwner, "MapBlockWall", c.face, &value))
                mapBlockWallValue_ = value;
            c.used = true;
            continue;
        }
        const bool round = isRoundShape(c.shape);
        if (groupBit(c.shape) & dynamic) {
            if (airborne) {
                if (round) {
                    c.normal = normalised(sub3(position, bodyCentre(shapeOwner)));
                } else if (c.normal.y > 0.9f) {
                    Vector d = sub3(position, bodyCentre(shapeOwner));
                    // Stretching the height makes the body rise off the top more than it slides to
                    // the side: an offset of (1, 1, 0) becomes (1, 5, 0) before it is normalised.
                    d.y *= 5.0f;
                    c.normal = normalised(d);
                } else {
                    const Vector f = flat(c.normal);
                    if (dot3(f, f) > 0.0f) c.normal = normalised(f);
                }
            } else {
                const Vector f = flat(c.normal);
                if (dot3(f, f) > 0.0f) c.normal = normalised(f);
            }
        } else if (round) {
            const Vector from = wideDynamic ? c.point : bodyCentre(shapeOwner);
            const Vector f = flat(sub3(position, from));
            if (dot3(f, f) > 0.0f) c.normal = normalised(f);
        }
    }
}

// Picks the unused contact that opposes the direction most, so the strongest obstacle bends the
// step first. Equal ones keep array order, which favours the proxy's own contacts over the
// companion's. Starting at 1 leaves out a contact whose normal points exactly along the move. Null
// means none is left.
SceneActorCharacterProxy::WorkContact* SceneActorCharacterProxy::pickContact(const Vector& direction) {
    WorkContact* best = nullptr;
    float bestDot = 1.0f;
    // List A's contacts come first in the array, list B's after them.
    for (WorkContact& c : contacts_) {
        if (c.used) continue;
        const float d = dot3(c.normal, direction);
        if (d < bestDot) {
            bestDot = d;
            best = &c;
        }
    }
    if (best) best->used = true;
    return best;
}

// Sweeps once, then solves the same contacts repeatedly until the displacement settles, pushes the
// body out on the last step and finally moves it. The displacement is changed in place. True means
// that a walker has at most 0.001 left to move and stays, apart from any push; airborne bodies
// always return false and use all their steps.
bool SceneActorCharacterProxy::slideStep(Vector& displacement, float /*step*/, bool airborne, bool last,
                                         bool verticalFree, RigidBody* body, RigidBody* companion) {
    Vector& D = displacement;
    contacts_.clear();
    listA_.Reset();
    companionList_.Reset();
    body->QueryContacts(&listA_, D, sweepMask(body), nullptr);
    gatherContacts(listA_, false);
    if (companion && body == GetBody()) {
        const std::uint32_t companionMask = sweepMask(companion) & ~kMapBlockWallMask;
        if (companionMask != 0) {
            // The companion must stand at the proxy's position before its sweep, or its contacts
            // would belong to another place.
            companion->SetPosition(bodyPosition());
            companion->QueryContacts(&companionList_, D, companionMask, nullptr);
            gatherContacts(companionList_, true);
        }
    }
    const std::size_t n = contacts_.size();

    // The limit is about 0.201: a surface whose normal has a smaller vertical part counts as a
    // wall that may be stepped over.
    const float wallLimit = 1.0f - kSlopeCosine;
    snapLimit_ = kStepOverHeight;
    SceneActor* actor = owner();
    const bool verticalOwner = actor && (actor->stateFlags & kStateVerticalOnly);
    const bool bounce = actor && (actor->actorFlags & kActorBounce);
    const bool noGroundOwner = actor && (actor->objectFlagWord1 & kStatusNoGround);
    const bool player = actor && actor->isPlayer(false);
    const Vector position = bodyPosition();
    prepareContacts(position, airborne, verticalFree);

    Vector sum(0.0f, 0.0f, 0.0f, 0.0f);
    std::int32_t count = 0;
    // The offset of 1 makes the first comparison differ, so at least one pass runs.
    Vector previousD(D.x + 1.0f, D.y, D.z, 0.0f);
    for (std::int32_t pass = 0; pass < kMaxPasses; ++pass) {
        const Vector change = sub3(D, previousD);
        // Once a pass changes the step by no more than 0.0001 the contacts agree and further
        // passes would add nothing.
        if (dot3(change, change) <= 1e-8f) break;
        previousD = D;
        for (WorkContact& c : contacts_) c.used = c.shape->GetCollisionGroup() == 24;
        // The push is gathered anew in each pass; otherwise a contact would count once for every
        // pass.
        sum = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        count = 0;
        const WorkContact* previous = nullptr;
        for (std::size_t i = 0; i < n && dot3(D, D) > 1e-6f; ++i) {
            WorkContact* c = pickContact(normalised(D));
            if (!c) break;
            Vector toContact = sub3(c->point, position);
            if (!bounce) toContact.y = 0.0f;
            // A normal that points towards the contact belongs to a surface facing away from the
            // body, so it cannot block. Without bounce this is judged horizontally.
            if (dot3(c->normal, normalised(toContact)) > 0.0f) continue;

            RD::RigidBody* shapeBody = c->shape->GetBody();
            const std::uint32_t bit = groupBit(c->shape);
            if (c->shape->GetCollisionGroup() == 18 && player && faceAttributes().attribute) {
                std::int32_t slide = 0, untouchable = 0;
                if (faceAttribute(shapeBody, "Slide", c->face, &slide)) {
                    const std::int32_t state = actor->getRootState();
                    // In state 40 the player passes through faces with the value 1.
                    if (state == 40 && slide == 1) continue;
                    Vector corners[3];
                    if (slide != 0 && actor->isJumpingOrLanding() && faceAttributes().corners &&
                        faceAttributes().corners(shapeBody, c->face, corners)) {
                        const float lowest = std::min({corners[0].y, corners[1].y, corners[2].y});
                        // The report needs a height of 2 above the face's lowest corner: with that
                        // corner at 1, the player must be at 3 or higher.
                        if (position.y >= lowest + 2.0f)
                            actor->reportSlideFace(slide, c->point, downhillOf(corners));
                    }
                    if (state != 48 && faceAttribute(shapeBody, "Untouchable", c->face, &untouchable) &&
                        untouchable == 2)
                        actor->reportUntouchableFace(c->point);
                }
            }

            if (!(bit & kDynamicMask)) {
                if (isRoundShape(c->shape)) {
                    c->round = true;
                } else if (!airborne && std::fabs(c->normal.y) < wallLimit &&
                           c->point.y - position.y < snapLimit_) {
                    // A kerb touched 0.3 above the feet is ignored here and sets no wall flag. The
                    // step goes through its edge, and the ground probe settles the height
                    // afterwards.
                    continue;  // a ledge low enough to step over
                }
                // Level floors and ceilings have no sideways part to slide along; height is
                // handled by the probe.
                if (std::fabs(c->normal.y) > 0.9999f) continue;
                if (c->normal.y > 0.1f) {
                    if (actor && (actor->actorFlags & kActorObstacleGround)) continue;
                    if (airborne) {
                        // The weight raises the cap on this contact's push-out depth from 0.03 to
                        // 0.09, so an airborne body gets off a slope faster.
                        c->weight = 3.0f;
                    } else {
                        const Vector f = flat(c->normal);
                        // For a walker the slope acts as an upright wall, so it cannot be climbed
                        // by sliding.
                        if (dot3(f, f) > 0.0f) c->normal = normalised(f);
                    }
                } else if (!c->round && dot3(D, c->normal) <= 0.0f) {
                    // The normal becomes the horizontal way from the contact to the body, which
                    // lets the character round corners.
                    const Vector f = flat(sub3(position, c->point));
                    if (dot3(f, f) > 0.0f) c->normal = normalised(f);
                }
            }

            // The response: the part of the step into the contact goes.
            const Vector before = D;
            const float d = dot3(D, c->normal);
            if (d < 0.0f) {
                Vector nrm = c->normal;
                if (!airborne && !verticalOwner && !bounce) nrm.y = 0.0f;
                // With a step of (0.02, 0, 0) and a normal of (-0.6, 0, 0.8), d is -0.012 and the
                // step becomes (0.0128, 0, 0.0096): it now runs along the wall.
                D = Vector(D.x - d * nrm.x, D.y - d * nrm.y, D.z - d * nrm.z, 0.0f);
                if (airborne) {
                    if (verticalFree) {
                        D.y = before.y;
                    } else if (before.y < 0.0f) {
                        // A falling body must keep falling along a wall. From -0.01, a result of
                        // 0.002 goes back to -0.01, and one of -0.001 is lowered to -0.004.
                        if (D.y >= 0.0f) D.y = before.y;
                        D.y = std::min(D.y, -0.004f);
                    }
                }
            }
            if (bounce) {
                Vector v = actor->ballisticVelocity;
                const float vn = dot3(v, c->normal);
                // Only a velocity going into the surface is mirrored, so later passes do not turn
                // it back. A velocity of (4, 0, 0) against the normal (-1, 0, 0) becomes (-2.8, 0,
                // 0).
                if (vn <= 0.0f) {
                    v = scale3(sub3(v, scale3(c->normal, 2.0f * vn)), 0.7f);
                    actor->ballisticVelocity = v;
                    actor->stateFlags |= kStateBounced;
                }
            }

            bool soft = false, isStatic = false;
            if (shapeBody) {
                const std::int32_t g = c->shape->GetCollisionGroup();
                // These groups count as characters and group 4 as soft. The others count as walls,
                // which also switches off jitter damping and allows the push-out.
                if (g == 6 || g == 7 || g == 8 || g == 16) {
                    SetFlag(kTouchedCharacter, true);
                } else if (g == 4) {
                    soft = true;
                } else {
                    isStatic = true;
                    SetFlag(kTouchedWall, true);
                }
            }

            if (previous) {
                bool apply = true;
                if (verticalFree) {
                    if (soft && HasFlag(kTouchedWall)) {
                        // In a pause a soft contact adds no wedge test once a wall has been
                        // touched, but it is still remembered as the previous contact.
                        previous = c;
                        continue;
                    }
                    apply = (isStatic && HasFlag(kTouchedWall)) || (soft && !HasFlag(kTouchedWall));
                }
                if (apply) {
                    const float a = dot3(normalised(flat(sub3(position, previous->point))),
                                         normalised(flat(sub3(position, c->point))));
                    const float b = dot3(c->normal, normalised(before));
                    // Two steep contacts on different sides with normals that do not agree, while
                    // the step still goes into the second, mean a narrowing gap. Dropping the
                    // horizontal part stops the body from bouncing between them in each pass.
                    if (b <= -0.05f && a <= 0.1f && dot3(c->normal, previous->normal) <= 0.1f &&
                        c->normal.y * c->normal.y < 0.1f && previous->normal.y * previous->normal.y < 0.1f)
                        D = Vector(0.0f, D.y, 0.0f, 0.0f);  // wedged between two walls
                }
            }
            previous = c;

            if (last && isStatic) {
                float depth = std::fabs(c->depth);
                // The cap spreads a deep penetration over several moves instead of throwing the
                // body out at once. Owners without ground are pushed by the full depth.
                if (!noGroundOwner) depth = std::min(depth, c->weight * 0.03f);
                const Vector push = c->normal.y > 0.1f ? c->normal : c->ownNormal;
                // If the swept normal points against the prepared one, pushing along it could
                // drive the body further in, so the contact is left out.
                if (dot3(push, c->normal) > 0.0f) {
                    ++count;
                    sum =
                        Vector(sum.x + push.x * depth, sum.y + push.y * depth, sum.z + push.z * depth, 0.0f);
                }
            }
        }
    }

    if (count > 0 && (sum.x != 0.0f || sum.y != 0.0f || sum.z != 0.0f)) {
        // The average keeps several contacts on one wall from multiplying the push: two of 0.03
        // along the same normal still give 0.03.
        Vector push = scale3(sum, 1.0f / static_cast<float>(count));
        const Vector direction = normalised(push);
        if (!noGroundOwner && length3(push) > kPushLimit) push = scale3(direction, kPushLimit);
        const Vector at = bodyPosition();
        RaycastHit hit;
        // The way out is tested first, so that leaving one wall does not put the body into
        // another. With an obstacle at 0.15 it goes 0.05 and stops 0.1 short; at 0.08 it stays.
        if (!castRay(&hit, Vector(at.x, at.y + 0.05f, at.z, 1.0f), direction, kObstacleMask, 0.2f)) {
            placeBody(Vector(at.x + push.x, at.y + push.y, at.z + push.z, 1.0f));
        } else if (hit.distance - 0.1f > 0.0f) {
            const float s = hit.distance - 0.1f;
            placeBody(Vector(at.x + direction.x * s, at.y + direction.y * s, at.z + direction.z * s, 1.0f));
        }
    }
    listA_.Reset();
    companionList_.Reset();

    if (dot3(D, D) <= 1e-6f && !airborne) return true;
    // The position is read again because the push-out may have moved the body since the sweep.
    const Vector at = bodyPosition();
    placeBody(Vector(at.x + D.x, at.y + D.y, at.z + D.z, 1.0f));
    if (companion) companion->SetPosition(bodyPosition());
    return false;
}

}  // namespace vireo::scene
