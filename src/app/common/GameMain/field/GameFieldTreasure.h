// The field's treasures as the running game opens them: the heroine's decide button on a closed
// treasure (a shown object NPC holding a treasure cinema) gives the party what its
// "r_treasurebox" chain holds (items to the bag, an amount without an item as money), shows the
// item-get notice of its first link, counts the opened box and gives the object's row the
// opened look 1, which the scene data sheet keeps and the save with it; the population then
// shows the box under its opened spec. Field thread.
#pragma once
#include <cstdint>

namespace vireo {

// FieldHostHooks::openTreasure: false (one line) when the object shows no closed treasure or
// its chain names nothing the party can take.
bool openGameTreasure(std::int32_t object);

}  // namespace vireo
