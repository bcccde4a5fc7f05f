#include <app/common/GameMain/field/GameTrainServices.h>

#include <app/common/GameMain/startup/AppGame.h>

#include <app/common/effect/EffectApi.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/field/train/TrainServices.h>
#include <app/common/loader/AsyncLoader.h>
#include <app/common/main/ScriptTaskIdServer.h>
#include <app/common/scene/actor/SceneActorKivaInterface.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/sound/GeneralSe.h>
#include <app/common/sound/SoundInterface.h>

namespace vireo {
namespace {

// The trains' sounds through the default loader and the game sound, their headlight through
// the game's effects; the scene reads are the field's own. Main thread.
class GameTrainServices : public field::train::FieldTrainServices {
public:
    std::int32_t requestSoundBank(bool load) override {
        AppGame* game = getAppGame();
        loader::AsyncLoaderManager* loaders = game != nullptr ? game->GetAsyncLoaderManager() : nullptr;
        loader::AsyncLoader* l = loaders != nullptr ? loaders->loader(kDefaultLoader) : nullptr;
        if (l == nullptr) return absent("the loader for the train sounds", 0);
        // One request per key; the last id tells when all three are through.
        std::uint32_t id = 0;
        for (const char* key : kKeys) id = l->requestSoundBank(set(), FixedName::fromText(key), load ? 1u : 0u, 0, 0);
        return std::int32_t(id);
    }
    bool isRequestPending(std::int32_t id) override {
        return id != 0 && main::ScriptTaskIdServer::isValidId(std::uint32_t(id));
    }
    void stopResidentSounds() override {
        for (const char* key : kKeys) sound::stopResidentSe(FixedName::fromText(key), 0.0f);
    }
    std::int32_t playSound(const char* key, const float position[3], void* actor) override {
        std::int32_t slot = 0;
        while (slot < kSounds && sounds_[slot].isStarted()) ++slot;
        if (slot == kSounds) return absent("a free train sound slot", 0);
        const float at[4] = {position[0], position[1], position[2], 1.0f};
        sound::play3d(&sounds_[slot], set(), FixedName::fromText(key), at, 0.0f, 0);
        if (!sounds_[slot].isStarted()) return 0;
        // The car's engine actor carries the sound on its "trans" joint from now on.
        scene::SceneKivaActor::attachSoundToJoint(static_cast<Varn::Kiva::Engine::Fw::SceneObject::Actor*>(actor),
                                                  sounds_[slot], "trans");
        return slot + 1;
    }
    void stopSound(std::int32_t handle) override {
        if (handle < 1 || handle > kSounds) return;
        sounds_[handle - 1].stop(0.0f);
        sounds_[handle - 1] = sound::SoundHandle();
    }
    void setSoundVolume(std::int32_t handle, float volume) override {
        if (handle >= 1 && handle <= kSounds) sounds_[handle - 1].setVolume(volume, 0.0f);
    }
    std::int32_t playLightEffect() override {
        // Unbound at the identity: category 6, no listener, flags 0, the whole creation word.
        effect::EffectCreateInfo info;
        info.reset();
        info.resourceName = FixedName::fromText("000ni_light");
        info.bindHandle = -1;
        return effect::playEffect(info);
    }
    void setEffectMatrix(std::int32_t handle, const scene::Matrix44& matrix) override {
        if (handle >= 0) effect::setEffectMatrix(handle, matrix, false);
    }
    void destroyEffect(std::int32_t handle) override {
        if (handle >= 0) effect::destroyEffect(handle);
    }

private:
    static constexpr std::int32_t kDefaultLoader = 0;
    static constexpr const char* kKeys[3] = {"sharedtrains", "sharedtrainl", "sharedtraine"};
    // Seven trains of four cars, three sounds each.
    static constexpr std::int32_t kSounds = 7 * 4 * 3;
    static FixedName set() { return FixedName::fromText("f796"); }
    sound::SoundHandle sounds_[kSounds];
};

GameTrainServices gTrainServices;

}  // namespace

field::train::FieldTrainServices* gameTrainServices() { return &gTrainServices; }

}  // namespace vireo
