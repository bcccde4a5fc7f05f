/*
 * Opens treasure boxes on request and picks up lost items as the heroine walks over them.
 * openGameTreasure finds the closed box, reads its chain of links, gives their contents and then
 * sets the opened look on the object's row. pickUpGameLostItem is meant to run once a frame: it
 * compares her feet with the position kept from the call before, so it depends on being called
 * regularly. Both end with the item-get notice.
 */
#include <app/common/GameMain/field/GameFieldTreasure.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/gui/GuiApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {
// The array size and the read limit of a chain: links past the eighth are not given.
constexpr std::int32_t kMostLinks = 8;
constexpr std::int32_t kOpenedLook = 1;

// Searches the active objects alone, and an object whose treasure is already open does not match,
// so a second press on the same box finds nothing.
const field::ai::ObjectNpc* closedTreasureAt(std::int32_t object) {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    if (objects == nullptr) return nullptr;
    for (const field::ai::ObjectNpc* n = objects->missionNpcs().activeObjects().head; n != nullptr; n = n->next)
        if (n->fieldObject == object && field::FieldObjectManager::isClosedTreasure(*n)) return n;
    return nullptr;
}
}  // namespace

bool openGameTreasure(std::int32_t object) {
    const field::ai::ObjectNpc* box = closedTreasureAt(object);
    if (box == nullptr) {
        debugPrintf("[Treasure] object %d shows no closed treasure\n", object);
        return false;
    }
    const FixedName treasure = GameMissionNpcWorld::treasureOf(*box);
    db::TreasureLink links[kMostLinks];
    const std::int32_t count = db::readTreasureChain(&treasure, links, kMostLinks);
    // Nothing has been given or counted yet, so the box can be tried again.
    if (count == 0) {
        debugPrintf("[Treasure] %.16s: no r_treasurebox row \"%.16s\": it stays closed\n", box->name.c_str(),
                    treasure.c_str());
        return false;
    }
    // A link without an item is money: {potion, 2} followed by {empty, 500} gives two potions and
    // then 500 money. A refused item is logged and the loop goes on to the later links.
    for (std::int32_t i = 0; i < count; ++i) {
        const db::TreasureLink& link = links[i];
        if (link.item.isEmpty())
            db::addDovin(link.count);
        else if (!db::addItem(&link.item, link.count, 0))
            debugPrintf("[Treasure] %.16s: the party cannot take %.16s x%d\n", box->name.c_str(), link.item.c_str(),
                        link.count);
    }
    db::countTreasureBox();
    // links[0] exists because a count of 0 has returned above.
    gui::api::showItemGetMessage("", links[0].item, links[0].count, "", 0, false, 0, false);
    GameMissionNpcWorld::setObjectRowLook(std::int32_t(box->objectWord & field::ai::ObjectNpc::kRowMask), kOpenedLook);
    debugPrintf("[Treasure] she opens %.16s (%.16s): %.16s x%d\n", box->name.c_str(), treasure.c_str(),
                links[0].item.isEmpty() ? "money" : links[0].item.c_str(), links[0].count);
    return true;
}

namespace {
// Where her feet stood the frame before (none after a frame she could not act in).
bool gFeetKnown = false;
// Meaningful only while gFeetKnown is set.
float gLastFeet[3] = {};
}  // namespace

bool pickUpGameLostItem() {
    field::FieldObjectManager* objects = field::FieldObjectManager::getInstance();
    const field::PlayerController* player = field::PlayerController::getInstance();
    scene::Vector at;
    // Taken by her own steps: not while she may not act (a battle, a warp, an event).
    if (objects == nullptr || (objects->stateWord & field::FieldObjectManager::kStateSuspended) != 0 ||
        !field::isPlayerOperationEnabled() || player == nullptr || player->playerHandle() < 0 ||
        scene::api::GetObjectPosition(player->playerHandle(), &at) == 0) {
        // Forgetting the position keeps the jump of a warp or a battle's return from counting as a
        // step on the next good frame.
        gFeetKnown = false;
        return false;
    }
    const float feet[3] = {at.x, at.y, at.z};
    const float dx = feet[0] - gLastFeet[0], dy = feet[1] - gLastFeet[1], dz = feet[2] - gLastFeet[2];
    // Compared as squares to spare the root: a move of 0.02 gives 0.0004, above 0.0001, and
    // counts.
    const bool stepped = gFeetKnown && dx * dx + dy * dy + dz * dz > kLostItemStep * kLostItemStep;
    // Stored before the returns below, so the comparison is with the previous frame and slow drift
    // does not add up to a step.
    gFeetKnown = true;
    for (int i = 0; i < 3; ++i) gLastFeet[i] = feet[i];
    // Standing on an item (the party back from a battle where it fell) takes nothing yet.
    if (!stepped) return false;
    field::ai::MissionNpcManager& npcs = objects->missionNpcs();
    field::ai::ObjectNpc* lying = npcs.lostItemWithin(feet, kLostItemReach);
    // Not before the item's body stands where she can see it.
    if (lying == nullptr || !gameMissionNpcWorld().hasLiveSceneObject(lying->name))
        return false;
    const FixedName item = lying->lostItem->name;
    // The bag is asked before the item leaves the ground, so a refusal loses nothing.
    if (!db::addItem(&item, 1, 0)) {
        // Remembers the last refused item, so walking about on it logs one line and not one a
        // frame.
        static FixedName refused{};
        if (!(refused == item)) debugPrintf("[Treasure] the bag cannot take %.16s: it stays on the ground\n", item.c_str());
        refused = item;
        return false;
    }
    field::ai::MissionNpcManager::takeLostItem(*lying);
    gui::api::showItemGetMessage("", item, 1, "", 0, false, 0, false);
    debugPrintf("[Treasure] she picks up %.16s from the ground at (%.2f, %.2f, %.2f): %d held\n", item.c_str(),
                double(feet[0]), double(feet[1]), double(feet[2]), db::getItemHeldCount(&item));
    return true;
}

}  // namespace vireo
