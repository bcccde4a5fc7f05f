// How clips and schedules reach resources: requests and releases through the resource scene
// graph, and lookups the game may answer first (the schedule's resource reference asks
// FindResource before its reference resource). Installed by the game through a clip listener
// holder; not owned by its users. Clip and actor may be null when a schedule itself asks.
#pragma once
#include <cstdint>

struct FixedName;

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutResourceListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // words: the 16-byte request description.
    virtual void RequestResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                 const std::uint32_t (&words)[4]) = 0;
    virtual std::int32_t ReleaseResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                         std::int32_t request) = 0;
    // The node of (name, type code), or null to let the schedule look it up itself.
    virtual ResourceNode* FindResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                       const ::FixedName& name, std::uint32_t typeCode) = 0;
    virtual ResourceNode* FindResourceAlias(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                            const ::FixedName& name, std::uint32_t typeCode) = 0;
    virtual bool IsResourceReady(IClip* clip, IScheduleActor* actor, const ::FixedName& name, std::uint32_t* word,
                                 std::uint32_t value) = 0;
    virtual ~ICutResourceListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
