/*
 * Answers from the database's current zone id, read afresh on each call.
 */
#include <app/common/main/GameQueries.h>

#include <app/common/db/menu/DatabaseConfig.h>

namespace vireo {

bool isCurrentZone100() { return db::getCurrentZoneId() == 100; }

}  // namespace vireo
