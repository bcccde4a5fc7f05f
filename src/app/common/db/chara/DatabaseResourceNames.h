// The database's resource names: the current character set (written by the character loader
// and the character-set request) and the two pending overrides a loaded game takes in place
// of its saved sets (read and cleared by the loader's save section).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

namespace vireo::db {

FixedName getCurrentCharaSetName();
void setCurrentCharaSetName(const FixedName& name);

// Either may be empty (no override).
void setPendingOverrideNames(const FixedName& bgSet, const FixedName& charaSet);
// True with the name when that override is set; it is cleared.
bool takePendingBgSetOverride(FixedName* out);
bool takePendingCharaSetOverride(FixedName* out);

}  // namespace vireo::db
