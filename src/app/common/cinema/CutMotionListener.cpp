/*
 * Carries a schedule's layer blend requests over to its motion layer controller. The requests lie
 * in the schedule's layer actors, where a layerIndex other than kBlendDone marks one as pending:
 * BlendLayers hands each on and then marks it done, and CancelLayerBlends marks them done without
 * blending. A separate method sets the motion mode of the scene actor behind a cinema actor.
 */
#include <app/common/cinema/CutMotionListener.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/scene/api/SceneApi.h>

#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>

#include <algorithm>

namespace vireo::cinema {

namespace {

namespace Pl = ::Varn::Kiva::Engine::Cut::Plugins;
using ::Varn::Kiva::Engine::Common::ISceneObject::IMotionLayerController;

constexpr const char* kSource = "CinemaCutSceneListener";
constexpr std::uint32_t kRoleScene = 22;

// The requests that can be blended: the motion record's layer count, cut at the layer actors
// the schedule holds and the tracks the controller has. A cut count is reported when `report`.
std::uint32_t blendableLayers(const Pl::MccScheduler& schedule, IMotionLayerController& layer, bool report) {
    const Pl::MotionActor* motion = schedule.GetMotionActor();
    const std::uint32_t claimed = motion ? motion->GetLayerCount() : 0;
    const std::uint32_t usable = std::min(schedule.GetLayerActorCount(), layer.GetTrackCount());
    // With 6 layers claimed, 8 layer actors and 4 tracks, the result is 4 and the cut can be
    // reported; a claim of 3 would be returned as it is.
    if (claimed <= usable) return claimed;
    if (report)
        reportDebugError(nullptr, kSource, 1091, kRoleScene,
                         "CutMotionListener::Blend layer count %u is past the %u layers of the motion: blends %u",
                         static_cast<unsigned>(claimed), static_cast<unsigned>(usable), static_cast<unsigned>(usable));
    return usable;
}

}  // namespace

void CutMotionListener::CancelLayerBlends(IClip*, IScheduleActor*, MccScheduler* schedule) {
    IMotionLayerController* layer = schedule ? schedule->GetLayerController() : nullptr;
    if (!layer) {
        reportDebugError(nullptr, kSource, 1063, kRoleScene,
                         "CutMotionListener::BlendCancel GetMotionActor::GetMotionLayerController がNullってる");
        return;
    }
    const std::uint32_t count = blendableLayers(*schedule, *layer, false);
    // Touches only the requests; a blend the controller has already been given is not stopped
    // here.
    for (std::uint32_t k = 0; k < count; ++k) schedule->GetLayerActor(k)->layerIndex = kBlendDone;
}

void CutMotionListener::BlendLayers(IClip*, IScheduleActor*, MccScheduler* schedule) {
    IMotionLayerController* layer = schedule ? schedule->GetLayerController() : nullptr;
    if (!layer) {
        reportDebugError(nullptr, kSource, 1091, kRoleScene,
                         "CutMotionListener::Blend GetMotionActor::GetMotionLayerController がNullってる");
        return;
    }
    // Only a frame with a fresh request reports a cut count, not every frame of the clip.
    bool pending = false;
    const std::uint32_t claimed = schedule->GetMotionActor() ? schedule->GetMotionActor()->GetLayerCount() : 0;
    // Counts up to the claimed layers and not to the controller's tracks, so a request on a layer
    // that will be cut also makes the report appear.
    for (std::uint32_t k = 0; k < std::min(claimed, schedule->GetLayerActorCount()); ++k)
        pending = pending || schedule->GetLayerActor(k)->layerIndex != kBlendDone;
    // With 6 claimed, 8 layer actors and 4 tracks, pending requests on layers 0 to 3 are blended
    // and those on 4 and 5 are marked done at the end, so the next frame does not report again
    // unless a new request has come.
    const std::uint32_t count = blendableLayers(*schedule, *layer, pending);
    for (std::uint32_t k = 0; k < count; ++k) {
        Pl::LayerActor* request = schedule->GetLayerActor(k);
        if (request->layerIndex == kBlendDone) continue;
        // The product is cut toward zero: 15 frames at a rate of 0.5 give 7.5, passed as 7.
        const auto frames = static_cast<std::int32_t>(static_cast<float>(request->blendFrames) * request->blendRate);
        layer->Blend(schedule->GetMotionIndex(), k, request->mode, frames, request->requestFlag);
        request->layerIndex = kBlendDone;
    }
    // Requests on layers the controller lacks cannot be blended: they are dropped, once.
    for (std::uint32_t k = count; k < std::min(claimed, schedule->GetLayerActorCount()); ++k)
        schedule->GetLayerActor(k)->layerIndex = kBlendDone;
}

void CutMotionListener::SetMotionControllerValue(IClip*, IScheduleActor* actor, std::int32_t type) {
    if (!actor || !actor->IsUsable()) return;
    // Type 0 becomes mode 1, 1 becomes 2 and 2 becomes 0. The range check that follows must stay
    // ahead of the table read; other types are ignored.
    static constexpr std::int32_t kModes[] = {1, 2, 0};
    if (type < 0 || type > 2) return;
    const std::int32_t index = CutCharacterListener::resolveCinemaActor(actor);
    const std::int32_t object = index < 0 ? -1 : api::GetActorSceneObject(index);
    if (object != -1) scene::api::SetActorMotionMode(object, kModes[type]);
}

}  // namespace vireo::cinema
