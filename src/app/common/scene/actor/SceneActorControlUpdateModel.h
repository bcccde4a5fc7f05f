// The control through which the scene updates an actor every frame: the first entry runs
// the actor's frame update (group 0) or applies its model matrix (other groups), the second
// its model update (group 0 only); an actor that another live actor rides is not updated
// through its own controls.
#pragma once
#include <app/common/scene/core/SceneObjectControl.h>

#include <cstdint>

namespace vireo::scene {

class Scene;
class SceneActor;

class SceneActorControlUpdateModel : public ISceneObjectControl {
public:
    void update(SceneObject* object, std::int32_t group, std::int32_t arg) override;
    void postUpdate(SceneObject* object, std::int32_t group, std::int32_t arg) override;

    SceneObjectControlBase* record = nullptr;
    std::int32_t controlId = -1;
};

// The control record's id (owned by the scene once made), or -1.
std::int32_t createUpdateModelControl(Scene& scene);

}  // namespace vireo::scene
