/*
 * Turns a kind code into a newly allocated control and hands it to the scene's control table,
 * which gives back the id. One function answers whether a kind has a control without building it;
 * the other builds and registers it. Both rest on switches over the same kind constants, so a kind
 * added to one must be added to the other.
 */
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMotionSet.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMoveTo.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlPathFindOnGround.h>
#include <app/common/scene/himove/SceneObjectHiMoveKinds.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>

#include <new>

namespace vireo::scene {
namespace {

// A new control of the kind; null for a kind without one.
ISceneObjectControl* newControl(std::int32_t kind) {
    switch (kind) {
        case kHiMoveKindOnGroundPosition:
            return new (std::nothrow) SceneObjectHiMoveControlOnGroundPositon;
        case kHiMoveKindOnGroundTarget:
            return new (std::nothrow) SceneObjectHiMoveControlOnGroundTarget;
        case kHiMoveKindMoveStop:
            return new (std::nothrow) SceneObjectHiMoveControlMoveStop;
        case kHiMoveKindMoveDirAutoJump:
            return new (std::nothrow) SceneObjectHiMoveControlMoveDirAutoJump;
        case kHiMoveKindMotionSet:
            return new (std::nothrow) SceneObjectHiMoveControlMotionSet;
        case kHiMoveKindPathFindPosition:
            return new (std::nothrow) SceneObjectHiMoveControlPathFindPositionOnGround;
        case kHiMoveKindPathFindTarget:
            return new (std::nothrow) SceneObjectHiMoveControlPathFindTargetOnGround;
        // A null result covers both an unlisted kind and a failed nothrow allocation, so the
        // caller can't tell them apart from the pointer.
        default:
            return nullptr;
    }
}

}  // namespace

// Must list the same kinds as newControl; a kind missing here would be reported as having no
// control although the factory can build one.
bool hiMoveKindHasControl(std::int32_t kind) {
    switch (kind) {
        case kHiMoveKindPathFindPosition:
        case kHiMoveKindPathFindTarget:
        case kHiMoveKindOnGroundPosition:
        case kHiMoveKindOnGroundTarget:
        case kHiMoveKindMoveDirAutoJump:
        case kHiMoveKindMotionSet:
        case kHiMoveKindMoveStop:
            return true;
        default:
            return false;
    }
}

std::int32_t createHiMoveControl(std::int32_t kind) {
    Scene* scene = Scene::getInstance();
    // The scene is checked before newControl runs, so no control is allocated when there is no
    // table to own it.
    if (!scene) return -1;
    return scene->addOwnedControl(newControl(kind));
}

}  // namespace vireo::scene
