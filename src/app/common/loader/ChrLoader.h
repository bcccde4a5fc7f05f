// The character loader, as far as the database asks it: whether a chara spec's resources
// are loaded. No character loads exist in this build, so nothing is loaded.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::loader {

class ChrLoader {
public:
    // False for an empty spec and, until character loads exist, for every spec.
    static bool hasResource(const FixedName& charaSpec);
};

}  // namespace vireo::loader
