// The trains' sounds and headlight as the running game answers them: the default loader's
// banks, the game sound and the game's effects.
#pragma once

namespace vireo::field::train {
class FieldTrainServices;
}

namespace vireo {

// The one instance the trains are given; it lives as long as the program.
field::train::FieldTrainServices* gameTrainServices();

}  // namespace vireo
