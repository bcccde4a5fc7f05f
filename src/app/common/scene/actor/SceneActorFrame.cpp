// The scene actor's frame: the seat on its carrier, the parts' step, the matrix fed back,
// timed values, hover, the speed factor and the actor speed, and idle weapon parts.
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/actor/SceneActorFsm.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObjectHandle.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstdlib>

namespace vireo::scene {

namespace {

constexpr std::uint32_t bit(int n) {
    return 1u << n;
}

bool objectBit(const SceneActor& a, int n) {
    return n < 32 ? (a.objectFlagWord1 & bit(n)) != 0 : (a.objectFlagWord2 & bit(n - 32)) != 0;
}

// A placement reset: the object's own flag, set by a resetting matrix write and cleared by its
// next sync, so the model is handed the object's matrix once and then moves on its own.
bool placementReset(const SceneActor& a) {
    return a.testFlagBit(SceneObject::kFlagBitPlacementReset) || objectBit(a, 21);
}

void clearObjectBit(SceneActor& a, int n) {
    a.setObjectBit(n, false);
}

// The timed values keep their bits in the second flag word, where the request operations
// set them: the timed id 17 (18 its one-frame delay), value A 2 (3), value B 4.
constexpr std::uint32_t kTimedId = bit(17), kTimedIdDelay = bit(18);
constexpr std::uint32_t kTimedA = bit(2), kTimedADelay = bit(3), kTimedB = bit(4);

std::int64_t sceneClock() {
    const Scene* scene = Scene::getInstance();
    return scene ? scene->totalMsScaled() : 0;
}

}  // namespace

void SceneActor::updateActorFrame() {
    const Scene* scene = Scene::getInstance();
    const float sceneSeconds = scene ? static_cast<float>(scene->frameMsScaled()) / 1000.0f : 0.0f;
    runFrame(sceneSeconds * timeStep, sceneSeconds);
}

void SceneActor::runFrame(float actorSeconds, float sceneSeconds) {
    ++frameUpdateRuns;
    SceneActorActionController* c = actionController;
    const bool reduced = (actorFlags & bit(4)) != 0;
    if (!reduced) lipSyncDispatcher.dispatch();
    clearObjectBit(*this, 22);
    // The seat on the carrier, renewed every frame.
    if (ridingTarget != -1 && c && c->mainPart) {
        SceneActor* carrier = SceneObjectHandle::resolve(ridingTarget)->asActor();
        SceneActorActionPlayer* seat =
            carrier && carrier->actionController ? carrier->actionController->mainPart : nullptr;
        if (seat && seat != c->mainPart) {
            c->mainPart->constrainTo(seat, "pc", false);
            c->mainPart->setConstraintOffset(
                Varn::Kiva::Engine::Math::Vector(0.0f, carryMode == 'z' ? 20.0f : 0.0f, 0.0f, 1.0f));
        }
    }
    std::int32_t databaseState = -1;
    if (!reduced) {
        lock();
        databaseState = syncDatabaseState();
        unlock();
    }
    if (updateDisableMask != 0 && !placementReset(*this) && !objectBit(*this, 22)) return;
    const Scene* scene = Scene::getInstance();
    const float speedValue = scene ? scene->getTimeScale() : 1.0f;
    // Timed values: a set one-frame delay bit holds the expiry back one frame.
    if (objectFlagWord2 & kTimedId) {
        if (objectFlagWord2 & kTimedIdDelay)
            objectFlagWord2 &= ~kTimedIdDelay;
        else if (sceneClock() - timedId.time >= timedId.id)
            clearTimedId();
    }
    if (objectFlagWord2 & kTimedA) {
        if (objectFlagWord2 & kTimedADelay)
            objectFlagWord2 &= ~kTimedADelay;
        else if (sceneClock() - timedValueA.time >= timedValueA.id)
            clearTimedValueA();
    }
    const auto actorMs = static_cast<std::uint32_t>(actorSeconds > 0.0f ? actorSeconds * 1000.0f : 0.0f);
    const auto sceneMs = static_cast<std::uint32_t>(sceneSeconds > 0.0f ? sceneSeconds * 1000.0f : 0.0f);
    // The state machine counts the actor's milliseconds before the parts step.
    if (c) advanceActions(actorMs, sceneMs);

    lock();
    // The model follows the object's own next transform, whoever wrote it.
    const Varn::Kiva::Engine::Math::Matrix44 pending = objectPendingMatrix();
    Varn::Kiva::Engine::Math::Matrix44 m = pending;
    if (c) {
        if (objectBit(*this, 37)) {
            Varn::Kiva::Engine::Math::Matrix44 global;
            getGlobalMatrix(&global);
            c->setMatrix(global, 0);
        } else if (placementReset(*this)) {
            c->setMatrix(pending, 1);
        }
        if (!c->getMatrix(m)) m = pending;
    }
    Varn::Kiva::Engine::Math::Vector d(m[3].x - offsetMatrix[3].x, 0.0f, m[3].z - offsetMatrix[3].z, 0.0f);
    const float length2 = d.x * d.x + d.z * d.z;
    if (length2 > 0.0f) {
        const float inv = 1.0f / std::sqrt(length2);
        offsetVector = Varn::Kiva::Engine::Math::Vector(d.x * inv, 0.0f, d.z * inv, 0.0f);
    }
    offsetMatrix = m;

    if (reduced) {
        if (c) c->setPartsActorSpeed(speedValue);
        // A main part in collision mode B moves the object with it.
        if (c && !placementReset(*this) && !objectBit(*this, 37) && c->mainPart &&
            (c->mainPart->behaviourFlags() & bit(2)))
            setMatrix(m, 0, 1);
        unlock();
        return;
    }
    if (databaseState == 2)
        requestFlags &= ~(bit(26) | bit(27));
    else if (databaseState >= 0 && databaseState <= 4)
        updateRole();
    if ((requestFlags & bit(26)) && !(requestFlags & bit(27))) {
        const std::int32_t value = static_cast<std::int32_t>(requestFlags << 2) >> 30;  // bits 28-29, signed
        requestFlags &= ~(bit(26) | bit(27));
        api::SetObjectLocked(handle(), 1);
        api::PostCommand145(handle(), 0x90008, value);
    }
    // Hover: current, target, maximum and minimum height.
    float& current = tuning[0];
    float& target = tuning[1];
    if (modelFlags & bit(12)) {
        if ((modelFlags & bit(11)) || objectBit(*this, 30)) {
            if (!objectBit(*this, 32)) {
                hoverOffset = 0.0f;
                if (c) c->setMainEngineModelVector(Varn::Kiva::Engine::Math::Vector(0.0f, 0.0f, 0.0f, 0.0f));
            }
        } else if (!objectBit(*this, 32)) {
            if (modelFlags & bit(10)) {
                if (static_cast<std::int32_t>(Varn::Kiva::Engine::Common::RandomUint32() % 60) == 0)
                    target = current +
                             static_cast<float>(
                                 static_cast<std::int32_t>(Varn::Kiva::Engine::Common::RandomUint32() % 60)) *
                                 0.01f -
                             0.3f;
                if (target > tuning[2]) target = tuning[2];
                if (target < tuning[3]) target = tuning[3];
                float step = (target - current) * 0.2f;
                const float limit = actorSeconds * 0.2f;
                if (step > limit) step = limit;
                if (step < -limit) step = -limit;
                current += step;
            } else {
                current = target;
            }
            hoverOffset = current;
            if (c) c->setMainEngineModelVector(Varn::Kiva::Engine::Math::Vector(0.0f, current, 0.0f, 0.0f));
        }
    }
    // The falling marker: 1 while the move control's vertical velocity points down. Told with
    // the actor lock released, as the state machine's event runs its script.
    const SceneObjectMoveControl* move = fsmContext ? detail::moveControlOf(*this) : nullptr;
    const std::int32_t falling = move && move->getFallVelocity().y < 0.0f ? 1 : 0;
    unlock();
    if (fsmContext && fsmContext->current().marker != falling) {
        fsmContext->setMarker(falling);
        if (objectBit(*this, 26)) api::PostCommand145(handle(), 0x10401, 0);
    }
    runClimbChecks();
    ledgeGrabTimer = ledgeGrabTimer - actorSeconds > 0.0f ? ledgeGrabTimer - actorSeconds : 0.0f;
    ladderRetryTimer = ladderRetryTimer - actorSeconds > 0.0f ? ladderRetryTimer - actorSeconds : 0.0f;
    slideKind = 0;
    untouchableHit = false;
    pathNodeAttributes = 0;
    lock();
    if (speedFactor != speedFactorTarget) {
        speedFactor += speedFactorRate * sceneSeconds;
        const bool reached =
            speedFactorRate > 0.0f ? speedFactor >= speedFactorTarget : speedFactor <= speedFactorTarget;
        if (reached) {
            speedFactor = speedFactorTarget;
            speedFactorRate = 0.0f;
        }
    }
    float s = 0.0f;
    if (stateFlags & bit(23)) {
        s = speedScale * speedFactor;
    } else if (objectFlagWord2 & kTimedId) {
        s = 0.0f;  // held
    } else {
        s = speedFactor * speedValue * speedScale;
        if (objectFlagWord2 & kTimedA) s *= timedValueA.value;
        // Bit 4 also marks a walk/run speed ramp (setMoveKind): without a value set it would
        // scale the actor's speed by an unset 0 and freeze every action it plays.
        if ((objectFlagWord2 & kTimedB) && timedValueB.set) s *= timedValueB.value;
    }
    // Moving states walk or run at the stance's scale.
    const std::int32_t state = getRootState();
    if (state >= 1 && state <= 3) {
        const std::int32_t moveKind = getFsmMoveKind();
        if (moveKind == 1)
            s *= walkSpeedScale;
        else if (moveKind >= 2 && moveKind <= 4)
            s *= runSpeedScale;
    }
    if (c) {
        c->setPartsActorSpeed(s);
        // Weapon parts idle with the body: the main model's idle query comes with the engine
        // actor binding; without a main engine actor the body is never idle.
        if (mainModelIdle && c->mainPart && c->mainPart->getEngineActor()) {
            ActionRequest request;
            request.flags = bit(7);
            const FixedName idle = FixedName::fromText(movementMode == 1 ? "idle1" : "z_idle1");
            for (std::int32_t i = 1; i <= 4; ++i) {
                SceneActorActionPlayer* part = c->getPart(i);
                if (part && !part->hasPlainAction()) part->requestActionAtCutIn(idle, -1, request, nullptr);
            }
        }
    }
    unlock();
}

void SceneActor::updateRole() {
    if (objectFlagWord1 & bit(27)) {
        setRole(5);
        return;
    }
    const FieldCharaTypeSource source = fieldCharaTypeSource();
    if (!source) {
        static bool absent = false;
        if (!absent) {
            absent = true;
            debugPrintf("[SceneActor] updateRole: the field's character table is absent\n");
        }
        return;
    }
    bool special = false;
    const std::int32_t type = charaAuxId >= 0 ? source(charaAuxId, &special) : 0;
    switch (type) {
        case 1: {
            setRole(1);
            setRoleCode(-1);
            // The player's main part collides as the player's group.
            SceneActorActionPlayer* main = actionController ? actionController->mainPart : nullptr;
            if ((objectFlagWord1 & bit(2)) && main && main->collisionGroup() != 6) {
                main->setCollisionGroup(6);
                main->markCollisionDirty();
            }
            break;
        }
        case 2:
            setRole(4);
            setRoleCode(-2);
            break;
        case 4:
            setRole(special ? 3 : 2);
            break;
        default: {
            setRole(2);
            setRoleCode(-3);
            // In a battle its player's character is the player (-1 without a battle).
            if (charaSpecId >= 0 && charaSpecId == api::getBattlePlayerHandle()) setRole(1);
            break;
        }
    }
}


}  // namespace vireo::scene
