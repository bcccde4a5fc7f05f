// The field in the running game: the field root made at start-up with the zone's field-frame
// hook (one field frame in each interval step while a zone is loaded) and the player
// controller's field services; all undone at shutdown.
#pragma once
#include <cstdint>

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

// The world clock's record in the database. The party manager keeps the clock's time: a new
// game's, then the clock's own, written back after every field frame, so a zone's restore
// goes on from where the clock stood. The database has no place for the clock's state word or
// second value, so a restore keeps the clock's own. False without a party manager.
bool gameDatabaseClock(std::uint32_t* state, std::uint64_t* second, std::uint64_t* time);
void gameStoreClock(std::uint32_t state, std::uint64_t base);
// Whether the world clock runs: its state bit 0, set once it is restored from the database.
bool gameWorldClockRuns();

}  // namespace vireo
