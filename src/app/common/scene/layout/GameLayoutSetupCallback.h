// The game's initialiser of the layout system: the library's objects made here with the
// remain check off and without the version line, then the default bridge managers and their
// connector; the layout data's release hook drops the converted-record marks of freed blocks. Main thread, through InitializeLayoutSystem.
#pragma once

namespace vireo::scene::layout {

// Always true.
bool GameLayoutSetupCallback(void* user);

}  // namespace vireo::scene::layout
