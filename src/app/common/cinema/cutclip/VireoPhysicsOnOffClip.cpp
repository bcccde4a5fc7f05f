/*
 * Decodes packed clip records into scene calls for secondary physics, wind and bone noise. The
 * physics clip first checks that its variable-length lists fit the record, then applies the fixed
 * fields and walks the lists with one running pointer. The class revision decides which bytes
 * count, so later fields are read behind revision tests. The scene-object form switches during
 * entry, while the cinema form posts itself to the scene. The wind and noise clips read fixed
 * offsets only.
 */
#include <app/common/cinema/cutclip/VireoPhysicsOnOffClip.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Scheduler/ResourceReference.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>

#include <cstring>

namespace vireo::cinema::clip {

namespace {

namespace api = ::vireo::scene::api;
constexpr const char* kSource = "VireoPhysicsOnOffClip";
constexpr std::uint32_t kRoleEvent = 20;

// The size is a signed 16-bit value, and negative sizes become 0. A stored 0xFFFF reads as -1 and
// gives 0, so the bounds check fails instead of seeing a huge length.
std::size_t recordSize(const std::uint8_t* record) {
    const std::int32_t size = static_cast<std::int16_t>(Sched::ReadU16(record));
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

// List counts are signed bytes: 0x80 to 0xFF mean an empty list, and 127 is the largest count.
std::size_t count(const std::uint8_t* record, std::size_t offset) {
    const std::int32_t n = static_cast<std::int8_t>(record[offset]);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

// The name an entry's first u16 picks from the schedule's resource name table; false, with a
// report naming the entry's kind ("part", "collision"), when it lies outside the table.
bool entryName(const Sched::ClipParameter& parameter, const std::uint8_t* entry, const char* kind,
               FixedName& out) {
    const std::uint16_t index = Sched::ReadU16(entry);
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    const std::uint8_t* name = binary ? binary->ResourceIdName(index) : nullptr;
    // A missing scheduler or binary ends here too, with the same report as an index outside the
    // table.
    if (!name) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "VireoPhysicsOnOffClip: %s name %u is outside the schedule's table", kind,
                         static_cast<unsigned>(index));
        return false;
    }
    // The name is reset first because only 15 bytes are copied over it.
    out = FixedName{};
    std::memcpy(out.chars, name, 15);
    return true;
}

// Schedules whose name has "w_" as its third and fourth characters blend the weight instead
// of switching the 0x1000000 feature.
bool weightSchedule(const Sched::ClipParameter& parameter) {
    const Sched::ResourceReference* reference = parameter.GetResourceReference();
    auto* self = const_cast<Sched::ResourceReference*>(reference);
    const auto* node = self ? self->GetResourceNode() : nullptr;
    const char* name = node ? node->GetName() : nullptr;
    // The length test comes before the indexing and asks for at least five characters: "abw_c"
    // matches, "abw_" does not.
    return name && std::strlen(name) > 4 && name[2] == 'w' && name[3] == '_';
}

// Values 1 on, 2 off, 3 enable, 4 disable of a four-way mask switch.
void fourWay(std::int32_t object, std::int32_t value, std::uint32_t mask, std::int32_t pass, float seconds) {
    // The pass and the blend time reach only cases 1 and 2; enable and disable take neither. Other
    // values, 0 included, change nothing.
    switch (value) {
        case 1: api::ActorControllerOn(object, mask, pass, seconds); break;
        case 2: api::ActorControllerOff(object, mask, pass, seconds); break;
        case 3: api::SetPhysicsEnabled(object, mask, true); break;
        case 4: api::SetPhysicsEnabled(object, mask, false); break;
        default: break;
    }
}

// 1 on, `offFrom` and above off (below that, nothing).
void onOff(std::int32_t object, std::int32_t value, std::int32_t offFrom, bool offOnlyAt, std::uint32_t mask,
           std::int32_t pass, float seconds) {
    // With offFrom 2, a value of 5 switches off when offOnlyAt is false and does nothing when it
    // is true.
    if (value == 1)
        api::ActorControllerOn(object, mask, pass, seconds);
    else if (offOnlyAt ? value == offFrom : value >= offFrom)
        api::ActorControllerOff(object, mask, pass, seconds);
}

}  // namespace

// From revision 1 on, all 37 fixed bytes must be present, which is what lets callers read up to
// byte 36. For example, revision 4 with 2 parts, 1 collision and 3 values starts at 37 and ends at
// 37 + 16 + 4 + 12 = 69, so the record needs at least 69 bytes. When the record is too short for
// its fixed fields, end is not written.
bool SVireoPhysicsOnOffClip::Lists(const std::uint8_t* record, std::uint8_t revision, std::size_t& start,
                                   std::size_t& end) {
    const std::size_t size = recordSize(record);
    start = revision == 0 ? kRecordLength : kFullLength;
    if (size < start) return false;
    end = start + kPartEntry * count(record, 24) + kCollisionEntry * count(record, 25);
    if (revision >= 4) end += kValueEntry * count(record, 31);
    return end <= size;
}

bool VireoPhysicsOnOffClip::AcceptsFilter(std::uint16_t filter) const {
    return cutclip::runnableUnderFilter(filter);
}

void VireoPhysicsOnOffClip::OnEnter(Sched::ClipParameter& parameter) { ApplySwitches(parameter); }

void VireoPhysicsOnOffClip::ApplySwitches(Sched::ClipParameter& parameter) {
    const std::uint8_t revision = type_.Version();
    ClipBase::OnEnter(parameter);
    const std::int32_t object = cutclip::boundSceneActor(parameter, GetActorIndex());
    if (object == -1) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "アクターが不整合");
        SetForceEnd(true);
        return;
    }
    std::size_t lists = 0, end = 0;
    if (!Record::Lists(record_, revision, lists, end)) {
        // Counted lists past the record would be read from the next record.
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "VireoPhysicsOnOffClip: the record's lists run past its %u bytes; no switch made",
                         static_cast<unsigned>(recordSize(record_)));
        // Unlike a missing actor, this does not force the clip to end.
        return;
    }
    const float seconds = cutclip::framesToSeconds(parameter, Sched::ReadU32(record_ + 20));
    // Revision 0 uses 1 whatever byte 26 holds.
    const std::int32_t value = revision >= 1 ? record_[26] : 1;
    // The sign matters for the "2 and above" switches below: 0xFF reads as -1 and does nothing,
    // where an unsigned 255 would switch the feature off.
    const auto s8 = [this](std::size_t at) { return static_cast<std::int32_t>(static_cast<std::int8_t>(record_[at])); };

    fourWay(object, s8(16), 0x2, value, seconds);
    fourWay(object, record_[17], 0x20, value, seconds);
    onOff(object, s8(18), 2, false, 0x1, value, seconds);
    onOff(object, s8(19), 2, false, 0x10, value, seconds);
    // A revision 1 record is long enough to hold these bytes, but they are ignored before the
    // revision that uses them.
    if (revision >= 2) {
        onOff(object, record_[27], 2, true, 0x4, value, seconds);
        onOff(object, record_[28], 2, true, 0x100, value, seconds);
        onOff(object, record_[29], 2, true, 0x200, value, seconds);
        onOff(object, record_[34], 2, true, 0x20000, value, seconds);
    }
    if (revision >= 3) {
        onOff(object, record_[30], 2, true, 0x1000, value, seconds);
        if (record_[32] == 1)
            api::PhysicsOnWithValue(object, value, seconds, s8(33));
        else if (record_[32] == 2)
            api::PhysicsOffWithValue(object, value, seconds, s8(33));
    }

    // One pointer crosses all three lists, so their order is fixed: parts, collisions, values. A
    // bad name skips its entry with continue, which still advances the pointer and keeps later
    // entries aligned. With lists at 37, 2 parts and 1 collision, the collisions start at 53 and
    // the values at 57.
    const std::uint8_t* entry = record_ + lists;
    for (std::size_t i = 0; i < count(record_, 24); ++i, entry += Record::kPartEntry) {
        FixedName name;
        if (!entryName(parameter, entry, "part", name)) continue;
        const float partSeconds = cutclip::framesToSeconds(parameter, Sched::ReadU16(entry + 4));
        // Only 1 switches the part on; any other value, 0 included, switches it off.
        if (entry[2] == 1)
            api::PhysicsOnByName(object, name.c_str(), entry[3], partSeconds);
        else
            api::PhysicsOffByName(object, name.c_str(), entry[3], partSeconds);
    }
    for (std::size_t i = 0; i < count(record_, 25); ++i, entry += Record::kCollisionEntry) {
        FixedName name;
        if (!entryName(parameter, entry, "collision", name)) continue;
        if (entry[2] == 1)
            api::AddPhysicsCollision(object, name.c_str());
        else
            api::RemovePhysicsCollision(object, name.c_str());
    }
    // Lists() counts byte 31 only from revision 4, so using it earlier would walk past the checked
    // end.
    const std::size_t values = revision >= 4 ? count(record_, 31) : 0;
    for (std::size_t i = 0; i < values; ++i, entry += Record::kValueEntry) {
        FixedName name;
        if (!entryName(parameter, entry, "part", name)) continue;
        // The time byte is divided by a fixed 60 rather than converted through the schedule: 30
        // gives 0.5.
        api::SetPartPhysicsValue(object, name.c_str(), entry[2] != 0, static_cast<float>(entry[3]) / 60.0f);
    }
    // Without value entries, switching mask 0x20 on also sends one value call, with no part name
    // and the record's own blend time.
    if (values == 0 && record_[17] == 1) api::SetPartPhysicsValue(object, nullptr, true, seconds);
    if (revision >= 4) {
        // Each half of the byte holds a level plus one, with 0 meaning no change. 0x31 sets level
        // 0 for selector 1 and level 2 for selector 0.
        const std::int32_t levelA = record_[35] & 0x0F, levelB = record_[35] >> 4;
        if (levelA) api::SetPhysicsLevel(object, 1, levelA - 1);
        if (levelB) api::SetPhysicsLevel(object, 0, levelB - 1);
    }
    if (revision >= 5 && record_[36] != 0) {
        if (weightSchedule(parameter))
            api::SetPhysicsWeight(object, record_[36] == 1 ? 1.0f : 0.0f, seconds);
        else if (record_[36] == 1)
            api::ActorControllerOn(object, 0x1000000, value, seconds);
        else
            api::ActorControllerOff(object, 0x1000000, value, seconds);
    }
}

void VireoPhysicsOnOffClipCinema::OnEnter(Sched::ClipParameter& parameter) {
    // The scene makes the switches on its update; a cut-short cutscene makes none.
    if (!cutclip::endOption(parameter)) api::ApplyPhysicsOnOffClip(this, parameter.GetScheduler());
    // Calls the base enter directly, since the parent class's OnEnter would make the switches at
    // once.
    ClipBase::OnEnter(parameter);
}

void VireoWindClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = cutclip::boundSceneActor(parameter, GetActorIndex());
    // The actor is required even when the record asks for the global wind, which does not use it.
    if (object == -1) {
        SetForceEnd(true);
        return;
    }
    ::Varn::Kiva::Engine::Math::Matrix44 rotation;
    rotation.makeRotationEuler(Sched::ReadF32(record_ + 20), Sched::ReadF32(record_ + 24),
                               Sched::ReadF32(record_ + 28));
    const auto& x = rotation.row[0];
    const auto& t = rotation.row[3];
    // Adding rows 0 and 3 is the row-vector product of (1, 0, 0, 1) with the matrix, so the wind
    // blows along the rotated X axis; zero angles give +X.
    const scene::Vector direction(x.x + t.x, x.y + t.y, x.z + t.z, x.w + t.w);
    // Byte 16 is stored one higher than the kind, and 0 selects kind 6: 1 gives 0, 3 gives 2.
    const std::int32_t kind = record_[16] == 0 ? 6 : record_[16] - 1;
    // The strength counts only when bit 0 of byte 19 is set, and only the actor's own source
    // receives it.
    const float strength = (record_[19] & 1) ? Sched::ReadF32(record_ + 32) : 0.0f;
    // The scene's wind: the coordinator's global wind, or the actor's own wind source.
    if (record_[17] != 0)
        api::SetWindBaseVector(direction, kind);
    else
        api::AddActorWindSource(object, direction, kind, record_[18] != 0 ? 1 : 0, strength);
}

}  // namespace vireo::cinema::clip

namespace vireo::clip {

void VireoBonePhysicsNoiseGeneratorClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = cinema::cutclip::boundSceneActor(parameter, GetActorIndex());
    // A zero byte 16 leaves the actor untouched: it does not switch off noise that is already
    // running. Neither case forces the clip to end.
    if (object == -1 || record_[16] == 0) return;
    scene::api::ActorControllerOn(object, 0x40000, 0, 0.0f);
    scene::api::SetBoneNoiseParameters(object, Sched::ReadF32(record_ + 20), Sched::ReadF32(record_ + 24),
                                       Sched::ReadF32(record_ + 28));
}

}  // namespace vireo::clip
