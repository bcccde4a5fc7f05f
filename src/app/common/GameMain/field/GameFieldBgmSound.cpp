/*
 * Forwards the field's music requests to the sound system and the loader. Playback, fades and
 * volume go to the BGM manager, bank loading goes to the default loader, and the list of loaded
 * banks comes from the resource storage. The object holds no state and asks for its target on each
 * call, so it can be handed out before those targets exist. While one is absent, commands do
 * nothing and queries give a neutral answer.
 */
#include <app/common/GameMain/field/GameFieldBgmSound.h>

#include <app/common/GameMain/scene/GameScene.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/field/FieldBGMPriorityManager.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/sound/BgmManager.h>
#include <app/common/sound/ResourceStorage.h>
#include <app/common/sound/SoundModule.h>

namespace vireo {
namespace {

// The field's music layers over the game sound's BGM manager, the default loader's bank
// requests and the sound resource storage's bank list.
class GameFieldBgmSound final : public field::FieldBgmSound {
public:
    bool isLoaded(const FixedName& name) override {
        sound::BgmManager* bgm = sound::BgmManager::getInstance();
        return bgm != nullptr && bgm->isLoaded(name);
    }
    void play(const FixedName& name, float fadeIn, float start) override {
        if (sound::BgmManager* bgm = sound::BgmManager::getInstance()) bgm->play(name, fadeIn, start, 0);
    }
    void stop(const FixedName& name, float fade) override {
        if (sound::BgmManager* bgm = sound::BgmManager::getInstance()) bgm->stop(name, fade);
    }
    void pause(const FixedName& name, float fade) override {
        if (sound::BgmManager* bgm = sound::BgmManager::getInstance()) bgm->pause(name, fade);
    }
    void resume(const FixedName& name, float fade) override {
        if (sound::BgmManager* bgm = sound::BgmManager::getInstance()) bgm->resume(name, fade);
    }
    FixedName currentBgm() override {
        sound::BgmManager* bgm = sound::BgmManager::getInstance();
        // An empty name stands for no current music when there is no manager.
        return bgm != nullptr ? bgm->getCurrentBgm() : FixedName{};
    }
    float currentVolume() override {
        sound::BgmManager* bgm = sound::BgmManager::getInstance();
        // Without a manager the volume reads as 1.0, not 0, so a caller that scales by it is not
        // silenced.
        return bgm != nullptr ? bgm->getVolume() : 1.0f;
    }
    void setCurrentVolume(float volume, float fade) override {
        if (sound::BgmManager* bgm = sound::BgmManager::getInstance()) bgm->setVolume(volume, fade);
    }
    std::int32_t requestBank(const FixedName& group, const FixedName& name, std::int32_t load, bool flag) override {
        loader::AsyncLoader* l = defaultLoader();
        // A result of 0 means that no request was made because there is no loader; otherwise the
        // loader's own result is passed on.
        return l != nullptr ? std::int32_t(l->requestSoundBank(group, name, std::uint32_t(load), flag ? 1u : 0u, 0)) : 0;
    }
    std::int32_t loadedBanks(const FixedName& group, FixedName* out, std::int32_t max) override {
        sound::ResourceStorage* storage = sound::SoundModule::getResourceStorage();
        // Without a storage the count is 0 and the output array is left untouched, so callers must
        // read only as many names as the count says.
        return storage != nullptr ? storage->getResourceNames(group, out, max) : 0;
    }
};
GameFieldBgmSound gFieldBgmSound;

}  // namespace

field::FieldBgmSound* gameFieldBgmSound() { return &gFieldBgmSound; }

}  // namespace vireo
