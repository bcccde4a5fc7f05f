// The placed characters' looping sounds as the running game plays them: 3-D plays through the
// sound interface, banks through the default loader in a group of their own.
#pragma once

namespace vireo::field {
class FieldNpcSeSound;
}

namespace vireo {

// The one instance the field is given; it lives as long as the program.
field::FieldNpcSeSound* gameFieldNpcSeSound();

}  // namespace vireo
