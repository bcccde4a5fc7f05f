/*
 * Passes the field's music calls on to the sound system and keeps no state of its own. Playback,
 * pausing, fades and volume go to the BGM manager, which is fetched anew for each call. Bank
 * requests go another way, from the application to its loader manager and on to loader 0, and the
 * names of loaded banks are read from the sound storage. The two bank calls answer 0 when the
 * service behind them is absent.
 */
#include <app/common/GameMain/field/GameFieldMusic.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundModule.h>

namespace vireo {
namespace {

// The field's music through the game's BGM manager, its banks through the default loader (as
// the trains' sounds) and the sound storage's groups. Main thread.
class GameFieldMusic : public field::FieldBgmSound {
public:
    bool isLoaded(const FixedName& name) override { return sound::BgmManager::getInstance()->isLoaded(name); }
    void play(const FixedName& name, float fadeIn, float start) override {
        sound::BgmManager::getInstance()->play(name, fadeIn, start, 0);
    }
    void stop(const FixedName& name, float fade) override { sound::BgmManager::getInstance()->stop(name, fade); }
    void pause(const FixedName& name, float fade) override { sound::BgmManager::getInstance()->pause(name, fade); }
    void resume(const FixedName& name, float fade) override { sound::BgmManager::getInstance()->resume(name, fade); }
    FixedName currentBgm() override { return sound::BgmManager::getInstance()->getCurrentBgm(); }
    float currentVolume() override { return sound::BgmManager::getInstance()->getVolume(); }
    void setCurrentVolume(float volume, float fade) override {
        sound::BgmManager::getInstance()->setVolume(volume, fade);
    }
    // Answers the loader's request id as a signed number, with 0 meaning that no request was made.
    // The load value is reduced to 0 or 1 on the way, so a load of 5 reaches the loader as 1.
    std::int32_t requestBank(const FixedName& group, const FixedName& name, std::int32_t load, bool flag) override {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        loader::AsyncLoader* l = loaders != nullptr ? loaders->loader(kDefaultLoader) : nullptr;
        // Before the loaders start (or after they stop) no request is taken.
        if (l == nullptr) return 0;
        return std::int32_t(l->requestSoundBank(group, name, load != 0 ? 1u : 0u, flag ? 1u : 0u, 0));
    }
    std::int32_t loadedBanks(const FixedName& group, FixedName* out, std::int32_t max) override {
        // The module is peeked at first, so the storage is asked for only once a sound module
        // exists.
        sound::ResourceStorage* storage = sound::SoundModule::peekInstance() ? sound::SoundModule::getResourceStorage() : nullptr;
        // A null buffer or a max of 0 or less answers 0 before the storage is asked.
        return storage != nullptr && out != nullptr && max > 0 ? storage->getResourceNames(group, out, max) : 0;
    }

private:
    static constexpr std::int32_t kDefaultLoader = 0;
};

GameFieldMusic gFieldMusic;

}  // namespace

field::FieldBgmSound* gameFieldMusic() { return &gFieldMusic; }

}  // namespace vireo
