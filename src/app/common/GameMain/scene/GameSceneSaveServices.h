// The field's side of the scene data sheet's save section: the suspend-save container.
#pragma once

namespace vireo::scene {
class SceneSaveServices;
}

namespace vireo {

// The one instance the scene is given; it lives as long as the program (made on first use).
scene::SceneSaveServices* gameSceneSaveServices();

}  // namespace vireo
