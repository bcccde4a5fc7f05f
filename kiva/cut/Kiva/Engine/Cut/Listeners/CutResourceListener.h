// The engine's own resource and pack listeners. Both reach the world through the schedule's
// scheduler parameter (its resource scene graph and pack inquiry); a schedule made without
// one, or a null reference, gets nothing done and null, false or 0 back. Stateless; the game
// derives from them.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutPackListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IInquiryPackResource;
class IResourceSceneGraph;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutResourceListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                            public ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener {
public:
    // The graph's request registration with the description.
    void RequestResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                         const std::uint32_t (&words)[4]) override;
    // The graph's release of the request; 0.
    std::int32_t ReleaseResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                 std::int32_t request) override;
    // The actor's bound engine actor's resources, then the schedule's reference resource,
    // then everything below the graph's root.
    ResourceNode* FindResource(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                               const ::FixedName& name, std::uint32_t typeCode) override;
    ResourceNode* FindResourceAlias(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                    const ::FixedName& name, std::uint32_t typeCode) override {
        return FindResource(clip, actor, reference, name, typeCode);
    }
    // Bit 0 of value.
    bool IsResourceReady(IClip*, IScheduleActor*, const ::FixedName&, std::uint32_t*,
                         std::uint32_t value) override {
        return (value & 1u) != 0;
    }

protected:
    static ::Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GraphOf(
        ResourceReference* reference);
};

class CutPackListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                        public ::Varn::Kiva::Engine::Cut::Plugins::ICutPackListener {
public:
    std::int32_t QueryPack0(IClip*, IScheduleActor*, ResourceReference* reference, const char*,
                            const char* path, ResourceNode*) override {
        return Request(reference, path);
    }
    std::int32_t QueryPack0Short(IClip*, IScheduleActor*, ResourceReference* reference, const char* path,
                                 ResourceNode*) override {
        return Request(reference, path);
    }
    std::int32_t QueryPack2(IClip*, IScheduleActor*, ResourceReference* reference, const char*,
                            const char* path, ResourceNode*) override {
        return Loaded(reference, path);
    }
    std::int32_t QueryPack2Short(IClip*, IScheduleActor*, ResourceReference* reference, const char* path,
                                 ResourceNode*) override {
        return Loaded(reference, path);
    }
    std::int32_t QueryPack1(IClip*, IScheduleActor*, ResourceReference* reference, const char*,
                            const char* path, ResourceNode*) override {
        return Release(reference, path);
    }
    std::int32_t QueryPack1Short(IClip*, IScheduleActor*, ResourceReference* reference, const char* path,
                                 ResourceNode*) override {
        return Release(reference, path);
    }

protected:
    // The scheduler parameter's inquiry; null without one.
    static ::Varn::Kiva::Engine::Common::ISceneObject::IInquiryPackResource* InquiryOf(
        ResourceReference* reference);

private:
    static std::int32_t Request(ResourceReference* reference, const char* path);
    static std::int32_t Loaded(ResourceReference* reference, const char* path);
    static std::int32_t Release(ResourceReference* reference, const char* path);
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
