// Start and end of the game database: creating its objects and registering their saved
// sections at start-up, starting a new or continued game, ending one, and binding the
// database again to the data sheets after they are (re)loaded. The main state machine, the
// resident initialiser, the zone and the battle call these on their own thread while no
// battle or zone is active.
#pragma once
#include <cstdint>

namespace vireo::db {

// Creates every database object that is missing, in a fixed order; an object whose creation
// fails stays null and the later steps go on without it.
void createDatabase();
// The saved sections in their fixed order: the party manager (its bags and party), the
// battle results, the configuration, the menu, the equipment, the ability items, the
// field battle set-up and the total battle score.
void registerSaveData();
// mode 1: continue after a save was loaded; 0: a new game from the data sheets.
void initGame(std::int32_t mode);
void exitGame();
// Before each battle: the resident sheets looked up again, the relink callbacks in slot
// order and the battle constants re-read; 1.
std::int32_t reloadDatasheets();
void resolveDatasheets();
// After each zone load: placeholders, equipment and ability item records and the map layer
// table bound again.
void refreshAfterZoneLoad();
// Every character record released whatever its references / those marked temporary.
void releaseAllCharas();
void releaseTemporaryCharas();

// The style table of the sixteen styles' first ten, read from the named sheet.
void loadStyleTable(const char* sheetName);

}  // namespace vireo::db
