// The actions the program builds without a resource: key tracks laid out in the resource's
// own track format in blocks made once and kept for the run.
#pragma once

#include <cstdint>

namespace vireo::gui {
class GuiAction;
class GuiActionObject;
struct GuiKey;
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
// A subtitle's actions: on the root action 1 (fading in over 15 frames) and 3 (out the same
// way); on the speaker plate a looping action 2 that holds its colour at 0.6, played at once.
// Either may be null; true.
bool addSubtitleActions(GuiActionObject* root, GuiActionObject* plate);
// An action of one track (key type, keys in frame order) with its own copy of the keys,
// kept for the run; null when the GUI heap cannot hold it.
GuiAction* makeKeyAction(std::uint32_t id, std::uint32_t keyType, const GuiKey* keys, std::uint32_t count,
                         std::uint32_t playFlags);
// An action of the id that shows (alpha 1) or hides (alpha 0) its object at once; null when
// the GUI heap cannot hold it.
GuiAction* makeShowAction(std::uint32_t id);
GuiAction* makeHideAction(std::uint32_t id);
// The navigation map's plate tints over one frame, held after: the dim grey (0.5619608 on
// red, green and blue) and the red warning (0.7058824, 0.2509804, 0.2509804).
GuiAction* makeMapDimAction(std::uint32_t id);
GuiAction* makeMapWarningAction(std::uint32_t id);
// The quest list's content: action 1 in from x -625 and 3 back (10 frames), -1 dims to half
// alpha and -2 back (10 frames).
bool addQuestListActions(GuiActionObject* object);
// The quest sort menu's content: actions 1 and 3 as the quest list's.
bool addQuestSortMenuActions(GuiActionObject* object);

}  // namespace vireo::gui::util
