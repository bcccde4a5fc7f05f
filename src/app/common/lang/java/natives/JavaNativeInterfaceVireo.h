// The script class Game: the engine-wide natives scripts call to start and steer cinemas,
// battles and field requests. The application joins these rows into the one native table it
// installs; the zone and loader services come through the zone natives' sources.
#pragma once
#include <cstddef>

#include "../vm/JavaVm.h"

namespace vireo::lang::java::natives {

// The cinema, battle, field, timer and loader rows of Game.
const NativeRow* gameRequestRows();
std::size_t gameRequestRowCount();

}  // namespace vireo::lang::java::natives
