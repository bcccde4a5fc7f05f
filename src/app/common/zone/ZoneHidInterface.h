// The zone's client of the input hub: the zone reads the pad records itself, so both hooks
// do nothing.
#pragma once
#include <app/common/io/Hid.h>

namespace vireo::zone {

class ZoneHidInterface : public io::HidCallback {
public:
    void onInput() override {}
    void onUpdate() override {}
};

// The hub's maker for this client.
io::HidCallback* makeZoneHidInterface();

}  // namespace vireo::zone
