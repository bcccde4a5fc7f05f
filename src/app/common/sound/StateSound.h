// The sounds that belong to a character's states (hit, death, a battle win, an ability, a
// field jump...): one command line per character and state in the resident sheet
// "r_state_snd". A state sound finds the row, picks the state's column, lets the
// per-character hooks rewrite the line, splits it into words and runs the command. Its plays
// are 3-D sounds of "general" bound to the actor; its one listener hears of every start.
// Pooled: actors take one and give it back (SoundModule::takeStateSound); a pooled object
// plays nothing while no sound root exists.
#pragma once
#include <app/common/sound/SoundModule.h>
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace vireo::sound {

class ResourceStorage;
namespace lazy {
class LazyPlayer;
}
namespace driver {
class ISoundService;
}

// The proxy of a state sound's handle: it names the state the voice is in (-1 none) and
// otherwise answers as the null proxy. From the global heap.
class SoundProxy final : public driver::NullSoundControllerProxy {
public:
    explicit SoundProxy(std::int32_t state = -1) : state_(state) {}
    std::int32_t state() const { return state_; }

private:
    std::int32_t state_;
};

// The actor a state sound follows (implemented by the scene actor).
class IBind {
public:
    virtual ~IBind() = default;
    virtual void bind(const SoundHandle& handle, const FixedName& element) = 0;
    virtual Varn::Kiva::Engine::Math::Vector getElementPosition(const FixedName& element) = 0;
};

// What the state sounds read of the game above the sound layer, installed by the game. A
// source not installed answers absent: no riding, first cycle, no zone state, no battle.
struct StateSoundGameState {
    // The field's riding coordinator is in state 3 or 4.
    bool (*isRiding)() = nullptr;
    std::int32_t (*gameCycle)() = nullptr;
    std::int32_t (*zoneState)() = nullptr;
    // The battle's characters in battle order: their count, and each one's name and group.
    std::int32_t (*battleCharacterCount)() = nullptr;
    bool (*battleCharacter)(std::int32_t index, FixedName* name, std::int32_t* group) = nullptr;
    // The database's second script word and its script mode word.
    bool (*scriptWord2)() = nullptr;
    bool (*scriptMode)() = nullptr;
    // The player battle character's style index (-1 none) and the costume of that style.
    std::int32_t (*playerStyleIndex)() = nullptr;
    bool (*styleCostumeName)(FixedName* out) = nullptr;
    // The battle's long-voice request.
    void (*setBattleLongVoice)(const FixedName& voice, const FixedName& actor, bool notPlayer) = nullptr;
    // The lazy player's play bound to an actor by name; false when nothing was queued.
    bool (*lazyPlayBound)(const FixedName& name, const FixedName& actor, const FixedName& element, float fade,
                          std::int32_t value) = nullptr;
};
void setStateSoundGameState(const StateSoundGameState& state);

class StateSound {
public:
    static constexpr std::int32_t kLineBytes = 32;
    static constexpr std::int32_t kMaxWords = 8;
    static constexpr std::int32_t kTextColumns = 31;
    static constexpr std::int32_t kPackedColumns = 19;

    class IListener {
    public:
        virtual ~IListener() {}
        virtual void onStateChanged(const SoundHandle& handle) = 0;
        // A sound this state sound started, with the request's state code.
        virtual void onStateSoundStarted(const SoundHandle& handle, std::int32_t) { onStateChanged(handle); }
    };

    StateSound() = default;
    StateSound(driver::ISoundService* service, lazy::LazyPlayer* lazyPlayer, ResourceStorage* storage);
    void setServices(driver::ISoundService* service, lazy::LazyPlayer* lazyPlayer, ResourceStorage* storage);

    // A state sound has one listener; setting replaces it, removing clears it when it is that
    // listener.
    void setListener(IListener* listener);
    void removeListener(IListener* listener);
    IListener* listener() const;
    // Tells the listener (if any) of a state change.
    void reportState(const SoundHandle& handle);

    void playFieldState(const FixedName& spec, const FixedName& actor, std::int32_t fieldCode, IBind* bind,
                        bool notPlayer);
    std::int32_t playBattleState(const FixedName& spec, const FixedName& actor, std::int32_t stateCode, IBind* bind,
                                 bool notPlayer, std::int32_t pickValue);

    // The pieces, for tests and tools.
    static std::int32_t mapFieldCode(std::int32_t fieldCode);
    // The sheet column of a state code (0-30 text, 31-49 packed), -1 for none.
    static std::int32_t columnOfState(std::int32_t code);
    static const char* columnName(std::int32_t column);
    FixedName resolveRowName(const FixedName& spec) const;
    // The state's line from "r_state_snd" ("" when absent).
    static const char* getCommandText(const FixedName& row, std::int32_t code);
    // The words of a line, at most 8; -1 when the line is refused (reported).
    std::int32_t tokenize(const char* line, FixedName words[kMaxWords]);
    bool dispatch(const FixedName* words, std::int32_t count, const FixedName& actor, IBind* bind,
                  std::int32_t code, bool notPlayer);

    const SoundHandle& handle() const { return handle_; }
    std::int32_t lastLongVoice() const { return lastLongVoice_; }
    // A state sound or voice of a kind from the set named soundSet for the object: a state
    // plays as the field state of that kind, a voice as the state code it is (its value kept
    // for the line's pick). An
    // empty set name never plays; every request is counted with its kind, which the actor
    // layer's checks read, and without the root's services only the count remains.
    void playState(const char* soundSet, const char* objectName, std::int32_t kind, bool notPlayer);
    void playVoice(const char* soundSet, const char* objectName, std::int32_t kind, bool notPlayer,
                   std::int32_t voiceValue);
    struct Requests {
        std::int32_t states = 0, lastState = -1;
        std::int32_t voices = 0, lastVoice = -1;
    };
    Requests requests() const;
    // A sound given back to the pool forgets its requests.
    void clearRequests();

private:
    void run(const FixedName& spec, const FixedName& actor, std::int32_t code, IBind* bind, bool notPlayer);
    bool playOneShot(const FixedName& name, float fadeIn, IBind* bind, bool notPlayer);
    bool holdsInGeneral(const char* name) const;
    void applyXyzLetter(char* line, std::int32_t length);
    void applyStyleDigit(char* line, std::int32_t length);
    void applyLongVoicePick(char* line, std::int32_t length);
    void notify(std::int32_t code);

    mutable std::mutex lock_;
    IListener* listener_ = nullptr;
    driver::ISoundService* service_ = nullptr;
    lazy::LazyPlayer* lazyPlayer_ = nullptr;
    ResourceStorage* storage_ = nullptr;
    SoundHandle handle_;
    std::int32_t pickValue_ = -1;
    std::int32_t lastLongVoice_ = -1;
    Requests requests_;
};

}  // namespace vireo::sound
