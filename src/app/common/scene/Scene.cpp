/*
 * Keeps the installed scene factory in an atomic pointer, null until one is set.
 */
#include <app/common/scene/Scene.h>

#include <atomic>

namespace vireo::scene {

namespace {
std::atomic<SceneFactory> gFactory{nullptr};
}

void setSceneFactory(SceneFactory factory) { gFactory.store(factory); }
SceneFactory sceneFactory() { return gFactory.load(); }

}  // namespace vireo::scene
