// The field's music layers as the running field answers them: the game's BGM manager, the
// default loader's banks and the sound storage's groups.
#pragma once

namespace vireo::field {
class FieldBgmSound;
}

namespace vireo {

// The one instance the field root is given at start-up; it lives as long as the program.
field::FieldBgmSound* gameFieldMusic();

}  // namespace vireo
