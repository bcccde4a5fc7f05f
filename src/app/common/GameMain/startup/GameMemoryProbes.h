#pragma once
#include <app/common/main/AppGameMemoryStateChecker.h>

namespace vireo {

// What the memory budget checker asks of the running game: zone 100, whether the zone
// interface holds a zone, and the background loader's current map set (null: none).
AppGameMemoryStateChecker::Probes gameMemoryProbes();

}  // namespace vireo
