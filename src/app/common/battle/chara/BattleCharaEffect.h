// The effects and sounds that belong to one battle character: persistent effects kept by kind
// (death, auras, time slow, status visuals ...), one-shot effects of events, four looping
// sound slots and a few throttling timers. The character owns one and calls the event
// operation that matches what happened; every operation does nothing until the owner is set.
// All of it runs on the battle thread except onEffectEnded, which the effect manager calls
// from its own thread and which takes the battle main object's lock.
#pragma once
#include <app/common/effect/ISimpleEffectListener.h>
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::db {
class BattleDamageSourceInfo;
}

namespace vireo::battle {

class BattleChara;
struct BattleHitResult;

// The effect numbers of the game's system effect resource start here.
constexpr std::int32_t kSystemEffect = 2097152;

class BattleCharaEffect final : public effect::ISimpleEffectListener {
public:
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
    using Vector = Varn::Kiva::Engine::Math::Vector;

    // The control's effect names. Entry 0 is the technique's effect (the same text as
    // BattleChara::effectName), 1-3 are among the throttled hit effects; 4 and 5 have no
    // effect kind of this control that plays them.
    static constexpr FixedName effectNames[6] = {FixedName{"v07e451622eb417"}, FixedName{"v1b85efbfd425f2"},
                                                 FixedName{"vdd8c101eea3d40"}, FixedName{"vec0cad4a7463d7"},
                                                 FixedName{"v97ddda23c3884e"}, FixedName{"ve3b733282d8764"}};

    static constexpr std::int32_t kKindCount = 24;
    static constexpr std::int32_t kPartCount = 30;
    static constexpr std::int32_t kSoundSlots = 4;
    // The fade every loop slot ends with when the character goes.
    static constexpr float kLoopFade = 0.0666667f;

    struct Kind {
        std::uint8_t active = 0;
        std::int32_t ids[kPartCount];
    };

    BattleCharaEffect();
    // Clears the owner, stops every kind at once and fades the four sound slots out.
    ~BattleCharaEffect() override;
    BattleCharaEffect(const BattleCharaEffect&) = delete;
    BattleCharaEffect& operator=(const BattleCharaEffect&) = delete;

    void setOwner(BattleChara* chara) { owner = chara; }
    BattleChara* getOwner() const { return owner; }

    // ---- The effect manager's notices: only the end of the part-0 effect of a kind counts. ----
    void onEffectStarted(IEffect*, std::int32_t) override {}
    void onEffectEnded(IEffect* effect, std::int32_t id) override;
    void onEffectFinished(IEffect*, std::int32_t) override {}

    // ---- Generic operations (a kind above 23 does nothing). ----
    void playKindOnParts(std::int32_t kind, std::int32_t object, const FixedName& name, std::int32_t number,
                         bool slow, std::uint8_t alpha, std::int32_t userValue, std::uint32_t flags);
    void playKindOnMain(std::int32_t kind, std::int32_t object, const FixedName& name, std::int32_t number,
                        bool slow, std::uint8_t alpha, std::int32_t userValue, std::uint32_t flags);
    // part -1: the first existing part of 1-29 the rule allows becomes entry 0.
    void playKindOnPartSet(std::int32_t kind, std::int32_t object, const FixedName& name, std::int32_t part,
                           std::int32_t number, std::uint8_t alpha, std::int32_t userValue, std::uint32_t flags);
    // One effect per existing part, kept under no kind.
    void playOnParts(std::int32_t object, const FixedName& name, std::int32_t number, bool slow,
                     std::uint8_t alpha, std::int32_t userValue, std::uint32_t flags);
    // With fade the effects are asked to finish and the ids stay until their end notice.
    void stopKind(std::int32_t kind, bool fade);
    void stopAll(bool fade);
    void showKind(std::int32_t kind);
    void hideKind(std::int32_t kind);
    // An effect made elsewhere kept as kind 5 (toKind5) or as kind 4; -1 is ignored.
    void adoptEffect(bool toKind5, std::int32_t id);
    // The timers fall by the elapsed milliseconds; kind 5 shows again once kind 4 has gone,
    // and the owner hears when both death effects have ended.
    void updateTimers(float elapsedMs);

    // ---- Sounds. ----
    void playSoundAt(const FixedName& name, const Vector& position, std::int32_t flag);
    void playLoop(std::int32_t slot, const FixedName& name);
    void playLoopAtBody(std::int32_t slot, const FixedName& name, std::int32_t object);
    void stopLoop(std::int32_t slot, float fadeSeconds);

    // ---- Event operations. ----
    void playDeath();
    void playAbilityStart();
    void playHitEffects(const db::BattleDamageSourceInfo& row, const BattleHitResult& hit, float sourceEndMs);
    void playTechnique();
    void playItemDrop();
    void playStatusVisualHit();
    void playGuardFlash();
    void playStyleChange();
    void playBreak(bool on, bool suppress);
    void playGuardHit();
    void setAura(std::int32_t statusKind, bool on);
    void setKind7(bool on);
    void setKind8(bool on);
    void setDurask(bool on);
    void setChant(bool on);
    void setStatusVisual(std::int32_t type, bool on);
    void setHighlight(bool on);

    // The shared window of the throttled hit effects starts again (a battle is set up).
    static void resetHitThrottle();

    // ---- Fields. ----
    BattleChara* owner = nullptr;
    Kind kinds[kKindCount];
    float hitSlashTimers[2] = {0.0f, 0.0f};
    float spareTimers[3] = {0.0f, 0.0f, 0.0f};
    float styleChangeTimer = 0.0f;
    std::int32_t statusVisual = -1;
    std::int32_t kind5Hidden = 0;
    std::int32_t chantLoop = 0;
    std::int32_t chantMute = 0;
    sound::SoundHandle sounds[kSoundSlots];

private:
    // A loose effect (kept under no kind) on the object's part 0; its id.
    std::int32_t playLoose(std::int32_t object, const FixedName& name, std::int32_t number, std::uint32_t flags,
                           bool slow);
    std::int32_t playOne(std::int32_t object, const FixedName& name, std::int32_t number, std::int32_t part,
                         std::int32_t requestKind, std::uint8_t alpha, std::int32_t userValue, std::uint32_t flags,
                         bool withListener, bool slow, const Matrix44* at);
    // Stops the kind's effects and those its playing excludes (kind 5 hides under a new kind 4,
    // kind 5 ends kind 4); the request kind its new effects play under.
    std::int32_t clearForKind(std::int32_t kind);
    void playSystemKind(std::int32_t kind, std::int32_t number, bool onEveryPart);
    bool slowMark(bool slow) const;
    // Whether the throttle lets one more effect of its window play now.
    static bool takeThrottle(std::int32_t limit, std::int32_t windowMs);
};

}  // namespace vireo::battle
