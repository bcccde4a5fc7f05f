// The effects' trigger sounds as the running game answers them: the scene sheet's effect sound
// names, played in the general sound group.
#pragma once

namespace vireo::effect::KaxControl::Controls::TriggerSound {
class TriggerSoundServices;
}

namespace vireo {

// The one instance the effects are given; it lives as long as the program.
effect::KaxControl::Controls::TriggerSound::TriggerSoundServices* gameTriggerSoundServices();

}  // namespace vireo
