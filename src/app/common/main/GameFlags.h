// Program-wide settings that the game application keeps and lower parts read.
#pragma once

#include <atomic>

namespace vireo {

// True while the confirm and cancel buttons are swapped ("Opposite", the default). The game
// application refreshes it from the application configuration on the main thread, every
// frame; the initializer thread reads it while it loads the pad pictures and configuration.
extern std::atomic<bool> confirmLayoutOppositeFlag;

}  // namespace vireo
