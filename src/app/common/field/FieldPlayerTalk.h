// The heroine's decide button on what she aims at. Talks: aimed at a talk partner (the action target of
// a talk), a press asks TalkToObject for the talk named by the partner's talk name (its
// second), from her, as a talk the player chose (available whenever it has a record). While it
// runs she may not act; a press within kPressGapFrames of the end of the last talk (the press
// that closed its last window) starts none. Field thread.
#pragma once
#include <cstdint>

namespace vireo::field {

struct PlayerActionTarget;
struct TalkHandle;

constexpr std::uint32_t kPressGapFrames = 10;

// The talk started for the target, or null: not a talk target, a talk already running, the
// player unable to act, no talk of that name, or no room for another talk.
TalkHandle* startPlayerTalk(const PlayerActionTarget& target);
// The treasure of an open target opened by the game (its host hook); false when it is no
// open target, the player may not act or nothing was opened.
bool openPlayerTreasure(const PlayerActionTarget& target);
// Once a field frame after the action target: with the decide button pressed this frame,
// startPlayerTalk on a talk target, openPlayerTreasure on an open target.
void updatePlayerDecide(const PlayerActionTarget& target, bool decidePressed);

}  // namespace vireo::field
