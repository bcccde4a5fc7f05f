// The scene, registry, element, service and clip commands: their rows of the handler table.
// Rows whose operation lives in a layer that has not landed answer "absent" with one log
// line and change nothing.
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/core/SceneCommandHandlers.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>
#include <app/common/scene/object/SceneElement.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <app/common/scene/core/SceneSingletons.h>
#include <app/common/scene/layout/VireoLayoutInstanceObject.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace vireo::scene {

using namespace detail;

namespace {

std::atomic<std::uint32_t> gGlobalStateMask{0};
std::atomic<SceneClipApplier> gPhysicsOnOffApplier{nullptr};
std::atomic<SceneClipApplier> gFacialEmoteApplier{nullptr};
std::atomic<const char* (*)(void*, std::size_t*)> gCameraClipFactoryName{nullptr};
std::atomic<SceneCameraClipApplier> gCameraClipApplier{nullptr};
std::atomic<SceneCameraClipApplier> gLocalCameraClipApplier{nullptr};
std::atomic<void (*)(void*)> gCameraClipDataDeleter{nullptr};

// The scene's flag words: one 32-bit word.
constexpr std::int32_t kSceneFlagBits = 32;

void releaseCallback(Scene& scene, SceneCommand& r) {
    const std::int32_t handle = r.arg(0);
    // With the flag the callback goes; without it every object holding it lets go first.
    if (r.arg(1) != 0)
        scene.requestCallbackRemove(handle);
    else
        scene.detachCallbackObjects(handle, true);
}

void unregisterControlGroup(Scene& scene, SceneCommand& r) {
    // Waits in 1 ms steps, the control lock released, while the entry runs.
    scene.removeControlFromGroup(r.arg(0), r.arg(1), 0);
}

void detachControl(Scene& scene, SceneCommand& r) {
    const std::int32_t control = r.arg(0);
    scene.detachObjectControl(scene.getControlOwner(control), control);
}

void deleteControl(Scene& scene, SceneCommand& r) {
    scene.removeControlSlot(r.arg(0));
}

void notifyControl(Scene& scene, SceneCommand& r) {
    scene.lock(Scene::kControlLock);
    SceneObjectControlBase* record = scene.findControlSlot(r.arg(0));
    if (record && record->control) record->control->notify(r.arg(1), r.slots[2], r.slots[3]);
    scene.unlock(Scene::kControlLock);
}

void setGlobalMask(Scene&, SceneCommand& r) {
    gGlobalStateMask.store(static_cast<std::uint32_t>(r.arg(0)));
}

void setAllActorsEnableBit(Scene& scene, SceneCommand& r) {
    const std::int32_t bit = r.arg(1);
    if (bit < 0 || bit > 31) return reportCommandRange(r.id, "bit", bit);
    const bool set = r.arg(0) != 1;
    SceneObjectTypeIterator it;
    it.begin(scene, kSceneObjectActor);
    while (SceneObject* object = it.next()) {
        SceneActor* actor = object->asActor();
        actor->setDisableBit(bit, !set);
        actor->setUpdateStopBit(bit, set);
    }
}

// 204: the first two actors of the update list other than the player that are farther from
// it than slot 2 go to the markers named by slots 0 and 1: the move stops and the matrix is
// the marker's. A missing marker leaves its follower where it is.
void gatherFollowers(Scene& scene, SceneCommand& r) {
    if (scene.isPaused()) {
        r.flags |= SceneCommand::kFlagRetry;
        return;
    }
    SceneObject* player = scene.findObject(-2);
    if (!player) return;
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (!sheet) return logAbsentOnce("the data sheet's layout markers (scene command 204)");
    const float distance = r.slots[2].asFloat();
    const Varn::Kiva::Engine::Math::Vector centre = player->getWorldPosition();
    std::int32_t follower = 0;
    SceneObjectTypeIterator it;
    it.begin(scene, kSceneObjectActor);
    while (SceneObject* o = it.next()) {
        if (follower == 2) break;
        if (o == player) continue;
        const Varn::Kiva::Engine::Math::Vector at = o->getWorldPosition();
        const float dx = at.x - centre.x, dy = at.y - centre.y, dz = at.z - centre.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= distance) continue;
        Layout::VireoLayoutInstanceObject* marker =
            sheet->findPositionMarker(NameText(r.slots[follower++]).text);
        if (!marker) continue;
        o->lock();
        if (SceneObjectMoveControl* m = moveControlOf(*o)) {
            m->bindOwner(o->handle());
            m->stopMoving();
        }
        o->unlock();
        o->setMatrix(marker->worldMatrix, 1, 1);
        logAbsentOnce("the action controller's blend reset (scene command 204)");
    }
}

void setSceneFlagBit(Scene& scene, SceneCommand& r) {
    const std::int32_t bit = r.arg(0);
    if (bit < 0 || bit >= kSceneFlagBits) return reportCommandRange(r.id, "scene flag bit", bit);
    scene.setFlag(bit, r.arg(1));
}

void setSceneFlag7(Scene& scene, SceneCommand& r) {
    scene.setFlag(7, r.arg(0) != 0 ? 1 : 0);
}

// 229 and 230 reach empty hooks of the scene.
void sceneNameHook(Scene&, SceneCommand& r) {
    (void)r.slots[0].asName();
}
void emptyHook(Scene&, SceneCommand&) {}

// The layers a row waits for, named once in the log.
template <const char* What>
void absent(Scene&, SceneCommand&) {
    logAbsentOnce(What);
}
constexpr char kLayoutEffects[] = "the layout engine's effect state";

// 183 and 193: the clip applies a parameter built from the scheduler; either slot empty
// does nothing.
void applyClip(Scene&, SceneCommand& r) {
    void* clip = r.slots[0].asPointer();
    void* scheduler = r.slots[1].asPointer();
    if (!clip || !scheduler) return;
    const SceneClipApplier apply = (r.id == 183 ? gPhysicsOnOffApplier : gFacialEmoteApplier).load();
    if (!apply)
        return logAbsentOnce(r.id == 183 ? "the physics on/off clip's apply (no applier is installed)"
                                         : "the facial-emote clip's apply (no applier is installed)");
    Varn::Kiva::Engine::Cut::Scheduler::ClipParameter parameter(
        static_cast<Varn::Kiva::Engine::Cut::Scheduler::Scheduler*>(scheduler));
    apply(clip, parameter);
}

// Whether a factory name of that length is the whole of the text (a shorter length is no
// match: "Camera" is not "CameraClip").
bool factoryNameIs(const char* name, std::size_t length, const char* text) {
    return name && length == std::strlen(text) && std::memcmp(name, text, length) == 0;
}

// 199: with owner, clip data and owned data present, the owner's clip of factory
// "CameraClip" or "LocalCameraClip" applies a parameter built from the clip data, with the
// owned data; any other factory applies nothing. The owned data goes in every case.
void applyCameraClip(Scene&, SceneCommand& r) {
    void* owner = r.slots[0].asPointer();
    void* scheduler = r.slots[1].asPointer();
    void* data = r.slots[2].asPointer();
    if (owner && scheduler && data) {
        const auto factoryName = gCameraClipFactoryName.load();
        std::size_t length = 0;
        const char* name = factoryName ? factoryName(owner, &length) : nullptr;
        const bool camera = factoryNameIs(name, length, "CameraClip");
        const bool local = !camera && factoryNameIs(name, length, "LocalCameraClip");
        const SceneCameraClipApplier apply =
            camera ? gCameraClipApplier.load() : local ? gLocalCameraClipApplier.load() : nullptr;
        if (!factoryName || ((camera || local) && !apply))
            logAbsentOnce("the camera clips' apply with data (no hook is installed)");
        if (apply) {
            Varn::Kiva::Engine::Cut::Scheduler::ClipParameter parameter(
                static_cast<Varn::Kiva::Engine::Cut::Scheduler::Scheduler*>(scheduler));
            apply(owner, parameter, data);
        }
    }
    if (!data) return;
    if (const auto deleteData = gCameraClipDataDeleter.load())
        deleteData(data);
    else
        logAbsentOnce("the camera clip data's deleter (scene command 199 keeps the data)");
}

// Element commands: slot 0 names the element; another kind makes the command do nothing.
template <class T, std::int32_t Type>
T* elementOf(Scene& scene, std::int32_t handle) {
    SceneElement* element = scene.findElement(handle);
    return element && element->type() == Type ? static_cast<T*>(element) : nullptr;
}

// 154: slot 2 holds the effect's joint, parameter, options and play mode in that order (the
// scene API posts the three values and -1, no play mode).
void playElementEffect(Scene& scene, SceneCommand& r) {
    if (auto* e = elementOf<SceneElementEffect, kSceneElementEffect>(scene, r.arg(0)))
        e->play(r.slots[1].asName(), static_cast<std::int32_t>(r.slots[2].words[0]),
                static_cast<std::int32_t>(r.slots[2].words[1]), r.slots[2].words[2],
                static_cast<std::int32_t>(r.slots[2].words[3]));
}

// 155: the sound's joint (slot 2) and options (slot 3).
void playElementSound(Scene& scene, SceneCommand& r) {
    if (auto* s = elementOf<SceneElementSound, kSceneElementSound>(scene, r.arg(0)))
        s->play(r.slots[1].asName(), r.arg(2), static_cast<std::uint32_t>(r.arg(3)), 0);
}

void setConstraint(Scene& scene, SceneCommand& r) {
    if (auto* c = elementOf<SceneElementConstraint, kSceneElementConstraint>(scene, r.arg(0)))
        c->setup(r.arg(2), r.arg(1), r.arg(3));  // target, mode, joint
}

void setModels(Scene& scene, SceneCommand& r) {
    auto* a = elementOf<SceneElementActor, kSceneElementActor>(scene, r.arg(0));
    if (!a) return;
    a->modelNames[0] = r.slots[1].asName();
    if (r.id == 157) {
        a->modelNames[1] = r.slots[2].asName();
        a->modelNames[2] = r.slots[3].asName();
    }
}

void setElementActorsVisible(Scene& scene, SceneCommand& r) {
    scene.setElementActorsVisible(r.arg(0) != 0);
}

void matrixElementCommand(Scene& scene, SceneCommand& r) {
    Varn::Kiva::Engine::Math::Matrix44 m;
    std::int32_t handle = -1;
    r.readMatrix(&m, &handle);
    auto* c = elementOf<SceneElementConstraint, kSceneElementConstraint>(scene, handle);
    if (!c) return;
    (r.id == 161 ? c->innerOffset : c->outerOffset) = m;
}

// Camera commands give their blends in frames of the game's nominal 30 a second; the scene's
// blends run in milliseconds.
std::int32_t blendFramesToMs(std::int32_t frames) {
    if (frames <= 0) return 0;
    return frames > 0x7FFFFFFF / 100 ? 0x7FFFFFFF : frames * 100 / 3;
}

void setCameraImmediateCommand(Scene& scene, SceneCommand& r) {
    scene.setCameraImmediate(r.arg(0), blendFramesToMs(r.arg(1)));
}

void setCameraCommand(Scene& scene, SceneCommand& r) {
    scene.setCamera(r.arg(0), blendFramesToMs(r.arg(1)));
}

void pushAndSetCameraCommand(Scene& scene, SceneCommand& r) {
    scene.pushAndSetCamera(r.arg(0), blendFramesToMs(r.arg(1)), nullptr);
}

void popCameraCommand(Scene& scene, SceneCommand& r) {
    scene.popCamera(blendFramesToMs(r.arg(1)), nullptr);
}

void setDriverCameraDebugCommand(Scene& scene, SceneCommand& r) {
    scene.setDriverCameraDebug(r.arg(0) != 0);
}

// Mask -1 asks for the sway reset; otherwise a non-zero flag clears the mask's bits of the
// sway-off word and 0 sets them.
void setCameraSwayOffCommand(Scene& scene, SceneCommand& r) {
    const std::int32_t mask = r.arg(1);
    if (mask == -1) return scene.requestSwayReset();
    const std::int32_t off = scene.swayOff();
    scene.setSwayOff(r.arg(0) != 0 ? (off & ~mask) : (off | mask));
}

void setCameraVectorCommand(Scene& scene, SceneCommand& r) {
    scene.setCameraBlockVector(
        Varn::Kiva::Engine::Math::Vector(r.slots[0].asFloat(), r.slots[1].asFloat(), r.slots[2].asFloat(), 1.0f));
}

void setCameraWordCommand(Scene& scene, SceneCommand& r) {
    scene.setCameraBlockWord(r.arg(0));
}

void setDebugCameraSpeedCommand(Scene& scene, SceneCommand& r) {
    scene.setDebugCameraSpeed(r.slots[0].asFloat());
}

// The probe capsules are resident bodies 1 and 2; before the resident set-up made them the
// rows do nothing.
void clearProbeCapsuleCommand(Scene& scene, SceneCommand&) {
    if (auto* body = scene.residentBody(1)) {
        body->SetUserData(nullptr);
        body->SetActive(false);
    }
}

void setProbeCapsuleActiveCommand(Scene& scene, SceneCommand& r) {
    if (auto* body = scene.residentBody(2)) body->SetActive(r.arg(0) != 0);
}

// 189 (name, flag): a wind object of the map on or off.
void switchWindObjectCommand(Scene&, SceneCommand& r) {
    const FixedName name = r.slots[0].asName();
    if (r.arg(1) != 0)
        WindCoordinator::ensureInstance()->switchOn(name.c_str());
    else
        WindCoordinator::ensureInstance()->switchOff(name.c_str());
}

// 190 (flag): 0 empties the map's wind; 1 reloads it from the data sheet's layout.
void reloadWindCommand(Scene&, SceneCommand& r) {
    WindCoordinator* wind = WindCoordinator::ensureInstance();
    if (r.arg(0) == 0) {
        wind->switchOffAll();
        wind->clearObjects();
        return;
    }
    if (SceneDataSheet* sheet = getCurrentDataSheet()) sheet->collectWindVolumes(wind);
    else logAbsentOnce("the data sheet (scene command 190): the wind objects stay as they are");
    wind->buildTree();
}

void resetWindStateCommand(Scene&, SceneCommand&) {
    WindCoordinator::ensureInstance()->setStateWord(WindCoordinator::kStateReset);
}

// Opens (non-zero) or closes an edge of the shared path data, for all three slots. Without
// the data sheet or its first path search there are no edges; an unknown edge changes nothing.
void setPathNodeStateCommand(Scene&, SceneCommand& r) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    SceneIndexPathSearch* search = sheet != nullptr ? sheet->getPathSearch(0) : nullptr;
    if (search == nullptr) return logAbsentOnce("the data sheet's path search (scene command 208)");
    search->setEdgeEnabled(std::uint32_t(r.arg(0)), r.arg(1) != 0);
}

// 254 and 255 go to the current data sheet, which acts only while a map is loaded.
void setInstanceTouchPlanCommand(Scene&, SceneCommand& r) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr) return logAbsentOnce("the data sheet's touch plans (scene command 254)");
    sheet->setInstanceTouchPlan(NameText(r.slots[0]).text, r.arg(1) != 0);
}

void notifyLayoutEventCommand(Scene&, SceneCommand& r) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr) return logAbsentOnce("the data sheet's layout events (scene command 255)");
    sheet->notifyLayoutEvent(NameText(r.slots[0]).text, r.slots[1].asPointer());
}

// 256: the data sheet's effect actor of that name (the float is for the new effect actor,
// which the data sheet does not make yet).
void createVfxActorCommand(Scene&, SceneCommand& r) {
    SceneDataSheet::createVfxActor(r.slots[0].asName());
}

// 207: the actor that carries the named layout instance as its layout A stops its layout
// motion and lets the instance go; an instance nobody carries, or carried by no actor,
// changes nothing.
void stopLayoutActorMotionCommand(Scene& scene, SceneCommand& r) {
    SceneDataSheet* sheet = getCurrentDataSheet();
    if (sheet == nullptr) return logAbsentOnce("the data sheet's layout instances (scene command 207)");
    const FixedName name = r.slots[0].asName();
    Layout::VireoLayoutInstanceObject* instance = sheet->findLayoutInstance(NameText(r.slots[0]).text);
    SceneActor* actor = instance != nullptr ? scene.findActor(instance->ownerHandle) : nullptr;
    // The layout motion is the one of the actor's layout A: an instance it carries as B
    // leaves A (another instance) alone.
    if (actor == nullptr || actor->carriedLayoutA.instance != instance) return;
    actor->runCarriedLayoutCommand(name, -1, 1);
    actor->runCarriedLayoutCommand(name, -1, 0);
}

void planPlayerJumpCommand(Scene& scene, SceneCommand&) {
    scene.planPlayerJump();
}

void planThrowCommand(Scene& scene, SceneCommand& r) {
    scene.planThrow(r.slots[0].asVector(), r.slots[1].asVector());
}

void launchThrowCommand(Scene& scene, SceneCommand&) {
    scene.launchThrow();
}

void stopThrowCommand(Scene& scene, SceneCommand&) {
    scene.stopThrow();
}

}  // namespace

std::uint32_t globalStateMask() {
    return gGlobalStateMask.load();
}

namespace detail {

void reportCommandRange(std::int32_t command, const char* what, std::int32_t value) {
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleScene, "[Scene] scene command %d: %s %d is out of range",
                     command, what, value);
}

// 163: the engine actor (slot 0's pointer) is detached from any parent and destroyed by its
// container; the poster has let it go.
static void releaseKivaActor(Scene&, SceneCommand& r) {
    auto* actor = static_cast<Varn::Kiva::Engine::Fw::SceneObject::Actor*>(r.slots[0].asPointer());
    if (!actor) return;
    debugPrintf("[SCOM_RELEASE_KIVA_ACTOR] = %s\n", actor->GetName());
    actor->DetachFromActor();
    if (Varn::Kiva::Engine::Fw::SceneObject::ActorContainer* container = actor->GetActorContainer())
        container->DestroyActor(actor);
    else
        delete actor;
}

void fillSceneCommandRows(SceneCommandHandlerTable& t) {
    SceneCommandHandler* h = t.handlers;
    h[14] = setCameraVectorCommand;
    h[15] = setCameraWordCommand;
    h[16] = setDebugCameraSpeedCommand;
    h[236] = clearProbeCapsuleCommand;
    h[244] = setProbeCapsuleActiveCommand;
    h[10] = setCameraImmediateCommand;
    h[11] = setCameraCommand;
    h[12] = pushAndSetCameraCommand;
    h[13] = popCameraCommand;
    h[17] = setDriverCameraDebugCommand;
    h[174] = setCameraSwayOffCommand;
    h[219] = planPlayerJumpCommand;
    h[220] = planThrowCommand;
    h[221] = launchThrowCommand;
    h[222] = stopThrowCommand;
    h[6] = releaseCallback;
    h[7] = unregisterControlGroup;
    h[8] = detachControl;
    h[9] = deleteControl;
    h[24] = notifyControl;
    h[135] = setGlobalMask;
    h[173] = setAllActorsEnableBit;
    h[204] = gatherFollowers;
    h[209] = setSceneFlagBit;
    h[211] = setSceneFlag7;
    h[229] = sceneNameHook;
    h[230] = emptyHook;
    // Services.
    h[189] = switchWindObjectCommand;
    h[190] = reloadWindCommand;
    h[228] = resetWindStateCommand;
    h[231] = absent<kLayoutEffects>;
    h[207] = stopLayoutActorMotionCommand;
    h[254] = setInstanceTouchPlanCommand;
    h[255] = notifyLayoutEventCommand;
    h[256] = createVfxActorCommand;
    h[208] = setPathNodeStateCommand;
    // Elements.
    h[154] = playElementEffect;
    h[155] = playElementSound;
    h[156] = setConstraint;
    h[157] = setModels;
    h[158] = setModels;
    h[159] = setElementActorsVisible;
    h[161] = matrixElementCommand;
    h[162] = matrixElementCommand;
    h[163] = releaseKivaActor;
    // Clips.
    h[183] = applyClip;
    h[193] = applyClip;
    h[199] = applyCameraClip;
}

}  // namespace detail

void setSceneClipAppliers(SceneClipApplier physicsOnOff, SceneClipApplier facialEmote) {
    gPhysicsOnOffApplier.store(physicsOnOff);
    gFacialEmoteApplier.store(facialEmote);
}

void setSceneCameraClipHooks(const SceneCameraClipHooks& hooks) {
    gCameraClipFactoryName.store(hooks.factoryName);
    gCameraClipApplier.store(hooks.applyCamera);
    gLocalCameraClipApplier.store(hooks.applyLocalCamera);
    gCameraClipDataDeleter.store(hooks.deleteData);
}

SceneCommandHandlerTable buildSceneCommandHandlerTable() {
    SceneCommandHandlerTable table;
    detail::fillSceneCommandRows(table);
    detail::fillObjectCommandRows(table);
    detail::fillActorCommandRows(table);
    return table;
}

}  // namespace vireo::scene
