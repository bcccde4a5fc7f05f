/*
 * Creates the player and her party when the field has none, and starts the field camera from where
 * she was placed. The starting place is chosen in a fixed order: the loaded game's placement, then
 * a start matrix already set on the root, then a player-entry marker, and last the root's start
 * matrix as it stands. The marker is looked up through the field's host hook, for which
 * gameMarkerMatrices has the matching form.
 */
#include <app/common/GameMain/field/GameFieldPlayer.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/menu/DatabaseSave.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiLoad.h>
#include <app/common/field/FieldApiObject.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/datasheet/SceneDataSheet.h>

#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {
// A fresh field without a marker of its own starts at the map's first player entry.
constexpr std::int32_t kFirstEntryMarker = 0;
}  // namespace

bool gameMarkerMatrices(std::int32_t index, Varn::Kiva::Engine::Math::Matrix44 out[3]) {
    const scene::SceneDataSheet* sheet = scene::getCurrentDataSheet();
    // The sheet must fill the full number of matrices; a smaller count is taken as no marker.
    return sheet != nullptr && sheet->getMarkerMatrices(index, out) == scene::SceneDataSheet::kMarkerMatrixCount;
}

bool createGameFieldPlayer() {
    field::FieldInterface* root = field::FieldInterface::getInstance();
    field::PlayerController* player = field::PlayerController::getInstance();
    if (!root || !player || player->playerObjectId() >= 0) return false;
    field::FieldInterface::Matrix44 starts[3];
    // All three places hold the root's matrix from the start, so the array is filled whichever way
    // is taken below.
    starts[0] = starts[1] = starts[2] = root->startMatrix();
    std::int32_t count = 1;
    std::int32_t marker = root->partyHolder().markerIndex();
    // A loaded game puts her where the save was made, once: a placement the save holds has a
    // position (w 1); a game begun anew has none.
    const Varn::Kiva::Engine::Math::Matrix44 saved = db::getHistoryPlacement();
    const bool fromSave = db::getOnLoadFlag() != 0 && saved.row[3].w == 1.0f;
    if (fromSave) {
        starts[0] = starts[1] = starts[2] = saved;
        // The placement is used up: with row 3 at zero its w is no longer 1, so the test above
        // fails the next time and a later field entry does not go back to the save point.
        Varn::Kiva::Engine::Math::Matrix44 none = saved;
        none.row[2] = none.row[3] = Varn::Kiva::Engine::Math::Vector{0.0f, 0.0f, 0.0f, 0.0f};
        db::setHistoryPlacement(none);
        debugPrintf("[Field] the loaded game's placement: the player stands where it was saved\n");
    } else if (!root->getFlag(field::FieldInterface::kFlagStartMatrix)) {
        // A negative marker means that the party holder has none; a marker of 2 is used as it is,
        // and -1 becomes 0.
        const std::int32_t entry = marker >= 0 ? marker : kFirstEntryMarker;
        const field::api::FieldHostHooks hooks = field::api::fieldHostHooks();
        if (hooks.markerMatrices && hooks.markerMatrices(entry, starts)) {
            // Count and marker change only when the lookup succeeds. Otherwise one matrix and the
            // party holder's own marker go on to the creation.
            count = 3;
            marker = entry;
        } else {
            field::api::sayAbsentOnce("the map's player-entry marker");
        }
    }
    const field::FieldInterface::Matrix44& start = starts[0];
    field::api::CreatePlayerAndParty(starts, count, marker);
    // The id is read back from the controller, and a negative one means that no player was made;
    // the camera is then left alone.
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
