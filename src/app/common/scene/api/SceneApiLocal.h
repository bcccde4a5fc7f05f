// Shared by the scene API's source files only: the posts and resolutions every family uses.
#pragma once
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneObjectControl.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

#include <cstdint>

namespace vireo::scene::api::detail {

using Slot = SceneValue16;
inline Slot i32(std::int32_t v) {
    return SceneValue16::ofInt(v);
}
inline Slot f32(float v) {
    return SceneValue16::ofFloat(v);
}
inline Slot vec(const Vector& v) {
    return SceneValue16::ofVector(v);
}
// One slot of 32-bit words, in order (the rest zero).
inline Slot words(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0, std::uint32_t d = 0) {
    Slot s;
    s.words[0] = a;
    s.words[1] = b;
    s.words[2] = c;
    s.words[3] = d;
    return s;
}
inline std::uint32_t bitsOf(float f) {
    return SceneValue16::ofFloat(f).words[0];
}

// The checked post of one record onto list 0 (slot 0 the handle); the post result.
std::uint32_t postChecked(std::int32_t id, std::int32_t object, const Slot& b = {}, const Slot& c = {},
                          const Slot& d = {});
// The direct post onto list 0, 2 or 4 without the API switch; the append's result.
std::uint32_t postDirect(std::int32_t list, std::int32_t id, std::int32_t object, const Slot& b = {},
                         const Slot& c = {}, const Slot& d = {});
// Every slot given by the caller (slot 0 is not the handle alone): list 0-4, checked or direct.
std::uint32_t postSlots(std::int32_t list, bool checked, std::int32_t id, const Slot& a, const Slot& b = {},
                        const Slot& c = {}, const Slot& d = {});
inline Slot nameSlot(const FixedName& name) {
    return SceneValue16::ofName(name);
}
// DisableSceneApi clears both movement-pause bytes.
void clearMovementPauseBytes();
// The matrix form (58, 59, 61), checked.
std::uint32_t postMatrix(std::int32_t id, std::int32_t object, const Matrix44& matrix);

// The current scene, or null with one line per call name: callers answer their absent value.
Scene* sceneFor(const char* call);

// Null without a scene too: the database's handles call in before the scene exists.
inline SceneObject* object(std::int32_t handle) {
    Scene* scene = Scene::getInstance();
    return scene ? scene->findObject(handle) : nullptr;
}
inline SceneActor* actor(std::int32_t handle) {
    Scene* scene = Scene::getInstance();
    return scene ? scene->findActor(handle) : nullptr;
}
inline SceneCamera* camera(std::int32_t handle) {
    SceneObject* o = object(handle);
    return o ? o->asCamera() : nullptr;
}
// The object's move control, or null (no object, no control).
SceneObjectMoveControl* moveControl(SceneObject* object);

// Holds the object's lock for a scope.
class Locked {
public:
    explicit Locked(SceneObject* o) : o_(o) { o_->lock(); }
    ~Locked() { o_->unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    SceneObject* o_;
};

}  // namespace vireo::scene::api::detail
