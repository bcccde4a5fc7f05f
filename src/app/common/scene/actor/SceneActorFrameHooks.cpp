// The scene actor's frame hooks: entering the scene, the model update and the model matrix,
// the action notifications of its main part, and the database state it mirrors.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorCharacterProxy.h>
#include <app/common/scene/actor/SceneActorControlUpdateModel.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <atomic>

namespace vireo::scene {

namespace {
// Ties an actor to its scene's update groups and carries each frame's results between the object's
// matrix, its action controller and its state machine. Entering the scene registers the updates
// and makes the state-machine context. The model update then refreshes fade, latched flags and the
// steering vector, while a requested matrix step moves or turns the parts. Action notifications
// become marks on the context and posted commands. The database state is mirrored into object flag
// bits that the frame update reads.
constexpr std::uint32_t bit(int n) {
    return 1u << n;
}
// One flag for all actors. While it is set, applyModelMatrixStep still moves the parts but skips
// every rotation source.
std::atomic<bool> gRotationOverrideLock{false};
}  // namespace

void SceneActor::setRotationOverrideLock(bool on) {
    gRotationOverrideLock.store(on);
}

bool SceneActor::rotationOverrideLock() {
    return gRotationOverrideLock.load();
}

void SceneActor::onSceneEnter() {
    embeddedController.ownerHandle = handle();
    for (std::int32_t i = 0; i < embeddedController.activeCount(); ++i)
        embeddedController.activePart(i)->setLayoutInstance(handle());
    if (Scene* scene = Scene::getInstance()) {
        // Group 0 runs the frame update, group 9 applies the model matrix and updates the model.
        lock();
        for (std::int32_t group : {0, 9}) {
            // A failed create (-1) skips only its own group; the other group is still registered.
            const std::int32_t id = createUpdateModelControl(*scene);
            if (id == -1) continue;
            scene->setControlOwner(id, handle(), true);
            scene->registerControl(id, group, -1, true);
        }
        unlock();
    }
    // Made once: an actor entering again keeps its context, script id and current state.
    if (!fsmContext) {
        // scriptActorContext turns this id back into an actor and refuses a context whose id
        // differs, so it must stay equal to the type index.
        createFsmContext();
        // The scripts know the actor by its index among the scene's actors.
        fsmContext->scriptId = typeIndex();
        updateMoveSpeed();
    }
}

void SceneActor::updateModel() {
    ++modelUpdateRuns;
    // A disabled actor still passes while bit 21, the placement reset, or bit 22 is set, so its
    // model can be brought to a new place.
    if (updateDisableMask != 0 && !(objectFlagWord1 & (bit(21) | bit(22)))) return;
    if ((objectFlagWord1 & bit(30)) && actionController) {
        Varn::Kiva::Engine::Math::Vector push;
        if (actionController->getMainPartOverlapResult(&push)) {
            // Other actors push sideways and up, never down.
            if (push.y < 0.0f) push.y = 0.0f;
            setAuxVector1(push);
        }
    }
    followCarriedLayoutA();
    followCarriedLayoutB();
    // Counts calls, not milliseconds. With actor flag 0 the counter is capped at 30 and gives the
    // opacity: 30 is 0.0, 15 is 0.5 and 0 is 1.0.
    if (fadeCounter > 0) --fadeCounter;
    if (actorFlags & bit(0)) {
        if (fadeCounter > 30) fadeCounter = 30;
        modelOpacity = 1.0f - static_cast<float>(fadeCounter) / 30.0f;
    }
    lock();
    stateFlags = (stateFlags & bit(25)) ? stateFlags | bit(24) : stateFlags & ~bit(24);
    // Bit 6 takes last frame's bit 5 before bit 5 is cleared. A request made once therefore shows
    // as bit 6 until the next update, and swapping the two lines would lose it.
    actorFlags = (actorFlags & bit(5)) ? actorFlags | bit(6) : actorFlags & ~bit(6);
    actorFlags &= ~bit(5);
    if (fsmContext) {
        // The state machine sees where the move control steers.
        if (!(objectFlagWord1 & bit(27))) {
            const SceneObjectMoveControl* move = detail::moveControlOf(*this);
            fsmContext->setVectorB(3, move ? move->steerVector : Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 1.0f));
        }
        fsmContext->clearEventMarks();
    }
    unlock();
    updateTransformEnding();
    objectFlagWord2 &= ~bit(23);
}

namespace {
// Third flag word, bit 6: the actor keeps its own facing.
constexpr std::int64_t kFlagNoTurn = 64 + 6;

// Accepts a null controller, so callers may use the main part without further checks once this
// returns true.
bool hasEngineBody(const SceneActorActionController* c) {
    return c && c->mainPart && c->mainPart->getEngineActor();
}
}  // namespace

// Without an engine body the object's own pending global matrix is the answer, so callers get a
// usable matrix either way.
void SceneActor::getEngineMatrix(Varn::Kiva::Engine::Math::Matrix44& out) {
    if (!hasEngineBody(actionController)) {
        getPendingGlobalMatrix(&out);
        return;
    }
    SceneActorActionController* c = actionController;
    c->getMatrix(out);
    if (const SceneActorCharacterProxy* proxy = c->linkedPart ? nullptr : c->mainPart->characterProxy();
        proxy && proxy->HasBody()) {
        // A proxy-driven body stands where its collision move left the proxy. The model is
        // handed the object's matrix and place again after each step, so it cannot say.
        Varn::Kiva::Engine::Math::Matrix44 world;
        // Rotation comes from the main part and position from the proxy. Where a model offset
        // applies, its inverse is multiplied in to get from the model's matrix back to the
        // object's.
        c->mainPart->getWorldMatrix(world);
        const Varn::Kiva::Engine::Math::Vector at = proxy->GetPosition();
        world[3] = Varn::Kiva::Engine::Math::Vector(at.x, at.y, at.z, 1.0f);
        if (c->modelOffsetApplies())
            world.multiply(out, c->modelOffsetInverse);
        else
            out = world;
    }
    out[3].w = 1.0f;
}

// Writes the engine body's place back to the object. It starts from the pending matrix, so the
// object's own rotation rows survive when withRotation is false or the no-turn flag is set.
void SceneActor::pullEngineMatrix(bool withRotation) {
    if (!hasEngineBody(actionController)) return;
    Varn::Kiva::Engine::Math::Matrix44 engine;
    getEngineMatrix(engine);
    Varn::Kiva::Engine::Math::Matrix44 m;
    getPendingMatrix(&m);
    const bool turn = withRotation && !testFlagBit(kFlagNoTurn);
    if (turn)
        for (int r = 0; r < 3; ++r) m[r] = engine[r];
    m[3] = Varn::Kiva::Engine::Math::Vector(engine[3].x, engine[3].y, engine[3].z, 1.0f);
    setMatrix(m, 0, 1);
}

void SceneActor::applyModelMatrix() {
    const Scene* scene = Scene::getInstance();
    applyModelMatrixStep((scene ? static_cast<float>(scene->frameMsScaled()) : 0.0f) * timeStep);
}

void SceneActor::applyModelMatrixStep(float stepMs) {
    ++modelMatrixRuns;
    // The request is used up here: a second call without a new bit 25 changes nothing but the run
    // counter.
    if (!(requestFlags & bit(25))) return;
    requestFlags &= ~bit(25);
    stateFlags &= ~bit(22);
    SceneActorActionController* c = actionController;
    Varn::Kiva::Engine::Math::Matrix44 m = SceneActorActionController::identity();
    if (c) c->getMatrix(m);
    bool moved = false;
    bool rotated = false;
    if (modelFlags & bit(11)) {
        // The ballistic step: the fall speed is held at 0.5 a step.
        const float t = 0.032f * stepMs;
        // Velocity changes before position, so this step already falls at the new speed. For 16
        // ms, t is 0.512: a velocity of 0 becomes -0.00512 and the height drops by about 0.0026.
        ballisticVelocity.y -= 0.01f * t;
        if (ballisticVelocity.y < -0.5f) ballisticVelocity.y = -0.5f;
        m[3].x += ballisticVelocity.x * t;
        m[3].y += ballisticVelocity.y * t;
        m[3].z += ballisticVelocity.z * t;
        m[3].w = 1.0f;
        moved = true;
    } else if (transformStateWord & kChangeRequestMove) {
        if (const SceneObjectMoveControl* move = detail::moveControlOf(*this)) {
            const SceneActorActionPlayer* main = c ? c->mainPart : nullptr;
            const bool snap = main && (main->behaviourFlags() & bit(7)) && !(main->stateFlags() & bit(8));
            move->writeTranslation(*this, m[3], snap);
        }
        moved = true;
    }
    if (!rotationOverrideLock()) {
        const SceneActorActionPlayer* main = c ? c->mainPart : nullptr;
        // With behaviour bit 9 clear the stored matrix is always followed; with it set, only while
        // the part's state bit 8 is also set.
        const bool followStored =
            main && (!(main->behaviourFlags() & bit(9)) || (main->stateFlags() & bit(8)));
        // The first source that applies wins. Bit 5 takes the whole stored matrix and so also
        // replaces the place computed above; bit 9 takes only its rotation rows. If bit 5 is set
        // but may not be followed, the bit 9 branch is passed over too and only the object's own
        // facing remains.
        if ((transformStateWord & bit(5)) && followStored) {
            m = storedMatrix;
            rotated = true;
        } else if (!(transformStateWord & bit(5)) && (transformStateWord & bit(9))) {
            for (int r = 0; r < 3; ++r) m[r] = storedMatrix[r];
            rotated = true;
        } else if (objectFlagWord3Bit6) {
            const Varn::Kiva::Engine::Math::Matrix44 pending = objectPendingMatrix();
            for (int r = 0; r < 3; ++r) m[r] = pending[r];
            rotated = true;
        }
    }
    m.clearLastColumn();
    if (c && rotated) {
        c->setMatrix(m, 0);
    } else if (c && moved) {
        // A pure move reads the matrix again and replaces only its translation row, leaving the
        // parts' rotation as it is.
        Varn::Kiva::Engine::Math::Matrix44 current;
        c->getMatrix(current);
        current[3] = m[3];
        c->setMatrix(current, 0);
    }
    if (objectFlagWord2 & bit(4)) updateMoveSpeed();
}

void SceneActor::refreshParts() {
    // Cleared even for an actor without a controller, hence before the check.
    objectFlagWord2 &= ~bit(1);
    if (!actionController) return;
    for (std::int32_t i = 0; i < actionController->activeCount(); ++i)
        actionController->activePart(i)->setStateFlag(10, false);
}

void SceneActor::onActionStart(SceneActorActionController*) {
    fireTriggerEvent(23, SceneValue16{}, SceneValue16{});
    refreshParts();
}

void SceneActor::onActionEnd(SceneActorActionController*) {
    if (!fsmContext) return;
    // The mark goes straight on the context, while the event itself is posted as a command.
    // sendEvent sets its motion-end flag for the same number, 0x10000.
    fsmContext->markMotionEnd();
    api::PostCommand145(handle(), 0x10000, 0);
}

void SceneActor::onActionLoop(SceneActorActionController*, std::int32_t count) {
    if (!fsmContext || fsmContext->isGimmick()) return;
    fsmContext->markLooped();
    api::PostCommand145(handle(), 0x10003, count);
}

void SceneActor::setGroundHitPoint(const Varn::Kiva::Engine::Math::Vector& point) {
    // Bit 29 says whether auxVector3 holds a hit point. Clearing drops only the bit and leaves the
    // old vector, so test the bit before reading it.
    objectFlagWord1 |= bit(29);
    auxVector3 = point;
}

void SceneActor::clearGroundHitPoint() {
    objectFlagWord1 &= ~bit(29);
}

// The proxy's own switch belongs to the engine actor binding; what the actor keeps of the
// hand-over is the main part's physics drive and proxy switch. The drive follows the proxy
// only for an actor that hands its proxy over (flag word 1 bits 7 and 26, not 15).
bool SceneActor::proxyDrivesPhysics() const {
    return !(objectFlagWord1 & bit(15)) && (objectFlagWord1 & bit(7)) && (objectFlagWord1 & bit(26));
}

void SceneActor::suspendProxy() {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (proxyDrivesPhysics()) c->setMainPhysicsDriven(false);
    c->setMainProxySwitch6(true);
}

void SceneActor::resumeProxy(bool /*probeGround*/) {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (proxyDrivesPhysics()) c->setMainPhysicsDriven(true);
    c->setMainProxySwitch6(false);
}

// Turns the physics drive back on like resumeProxy, but leaves switch 6 as it was.
void SceneActor::releaseProxy() {
    SceneActorActionController* c = actionController;
    if (!c) return;
    if (proxyDrivesPhysics()) c->setMainPhysicsDriven(true);
}

// runFrame calls this with the actor locked and uses the result to choose between dropping its
// requests and updating the role.
std::int32_t SceneActor::syncDatabaseState() {
    std::int32_t state = 0;
    const SceneActorDatabaseHooks& hooks = sceneActorDatabaseHooks();
    // A hook that reports failure counts as state 0, the same as having no hook.
    if (hooks.charaState && !hooks.charaState(charaSpecId, &state)) state = 0;
    // A state outside 0 to 4 is returned with all flags untouched, and runFrame then leaves the
    // role alone.
    if (state < 0 || state > 4) return state;
    // States 1, 2 and 3 each own one bit, and 0 and 4 clear all three. Going from 2 to 3 clears
    // bit 30 and sets bit 0 of the second word.
    objectFlagWord1 = state == 1 ? objectFlagWord1 | bit(31) : objectFlagWord1 & ~bit(31);
    objectFlagWord1 = state == 2 ? objectFlagWord1 | bit(30) : objectFlagWord1 & ~bit(30);
    objectFlagWord2 = state == 3 ? objectFlagWord2 | bit(0) : objectFlagWord2 & ~bit(0);
    if (state == 2) {
        // Bit 31 is only set here, so unlike the three bits above it stays on when the state moves
        // away from 2.
        objectFlagWord2 |= bit(31);
        objectFlagWord2 &= ~bit(27);
    }
    return state;
}

}  // namespace vireo::scene
