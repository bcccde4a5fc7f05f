// The path-node search that finds a reachable point around a centre, keyed by a search name: it
// is started with a centre, a range and a direction and polled by name. It is the scene's away
// search from the node under the centre; a point is the node the search ends on. Without the
// scene's path search a search ends without a point (said once).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

class PathNodeSearch {
public:
    enum Status : std::int32_t { kRunning = 0, kFound = 1, kFailed = 2 };
    static void start(const FixedName& search, const float centre[4], float range, const float direction[4]);
    // kFound writes the point; an ended search (found or not) is released. A name never
    // started, or released, has failed.
    static Status queryPathSearch(const FixedName& search, float point[4]);
};

}  // namespace vireo::field
