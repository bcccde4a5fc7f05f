// Scene-object handles resolved to their objects: the object of a live handle, or the shared
// null object (a bodiless object at the origin that contains no point) for a stale handle,
// -1, or while no scene exists.
#pragma once
#include <app/common/scene/object/SceneObject.h>

#include <cstdint>

namespace vireo::scene {

class SceneObjectHandle {
public:
    // Never null.
    static SceneObject* resolve(std::int32_t handle);
    static SceneObject* sharedNullObject();
};

}  // namespace vireo::scene
