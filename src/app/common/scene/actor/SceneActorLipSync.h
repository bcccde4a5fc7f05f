// The lip-sync dispatcher of a scene actor: the actor's state sound reports which voice is
// playing and in which state (on the sound thread or through the scene API); once per frame
// the actor dispatches the last report: the voice's "r_bt_voice" row gives the lip-sync data
// of that state, which starts on the actor's main part. Each report is dispatched once.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/sound/StateSound.h>

#include <cstdint>
#include <mutex>

namespace vireo::scene {

class SceneActor;

// The sound module's Prisma resource translation ('R' or 'M' names): true and the 16-byte
// name of the resource it stands for (all zero: none). Installed at start-up by the owner of
// the sound layer; without it the name is used untranslated (said once).
using PrismaTranslateHook = void (*)(const char name[16], char out[16]);
void setPrismaTranslateHook(PrismaTranslateHook hook);

// A text column of the voice's "r_bt_voice" row; false when the row is missing. Installed by
// tests and tools (null: the current scene data sheet is read).
using VoiceColumnSource = bool (*)(const FixedName& voice, std::int32_t column, const char** text);
void setVoiceColumnSource(VoiceColumnSource source);

class SceneActorLipSyncDispatcher : public sound::StateSound::IListener {
public:
    static constexpr std::int32_t kStates = 11;

    SceneActorLipSyncDispatcher(SceneActor* owner, sound::StateSound* stateSound);
    ~SceneActorLipSyncDispatcher() override;
    SceneActorLipSyncDispatcher(const SceneActorLipSyncDispatcher&) = delete;
    SceneActorLipSyncDispatcher& operator=(const SceneActorLipSyncDispatcher&) = delete;

    void onStateChanged(const sound::SoundHandle& handle) override;
    void dispatch();

    // The lip-sync data the last dispatch asked the main part to start, and how many were
    // asked (an actor without a main part or enhance controller plays none).
    FixedName lastRequested() const;
    std::int32_t requestCount() const;

private:
    // Under the lock: the pending report's line, if any; the report is consumed.
    bool take(FixedName& line);
    mutable std::mutex lock_;
    SceneActor* owner_;
    sound::StateSound* stateSound_;
    sound::SoundHandle pending_;
    FixedName lastRequested_{};
    std::int32_t requests_ = 0;
};

}  // namespace vireo::scene
