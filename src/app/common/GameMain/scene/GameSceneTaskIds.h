// The scene's task id server over the script task ids (kind 6).
#pragma once

namespace vireo::scene {
class SceneTaskIdServer;
}

namespace vireo {

// A new server, owned by the scene that asked for it; null while the script task ids are not
// set up (a bare test).
scene::SceneTaskIdServer* makeSceneTaskIds();

}  // namespace vireo
