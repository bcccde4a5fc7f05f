#pragma once

namespace vireo {

// Once the zone's field is entered and its map set is built, the party leader and the party
// are created at the field root's start matrix (the load request's marker or the last
// placement), and the field camera starts behind her. Nothing happens while a player exists or
// without a field root; answers whether the player was created.
bool createGameFieldPlayer();

}  // namespace vireo
