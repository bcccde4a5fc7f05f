// Small questions about the game's current place that many modules ask.
#pragma once

namespace vireo {

// True while the game database's current zone is zone 100 (false before any zone exists).
bool isCurrentZone100();

}  // namespace vireo
