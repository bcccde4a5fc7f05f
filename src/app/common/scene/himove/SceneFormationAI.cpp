/*
 * Steers one member of a group around its leader, frame by frame, by picking a slot beside the
 * leader and going to it, waiting, or looking on. formationStep runs in a fixed order: scene stop,
 * timers, alert messages and roaming, first-time init, guard area, player watching, line test, new
 * waits, the follow and stop phases, and last the activity switch. A stage that decides the frame
 * keeps the later ones from running. The stages share the flags, the activity and decisionTimer,
 * which both limits gait changes and tells steer how fresh the last decision is.
 */
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/himove/SceneFieldAlertState.h>
#include <app/common/scene/himove/SceneFieldPathEntries.h>
#include <app/common/scene/himove/SceneObjectHiMoveCommon.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/himove/SceneFormationAI.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::scene {
namespace {

namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;
using Varn::Kiva::Engine::Math::Vector;

constexpr std::uint32_t kRayMask = 262532;
constexpr float kTurnRoom = 5.0f;
constexpr std::int32_t kLineTestOneIn = 10;
constexpr float kLineTestLength = 10.0f;
constexpr std::uint32_t kLineTestMask = 0x40004;
constexpr float kQuarterTurn = 3.14159265358979f * 0.5f;
// Waits may start at all (a debug tool may switch them off).
bool gWaitsAllowed = true;

std::atomic<bool (*)()> gPlayerMayAct{nullptr};
std::atomic<std::int32_t (*)(std::int32_t)> gFieldInt{nullptr};
std::atomic<float (*)(std::int32_t)> gFieldFloat{nullptr};
std::atomic<bool (*)(Vector*)> gPlayerPosition{nullptr};

bool playerPosition(Vector* out) {
    // Loaded once into a local, so the pointer tested is the one called even when the services are
    // replaced in between; the other service helpers do the same.
    if (const auto f = gPlayerPosition.load()) return f(out);
    detail::logAbsentOnce("the field player's position for the formation");
    return false;
}

Vector flatNormalised(float x, float z) {
    const float n = std::sqrt(x * x + z * z);
    return n > 0.0f ? Vector(x / n, 0.0f, z / n, 0.0f) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

std::int32_t fieldInt(std::int32_t n) {
    if (const auto f = gFieldInt.load()) return f(n);
    detail::logAbsentOnce("the field global integers of the formation");
    return 0;
}

float fieldFloat(std::int32_t n) {
    if (const auto f = gFieldFloat.load()) return f(n);
    detail::logAbsentOnce("the field global floats of the formation");
    return 0.0f;
}

constexpr std::int32_t kFollowWaitInt = 133;
constexpr const char* kFile = "src/app/common/scene/himove/SceneFormationAI";
constexpr std::uint32_t kRoleAiSpecMissing = 18;
constexpr std::int32_t kRoamStopFloat = 76, kRoamStopRangeFloat = 77;
constexpr std::int32_t kRoamWalkFloat = 78, kRoamWalkRangeFloat = 79;

bool playerMayAct() {
    if (const auto f = gPlayerMayAct.load()) return f();
    detail::logAbsentOnce("the field player's operation test of the formation");
    return false;
}

// Pushed 0.5 (or amount) away from zero, keeping the sign.
float pushedFromZero(float v, float amount) { return v < 0.0f ? v - amount : v + amount; }

// Both results are worked out from the old x and z before either is stored. A quarter turn takes
// (1, 0) to (0, -1).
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
    // A hit at exactly the length counts as none, which lets callers read any answer below length
    // as blocked.
    if (r == nullptr || r->body == nullptr || !(r->distance < length)) return length;
    return r->distance;
}

}  // namespace

void setFormationFieldServices(const FormationFieldServices& services) {
    gPlayerMayAct.store(services.playerMayAct);
    gFieldInt.store(services.fieldInt);
    gFieldFloat.store(services.fieldFloat);
    gPlayerPosition.store(services.playerPosition);
}

FormationFieldServices formationFieldServices() {
    FormationFieldServices s;
    s.playerMayAct = gPlayerMayAct.load();
    s.fieldInt = gFieldInt.load();
    s.fieldFloat = gFieldFloat.load();
    s.playerPosition = gPlayerPosition.load();
    return s;
}

FixedName prefixedActionName(const FixedName& prefix, const char* text) {
    char joined[2 * FixedName::kSize] = {};
    std::snprintf(joined, sizeof joined, "%s%s", prefix.c_str(), text != nullptr ? text : "");
    FixedName out;
    copyActionName(&out, joined);
    return out;
}

void copyActionName(FixedName* out, const char* text) {
    *out = FixedName{};
    // Stops one short of kSize, leaving the last character of the fresh name unwritten; a null
    // text gives the empty name.
    for (std::size_t i = 0; text != nullptr && i + 1 < FixedName::kSize && text[i] != 0; ++i) out->chars[i] = text[i];
}

// nearWaitChance and farWaitChance go through chanceHits, where 100 always hits and 97 hits 1 time
// in 30. followWaitChance is only tested against 0; its odds come from a field integer.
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
    // A roam starting over registers under the same key: the old request must go first.
    release();
    activity = kIdle;
    activityTimer = activityTime = followDistance = 0.0f;
    lastLeaderX = lastLeaderZ = slotX = slotZ = 0.0f;
    speedRamp = decisionTimer = guardRadius = 0.0f;
    radius = 1.0f;
    speedFactor = 1.0f;
    lastMoveDirection = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    // The leader counts as visible until a line test says otherwise. Flags not named here survive,
    // kInitialised among them, so a member already set up does not run init again.
    flags = (flags & ~(kNearWaitStarted | kAlertSent | kRoaming)) | kLeaderVisible;
    roamStates[0] = roamStates[1] = 0;
}

void SceneFormationAI::setGuardPoint(const Vector& v) {
    guardPoint = Vector(v.x, v.y, v.z, 1.0f);
    // The w of the argument is the radius and is raised to at least 10: w 4 gives 10, w 25 stays
    // 25.
    guardRadius = v.w < 10.0f ? 10.0f : v.w;
}

float SceneFormationAI::lowerFollowBound() const {
    // With the default parameters and radius 1 the bounds are 4 and 10.5; kShortDistances makes
    // them 2 and 8.5.
    return param.minFollowDistance + radius - ((flags & kShortDistances) != 0 ? 2.0f : 0.0f);
}

float SceneFormationAI::upperFollowBound() const {
    return param.minFollowDistance + param.followDistanceRange + radius -
           ((flags & kShortDistances) != 0 ? 2.0f : 0.0f);
}

bool SceneFormationAI::chanceHits(std::uint8_t c) {
    if (c == 0) return false;
    // A higher chance means a smaller range: 99 gives 1 in 10. From 100 on the range is 0 or below
    // and the hit is certain, tested before the cast, where a negative value would turn into a
    // huge one.
    const std::int32_t range = 1000 - 10 * static_cast<std::int32_t>(c);
    return range <= 1 || Gf::randomIndex(static_cast<std::uint32_t>(range)) == 0;
}

bool SceneFormationAI::waitsMayStart() const {
    // playerMayAct answers false while its service is absent, so no wait starts then.
    return gWaitsAllowed && (flags & kShortDistances) == 0 && playerMayAct();
}

void SceneFormationAI::loadAiSpec(const SceneActor& actor) {
    followTime = followRandomTime = stopTime = stopRandomTime = 0;
    phaseTimer = 0.0f;
    followsPlayer = 0;
    param.setDefaults();
    // The row is only looked up. Found or not, the defaults and the zero times set above stay in
    // force, and zero times keep the follow and stop phases off.
    if (SceneDataSheet::findAiSpecRow(actor.aiSpecName) == nullptr) {
        reportDebugError(nullptr, kFile, __LINE__, kRoleAiSpecMissing, "AiSpecが用意されてない <%s>",
                         actor.aiSpecName.c_str());
        return;
    }
    // Where the row keeps its names, values and times is not laid down: the defaults stay.
    detail::logAbsentOnce("where the formation's \"r_aispec\" rows keep their values");
}

void SceneFormationAI::init(SceneActor& actor, const Vector& leader) {
    radius = actor.objectSize.x;
    // Storing the leader's place makes the leader's motion read 0 in the step that runs init.
    lastLeaderX = leader.x;
    lastLeaderZ = leader.z;
    followDistance = lowerFollowBound() + Gf::randomFloat() * param.followDistanceRange;
    if (!actor.hasMotion(FixedName::fromText("walk2_1"), false)) markNoWalkMotion();
    loadAiSpec(actor);
    if ((flags & kSpecAttacks) == 0) {
        static const char* const kNames[] = {"at010_00", "at020_00", "at030_00", "at040_00", "ac000",
                                             "ac100",    "ac200",    "ac300",    "ac400",    "attack1",
                                             "attack2",  "attack3",  "z_attack1", "z_attack2", "z_attack3"};
        FixedName prefix;
        actor.getMotionPrefix(&prefix);
        for (const char* n : kNames) {
            // Four entries at most, taken in list order, so the later names matter only for
            // characters that lack enough of the earlier ones.
            if (attackCount >= 4) break;
            // The character's own motion first, then the shared one.
            FixedName name = prefixedActionName(prefix, n);
            if (!actor.hasMotion(name, false)) copyActionName(&name, n);
            if (!actor.hasMotion(name, false)) continue;
            attacks[attackCount++] = AttackEntry{name, 1.0f, 1, 2.0f, 0.5f};
        }
    }
    flags |= kInitialised;
}

bool SceneFormationAI::isPathClear(const SceneActor&, const Vector& from, const Vector& direction) const {
    // Room for the body plus half a unit: with radius 1, a hit at 1.4 blocks the way and one at
    // 1.5 does not.
    const float length = radius + 0.5f;
    return !(rayRoom(from, direction, length) < length);
}

bool SceneFormationAI::chooseTurnSide(const SceneActor&, const Vector& from, const Vector& direction,
                                      float* answer) const {
    const float along = rayRoom(from, direction, kTurnRoom);
    const float against = rayRoom(from, Vector(-direction.x, -direction.y, -direction.z, 0.0f), kTurnRoom);
    // Equal room, such as 5 on both sides with nothing hit, gives no preference and leaves the
    // answer unwritten. Otherwise the roomier side wins: 5 along and 2 against gives 1. If even
    // that side has no more than the radius plus 0.5, the answer is 0, which cancels the turn in
    // pickFollowSlot.
    if (along == against) return false;
    const float larger = along > against ? along : against;
    *answer = larger <= radius + 0.5f ? 0.0f : (along > against ? 1.0f : -1.0f);
    return true;
}

void SceneFormationAI::startWait(SceneActor*) {
    activity = kWaiting;
    activityTimer = 0.0f;
    // The defaults give 1 + 2 seconds plus a random share of waitRange.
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
    // formationStep sets the counter to 0 before the activities run, so it counts the picks of one
    // frame; from the fourth on, a wait replaces the pick if waits may start.
    ++slotPicks;
    if (slotPicks >= 4 && waitsMayStart()) {
        startWait(actor);
        return;
    }
    const Vector p = owner->getWorldPosition();
    const float bx = p.x - leader.x, bz = p.z - leader.z;
    const float len2 = bx * bx + bz * bz;
    const float distance = std::sqrt(len2);
    // Unit direction from the leader to the member, so the new slot starts out on the side where
    // the member already is. Standing on the leader gives (0, 0) instead of a division by 0.
    slotX = len2 < 0.00001f ? 0.0f : bx / distance;
    slotZ = len2 < 0.00001f ? 0.0f : bz / distance;
    const Vector above(p.x, p.y + 1.0f, p.z, 1.0f);
    const bool noWalk = (flags & kNoWalkMotion) != 0;
    if (noWalk || Gf::randomIndex(5) == 0) {
        // Shifts the distance by 0.5 to 1.5 either way: a random value of 0.75 gives 0.5, pushed
        // to 1.0. The ray goes outward for a positive shift and inward for a negative one, and a
        // blocked way drops the shift.
        const float v = pushedFromZero((Gf::randomFloat() - 0.5f) * 2.0f, 0.5f);
        const float s = v < 0.0f ? -1.0f : 1.0f;
        if (isPathClear(*actor, above, Vector(s * slotX, 0.0f, s * slotZ, 0.0f))) followDistance += v;
    }
    const float lower = lowerFollowBound(), upper = upperFollowBound();
    if (followDistance < lower) followDistance = lower;
    else if (followDistance > upper) followDistance = upper;
    // Must follow the bounds: a member with an obstacle behind it keeps its present distance even
    // below the lower bound, where the clamp would send it into the obstacle.
    if (distance < followDistance && !isPathClear(*actor, above, Vector(slotX, 0.0f, slotZ, 0.0f)))
        followDistance = distance;
    if (noWalk || Gf::randomIndex(5) == 0) {
        // Between 0.2 and 0.5 radians either way. side then replaces the random sign: 1 turns
        // toward the tested side, -1 away from it, 0 not at all. With equal room the random sign
        // stays.
        float angle = pushedFromZero((Gf::randomFloat() - 0.5f) * 0.6f, 0.2f);
        float sideX = slotX, sideZ = slotZ;
        rotateY(&sideX, &sideZ, kQuarterTurn);
        float side = 0.0f;
        if (chooseTurnSide(*actor, above, Vector(sideX, 0.0f, sideZ, 0.0f), &side)) angle = std::fabs(angle) * side;
        rotateY(&slotX, &slotZ, angle);
    }
    activityTimer = 0.0f;
    // Goes halfway to a new random value, so the speed drifts instead of jumping: from 1.0 with a
    // random value of 1 it becomes 0.5 + 0.35 = 0.85.
    speedFactor = speedFactor * 0.5f + (1.0f - Gf::randomFloat() * 0.3f) * 0.5f;
    activity = kFollowing;
}

// Always answers true, so callers can return it directly as the frame's answer.
bool SceneFormationAI::stand(SceneObject* owner, SceneActor& actor) {
    hiMoveSetActorMoveType(actor, 0);
    hiMoveStopOwner(owner);
    return true;
}

// Answers whether the actor has the wanted gait. A change needs 0.5 seconds on decisionTimer and
// sets it back to 0, which keeps the gait from flickering near a limit. The same reset makes steer
// hold the facing direction for the next second while the leader is visible.
bool SceneFormationAI::setGait(SceneActor& actor, bool walk) {
    const std::int32_t type = hiMoveActorMoveType(actor);
    const bool allowed = decisionTimer >= 0.5f;
    if (walk) {
        if (type != 1 && allowed) {
            hiMoveSetActorMoveType(actor, 1);
            decisionTimer = 0.0f;
        }
        if (hiMoveActorMoveType(actor) == 1) {
            flags |= kWalks;
            return true;
        }
        if (hiMoveActorMoveType(actor) == 2) flags &= ~kWalks;
        return false;
    }
    if (type != 2 && allowed) {
        hiMoveSetActorMoveType(actor, 2);
        decisionTimer = 0.0f;
        return true;
    }
    if (hiMoveActorMoveType(actor) == 2) {
        flags &= ~kWalks;
        return true;
    }
    if (hiMoveActorMoveType(actor) == 1) flags |= kWalks;
    return false;
}

void SceneFormationAI::release() {
    // The key doubles as the mark of an open request; clearing it makes a second call do nothing.
    if (pathKey.isEmpty()) return;
    releasePathSearchEntry(pathKey);
    pathKey = FixedName{};
}

// Runs one state per call and returns the state for the next. 0 stores the anchor, 1 asks for a
// destination, 2 waits for it, 3 and 4 move, 5 draws the length of the pause, and 6 stands until
// it ends and goes back to 1. Mode 0 wanders around the anchor with move type 1; mode 1 moves away
// from the leader with type 2. The owner must be an actor.
std::int32_t SceneFormationAI::stepRoam(std::int32_t mode, std::int32_t state, SceneObject* owner,
                                         SceneObjectTargetMove* control, bool* stands, const SceneObject* leader) {
    *stands = false;
    SceneActor* actor = owner->asActor();
    const Vector p = owner->getWorldPosition();
    const std::int32_t moveType = mode == 0 ? 1 : 2;
    const auto head = [&] {
        if (control) control->setMoveTargetPoint(roamDestination);
        hiMoveSetActorMoveType(*actor, moveType);
    };
    switch (state) {
        case 0:
            roamAnchor = p;
            return 1;
        case 1: {
            char text[32];
            std::snprintf(text, sizeof text, "%s_XX", owner->name().c_str());
            copyActionName(&pathKey, text);
            Vector origin = roamAnchor, direction(1.0f, 0.0f, 0.0f, 0.0f);
            float distance = 10.0f;
            if (mode == 0) {
                // A random heading on the ground. The origin is the anchor, not the present place,
                // so successive walks do not drift away.
                const float turn = Gf::randomFloat() * 6.2831855f;
                direction = Vector(std::cos(turn), 0.0f, -std::sin(turn), 0.0f);
            } else {
                origin = p;
                // Directly away from the leader; without a leader, or at the same point, the
                // direction set above stays.
                distance = 50.0f;
                const Vector lp = leader != nullptr ? leader->getWorldPosition() : p;
                const float dx = p.x - lp.x, dy = p.y - lp.y, dz = p.z - lp.z;
                const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (length > 0.0f) direction = Vector(dx / length, dy / length, dz / length, 0.0f);
            }
            // A refused request is asked for like any other: it answers finished without a
            // destination and the roam registers again.
            requestPathSearchEntry(pathKey, origin, direction, distance);
            return 2;
        }
        case 2: {
            FieldPathEntryAnswer answer;
            // With release true the query itself removes a finished request, which is why the key
            // is just cleared below without calling release().
            if (!queryPathSearchEntry(pathKey, owner, true, &answer)) return 2;
            if (!answer.found) return 1;
            pathKey = FixedName{};
            roamDestination = Vector(answer.destination.x, answer.destination.y, answer.destination.z, 1.0f);
            head();
            activityTimer = 0.0f;
            roamDuration = mode == 1
                               ? static_cast<float>(followTime + Gf::randomIndex(followRandomTime)) / 1000.0f
                               : fieldFloat(kRoamWalkFloat) + Gf::randomFloat() * fieldFloat(kRoamWalkRangeFloat);
            // A walk shorter than 0.01 seconds goes straight to the pause, as happens in mode 0
            // when the field floats read 0.
            return roamDuration < 0.01f ? 5 : 3;
        }
        case 3:
            head();
            return 4;
        case 4: {
            head();
            const float dx = roamDestination.x - p.x, dy = roamDestination.y - p.y, dz = roamDestination.z - p.z;
            // Coming within 1.2 ends the walk only for kind 0; other kinds move on until
            // roamDuration has passed.
            const bool near = dx * dx + dy * dy + dz * dz < 1.2f * 1.2f && actor->getCharaKind() == 0;
            return near || activityTimer > roamDuration ? 5 : 4;
        }
        case 5:
            head();
            activityTimer = 0.0f;
            roamDuration = mode == 1 ? static_cast<float>(stopTime + Gf::randomIndex(stopRandomTime)) / 1000.0f
                                     : fieldFloat(kRoamStopFloat) + Gf::randomFloat() * fieldFloat(kRoamStopRangeFloat);
            return 6;
        case 6:
            stand(owner, *actor);
            *stands = true;
            // Back to 1 and not 0, so the anchor stays the same for the whole roam.
            return activityTimer > roamDuration ? 1 : 6;
        default:
            return state;
    }
}

bool SceneFormationAI::update(SceneObject* owner, SceneObjectTargetMove* control) {
    const bool answer = formationStep(owner, control);
    if (owner && std::strncmp(owner->name().c_str(), "auto", 4) == 0)
        detail::logAbsentOnce("the map's stop byte for \"auto\" members");
    return answer;
}

bool SceneFormationAI::formationStep(SceneObject* owner, SceneObjectTargetMove* control) {
    SceneActor* actor = owner ? owner->asActor() : nullptr;
    if (!actor || !control) return false;
    // Returns before the timers advance, so a wait or look goes on afterwards with the time it had
    // left.
    if (api::TestSceneFlag(5) || api::TestSceneFlag(6)) return stand(owner, *actor);
    const float dt = owner->getTimeStepSeconds();
    activityTimer += dt;
    phaseTimer += dt;
    std::int32_t leaderHandle = -1;
    control->getTargetObject(&leaderHandle);
    SceneActor* leader = api::FindActor(leaderHandle);
    if (owner->isEnemy(false)) {
        const bool alert = FieldAlertState::isAlert();
        // Sends only the change, with kAlertSent as the memory: 1 when the alert starts, 0 when it
        // ends, nothing while it lasts.
        if (alert && (flags & kAlertSent) == 0) {
            api::PostCommand55(owner->handle(), 2, 141, SceneValue16::ofInt(1));
            flags |= kAlertSent;
        } else if (!alert && (flags & kAlertSent) != 0) {
            api::PostCommand55(owner->handle(), 2, 141, SceneValue16::ofInt(0));
            flags &= ~kAlertSent;
        }
        if (!leader || fieldAlertOverride() == 2) {
            // Entering the roam sets state 0, so the anchor is where the member is now. kRoaming
            // is cleared below once a leader is followed, which lets the next roam take a new
            // anchor.
            if ((flags & kRoaming) == 0) {
                flags |= kRoaming;
                roamStates[0] = 0;
            }
            bool stands = false;
            roamStates[0] = stepRoam(0, roamStates[0], owner, control, &stands, leader);
            return stands;
        }
    }
    if (!leader) return false;
    flags &= ~kRoaming;
    slotPicks = 0;
    const Vector lp = leader->getWorldPosition();
    const Vector l(lp.x, 0.0f, lp.z, 1.0f);
    if ((flags & kInitialised) == 0) {
        init(*actor, l);
        control->flags |= SceneObjectTargetMove::kRebegin;
    }
    const float motionX = l.x - lastLeaderX, motionZ = l.z - lastLeaderZ;
    lastLeaderX = l.x;
    lastLeaderZ = l.z;
    decisionTimer += dt;
    const Vector p = owner->getWorldPosition();
    Varn::Kiva::Engine::Math::Matrix44 m;
    owner->getMatrix(&m);
    float fx = m.row[2].x, fz = m.row[2].z;
    if (const float n = std::sqrt(fx * fx + fz * fz); n > 0.0f) {
        fx /= n;
        fz /= n;
    }
    if ((flags & kGuardPoint) != 0 && activity < 4) {
        bool answer = false;
        if (guardStep(owner, *actor, control, l, p, fx, fz, &answer)) return answer;
    }
    if ((flags & kWatchPlayer) != 0 && watchStep(owner, *actor, p)) return true;
    lineTest(*leader, p, control);
    float dx = l.x - p.x, dz = l.z - p.z;
    const float dist2 = dx * dx + dz * dz;
    // Practically on top of the leader there is no direction to take, so the member's own facing
    // stands in and the division by 0 is avoided.
    if (dist2 > 0.00001f) {
        const float n = std::sqrt(dist2);
        dx /= n;
        dz /= n;
    } else {
        dx = fx;
        dz = fz;
    }
    const float df = dx * fx + dz * fz;
    // The further the member faces away, the larger the factor: 0 when facing the leader, 0.2 at a
    // product of 0.6, and 0.5 from a right angle on.
    const float turnFactor = df < 0.0f ? 0.5f : (1.0f - df) / 2.0f;
    speedRamp = std::fmin(1.0f, speedRamp + 0.2f);
    const Vector d(dx, 0.0f, dz, 0.0f);

    bool skipToMachine = false;
    if (activity != kWaiting && activity < 4 && waitsMayStart()) {
        const float nearR = param.nearDistance + radius, engageR = param.engageDistance + radius;
        if ((flags & (1u << 2)) != 0) {
            startWait(actor);
        } else if ((flags & kNearWaitStarted) != 0) {
            // Leaves a gap between start and release: with the defaults and radius 1, a near wait
            // starts under 2.5 and the flag falls only beyond 3.0. The end of a wait in
            // runActivity clears it too.
            const float out = param.nearDistance + 0.5f + radius;
            if (dist2 > out * out) flags &= ~kNearWaitStarted;
        } else if (dist2 < nearR * nearR) {
            if (chanceHits(param.nearWaitChance)) {
                startWait(actor);
                flags |= kNearWaitStarted;
            }
        } else if (dist2 >= engageR * engageR && chanceHits(param.farWaitChance)) {
            // Applies from 9 units on with the defaults and radius 1. The phases are skipped so
            // that a running stop phase cannot swallow the new wait in this frame.
            startWait(actor);
            skipToMachine = true;
        }
    }
    if (!skipToMachine) {
        // Phase 1 follows and phase 2 stands, each for a fixed time plus a random part. The times
        // are in milliseconds and phaseTimer in seconds, so 2500 ends after 2.5 seconds. During
        // phase 2 the frame ends in stand and the activity does not run.
        if (followPhase == 0) {
            if (followTime != 0 || followRandomTime != 0 || stopTime != 0 || stopRandomTime != 0) {
                followEnd = followTime + Gf::randomIndex(followRandomTime);
                followPhase = 1;
                phaseTimer = 0.0f;
            }
        } else if (followPhase == 1) {
            if (phaseTimer > static_cast<float>(followEnd) / 1000.0f) {
                stopEnd = stopTime + Gf::randomIndex(stopRandomTime);
                followPhase = 2;
                phaseTimer = 0.0f;
            }
        } else if (followPhase == 2) {
            if (phaseTimer > static_cast<float>(stopEnd) / 1000.0f)
                followPhase = 0;
            else
                return stand(owner, *actor);
        }
    }
    leaderMotionX_ = motionX;
    leaderMotionZ_ = motionZ;
    return runActivity(owner, *actor, control, l, p, d, dist2, turnFactor);
}

bool SceneFormationAI::watchStep(SceneObject* owner, SceneActor& actor, const Vector& p) {
    Vector player;
    if (!playerPosition(&player)) return false;
    if ((flags & kStanding) != 0) {
        // storedPlayer is not renewed while standing, so a slow approach adds up. With the member
        // at (0, 0) and the player gone from (0, 10) to (0, 8), u is (0, -1), v is (0, 1) and the
        // product -1 is below -0.3: the player is coming. A player who has not moved gives 0.
        const Vector u = flatNormalised(player.x - storedPlayer.x, player.z - storedPlayer.z);
        const Vector v = flatNormalised(player.x - p.x, player.z - p.z);
        const bool coming = u.x * v.x + u.z * v.z < -0.3f;
        if (!coming && !(actor.getCharaKind() == 0 && activityTimer > 3.0f && Gf::randomIndex(60) == 0))
            return stand(owner, actor);
        flags &= ~kStanding;
        activity = kIdle;
        return false;
    }
    // Watching starts only far from the map's entry point, which the data sheet does not keep yet.
    if ((flags & kPlayerStored) != 0) detail::logAbsentOnce("the map entry point for the formation's player watching");
    storedPlayer = player;
    flags |= kPlayerStored;
    return false;
}

// True means the frame is decided and answer holds its result; false lets the normal formation go
// on.
bool SceneFormationAI::guardStep(SceneObject* owner, SceneActor& actor, SceneObjectTargetMove* control,
                                 const Vector& l, const Vector& p, float fx, float fz, bool* answer) {
    control->styleValues[2] = 0;
    const float reach = radius + guardRadius;
    const float gx = guardPoint.x - p.x, gz = guardPoint.z - p.z;
    const float own2 = gx * gx + gz * gz;
    if ((flags & kReturning) == 0 && own2 > reach * reach) flags |= kReturning;
    const float lx = guardPoint.x - l.x, lz = guardPoint.z - l.z;
    flags = lx * lx + lz * lz > reach * reach ? (flags | kLeaderOutside) : (flags & ~kLeaderOutside);
    // Going back starts beyond reach and ends within the smaller distance, so the member does not
    // flip at the edge: guardRadius 10 and radius 1 give 11 and 6 + 1 = 7.
    const float r = std::fmax(guardRadius - 4.0f, 1.0f);
    const float inside = r + radius;
    if ((flags & kReturning) != 0) {
        control->setMoveTargetPoint(guardPoint);
        if ((flags & kStanding) != 0) {
            // Kinds other than 0 stand for more than a second after coming back; kind 0 rejoins
            // the formation on the next frame.
            if (actor.getCharaKind() != 0 && activityTimer <= 1.0f) {
                *answer = stand(owner, actor);
                return true;
            }
            flags &= ~(kReturning | kStanding);
            activity = kIdle;
            return false;
        }
        if (own2 < inside * inside) {
            *answer = stand(owner, actor);
            flags |= kStanding;
            activityTimer = 0.0f;
            return true;
        }
        if (Gf::randomIndex(30) == 0) control->flags |= SceneObjectTargetMove::kRebegin;
        hiMoveSetActorMoveType(actor, 2);
        flags &= ~kStanding;
        *answer = false;
        return true;
    }
    // Past this test the member is in its area but the leader is not: it goes to the guard point
    // with type 1 and, once near, stands turned toward the leader.
    if ((flags & kLeaderOutside) == 0) return false;
    control->setMoveTargetPoint(guardPoint);
    if (own2 < inside * inside) {
        hiMoveSetActorMoveType(actor, 0);
        if (SceneObjectMoveControl* move = hiMoveMoveControl(owner)) {
            move->stopMoving();
            float tx = l.x - p.x, tz = l.z - p.z;
            const float t2 = tx * tx + tz * tz;
            if (t2 > 0.00001f) {
                tx /= std::sqrt(t2);
                tz /= std::sqrt(t2);
            } else {
                tx = fx;
                tz = fz;
            }
            move->turnToDirection(Vector(tx, 0.0f, tz, 0.0f), 1.0f);
        }
        *answer = true;
        return true;
    }
    if (Gf::randomIndex(30) == 0) control->flags |= SceneObjectTargetMove::kRebegin;
    control->styleValues[2] = 1;
    hiMoveSetActorMoveType(actor, 1);
    *answer = false;
    return true;
}

void SceneFormationAI::lineTest(const SceneActor& leader, const Vector& p, SceneObjectTargetMove* control) {
    // The ray runs in about 1 frame of 10. In the others, an unseen leader makes the control begin
    // again 1 time in 30.
    if (Gf::randomIndex(kLineTestOneIn) != 0) {
        if ((flags & kLeaderVisible) == 0 && Gf::randomIndex(30) == 0) control->flags |= SceneObjectTargetMove::kRebegin;
        return;
    }
    const std::int32_t group = leader.actorCollisionGroup;
    if (group < 0 || group > 31) {
        // Without the leader's group no hit can be told to be the leader: keep what was seen.
        detail::logAbsentOnce("the leader's collision group for the formation's line test");
        return;
    }
    const bool before = (flags & kLeaderVisible) != 0;
    const Vector at = leader.getWorldPosition();
    const Vector from(p.x, p.y + 1.0f, p.z, 1.0f);
    const Vector toward(at.x - from.x, at.y - from.y, at.z - from.z, 0.0f);
    HiMoveRayHit hit;
    // The hit must carry the leader's group; a hit on something else from kLineTestMask means the
    // leader is hidden.
    const bool seen = hiMoveCastRay(from, toward, kLineTestLength, &hit,
                                    static_cast<std::int32_t>((1u << group) | kLineTestMask)) &&
                      hit.collisionGroup == group;
    flags = seen ? (flags | kLeaderVisible) : (flags & ~kLeaderVisible);
    if (before && !seen) control->flags |= SceneObjectTargetMove::kRebegin;
}

bool SceneFormationAI::runActivity(SceneObject* owner, SceneActor& actor, SceneObjectTargetMove* control,
                                   const Vector& leader, const Vector& p, const Vector& d, float dist2,
                                   float turnFactor) {
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    // A break after a change of activity runs the new one in the same frame, so an idle member
    // picks a slot and steers at once. An activity other than idle that stays the same ends the
    // loop, and eight rounds are the limit.
    for (int guard = 0; guard < 8; ++guard) {
        const std::int8_t before = activity;
        switch (activity) {
            case kIdle:
                // Above the 0.5 that setGait needs and below the 1.0 that steer tests: the gait
                // may change at once, but a member that sees its leader first moves straight
                // ahead.
                decisionTimer = 0.8f;
                if (param.lookRatio != 0)
                    pickFollowSlot(owner, leader);
                else
                    startLook(&actor);
                break;
            case kFollowing: {
                const float engageR = param.engageDistance + radius;
                // 1 in the field's integer per frame; none while it reads 0.
                const std::int32_t oneIn = fieldInt(kFollowWaitInt);
                if (dist2 < engageR * engageR && waitsMayStart() && param.followWaitChance != 0 && oneIn > 0 &&
                    Gf::randomIndex(static_cast<std::uint32_t>(oneIn)) == 0) {
                    startWait(&actor);
                    break;
                }
                // A leader walking across the slot's line nudges the slot around at random.
                const float m2 = leaderMotionX_ * leaderMotionX_ + leaderMotionZ_ * leaderMotionZ_;
                if (m2 > 0.00001f) {
                    const float m = std::sqrt(m2);
                    const float dot = (slotX * leaderMotionX_ + slotZ * leaderMotionZ_) / m;
                    if (dot >= 0.2f && dot <= 0.9f) rotateY(&slotX, &slotZ, (Gf::randomFloat() - 0.5f) * 0.5f);
                }
                const float sx = leader.x + slotX * followDistance, sz = leader.z + slotZ * followDistance;
                const Vector v(sx - p.x, 0.0f, sz - p.z, 0.0f);
                // Reached, or given up after 15 seconds. With lookRatio 5 a new slot follows 4
                // times in 5 and a look once. The distance test also keeps a zero vector away from
                // steer, which divides by its length.
                if (v.x * v.x + v.z * v.z <= (radius + 0.3f) * (radius + 0.3f) || decisionTimer >= 15.0f) {
                    decisionTimer = 2.0f;
                    if (Gf::randomIndex(param.lookRatio) != 0)
                        pickFollowSlot(owner, leader);
                    else
                        startLook(&actor);
                    break;
                }
                return steer(owner, actor, control, v, d, dist2, turnFactor);
            }
            case kWaiting:
                if (activityTimer > activityTime) {
                    // A ratio of 0 makes idle look and looking repeat itself. The first wait to
                    // end raises it to 1 for good, so the member picks a slot.
                    if (param.lookRatio == 0) param.lookRatio = 1;
                    flags &= ~kNearWaitStarted;
                    setGait(actor, true);
                    decisionTimer = 1.0f;
                    if (param.lookRatio != 0)
                        pickFollowSlot(owner, leader);
                    else
                        startLook(&actor);
                    break;
                }
                if (attackCount != 0) detail::logAbsentOnce("the formation's attack play (the actor's attack values)");
                if ((flags & kWalks) == 0) {
                    hiMoveSetActorMoveType(actor, 2);
                    return false;
                }
                // Lasts one frame of the wait: kWalks is cleared below, so the next frames take
                // the branch above, with type 2 and the answer false.
                stand(owner, actor);
                lastMoveDirection = Vector(0.0f, 0.0f, 0.0f, 1.0f);
                flags &= ~kWalks;
                return true;
            case kLooking:
                if (activityTimer > activityTime) {
                    // The added 1 keeps the range above 0: ratio 0 always looks again, ratio 5
                    // does so 1 time in 6.
                    if (Gf::randomIndex(static_cast<std::uint32_t>(param.lookRatio) + 1) == 0)
                        startLook(&actor);
                    else
                        pickFollowSlot(owner, leader);
                    break;
                }
                hiMoveSetActorMoveType(actor, 0);
                if (move) {
                    move->stopMoving();
                    lastMoveDirection = Vector(0.0f, 0.0f, 0.0f, 1.0f);
                    Varn::Kiva::Engine::Math::Matrix44 m;
                    owner->getMatrix(&m);
                    const float n = std::sqrt(m.row[2].x * m.row[2].x + m.row[2].z * m.row[2].z);
                    const float df = n > 0.0f ? (d.x * m.row[2].x + d.z * m.row[2].z) / n : 1.0f;
                    // 0.7072 is the cosine of about 45 degrees. Within that angle the member stops
                    // turning, and a facing without a flat part counts as 1, so it does not turn
                    // either.
                    if (df <= 0.7072f)
                        move->turnToDirection(d, turnFactor);
                    else
                        move->stopTurning();
                }
                return true;
            default:
                return true;
        }
        if (activity == before && activity != kIdle) return true;
    }
    return true;
}

bool SceneFormationAI::steer(SceneObject* owner, SceneActor& actor, SceneObjectTargetMove* control, const Vector& v,
                             const Vector& d, float dist2, float turnFactor) {
    const float vn = std::sqrt(v.x * v.x + v.z * v.z);
    const Vector n(v.x / vn, 0.0f, v.z / vn, 0.0f);
    // Tells how far the slot lies toward the leader: 1 straight toward, -1 straight away. Moving
    // away is slower: s -0.5 gives scale 0.75 and s -1 gives 0.5.
    const float s = d.x * n.x + d.z * n.z;
    const float scale = s < 0.0f ? s * 0.5f + 1.0f : 1.0f;
    const float engageR = param.engageDistance + radius;
    // Walks near the leader or when the slot lies more than 60 degrees off the leader's direction,
    // and asks for type 2 only when far away with the slot roughly toward the leader.
    setGait(actor, dist2 <= engageR * engageR || s < 0.5f);
    Vector mdir(0.0f, 0.0f, 0.0f, 1.0f);
    float w = s;
    const Vector p = owner->getWorldPosition();
    if ((flags & kLeaderVisible) == 0) {
        Vector target;
        // With the leader out of sight the way leads to the control's target point instead of the
        // slot. Without such a point mdir stays zero, and a walking member is stopped below.
        if (control->getMoveTargetPoint(&target)) {
            const float mx = target.x - p.x, mz = target.z - p.z;
            const float m2 = mx * mx + mz * mz;
            if (m2 > 0.00001f) mdir = Vector(mx / std::sqrt(m2), 0.0f, mz / std::sqrt(m2), 0.0f);
        }
    } else {
        Varn::Kiva::Engine::Math::Matrix44 m;
        owner->getMatrix(&m);
        float ax = m.row[2].x, az = m.row[2].z;
        if (const float an = std::sqrt(ax * ax + az * az); an > 0.0f) {
            ax /= an;
            az /= an;
        }
        if (decisionTimer < 1.0f) {
            mdir = Vector(ax, 0.0f, az, 0.0f);
            w = 1.0f;
        } else if (n.x * ax + n.z * az <= -0.1f) {
            // A slot behind the member is reached by backing up in a straight line, without
            // turning round first.
            mdir = Vector(-ax, 0.0f, -az, 0.0f);
            w = -1.0f;
        } else {
            mdir = n;
        }
    }
    SceneObjectMoveControl* move = hiMoveMoveControl(owner);
    if (hiMoveActorMoveType(actor) == 1 && move) {
        // A turn of more than about 45 degrees costs one stopped frame. The new direction is
        // stored, so the next frame passes if it still holds. After a wait or look the stored
        // direction is zero, so walking starts with this stop too.
        if (lastMoveDirection.x * mdir.x + lastMoveDirection.y * mdir.y + lastMoveDirection.z * mdir.z < 0.7f) {
            hiMoveStopOwner(owner);
            lastMoveDirection = mdir;
            return true;
        }
        // The w of the direction carries the speed: scale 0.75, speedFactor 0.8 and a full ramp
        // give 0.6.
        move->setMoveDirection(Vector(mdir.x, mdir.y, mdir.z, scale * speedFactor * speedRamp));
        // Without a walk motion, a mostly sideways move turns the body along its travel; otherwise
        // the member keeps turning toward the leader while it moves.
        if ((flags & kNoWalkMotion) != 0 && std::fabs(w) <= 0.6f)
            move->turnAlongTravel(turnFactor);
        else
            move->turnToDirection(d, turnFactor);
    }
    lastMoveDirection = mdir;
    if ((flags & kLeaderVisible) == 0) return false;
    return hiMoveActorMoveType(actor) != 2;
}

}  // namespace vireo::scene
