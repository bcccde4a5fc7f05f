// The GUI's neighbours as the running game answers them: the scene's screen-environment switches
// behind its fades and full-frame filters, the cinemas' cutscene state behind the pause
// background, and the main state machine's deny counter, the save-data creator and the zone
// behind its pause-choice and battle-result sequences.
#pragma once

namespace vireo {

// Gives them to the GUI (once, at start-up, with the scene's set-up).
void installGameGuiHooks();
// The post position cache's field services (PostPositionServices.cpp).
void installPostPositionServices();
// The photo camera's probes into the world (SnsCameraProbes.cpp).
void installSnsCameraProbes();
// Once a frame after the GUI's update: the debug field option's main menu, opened on its top
// page in the demo's field, the road to the photo camera (SnsCameraStart.cpp).
void stepSnsCameraStart();
// The quest screens' field and script answers (GameQuestGuiServices.cpp).
void installQuestGuiServices();
// The configuration screens' settings files, pictures and words (GameConfigMenuServices.cpp).
void installConfigMenuServices();

}  // namespace vireo
