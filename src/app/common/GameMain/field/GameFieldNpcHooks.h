// The scene data sheet's field NPC hooks as the running game answers them: the map's NPC
// folders register into the field object manager's mission NPC manager, numbered from 0 for
// each map.
#pragma once

namespace vireo {

// Given with the field (startGameField) and taken back with it: without a field the sheet
// registers nothing and says so once.
void installGameFieldNpcHooks();
void removeGameFieldNpcHooks();

}  // namespace vireo
