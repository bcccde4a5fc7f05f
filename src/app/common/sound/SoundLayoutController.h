// The game's layout sound controller under the name the scene data sheet knows it by.
#pragma once
#include <app/common/sound/layout/LayoutController.h>

namespace vireo::sound {

using SoundLayoutController = layout::LayoutController;

inline SoundLayoutController* getSoundLayoutController() { return layout::getLayoutController(); }
inline void setSoundLayoutController(SoundLayoutController* controller) { layout::setLayoutController(controller); }

}  // namespace vireo::sound
