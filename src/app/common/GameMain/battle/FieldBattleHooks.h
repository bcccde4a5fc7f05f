// The field battle set-up's reach into the application: its main-thread queue and the
// loaders (idleness, background sets, chara specs). Hooks whose owners are not built yet
// stay unset and answer absent.
#pragma once

#include <app/common/db/battle/DatabaseFieldBattle.h>

namespace vireo {

// The set-up's hooks over the running application (each answers absent without one).
db::FieldBattleServices makeFieldBattleServices();
// Hands them to the set-up (once, at start-up).
void installFieldBattleServices();

}  // namespace vireo
