// Actors that stand for scene objects of the cutscene's own: the model actor builds a scene
// object named after itself from one of the schedule's model resources and removes it again
// (telling its event listeners first), and the motion clip that plays on such an actor stops
// and ends when the model goes away. "CharacterActor" and "MapActor" are model actors;
// "SoundActor" and "LayoutActor" are plain actors that only say what they stand for.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
class ActorFactory;
template <class T>
class RegistClassFactory;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds the four actor types and the motion clip to registries of their own (tests, fuzzing);
// the game's registries get them from the framework's class tables.
void RegistModelActors(Sched::ActorFactory& actors, Sched::RegistClassFactory<Sched::IClip>& clips);

// Name text at 4 (16 bytes of the common header), s32 model resource index at 32.
struct ModelActorRecord {
    static constexpr std::size_t kRecordLength = 36;
};
struct SoundActorRecord {
    static constexpr std::size_t kRecordLength = Sched::ActorBase::kRecordLength;
};
struct LayoutActorRecord {
    static constexpr std::size_t kRecordLength = Sched::ActorBase::kRecordLength;
};

class ModelActor : public Sched::BaseActorImpl<ModelActorRecord> {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using BaseActorImpl::BaseActorImpl;
    ~ModelActor() override;

    // False when a model is held already or the resource is missing.
    bool CreateModel() override;
    // False when no model is held; tells every event listener before the object goes.
    bool DeleteModel() override;
    IActor* GetIActor() const override { return object_; }
    ResourceNode* GetModelNode() const { return node_.Get(); }

private:
    void Name(char (&out)[17]) const;
    ::Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* Container() const;

    IActor* object_ = nullptr;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> node_;
};

class CharacterActor final : public ModelActor {
public:
    using ModelActor::ModelActor;
};
class MapActor final : public ModelActor {
public:
    using ModelActor::ModelActor;
};
class SoundActor final : public Sched::BaseActorImpl<SoundActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
};
class LayoutActor final : public Sched::BaseActorImpl<LayoutActorRecord> {
public:
    using BaseActorImpl::BaseActorImpl;
};

// u32 end time at 16, s32 motion resource index at 20.
struct MotionClip_Record {
    static constexpr std::size_t kRecordLength = 24;
};

class MotionClip_ : public Sched::BaseClipImpl<MotionClip_Record> {
public:
    using BaseClipImpl::BaseClipImpl;
    // A clip destroyed with its schedule stops listening, so a model deleted later (the
    // actors go after the clips) tells nobody that is gone.
    ~MotionClip_() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

    std::int32_t GetLayer() const { return events_.layer; }
    bool IsFinished() const { return events_.finished; }

private:
    // The model of the actor is being deleted.
    class Events final : public ::Varn::Kiva::Engine::Common::ISceneObject::IActorListener {
    public:
        explicit Events(MotionClip_& clip) : clip_(clip) {}
        void OnActorReleased(::Varn::Kiva::Engine::Common::ISceneObject::IActor*) override;
        std::int32_t layer = -1;
        Sched::IScheduleActor* actor = nullptr;
        bool finished = false;

    private:
        MotionClip_& clip_;
    };
    void StopListening();

    Events events_{*this};
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
