#include <app/common/zone/ZonePackage.h>

#include <cstdio>

namespace vireo::zone {

void makeZoneName(std::int32_t zone, char (&out)[kZoneNameSize]) {
    std::snprintf(out, sizeof(out), "z%04d", zone < 0 ? 0 : zone);
}

void makeZonePackageName(std::int32_t zone, const char* areaLetter, std::int32_t part,
                         char (&out)[kZonePackageNameSize]) {
    char partText[16] = "";
    if (part != 0) std::snprintf(partText, sizeof(partText), "%d", part + 1);
    std::snprintf(out, sizeof(out), "zone/vireo_z%04d%s_img%s.%s.bin", zone, areaLetter != nullptr ? areaLetter : "",
                  partText, "win32");
}

void makeZonePackagePairName(std::int32_t zone, std::int32_t areaSetting, std::int32_t part,
                             char (&out)[kZoneNameSize]) {
    const std::uint32_t area = areaSetting >= 1 && areaSetting <= 4 ? std::uint32_t(areaSetting) : 0;
    std::snprintf(out, sizeof(out), "%07x_%07x", std::uint32_t(zone) & 0xFFFFFFFu,
                  (area | std::uint32_t(part) << 3) & 0xFFFFFFFu);
}

std::int32_t zonePackageArchiveKind(std::int32_t part, bool residentKind) {
    return ((part == 0 ? 4 : 0) | (residentKind ? 0 : 1)) + 6;
}

}  // namespace vireo::zone
