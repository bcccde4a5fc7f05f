/*
 * The empty override swallows the stop request, so the effect plays on.
 */
#include <app/common/cinema/SceneEffectListener.h>

namespace vireo::cinema {

void SceneEffectListener::StopEffect(IClip*, IScheduleActor*, IEffect*) {}

}  // namespace vireo::cinema
