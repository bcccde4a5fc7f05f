// The shared empty name, for functions that must answer an absent name by reference.
#pragma once

#include <Kiva/Engine/Common/FixedName.h>

namespace vireo {

// Sixteen zero bytes, read-only, valid for the whole run; any thread.
const FixedName& getZero16();

}  // namespace vireo
