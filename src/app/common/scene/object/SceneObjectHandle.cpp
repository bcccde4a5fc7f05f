/*
 * Turns a handle into an object pointer that callers can use without a null check, falling back to
 * one shared object created on first use.
 */
#include "SceneObjectHandle.h"

#include <app/common/scene/core/Scene.h>

namespace vireo::scene {

SceneObject* SceneObjectHandle::sharedNullObject() {
    static SceneObject* nullObject = new SceneObject;  // lives for the process
    return nullObject;
}

SceneObject* SceneObjectHandle::resolve(std::int32_t handle) {
    if (Scene* scene = Scene::getInstance())
        if (SceneObject* object = scene->findObject(handle)) return object;
    return sharedNullObject();
}

}  // namespace vireo::scene
