// The engine's own light listener: lights are objects of kind 5 in the world's object
// container (the world of the clip's schedule), animated by their motion controller. Without
// a light, a controller or a world an operation does nothing and answers null, 0 or -1.
// Stateless; the game derives from it.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutLightListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutLightListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject,
                         public ::Varn::Kiva::Engine::Cut::Plugins::ICutLightListener {
public:
    static constexpr std::int32_t kLightKind = 5;

    // Named by the last 15 characters of name; null without a reference or its graph.
    ResourceNode* CreateLightModel(IClip* clip, IScheduleActor* actor, ResourceReference* reference,
                                   const char* name, IHandle* resource, ResourceNode* leaf) override;
    void LightHook1(IClip*, IScheduleActor*, std::int32_t) override {}
    IActor* AddLight(IClip* clip, IScheduleActor* actor, const char* objectName,
                     ResourceNode* model) override;
    void RemoveLight(IClip* clip, IScheduleActor* actor, IActor* light) override;
    void SetLightVisible(IClip* clip, IScheduleActor* actor, IActor* light, std::int32_t value) override;
    // Models do not offer their light list to cutscenes yet: null.
    void* GetLightList(IClip*, IScheduleActor*, IActor*) override { return nullptr; }
    // The layer index of the added motion (its loop flag set); 0 without a light, -1 when the
    // motion cannot be added.
    std::int32_t AddLightMotion(IClip* clip, IScheduleActor* actor, IActor* light, ResourceNode* motion,
                                bool loop) override;
    void RemoveLightMotion(IClip* clip, IScheduleActor* actor, IActor* light, std::int32_t motion) override;
    void SetLightMotionFrame(IClip* clip, IActor* light, std::int32_t motion, float frame) override;
    void SetLightMotionSpeed(IClip* clip, IActor* light, std::int32_t motion, float speed) override;
    void PlayLightMotion(IClip* clip, IActor* light, std::int32_t motion, std::int32_t value) override;
    void StopLightMotion(IClip* clip, IActor* light, std::int32_t motion) override;
    void SetLightTransform(IClip* clip, IActor* light, const Vector& position, const Quaternion& rotation,
                           const Vector& scale) override;
    IMotionController* GetLightMotionController(IClip* clip, IScheduleActor* actor, IActor* light) override;
    IMotionLayerController* GetLightMotionLayer(IClip* clip, IScheduleActor* actor, IActor* light,
                                                std::int32_t motion) override;
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
