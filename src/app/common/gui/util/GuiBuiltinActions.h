// The actions the program builds without a resource: key tracks laid out in the resource's
// own track format in blocks made once and kept for the run.
#pragma once

namespace vireo::gui {
class GuiActionObject;
}

namespace vireo::gui::util {

// Appends action 1 (in from 512 pixels to the left, fading in over 10 frames) and action 3
// (the way back) to the object's action list; true.
bool addSlideAction(GuiActionObject* object);
// Appends action 1 (fading in over 12 frames) and action 3 (fading out over 12 frames) to the
// object's action list; true.
bool addFadeActions(GuiActionObject* object);
// Appends action 1 (in from 896 pixels to the right over 10 frames, linear) and action 3 (out
// the same way) to the object's action list; true.
bool addPanelSlideActions(GuiActionObject* object);

}  // namespace vireo::gui::util
