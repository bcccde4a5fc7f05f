#include <app/common/GameMain/field/GameFieldTreasure.h>
#include <app/common/GameMain/field/GameMissionNpcWorld.h>

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/field/FieldObjectManager.h>
#include <app/common/gui/GuiApi.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo {

namespace {
constexpr std::int32_t kMostLinks = 8;
constexpr std::int32_t kOpenedLook = 1;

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
    if (count == 0) {
        debugPrintf("[Treasure] %.16s: no r_treasurebox row \"%.16s\": it stays closed\n", box->name.c_str(),
                    treasure.c_str());
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const db::TreasureLink& link = links[i];
        if (link.item.isEmpty())
            db::addDovin(link.count);
        else if (!db::addItem(&link.item, link.count, 0))
            debugPrintf("[Treasure] %.16s: the party cannot take %.16s x%d\n", box->name.c_str(), link.item.c_str(),
                        link.count);
    }
    db::countTreasureBox();
    gui::api::showItemGetMessage("", links[0].item, links[0].count, "", 0, false, 0, false);
    GameMissionNpcWorld::setObjectRowLook(std::int32_t(box->objectWord & field::ai::ObjectNpc::kRowMask), kOpenedLook);
    debugPrintf("[Treasure] she opens %.16s (%.16s): %.16s x%d\n", box->name.c_str(), treasure.c_str(),
                links[0].item.isEmpty() ? "money" : links[0].item.c_str(), links[0].count);
    return true;
}

}  // namespace vireo
