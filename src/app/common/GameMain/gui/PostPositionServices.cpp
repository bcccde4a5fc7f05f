// The post position cache's and the navigation map's view of the field: the player's world
// transform, the zone and the area.
#include <app/common/GameMain/gui/GameGuiHooks.h>

#include <app/common/db/resident/DatabaseAreaTable.h>
#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/gui/product/map/GuiNaviMap.h>
#include <app/common/sns/SnsPostPosition.h>

namespace vireo {

void installPostPositionServices() {
    sns::PostPositionServices services;
    services.playerPosition = [](sns::Vector* out) {
        field::api::Matrix44 m;
        field::api::GetPlayerMatrix(&m);
        *out = m[3];
    };
    services.zoneNumber = []() -> std::int32_t { return field::api::currentZoneId(); };
    // The area the field's navigation map put the player in.
    services.fieldAreaNumber = [](std::int32_t* area) -> bool {
        if (field::FieldInterface::getInstance() == nullptr) return false;
        *area = db::getAreaNumber();
        return true;
    };
    sns::setPostPositionServices(services);
    // The map's player arrow follows the field's player.
    gui::GuiNaviMap::setPlayerMatrixSource([](field::api::Matrix44* out) -> bool {
        field::api::GetPlayerMatrix(out);
        return true;
    });
}

}  // namespace vireo
