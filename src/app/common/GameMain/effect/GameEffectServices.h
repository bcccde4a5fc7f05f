// The effects layer's view of the scene and its neighbours as the running game answers them:
// the scene's objects, actors, cameras and flags, the zone's action-effect sheet, the effect
// controls' sound, ground, wind, light, clock, configuration and main-state sources.
#pragma once

namespace vireo::ds {
class Datasheet;
}

namespace vireo {

// Installs (or removes) the effects layer's view of the scene as far as the scene answers
// today (object flags, character ids, the current camera); every other question keeps the
// effects layer's absent answer until its owner answers it.
void installGameEffectServices(bool on);
// The zone's "r_acteff" sheet, which the effects resolve action effects through; null when
// the sheet is missing. Borrowed until the next call.
void setGameActionEffectSheet(const ds::Datasheet* sheet);

}  // namespace vireo
