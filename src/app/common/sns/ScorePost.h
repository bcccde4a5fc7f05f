// The boss battle the score result list chose last: its battle situation and the difficulty
// shown, for a post of its score. GUI thread.
#pragma once
#include <cstdint>

namespace vireo::sns {

extern std::int32_t ScorePostSituationId;
extern std::int32_t ScorePostDifficulty;

}  // namespace vireo::sns
