// The field in the running game: the field root made at start-up with the zone's field-frame
// hook (one field frame in each interval step while a zone is loaded) and the player
// controller's field services; all undone at shutdown.
#pragma once

namespace vireo::zone {
class ZoneInterface;
}

namespace vireo {

void startGameField(zone::ZoneInterface* zones);
void stopGameField(zone::ZoneInterface* zones);
// One field frame: nothing without a field root or without a loaded zone.
void runGameFieldFrame(zone::ZoneInterface& zones);

}  // namespace vireo
