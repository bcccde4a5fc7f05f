// The resident initialiser's character step: the character loader's hooks into the database
// and the application's frame interval.
#pragma once

#include <app/common/loader/SceneDataLoader.h>

namespace vireo::loader {
struct ChrLoaderHooks;
struct ActionLoaderServices;
class ActionLoader;
class BattleDataLoader;
class BgLoader;
class ChrLoader;
class CutSceneDataLoader;
class EffectLoader;
class LipSyncResourceLoader;
class SoundLoader;
}

namespace vireo::actor {
struct ActorInterfaceHooks;
}

namespace vireo {

// The zone id from the database, the frame wait from the application object, the model
// reads with the render device's lost state as its busy test; the scene, its actors and the
// field's footstep sheet do not exist yet and stay null.
loader::ChrLoaderHooks residentChrLoaderHooks();
// The zone id and the current style's equipment from the database; the renderer's "bsb"
// registry, the train manager and the scene's actors do not exist yet and stay null.
loader::ActionLoaderServices residentActionLoaderServices();
// The spare model's node for the light set; the renderer's light set, the field player and
// the render switches do not exist yet and stay null.
actor::ActorInterfaceHooks residentActorHooks(loader::ChrLoader* chr);
// Gives the sound loader the character loader's halves of its memory rebuild (a null sound
// loader, as in this build where the sound module does not exist yet: nothing).
void attachSoundRebuildHost(loader::SoundLoader* sound, loader::ChrLoader* chr);

// The loaders the non-resident sweep empties, in its order; a null loader is skipped, and
// the scene environment and the sound module's sweep do not exist yet (one log line each).
class ResidentSceneSweep final : public loader::INonResidentSweep {
public:
    ResidentSceneSweep(loader::EffectLoader* effects, loader::CutSceneDataLoader* cutscenes, loader::ChrLoader* chr,
                       loader::ActionLoader* actions, loader::BattleDataLoader* battle,
                       loader::LipSyncResourceLoader* lipSync, loader::BgLoader* bg)
        : effects_(effects), cutscenes_(cutscenes), chr_(chr), actions_(actions), battle_(battle), lipSync_(lipSync),
          bg_(bg) {}
    void unloadLocationTitle() override;
    void unloadCutscenes() override;
    void unloadCharacters() override;
    void unloadActionPacks() override;
    void unloadBattleChrPack() override;
    void unloadLipSync() override;
    void unloadBattleData() override;
    void clearSceneEnvironment() override;
    void unloadBackground() override;
    void soundSweep(bool keeping) override;

private:
    loader::EffectLoader* effects_;
    loader::CutSceneDataLoader* cutscenes_;
    loader::ChrLoader* chr_;
    loader::ActionLoader* actions_;
    loader::BattleDataLoader* battle_;
    loader::LipSyncResourceLoader* lipSync_;
    loader::BgLoader* bg_;
};

}  // namespace vireo
