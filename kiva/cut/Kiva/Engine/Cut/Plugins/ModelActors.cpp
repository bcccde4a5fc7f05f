/*
 * Builds and removes the scene object behind a model actor, and plays a motion that stops when
 * that object goes. A held node_ marks the model as present: creation sets it and deletion
 * requires it. The motion clip finds its motion through the resource listener, plays it through
 * the motion listener, then registers its events_ member with the actor. Deleting the model calls
 * that member back before the object is destroyed. Once registered, whichever comes first, the
 * clip's release or the model's deletion, stops the motion, and the other finds nothing left to
 * stop.
 */
#include <Kiva/Engine/Cut/Plugins/ModelActors.h>

#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutMotionListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerParameter.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

namespace SO = ::Varn::Kiva::Engine::Common::ISceneObject;


}  // namespace

void RegistModelActors(Sched::ActorFactory& actors, Sched::RegistClassFactory<Sched::IClip>& clips) {
    actors.Regist("CharacterActor", &Sched::CreateActor<CharacterActor>);
    actors.Regist("MapActor", &Sched::CreateActor<MapActor>);
    actors.Regist("SoundActor", &Sched::CreateActor<SoundActor>);
    actors.Regist("LayoutActor", &Sched::CreateActor<LayoutActor>);
    clips.Regist("MotionClip_", &Sched::CreateClip<MotionClip_>);
}

// ---- ModelActor

ModelActor::~ModelActor() {
    // Testing node_ first keeps an actor without a model from logging the warning of DeleteModel
    // when it is destroyed.
    if (node_) DeleteModel();
}

void ModelActor::Name(char (&out)[17]) const {
    // The buffer is one byte longer than the name field, so a name that fills all 16 bytes is
    // still terminated. Without a record the name is empty.
    std::memset(out, 0, sizeof out);
    if (record_) std::memcpy(out, record_ + 4, 16);
}

SO::IActorContainer* ModelActor::Container() const {
    const Sched::SchedulerParameter* parameter = reference_ ? reference_->GetSchedulerParameter() : nullptr;
    SO::IWorld* world = parameter ? parameter->world : nullptr;
    return world ? world->GetActorContainer() : nullptr;
}

bool ModelActor::CreateModel() {
    if (node_) return false;
    char name[17];
    Name(name);
    // A missing record counts as index -1. Negative indices never reach FindResource and end in
    // the same warning as a resource that is not found.
    const std::int32_t index = record_ ? Sched::ReadS32(record_ + 32) : -1;
    ResourceNode* node = index >= 0 && reference_ ? reference_->FindResource(nullptr, index) : nullptr;
    if (!node) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]モデルのResourceが見つかりません。actor=%s", name);
        return false;
    }
    SO::IActorContainer* container = Container();
    if (!container) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]ModelActor: no world to create the model in. actor=%s", name);
        return false;
    }
    // The node is taken before the object is built and given back when CreateActor fails, so a
    // failed attempt does not block the next one at the check above.
    node_ = node;
    if (object_) {
        container->DestroyActor(object_);
        object_ = nullptr;
    }
    object_ = container->CreateActor(name, 0);
    if (!object_) {
        node_.Reset();
        return false;
    }
    object_->CreateModel(node);
    // The new object starts hidden; showing it is left to a later call.
    object_->SetVisible(false);
    return true;
}

bool ModelActor::DeleteModel() {
    if (!node_) {
        char name[17];
        Name(name);
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING]生成されていないモデルの削除が呼ばれました。actor=%s", name);
        return false;
    }
    // A listener may stop listening while it is told.
    const std::vector<IActorListener*> listeners = listeners_;
    // The listeners run while object_ still exists. MotionClip_ stops its motion in this call and
    // takes itself off listeners_, which is why the loop walks the copy.
    for (IActorListener* listener : listeners) listener->OnActorReleased(object_);
    if (object_) {
        if (SO::IActorContainer* container = Container()) container->DestroyActor(object_);
        object_ = nullptr;
    }
    node_.Reset();
    return true;
}

// ---- MotionClip_

MotionClip_::~MotionClip_() { StopListening(); }

std::int32_t MotionClip_::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void MotionClip_::StopListening() {
    // Clearing the actor afterwards makes a second call do nothing, so enter, release, the
    // callback and the destructor can each come through here.
    if (events_.actor) events_.actor->RemoveListener(&events_);
    events_.actor = nullptr;
}

void MotionClip_::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    StopListening();
    events_.layer = -1;
    events_.finished = false;
    ICutResourceListener* resources = holder_ ? holder_->GetResourceListener() : nullptr;
    if (!resources) return;
    const std::int32_t index = Sched::ReadS32(record_ + 20);
    if (index < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING][MotionClip_] 不正Resourceです index=%d", index);
        SetForceEnd(true);
        return;
    }
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    FixedName name{};
    std::uint32_t type = 0;
    if (reference) {
        reference->CopyResourceName(name, index);
        type = reference->GetResourceType(index);
    }
    ICutMotionListener* motions = holder_->GetMotionListener();
    Sched::ResourceReference::ResourceNode* node = resources->FindResource(this, actor, reference, name, type);
    // Nothing is playing or registered at this point: the layer stays -1, so a later release stops
    // no motion.
    if (!node || !motions) return;
    events_.layer = motions->FindMotionLayer(this, actor, node);
    motions->PlayMotionChecked(this, actor, events_.layer, 0);
    // The actor is remembered only if it took the listener, so StopListening removes nothing that
    // was not added.
    if (actor && actor->AddListener(&events_)) events_.actor = actor;
}

void MotionClip_::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    // The model went first: OnActorReleased has already stopped the motion and the listening.
    if (events_.finished) return;
    ICutMotionListener* motions = holder_ ? holder_->GetMotionListener() : nullptr;
    // This must come before StopListening, which clears the events_.actor passed here.
    if (events_.layer >= 0 && motions) motions->StopMotion(this, events_.actor, events_.layer);
    events_.layer = -1;
    StopListening();
}

void MotionClip_::Events::OnActorReleased(::Varn::Kiva::Engine::Common::ISceneObject::IActor*) {
    if (finished) return;
    ICutMotionListener* motions = clip_.holder_ ? clip_.holder_->GetMotionListener() : nullptr;
    if (layer >= 0 && motions) motions->StopMotion(&clip_, actor, layer);
    layer = -1;
    finished = true;
    // Puts the clip's clock at its end: a start of 300 and an end of 900 give 600. The cast makes
    // the subtraction 64 bits wide, so extreme times cannot overflow it.
    clip_.elapsed_ = static_cast<std::int64_t>(clip_.GetEndTime()) - clip_.GetStartTime();
    clip_.StopListening();
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
