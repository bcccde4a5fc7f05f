// The game's scene set-up: installs the scene factory the actor interface makes the scene
// with, the scene's task id server over the script task ids (kind 6) and the scene's script
// caller over the script machine. Call before the actor interface is made.
#pragma once

namespace vireo {

void installGameScene();

}  // namespace vireo
