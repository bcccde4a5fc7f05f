// GlobalTimeMotionInfo: one background part's animation that follows the layout's global
// time: the motion played on the instance's drawable, the part it came from and the frame
// offset of this instance. Made and deleted by the background-model property that holds
// the drawable ("Kiva.Lay.Disp"). Layout update thread only.
#pragma once
#include <Kiva/Engine/Lay/Calyra/Display/LayoutDrawable.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Layout {

struct GlobalTimeMotionInfo : Display::MotionUtils::PlayMotionInfo_ {
    std::int32_t PartIndex = -1;
    std::int32_t TimeOffset = 0;

    // Destroys the motion on the drawable that made it and forgets it (null drawable: only
    // forgets it).
    void DropMotion(Display::ILayoutDrawable* drawable) {
        if (drawable && motion) drawable->DestroyMotionHandle(motion);
        motion = nullptr;
    }
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Layout
