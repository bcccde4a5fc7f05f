// The zone interface's per-zone lists, shared by its source files.
#pragma once
#include <cstdint>

#include <app/common/zone/ZoneInterface.h>

namespace vireo::zone {

constexpr std::int32_t kZoneLayerCount = 63;

// 16-byte names read from "%s_%04d" rows from 0 while present, each row's sName1.
struct ZoneNameList {
    char (*names)[16] = nullptr;
    std::int32_t count = 0;
};

struct ZoneInterface::ZoneLists {
    ZoneNameList residentActions;
    ZoneNameList repm;
    ZoneNameList fixedEvents;
    ZoneNameList slowMaps;
    std::int16_t layers[kZoneLayerCount][2] = {};  // (layer, frame number)
    std::int32_t layerCount = 0;
    std::int32_t perZoneCounter = 0;

    void clear() {
        for (ZoneNameList* list : {&residentActions, &repm, &fixedEvents, &slowMaps}) {
            delete[] list->names;
            *list = ZoneNameList{};
        }
        layerCount = 0;
        perZoneCounter = 0;
    }
    ZoneLists() = default;
    ZoneLists(const ZoneLists&) = delete;
    ZoneLists& operator=(const ZoneLists&) = delete;
    ~ZoneLists() { clear(); }
};

}  // namespace vireo::zone
