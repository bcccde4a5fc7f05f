// The scene-graph module's singleton: its existence marks the module as started. The
// framework's draw manager creates it once and deletes it at shutdown. It holds no state.
#pragma once
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class SceneGraphManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    SceneGraphManager();  // becomes the instance
    // Does not clear the instance pointer: nothing may use it once its owner is gone.
    ~SceneGraphManager() override = default;
};

// From the current space under "Kiva.Dw.SceneGraph"; null (the instance unchanged) when the
// space cannot supply it.
SceneGraphManager* CreateSceneGraphManager();
// The last manager created (kept after its deletion).
SceneGraphManager* GetSceneGraphManager();

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
