/*
 * Defines two program-wide values that start at -1 and 0.
 */
#include <app/common/sns/ScorePost.h>

namespace vireo::sns {

std::int32_t ScorePostSituationId = -1;
std::int32_t ScorePostDifficulty = 0;

}  // namespace vireo::sns
