// The action player's attach points and element lookup on its engine actor.
#include <app/common/scene/SceneActorActionPlayer.h>
#include <app/common/scene/SceneAttachPointTables.h>

#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <cstring>

namespace vireo::scene {

const char* SceneActorActionPlayer::getAttachPointName(std::int32_t index) {
    // Indexes are computed from data by some callers: outside the table is no name.
    return index >= 0 && index < kAttachPoints ? attach_tables::kNames[index] : nullptr;
}

const char* SceneActorActionPlayer::getAttachPointBone(std::int32_t index) {
    return index >= 0 && index < kAttachPoints ? attach_tables::kBones[index] : nullptr;
}

std::int32_t SceneActorActionPlayer::findAttachPoint(const char* name) {
    if (!name) return 0;
    // Entry 0 is skipped because 0 is also the answer for a null or unknown name.
    for (std::int32_t i = 1; i < kAttachPoints; ++i)
        if (std::strcmp(attach_tables::kNames[i], name) == 0) return i;
    return 0;
}

std::int32_t SceneActorActionPlayer::findElement(const ElementReference& element, bool strict) const {
    if (!engineActor_) return -1;
    // Passing a null name on as -1 lets the getters' "no name" answer flow through without a test
    // at each call.
    auto lookUp = [&](const char* name) -> std::int32_t {
        if (!name) return -1;
        return strict ? engineActor_->FindJointExact(name) : engineActor_->FindJoint(name);
    };
    switch (element.kind) {
    case 0: {
        const std::int32_t index = lookUp(getAttachPointName(element.value));
        // The attach point's own name wins, and its bone is the fallback when the model lacks that
        // joint. An index outside the table fails both lookups and gives -1.
        return index >= 0 ? index : lookUp(getAttachPointBone(element.value));
    }
    case 1:
    case 2:
        return lookUp(element.name);
    case 3:
        // The value is already the element index and is returned without a check against the
        // actor's joints.
        return element.value;
    default:
        return -1;
    }
}

}  // namespace vireo::scene
