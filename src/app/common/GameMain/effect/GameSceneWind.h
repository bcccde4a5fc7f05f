// The effects' wind sources as the running game answers them: the scene wind coordinator's
// global emitters.
#pragma once

namespace vireo::effect::KaxControl::Controls::Wind {
class WindTarget;
}

namespace vireo {

// The one instance the wind controls are given; it lives as long as the program.
effect::KaxControl::Controls::Wind::WindTarget* gameSceneWind();

}  // namespace vireo
