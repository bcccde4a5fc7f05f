/*
 * Owns the global scene and drives it through the frame. Each task asks running() for the scene,
 * gets null when no time passes, and otherwise runs its own phases; tasks of the actor rows pass 0
 * as the second phase argument and those of the scene rows pass 1. The running mark is set at the
 * end of updateActor5 and cleared when the frame closes, in finishScene on a frame with ticks and
 * in updateScene on one without. Outside the scene itself, work goes through hooks that may be
 * null.
 */
#include <app/common/actor/ActorInterface.h>

#include <atomic>
#include <mutex>

#include <app/common/scene/action/ActorIkTargetList.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/himove/Parts/SceneObjectHiMovePartsMove.h>
#include <Kiva/Engine/Memory/Space.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/ThreadUtil.h>

namespace vireo::actor {

namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;

// Shared by all instances and null until a constructor finds a factory. It is written only under
// the scene lock, but the frame tasks read it without the lock, so the interface must not be
// destroyed while they run.
scene::Scene* gScene = nullptr;

struct SceneLock {
    ThreadUtil::MutexEx mutex;
    std::uint64_t owner = 0;
    std::int32_t count = 0;
};
// The mutex needs two setup calls before its first use; call_once makes them happen exactly once,
// even if two threads arrive together.
SceneLock& sceneLock() {
    static SceneLock lock;
    static std::once_flag created;
    std::call_once(created, [] {
        ThreadUtil::MutexEx::prepare(&lock.mutex);
        ThreadUtil::MutexEx::create(&lock.mutex);
    });
    return lock;
}

// The trace block of the move-to-point steering, made and freed with the interface.
void* gMoveToPosBlock = nullptr;

}  // namespace

// The count is tested with the mutex already held. Another thread brings it back to 0 before
// unlocking, so a count above 0 here means the same thread entered again.
void enterSceneLock() {
    SceneLock& lock = sceneLock();
    ThreadUtil::MutexEx::lock(&lock.mutex);
    if (lock.count > 0) plat::os::fatal("[Actor] the scene lock was entered twice (count %d)", lock.count);
    lock.owner = ThreadUtil::getCurrentThreadId();
    ++lock.count;
}

// Count and owner are reset before the unlock. Done afterwards, the next thread could enter, still
// see a count of 1 and stop the program.
void leaveSceneLock() {
    SceneLock& lock = sceneLock();
    if (lock.count != 1) plat::os::fatal("[Actor] the scene lock was left with count %d", lock.count);
    --lock.count;
    lock.owner = 0;
    ThreadUtil::MutexEx::unlock(&lock.mutex);
}

// An existing scene or trace block is kept, not replaced. Without an installed factory gScene
// stays null and the frame tasks do nothing with it.
ActorInterface::ActorInterface() {
    enterSceneLock();
    if (!gScene)
        if (scene::SceneFactory factory = scene::sceneFactory()) gScene = factory();
    leaveSceneLock();
    if (!gMoveToPosBlock) {
        gMoveToPosBlock = Mem::GetGlobalSpace()->Allocate(scene::kMoveToPosTraceBlockSize, "Vireo.MoveToPos");
        scene::setMoveToPosTraceBlock(gMoveToPosBlock);
    }
    scene::IkTargetEntryPool::createOnce();
}

// The steering loses its pointer before the block is freed, so it never holds a freed address. The
// scene is deleted under the same lock that guarded its creation.
ActorInterface::~ActorInterface() {
    scene::setMoveToPosTraceBlock(nullptr);
    Mem::FreeBlock(gMoveToPosBlock);
    gMoveToPosBlock = nullptr;
    enterSceneLock();
    delete gScene;
    gScene = nullptr;
    leaveSceneLock();
}

scene::Scene* ActorInterface::getScene() { return gScene; }

void* ActorInterface::getMoveToPosBlock() { return gMoveToPosBlock; }

bool ActorInterface::castWorldRay(const Varn::Kiva::Engine::Math::Vector&, const Varn::Kiva::Engine::Math::Vector&,
                                  bg::GfCollisionResultRaycast*, std::int32_t) {
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) debugPrintf("[ActorInterface] castWorldRay: no world collision yet, never a hit\n");
    return false;
}

// Only ever turns bits on: flags 0x3 add 0x2 and 0x4 to debugBits6, giving 0x6 from 0, while flags
// 0x1 change nothing.
void ActorInterface::applyApplicationFlags(std::uint32_t flags) {
    if (flags & 0x2) setDebugBits6(kDebugBits6Cinema | kDebugBits6Second, true);
}

// The common gate of the frame tasks: null ticks, zero or negative ticks and a missing scene all
// give null, so callers that got a scene may read *ticks without a further test.
scene::Scene* ActorInterface::running(const std::int32_t* ticks) const {
    return ticks && *ticks > 0 ? gScene : nullptr;
}

void ActorInterface::onInitialize() {
    if (gScene) gScene->initialize();
}

void ActorInterface::onDebugDraw() {
    if (!gScene) return;
    gScene->onDebugDraw();
}

void ActorInterface::onResidentReady() {
    if (gScene) gScene->lateInitialize();
}

void ActorInterface::onUpdate(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->updateActors(*ticks);
}

// The light set is refreshed before the gate, so a changed node reaches the renderer even on
// frames without ticks.
void ActorInterface::onInterval(std::int32_t* ticks) {
    refreshLightSet();
    if (scene::Scene* s = running(ticks)) {
        s->shadowAttachmentUpdate();
        s->copyRigidBodyMatrices();
    }
}

// On a frame without ticks finishScene does nothing, so this task closes the frame in its place,
// leaving out followerStep. Exactly one of the two therefore closes a frame in which both tasks
// run.
void ActorInterface::updateScene(std::int32_t* ticks) {
    if (!gScene) return;
    if (!ticks || *ticks <= 0) {
        // No frame ran: close it all the same.
        gScene->endOfFrameStep1();
        gScene->endOfFrameStep2();
        gScene->setRunning(false);
        return;
    }
    // Both hooks must be installed. The event goes out before the phase, so the phase already sees
    // its effects.
    if (hooks_.playerEventDue && hooks_.playerEvent && hooks_.playerEventDue(*gScene)) hooks_.playerEvent(25);
    gScene->runUpdatePhase(2, 1);
}

void ActorInterface::updateActorCle(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(0, 0);
}

// preStep comes before both phases, and the pause message is decided after it.
void ActorInterface::updateActor2(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) {
        s->preStep();
        if (s->firstStepAfterPause()) debugPrintf("[Scene] First Calc After Pause\n");
        s->runUpdatePhase(1, 0);
        s->runUpdatePhase(2, 0);
    }
}

void ActorInterface::updateActorOth(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(3, 0);
}

void ActorInterface::updateActor3(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) {
        s->runUpdatePhase(4, 0);
        s->runUpdatePhase(5, 0);
    }
}

void ActorInterface::updateActorHi(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(6, 0);
}

void ActorInterface::updateActorLow(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(7, 0);
}

// The frame time is passed on only after phase 8 has run, and postStep comes last.
void ActorInterface::updateActor4(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) {
        s->runUpdatePhase(8, 0);
        s->notifyFrameTime(*ticks);
        s->postStep();
    }
}

void ActorInterface::updateActorFix(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(9, 0);
}

// Marks the scene as running only after the transform steps; the mark lasts until the frame is
// closed.
void ActorInterface::updateActor5(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) {
        s->runUpdatePhase(10, 0);
        s->transformSteps();
        s->setRunning(true);
    }
}

void ActorInterface::updateSceneChr(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(3, 1);
}

void ActorInterface::updateScene2(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(5, 1);
}

void ActorInterface::updateSceneCle(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->runUpdatePhase(0, 1);
}

// The result is 0 whether or not a frame was closed, so it tells the caller nothing about that.
std::int32_t ActorInterface::finishScene(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) {
        s->endOfFrameStep1();
        s->endOfFrameStep2();
        s->followerStep();
        s->setRunning(false);
    }
    return 0;
}

void ActorInterface::updateScenePath(std::int32_t* ticks) {
    if (scene::Scene* s = running(ticks)) s->pathSearchUpdate();
}

// A result of 0 can also mean that the gate was shut and no path step ran.
std::int32_t ActorInterface::updatePathWorker(std::int32_t* ticks, std::int32_t worker) {
    scene::Scene* s = running(ticks);
    return s ? s->pathWorkerStep(worker) : 0;
}

std::int32_t ActorInterface::updateSniffCamera(std::int32_t* ticks) {
    scene::Scene* s = running(ticks);
    return s ? s->sniffCameraQuery() : 0;
}

// The scene's words work as "off" marks: a word of 0 turns its switch on, any other value turns it
// off. The result comes from the scene, so it is valid without a renderer hook; without a scene it
// is false and no switch is touched.
bool ActorInterface::prepareDrawSwitches() {
    if (!gScene) return false;
    for (std::int32_t i = 0; i < scene::Scene::kLayerWords; ++i)
        if (hooks_.setRenderSwitch) hooks_.setRenderSwitch(i, gScene->layerWord(i) == 0);
    const bool first = gScene->rendererWord(0) == 0;
    const bool second = gScene->rendererWord(1) == 0;
    if (hooks_.setRendererSwitch) {
        hooks_.setRendererSwitch(0, first);
        hooks_.setRendererSwitch(1, second);
    }
    return second;
}

// Compares with the node handed over last, so an unchanged node costs no call. A node that goes
// away is a change too: null is passed on once. As lightSetNode_ starts null, nothing is sent
// before the first real node.
void ActorInterface::refreshLightSet() {
    ResourceNode* node = hooks_.spareModelNode ? hooks_.spareModelNode() : nullptr;
    if (node == lightSetNode_) return;
    if (hooks_.setLightSet) hooks_.setLightSet(node);
    lightSetNode_ = node;
}

}  // namespace vireo::actor
