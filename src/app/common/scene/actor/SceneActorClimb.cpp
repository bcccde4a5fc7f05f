// The actor's world queries and the climbing layer built on them: segment casts against the
// current data sheet's layout, whose hit faces answer their "Ladder", "Material" and
// "Untouchable" values and their triangle's corners.
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorDatabase.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneValue.h>

#include <cmath>

namespace vireo::scene {

using namespace detail;

// Measures the slope along one direction: the normal is reduced to its upward part and its part
// along the direction, and the angle is taken from those two. On level ground d is 0 and the
// result is 0. With direction (0, 0, 1) and normal (0, 0.8, -0.6), d is -0.6, acos gives 2.214 and
// the result is 0.644 radians, so uphill is positive and downhill negative.
float SceneActor::slopeAngleFromNormal(const Varn::Kiva::Engine::Math::Vector& direction,
                                       const Varn::Kiva::Engine::Math::Vector& normal) {
    const float d = direction.x * normal.x + direction.y * normal.y + direction.z * normal.z;
    const float length = std::sqrt(normal.y * normal.y + d * d);
    // A normal with neither an upward part nor a part along the direction has no slope to give.
    // The negated test also catches NaN.
    if (!(length > 0.0f)) return 0.0f;
    // Normalised as the engine does (by the reciprocal length), the component can round past
    // 1, where acos gives NaN.
    const float inverse = 1.0f / length;
    float c = d * inverse;
    c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
    return std::acos(c) - 3.1415927f * 90.0f / 180.0f;
}

namespace {

namespace Lay = ::Varn::Kiva::Engine::Lay::Calyra;
namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
using Vector = ::Varn::Kiva::Engine::Math::Vector;
using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

constexpr std::uint32_t kCastFlags = 0x101;
// Ladders, ledges and the wall under a hand are all cast for with this mask, so a hit alone does
// not tell which one it is; the caller has to read the "Ladder" value, 1 for a ladder and 2 for a
// ledge.
constexpr std::uint32_t kLadderFilter = 0x40000;
constexpr std::uint32_t kGroundFilter = 2;
// The slope probe names no groups: every one.
constexpr std::uint32_t kAnyFilter = 0xFFFFFFFFu;

// One layout hit as the climbing layer reads it.
struct ClimbHit {
    Vector point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector normal{0.0f, 1.0f, 0.0f, 0.0f};
    // Null when the cast met a shape without attribute data. Each attribute then reads 0, so such
    // a hit can still block a ray but does not pass for a ladder or a ledge.
    Lay::Layout::IAttributeBaseObject* table = nullptr;
    // Serves twice: as the row in the attribute table and as the triangle's index in the mesh.
    std::uint32_t row = 0;
    const RD::Shape* shape = nullptr;

    // The face's value of a named attribute; 0 when it has none.
    std::int32_t attribute(const char* name) const {
        const std::int32_t column = table != nullptr ? table->FindColumn(name) : -1;
        return column < 0 ? 0 : std::int32_t(table->GetValue(column, row));
    }
    // The hit triangle's corners in world space; false without a mesh behind the shape.
    bool corners(Vector out[3]) const {
        RD::MeshHolder* mesh = shape != nullptr ? shape->GetAttachedObject() : nullptr;
        RD::RigidBody* body = shape != nullptr ? shape->GetBody() : nullptr;
        // GetTriangle is given a 16-bit index here. Without the range test a row of 0x10002 would
        // be cut to 2 and return the corners of an unrelated triangle.
        if (mesh == nullptr || body == nullptr || row > 0xFFFFu) return false;
        Vector local[3];
        if (!mesh->GetTriangle(local, std::uint16_t(row))) return false;
        const Matrix44 world = body->GetMatrix();
        // The mesh stores its corners in the body's space, while the casts and placements work in
        // world space, so the body's matrix has to be applied first.
        for (int i = 0; i < 3; ++i) world.transformPoint(out[i], local[i]);
        return true;
    }
};

// The data sheet's layout, when the layout world holds it (its id is the world's to give).
Lay::Layout::ILayoutManager* currentLayout() {
    const SceneDataSheet* sheet = getCurrentDataSheet();
    Lay::Layout::ILayoutManager* layout = sheet != nullptr ? sheet->getLayoutManager() : nullptr;
    Lay::Layout::ILayoutWorld* world = Lay::GetLayoutWorld();
    if (layout == nullptr || world == nullptr) return nullptr;
    // The sheet's pointer is only compared here, not followed, until the world confirms that it
    // holds that layout. A layout the world does not list counts as no layout, and the casts then
    // miss.
    for (std::int32_t i = 0; i < world->GetLayoutCount(); ++i)
        if (world->GetLayout(i) == layout) return layout;
    return nullptr;
}

// True for a hit on either kind of face, with or without attributes. On false, out is left as the
// caller had it.
bool castLayout(const Vector& from, const Vector& to, std::uint32_t filter, ClimbHit* out) {
    Lay::Layout::ILayoutManager* layout = currentLayout();
    if (layout == nullptr) return false;
    Lay::LayoutRaycastHit hit;
    // The ends are rebuilt with w = 1, so callers may pass vectors that carry something else in w.
    const Vector start(from.x, from.y, from.z, 1.0f), end(to.x, to.y, to.z, 1.0f);
    const bool onAttribute = Lay::RaycastCollision(start, end, filter, layout->GetLayoutId(), hit, kCastFlags);
    // The raycast answers true only for a face with attributes; a plain collision shows up solely
    // through the collision object in the hit. Both count as hits, because findLadder must tell a
    // blocked ray from a free one.
    if (!onAttribute && hit.GetCollisionObject() == nullptr) return false;
    *out = ClimbHit{};
    out->point = hit.position;
    out->normal = hit.normal;
    out->row = hit.attributeIndex;
    out->shape = hit.hitShape;
    if (onAttribute && hit.hitInstance != nullptr)
        out->table = Lay::Layout::AsAttributeBaseObject(hit.hitInstance->GetBaseObject());
    return true;
}

// x, y, z normalised, w kept.
Vector unit3(const Vector& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of being divided by zero, so an offset built from
    // it is simply no offset.
    if (!(length > 0.0f)) return v;
    return Vector(v.x / length, v.y / length, v.z / length, v.w);
}

// Yaw 0 looks along +z and a quarter turn along +x: (1, 0, 0) gives 1.571. placeHandOnWall relies
// on the same convention when it turns a yaw back into sin for x and cos for z.
float yawOf(const Vector& v) {
    return std::atan2(v.x, v.z);
}

Matrix44 uprightAt(float yaw, const Vector& at) {
    Matrix44 m;
    m.setIdentity();
    m.makeRotationY(yaw);
    // Row 3 of a matrix is the position, as in the m[3] reads throughout the climbing code; row 2
    // is the facing.
    m[3] = Vector(at.x, at.y, at.z, 1.0f);
    return m;
}

// The middle of the corners' x and z ranges at their highest (top) or lowest height.
Vector faceMiddle(const Vector c[3], bool top) {
    // Works on the triangle's bounding ranges, so either half of a rectangular face gives the same
    // point. For a face 1 wide and 3 high cut along its diagonal, both triangles span x 0 to 1 and
    // y 0 to 3, and both answer x 0.5 with y 3 (top) or 0 (lowest).
    float x0 = c[0].x, x1 = c[0].x, z0 = c[0].z, z1 = c[0].z, y = c[0].y;
    for (int i = 1; i < 3; ++i) {
        x0 = std::fmin(x0, c[i].x), x1 = std::fmax(x1, c[i].x);
        z0 = std::fmin(z0, c[i].z), z1 = std::fmax(z1, c[i].z);
        y = top ? std::fmax(y, c[i].y) : std::fmin(y, c[i].y);
    }
    return Vector((x0 + x1) * 0.5f, y, (z0 + z1) * 0.5f, 1.0f);
}

}  // namespace

// The unit vector of the actor's facing in the horizontal plane.
static Vector facingOf(const SceneActor& actor) {
    Matrix44 m;
    actor.getMatrix(&m);
    const float length = std::sqrt(m[2].x * m[2].x + m[2].z * m[2].z);
    // The height part is dropped before normalising, so a tilted actor still gets a full-length
    // heading. One that faces straight up or down falls back to +z.
    return length > 0.0f ? Vector(m[2].x / length, 0.0f, m[2].z / length, 0.0f) : Vector(0.0f, 0.0f, 1.0f, 0.0f);
}

float SceneActor::getSlopeAngle(const Varn::Kiva::Engine::Math::Vector& direction) {
    const SceneActorFieldHooks& field = sceneActorFieldHooks();
    if (field.playerControllerState == nullptr) {
        logAbsentOnce("the field player controller's state (slope angles)");
        return 0.0f;
    }
    if (field.playerControllerState() != 4) return 0.0f;
    Matrix44 m;
    getMatrix(&m);
    const Vector p = m[3];
    ClimbHit hit;
    // The ray starts slightly above the feet so that a floor exactly at foot height is still
    // crossed, and ends 1.0 below them.
    if (!castLayout(Vector(p.x, p.y + 0.05f, p.z, 1.0f), Vector(p.x, p.y - 1.0f, p.z, 1.0f), kAnyFilter, &hit))
        return 0.0f;
    // Only faces whose "Material" is 5 yield an angle; other ground reports 0, as if it were
    // level.
    if (hit.table == nullptr || hit.attribute("Material") != 5) return 0.0f;
    return slopeAngleFromNormal(direction, hit.normal);
}

// Has three answers: 1 for a ladder, with the outputs written; 0 when the straight ray met
// something but no ray found a usable ladder; -1 when the straight ray met nothing. tryFindLadder
// depends on the difference between 0 and -1 to decide whether to look downward.
std::int32_t SceneActor::findLadder(const Varn::Kiva::Engine::Math::Vector& position,
                                    const Varn::Kiva::Engine::Math::Vector& direction, bool upward,
                                    Varn::Kiva::Engine::Math::Vector* outPosition,
                                    Varn::Kiva::Engine::Math::Vector* outNormal) {
    // Straight ahead, then 30 degrees to either side. The straight ray must stay first, because
    // centreHit is taken from index 0 and a ladder dead ahead should win over one at the side.
    // Actors other than the player get just this first ray.
    static constexpr float kAngles[3] = {0.0f, 0.5235988f, -0.5235988f};
    const std::int32_t rays = isPlayer(false) ? 3 : 1;
    const Vector probe(position.x, position.y + (upward ? 0.45f : -0.45f), position.z, 1.0f);
    bool centreHit = false;
    for (std::int32_t i = 0; i < rays; ++i) {
        const float c = std::cos(kAngles[i]), s = std::sin(kAngles[i]);
        // The reach turned about the vertical axis.
        const float rx = direction.x * 1.5f, rz = direction.z * 1.5f;
        // Only x and z are turned; the direction's height part is added as it is. For direction
        // (0, 0, 1) and the 30 degree ray the reach is (0.75, 0, 1.299).
        const Vector far(probe.x + (c * rx + s * rz), probe.y + direction.y * 1.5f, probe.z + (-s * rx + c * rz), 1.0f);
        ClimbHit hit;
        // Looking down, the ray runs backwards, from the far point towards the actor. A ladder
        // that leads down from an edge has its face turned away from the actor, so it is met from
        // its front this way.
        const bool any = upward ? castLayout(probe, far, 0x401C0, &hit) : castLayout(far, probe, 0x401C0, &hit);
        if (i == 0) centreHit = any;
        if (!any || hit.attribute("Ladder") != 1) continue;
        Vector corners[3];
        // Without corners there is no position to report, so the search goes on with the next ray.
        if (!hit.corners(corners)) continue;
        if (outPosition) *outPosition = faceMiddle(corners, upward);
        if (outNormal) *outNormal = unit3(hit.normal);
        return 1;
    }
    return centreHit ? 0 : -1;
}

// Casts at 0.45 and then 0.55 above the feet, 0.8 ahead; either one finding a ladder is enough, so
// a miss at a single height does not throw the climber off.
bool SceneActor::isLadderInFront() {
    Matrix44 m;
    getMatrix(&m);
    const Vector heading = facingOf(*this);
    for (const float height : {0.0f, 0.1f}) {
        const Vector start(m[3].x, m[3].y + 0.45f + height, m[3].z, 1.0f);
        const Vector end(start.x + heading.x * 0.8f, start.y, start.z + heading.z * 0.8f, 1.0f);
        ClimbHit hit;
        if (castLayout(start, end, kLadderFilter, &hit) && hit.attribute("Ladder") == 1) return true;
    }
    return false;
}

// Sorts the actor by root state. States 33 to 36 are ladder climbing, 49 to 51 hanging on a ledge
// and 40 sliding; in these no new climb is looked for. Otherwise slide, untouchable reaction,
// ladder and ledge are tried in that order, and the first that takes effect ends the pass.
void SceneActor::runClimbChecks() {
    if (currentLayout() == nullptr) return;
    const std::int32_t state = getRootState();
    Vector steer(0.0f, 0.0f, 0.0f, 0.0f);
    // In state 0 the steering stays zero, so the ladder and ledge searches below are not reached,
    // while slide and untouchable faces still are.
    if (state != 0)
        if (const SceneObjectMoveControl* move = moveControlOf(*this)) steer = move->steerVector;
    if (state >= 33 && state <= 36) {
        // On a ladder the steering says which way a non-player climbs: along its facing is
        // up, against it down, too little steering is "more ladder".
        if (!isPlayer(false) && fsmContext) {
            const Vector facing = facingOf(*this);
            const float along = steer.x * facing.x + steer.z * facing.z;
            // Facing +z, a steer of (0, 0, -1) with w = 1 gives along = -1 and so 0x10502, down.
            // Steering exactly sideways gives 0 and counts as up.
            const std::int32_t event = steer.w > 0.3f ? (along >= 0.0f ? 0x10501 : 0x10502) : 0x10503;
            fsmContext->sendEvent(event, 0);
        }
        // Only states 34 and 35 are dropped when the ladder is gone; 33 and 36 run on without this
        // test.
        if ((state == 34 || state == 35) && !isLadderInFront()) api::PlayActorMotion(handle(), 0, 0, 1);
        return;
    }
    if (state >= 49 && state <= 51) {
        if (fsmContext && fsmContext->getIntA(0) == 1) {
            Matrix44 m;
            getMatrix(&m);
            const Vector facing = facingOf(*this);
            const Vector from(m[3].x, m[3].y + 1.9f, m[3].z, 1.0f);
            const Vector to(from.x + facing.x * 0.8f, from.y, from.z + facing.z * 0.8f, 1.0f);
            ClimbHit hit;
            // The ledge must still be there 1.9 above the feet. A miss and a face that is not a
            // ledge both end the hang.
            if (!castLayout(from, to, kLadderFilter, &hit) || hit.attribute("Ladder") != 2)
                api::PlayActorMotion(handle(), 0, 0, 1);
        }
        return;
    }
    if (state == 40) return;
    if (const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr)
        if (main->isProxySuspended()) return;
    Matrix44 m;
    getMatrix(&m);
    const Vector p = m[3];
    if (tryStartSlide(p) || tryUntouchableReaction()) return;
    if (steer.w > 0.3f) {
        // The search direction is horizontal and of unit length, so the ray lengths further down
        // are real distances whatever the strength of the steering.
        Vector d = unit3(Vector(steer.x, 0.0f, steer.z, 0.0f));
        d.w = 0.0f;
        if (!tryFindLadder(p, d)) tryGrabLedge(p, d);
    }
}

// True means that a ladder was found and handed to startLadderClimb, which may still refuse the
// climb. The caller then skips the ledge search either way.
bool SceneActor::tryFindLadder(const Varn::Kiva::Engine::Math::Vector& p,
                               const Varn::Kiva::Engine::Math::Vector& d) {
    if (!ladderEnabled) return false;
    const bool player = isPlayer(false);
    // Others than the player search only when their retry timer has run out and their path node
    // carries bit 0x4 or 0x400; one of the two is enough.
    if (!player && (ladderRetryTimer > 0.0f || (pathNodeAttributes & 0x404) == 0)) return false;
    if (player) {
        if ((layoutFlags & 1u) == 0) return false;
        // The field keeps no ride coordinator: nobody rides, its state reads 0.
        logAbsentOnce("the field's ride coordinator (its state reads 0)");
    }
    const std::int32_t root = getRootState();
    const bool inAir = root == 4 || root == 5 || root == 6 || (fsmContext && (fsmContext->flags() & 4u) != 0);
    if (player) logAbsentOnce("the field player controller's flag words (ladder search on foot)");
    if (!inAir) {
        Vector at, normal;
        const std::int32_t up = findLadder(p, d, true, &at, &normal);
        if (up == 1) {
            // The actor is put 0.6 out from the face and turned against its normal, towards the
            // ladder. For a face at z = 5 with normal (0, 0, -1), the target is z = 4.4 and the
            // yaw 0.
            startLadderClimb(0, Vector(at.x + normal.x * 0.6f, at.y + normal.y * 0.6f, at.z + normal.z * 0.6f, 1.0f),
                             yawOf(Vector(-normal.x, -normal.y, -normal.z, 0.0f)));
            return true;
        }
        // The downward search needs a free view straight ahead (-1). With 0 something stands in
        // front at that height, so there is no open edge to climb down from.
        if (up == -1 && findLadder(p, d, false, &at, &normal) == 1) {
            const float yaw = yawOf(normal);
            // The signs are reversed from the upward case: the actor stands 0.4 behind the face
            // and looks out along the normal, with its back to the ladder.
            startLadderClimb(1, Vector(at.x - normal.x * 0.4f, at.y - normal.y * 0.4f, at.z - normal.z * 0.4f, 1.0f), yaw);
            if (player) logAbsentOnce("the field player controller's ladder yaw and flag 0x2000");
            return true;
        }
    } else if (player && root == 5 && ledgeGrabTimer == 0.0f && fsmContext && fsmContext->current().value13 <= 0.0f) {
        // Catching a ladder in the air takes two hits, at 0.45 and at 1.35 above the feet, so that
        // the ladder covers the body and not just the legs or the hands.
        ClimbHit low, high;
        const Vector a(p.x, p.y + 0.45f, p.z, 1.0f), b(p.x, p.y + 1.35f, p.z, 1.0f);
        if (castLayout(a, Vector(a.x + d.x, a.y + d.y, a.z + d.z, 1.0f), 0x40180, &low) && low.attribute("Ladder") == 1 &&
            castLayout(b, Vector(b.x + d.x, b.y + d.y, b.z + d.z, 1.0f), kLadderFilter, &high) &&
            high.attribute("Ladder") == 1) {
            Vector corners[3];
            if (high.corners(corners)) {
                const Vector top = faceMiddle(corners, true);
                const Vector n = unit3(high.normal);
                // Hangs the feet 1.8 below the top of the upper triangle: with a level normal, a
                // top at 5.0 gives a height of 3.2.
                startLadderClimb(2, Vector(top.x + n.x * 0.6f, top.y - 1.8f + n.y * 0.6f, top.z + n.z * 0.6f, 1.0f),
                                 yawOf(Vector(-high.normal.x, -high.normal.y, -high.normal.z, 0.0f)));
                return true;
            }
        }
    }
    // Reached only when nothing was found, so that these actors do not repeat the casts on each
    // pass; a ladder found above returns before this.
    if (!player) ladderRetryTimer = 0.5f;
    return false;
}

namespace {

constexpr std::int32_t kRefusalKind = 1, kRefusalMilliseconds = 1000;

// The player may not climb or slide: the GUI's refusal notice of kind 1 for a second, unless
// one of that kind already shows (its beep would repeat every frame).
void showRefusal() {
    const SceneActorGuiHooks& gui = sceneActorGuiHooks();
    if (gui.showActionRefusal == nullptr) {
        logAbsentOnce("the GUI's field action refusal indicator");
        return;
    }
    // When the GUI offers no such query, the notice is requested on each call.
    if (gui.isActionRefusalShown != nullptr && gui.isActionRefusalShown(kRefusalKind)) return;
    gui.showActionRefusal(kRefusalKind, kRefusalMilliseconds);
}

}  // namespace

bool SceneActor::tryGrabLedge(const Varn::Kiva::Engine::Math::Vector& p,
                              const Varn::Kiva::Engine::Math::Vector& d) {
    if (!isPlayer(false) || getRootState() != 5) return false;
    const Vector from(p.x, p.y + 0.9f, p.z, 1.0f);
    ClimbHit hit;
    if (!castLayout(from, Vector(from.x + d.x, from.y + d.y, from.z + d.z, 1.0f), kLadderFilter, &hit) ||
        hit.attribute("Ladder") != 2)
        return false;
    // Asked only after a ledge is confirmed, so the refusal notice does not appear where there is
    // nothing to grab.
    if (!canDrawWeapon()) {
        showRefusal();
        return false;
    }
    Vector corners[3];
    if (!hit.corners(corners)) return false;
    const float top = faceMiddle(corners, true).y;
    // Flattened so that a leaning face moves the actor away by the full 0.45 in the horizontal
    // plane and does not change the height.
    const Vector flat = unit3(Vector(hit.normal.x, 0.0f, hit.normal.z, 0.0f));
    const Vector grab(hit.point.x + flat.x * 0.45f, top - 2.1f + 0.9f, hit.point.z + flat.z * 0.45f, 1.0f);
    // The climbing code sets this flag ahead of each setMatrix call; keep the pair together when
    // adding a placement.
    objectFlagWord3Bit6 = true;
    setMatrix(uprightAt(yawOf(Vector(-hit.normal.x, -hit.normal.y, -hit.normal.z, 0.0f)), grab), 0, 1);
    syncTransform(0);
    logAbsentOnce("the enhance target and blend reset");
    api::PlayActorMotion(handle(), 49, costumeNumber, 1);
    return true;
}

// Kind 0 starts a climb up from the ground, 1 a climb down from an edge and 2 a catch in the air.
// The motion is started first. The move to the target is not made here but posted to the scene as
// command 266, from the present position.
void SceneActor::startLadderClimb(std::int32_t kind, const Varn::Kiva::Engine::Math::Vector& target, float yaw) {
    if (!ladderEnabled) return;
    if (!canDrawWeapon()) {
        if (isPlayer(false)) {
            const FixedName flag = FixedName::fromText("flg_plyinfo_lad");
            const SceneActorDatabaseHooks& database = sceneActorDatabaseHooks();
            // The flag makes this branch a one-time matter: it is set on the first refusal and
            // skipped from then on. Without a way to read flags it counts as not set.
            if (database.eventFlag == nullptr || !database.eventFlag(flag)) {
                // The static call names no class to run "_sys_cb_hsgbt" in.
                logAbsentOnce("the script machine's static call (\"_sys_cb_hsgbt\")");
                if (database.setEventFlag != nullptr) database.setEventFlag(flag);
            }
            showRefusal();
        }
        return;
    }
    logAbsentOnce("the main engine actor's motion layer flags");
    logAbsentOnce("the enhance target and blend reset");
    api::PlayActorMotion(handle(), 33, kind, 1);
    // Any other kind plays the motion but is neither moved nor turned.
    if (kind != 0 && kind != 1 && kind != 2) return;
    Matrix44 m;
    getMatrix(&m);
    const Vector here(m[3].x, m[3].y, m[3].z, 1.0f);
    Scene* scene = Scene::getInstance();
    if (scene != nullptr)
        scene->post(0, false, 266, SceneValue16::ofInt(handle()), SceneValue16::ofFloat(5.0f), SceneValue16::ofVector(here),
                    SceneValue16::ofVector(Vector(target.x, target.y, target.z, target.w)));
    // A catch in the air turns gradually: command 267 gets the present and the wanted yaw as
    // quaternions, along with the same 5.0 as the move. The other kinds are turned at once below.
    if (kind == 2) {
        using Quaternion = Varn::Kiva::Engine::Math::Quaternion;
        const Quaternion from = Quaternion::fromEuler(0.0f, yawAngle(), 0.0f);
        const Quaternion to = Quaternion::fromEuler(0.0f, yaw, 0.0f);
        if (scene != nullptr)
            scene->post(0, false, 267, SceneValue16::ofInt(handle()), SceneValue16::ofFloat(5.0f),
                        SceneValue16::ofVector(Vector(from.x, from.y, from.z, from.w)),
                        SceneValue16::ofVector(Vector(to.x, to.y, to.z, to.w)));
        syncTransform(0);
        return;
    }
    objectFlagWord3Bit6 = true;
    // Uses the old position on purpose: only the yaw changes here, and jumping to the target would
    // undo the movement posted from this point.
    setMatrix(uprightAt(yaw, here), 0, 1);
}

// Snaps a climber onto the ladder it faces. If the state, the cast or the corners fail, the actor
// stays where it is.
void SceneActor::alignToLadder() {
    const std::int32_t root = getRootState();
    if (root < 33 || root > 36) return;
    Matrix44 m;
    getMatrix(&m);
    const Vector facing = facingOf(*this);
    const Vector from(m[3].x, m[3].y + 0.45f, m[3].z, 1.0f);
    ClimbHit hit;
    if (!castLayout(from, Vector(from.x + facing.x, from.y, from.z + facing.z, 1.0f), kLadderFilter, &hit) ||
        hit.attribute("Ladder") != 1)
        return;
    Vector corners[3];
    if (!hit.corners(corners)) return;
    // The height comes from the lowest corner of the triangle hit 0.45 above the feet. With feet
    // at 1.7 the ray runs at 2.15; if it meets a triangle from 2.0 to 2.3 with a level normal, the
    // feet go to 2.0.
    const Vector foot = faceMiddle(corners, false);
    const Vector n = unit3(hit.normal);
    objectFlagWord3Bit6 = true;
    setMatrix(uprightAt(yawOf(Vector(-hit.normal.x, -hit.normal.y, -hit.normal.z, 0.0f)),
                        Vector(foot.x + n.x * 0.6f, foot.y + n.y * 0.6f, foot.z + n.z * 0.6f, 1.0f)),
              0, 1);
}

namespace {

// The landing point 1.5 ahead at the given height: a ground cast from half a unit above to
// half below; command 266 moves the actor there unless it is already within 0.005.
void landAhead(SceneActor& actor, float height) {
    Matrix44 m;
    actor.getMatrix(&m);
    const Vector facing = facingOf(actor);
    const Vector q(m[3].x + facing.x * 1.5f, m[3].y + height, m[3].z + facing.z * 1.5f, 1.0f);
    ClimbHit hit;
    // With feet at 2.0 and a height of 1.8 the ray covers 4.3 down to 3.3. Without ground there no
    // move is posted, yet the callers still request their end state.
    if (!castLayout(Vector(q.x, q.y + 0.5f, q.z, 1.0f), Vector(q.x, q.y - 0.5f, q.z, 1.0f), kGroundFilter, &hit)) return;
    const float dx = hit.point.x - m[3].x, dy = hit.point.y - m[3].y, dz = hit.point.z - m[3].z;
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) >= 0.005f)) return;
    if (Scene* scene = Scene::getInstance())
        scene->post(0, false, 266, SceneValue16::ofInt(actor.handle()), SceneValue16::ofFloat(30.0f),
                    SceneValue16::ofVector(Vector(m[3].x, m[3].y, m[3].z, 1.0f)),
                    SceneValue16::ofVector(Vector(hit.point.x, hit.point.y, hit.point.z, 1.0f)));
}

// A ladder face 1.0 ahead of the actor at the given height.
bool ladderAhead(SceneActor& actor, float height) {
    // The height may be negative: probeLadderBottom passes -0.15 to look just below the feet.
    Matrix44 m;
    actor.getMatrix(&m);
    const Vector facing = facingOf(actor);
    const Vector from(m[3].x, m[3].y + height, m[3].z, 1.0f);
    ClimbHit hit;
    return castLayout(from, Vector(from.x + facing.x, from.y, from.z + facing.z, 1.0f), kLadderFilter, &hit) &&
           hit.attribute("Ladder") == 1;
}

}  // namespace

// Decides how an upward step goes on. Without a ladder in front the climb ends; with one still at
// 1.95 above the feet it continues in state 35; otherwise the top is reached, the move onto the
// ground ahead is posted and state 36 follows. The argument 0 stands for up, where
// probeLadderBottom passes 1 for down.
void SceneActor::probeLadderTop() {
    if (currentLayout() == nullptr) return;  // no layout: no placement at all
    if (!isLadderInFront()) {
        api::PlayActorMotion(handle(), 0, 0, 1);
        return;
    }
    if (ladderAhead(*this, 1.95f)) {
        requestState(35, 0, false, false);
        return;
    }
    landAhead(*this, 1.8f);
    requestState(36, 0, false, false);
}

void SceneActor::probeLadderBottom() {
    if (currentLayout() == nullptr) return;
    if (ladderAhead(*this, -0.15f)) {
        requestState(35, 1, false, false);
        return;
    }
    Matrix44 m;
    getMatrix(&m);
    ClimbHit hit;
    // Starts above the feet so that ground they already touch or have sunk into by less than 0.15
    // is still found.
    if (castLayout(Vector(m[3].x, m[3].y + 0.15f, m[3].z, 1.0f), Vector(m[3].x, m[3].y - 0.45f, m[3].z, 1.0f), kGroundFilter,
                   &hit)) {
        requestState(36, 1, false, false);
        return;
    }
    setJumpHeight(0.0f);
    // The costume number travels in the argument's top byte: 2 becomes 0x02000000. Only its low 8
    // bits survive, and shifting as unsigned keeps numbers from 128 up out of signed overflow.
    requestState(4, std::int32_t(std::uint32_t(costumeNumber) << 24), false, false);
}

// Unlike the ladder's top there is no condition: state 51 is requested even when no ground is
// found 2.1 above the feet.
void SceneActor::probeLedgeTop() {
    if (currentLayout() == nullptr) return;
    landAhead(*this, 2.1f);
    requestState(51, 0, false, false);
}

void SceneActor::popIn() {
    // Two requests from fresh records, differing only in their flag word.
    for (const std::uint32_t flags : {0x200035u, 0x200010u}) {
        effect::EffectCreateRequest r;
        r.name = FixedName::fromText("v07e451622eb417");
        r.number = 1026;
        r.object = handle();
        r.flags = flags;
        effect::playEffect(r);
    }
    logAbsentOnce("the scene's positional sound (\"system_pop\")");
    modelFlags |= 1u << 1;
    logAbsentOnce("the GUI's actor markers (the first marker)");
}

void SceneActor::reportSlideFace(std::int32_t kind, const Varn::Kiva::Engine::Math::Vector& point,
                                 const Varn::Kiva::Engine::Math::Vector& normal) {
    // Kind 0 means no face to tryStartSlide, which reads these three values without clearing them.
    // Each report replaces the one before.
    slideKind = kind;
    slidePoint = point;
    slideNormal = normal;
}

void SceneActor::reportUntouchableFace(const Varn::Kiva::Engine::Math::Vector& point) {
    untouchablePoint = point;
    untouchableHit = true;
}

// The answer tells whether a suitable wall is within reach, not whether the hand was moved: an
// actor without an IK controller or an "R_hand" element still gets true.
bool SceneActor::placeHandOnWall(float yawOffset, float height, float reach) {
    if (currentLayout() == nullptr) return false;
    Matrix44 m;
    getMatrix(&m);
    const Vector start(m[3].x, m[3].y + height, m[3].z, 1.0f);
    float a = yawAngle() + yawOffset;
    // Wraps the sum into -pi to pi: 3.0 + 1.0 becomes -2.283, which has the same sine and cosine.
    a = std::remainder(a, 2.0f * 3.1415927f);
    const Vector end(start.x + std::sin(a) * reach, start.y, start.z + std::cos(a) * reach, 1.0f);
    ClimbHit hit;
    if (!castLayout(start, end, kLadderFilter, &hit) || hit.attribute("Ladder") == 1 || hit.attribute("Untouchable") != 0)
        return false;
    const SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
    auto* engine = main ? main->getEngineActor() : nullptr;
    auto* model = engine ? engine->GetModelObject() : nullptr;
    auto* ik = model ? model->GetIKController() : nullptr;
    const std::int32_t node = main ? main->findElementByName("R_hand") : -1;
    if (ik == nullptr || node < 0) return true;
    // The hand looks into the wall, upright.
    const Vector n = unit3(Vector(hit.normal.x, hit.normal.y, hit.normal.z, 0.0f));
    const Vector z(-n.x, -n.y, -n.z, 0.0f);
    Vector x(z.z, 0.0f, -z.x, 0.0f);  // (0, 1, 0) x z
    x = unit3(x);
    // z cross x; both are unit length and at right angles, so y needs no normalising. For a wall
    // with normal (0, 0, -1) the axes are x (1, 0, 0), y (0, 1, 0) and z (0, 0, 1).
    const Vector y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x, 0.0f);
    Matrix44 aim;
    aim.setIdentity();
    aim[0] = x;
    aim[1] = y;
    aim[2] = z;
    // Held 0.025 off the surface so that the target does not lie in the wall itself.
    const Vector target(hit.point.x + n.x * 0.025f, hit.point.y + n.y * 0.025f, hit.point.z + n.z * 0.025f, 1.0f);
    aim[3] = target;
    for (auto* it = ik->GetConstraintsByNode(node); it != nullptr && it->IsValid(); it->Next()) {
        auto* effector = it->Get();
        if (effector == nullptr) continue;
        effector->SetTargetPosition(target);
        effector->SetTargetRotationFromMatrix(aim);
        // The effectors keep no up vector of their own.
        logAbsentOnce("the IK effector's up vector");
    }
    return true;
}

// Starts a slide at the face last given to reportSlideFace. The player must be on the side its
// normal points to; from behind, the test on the direction fails and nothing happens.
bool SceneActor::tryStartSlide(const Varn::Kiva::Engine::Math::Vector& p) {
    using Vector = Varn::Kiva::Engine::Math::Vector;
    if (!isPlayer(false) || slideKind == 0) return false;
    Vector d(slidePoint.x - p.x, 0.0f, slidePoint.z - p.z, 0.0f);
    const float length = std::sqrt(d.x * d.x + d.z * d.z);
    d.x /= length;
    d.z /= length;
    // A point straight below or above gives no direction (NaN): the comparison fails.
    if (!(-(slideNormal.x * d.x + slideNormal.y * d.y + slideNormal.z * d.z) > 0.0f)) return false;
    if (!canDrawWeapon()) {
        showRefusal();
        return false;
    }
    // The start is 0.6 short of the face on the player's side and is not raised above the player.
    // For p (0, 1, 0) and a face point (0, 2, 3) it is first (0, 2, 2.4), and the next line lowers
    // it to y = 1.
    Vector g(slidePoint.x - d.x * 0.6f, slidePoint.y, slidePoint.z - d.z * 0.6f, 1.0f);
    if (p.y < g.y) g.y = p.y;
    float yaw = 0.0f;
    std::int32_t argument = 0;
    if (slideKind == 1) {
        yaw = std::atan2(d.x, d.z);
    } else if (slideKind == 2) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        getMatrix(&m);
        // A face of kind 2 can be entered both ways. Looking against its normal, the player is
        // turned towards it with argument 1; otherwise the player is turned away from it and goes
        // in backwards with argument 2.
        if (slideNormal.x * m[2].x + slideNormal.z * m[2].z < 0.0f) {
            yaw = std::atan2(d.x, d.z);
            argument = 1;
        } else {
            yaw = std::atan2(-d.x, -d.z);
            argument = 2;
        }
    } else {
        // An unknown kind leaves before the player has been moved or a motion started.
        return false;
    }
    Varn::Kiva::Engine::Math::Matrix44 m;
    m.setIdentity();
    m.makeRotationY(yaw);
    m[3] = g;
    objectFlagWord3Bit6 = true;
    setMatrix(m, 0, 1);
    logAbsentOnce("the enhance target and blend reset");
    // Motion 40 matches the root state in which runClimbChecks starts nothing new.
    api::PlayActorMotion(handle(), 40, argument, 1);
    api::PostCommand107(handle(), Vector(0.0f, 1.0f, 0.0f, 1.0f), 0);
    return true;
}

// Answers true once the reaction is started, which keeps runClimbChecks from looking for a ladder
// or ledge in the same pass.
bool SceneActor::tryUntouchableReaction() {
    if (!isPlayer(false) || !untouchableHit) return false;
    logAbsentOnce("the enhance target and blend reset");
    api::PlayActorMotion(handle(), 48, 0, 1);
    return true;
}

}  // namespace vireo::scene
