/*
 * Turns schedule records into calls on the listeners that own actors, motion and background. Each
 * clip's OnEnter runs the base enter, fetches the listener it needs from holder_, reads fields at
 * fixed byte offsets in record_, resolves its actor through the parameter and makes the calls. A
 * missing listener ends the work early. The physics clips share one entry walk and differ in the
 * call made per entry, and the save and restore clip carries a snapshot from OnEnter to OnExit.
 * The Fits functions check the variable-length records, whose later reads have no bounds checks of
 * their own.
 */
#include <Kiva/Engine/Cut/Plugins/ActorControlClips.h>

#include <Kiva/Engine/Cut/Common/CutLog.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/ICutBGListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutMotionListener.h>
#include <Kiva/Engine/Cut/Plugins/ICutScheduleListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Varn::Kiva::Engine::Cut::Plugins {

namespace {

using ::Varn::Kiva::Engine::Math::Vector;


using Sched::ReadF32;

// Reads three consecutive floats, 12 bytes, and sets w to 1 so that the result is a point.
Vector ReadPoint(const std::uint8_t* p) { return Vector{ReadF32(p), ReadF32(p + 4), ReadF32(p + 8), 1.0f}; }

// A counted text that need not be terminated within its count.
std::string Text(const std::uint8_t* p, std::size_t count) {
    const char* text = reinterpret_cast<const char*>(p);
    // strnlen stops at the first zero byte or at count, so padded text loses its padding and
    // unterminated text is not read past its field.
    return std::string(text, strnlen(text, count));
}

// The first two bytes of a record hold its total length in bytes. The value must not be negative,
// because the cast would turn it into a huge count and undo the text bounds computed from it.
std::size_t RecordLength(const std::uint8_t* record) { return static_cast<std::size_t>(Sched::ReadS16(record)); }

ICutCharacterListener* Characters(IClipListenerHolder* holder) {
    return holder ? holder->GetCharacterListener() : nullptr;
}

// The actor's name from its record header, for messages.
std::string ActorName(const Sched::IScheduleActor* actor) {
    const std::uint8_t* data = actor ? actor->GetData() : nullptr;
    // The name sits in the first 16 bytes of the actor's data. A null actor or null data gives an
    // empty string, so messages can be built without checking first.
    return data ? Text(data, 16) : std::string();
}

}  // namespace

// Pairs each clip's type name with the function that creates it. A new clip class needs its own
// line here to be creatable through this factory.
void RegistActorControlClips(Sched::RegistClassFactory<Sched::IClip>& clips) {
    clips.Regist("ConstrainClip", &Sched::CreateClip<ConstrainClip>);
    clips.Regist("UnconstrainClip", &Sched::CreateClip<UnconstrainClip>);
    clips.Regist("PushPopClip", &Sched::CreateClip<PushPopClip>);
    clips.Regist("ShadowOnOffClip", &Sched::CreateClip<ShadowOnOffClip>);
    clips.Regist("FootSeOnOffClip", &Sched::CreateClip<FootSeOnOffClip>);
    clips.Regist("ClippingClip", &Sched::CreateClip<ClippingClip>);
    clips.Regist("PhysicsEnableDrawClip", &Sched::CreateClip<PhysicsEnableDrawClip>);
    clips.Regist("PhysicsCollectEnableClip", &Sched::CreateClip<PhysicsCollectEnableClip>);
    clips.Regist("PhysicsPauseClip", &Sched::CreateClip<PhysicsPauseClip>);
    clips.Regist("WindClip", &Sched::CreateClip<WindClip>);
    clips.Regist("RootMoveClip", &Sched::CreateClip<RootMoveClip>);
    clips.Regist("BGActionClip", &Sched::CreateClip<BGActionClip>);
    clips.Regist("SetGlobalPosClip", &Sched::CreateClip<SetGlobalPosClip>);
}

// Checks the two counted names that follow the fixed fields. The length must already be at least
// 68, or the unsigned subtraction wraps. With length 80 and a first name of 5 bytes, 5 fits in the
// 12 spare bytes, the second count is read at 69, and the second name may then take up to 7 bytes.
bool ConstrainClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    const std::size_t first = Sched::ReadU32(record + 60);
    if (first > length - 68) return false;
    // The first check must come before this read: it keeps 64 + first + 4 within the record.
    const std::size_t second = Sched::ReadU32(record + 64 + first);
    return second <= length - 68 - first;
}

// Walks the entries without using them. Each takes 7 fixed bytes plus its name, so a single entry
// with a 5-byte name ends at 20 + 7 + 5 = 32. A count of zero fits, and bytes left after the last
// entry are accepted.
bool PhysicsClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    std::size_t at = 20;
    for (std::uint8_t i = 0; i < record[16]; ++i) {
        // The fixed part has to be inside the record before the name length at offset 4 of the
        // entry is read.
        if (at + 7 > length) return false;
        at += 7 + std::size_t{record[at + 4]};
        if (at > length) return false;
    }
    return true;
}

// ---- constraints

void ConstrainClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ICutCharacterListener* characters = Characters(holder_);
    if (!characters) return;
    const std::int32_t target = Sched::ReadS32(record_ + 16);
    if (target < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR]ConstrainClip：コンストレイン対象アクターが存在しません");
        return;
    }
    // The second count and name have no fixed offset; both move by the length of the first name.
    // With a first name of 5 bytes the count is at 69 and the second name at 73.
    const std::size_t firstLength = Sched::ReadU32(record_ + 60);
    const std::string first = Text(record_ + 64, firstLength);
    const std::string second = Text(record_ + 68 + firstLength, Sched::ReadU32(record_ + 64 + firstLength));
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // Both names are stored in the record and byte 56 picks one: 1 takes the first, any other
    // value the second.
    const std::string& joint = record_[56] == 1 ? first : second;
    // The joint is looked up on the clip's own actor, not on the target actor read from offset 16.
    const std::int32_t index = characters->GetJointIndex(this, actor, joint.c_str());
    if (index < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR]ConstrainClip：不正な階層ＩＤ %d : \"%s\" / \"%s\"", index, second.c_str(), first.c_str());
        return;
    }
    // Only version 2 data uses bit 0 of byte 57; for other versions the option is 0 whatever the
    // byte holds.
    const std::int32_t option = GetType().Version() == 2 ? (record_[57] & 1) : 0;
    characters->ConstrainActor(this, actor, parameter.GetActor(target), index, ReadPoint(record_ + 20),
                               ReadPoint(record_ + 32), option);
}

void UnconstrainClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ICutCharacterListener* characters = Characters(holder_);
    if (!characters) return;
    // The clip index at 16 serves only as a validity check here. The release itself is given the
    // actor from offset 20.
    if (Sched::ReadS32(record_ + 16) < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR]UnconstrainClip：アンコンストレイン対象クリップが存在しません");
        return;
    }
    const std::int32_t index = Sched::ReadS32(record_ + 20);
    if (index < 0) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR]UnconstrainClip：アンコンストレイン対象アクターが存在しません");
        return;
    }
    characters->UnconstrainActor(this, parameter.GetActor(index));
}

// ---- saved state

std::int32_t PushPopClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void PushPopClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    // Cleared before any early return, so that a second enter which fails cannot make OnExit
    // restore the snapshot of an earlier one.
    saved_.saved = false;
    ICutCharacterListener* characters = Characters(holder_);
    if (!characters) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(3, "[WARNING]PushPopClip:必要な ICutCharacterListenerの取得に失敗しました。");
        SetForceEnd(true);
        return;
    }
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor || !actor->HasSceneActor()) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING]対応するアクターではありません。%s", ActorName(actor).c_str());
        SetForceEnd(true);
        return;
    }
    // A nonzero hold byte puts the clip into waiting; this is reached only once the listener and
    // scene actor are known to exist.
    if (record_[20]) SetWaiting(2);
    saved_.position = characters->GetPosition(this, actor);
    saved_.rotation = characters->GetRotation(this, actor);
    saved_.scale = characters->GetScale(this, actor);
    saved_.visible = characters->IsVisible(this, actor);
    // Set last, so the flag means that all four values were read.
    saved_.saved = true;
}

// Writes the snapshot back. Listener and actor are fetched again, because either may have gone
// since enter; without them, or without a snapshot, nothing is restored.
void PushPopClip::OnExit(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnExit(parameter);
    ICutCharacterListener* characters = Characters(holder_);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!saved_.saved || !characters || !actor || !actor->HasSceneActor()) return;
    characters->SetPosition(this, actor, saved_.position, true);
    characters->SetRotation(this, actor, saved_.rotation);
    characters->SetScale(this, actor, saved_.scale);
    characters->SetVisible(this, actor, saved_.visible);
}

// ---- switches

void ShadowOnOffClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    if (ICutCharacterListener* characters = Characters(holder_)) {
        Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
        // The two shadow flags come from separate bytes, so one can be turned off while the other
        // stays on.
        characters->SetShadowFlagA(this, actor, record_[18] != 0);
        characters->SetShadowFlagB(this, actor, record_[19] != 0);
    }
}

void FootSeOnOffClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    if (ICutCharacterListener* characters = Characters(holder_))
        characters->SetFootSoundEnabled(this, parameter.GetActor(GetActorIndex()), record_[16] != 0);
}

void ClippingClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    if (ICutCharacterListener* characters = Characters(holder_))
        characters->SetDrawEnabled(this, parameter.GetActor(GetActorIndex()), record_[16] != 0);
}

// ---- physics

void PhysicsClipBase::OnEnter(Sched::ClipParameter& parameter) {
    // Walks the packed entries with the same stride as PhysicsClipRecord::Fits and without bounds
    // checks, so the record must have passed that test. Any change to the entry layout has to be
    // made in both places.
    BaseClipImpl::OnEnter(parameter);
    ICutCharacterListener* characters = Characters(holder_);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!characters || !actor || !actor->HasSceneActor()) return;
    std::size_t at = 20;
    for (std::uint8_t i = 0; i < record_[16]; ++i) {
        const std::uint8_t length = record_[at + 4];
        // This string lives for one pass of the loop, so the pointer in Entry is valid only during
        // Apply.
        const std::string name = Text(record_ + at + 7, length);
        Apply(*characters, actor, Entry{name.c_str(), Sched::ReadS32(record_ + at), record_[at + 5], record_[at + 6]});
        at += 7 + std::size_t{length};
    }
}

void PhysicsEnableDrawClip::Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor,
                                  const Entry& e) {
    // Bit 2 is the switch and bit 1 the last argument: flags of 4 pass 1 and 0, flags of 6 pass 1
    // and 1.
    characters.SetPhysicsDrawEnable(this, actor, e.name, (e.flags >> 2) & 1, e.ticks, e.count, (e.flags >> 1) & 1);
}

void PhysicsCollectEnableClip::Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor,
                                     const Entry& e) {
    // The switch is bit 0 here, while bit 1 keeps its place as the last argument.
    characters.SetPhysicsEnableByPrefix(this, actor, e.name, e.flags & 1, e.ticks, e.count, (e.flags >> 1) & 1);
}

void PhysicsPauseClip::Apply(ICutCharacterListener& characters, Sched::IScheduleActor* actor, const Entry& e) {
    // The switch is bit 3. This call takes no blend, so the entry's ticks and count are not used.
    characters.SetPhysicsPause(this, actor, e.name, (e.flags >> 3) & 1, (e.flags >> 1) & 1);
}

// ---- the rest

std::int32_t WindClip::GetEndTime() const { return Sched::ReadS32(record_ + 16); }

void WindClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // The character listener is only tested for presence; the clip's effect here is to wait when
    // the hold byte is set and a scene actor exists.
    if (Characters(holder_) && actor && actor->HasSceneActor() && record_[20]) SetWaiting(2);
}

void RootMoveClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    ICutMotionListener* motions = holder_ ? holder_->GetMotionListener() : nullptr;
    if (!motions) return;
    // Maps the record's mode to the controller's value: 0 becomes 1, 1 becomes 0 and 2 stays 2.
    static constexpr std::int32_t kModes[] = {1, 0, 2};
    const std::uint8_t mode = record_[16];
    if (mode >= std::size(kModes)) {
        ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[WARNING]RootMoveClip: mode index %d is not 0, 1 or 2; ignored", mode);
        return;
    }
    motions->SetMotionControllerValue(this, parameter.GetActor(GetActorIndex()), kModes[mode]);
}

void BGActionClip::OnEnter(Sched::ClipParameter& parameter) {
    BaseClipImpl::OnEnter(parameter);
    if (!holder_ || !holder_->GetBGListener()) return;
    // The name runs to the end of the record, so a record of 40 bytes leaves room for at most 16
    // characters.
    const std::string name = Text(record_ + 24, RecordLength(record_) - 24);
    ::Varn::Kiva::Engine::Cut::Common::CutLogLine(2, "[ERROR]BGActionClip:指定されたＩＤが存在しません。%s : %d", name.c_str(),
        static_cast<int>(Sched::ReadU32(record_ + 16)));
}

void SetGlobalPosClip::OnEnter(Sched::ClipParameter& parameter) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    BaseClipImpl::OnEnter(parameter);
    ICutBGListener* bg = holder_ ? holder_->GetBGListener() : nullptr;
    ICutScheduleListener* schedules = holder_ ? holder_->GetScheduleListener() : nullptr;
    if (!bg || !schedules) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // These defaults stand wherever the data gives no value: no rotation, unit scale, and a zero
    // position when the marker is 0xFFFF.
    Vector position{0, 0, 0, 1}, rotation{0, 0, 0, 1}, scale{1, 1, 1, 1};
    const std::uint8_t revision = GetType().Version();
    // From revision 2 an extra offset vector sits at 20 and pushes the rest on by 16 bytes. The
    // transform then fills 36 to 71, exactly the 72-byte record.
    const std::size_t base = revision >= 2 ? 36 : 20;  // where the marker or the transform starts
    if (revision >= 1 && record_[19]) {
        const std::uint16_t marker = Sched::ReadU16(record_ + base);
        if (marker != 0xFFFF) {
            const std::string group = Text(record_ + base + 4, RecordLength(record_) - (base + 4));
            const char* name = parameter.GetString(marker);
            bg->GetLayoutInstanceTransform(this, actor, group.c_str(), name, position, rotation, scale);
        }
    } else {
        position = ReadPoint(record_ + base);
        if (record_[17]) rotation = ReadPoint(record_ + base + 12);
        if (record_[18]) scale = ReadPoint(record_ + base + 24);
    }
    if (revision >= 2) {
        // Added to a marker's position as well as to one from the record: (10, 0, 5) with offset
        // (0, 2, 0) gives (10, 2, 5).
        const Vector offset = ReadPoint(record_ + 20);
        position.x += offset.x;
        position.y += offset.y;
        position.z += offset.z;
    }
    Matrix44 translation, turn, scaling, translated, origin;
    Matrix44::makeTranslation(translation, position);
    turn.makeRotationEuler(rotation.x, rotation.y, rotation.z);
    scaling.makeScaling(scale);
    turn.multiply(translated, translation);  // translation first, then the turn
    scaling.multiply(origin, translated);     // then the scale
    schedules->SetScheduleOrigin(this, actor, parameter.GetScheduler(), origin);
}

}  // namespace Varn::Kiva::Engine::Cut::Plugins
