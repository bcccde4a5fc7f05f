/*
 * Forwards cutscene motion calls along two routes. Creating, releasing and measuring a motion go
 * to the motion schedule passed in, while loading, playing and removing layers and setting the
 * root mode go to the motion controller of the engine actor bound to the schedule actor. The layer
 * number from FindMotionLayer is the one PlayMotion and StopMotion expect.
 */
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Cut/Listeners/CutMotionListener.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;

SO::IActor* Bound(::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor* actor) {
    return actor ? actor->GetIActor() : nullptr;
}

SO::IMotionController* MotionOf(::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor* actor) {
    SO::IActor* bound = Bound(actor);
    return bound ? bound->GetMotionController() : nullptr;
}

}  // namespace

// An unbound actor does not stop the call: the schedule then receives a null engine actor.
// ReleaseMotion behaves the same way.
void CutMotionListener::AddMotion(IClip*, IScheduleActor* actor, MccScheduler* schedule) {
    if (schedule) schedule->CreateMotion(Bound(actor));
}

void CutMotionListener::ReleaseMotion(IClip*, IScheduleActor* actor, MccScheduler* schedule) {
    if (schedule) schedule->ReleaseMotion(Bound(actor));
}

void CutMotionListener::PlayMotion(IClip*, IScheduleActor* actor, std::int32_t layer, std::int32_t value) {
    if (SO::IMotionController* motions = MotionOf(actor))
        motions->PlayLayer(layer, static_cast<std::uint8_t>(value));
}

// Measured in frames, and taken from the schedule alone, so the actor plays no part.
float CutMotionListener::GetMotionLength(IClip*, IScheduleActor*, MccScheduler* schedule) {
    SO::IMotionLayerController* layer = schedule ? schedule->GetLayerController() : nullptr;
    return layer ? layer->GetEndFrame() : 0.0f;
}

void CutMotionListener::SetMotionControllerValue(IClip*, IScheduleActor* actor, std::int32_t value) {
    if (!actor || !actor->IsUsable()) return;
    if (SO::IMotionController* motions = MotionOf(actor)) motions->SetRootMode(value);
}

// Not a read-only lookup: it goes through LoadMotion, the call that AddLightMotion uses to add a
// motion to a light.
std::int32_t CutMotionListener::FindMotionLayer(IClip*, IScheduleActor* actor, ResourceNode* motion) {
    SO::IMotionController* motions = MotionOf(actor);
    return motions && motion ? motions->LoadMotion(motion) : -1;
}

// Takes the layer away with RemoveLayer, unlike StopLightMotion, which calls StopLayer.
void CutMotionListener::StopMotion(IClip*, IScheduleActor* actor, std::int32_t layer) {
    if (SO::IMotionController* motions = MotionOf(actor)) motions->RemoveLayer(layer);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
