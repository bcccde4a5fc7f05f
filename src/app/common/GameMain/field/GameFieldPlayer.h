#pragma once

#include <cstdint>

namespace Varn::Kiva::Engine::Math {
struct Matrix44;
}

namespace vireo {

// Once the zone's field is entered and its map set is built, the party leader and the party
// are created and the field camera starts behind her. A placement already made (a script's,
// a battle's return) holds; without one she starts at the field's entry marker: the party
// holder's marker, else the map's first player entry; without any marker at the root's start
// matrix. Nothing happens while a player exists or without a field root; answers whether the
// player was created.
bool createGameFieldPlayer();

// The field's marker lookup over the current scene data sheet: the index-th player-entry
// marker's three matrices; false without a sheet or such a marker. The game installs it as
// the field host's marker hook.
bool gameMarkerMatrices(std::int32_t index, Varn::Kiva::Engine::Math::Matrix44 out[3]);

}  // namespace vireo
