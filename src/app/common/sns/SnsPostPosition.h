// Where the photo of a post was taken: the player's position stored when the GUI hides the
// navigation map, with the zone it was taken in. Written on the GUI thread under the GUI
// manager's lock, cleared when a game starts, read by the post request's worker without a
// lock (a post reads it only while no map change runs). Kept below the database so the
// database's new-game step can clear it; the field answers through PostPositionServices.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::sns {

using Varn::Kiva::Engine::Math::Vector;

constexpr std::int32_t kPostZoneSpecial = 110;

// What the cache needs of the field; each absent hook answers as a game without a field: the
// player at the origin (w 1), zone -1.
struct PostPositionServices {
    void (*playerPosition)(Vector* out) = nullptr;  // the translation of the player's world matrix
    std::int32_t (*zoneNumber)() = nullptr;
    bool (*fieldAreaNumber)(std::int32_t* area) = nullptr;  // the field's current area; false without a field
};
void setPostPositionServices(const PostPositionServices& services);
// The zone number the field reports now (-1 without it).
std::int32_t currentPostZone();
// The player's position as the field reports it now.
Vector currentPlayerPosition();
// The field's current area number; false without a field.
bool currentFieldArea(std::int32_t* area);

void storePostPosition();
void clearPostPosition();
// The stored position while the current zone is the stored one; (1, 1, 1, 1) in zone 110;
// else current.
Vector getPostPosition(const Vector& current);

namespace testing {
Vector storedPostPosition();
std::int32_t storedPostZone();
}  // namespace testing

}  // namespace vireo::sns
