// The push-out of characters by their collision forms (the object layer's shared forms) and
// the small character services beside it: the push deflection, the proximity measure ahead of an actor,
// the pending player touch, the warp of far party members and the ground probe.
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectForm.h>
#include <util/lib_gf/Geometry.h>

#include <atomic>
#include <cmath>

namespace vireo::scene {

using namespace detail;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

namespace {

// Each of the three hooks is loaded into a local before it is tested and called, so a setter
// running meanwhile cannot put null between test and call.
std::atomic<LayoutRaySource> gLayoutRay{nullptr};
std::atomic<LayoutInstanceSource> gLayoutInstance{nullptr};
std::atomic<InteractionTargetSink> gInteractionSink{nullptr};

constexpr float kPi = 3.14159265358979f;
constexpr float kDeflectAngle = kPi / 3.0f;  // 60 degrees
// Slightly below zero, so that a contact almost in line with the plane normal does not change the
// turning side through small errors.
constexpr float kSideThreshold = -0.017453292f;  // -1 degree
constexpr float kAirForwardKept = 0.1f;
constexpr float kGroundScale = 0.03f;
constexpr float kShortDirection = 0.0001f;
constexpr float kReachBase = 1.0f;
constexpr float kProbeLift = 2.0f;
constexpr float kWarpFadeSeconds = 0.2669f;

Vector sub(const Vector& a, const Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f};
}
Vector addScaled(const Vector& a, const Vector& d, float s) {
    return {a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, a.w};
}
float len(const Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
float dot(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The object's placement as the push-outs read it until objects keep a global matrix: the
// actor's position with its forward direction as the third row, Y up.
Matrix44 placementOf(const SceneObject& object) {
    // Starts from identity, which other objects keep as their axes, as do actors whose forward is
    // nearly vertical. Flattening the forward keeps the up axis exactly Y, and the first row is up
    // cross forward: a forward of (1, 0, 0) gives (0, 0, -1).
    Matrix44 m;
    m.setIdentity();
    const Vector p = object.getWorldPosition();
    m.row[3] = {p.x, p.y, p.z, 1.0f};
    if (const SceneActor* actor = const_cast<SceneObject&>(object).asActor()) {
        Vector f = actor->forward;
        f.y = 0.0f;
        const float l = len(f);
        if (l >= kShortDirection) {
            m.row[2] = {f.x / l, 0.0f, f.z / l, 0.0f};
            m.row[0] = {m.row[2].z, 0.0f, -m.row[2].x, 0.0f};
        }
    }
    return m;
}
Vector sizeOf(const SceneObject& object) {
    if (const SceneActor* actor = const_cast<SceneObject&>(object).asActor()) return actor->objectSize;
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

bool collidable(const SceneObject& object) {
    return (object.flags() & SceneObject::kFlagActive) != 0;
}

}  // namespace

// ---- Form testers ----

std::int32_t Scene::testFormByCode(std::int32_t code, Vector* contact, const Matrix44& matrixA, const Vector& sizeA,
                                   std::int32_t formB, const Matrix44& matrixB, const Vector& sizeB) {
    // No form of that code: nothing touches.
    if (code < 0 || code >= kFormKindCount || formB < 0 || formB >= kFormKindCount) return 0;
    // The contact is a's surface point toward b.
    Vector pointB, normalA, normalB;
    // Only a's contact leaves this function; the point on b and both normals are dropped. A caller
    // that needs b's point tests again with the roles exchanged, as pushOutByForms does.
    return formForKind(code).overlap(*contact, normalA, pointB, normalB, matrixA, sizeA, formB, matrixB, sizeB) ? 1
                                                                                                                : 0;
}

std::int32_t Scene::testForms(Vector* contact, SceneObject* a, SceneObject* b) {
    if (!a || !b) return 0;
    return testFormByCode(a->formCode(), contact, placementOf(*a), sizeOf(*a), b->formCode(), placementOf(*b),
                          sizeOf(*b));
}

// ---- The push-out ----

void Scene::deflectPush(Vector* push, const SceneActor& object, const Vector& contact, const Vector& plane) {
    // A push this short returns unchanged, without the ground scaling either.
    if (len(*push) < 0.001f) return;
    const Matrix44 m = placementOf(object);
    const Vector up = m.row[1], forwardAxis = m.row[2];
    const bool ground = object.onGround;
    // Takes away nine tenths of the part along the facing and leaves the sideways and vertical
    // parts: 0.5 forward becomes 0.05.
    auto keepLittleForward = [&] {
        const float along = dot(*push, forwardAxis);
        *push = addScaled(*push, forwardAxis, -(1.0f - kAirForwardKept) * along);
    };
    if (len(plane) >= 0.001f) {
        if (ground) {
            // The side on which the contact lies relative to the plane normal chooses the
            // direction of the 60 degree turn, so the actor is led along the obstacle.
            const float side = Gf::signedAngleOnPlane(sub(contact, m.row[3]), plane, up);
            Matrix44 turn;
            turn.makeRotationAxis(side > kSideThreshold ? kDeflectAngle : -kDeflectAngle, up);
            Vector turned;
            turn.transformVector(turned, *push);
            turned.w = push->w;
            *push = turned;
        } else {
            keepLittleForward();
        }
    } else if (!ground) {
        keepLittleForward();
    }
    if (ground) {
        // Applies to grounded actors with or without a plane, after the turn: a push of 0.5 ends
        // at 0.015.
        push->x *= kGroundScale;
        push->y *= kGroundScale;
        push->z *= kGroundScale;
    }
}

void Scene::pushOutByForms() {
    // All accumulators are cleared before the first pair, because a pair also adds to its later
    // actor, whose own turn has not come yet.
    const SceneObjectList& actors = typeLists_[kSceneObjectActor];
    for (SceneObject* o = actors.first; o; o = o->listNext()) {
        if (SceneActor* a = o->asActor()) {
            a->pushAccumulator = {0.0f, 0.0f, 0.0f, 1.0f};
            a->pushCount = 0;
        }
    }
    auto weightOf = [](const SceneActor& a) {
        // The sign matters more than the size: a negative weight marks an actor that pushes do not
        // move, and doubling keeps it negative.
        return (a.actorFlags & SceneActor::kFlagHeavy) ? a.pushWeight * 2.0f : a.pushWeight;
    };
    // One actor's part of a pair: its push away from the other's contact, deflected unless
    // the two ride together. No usable direction (the mend of a zero forward): no push.
    auto pushOne = [](SceneActor& self, const SceneActor& other, const Vector& ownContact,
                      const Vector& otherContact, float depth, float share) {
        if (!(share > 0.0f)) return;
        // Measured to the other's contact rather than its position, so the push leads away from
        // the touched surface. If the two points nearly coincide, the actor's own forward serves
        // instead.
        Vector direction = sub(self.getWorldPosition(), otherContact);
        if (len(direction) < kShortDirection) direction = {self.forward.x, self.forward.y, self.forward.z, 0.0f};
        const float l = len(direction);
        if (!(l >= kShortDirection)) return;
        Vector push{direction.x / l * depth * share, direction.y / l * depth * share, direction.z / l * depth * share,
                    0.0f};
        // Either may be the one that rides; both cases skip the deflection and keep the full push.
        const bool together = self.ridingTarget == other.handle() || self.rider == other.handle();
        if (!together) deflectPush(&push, self, ownContact, self.groundNormal);
        self.pushAccumulator.x += push.x;
        self.pushAccumulator.y += push.y;
        self.pushAccumulator.z += push.z;
        ++self.pushCount;
    };
    for (SceneObject* po = actors.first; po; po = po->listNext()) {
        SceneActor* p = po->asActor();
        // The push-out flag is asked of the earlier actor of a pair only; the later one merely has
        // to be active.
        if (!p || !collidable(*p) || !(p->actorFlags & SceneActor::kFlagPushOut)) continue;
        for (SceneObject* ro = po->listNext(); ro; ro = ro->listNext()) {
            SceneActor* r = ro->asActor();
            if (!r || !collidable(*r)) continue;
            Vector c1, c2;
            // Both directions must report a touch: c1 is then the point on p toward r, c2 the
            // point on r toward p.
            if (!testForms(&c1, p, r) || !testForms(&c2, r, p)) continue;
            const Vector v = sub(c1, c2);
            const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
            // The larger of the horizontal and vertical distances between the contacts: (0.3, 0.2,
            // 0.4) gives 0.5 horizontally, so the depth is 0.5.
            const float depth = horizontal > std::fabs(v.y) ? horizontal : std::fabs(v.y);
            const float wp = weightOf(*p), wr = weightOf(*r);
            float shareP = 0.0f, shareR = 0.0f;
            // Two unmoved actors both keep a share of zero, as do two of weight zero; the touch is
            // still reported to both below.
            if (wp < 0.0f && wr < 0.0f) {
            } else if (wp < 0.0f) {
                shareR = 1.0f;
            } else if (wr < 0.0f) {
                shareP = 1.0f;
            } else if (wp + wr > 0.0f) {
                // Each takes the other's part of the sum, so the heavier moves less: weights 1 and
                // 3 give shares of 0.75 and 0.25.
                shareP = wr / (wp + wr);
                shareR = wp / (wp + wr);
            }
            pushOne(*p, *r, c1, c2, depth, shareP);
            pushOne(*r, *p, c2, c1, depth, shareR);
            p->onTouchedBy(r->handle());
            r->onTouchedBy(p->handle());
        }
        // Earlier actors added their pushes during their own turns and the later ones have just
        // done so. No further pair adds to p, so the average can be taken now.
        if (p->pushCount > 0) {
            const float n = static_cast<float>(p->pushCount);
            p->pushAccumulator.x /= n;
            p->pushAccumulator.y /= n;
            p->pushAccumulator.z /= n;
        }
    }
}

// ---- Character services ----

void Scene::measureProximity(SceneActor& actor, const SceneObject& other, float* nearest) {
    // Looks for the other in a narrow lane ahead of the actor and keeps its handle if it is the
    // closest so far. The value behind nearest is both input and output: the caller seeds it once
    // and passes it on for every candidate.
    const float rA = actor.collisionRadius, hA = actor.collisionHeight;
    float rB = 0.0f, hB = 0.0f;
    if (const SceneActor* b = const_cast<SceneObject&>(other).asActor()) rB = b->collisionRadius, hB = b->collisionHeight;
    const Matrix44 m = placementOf(actor);
    const Vector f = m.row[2];
    Vector pA = actor.getWorldPosition();
    pA.y += hA;
    Vector q = other.getWorldPosition();
    q.y += hB;
    // With a radius of 0.4 this is 0.7, so the first test is a sphere of radius 0.7 centred 0.7
    // ahead, enlarged by the other's radius.
    const float u = (kReachBase + rA) / 2.0f;
    if (!(rB + u - len(sub(addScaled(pA, f, u), q)) > 0.0f)) return;
    // The lane begins u - 0.5 ahead and is 2u long with half the actor's radius to each side: for
    // a radius of 0.4 it starts at 0.2, runs 1.4 and reaches 0.2 sideways.
    const Vector rear = addScaled(pA, f, u - 0.5f);
    const Vector toQ = sub(q, rear);
    const float along = dot(toQ, f);
    if (!(along > 0.0f && along < 2.0f * u)) return;
    if (!(len(addScaled(toQ, f, -along)) < rA / 2.0f)) return;
    // The free space between the two bodies; it is negative when they overlap and then counts as
    // nearer still.
    const float gap = len(sub(q, pA)) - rB - rA;
    if (gap < *nearest) {
        *nearest = gap;
        actor.nearestHandle = other.handle();
    }
}

void Scene::checkPendingPlayerTouch() {
    if (!touchPending_) return;
    // The request is taken and cleared before any test, so one met by a pause or a missing player
    // is dropped, not repeated next frame.
    const std::int32_t target = touchTarget_;
    touchPending_ = false;
    touchTarget_ = -1;
    if (flags_.load() & kFlagMovePause) return;
    SceneObject* player = findObject(-2);
    if (!player || !collidable(*player)) return;
    for (SceneObject* o = typeLists_[kSceneObjectActor].first; o; o = o->listNext()) {
        SceneActor* actor = o->asActor();
        if (!actor || actor->handle() != target) continue;
        // A target that is not ready is passed over like a wrong handle, so the scan ends without
        // a match and the sink gets -1.
        if (!actor->touchReady && !(actor->objectFlagWord2 & SceneActor::kFlagTouchReady)) continue;
        // Both sides receive the same event, each with the handle of the other.
        player->fireTriggerEvent(20, SceneValue16::ofInt(actor->handle()), SceneValue16{});
        actor->fireTriggerEvent(20, SceneValue16::ofInt(player->handle()), SceneValue16{});
        return;
    }
    if (InteractionTargetSink sink = gInteractionSink.load()) sink(-1);
}

void Scene::warpFarPartyMembers(const FixedName& marker0, const FixedName& marker1, float distance) {
    const SceneObject* player = findObject(-2);
    if (!player) return;
    const Vector at = player->getWorldPosition();
    const FixedName* markers[2] = {&marker0, &marker1};
    std::int32_t members = 0;
    for (SceneObject* o = typeLists_[kSceneObjectActor].first; o && members < 2; o = o->listNext()) {
        SceneActor* member = o->asActor();
        if (!member || member == player || !member->isPartyMember(false)) continue;
        // The marker is used up before the distance test, so a member keeps its marker whether or
        // not the other one is far away. After two members the loop ends.
        const FixedName& marker = *markers[members++];
        if (!(len(sub(member->getWorldPosition(), at)) > distance)) continue;
        const LayoutInstanceSource layout = gLayoutInstance.load();
        if (!layout) {
            logAbsentOnce("the current layout's instances");
            continue;
        }
        Matrix44 world;
        // Without an instance for the marker the member stays where it is.
        if (!layout(marker, &world)) continue;
        ++member->movementResets;
        member->setMatrix(world, 1, 1);
        // The facing is kept apart from the matrix and placementOf reads it, so it has to be set
        // from the new placement too.
        member->forward = {world.row[2].x, world.row[2].y, world.row[2].z, 0.0f};
        // The first fade has no duration and sets the start of the second, which brings the member
        // back at its new place.
        member->startFade(0.0f, 0.0f, -1);
        member->startFade(1.0f, kWarpFadeSeconds, -1);
        ++member->behaviourResets;
    }
}

std::int32_t Scene::probeGround(Vector* hit, Vector* normal, const Vector& point, float depth) {
    // Starting 2.0 higher finds ground slightly above the point. The depth counts from there: a
    // depth of 5 reaches 3 below the point.
    const Vector from{point.x, point.y + kProbeLift, point.z, 1.0f};
    const Vector to{point.x, point.y + kProbeLift - depth, point.z, 1.0f};
    const LayoutRaySource ray = gLayoutRay.load();
    if (!ray) logAbsentOnce("the layout's collision ray cast");
    // Both outputs are filled in either case: a miss or an absent ray source gives the point
    // itself with an upward normal and returns 0.
    Vector h, n;
    if (ray && ray(from, to, &h, &n)) {
        *hit = h;
        *normal = n;
        return 1;
    }
    *hit = point;
    *normal = {0.0f, 1.0f, 0.0f, 1.0f};
    return 0;
}

// Setting null withdraws the source; probeGround then reports no ground.
void setLayoutRaySource(LayoutRaySource source) {
    gLayoutRay.store(source);
}
void setLayoutInstanceSource(LayoutInstanceSource source) {
    gLayoutInstance.store(source);
}
void setInteractionTargetSink(InteractionTargetSink sink) {
    gInteractionSink.store(sink);
}

}  // namespace vireo::scene
