// What the field camera's files share inside the field library.
#pragma once

namespace vireo::field {

class IFieldCameraZoneNotices;
// The zone's notices, or null (said once in the debug print).
IFieldCameraZoneNotices* fieldCameraZoneNotices();

}  // namespace vireo::field
