/*
 * Hands out the address of one function-local static, constructed on the first call.
 */
#include "SceneObjectHandle.h"

namespace vireo::scene {

SceneObject* SceneObjectHandle::resolve(std::int32_t) {
    static SceneObject nullObject;
    return &nullObject;
}

}  // namespace vireo::scene
