// The field's side of the scene data sheet's activation and automatic encounters: the
// character-set manager, the player, the death zones and the field floats as the field keeps them.
#pragma once

namespace vireo::scene {
class ISceneActivationServices;
class ISceneEncountField;
}

namespace vireo {

// The one instance the scene is given, through both of its views; it lives as long as the
// program (made on first use).
scene::ISceneEncountField* gameSceneEncountField();
scene::ISceneActivationServices* gameSceneActivationServices();

}  // namespace vireo
