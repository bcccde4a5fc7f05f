// The social feed's GUI as the running game answers it: the wait notice "#dbsns" as a GUI
// system message with its cancel button, found, tested and destroyed through the GUI facade,
// and the feed's text lookups from the GUI's text tables.
#pragma once

namespace vireo {

// Gives the feed its GUI (AppGame::OnInitialize) and takes it away again (its teardown).
void installSnsGuiServices();
void clearSnsGuiServices();

}  // namespace vireo
