// The outfit colours the field's colour correction reads and writes: the database's table; and
// the garb colours put onto the player's model.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Renderer {
class DrawableObject;
}

namespace vireo::field {
class FieldColorCorrectDatabase;
class FieldColorCorrectManager;
}  // namespace vireo::field

namespace vireo {

// The one instance the field is given; it lives as long as the program.
field::FieldColorCorrectDatabase* gameFieldOutfitColours();

// Part `part` (node 6 + part) of the garb's colour set `set` (1-3; 0 the garb's default
// colours); false, white, for a part the garb does not colour or a set outside 0-3.
bool garbPartColour(const field::FieldColorCorrectManager& colours, const FixedName& garb, std::int32_t set,
                    std::int32_t part, float rgba[4]);
// The player's current style garb in the colours of its current set on the drawable's
// colour-correction nodes, one notice line a node; nothing without the field's colour store
// or a garb. The scene calls it for each drawable of the player.
void applyPlayerGarbColours(Varn::Kiva::Engine::Dw::Renderer::DrawableObject* drawable);
// The same on the field player's drawable as it stands (after the menus changed the colours);
// false without a player drawable.
bool reapplyPlayerGarbColours();
// Each field frame: the colours go onto a player drawable that has not had them (a new
// player, a model made again), once.
void followPlayerGarbColours();

}  // namespace vireo
