// The field's host hooks and its camera's services as the running game answers them: the
// application, its main state machine and zone interface, the script machine, the database,
// the effects and the background loader's rail cameras.
#pragma once

namespace vireo {

// Gives them to the field (once, at start-up, with the scene's set-up).
void installGameFieldHostHooks();

}  // namespace vireo
