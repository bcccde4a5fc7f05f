// The resident initialiser's sound step and its end: the sound root over the asynchronous
// loaders (loader 3's sound commands, the loader's sound frame with its bank storage, the
// caption storage of command 15), the interface the frame tasks drive and the snapshot
// section of the saves.
#pragma once

namespace vireo {
class AppGameFrame;
}

namespace vireo::loader {
class AsyncLoaderManager;
class ChrLoader;
}  // namespace vireo::loader

namespace Gf {
class SaveDataSerializer;
}

namespace vireo {

// Makes the root (on this loader thread: the "resident" group loads now) and installs the
// sound loader and caption storage in the loaders' services. The sound interface, for the
// frame tasks.
AppGameFrame* startResidentSound(loader::AsyncLoaderManager* loaders, loader::ChrLoader* chr);
// The root's save section (null without a root).
Gf::SaveDataSerializer* residentSoundSnapshot();
// Takes the sound services out of the loaders and shuts the root down (every sound block
// back); before the loaders go.
void stopResidentSound(loader::AsyncLoaderManager* loaders);

}  // namespace vireo
