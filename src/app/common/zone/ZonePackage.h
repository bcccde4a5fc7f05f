// Names of a zone and of its package files: the zone name "z%04d", the package image name,
// the pair name whose kind-4 file id reads its file list, and the archive kind it is
// registered as. Opening a package reads its list by that id and registers the image with
// the file controller; the resident packages stay open from start-up to shutdown.
#pragma once
#include <cstdint>

namespace vireo::zone {

constexpr std::uint32_t kZoneNameSize = 16;
constexpr std::uint32_t kZonePackageNameSize = 64;
constexpr std::int32_t kResidentZonePackageCount = 5;

// "z%04d" of the zone; a negative zone gives the name of zone 0.
void makeZoneName(std::int32_t zone, char (&out)[kZoneNameSize]);

// "zone/vireo_z%04d%s_img%s.win32.bin": the area letter ("" for none) and the part text
// (empty for part 0, else the part + 1 in decimal).
void makeZonePackageName(std::int32_t zone, const char* areaLetter, std::int32_t part,
                         char (&out)[kZonePackageNameSize]);

// "%07x_%07x" of the zone and area | part << 3, area being the setting 1-4 or 0 otherwise.
void makeZonePackagePairName(std::int32_t zone, std::int32_t areaSetting, std::int32_t part,
                             char (&out)[kZoneNameSize]);

// 11 (part 0), 10 (part 0, resident kind), 7 (other parts) or 6 (other parts, resident kind).
std::int32_t zonePackageArchiveKind(std::int32_t part, bool residentKind);

// The package's file list, registered with the file controller under its archive kind, or
// null (nothing stays registered or allocated) when the list cannot be read or the package
// cannot be registered with its image. Uses the region settings' area.
void* openZonePackage(std::int32_t zone, std::int32_t part, bool residentKind);
// Unregisters a list from openZonePackage and frees it; null does nothing.
void closeZonePackage(void* list);

// Zones 100 and 110 (kind 11) and 120-122 (kind 10), each when present; then reads from
// archives of kind 7 are switched off. A second call while open does nothing.
void openResidentZonePackages();
void closeResidentZonePackages();
// How many resident packages are open.
std::int32_t residentZonePackagesOpen();

}  // namespace vireo::zone
