// Clips that switch things at the moment they are entered: EffectTurnOffClip hands the effects
// of listed effect clips to the effect listener; PhysicsEnableClip and PhysicsResetClip switch
// or reset physics groups of their actor through the character listener. Physics records hold
// entries {u32 blend ticks; byte name length n; flags; ...; name} of 7 + n bytes from 20.
// Scheduler thread only.
#pragma once
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Cut::Scheduler {
template <class T>
class RegistClassFactory;
}

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

// Adds the switch clips to a registry of its own (tests, fuzzing); the game's registries get
// them from the framework's class tables.
void RegistSwitchClips(Sched::RegistClassFactory<Sched::IClip>& clips);

// 16: s16 count; 18: flag byte; 20: count s16 clip indices.
struct EffectTurnOffRecord {
    static constexpr std::size_t kRecordLength = 20;
    static bool Fits(const std::uint8_t* record, std::size_t length);
};

class EffectTurnOffClip : public Sched::BaseClipImpl<EffectTurnOffRecord> {
public:
    using Sched::BaseClipImpl<EffectTurnOffRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    // record + 24 + (count / 2) x 4
    const std::uint8_t* GetDataTail() const override;
    bool GetEffectFlag() const { return (record_[18] & 1) != 0; }
    // The first 4-byte boundary at or after the index list.
    const std::uint8_t* GetEffectDataTail() const;
};

// 16: byte entry count; entries from 20.
struct PhysicsRecord {
    static constexpr std::size_t kRecordLength = 20;
    static constexpr std::size_t kEntryHeader = 7;
    // Every entry lies inside the record and has a name that ends inside it.
    static bool Fits(const std::uint8_t* record, std::size_t length);
    // record + 20 + the entries' sizes, rounded up to 4.
    static const std::uint8_t* Tail(const std::uint8_t* record);
};

class PhysicsEnableClip : public Sched::BaseClipImpl<PhysicsRecord> {
public:
    using Sched::BaseClipImpl<PhysicsRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override { return PhysicsRecord::Tail(record_); }
};

class PhysicsResetClip : public Sched::BaseClipImpl<PhysicsRecord> {
public:
    using Sched::BaseClipImpl<PhysicsRecord>::BaseClipImpl;
    void OnEnter(Sched::ClipParameter& parameter) override;
    const std::uint8_t* GetDataTail() const override { return PhysicsRecord::Tail(record_); }
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
