// The world-wide passes over the leaf-instance ("vins") nodes of a world's resource scene
// graph, which the game's loaders run as steps of a load: one starts every node's build, the
// other answers whether every node has finished. Nodes are fetched 256 at a time. Loader
// thread, between the graph's changes.
#pragma once

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IWorld;
}

namespace Varn::Kiva::Engine::KivaVfx {

inline constexpr int kWorldRebuildBatch = 256;

// Each node's asynchronous build, or its build at once when synchronous is set. Nothing
// without a world or a graph.
void beginWorldRebuild(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world, bool synchronous = false);
// False as soon as one node has not finished; true otherwise (and without a world or graph).
bool isWorldRebuilt(::Varn::Kiva::Engine::Common::ISceneObject::IWorld* world);

}  // namespace Varn::Kiva::Engine::KivaVfx
