/*
 * Turns cutscene light calls into calls on engine scene objects. Creating and destroying a light
 * walks from the clip through its schedule, resource reference and scheduler parameter to the
 * world's actor container; animating one walks from the light to its motion controller and, for
 * frame, speed and loop, on to a layer controller. A node from CreateLightModel can be given to
 * AddLight, and the index from AddLightMotion is what the later frame, speed, play, stop and
 * remove calls take. Nothing is kept between calls, so the caller holds the light pointer and the
 * layer index.
 */
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionController.h>
#include <Kiva/Engine/Common/ISceneObject/IMotionLayerController.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Listeners/CutLightListener.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>

#include <cstring>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;
namespace CS = ::Varn::Kiva::Engine::Cut::Scheduler;

CS::SchedulerParameter* ParameterOf(CS::ResourceReference* reference) {
    return reference ? reference->GetSchedulerParameter() : nullptr;
}

// Every link from clip to world may be absent, and a gap at any of them gives null, so callers
// test the result before using it.
SO::IActorContainer* ObjectsOf(CS::IClip* clip) {
    CS::Scheduler* schedule = clip ? clip->GetScheduler() : nullptr;
    CS::SchedulerParameter* parameter = ParameterOf(schedule ? schedule->GetResourceReference() : nullptr);
    return parameter && parameter->world ? parameter->world->GetActorContainer() : nullptr;
}

SO::IMotionController* MotionOf(SO::IActor* light) {
    return light ? light->GetMotionController() : nullptr;
}

// Null can mean no light, no controller, or no layer controller returned for this index; callers
// treat the three alike.
SO::IMotionLayerController* LayerOf(SO::IActor* light, std::int32_t motion) {
    SO::IMotionController* controller = MotionOf(light);
    return controller ? controller->GetLayerController(motion) : nullptr;
}

}  // namespace

CutLightListener::ResourceNode* CutLightListener::CreateLightModel(IClip*, IScheduleActor*,
                                                                   ResourceReference* reference,
                                                                   const char* name, IHandle* resource,
                                                                   ResourceNode* leaf) {
    CS::SchedulerParameter* parameter = ParameterOf(reference);
    // The name has to be tested before strlen, which must not be given null. The resource and leaf
    // pointers are handed to the graph untested.
    if (!parameter || !parameter->graph || !name) return nullptr;
    const std::size_t length = std::strlen(name);
    // Keeps the tail of a long name: 20 characters give keep 15 and a start at offset 5, while a
    // 6-character name is used whole. Long names that differ only before their last 15 characters
    // get the same fixed name, though CreateNode also receives the full text.
    const std::size_t keep = length < 15 ? length : 15;
    const ::FixedName name16 = ::FixedName::fromText(name + (length - keep), keep);
    return parameter->graph->CreateNode(name16, name, resource, leaf, 0);
}

CutLightListener::IActor* CutLightListener::AddLight(IClip* clip, IScheduleActor*, const char* objectName,
                                                     ResourceNode* model) {
    SO::IActorContainer* objects = ObjectsOf(clip);
    IActor* light = objects && objectName ? objects->CreateActor(objectName, kLightKind) : nullptr;
    // The model is optional: without one the light is still created and returned.
    if (light && model) light->CreateModel(model);
    return light;
}

void CutLightListener::RemoveLight(IClip* clip, IScheduleActor*, IActor* light) {
    if (!light) return;
    SO::IActorContainer* objects = ObjectsOf(clip);
    // When the clip no longer leads to a container, the light's own container is asked instead, so
    // the light can still be destroyed.
    if (!objects) objects = light->GetContainer();
    if (objects) objects->DestroyActor(light);
}

// Any nonzero value shows the light, negative ones included.
void CutLightListener::SetLightVisible(IClip*, IScheduleActor*, IActor* light, std::int32_t value) {
    if (light) light->SetVisible(value != 0);
}

std::int32_t CutLightListener::AddLightMotion(IClip*, IScheduleActor*, IActor* light, ResourceNode* motion,
                                              bool loop) {
    if (!light) return 0;
    SO::IMotionController* controller = MotionOf(light);
    // A missing controller or motion is folded into -1 here. Getting past the next test therefore
    // proves that controller is not null, which is why it is used below without another check.
    const std::int32_t index = controller && motion ? controller->LoadMotion(motion) : -1;
    if (index < 0) return -1;
    // A missing layer controller only skips the loop flag; the index is still returned.
    if (SO::IMotionLayerController* layer = controller->GetLayerController(index)) layer->SetLoop(loop);
    return index;
}

void CutLightListener::RemoveLightMotion(IClip*, IScheduleActor*, IActor* light, std::int32_t motion) {
    if (SO::IMotionController* controller = MotionOf(light)) controller->RemoveLayer(motion);
}

void CutLightListener::SetLightMotionFrame(IClip*, IActor* light, std::int32_t motion, float frame) {
    if (SO::IMotionLayerController* layer = LayerOf(light, motion)) layer->SetFrame(frame);
}

void CutLightListener::SetLightMotionSpeed(IClip*, IActor* light, std::int32_t motion, float speed) {
    if (SO::IMotionLayerController* layer = LayerOf(light, motion)) layer->SetSpeed(speed);
}

// The value is cut to its low eight bits before it reaches the layer: 1 stays 1, 256 becomes 0 and
// -1 becomes 255.
void CutLightListener::PlayLightMotion(IClip*, IActor* light, std::int32_t motion, std::int32_t value) {
    if (SO::IMotionController* controller = MotionOf(light))
        controller->PlayLayer(motion, static_cast<std::uint8_t>(value));
}

void CutLightListener::StopLightMotion(IClip*, IActor* light, std::int32_t motion) {
    if (SO::IMotionController* controller = MotionOf(light)) controller->StopLayer(motion);
}

void CutLightListener::SetLightTransform(IClip*, IActor* light, const Vector& position,
                                         const Quaternion& rotation, const Vector& scale) {
    if (!light) return;
    light->SetPosition(position);
    // Engine actors keep their rotation as X-then-Y-then-Z angles.
    ::Varn::Kiva::Engine::Math::Matrix44 turn;
    // The matrix is only a stepping stone from quaternion to angles. It holds the rotation alone,
    // and scale goes to the actor separately, so scaling cannot disturb the extracted angles.
    turn.makeRotationQuaternion(rotation);
    Vector euler{};
    turn.toEuler(euler);
    light->SetRotation(euler);
    light->SetScale(scale);
}

CutLightListener::IMotionController* CutLightListener::GetLightMotionController(IClip*, IScheduleActor*,
                                                                                IActor* light) {
    return MotionOf(light);
}

CutLightListener::IMotionLayerController* CutLightListener::GetLightMotionLayer(IClip*, IScheduleActor*,
                                                                                IActor* light,
                                                                                std::int32_t motion) {
    return LayerOf(light, motion);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
