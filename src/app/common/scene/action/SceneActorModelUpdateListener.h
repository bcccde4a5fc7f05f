// The scene actor player's listener on its model's update: while a joint remap exists, the
// second notification copies the source player's joint pose onto the model.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>

#include <cstdint>

namespace vireo::scene {

class SceneActorActionPlayer;

class SceneActorActionPlayerModelObjectUpdateListener final
    : public ::Varn::Kiva::Engine::Fw::SceneObject::IModelObjectUpdateListener {
public:
    explicit SceneActorActionPlayerModelObjectUpdateListener(SceneActorActionPlayer* owner) : owner_(owner) {}
    void OnUpdateIKInit(std::int32_t* frame) override;
    void OnUpdateIKWait(std::int32_t* frame) override;
    SceneActorActionPlayer* source() const { return source_; }
    void setSource(SceneActorActionPlayer* source) { source_ = source; }

private:
    SceneActorActionPlayer* owner_;
    SceneActorActionPlayer* source_ = nullptr;  // null: the part of the same index in the own controller
};

}  // namespace vireo::scene
