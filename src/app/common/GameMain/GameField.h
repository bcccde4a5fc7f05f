// The field in the running game: the field root made at start-up with the zone's field-frame
// hook (one field frame in each interval step while a zone is loaded) and the player
// controller's field services; all undone at shutdown.
#pragma once

namespace vireo::zone {
class ZoneInterface;
}
namespace vireo::cinema {
class CinemaController;
}

namespace vireo {

void startGameField(zone::ZoneInterface* zones);
void stopGameField(zone::ZoneInterface* zones);
// Gives the cinema controller the field's talk manager (its skip state), which the cinemas
// call while they run; null takes it back.
void connectGameFieldToCinema(cinema::CinemaController* controller);
// One field frame: nothing without a field root or without a loaded zone.
void runGameFieldFrame(zone::ZoneInterface& zones);

}  // namespace vireo
