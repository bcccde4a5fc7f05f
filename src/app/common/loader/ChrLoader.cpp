#include "ChrLoader.h"

namespace vireo::loader {

bool ChrLoader::hasResource(const FixedName&) {
    return false;
}

}  // namespace vireo::loader
