// Proxy actors of the game: the engine's placeholder for a character, a weapon or an effect
// that the cutscene binds when it plays, with the names it was last bound with, its bind mode
// and the keep-motion choice; the bind clip lends the character from the cinema actor pool
// and binds the proxy once the character is ready, the unbind clip (or the end of the
// schedule, which reports the forgotten unbind) hands it back. Record layouts are in
// CutClipFormat.txt; every name read from a record is checked against the record's size.
// Scheduler thread only.
#pragma once
#include <app/common/db/chara/DatabaseCharaHandle.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Plugins/ActorClips.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::cutclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;
namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;

// The binding extension's tags at name block offset 48.
extern const std::uint8_t kExtensionTagA[16];
extern const std::uint8_t kExtensionTagB[16];

class VireoProxyActor : public Sched::ProxyActor {
public:
    enum BindMode : std::uint8_t { kBindBySchedule = 0, kBindByNamePair = 1, kBindNothing = 2 };
    static constexpr std::size_t kNameBytes = 16;

    using ProxyActor::ProxyActor;
    ~VireoProxyActor() override = default;

    // The schedule ends with the proxy still bound: reported once, then handed back.
    void OnSchedule(Sched::Scheduler* scheduler) override;

    // The name block (spec name at 0, character name at 16, extension at 32), or null when
    // the record has none or it does not hold `bytes` bytes of it.
    const std::uint8_t* nameBlock(std::size_t bytes) const;
    // Bit 3 of the record's flag byte: the proxy stands for an effect it creates.
    bool isEffectProxy() const { return GetFlag3(); }

    FixedName specName{};       // the names the proxy was last bound with
    FixedName characterName{};
    // The bound cinema actor's name; the record's character name until one is bound (the
    // record itself stays as loaded).
    FixedName boundName{};
    std::uint8_t bindMode = kBindBySchedule;
    bool keepMotion = false;
    bool engineFlag = false;
};

// Hands a proxy's character back to the field and unbinds it (the unbind clip's and the
// schedule end's routine).
void unbindProxyActor(Sched::ClipParameter& parameter, Sched::ProxyActor* proxy);

// Tells the scene actor listener the cinema actor's scale.
class CinemaObjectActorLisener {
public:
    virtual ~CinemaObjectActorLisener() = default;
    virtual void onBound() {}
    virtual void onReleased() {}
    virtual float scale() const { return scale_; }
    void setScale(float scale) { scale_ = scale; }

private:
    float scale_ = 1.0f;
};

// "BindActorClip": resident from its enter until the bind succeeds or fails.
class VireoProxyActorBindClip : public Plugins::BindActorClip {
public:
    using Plugins::BindActorClip::BindActorClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    std::int32_t cinemaActor() const { return cinemaActor_; }
    float listenerScale() const { return listener_.scale(); }

private:
    void fail(const char* format, const FixedName& first, const FixedName& second);

    db::DatabaseCharaHandle chara_{};
    std::int32_t words_[2] = {0, 0};
    std::int32_t cinemaActor_ = -1;
    std::int8_t weaponPart_ = 0;
    CinemaObjectActorLisener listener_{};
};

// "UnbindActorClip": immediate; the unbind routine on the record's actor.
class VireoProxyActorUnBindClip : public Plugins::UnbindActorClip {
public:
    using Plugins::UnbindActorClip::UnbindActorClip;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter&) override {}
};

}  // namespace vireo::cinema::cutclip
