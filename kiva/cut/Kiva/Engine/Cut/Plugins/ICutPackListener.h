// What clips ask of the host's resource packs, through the pack inquiry of the schedule's
// scheduler parameter. Installed by the game through a clip listener holder; not owned by
// the clips that use it.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class ResourceReference;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

// path is the pack's path; name (the direct form's first name) and node (the schedule's
// resource node) are passed on for the game's listeners.
class ICutPackListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using ResourceReference = ::Varn::Kiva::Engine::Cut::Scheduler::ResourceReference;
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;

    // The inquiry's first operation (queue the pack's load): 1 when queued, else 0.
    virtual std::int32_t QueryPack0(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                    const char* name, const char* path, ResourceNode* node) = 0;
    virtual std::int32_t QueryPack0Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                         const char* path, ResourceNode* node) = 0;
    // Its third operation (has the pack arrived): 1 or 0.
    virtual std::int32_t QueryPack2(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                    const char* name, const char* path, ResourceNode* node) = 0;
    virtual std::int32_t QueryPack2Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                         const char* path, ResourceNode* node) = 0;
    // Its second operation (let the pack go): 0.
    virtual std::int32_t QueryPack1(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                    const char* name, const char* path, ResourceNode* node) = 0;
    virtual std::int32_t QueryPack1Short(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                         const char* path, ResourceNode* node) = 0;
    virtual ~ICutPackListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
