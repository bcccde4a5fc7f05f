/*
 * Stores one position together with its zone number and gives it back while the live zone still
 * equals the stored one.
 */
#include <app/common/sns/SnsPostPosition.h>

namespace vireo::sns {
namespace {
PostPositionServices gServices;
Vector gPosition{0.0f, 0.0f, 0.0f, 0.0f};
std::int32_t gZone = -1;
}  // namespace

void setPostPositionServices(const PostPositionServices& services) {
    gServices = services;
}

std::int32_t currentPostZone() {
    return gServices.zoneNumber != nullptr ? gServices.zoneNumber() : -1;
}

Vector currentPlayerPosition() {
    Vector p{0.0f, 0.0f, 0.0f, 1.0f};
    if (gServices.playerPosition != nullptr) gServices.playerPosition(&p);
    return p;
}

bool currentFieldArea(std::int32_t* area) {
    return gServices.fieldAreaNumber != nullptr && gServices.fieldAreaNumber(area);
}

void storePostPosition() {
    gPosition = currentPlayerPosition();
    gZone = currentPostZone();
}

void clearPostPosition() {
    gPosition = Vector{0.0f, 0.0f, 0.0f, 0.0f};
    gZone = -1;
}

Vector getPostPosition(const Vector& current) {
    const std::int32_t zone = currentPostZone();
    // This test comes first, so a position stored in zone 110 is returned there instead of (1, 1,
    // 1, 1). After a clear, an absent zone hook also answers -1 and matches, giving (0, 0, 0, 0).
    if (zone == gZone) return gPosition;
    if (zone == kPostZoneSpecial) return Vector{1.0f, 1.0f, 1.0f, 1.0f};
    return current;
}

namespace testing {
Vector storedPostPosition() {
    return gPosition;
}
std::int32_t storedPostZone() {
    return gZone;
}
}  // namespace testing

}  // namespace vireo::sns
