// The debug commands' services over the game database's debug view and the script machine.
#pragma once

namespace vireo {

// Installs the services for the debug commands (false takes them away). Main thread.
void installGameDebugCommandServices(bool install);

}  // namespace vireo
