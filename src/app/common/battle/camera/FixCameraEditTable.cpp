/*
 * Hands out one shared table, built on the first call.
 */
#include <app/common/battle/camera/FixCameraEditTable.h>

namespace vireo::battle {

FixCameraEditTable* fixCameraEditTable() {
    static FixCameraEditTable table;
    return &table;
}

}  // namespace vireo::battle
