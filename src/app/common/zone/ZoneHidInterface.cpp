/*
 * Hands the input hub a newly allocated client on each call.
 */
#include <app/common/zone/ZoneHidInterface.h>

namespace vireo::zone {

io::HidCallback* makeZoneHidInterface() { return new ZoneHidInterface(); }

}  // namespace vireo::zone
