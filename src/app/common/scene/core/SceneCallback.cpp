// Scene callbacks: registration in the scene's table, the script kind, stored ids, and the
// detaching and removal of callbacks.
#include <app/common/scene/core/SceneCallback.h>
#include <app/common/scene/core/SceneCommand.h>
#include <app/common/scene/core/SceneLocal.h>
#include <plat/os/Process.h>

namespace vireo::scene {

using namespace detail;

namespace {
// Built during start-up, before any scene: the base constructor finds none to register with.
SceneCallbackObjectNull gNullCallback;
}  // namespace

SceneCallbackObjectNull& nullSceneCallback() { return gNullCallback; }

SceneCallback::SceneCallback() {
    Scene* scene = Scene::getInstance();
    if (!scene) return;
    scene->addCallback(this);
    if (handle == -1) plat::os::fatal("[Scene] a callback was registered without an id");
}

SceneCallback::~SceneCallback() {
    // Only our own entry goes: the slot may already hold another callback.
    if (Scene* scene = Scene::getInstance())
        if (handle != -1 && scene->findCallback(handle) == this) scene->removeCallback(handle);
}

std::int32_t SceneCallbackObjectScript::onEvent(std::int32_t, std::int32_t, std::int32_t, const SceneValue16&,
                                                const SceneValue16&) {
    Scene* scene = Scene::getInstance();
    if (!scene) return 0;
    SceneObject* owner = scene->findObject(owner_);
    if (!owner) return 0;  // the owner went first: nothing left to tell
    const FixedName className = owner->name();
    return scene->callScript(className.chars, handler_.chars);
}

SceneCallback& SceneCallbackRef::get() const {
    Scene* scene = Scene::getInstance();
    SceneCallback* callback = scene ? scene->findCallback(id_) : nullptr;
    if (!callback) plat::os::fatal("[Scene] no callback for the stored id %08x", static_cast<unsigned>(id_));
    return *callback;
}

std::int32_t Scene::detachCallbackObjects(std::int32_t callbackHandle, bool force) {
    struct Holder {
        std::int32_t object;
        std::int32_t event;
    };
    constexpr std::int32_t kMaxHolders = 256;
    Holder holders[kMaxHolders];
    std::int32_t n = 0;

    lock(kLinkLock);
    SceneCallback* callback = findCallback(callbackHandle);
    if (!callback || callback->useCount.load() == 0) {
        const bool mayDelete = callback && callback->forceDeletable();
        unlock(kLinkLock);
        if (force && mayDelete) requestCallbackRemove(callbackHandle);
        return 1;
    }
    for (std::int32_t i = 0; i < kLinkLists; ++i)
        for (CallbackLink* link = links_[i]; link; link = link->next) {
            if (link->callback != callbackHandle) continue;
            if (n == kMaxHolders)
                plat::os::fatal("[Scene] callback %08x has more than %d bindings",
                                static_cast<unsigned>(callbackHandle), kMaxHolders);
            holders[n++] = Holder{link->value, i};  // a source's bindings go by callback and event
        }
    unlock(kLinkLock);
    // The objects drop their bindings with no link lock held: they unlink themselves.
    for (std::int32_t i = 0; i < n; ++i)
        if (SceneObject* object = findObject(holders[i].object))
            object->removeTrigger(callbackHandle, holders[i].event, 1, force ? 1 : 0);
    return 0;
}

void Scene::requestCallbackRemove(std::int32_t callbackHandle) {
    bool posting = false;
    lock(kCallbackTableLock);
    SceneCallback* callback = findCallback(callbackHandle);
    if (callback && !(callback->flags & SceneCallback::kFlagRemoveRequested)) {
        if (callback->useCount.load() != 0)
            plat::os::fatal("[Scene] callback %08x is still in use (%d) and cannot be removed",
                            static_cast<unsigned>(callbackHandle), callback->useCount.load());
        callback->flags |= SceneCallback::kFlagRemoveRequested;
        posting = true;
    }
    unlock(kCallbackTableLock);
    if (posting) post(0, false, SCOM_DELETE_CALLBACK, SceneValue16::ofInt(callbackHandle));
}

}  // namespace vireo::scene
