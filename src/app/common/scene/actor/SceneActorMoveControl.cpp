// The actor's side of its move control.
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>

namespace vireo::scene {

bool SceneActor::refusesJump() {
    const Scene* scene = Scene::getInstance();
    return scene && scene->playerJumpCancelSwitch && isPlayer(true);
}

void SceneActor::onJumpEnd(bool /*landingTest*/) {
    // The ground test and the body's switch back to ground movement belong to the engine body.
    if (SceneObjectMoveControl* move = detail::moveControlOf(*this)) move->clearFallAndJump();
}

}  // namespace vireo::scene
