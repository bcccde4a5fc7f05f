/*
 * Connects scene actors to the per-frame update through a control and a record that owns it.
 * createUpdateModelControl makes both, hands the record to the scene and writes the slot id back
 * into the control. After that, update and postUpdate turn the object they are given into an actor
 * and return early for null, for objects that are no actor and for ridden actors.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/actor/SceneActorControlUpdateModel.h>
#include <app/common/scene/object/SceneObjects.h>

#include <new>

namespace vireo::scene {

namespace {
// The record owns its control and the scene's teardown owns the record.
class UpdateModelControlRecord : public SceneObjectControlBase {
public:
    explicit UpdateModelControlRecord(ISceneObjectControl* c) : SceneObjectControlBase(c) {
        flags |= kFlagOwnedByScene;
    }
    ~UpdateModelControlRecord() override { delete control; }
};
}  // namespace

void SceneActorControlUpdateModel::update(SceneObject* object, std::int32_t group, std::int32_t) {
    SceneActor* actor = object ? object->asActor() : nullptr;
    if (!actor || actor->liveRider()) return;
    if (group == 0)
        actor->updateActorFrame();
    else
        actor->applyModelMatrix();
}

void SceneActorControlUpdateModel::postUpdate(SceneObject* object, std::int32_t group, std::int32_t) {
    SceneActor* actor = object ? object->asActor() : nullptr;
    if (!actor || actor->liveRider() || group != 0) return;
    actor->updateModel();
}

std::int32_t createUpdateModelControl(Scene& scene) {
    auto* control = new (std::nothrow) SceneActorControlUpdateModel;
    if (!control) return -1;
    auto* record = new (std::nothrow) UpdateModelControlRecord(control);
    // A failed nothrow new never runs the record's constructor, so nothing owns the control yet
    // and it has to be deleted here.
    if (!record) {
        delete control;
        return -1;
    }
    control->record = record;
    const std::int32_t id = scene.addControlSlot(record);
    control->controlId = id;
    return id;
}

}  // namespace vireo::scene
