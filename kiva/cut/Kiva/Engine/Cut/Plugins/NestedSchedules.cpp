#include <Kiva/Engine/Cut/Plugins/NestedSchedules.h>

#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/CutSceneResourceNode.h>
#include <Kiva/Engine/Cut/Scheduler/Iterators.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/SchedulerFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>

namespace Varn::Kiva::Engine::Cut::Plugins {

void RegistNestedScheduleClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("ScheduleClip", &Sched::CreateClip<ScheduleClip>);
}

bool ScheduleClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    return length >= kRecordLength + record[28];
}

ScheduleClip::~ScheduleClip() { DropNested(); }

void ScheduleClip::DropNested() {
    if (!nested_) return;
    nested_->Reset();
    delete nested_;
    nested_ = nullptr;
}

void ScheduleClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    char line[128];
    const std::int32_t index = Sched::ReadS32(record_ + 16);
    if (index < 0) {
        std::snprintf(line, sizeof line, "[WARNING][ScheduleClip] 不正Resourceです index=%d",
                      static_cast<int>(index));
        EngineLog(line, 2);
        SetForceEnd(true);
        return;
    }
    Sched::Scheduler* parent = parameter.GetScheduler();
    Sched::ResourceReference* reference = parameter.GetResourceReference();
    ICutResourceListener* listener =
        GetListenerHolder() ? GetListenerHolder()->GetResourceListener() : nullptr;
    auto* node = reference ? ::Varn::Kiva::Engine::Dw::SceneGraph::DownCast<Sched::CutSceneResourceNode>(
                                 reference->FindResource(listener, index))
                           : nullptr;
    Sched::ActorFactory* actors = parameter.GetActorFactory();
    Sched::RegistClassFactory<Sched::IClip>* clips = parameter.GetClipFactory();
    if (!node || !parent || !actors || !clips) {
        // Nothing to run: the clip ends instead of holding the parent for ever.
        std::snprintf(line, sizeof line, "[WARNING][ScheduleClip] no nested schedule resource index=%d",
                      static_cast<int>(index));
        EngineLog(line, 2);
        SetForceEnd(true);
        return;
    }
    DropNested();
    Sched::SchedulerFactory factory(node, *actors, *clips, parent);
    nested_ = factory.Create(parent->GetHour());
    if (!nested_) {
        std::snprintf(line, sizeof line, "[WARNING][ScheduleClip] nested schedule not built index=%d",
                      static_cast<int>(index));
        EngineLog(line, 2);
        SetForceEnd(true);
        return;
    }
    nested_->MarkNested();
    nested_->SetStatus(Sched::kPlaying);
    // One map byte per binding: proxies past the record's count stay unbound.
    const std::uint8_t count = record_[28];
    std::uint32_t k = 0;
    for (Sched::ActorIterator it(*nested_, "ProxyActor"); it.Valid() && k < count; it.Next(), ++k) {
        const std::uint8_t to = record_[29 + k];
        if (to == ScheduleClipRecord::kUnbound) continue;
        auto* proxy = static_cast<Sched::ProxyActor*>(it.Current());
        Sched::IScheduleActor* actor = parent->GetActor(to);
        if (proxy && actor) proxy->Bind(actor);
    }
    SetWaiting(2);
}

void ScheduleClip::OnUpdate(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnUpdate(parameter);
    if (!nested_) return;
    nested_->Execute();
    if (nested_->GetStatus() == Sched::kEnded) SetWaiting(0);
}

void ScheduleClip::OnRelease(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnRelease(parameter);
    if (nested_) nested_->Reset();
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
