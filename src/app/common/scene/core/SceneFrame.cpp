// The frame update: the scene's work in each frame-task row, as the actor interface calls
// it. The interface runs no step of the actor rows or the interval row while the frame step
// is not positive; it closes such a frame through endOfFrameStep1 and 2 alone, so those two
// carry the paused frame's work of rows 113, 409 and 512, in that order.
#include <Kiva/Engine/Dw/Renderer/BlobShadow.h>
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorDistanceControl.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::scene {

using namespace detail;

namespace {
constexpr std::int32_t kLateGroup = 11;
}  // namespace

void Scene::computeFrameTimes(std::int32_t ticks) {
    std::int32_t ms = static_cast<std::int32_t>(static_cast<float>(ticks) / 300000.0f * 1000.0f);
    if (ms > 999) ms = 1000;
    if (ms < 0) ms = 0;
    const float speed = isPaused() ? 0.0f : static_cast<float>(timeScalePermille_) / 1000.0f;
    std::int32_t scaled = static_cast<std::int32_t>(speed * static_cast<float>(ms));
    if (scaled > 999) scaled = 1000;
    frameMs_ = ms;
    frameMsScaled_ = scaled;
}

void Scene::updateActors(std::int32_t ticks) {
    if (ticks <= 0) {
        pausedFrameStart();
        computeFrameTimes(ticks);
        return;
    }
    running_ = false;
    if (debugDelayFrames_ > 0) sceneSleep(static_cast<std::uint32_t>(debugDelayFrames_ * 1000 / 60));
    computeFrameTimes(ticks);
    totalMs_ += frameMs_;
    totalMsScaled_ += frameMsScaled_;
    frameStartTime_ = plat::os::milliseconds();
    ++frameCounter_;
    // The probe capsules and the thrown body carry an actor's user data for one frame only: the
    // player's wait hook gives it again, and an actor gone meanwhile leaves none behind.
    for (std::int32_t i = 1; i <= 3; ++i)
        if (residentBodies_[i]) residentBodies_[i]->SetUserData(nullptr);
    onPathSearchMain(0);
    // The distance levels' frame hooks: the near pass, then the far pass.
    if (frameMsScaled_ > 0)
        if (SceneActorDistanceControl* distance = SceneActorDistanceControl::instance()) {
            distance->restoreNearActors();
            distance->cullFarActors();
        }
    runCommandList(4);
}

void Scene::pausedFrameStart() {
    runCommandList(4);
    runMainCommandLists();
    sceneCalculating.store(1);
    updateDebugCamera();
}

void Scene::runUpdatePhase(std::int32_t phase, std::int32_t pass) {
    if (phase < 0 || phase > kLastPhase) return;
    runControlGroup(phase, pass);
}

void Scene::preStep() {
    updateDebugCamera();
}

bool Scene::firstStepAfterPause() const {
    if (isPaused()) return false;
    const std::uint32_t before = flags_.fetch_or(kFlagFirstCalcDone);
    return (before & kFlagFirstCalcDone) == 0;
}

void Scene::postStep() {
    // Releases the elements ask for are deleted by the command pass right after.
    updateElements(frameMsScaled_);
    runMainCommandLists();
}

void Scene::transformSteps() {
    if (!(flags_.load() & (kFlagTimeStopped | kFlagFreeze))) {
        tickTouchedObjects();
        if (flags_.load() & kFlagThrownBody) stepThrownBody();
    }
    applyMovementPause();
}

void Scene::setRunning(bool running) {
    running_ = running;
    sceneCalculating.store(running ? 1 : 0);
}

void Scene::runLateGroup() {
    runControlGroup(kLateGroup, 0);
    runCommandList(2);
}

void Scene::endOfFrameStep1() {
    if (!running_) {
        // A frame without time: row 113's and row 409's paused work.
        pausedFrameStart();
        computeFrameTimes(0);
    }
    runLateGroup();
}

void Scene::endOfFrameStep2() {
    updateCamera();
    if (!running_) {
        // Row 512 of a frame without time.
        runCommandList(3);
        blobShadowPass();
    }
}

void Scene::shadowAttachmentUpdate() {
    runCommandList(3);
    blobShadowPass();
}

void Scene::blobShadowPass() {
    namespace R = Varn::Kiva::Engine::Dw::Renderer;
    R::BlobShadowList& shadows = R::GetBlobShadowList();
    shadows.clear();
    for (const SceneObjectList& list : typeLists_) {
        for (SceneObject* object = list.first; object; object = object->listNext()) {
            const std::int32_t role = object->role();
            if ((role < 1 || role > 3) || object->handle() == -1) continue;
            SceneActor* actor = object->asActor();
            if (!actor) continue;
            actor->lock();
            const SceneActorModel* model = actor->model;
            if (model && !model->hidden) {
                const bool enabled = model->hasShadowSettings && model->shadowEnabled;
                const float strength = model->hasShadowSettings ? model->shadowStrength : 1.0f;
                const std::int32_t node = actor->shadowAttachNode;
                if (node < 0 && actor->scale >= 0.01f)
                    reportDebugError(nullptr, kReportFile, __LINE__, kRoleShadow,
                                     "丸影のアタッチ先[shadow_attach/body_hip]が見つかりません。Name[%s]",
                                     actor->name().c_str());
                if (enabled && strength > 0.01f && actor->scale > 0.01f && node >= 0 &&
                    static_cast<std::size_t>(node) < model->jointMatrices.size()) {
                    const auto& m = model->jointMatrices[static_cast<std::size_t>(node)];
                    const float b = actor->shadowSize[0] * strength * actor->scale;
                    const float c = b * 0.3f;
                    R::BlobShadowEntry entry;
                    entry.centre = m.row[3];
                    entry.axis = {-m.row[0].x, -m.row[0].y, -m.row[0].z, 0.0f};
                    entry.halfLength = actor->shadowSize[1] * 0.5f + c;
                    entry.radius = b - c;
                    shadows.push_back(entry);
                }
            }
            actor->unlock();
        }
    }
}

std::int32_t Scene::sniffCameraQuery() {
    onEffectCamera();
    return 0;
}

void Scene::lateInitialize() {
    onResidentReady();
}

}  // namespace vireo::scene

namespace vireo::scene {

void Scene::setGhostBody(Varn::Kiva::Engine::Kinet::RigidDynamics::RigidBody* body) {
    ghostBody_.store(body);
}

void Scene::recordGate(const void* box) {
    std::lock_guard<std::mutex> hold(gateLock_);
    for (std::int32_t i = 0; i < recordedGateCount_; ++i)
        if (recordedGates_[i] == box) return;
    if (recordedGateCount_ < kRecordedGateCount) recordedGates_[recordedGateCount_++] = box;
}

bool Scene::isGateRecorded(const void* box) const {
    std::lock_guard<std::mutex> hold(gateLock_);
    for (std::int32_t i = 0; i < recordedGateCount_; ++i)
        if (recordedGates_[i] == box) return true;
    return false;
}

std::int32_t Scene::recordedGateCount() const {
    std::lock_guard<std::mutex> hold(gateLock_);
    return recordedGateCount_;
}

void Scene::clearRecordedGates() {
    std::lock_guard<std::mutex> hold(gateLock_);
    recordedGateCount_ = 0;
}

}  // namespace vireo::scene
