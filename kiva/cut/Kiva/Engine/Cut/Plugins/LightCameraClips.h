// LightAddClip adds an animated light object (a model plus the motion that animates it, both
// embedded in the schedule's "Light" table) for a clip's span and hands its lights to the
// renderer's light manager between enter and exit. CrossFadeClip starts a screen cross-fade,
// optionally towards another camera clip's camera; SwitchCameraClip makes another camera
// clip's camera current again. Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>
#include <Kiva/Engine/Dw/SceneGraph/ReferenceObject.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}
namespace Varn::Kiva::Engine::Common::ISceneObject {
class IActor;
}
namespace Varn::Kiva::Engine::Dw::SceneGraph::Resource {
class ResourceNode;
}
namespace Varn::Kiva::Engine::Dw::Renderer {
class LightManager;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds the light and camera-change clips to a registry of its own (tests, fuzzing); the game's registries get it
// from the framework's class tables.
void RegistLightCameraClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// The light-set mask a light clip of that kind writes into each of its lights.
std::uint8_t LightSetMaskOfKind(std::uint32_t kind);

// 16: end time; 20: u32 light kind; 24: u16 light pair i ("Light" entries 2i model, 2i + 1
// motion); 26: u16 flags, bit 1 the motion loops.
struct LightAddRecord {
    static constexpr std::size_t kRecordLength = 28;
};

class LightAddClip : public Sched::BaseClipImpl<LightAddRecord> {
public:
    using Sched::BaseClipImpl<LightAddRecord>::BaseClipImpl;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    void OnRelease(Sched::ClipParameter& parameter) override;

private:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    ::Varn::Kiva::Engine::Dw::Renderer::LightManager* Lights(Sched::ClipParameter& parameter) const;
    void GiveBack();

    ::Varn::Kiva::Engine::Common::ISceneObject::IActor* light_ = nullptr;
    std::int32_t motion_ = -1;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> model_;
    ::Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<ResourceNode> motionNode_;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* block_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* modelLeaf_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::IHandle* motionLeaf_ = nullptr;
    Sched::IScheduleActor* actor_ = nullptr;
    bool added_ = false;  // the lights are in the light manager
};

// 16: end time; 20: mode (1: fade to a camera clip); 22: s16 index of the target clip.
struct CrossFadeRecord {
    static constexpr std::size_t kRecordLength = 24;
};
// 16: s16 index of the target camera clip.
struct SwitchCameraRecord {
    static constexpr std::size_t kRecordLength = 18;
};

class CrossFadeClip : public Sched::BaseClipImpl<CrossFadeRecord> {
public:
    using Sched::BaseClipImpl<CrossFadeRecord>::BaseClipImpl;
    std::int32_t GetEndTime() const override;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

class SwitchCameraClip : public Sched::BaseClipImpl<SwitchCameraRecord> {
public:
    using Sched::BaseClipImpl<SwitchCameraRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
