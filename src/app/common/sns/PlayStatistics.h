// The play statistics the social posts draw on. This program keeps none yet: a battle's
// score is not recorded (said once).
#pragma once

namespace vireo::sns {

void recordBattleScore();

}  // namespace vireo::sns
