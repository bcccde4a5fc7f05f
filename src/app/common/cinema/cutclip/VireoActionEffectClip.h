// Plays the effect and sound of a character's action for the span of a cutscene: the effect of
// what the character holds in a hand slot (named from the item), a literal or tagged effect
// name, or, in motion-effect mode, the motion an effect definition names. The effect follows
// the character's visibility, may repeat at random waits, and is faded, finished, destroyed or
// kept when the clip ends. What the game knows of definitions, held items, sound motions and
// model visibility comes through ActionEffectWorld; without one the clip plays nothing.
// Record layout in CutClipFormat.txt. Scheduler thread only.
#pragma once
#include <app/common/sound/driver/SoundControllerProxy.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace vireo::cinema::clip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct ActionEffectDefinition {
    FixedName resource{};
    std::uint32_t slotMask = 0;
    FixedName sound{};
};

// The game's answers; every one says "absent" by default.
class ActionEffectWorld {
public:
    virtual ~ActionEffectWorld() = default;
    virtual bool findEffectDefinition(const FixedName& /*name*/, ActionEffectDefinition* /*out*/) { return false; }
    virtual bool findEffectResource(const FixedName& /*name*/, FixedName* /*resource*/, std::int32_t* /*index*/) {
        return false;
    }
    // The motion name the sound module gives a sound; empty for none.
    virtual FixedName soundMotionName(const FixedName& /*sound*/) { return {}; }
    // The name of what the scene actor holds in the slot; false when it has no such slot.
    virtual bool heldItemName(std::int32_t /*object*/, std::int32_t /*slot*/, FixedName* /*out*/) { return false; }
    // Whether the actor carries its weapon-model flag, with the weapon model's name.
    virtual bool weaponModel(std::int32_t /*object*/, FixedName* /*model*/) { return false; }
    // The actor's data-sheet name; empty for none.
    virtual FixedName dataSheetName(std::int32_t /*object*/) { return {}; }
    virtual bool isPlayerCharacter(std::int32_t /*object*/) { return false; }
    // The layout instance's style value and the battle's current style index.
    virtual std::int32_t styleValue(std::int32_t /*object*/) { return 0; }
    virtual std::int32_t battleStyleIndex() { return 0; }
    // Mesh group shown (or no drawable) and draw flag bit 3.
    virtual bool isModelVisible(std::int32_t /*object*/) { return true; }
    virtual bool playCinemaMotion(std::int32_t /*cinemaActor*/, const FixedName& /*motion*/, std::uint32_t /*flags*/) {
        return false;
    }
    // Mode 5 stops a motion cut short while the actor's controller holds it (state flag 7
    // with 8 or 9), mode 1 any other.
    virtual void stopCinemaMotion(std::int32_t /*cinemaActor*/, const FixedName& /*motion*/, std::int32_t /*mode*/) {}
};
// Null: absent.
void setActionEffectWorld(ActionEffectWorld* world);

struct SVireoActionEffectClip {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kSlot = 20, kResident = 21, kKeep = 22, kPrefix = 24, kTag = 25, kText = 24;
    static constexpr std::size_t kLowerBound = 40, kUpperBound = 42;
    static constexpr std::uint32_t kBoundFlags = 0x500, kMotionPlayFlags = 0x84000;
    static constexpr std::int32_t kTicksPerFrame = 10010;
    // The effect name the record asks for with the held item's name and the flags its tag
    // adds; empty when a composed "%s_%s" name would pass 15 characters.
    static FixedName EffectName(const std::uint8_t* record, const FixedName& item, std::uint32_t* flags);
    // A repeat wait in ticks for a draw in [0, 1).
    static std::int64_t RepeatWait(const std::uint8_t* record, float draw);
    // The slot-mask bit a sound motion name selects (its sixth character), -1 when that is
    // not a digit.
    static std::int32_t MotionBit(const FixedName& motion);
    // The stop mode of a motion played on the cinema actor: 5 when cut short while its action
    // controller has state flag 7 and flag 8 or 9, else 1.
    static std::int32_t MotionStopMode(std::int32_t cinemaActor, bool cutShort);
};

class VireoActionEffectClip : public Sched::BaseClipImpl<SVireoActionEffectClip> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoActionEffectClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;

private:
    void enterMotionEffect(Sched::ClipParameter& parameter, ActionEffectWorld& world);
    void play();
    void drawWait();

    std::int32_t effect_ = -1;
    sound::SoundHandle sound_;
    std::int32_t cinemaActor_ = -1;
    FixedName motion_{};
    bool repeat_ = false;
    std::int64_t lastElapsed_ = 0;
    std::int64_t remaining_ = 0;
    FixedName resource_{};
    std::int32_t resourceIndex_ = -1;
    FixedName ownName_{};
    FixedName soundName_{};
    std::int32_t object_ = -1;
    std::int32_t slot_ = -1;
    std::uint32_t flags_ = 0;
    bool player_ = false;
    bool followVisibility_ = true;
};

}  // namespace vireo::cinema::clip
