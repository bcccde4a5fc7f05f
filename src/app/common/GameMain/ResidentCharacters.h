// The resident initialiser's character step: the character loader's hooks into the database
// and the application's frame interval.
#pragma once

namespace vireo::loader {
struct ChrLoaderHooks;
struct ActionLoaderServices;
}

namespace vireo {

// The zone id from the database, the frame wait from the application object; the scene,
// its actors and the field's footstep sheet do not exist yet and stay null.
loader::ChrLoaderHooks residentChrLoaderHooks();
// The zone id and the current style's equipment from the database; the renderer's "bsb"
// registry, the train manager and the scene's actors do not exist yet and stay null.
loader::ActionLoaderServices residentActionLoaderServices();

}  // namespace vireo
