/*
 * Creates and publishes the module's single manager object; the constructor sets the pointer, so a
 * failed allocation leaves the earlier one in place.
 */
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphManager.h>

#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace {
SceneGraphManager* gInstance = nullptr;
}

SceneGraphManager::SceneGraphManager() { gInstance = this; }

SceneGraphManager* CreateSceneGraphManager() {
    return new (::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.SceneGraph")) SceneGraphManager();
}

SceneGraphManager* GetSceneGraphManager() { return gInstance; }

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
