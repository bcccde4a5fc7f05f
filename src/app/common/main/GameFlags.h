// Program-wide settings that the game application keeps and lower parts read.
#pragma once

namespace vireo {

// True while the confirm and cancel buttons are swapped ("Opposite", the default). The game
// application refreshes it from the application configuration; main thread.
extern bool confirmLayoutOppositeFlag;

}  // namespace vireo
