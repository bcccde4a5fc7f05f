#include <app/common/cinema/CutMotionListener.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::cinema {

namespace {
std::atomic<bool> gLayersSaid{false};
std::atomic<bool> gModeSaid{false};

// The scene actors offer no motion layer controller to cinemas yet: no actor has one, so the
// engine's motion clips (which blend every frame) hear it once rather than per actor and frame.
void layersAbsent() {
    if (!gLayersSaid.exchange(true))
        debugPrintf("[CinemaCutSceneListener] the scene actors' motion layer controllers are not offered to cinemas "
                    "yet: layer blends do nothing\n");
}
}  // namespace

void CutMotionListener::CancelLayerBlends(IClip*, IScheduleActor*, MccScheduler*) { layersAbsent(); }

void CutMotionListener::BlendLayers(IClip*, IScheduleActor*, MccScheduler*) { layersAbsent(); }

void CutMotionListener::SetMotionControllerValue(IClip*, IScheduleActor* actor, std::int32_t) {
    if (actor && !gModeSaid.exchange(true))
        debugPrintf("[CinemaCutSceneListener] the scene objects' motion modes are not offered to cinemas yet\n");
}

}  // namespace vireo::cinema
