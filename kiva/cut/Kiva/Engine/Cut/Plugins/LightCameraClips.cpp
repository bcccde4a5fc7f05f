/*
 * Plays a light model with its motion for the span of a clip, and starts cross-fades and camera
 * changes on entry. The light clip builds its nodes from data carved out of the schedule's block,
 * has the light listener create the light, and registers the resulting light nodes with the
 * world's light manager. Exit takes them out of the manager; release then removes the motion and
 * light and returns the carved handles, in that order. The two camera clips find their target by
 * clip index and share one type check.
 */
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/Plugins/CameraClips.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>
#include <Kiva/Engine/Cut/Plugins/ClipCurves.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutLightListener.h>
#include <Kiva/Engine/Cut/Plugins/LightCameraClips.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

namespace Renderer = ::Varn::Kiva::Engine::Dw::Renderer;
using LightList = std::vector<Renderer::LightNode*>;

constexpr std::uint32_t kTypeMotion = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode("mtb");

ICutLightListener* LightListenerOf(const Sched::ClipBase& clip) {
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder ? holder->GetLightListener() : nullptr;
}
bool HasCharacterListener(const Sched::ClipBase& clip) {
    IClipListenerHolder* holder = clip.GetListenerHolder();
    return holder && holder->GetCharacterListener();
}

}  // namespace

void RegistLightCameraClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("LightAddClip", &Sched::CreateClip<LightAddClip>);
    clips.Regist("CrossFadeClip", &Sched::CreateClip<CrossFadeClip>);
    clips.Regist("SwitchCameraClip", &Sched::CreateClip<SwitchCameraClip>);
}

// Kinds 1 and 2 map crosswise to bits 2 and 1. Kind 0 sets all eight bits and an unknown kind
// none.
std::uint8_t LightSetMaskOfKind(std::uint32_t kind) {
    switch (kind) {
        case 0:
            return 255;
        case 1:
            return 2;
        case 2:
            return 1;
        default:
            return 0;
    }
}

std::int32_t LightAddClip::GetEndTime() const {
    return Sched::ReadS32(record_ + 16);
}

// Walks from the resource reference through its settings and world to the draw manager; a gap
// anywhere gives null, and callers then skip the registration.
Renderer::LightManager* LightAddClip::Lights(Sched::ClipParameter& parameter) const {
    const Sched::ResourceReference* reference = parameter.GetResourceReference();
    const Sched::SchedulerParameter* settings = reference ? reference->GetSchedulerParameter() : nullptr;
    auto* world = settings ? settings->world : nullptr;
    Renderer::DrawManager* draw = world ? world->GetDrawManager() : nullptr;
    return draw ? &draw->lightManager : nullptr;
}

void LightAddClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Must run before the fields are overwritten: on a second enter without a release, the old
    // handles still have to go back to the old block_.
    GiveBack();
    light_ = nullptr;
    motion_ = -1;
    added_ = false;
    const std::int32_t pair = Sched::ReadU16(record_ + 24);
    // One pair number addresses two entries, half 0 for the model and half 1 for the motion.
    const std::uint8_t* modelEntry = parameter.GetLightEntry(pair, 0);
    const std::uint8_t* motionEntry = parameter.GetLightEntry(pair, 1);
    actor_ = parameter.GetActor(GetActorIndex());
    ICutLightListener* listener = LightListenerOf(*this);
    // The character listener is not called here, but the clip does not run without one; OnUpdate
    // makes the same test.
    if (!listener || !HasCharacterListener(*this)) {
        SetForceEnd(true);
        return;
    }
    Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    if (binary) {
        // Kept with the handles, because GiveBack has to release them to the block recorded here.
        block_ = scheduler->GetDataBlock();
        modelLeaf_ = CarveIndexEntry(scheduler, binary->Layout().lights, modelEntry, "LightModel");
        motionLeaf_ = CarveIndexEntry(scheduler, binary->Layout().lights, motionEntry, "LightMotion");
    }
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    // The start of the model entry is passed as text, or null when the pair has no such entry.
    model_ = listener->CreateLightModel(this, actor_, reference,
                                        modelEntry ? reinterpret_cast<const char*>(modelEntry) : nullptr,
                                        modelLeaf_, reference ? reference->GetResourceNode() : nullptr);
    // Without a motion entry motionNode_ stays empty, and AddLightMotion below receives null.
    if (motionLeaf_) {
        ::Varn::Kiva::Engine::Dw::Animation::AnimationResourceNodeFactory factory;
        motionNode_ = factory.CreateOnHandle(&kTypeMotion, "mtb", motionLeaf_, nullptr);
    }
    light_ = listener->AddLight(this, actor_, "LightActor", model_.Get());
    listener->SetLightVisible(this, actor_, light_, 0);
    motion_ = listener->AddLightMotion(this, actor_, light_, motionNode_.Get(),
                                       (Sched::ReadU16(record_ + 26) & 2) != 0);
    const ::Varn::Kiva::Engine::Math::Vector one(1, 1, 1, 1);
    // The light is placed at the schedule's origin with unit scale; without a scheduler no
    // transform is set.
    if (scheduler)
        listener->SetLightTransform(this, light_, scheduler->GetOriginPosition(),
                                    scheduler->GetOriginRotation(), one);
    // Speed 0 keeps the motion from advancing by itself, since OnUpdate sets the frame from the
    // clip's elapsed time.
    listener->SetLightMotionSpeed(this, light_, motion_, 0.0f);
    listener->SetLightMotionFrame(this, light_, motion_, 0.0f);
    auto* lights = static_cast<LightList*>(listener->GetLightList(this, actor_, light_));
    if (!lights) {
        // The light and motion made so far stay in light_ and motion_, and OnRelease removes them.
        SetForceEnd(true);
        return;
    }
    listener->PlayLightMotion(this, light_, motion_, 0);
    const std::uint8_t mask = LightSetMaskOfKind(Sched::ReadU32(record_ + 20));
    // The masks are set before the manager receives the lights.
    for (Renderer::LightNode* light : *lights)
        if (light) light->lightSetMask = mask;
    if (Renderer::LightManager* manager = Lights(parameter)) {
        manager->AddLights(*lights);
        // OnExit removes the lights only if they were really added, so a clip without a manager
        // takes nothing out.
        added_ = true;
    }
}

void LightAddClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    // Uses waiting state 2 as long as the scheduler's waiting list has entries, and 0 otherwise.
    SetWaiting(scheduler && !scheduler->WaitingClips().Empty() ? 2 : 0);
    ICutLightListener* listener = LightListenerOf(*this);
    if (listener && HasCharacterListener(*this) && motion_ != -1)
        listener->SetLightMotionFrame(
            this, light_, motion_,
            static_cast<float>(static_cast<double>(GetElapsed()) / parameter.GetTicksPerFrame()));
}

void LightAddClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    ICutLightListener* listener = LightListenerOf(*this);
    if (!listener) return;
    if (motion_ >= 0) listener->StopLightMotion(this, light_, motion_);
    auto* lights = static_cast<LightList*>(listener->GetLightList(this, actor_, light_));
    Renderer::LightManager* manager = Lights(parameter);
    // The manager was given the listener's light nodes, so they leave it here, before OnRelease
    // has the light itself removed.
    if (lights && manager && added_) manager->RemoveLights(*lights);
    added_ = false;
}

void LightAddClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    ICutLightListener* listener = LightListenerOf(*this);
    // Both nodes are detached first, then the motion is removed while light_ still names its
    // light, then the light. The handles go last.
    if (model_) model_->Detach();
    if (motionNode_) motionNode_->Detach();
    if (motion_ >= 0 && listener) listener->RemoveLightMotion(this, actor_, light_, motion_);
    motion_ = -1;
    if (light_ && listener) listener->RemoveLight(this, actor_, light_);
    light_ = nullptr;
    GiveBack();
}

// Only this clip's own references go: a node another holder keeps stays alive for it.
void LightAddClip::GiveBack() {
    // The nodes are let go before the handles, because the motion node was created on motionLeaf_.
    // Clearing the pointers afterwards makes a second call harmless.
    motionNode_.Reset();
    model_.Reset();
    if (block_) {
        if (modelLeaf_) block_->ReleaseSubHandle(modelLeaf_);
        if (motionLeaf_) block_->ReleaseSubHandle(motionLeaf_);
    }
    modelLeaf_ = motionLeaf_ = nullptr;
    block_ = nullptr;
}

// ---- camera changes

namespace {

// The target clip when it is one of the two camera clip types (compared by the schedule's
// registered type name), else null.
CameraClip* CameraClipAt(Sched::ClipParameter& parameter, std::int16_t index, bool* found) {
    Sched::ClipBase* target = parameter.GetClip(index);
    // Lets the caller tell a missing clip from one of the wrong type.
    if (found) *found = target != nullptr;
    if (!target) return nullptr;
    const char* type = parameter.GetClipTypeName(target->GetTypeIndex());
    if (!type) return nullptr;
    // The lengths leave out the terminator, so longer names that begin with either text also pass;
    // the dynamic_cast then has the last word.
    if (std::strncmp(type, "LocalCameraClip", 15) != 0 && std::strncmp(type, "CameraClip", 10) != 0) return nullptr;
    return dynamic_cast<CameraClip*>(target);
}

}  // namespace

std::int32_t CrossFadeClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void CrossFadeClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ICutPostEffectListener* listener = holder_ ? holder_->GetPostEffectListener() : nullptr;
    if (!listener) return;
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    // No fade is started while a stop request is pending; the clip ends instead.
    if (scheduler && scheduler->GetStopRequest() != Sched::kNoStop) {
        SetForceEnd(true);
        return;
    }
    // In ticks: a clip from 30,000 to 90,000 fades over 60,000.
    const std::int32_t duration = GetEndTime() - GetStartTime();
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // The resource reference keeps no cutscene word in this build: the value is 0.
    constexpr std::int32_t kValue = 0;
    // Mode 1 asks for a fade to a particular camera. If its target is missing or no camera clip, a
    // warning is logged and the plain cross-fade below is used.
    if (record_[20] == 1) {
        bool found = false;
        if (CameraClip* camera = CameraClipAt(parameter, Sched::ReadS16(record_ + 22), &found)) {
            listener->CrossFadeToCamera(this, actor, kValue, camera->GetCameraName(), duration);
            return;
        }
        ::Varn::Kiva::Engine::Cut::Common::CutLog(3, found ? "[WARNING] I get fake camera clip for crossfade"
                                                           : "[WARNING] I can't find target camera for crossfade");
    }
    listener->CrossFade(this, actor, kValue, duration);
}

void SwitchCameraClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // A target that is missing or of another type is passed over without a warning.
    if (CameraClip* camera = CameraClipAt(parameter, Sched::ReadS16(record_ + 16), nullptr)) camera->ReapplyCamera();
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
