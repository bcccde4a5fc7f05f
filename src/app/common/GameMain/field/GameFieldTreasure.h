// The field's treasures as the running game opens them: the heroine's decide button on a closed
// treasure (a shown object NPC holding a treasure cinema) gives the party what its
// "r_treasurebox" chain holds (items to the bag, an amount without an item as money), shows the
// item-get notice of its first link, counts the opened box and gives the object's row the
// opened look 1, which the scene data sheet keeps and the save with it; the population then
// shows the box under its opened spec. The items lying on the ground are walked over to be
// taken. Field thread.
#pragma once
#include <cstdint>

namespace vireo {

// FieldHostHooks::openTreasure: false (one line) when the object shows no closed treasure or
// its chain names nothing the party can take.
bool openGameTreasure(std::int32_t object);

// A lost item lying on the ground within reach of the heroine's feet as she walks goes into the
// bag (one of it) with its item-get notice, and leaves the ground; one a frame, none while she
// stands still, may not act (a battle, a warp) or the bag refuses it (said, and it stays).
constexpr float kLostItemReach = 1.0f;
constexpr float kLostItemStep = 0.01f;  // metres a frame that count as a step
bool pickUpGameLostItem();

}  // namespace vireo
