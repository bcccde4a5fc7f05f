#include "PathNodeSearch.h"

#include "FieldApiFrame.h"

namespace vireo::field {

void PathNodeSearch::start(const FixedName&, const float*, float, const float*) {
    api::sayAbsentOnce("the path-node search");
}

PathNodeSearch::Status PathNodeSearch::queryPathSearch(const FixedName&, float*) {
    api::sayAbsentOnce("the path-node search");
    return kFailed;
}

}  // namespace vireo::field
