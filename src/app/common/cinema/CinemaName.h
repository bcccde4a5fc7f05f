// Names for cinema actors asked for without one.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::cinema {

// "_cinema" and the next value of the process-wide counter in eight hexadecimal digits
// ("_cinema00000001" first); unique across threads, never reset.
void makeUniqueCinemaName(FixedName* out);

}  // namespace vireo::cinema
