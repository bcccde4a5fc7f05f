// The field's music layers as the scene set-up gives them to the field: the game sound's BGM
// manager, the default loader's bank requests and the sound resource storage's bank list.
#pragma once

namespace vireo::field {
class FieldBgmSound;
}

namespace vireo {

// The one instance the field is given; it lives as long as the program.
field::FieldBgmSound* gameFieldBgmSound();

}  // namespace vireo
