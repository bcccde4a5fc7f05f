// The battle's values as the GUI's facade reads them (gui::api::BattleValueSource), answered by
// the running battle under its lock.
#pragma once
#include <app/common/gui/GuiApi.h>

namespace vireo {

const gui::api::BattleValueSource& gameBattleValueSource();

}  // namespace vireo
