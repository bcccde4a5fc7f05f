// The post position cache's view of the field: the player's world position and the zone.
#include <app/common/GameMain/gui/GameGuiHooks.h>

#include <app/common/field/FieldApiFrame.h>
#include <app/common/field/FieldApiPlayer.h>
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
    sns::setPostPositionServices(services);
}

}  // namespace vireo
