// The player controller's field services as the running game answers them: the zone slot's
// name, the field objects' models, map-area boxes and matrices, the database's area names and
// characters.
#pragma once

namespace vireo::field {
class PlayerFieldServices;
}
namespace vireo::zone {
class ZoneInterface;
}

namespace vireo {

// The one instance the field is given; it lives as long as the program.
field::PlayerFieldServices* gamePlayerFieldServices();
// The zone interface the services read the current zone's slot from (null: none).
void setGamePlayerFieldZones(zone::ZoneInterface* zones);
zone::ZoneInterface* gamePlayerFieldZones();

}  // namespace vireo
