// What the field camera asks of modules that build on the field: the player's configuration
// (the database) and the zone's rail-camera blobs (the background loader). The application
// installs the functions at start-up; a missing one answers absent (false, 0, null) and says
// so once in the debug print. Any thread; install before the field starts.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::field {

struct FieldCameraServices {
    bool (*configFlag)(std::int32_t bit) = nullptr;
    std::int32_t (*configValue)(std::uint32_t key) = nullptr;
    // The blob and its size in bytes; null when the background data holds none.
    std::uint8_t* (*findRailCamera)(const FixedName& key, bool reverse, std::uint32_t* size) = nullptr;
};

void setFieldCameraServices(const FieldCameraServices& services);

bool cameraConfigFlag(std::int32_t bit);
std::int32_t cameraConfigValue(std::uint32_t key);
std::uint8_t* cameraFindRailCamera(const FixedName& key, bool reverse, std::uint32_t* size);

}  // namespace vireo::field
