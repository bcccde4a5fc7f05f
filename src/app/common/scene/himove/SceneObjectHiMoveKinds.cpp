#include <app/common/scene/Scene.h>
#include <app/common/scene/SceneLocal.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMotionSet.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlMoveTo.h>
#include <app/common/scene/himove/SceneObjectHiMoveControlOnGround.h>
#include <app/common/scene/himove/SceneObjectHiMoveKinds.h>
#include <app/common/scene/himove/Unit/SceneObjectHiMoveUnitTargetMove.h>

#include <new>

namespace vireo::scene {
namespace {

// The record owns its control: releasing the record deletes it.
class OwningHiMoveRecord : public SceneObjectControlBase {
public:
    explicit OwningHiMoveRecord(ISceneObjectControl* c) : SceneObjectControlBase(c) { flags |= kFlagOwnedByScene; }
    ~OwningHiMoveRecord() override { delete control; }
};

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
        case kHiMoveKindPathFindTarget:
            detail::logAbsentOnce("the path-find movement controls");
            return nullptr;
        default:
            return nullptr;
    }
}

}  // namespace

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
    if (!scene) return -1;
    ISceneObjectControl* control = newControl(kind);
    if (!control) return -1;
    auto* record = new (std::nothrow) OwningHiMoveRecord(control);
    if (!record) {
        delete control;
        return -1;
    }
    const std::int32_t id = scene->addControlSlot(record);
    if (id == -1) delete record;
    return id;
}

}  // namespace vireo::scene
