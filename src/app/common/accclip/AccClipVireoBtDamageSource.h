// The damage-source clips of action schedules. In a battle the clip hands itself to the
// character's battle object, which creates the damage source; on the field the clip makes a
// field damage source: it resolves the damage-source name, looks the row up, plays its shot
// effect and registers a hit volume with the field AI. The single clip fires once; clip 2 and
// the weapon clip keep their battle source over the span and report its progress until the
// battle lets it go. The clips always use actor 0. Record layouts in AccClipFormat.txt.
// Scheduler thread, except the battle's release callback and record getters (clip lock).
#pragma once
#include <app/common/accclip/AccClipDamageSourceNames.h>
#include <util/lib_sys/ThreadUtil.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Cut/Scheduler/Clip.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vireo::accclip {

namespace Sched = ::Varn::Kiva::Engine::Cut::Scheduler;

struct SVireoBtDamageSourceClip_ver1 {
    static constexpr std::size_t kRecordLength = 56;
    static constexpr std::size_t kName = 20, kKind = 36;
    static constexpr std::int32_t kNoSource = 2;
};

struct SVireoBtDamageSourceClip2_version2 {
    static constexpr std::size_t kRecordLength = 72;
    static constexpr std::size_t kLayout = 16, kEnd = 20, kName = 24, kCountA = 60, kCountB = 64, kTrailing = 68;
};

struct VireoBtWeaponDamageSourceClipData {
    static constexpr std::size_t kRecordLength = 44;
    static constexpr std::size_t kEnd = 16, kName = 20, kWeaponName = 40, kWeaponExtra = 56, kPerFrame = 28;
};

// What a field damage source is known by: the resolved name, the action and character
// names, and the field AI's handle (0: nothing registered).
struct FieldDamageSourceRecord {
    FixedName source{};
    FixedName action{};
    FixedName chara{};
    std::int32_t handle = 0;
};

// A hit volume: the centre (its fourth component the reach) and the direction (its fourth
// component the radius or depth), with the two flags the field AI reads.
struct HitVolume {
    ::Varn::Kiva::Engine::Math::Vector centre{};
    ::Varn::Kiva::Engine::Math::Vector direction{};
    bool first = false;
    bool second = false;
    bool made = false;  // false for a shape kind that has no volume
};

// The volume of hit-shape kind 0-4 with the sizes s1, s2, s3 in front of the actor (matrix
// translation T, third row the forward axis F), the actor's width w0 and height offset h.
HitVolume computeHitVolume(std::int32_t kind, float s1, float s2, float s3,
                           const ::Varn::Kiva::Engine::Math::Matrix44& matrix, float width, float height);

// The weapon clip's source length in frames: (end - start) / step + 0.5, truncated.
std::int32_t weaponSourceLength(std::int32_t start, std::int32_t end, std::int32_t step);

// The names a field damage source is made from.
struct FieldDamageSourceRequest {
    FixedName name{};    // the record's damage-source name
    FixedName chara{};   // the character's sheet row name
    FixedName action{};  // the schedule's name from its third character
    std::int32_t object = -1;
    bool player = false;                           // the actor is the field's player
    const DamageSourceWeaponRow* weapon = nullptr;  // null: the character has no weapon row
};

// Steps of the field creation: an empty record under scene flag 5; the player only with the
// five names it may use; otherwise the resolved name and, when the sheet has it, the shot
// effect and the field AI's handle.
std::unique_ptr<FieldDamageSourceRecord> createFieldDamageSource(const FieldDamageSourceRequest& request);

class VireoBtDamageSourceClip : public Sched::BaseClipImpl<SVireoBtDamageSourceClip_ver1> {
public:
    using BaseClipImpl::BaseClipImpl;
    ~VireoBtDamageSourceClip() override = default;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    bool AcceptsFilter(std::uint16_t filter) const override { return (filter & 0x1001) == 0; }

    const FieldDamageSourceRecord* fieldRecord() const { return field_.get(); }

private:
    std::unique_ptr<FieldDamageSourceRecord> field_;
};

class VireoBtDamageSourceClip2 : public Sched::BaseClipImpl<SVireoBtDamageSourceClip2_version2> {
public:
    VireoBtDamageSourceClip2(const std::uint8_t* record, const Sched::TypeEntry& type);
    ~VireoBtDamageSourceClip2() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    bool AcceptsFilter(std::uint16_t filter) const override { return (filter & 0x1001) == 0; }

    // For the battle: the record under the clip's lock; the trailing block (null below layout
    // level 3, or when it does not lie inside the record).
    const std::uint8_t* getRecordLocked();
    const std::uint8_t* getTrailingBlock() const;
    // The battle ends the source first.
    static void releasedByBattle(VireoBtDamageSourceClip2* clip);
    std::int32_t battleSource();
    const FieldDamageSourceRecord* fieldRecord() const { return field_.get(); }

private:
    std::int32_t battleId_ = -1;
    ThreadUtil::MutexEx lock_;
    std::unique_ptr<FieldDamageSourceRecord> field_;
};

class VireoBtWeaponDamageSourceClip : public Sched::BaseClipImpl<VireoBtWeaponDamageSourceClipData> {
public:
    VireoBtWeaponDamageSourceClip(const std::uint8_t* record, const Sched::TypeEntry& type);
    ~VireoBtWeaponDamageSourceClip() override;
    void OnEnter(Sched::ClipParameter& parameter) override;
    void OnUpdate(Sched::ClipParameter& parameter) override;
    void OnExit(Sched::ClipParameter& parameter) override;
    std::int32_t GetEndTime() const override;
    bool AcceptsFilter(std::uint16_t filter) const override { return (filter & 0x1001) == 0; }

    const std::uint8_t* getWeaponRecordLocked();
    // From revision 1 the weapon name of the span's frame count (null when empty or past the
    // record), from revision 2 its extra block (null past the record).
    const char* getWeaponNameBlock() const;
    const std::uint8_t* getWeaponExtraBlock() const;
    static void releasedByBattle(VireoBtWeaponDamageSourceClip* clip);
    std::int32_t battleSource();
    const FieldDamageSourceRecord* fieldRecord() const { return field_.get(); }

private:
    std::size_t perFrameOffset(std::size_t base) const;

    std::int32_t battleId_ = -1;
    std::uint8_t revision_;
    ThreadUtil::MutexEx lock_;
    std::unique_ptr<FieldDamageSourceRecord> field_;
};

}  // namespace vireo::accclip
