/*
 * Plays a camera shake from animation curves. Entering loads the curves, finds the three channels
 * and picks the camera; each update then samples the channels at the elapsed time, and exit and
 * release bring the offset back to zero. Whether a channel was found decides if updates do
 * anything, while target_ only decides if a camera is meant to receive the result.
 */
#include <app/common/accclip/AccClipVireoShake.h>

#include <app/common/cinema/CinemaCameraManager.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>

#include <atomic>
#include <limits>

namespace vireo::accclip {

namespace {

using ::Varn::Kiva::Engine::Math::Vector;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

// One latch for every clip, so the message in setOffset prints once per program run however many
// shakes play.
std::atomic<bool> gOffsetSaid{false};

std::int32_t currentCamera() {
    if (!scene::Scene::getInstance()) return -1;
    return scene::api::GetCurrentCameraHandle(nullptr);
}

// A handle of -1 never counts as the field camera, whatever the controller reports as its own.
bool isFieldCamera(std::int32_t handle) {
    field::FieldCameraController* field = field::FieldCameraController::getInstance();
    return field && handle != -1 && field->cameraObject() == handle;
}

bool isCinemaCamera(std::int32_t handle) {
    cinema::CinemaController* controller = cinema::getCinemaController();
    return controller && handle != -1 && controller->cameraManager().isCinemaCamera(handle);
}

}  // namespace

std::int32_t VireoShakeClip::GetEndTime() const { return Sched::ReadS32(record_ + Record::kEnd); }

// The channel pointers were looked up in the loaded curves, so they are dropped together with
// them. hasCurves() is false afterwards, which turns OnUpdate into a no-op.
void VireoShakeClip::forget() {
    curves_.Release();
    tx_ = ty_ = tz_ = nullptr;
}

// The offset is stored even when target_ is -1, so offset() still reports what the curves gave.
void VireoShakeClip::setOffset(const Vector& offset) {
    offset_ = offset;
    if (target_ == -1) return;
    // The scene keeps no shake offset on its cameras yet; the clip keeps what it would give.
    if (!gOffsetSaid.exchange(true)) debugPrintf("[accclip] the scene's camera shake offset is not offered yet\n");
}

void VireoShakeClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    forget();
    target_ = -1;
    offset_ = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // An index past the curve table, or an entry too small for its header or its size, loads
    // nothing: no curves, no shake.
    const std::uint32_t index = Sched::ReadU32(record_ + Record::kCurves);
    // The range test must come before the cast: 0xFFFFFFFF in the record would otherwise reach
    // Load as -1.
    if (index <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) &&
        curves_.Load(parameter, static_cast<std::int32_t>(index), "Shake")) {
        const auto group = curves_.Group("Shake");
        tx_ = Plugins::ClipCurves::Channel(group, "tx");
        ty_ = Plugins::ClipCurves::Channel(group, "ty");
        tz_ = Plugins::ClipCurves::Channel(group, "tz");
        // An entry with none of the three channels is released at once; a single channel is enough
        // to keep it.
        if (!hasCurves()) forget();
    }
    if (hasCurves()) {
        target_ = currentCamera();
        // A zero byte in the record excludes that kind of camera. Once target_ is -1 here, the
        // cinema test below is false as well.
        if (record_[Record::kFieldCamera] == 0 && isFieldCamera(target_)) target_ = -1;
        if (record_[Record::kCinemaCamera] == 0 && isCinemaCamera(target_)) target_ = -1;
    }
    setOffset(Vector(0.0f, 0.0f, 0.0f, 0.0f));
}

void VireoShakeClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    if (!hasCurves()) return;
    const std::int32_t step = parameter.GetTicksPerFrame();
    // Converts ticks to fractional frames: 150 elapsed ticks at 100 per frame sample the curves at
    // 1.5. A step below 1 counts as 1, which avoids a division by zero.
    const float t = static_cast<float>(GetElapsed()) / static_cast<float>(step < 1 ? 1 : step);
    // A channel the entry lacks stays at 0.
    setOffset(Vector(Plugins::ClipCurves::Sample(tx_, t), Plugins::ClipCurves::Sample(ty_, t),
                     Plugins::ClipCurves::Sample(tz_, t), 0.0f));
}

void VireoShakeClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    setOffset(Vector(0.0f, 0.0f, 0.0f, 0.0f));
}

void VireoShakeClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    setOffset(Vector(0.0f, 0.0f, 0.0f, 0.0f));
    forget();
}

}  // namespace vireo::accclip
