#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjects.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <util/lib_gf/ProgramRandom.h>

#include <atomic>
#include <cmath>

namespace vireo::scene {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kRayMask = 262532;
constexpr float kTurnRoom = 5.0f;
constexpr float kQuarterTurn = 3.14159265358979f * 0.5f;
// Waits may start at all (a debug tool may switch them off).
bool gWaitsAllowed = true;

std::atomic<bool (*)()> gPlayerMayAct{nullptr};
std::atomic<std::int32_t (*)(std::int32_t)> gFieldInt{nullptr};

bool playerMayAct() {
    if (const auto f = gPlayerMayAct.load()) return f();
    detail::logAbsentOnce("the field player's operation test of the formation");
    return false;
}

// Pushed 0.5 (or amount) away from zero, keeping the sign.
float pushedFromZero(float v, float amount) { return v < 0.0f ? v - amount : v + amount; }

void rotateY(float* x, float* z, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float nx = *x * c + *z * s;
    const float nz = -*x * s + *z * c;
    *x = nx;
    *z = nz;
}

// The hit distance along the direction, or length when nothing is hit or there is no world.
float rayRoom(const Vector& from, const Vector& direction, float length) {
    RD::World* world = Scene::physicsWorld();
    if (world == nullptr || !world->IsInitialized()) {
        detail::logAbsentOnce("the physics world of the formation's ray tests");
        return length;
    }
    RD::RaycastHit hit;
    const RD::Vector o(from.x, from.y, from.z, 1.0f);
    const RD::Vector d(direction.x, direction.y, direction.z, 0.0f);
    const RD::RaycastHit* r = world->RaycastDirection(&hit, &o, &d, kRayMask, length, nullptr, 0, nullptr);
    if (r == nullptr || r->body == nullptr || !(r->distance < length)) return length;
    return r->distance;
}

}  // namespace

void setFormationFieldServices(const FormationFieldServices& services) {
    gPlayerMayAct.store(services.playerMayAct);
    gFieldInt.store(services.fieldInt);
}

void copyActionName(FixedName* out, const char* text) {
    *out = FixedName{};
    for (std::size_t i = 0; text != nullptr && i + 1 < FixedName::kSize && text[i] != 0; ++i) out->chars[i] = text[i];
}

void SceneFormationAI::Param::setDefaults() {
    engageDistance = 8.0f;
    nearDistance = 1.5f;
    followWaitChance = 87;
    nearWaitChance = 100;
    farWaitChance = 97;
    lookRatio = 5;
    minFollowDistance = 3.0f;
    followDistanceRange = 6.5f;
    waitBase = 1.0f;
    waitRange = 1.0f;
}

SceneFormationAI::SceneFormationAI() { reset(); }

void SceneFormationAI::reset() {
    activity = kIdle;
    activityTimer = activityTime = followDistance = 0.0f;
    lastLeaderX = lastLeaderZ = slotX = slotZ = 0.0f;
    speedRamp = decisionTimer = guardRadius = 0.0f;
    radius = 1.0f;
    speedFactor = 1.0f;
    lastMoveDirection = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    flags = (flags & ~(kNearWaitStarted | kAlertSent | kRoaming)) | kLeaderVisible;
    roamStates[0] = roamStates[1] = 0;
}

void SceneFormationAI::setGuardPoint(const Vector& v) {
    guardPoint = Vector(v.x, v.y, v.z, 1.0f);
    guardRadius = v.w < 10.0f ? 10.0f : v.w;
}

float SceneFormationAI::lowerFollowBound() const {
    return param.minFollowDistance + radius - ((flags & kShortDistances) != 0 ? 2.0f : 0.0f);
}

float SceneFormationAI::upperFollowBound() const {
    return param.minFollowDistance + param.followDistanceRange + radius -
           ((flags & kShortDistances) != 0 ? 2.0f : 0.0f);
}

bool SceneFormationAI::chanceHits(std::uint8_t c) {
    if (c == 0) return false;
    const std::int32_t range = 1000 - 10 * static_cast<std::int32_t>(c);
    return range <= 1 || Gf::randomIndex(static_cast<std::uint32_t>(range)) == 0;
}

bool SceneFormationAI::waitsMayStart() const {
    return gWaitsAllowed && (flags & kShortDistances) == 0 && playerMayAct();
}

void SceneFormationAI::loadAiSpec(const SceneActor& actor) {
    followTime = followRandomTime = stopTime = stopRandomTime = 0;
    phaseTimer = 0.0f;
    followsPlayer = 0;
    // The data sheet's look-up of "r_aispec" rows by name is not there yet.
    detail::logAbsentOnce("the AI-specification records of the formation");
    (void)actor;
    param.setDefaults();
}

void SceneFormationAI::init(SceneActor& actor, const Vector& leader) {
    radius = actor.objectSize.x;
    lastLeaderX = leader.x;
    lastLeaderZ = leader.z;
    followDistance = lowerFollowBound() + Gf::randomFloat() * param.followDistanceRange;
    if (!actor.hasMotion(FixedName::fromText("walk2_1"), false)) markNoWalkMotion();
    loadAiSpec(actor);
    if ((flags & kSpecAttacks) == 0) {
        static const char* const kNames[] = {"at010_00", "at020_00", "at030_00", "at040_00", "ac000",
                                             "ac100",    "ac200",    "ac300",    "ac400",    "attack1",
                                             "attack2",  "attack3",  "z_attack1", "z_attack2", "z_attack3"};
        detail::logAbsentOnce("the actor's motion prefix (attack motions are tried bare)");
        for (const char* n : kNames) {
            if (attackCount >= 4) break;
            FixedName name;
            copyActionName(&name, n);
            if (!actor.hasMotion(name, false)) continue;
            attacks[attackCount++] = AttackEntry{name, 1.0f, 1, 2.0f, 0.5f};
        }
    }
    flags |= kInitialised;
}

bool SceneFormationAI::isPathClear(const SceneActor&, const Vector& from, const Vector& direction) const {
    const float length = radius + 0.5f;
    return !(rayRoom(from, direction, length) < length);
}

bool SceneFormationAI::chooseTurnSide(const SceneActor&, const Vector& from, const Vector& direction,
                                      float* answer) const {
    const float along = rayRoom(from, direction, kTurnRoom);
    const float against = rayRoom(from, Vector(-direction.x, -direction.y, -direction.z, 0.0f), kTurnRoom);
    if (along == against) return false;
    const float larger = along > against ? along : against;
    *answer = larger <= radius + 0.5f ? 0.0f : (along > against ? 1.0f : -1.0f);
    return true;
}

void SceneFormationAI::startWait(SceneActor*) {
    activity = kWaiting;
    activityTimer = 0.0f;
    activityTime = param.waitBase + 2.0f + Gf::randomFloat() * param.waitRange;
    attackEntry = attackCount == 0 ? 0 : static_cast<std::uint8_t>(Gf::randomIndex(attackCount));
}

void SceneFormationAI::startLook(SceneActor*) {
    activity = kLooking;
    activityTimer = 0.0f;
    activityTime = 1.0f + Gf::randomFloat();
}

void SceneFormationAI::pickFollowSlot(SceneObject* owner, const Vector& leader) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor) return;
    ++slotPicks;
    if (slotPicks >= 4 && waitsMayStart()) {
        startWait(actor);
        return;
    }
    const Vector p = owner->getWorldPosition();
    const float bx = p.x - leader.x, bz = p.z - leader.z;
    const float len2 = bx * bx + bz * bz;
    const float distance = std::sqrt(len2);
    slotX = len2 < 0.00001f ? 0.0f : bx / distance;
    slotZ = len2 < 0.00001f ? 0.0f : bz / distance;
    const Vector above(p.x, p.y + 1.0f, p.z, 1.0f);
    const bool noWalk = (flags & kNoWalkMotion) != 0;
    if (noWalk || Gf::randomIndex(5) == 0) {
        const float v = pushedFromZero((Gf::randomFloat() - 0.5f) * 2.0f, 0.5f);
        const float s = v < 0.0f ? -1.0f : 1.0f;
        if (isPathClear(*actor, above, Vector(s * slotX, 0.0f, s * slotZ, 0.0f))) followDistance += v;
    }
    const float lower = lowerFollowBound(), upper = upperFollowBound();
    if (followDistance < lower) followDistance = lower;
    else if (followDistance > upper) followDistance = upper;
    if (distance < followDistance && !isPathClear(*actor, above, Vector(slotX, 0.0f, slotZ, 0.0f)))
        followDistance = distance;
    if (noWalk || Gf::randomIndex(5) == 0) {
        float angle = pushedFromZero((Gf::randomFloat() - 0.5f) * 0.6f, 0.2f);
        float sideX = slotX, sideZ = slotZ;
        rotateY(&sideX, &sideZ, kQuarterTurn);
        float side = 0.0f;
        if (chooseTurnSide(*actor, above, Vector(sideX, 0.0f, sideZ, 0.0f), &side)) angle = std::fabs(angle) * side;
        rotateY(&slotX, &slotZ, angle);
    }
    activityTimer = 0.0f;
    speedFactor = speedFactor * 0.5f + (1.0f - Gf::randomFloat() * 0.3f) * 0.5f;
    activity = kFollowing;
}

}  // namespace vireo::scene
