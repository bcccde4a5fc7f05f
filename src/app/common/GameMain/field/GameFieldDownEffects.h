// The field's down effect and recovery orbs as the running game answers them: the game's
// effects and resident sounds, the database's GP and the player controller.
#pragma once

namespace vireo::field {
class FieldDownEffectServices;
}

namespace vireo {

// The one instance the field is given; it lives as long as the program.
field::FieldDownEffectServices* gameFieldDownEffects();

}  // namespace vireo
