// A battle character's scene actor as the scene API has it.
#include <app/common/GameMain/battle/GameBattleServices.h>

#include <app/common/scene/api/SceneApi.h>

namespace vireo {

bool GameBattleServices::actorOnGround(std::int32_t object) { return scene::api::IsActorOnGround(object); }

void GameBattleServices::playActorMotionFlags(std::int32_t object, const FixedName& motion, std::uint32_t flags,
                                              std::int32_t value) {
    scene::api::PlayActorMotionByName(object, motion, flags, value);
}

// A null name answers false before FixedName::fromText is given the pointer. The scene's integer
// answer counts as yes when it is not 0.
bool GameBattleServices::actorHasMotion(std::int32_t object, const char* motion) {
    return motion != nullptr && scene::api::HasActorMotion(object, FixedName::fromText(motion)) != 0;
}

// Null is refused as in actorHasMotion. The scene's non-zero answer becomes true, so false covers
// both a missing name and a request it did not take.
bool GameBattleServices::requestActorMotion(std::int32_t object, const char* motion) {
    return motion != nullptr && scene::api::RequestActorMotionByName(object, FixedName::fromText(motion), 0) != 0;
}

// Takes x from the scene's size query. A failed query gives 0, which a caller cannot tell from an
// object of zero size.
float GameBattleServices::actorRadius(std::int32_t object) {
    Vector size{0.0f, 0.0f, 0.0f, 0.0f};
    return scene::api::GetObjectSize(object, &size) != 0 ? size.x : 0.0f;
}

// Takes y from the same query as it stands, with no halving here, and 0 when the query fails.
float GameBattleServices::actorHalfHeight(std::int32_t object) {
    Vector size{0.0f, 0.0f, 0.0f, 0.0f};
    return scene::api::GetObjectSize(object, &size) != 0 ? size.y : 0.0f;
}

float GameBattleServices::actorMoveSpeed(std::int32_t object, bool run) {
    return scene::api::GetActorMoveSpeed(object, run);
}

std::int32_t GameBattleServices::actorModeField(std::int32_t object) {
    return scene::api::GetActorAttributeField(object);
}

void GameBattleServices::playSceneMotion(std::int32_t object, const FixedName& motion, std::int32_t priority) {
    scene::api::PostCommand93(object, motion, priority);
}

}  // namespace vireo
