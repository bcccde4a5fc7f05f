// Riding a carrier: the rider is seated on the carrier's node "pc" (the frame update renews
// the seat), the carrier's state machine rests while it is ridden and the rider's controller
// mirrors the carrier's main part. The engine constraint, the physics rays and the proxy
// moves belong to the engine actor binding and the proxy, which answer "absent" here.
#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneActorFsm.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {

using namespace detail;

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

constexpr char kRideFile[] = "SceneActorRide";
constexpr std::uint32_t kRolePlanner = 21;
constexpr char kModeSeated = 'z';
constexpr char kModeCarried = 'c';
constexpr float kSeatHeight = 20.0f;

SceneActor* liveActor(std::int32_t handle) {
    Scene* scene = Scene::getInstance();
    SceneActor* actor = scene && handle != -1 ? scene->findActor(handle) : nullptr;
    return actor && actor->liveMark == SceneActor::kLiveMark ? actor : nullptr;
}

// Scene command 205 for the carrier's layout A: v and w as the command reads them.
void postCarriedLayout(std::int32_t carrier, std::int32_t v, std::int32_t w) {
    if (Scene* scene = Scene::getInstance())
        scene->post(0, false, 205, SceneValue16::ofInt(carrier), SceneValue16::ofName(FixedName{}),
                    SceneValue16::ofInt(v), SceneValue16::ofInt(w));
}

// True when the carrier chain above carrier reaches actor (or carrier is actor). Bounded by
// the actor budget: a chain longer than that is a loop already.
bool ridesOn(const SceneActor* carrier, const SceneActor* actor) {
    const SceneActor* at = carrier;
    for (std::int32_t steps = 0; at && steps <= Scene::kObjectBudgets[kSceneObjectActor]; ++steps) {
        if (at == actor) return true;
        at = liveActor(at->ridingTarget);
    }
    return at != nullptr;
}

Vector flatUnit(const Vector& v, float w) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    if (!(length > 0.0f)) return Vector(0.0f, 0.0f, 0.0f, w);
    return Vector(v.x / length, 0.0f, v.z / length, w);
}

}  // namespace

void SceneActor::setCarrier(std::int32_t carrier, bool snapToGround, char mode) {
    // Getting off the old carrier.
    bool hadCarrier = false;
    Vector carrierPosition(0.0f, 0.0f, 0.0f, 1.0f);
    if (ridingTarget != -1) {
        if (SceneActor* old = liveActor(ridingTarget)) {
            hadCarrier = true;
            if (old->fsmContext) old->fsmContext->setSuspended(false);
            logAbsentOnce("the main part's collision group override 16");
            old->rider = -1;
            old->pendingMatrix = old->storedMatrix;
            carrierPosition = old->position;
            if (carryMode == kModeCarried) postCarriedLayout(old->handle(), 0, 0x10001);
        }
        logAbsentOnce("the engine actor's constraint to a carrier");
        if (actionController) actionController->linkedPart = nullptr;
    }
    ridingTarget = carrier;
    carryMode = static_cast<std::uint8_t>(mode);

    if (carrier == -1) {
        Matrix44 m = SceneActorActionController::identity();
        getActorMatrix(m);
        Vector p = m[3];
        p.w = 1.0f;
        if (hadCarrier) {
            const float dx = p.x - carrierPosition.x, dy = p.y - carrierPosition.y, dz = p.z - carrierPosition.z;
            if (dx * dx + dy * dy + dz * dz > 0.0f) logAbsentOnce("the physics world's ray casts (getting off)");
        }
        Matrix44 upright = SceneActorActionController::identity();
        upright[0] = flatUnit(m[0], m[0].w);
        upright[1] = Vector(0.0f, 1.0f, 0.0f, 0.0f);
        upright[2] = flatUnit(m[2], m[2].w);
        upright[3] = p;
        pendingMatrix = upright;
        storedMatrix = upright;
        position = p;
        requestFlags &= ~(1u << 31);
        // The fall: jump height 0, event 0x10206 with 0, the machine's flag bit 2.
        if (actionController) actionController->setOwnerTuningB3(0.0f);
        if (fsmContext) {
            fsmContext->sendEvent(0x10206, 0);
            fsmContext->setFrameBit2();
        }
        return;
    }

    SceneActor* c = liveActor(carrier);
    if (!c) {
        ridingTarget = -1;
        return;
    }
    // A carrier that is this actor or that already rides it would close the rider chain into
    // a loop, which the root-state and carrier-chain walks never leave.
    if (ridesOn(c, this)) {
        ridingTarget = -1;
        reportDebugError(nullptr, kRideFile, __LINE__, kRolePlanner,
                         "setCarrier: actor %d cannot ride actor %d, which is itself or rides it", handle(), carrier);
        return;
    }
    if (c->fsmContext) c->fsmContext->setSuspended(true);
    logAbsentOnce("the main part's collision group override 16");
    c->rider = handle();
    if (actionController) actionController->linkedPart = c->actionController ? c->actionController->getPart(0) : nullptr;
    const float seat = carryMode == kModeSeated ? kSeatHeight : 0.0f;
    (void)seat;  // the frame update seats the rider on "pc" at this height
    if (carryMode == kModeCarried) postCarriedLayout(c->handle(), -1, 1);
    if (snapToGround) logAbsentOnce("the physics world's ray casts (snapping a rider to the ground)");
    c->position = position;
    pendingMatrix = c->pendingMatrix;
    storedMatrix = c->storedMatrix;
    position = c->position;
    logAbsentOnce("the engine model's matrix and the proxy's move (getting on)");
}

}  // namespace vireo::scene
