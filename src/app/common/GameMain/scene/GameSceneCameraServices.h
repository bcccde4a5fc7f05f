// The scene's camera as the running game shows it: through the application world's cameras, and
// the frame's screen environment along the camera.
#pragma once

namespace vireo::scene {
class ISceneCameraServices;
}

namespace vireo {

// The one instance the scene is given; it lives as long as the program (made on first use).
scene::ISceneCameraServices* gameSceneCameraServices();

}  // namespace vireo
