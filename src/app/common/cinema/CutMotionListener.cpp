#include <app/common/cinema/CutMotionListener.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::cinema {

namespace {
constexpr const char* kSource = "CinemaCutSceneListener";
constexpr std::uint32_t kRoleScene = 22;
std::atomic<bool> gModeSaid{false};
}  // namespace

void CutMotionListener::CancelLayerBlends(IClip*, IScheduleActor*, MccScheduler*) {
    reportDebugError(nullptr, kSource, 1063, kRoleScene,
                     "CutMotionListener::BlendCancel GetMotionActor::GetMotionLayerController がNullってる");
}

void CutMotionListener::BlendLayers(IClip*, IScheduleActor*, MccScheduler*) {
    reportDebugError(nullptr, kSource, 1091, kRoleScene,
                     "CutMotionListener::Blend GetMotionActor::GetMotionLayerController がNullってる");
}

void CutMotionListener::SetMotionControllerValue(IClip*, IScheduleActor* actor, std::int32_t) {
    if (actor && !gModeSaid.exchange(true))
        debugPrintf("[CinemaCutSceneListener] the scene objects' motion modes are not offered to cinemas yet\n");
}

}  // namespace vireo::cinema
