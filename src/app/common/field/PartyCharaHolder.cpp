/*
 * Stores the party's placement and passes matrices and an actor parameter on to the members' scene
 * objects.
 */
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PartyCharaHolder.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::field {

// Missing matrices fall back to the first: with count 2, member 2 gets matrix 0. Slots without a
// member still store their placement.
void PartyCharaHolder::placeMembers(std::int32_t playerId, const Matrix44* matrices, std::int32_t count,
                                    std::int32_t markerIndex) {
    if (!matrices || count < 1) return;
    leader_ = playerId;
    markerIndex_ = markerIndex;
    for (std::int32_t i = 0; i < kMembers; ++i) {
        placement_[i] = matrices[i < count ? i : 0];
        if (members_[i] >= 0) api::SetObjectMatrix(members_[i], placement_[i], 0);
    }
}

// Packs the ids and empties the slots: {7, -1, 9} gives out {7, 9} and returns 2; out[2] isn't
// written. Leader, marker and placements stay.
std::int32_t PartyCharaHolder::releaseMembers(std::int32_t out[kMembers]) {
    std::int32_t n = 0;
    for (std::int32_t& id : members_) {
        if (id >= 0) out[n++] = id;
        id = -1;
    }
    return n;
}

void PartyCharaHolder::restoreMembers() {
    FieldObjectManager* objects = FieldObjectManager::getInstance();
    if (!objects) return;
    for (std::int32_t id : members_) {
        const FieldObject* record = objects->getObject(id);
        if (record && record->sceneHandle != -1) scene::api::SetActorParam(record->sceneHandle, 29, 1);
    }
}

}  // namespace vireo::field
