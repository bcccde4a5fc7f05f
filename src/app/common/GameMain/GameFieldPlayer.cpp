#include <app/common/GameMain/GameFieldPlayer.h>

#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo {

bool createGameFieldPlayer() {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    field::PlayerController* player = field::PlayerController::getInstance();
    if (!root || !player || player->playerObjectId() >= 0) return false;
    // The start matrix is the one the load request's marker or the last placement left.
    const field::FieldInterface::Matrix44 start = root->startMatrix();
    field::api::CreatePlayerAndParty(&start, 1, root->partyHolder().markerIndex());
    const std::int32_t id = player->playerObjectId();
    FixedName chara;
    field::api::GetObjectCharaName(id, &chara);
    debugPrintf("[Field] the player <%.15s> created at (%.2f, %.2f, %.2f): object %d, scene object %d\n",
                chara.c_str(), double(start.row[3].x), double(start.row[3].y), double(start.row[3].z), id,
                player->playerHandle());
    if (id < 0) return false;
    // The field camera starts behind her where she stands.
    field::FieldInterface::Matrix44 placed;
    field::api::GetPlayerMatrix(&placed);
    root->startFieldCamera(placed);
    return true;
}

}  // namespace vireo
