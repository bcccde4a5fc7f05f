// Riding a carrier: the rider is seated on the carrier's node "pc" (the frame update renews
// the seat), the carrier's state machine rests while it is ridden and the rider's controller
// mirrors the carrier's main part. Parts without engine actors, models or proxies skip the
// engine constraint, the model matrices and the proxy moves.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>

#include <cmath>
#include <cstring>

namespace vireo::scene {

using namespace detail;

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
namespace SO = ::Varn::Kiva::Engine::Fw::SceneObject;

constexpr char kRideFile[] = "SceneActorRide";
constexpr std::uint32_t kRolePlanner = 21;
// setCarrier compares the mode with these two letters: 'z' raises the seat by kSeatHeight, 'c'
// also posts the carried-layout command on mounting and dismounting. Any other letter does
// neither.
constexpr char kModeSeated = 'z';
constexpr char kModeCarried = 'c';
constexpr float kSeatHeight = 20.0f;

SceneActor* liveActor(std::int32_t handle) {
    Scene* scene = Scene::getInstance();
    SceneActor* actor = scene && handle != -1 ? scene->findActor(handle) : nullptr;
    // A found actor without the live mark counts as none, so callers need just one null test.
    // Handle -1 gives null as well.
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
    // Follows ridingTarget upwards from carrier. If A rides B and B asks to ride A, the walk goes
    // A, then B, finds B and returns true.
    const SceneActor* at = carrier;
    for (std::int32_t steps = 0; at && steps <= Scene::kObjectBudgets[kSceneObjectActor]; ++steps) {
        if (at == actor) return true;
        at = liveActor(at->ridingTarget);
    }
    // A null here means the chain ended without meeting actor. Anything else means the step limit
    // was used up, and that counts as riding too, so a chain already looped is refused.
    return at != nullptr;
}

Vector flatUnit(const Vector& v, float w) {
    const float length = std::sqrt(v.x * v.x + v.z * v.z);
    // A vector without horizontal length gives zeros instead of a division by 0; w is passed
    // through in both cases.
    if (!(length > 0.0f)) return Vector(0.0f, 0.0f, 0.0f, w);
    return Vector(v.x / length, 0.0f, v.z / length, w);
}

}  // namespace

namespace {

// A ray in the application's physics world; false without a world or a hit.
bool physicsRay(const Vector& origin, const Vector& direction, float length, std::uint32_t mask, Vector* hitPoint) {
    namespace RD = ::Varn::Kiva::Engine::Kinet::RigidDynamics;
    RD::World* world = Scene::physicsWorld();
    if (world == nullptr || !world->IsInitialized()) return false;
    const RD::Ray ray{Vector(origin.x, origin.y, origin.z, 1.0f), Vector(direction.x, direction.y, direction.z, 0.0f)};
    RD::RaycastHit hit;
    // hitPoint is written on success alone, so a caller may keep its earlier value when this
    // returns false. A hit without a body counts as a miss.
    if (!world->Raycast(&hit, &ray, mask, length, nullptr, 0, nullptr) || hit.body == nullptr) return false;
    *hitPoint = Vector(hit.point.x, hit.point.y, hit.point.z, 1.0f);
    return true;
}

SO::Actor* mainEngineActor(const SceneActor* a) {
    // Controller, main part and engine actor may each be absent; callers get null for any of them
    // and skip the engine side.
    SceneActorActionPlayer* part = a && a->actionController ? a->actionController->mainPart : nullptr;
    return part ? part->getEngineActor() : nullptr;
}

// The main engine model takes the matrix; nothing without a model.
void setEngineModelMatrix(const SceneActor* a, const Matrix44& m) {
    SO::Actor* engine = mainEngineActor(a);
    if (SO::ModelObject* model = engine ? engine->GetModelObject() : nullptr) model->SetMatrix(m);
}

// The main part's proxy is placed at p without snapping to the ground on the way.
void moveProxyTo(const SceneActor* a, const Vector& p) {
    SceneActorActionPlayer* part = a && a->actionController ? a->actionController->mainPart : nullptr;
    SceneActorCharacterProxy* proxy = part ? part->characterProxy() : nullptr;
    if (!proxy) return;
    // The flag goes back to what it was, not simply on, so a proxy that did not stick before does
    // not start to.
    const bool stick = proxy->HasFlag(SceneActorCharacterProxy::kStickToGround);
    proxy->SetFlag(SceneActorCharacterProxy::kStickToGround, false);
    proxy->SetPosition(p);
    proxy->SetFlag(SceneActorCharacterProxy::kStickToGround, stick);
}

}  // namespace

// Runs in two steps: the old carrier, if any, is released, then carrier -1 sets the rider down,
// and any other handle seats it. A change from one carrier to another passes through the same
// release. A carrier that is not live or would close a loop is refused with ridingTarget at -1,
// after the old one has already been left.
void SceneActor::setCarrier(std::int32_t carrier, bool snapToGround, char mode) {
    // Getting off the old carrier.
    bool hadCarrier = false;
    Vector carrierPosition(0.0f, 0.0f, 0.0f, 1.0f);
    if (ridingTarget != -1) {
        if (SceneActor* old = liveActor(ridingTarget)) {
            // Set only when the old carrier is still live; without it there is no position to cast
            // the wall ray from, and the rider is put down where it is.
            hadCarrier = true;
            if (old->fsmContext) old->fsmContext->setSuspended(false);
            if (old->actionController) old->actionController->setMainCollisionGroupOverride(16, false);
            old->rider = -1;
            // The old carrier's next transform is where it stands now.
            Matrix44 standing;
            old->getMatrix(&standing);
            old->setMatrix(standing, 0, 1);
            carrierPosition = old->getWorldPosition();
            // carryMode is still the old mode here. By the rules of runCarriedLayoutCommand, 0 and
            // 0x10001 mean attach with value 1, the counterpart of the -1 and 1 posted on
            // mounting.
            if (carryMode == kModeCarried) postCarriedLayout(old->handle(), 0, 0x10001);
        }
        // Outside the test for a live carrier, because the rider's own constraint, joint following
        // and linked part must go even when the carrier has vanished.
        if (actionController && actionController->mainPart) actionController->mainPart->releaseConstraint();
        if (SO::Actor* engine = mainEngineActor(this)) engine->SetFollowJointMatrix(false);
        if (actionController) actionController->linkedPart = nullptr;
    }
    // Assigned only now: the release above needs the old target and the old mode.
    ridingTarget = carrier;
    carryMode = static_cast<std::uint8_t>(mode);

    if (carrier == -1) {
        Matrix44 m = SceneActorActionController::identity();
        getActorMatrix(m);
        Vector p = m[3];
        p.w = 1.0f;
        if (hadCarrier) {
            const float dx = p.x - carrierPosition.x, dy = p.y - carrierPosition.y, dz = p.z - carrierPosition.z;
            const float squared = dx * dx + dy * dy + dz * dz;
            // A rider exactly at the carrier's position has no direction to cast along, and the
            // division below would be by 0.
            if (squared > 0.0f) {
                // Where the rider sat, or 0.3 short of a wall between the carrier and there.
                const float length = std::sqrt(squared);
                const Vector d(dx / length, dy / length, dz / length, 0.0f);
                Vector hit;
                // The ray reaches 0.3 past the seat, so a wall just behind it counts too. With the
                // carrier at the origin and the rider at x = 2, the ray is 2.3 long; a wall at x =
                // 1.5 puts the rider at 1.2, one at 2.2 puts it at 1.9.
                if (physicsRay(carrierPosition, d, length + 0.3f, 0x40000, &hit))
                    p = Vector(hit.x - d.x * 0.3f, hit.y - d.y * 0.3f, hit.z - d.z * 0.3f, 1.0f);
            }
        }
        // Keeps just the heading: the side and forward rows are flattened and the up row is made
        // vertical, so a tilt taken over from the carrier does not stay with the rider on foot.
        Matrix44 upright = SceneActorActionController::identity();
        upright[0] = flatUnit(m[0], m[0].w);
        upright[1] = Vector(0.0f, 1.0f, 0.0f, 0.0f);
        upright[2] = flatUnit(m[2], m[2].w);
        upright[3] = p;
        storedMatrix = upright;
        setMatrix(upright, 0, 1);
        requestFlags &= ~(1u << 31);
        // The fall: jump height 0, event 0x10206 with 0, the machine's flag bit 2.
        if (actionController) actionController->setOwnerTuningB3(0.0f);
        if (fsmContext) {
            fsmContext->sendEvent(0x10206, 0);
            fsmContext->setFrameBit2();
        }
        // The release above clears this just when there was a carrier; here it also holds for a
        // call with -1 from an actor that was not riding.
        if (actionController) actionController->linkedPart = nullptr;
        // Engine model and proxy take the same place as the scene matrix, so the wall correction
        // reaches all three.
        setEngineModelMatrix(this, upright);
        moveProxyTo(this, p);
        return;
    }

    // Also catches a handle whose actor is gone; nothing of a carrier has been changed at this
    // point.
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
    // From here on the carrier is altered: its machine rests and the collision override is set,
    // both undone by the release at the top when the rider leaves.
    if (c->fsmContext) c->fsmContext->setSuspended(true);
    if (c->actionController) c->actionController->setMainCollisionGroupOverride(16, true);
    SO::Actor* carrierEngine = mainEngineActor(c);
    if (carrierEngine) carrierEngine->SetDrivenByChild(true);
    c->rider = handle();
    if (SO::Actor* engine = mainEngineActor(this)) engine->SetFollowJointMatrix(true);
    // Part 0 of the carrier is the seat. It may be null; then there is no constraint, but the
    // carrier is still taken and both actors are placed below.
    SceneActorActionPlayer* seatPart = c->actionController ? c->actionController->getPart(0) : nullptr;
    if (actionController) actionController->linkedPart = seatPart;
    // Seated on the carrier's "pc"; the frame update renews it every frame.
    if (actionController && actionController->mainPart && seatPart) {
        // Just mode 'z' lifts the rider, by 20 along y; the others sit right on the node.
        const float seat = carryMode == kModeSeated ? kSeatHeight : 0.0f;
        actionController->mainPart->setConstraintOffset(Vector(0.0f, seat, 0.0f, 1.0f));
        actionController->mainPart->constrainTo(seatPart, "pc", false);
    }
    // Negative v with nonzero w is the detach case in runCarriedLayoutCommand: the carrier's
    // layout is unregistered but stays attached.
    if (carryMode == kModeCarried) postCarriedLayout(c->handle(), -1, 1);
    // The rider's next transform places it: a write this frame not yet synced counts.
    Vector here = objectPendingMatrix()[3];
    if (snapToGround) {
        // Starts 0.1 above the rider, so ground exactly at its feet is still below the origin. A
        // rider at y = 5 over ground at 4.2 comes down to 4.2; without ground within the ray's 10
        // units the position stays.
        const Vector from(here.x, here.y + 0.1f, here.z, 1.0f);
        Vector hit;
        if (physicsRay(from, Vector(0.0f, -1.0f, 0.0f, 0.0f), 10.0f, 0x40002, &hit)) {
            here = Vector(hit.x, hit.y, hit.z, 1.0f);
            storedMatrix[3] = hit;
        }
    }
    // The carrier comes to where the rider stands, and the rider takes the carrier's placement.
    c->storedMatrix[3] = here;
    // The carrier is moved before the rider copies its matrices further down. In the other order
    // the rider would take the placement from before the move.
    c->setPosition(here, false);
    setEngineModelMatrix(c, c->objectPendingMatrix());
    moveProxyTo(c, here);
    storedMatrix = c->storedMatrix;
    setMatrix(c->objectPendingMatrix(), 0, 1);
    // The rider's model copies the matrix of the carrier's model where there is one; without it
    // the rider's model is left alone.
    if (SO::ModelObject* model = carrierEngine ? carrierEngine->GetModelObject() : nullptr)
        setEngineModelMatrix(this, model->GetMatrix());
    moveProxyTo(this, here);
}

namespace {

// Stored as the last position and rotation, it makes the next follow see a large change and write
// both.
constexpr float kFarAway = 100000.0f;
// Compared with squared distances, so the limit is a move of 0.1; the turn limit below works out
// to about 0.0001 in angle.
constexpr float kMoveThreshold = 0.01f;     // squared
constexpr float kTurnThreshold = 9.99999905e-09f;  // squared

// The instance of that name in the current data sheet's layout; null without one.
Layout::VireoLayoutInstanceObject* findLayoutInstance(const FixedName& name) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (!sheet) return nullptr;
    // One byte longer than the name, because a name that fills all 16 characters carries no
    // terminator of its own.
    char text[17] = {};
    std::memcpy(text, name.chars, 16);
    if (text[0] == 0) return nullptr;
    // Compares at most 16 characters and returns the first match. The sheet keeps ownership; the
    // caller gets a plain pointer.
    for (const auto& owned : sheet->layoutInstances)
        if (owned && std::strncmp(owned->getInstanceName(), text, 16) == 0) return owned.get();
    return nullptr;
}

void resetLast(SceneActor::CarriedLayout& layout) {
    for (int i = 0; i < 3; ++i) layout.lastPosition[i] = layout.lastRotation[i] = kFarAway;
    layout.lastPosition[3] = layout.lastRotation[3] = 0.0f;
}

// The carried instance's owner: the scene actor, or -1.
void tellOwner(Layout::VireoLayoutInstanceObject* instance, std::int32_t owner) {
    instance->ownerHandle = owner;
}

}  // namespace

void SceneActor::attachCarriedLayout(std::int32_t value) {
    if (layoutFlags & (1u << 31)) return;
    // The value goes into the low half of the word and the upper half, with the registered bits,
    // is kept. It is stored even when no instance is attached, while registration below needs one.
    carriedLayoutWord = (carriedLayoutWord & ~0xFFFFu) | (static_cast<std::uint32_t>(value) & 0xFFFFu);
    if (!carriedLayoutA.instance) return;
    logAbsentOnce("the data sheet's moving-floor commands");
    carriedLayoutWord |= kCarriedARegistered;
    // Value 0 still registers the layout but clears bit 16 of the model flags; any other value
    // sets it.
    modelFlags = value != 0 ? modelFlags | (1u << 16) : modelFlags & ~(1u << 16);
}

// Undoes the registration alone. Instance, node and value stay, so the layout keeps following its
// node and attachCarriedLayout can register it again. Returns 0 when no layout is held.
std::int32_t SceneActor::detachCarriedLayout() {
    if (!carriedLayoutA.instance) return 0;
    logAbsentOnce("the data sheet's moving-floor commands");
    carriedLayoutWord &= ~kCarriedARegistered;
    modelFlags &= ~(1u << 16);
    return 1;
}

void SceneActor::followCarriedLayout(CarriedLayout& layout, std::uint32_t registeredBit, const Matrix44& node) {
    Layout::VireoLayoutInstanceObject* instance = layout.instance;
    if (!instance) return;
    const Vector p = node[3];
    const float dx = p.x - layout.lastPosition[0], dy = p.y - layout.lastPosition[1],
                dz = p.z - layout.lastPosition[2];
    // Measured against the last written position, not last frame's, so slow movement adds up.
    // Steps of 0.06 are skipped once (0.0036) and written at the second (0.12 squared is 0.0144),
    // and the layout never lags by more than 0.1.
    if (dx * dx + dy * dy + dz * dz > kMoveThreshold) {
        instance->worldMatrix[3] = Vector(p.x, p.y, p.z, 1.0f);
        // The scene object's matrix and the engine's instance are both moved; the engine one may
        // be absent.
        if (auto* engine = instance->getLayoutInstance()) engine->SetLocalTranslation(Vector(p.x, p.y, p.z, 1.0f));
        layout.lastPosition[0] = p.x;
        layout.lastPosition[1] = p.y;
        layout.lastPosition[2] = p.z;
        layout.lastPosition[3] = 1.0f;
    }
    Vector angles(0.0f, 0.0f, 0.0f, 0.0f);
    node.toEuler(angles);
    const float ax = angles.x - layout.lastRotation[0], ay = angles.y - layout.lastRotation[1],
                az = angles.z - layout.lastRotation[2];
    if (ax * ax + ay * ay + az * az > kTurnThreshold) {
        // The instance's rotation rows follow the node; its translation stays where it moved.
        const Vector t = instance->worldMatrix[3];
        Matrix44 r = SceneActorActionController::identity();
        r.makeRotationEuler(angles.x, angles.y, angles.z);
        instance->worldMatrix = r;
        instance->worldMatrix[3] = t;
        instance->rotation[0] = angles.x;
        instance->rotation[1] = angles.y;
        instance->rotation[2] = angles.z;
        if (auto* engine = instance->getLayoutInstance()) engine->SetLocalRotation(Vector(angles.x, angles.y, angles.z, 0.0f));
        layout.lastRotation[0] = angles.x;
        layout.lastRotation[1] = angles.y;
        layout.lastRotation[2] = angles.z;
        layout.lastRotation[3] = 0.0f;
    }
    if ((layoutFlags & (1u << 31)) && (carriedLayoutWord & registeredBit))
        logAbsentOnce("the scene's carried-floor notifications");
    logAbsentOnce("the data sheet's carried-layout hand-over");
}

void SceneActor::followCarriedLayoutA() {
    if (!carriedLayoutA.instance) return;
    SceneActorActionPlayer* part = actionController ? actionController->getPart(0) : nullptr;
    Matrix44 m = SceneActorActionController::identity();
    // If the part or the node is missing, the layout stays where it was last put.
    if (!part || !part->getElementMatrixByIndex(carriedLayoutA.node, m)) return;
    followCarriedLayout(carriedLayoutA, kCarriedARegistered, m);
}

void SceneActor::followCarriedLayoutB() {
    if (!carriedLayoutB.instance) return;
    SceneActorActionPlayer* part = actionController ? actionController->getPart(0) : nullptr;
    Matrix44 m = SceneActorActionController::identity();
    if (!part || !part->getElementMatrixByIndex(carriedLayoutB.node, m)) return;
    followCarriedLayout(carriedLayoutB, kCarriedBRegistered, m);
}

void SceneActor::getCarriedLayoutInfo(FixedName* outId, std::int32_t* outNode, std::int32_t* outValue, float* outF,
                                      bool* outFlag, std::int32_t* outIndex, FixedName* outName1,
                                      FixedName* outName2, std::int32_t* outZero) const {
    // Every output is optional and each one asked for is written, so callers need not preset them.
    // Without an instance the values are zeros, false or empty names; outIndex alone tells the
    // cases apart by -1 and 0.
    const bool with = carriedLayoutA.instance != nullptr;
    if (outId) {
        *outId = FixedName{};
        if (with) carriedLayoutA.instance->getId(outId);
    }
    if (outNode) *outNode = with ? carriedLayoutA.node : 0;
    if (outValue) *outValue = with ? static_cast<std::int32_t>(carriedLayoutWord & 0xFFFFu) : 0;
    if (outF) *outF = 0.0f;
    if (outFlag) *outFlag = with && (carriedLayoutWord & kCarriedARegistered) != 0;
    if (outIndex) *outIndex = with ? -1 : 0;
    if (outName1) *outName1 = FixedName{};
    if (outName2) *outName2 = FixedName{};
    if (outZero) *outZero = 0;
}

void SceneActor::attachCarriedLayoutAByName(const FixedName& name, std::int32_t node) {
    // Done before the name is looked up. The new instance is thus placed at the first follow; if
    // the lookup fails, the old one stays attached and is merely written again.
    resetLast(carriedLayoutA);
    Layout::VireoLayoutInstanceObject* instance = findLayoutInstance(name);
    const std::int32_t kind = instance ? instance->getBaseObjectParamKind() : -1;
    // Layout A takes just instances of kind 19 or 15, and any other is reported like an unknown
    // name.
    if (!instance || (kind != 19 && kind != 15)) {
        if (name.chars[0] != 0)
            reportDebugError(nullptr, kRideFile, __LINE__, kRolePlanner, "こんなLayoutInstance名はない -<%.16s>",
                             name.chars);
        return;
    }
    // Must come before tellOwner: when the same instance is attached again, releasing it
    // afterwards would set its owner back to -1.
    releaseCarriedLayoutA();
    tellOwner(instance, handle());
    carriedLayoutA.node = node;
    carriedLayoutA.instance = instance;
    // Needs the new instance in place, since detachCarriedLayout does nothing without one. A newly
    // attached A is thus unregistered until attachCarriedLayout is called.
    detachCarriedLayout();
    followCarriedLayoutA();
    carriedLayoutWord &= ~kCarriedARegistered;
}

void SceneActor::attachCarriedLayoutBByName(const FixedName& name, std::int32_t node) {
    resetLast(carriedLayoutB);
    Layout::VireoLayoutInstanceObject* instance = findLayoutInstance(name);
    // Layout B takes kind 26 alone.
    if (!instance || instance->getBaseObjectParamKind() != 26) {
        if (name.chars[0] != 0)
            reportDebugError(nullptr, kRideFile, __LINE__, kRolePlanner, "こんなLayoutInstance名はない -<%.16s>",
                             name.chars);
        return;
    }
    tellOwner(instance, handle());
    carriedLayoutB.node = node;
    carriedLayoutB.instance = instance;
    // Unlike A, B is registered as soon as it is attached, with no separate command.
    carriedLayoutWord |= kCarriedBRegistered;
    followCarriedLayoutB();
}

void SceneActor::releaseCarriedLayoutA() {
    if (!carriedLayoutA.instance) return;
    // Owner and registration are reset while the pointer is still set; both calls need the
    // instance.
    tellOwner(carriedLayoutA.instance, -1);
    detachCarriedLayout();
    carriedLayoutWord &= ~kCarriedARegistered;
    carriedLayoutA.instance = nullptr;
    carriedLayoutA.node = 0;
}

void SceneActor::releaseCarriedLayoutB() {
    if (!carriedLayoutB.instance) return;
    tellOwner(carriedLayoutB.instance, -1);
    carriedLayoutWord &= ~kCarriedBRegistered;
    // A last follow before letting go, so the layout is left at the node's current place. It has
    // to run before the pointer is cleared, and the registered bit is already off by then.
    followCarriedLayoutB();
    carriedLayoutB.instance = nullptr;
    carriedLayoutB.node = 0;
}

void SceneActor::runCarriedLayoutCommand(const FixedName& name, std::int32_t v, std::int32_t w) {
    // Decodes four cases from v and w. Negative v: w nonzero unregisters, w zero gives the layout
    // up. Otherwise w above 0xFFFF registers with its low 16 bits as value, and any other w
    // attaches the named instance to node v. So v = 0 with w = 0x10001 registers with value 1, and
    // v = 3 with w = 0 attaches to node 3.
    if (v < 0) {
        if (w != 0)
            detachCarriedLayout();
        else
            releaseCarriedLayoutA();
        return;
    }
    if (w > 0xFFFF) return attachCarriedLayout(static_cast<std::int32_t>(w & 0xFFFF));
    attachCarriedLayoutAByName(name, v);
}

}  // namespace vireo::scene
