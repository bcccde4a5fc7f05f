/*
 * Applies visibility changes when a cutscene clip starts and, for the two kinds that last,
 * reverses them when it ends. Each handler runs the base enter or exit first, then reads its
 * record at fixed offsets and passes the change to the character listener, the scene API or the
 * cinema controller's services. No clip here remembers the earlier visibility: the exits work out
 * the reversal from the record again. Without a controller, listener or actor, the visibility is
 * left as it was.
 */
#include <app/common/cinema/cutclip/CutClipVireoShowHide.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Plugins/ICutCharacterListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Plugins/LightSchedulers.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

constexpr const char* kSource = "CutClipVireoShowHide";
constexpr std::uint32_t kRoleEvent = 20;

CinemaServices* services() {
    CinemaController* cinema = controller();
    return cinema ? &cinema->services() : nullptr;
}

// The scene object an engine actor is linked to, or -1. An action actor stands for the actor
// whose light schedule it runs.
std::int32_t linkedSceneObject(Sched::IScheduleActor* actor) {
    // The cast finds out at run time whether the engine actor carries a scene link; a missing
    // actor, interface or link all end in -1, so callers test one value.
    actor = actingActor(actor);
    const auto* link = dynamic_cast<const scene::ISceneObjectLinkProvider*>(actor ? actor->GetIActor() : nullptr);
    const scene::SceneObjectLink* data = link ? link->sceneLink() : nullptr;
    return data ? data->handle : -1;
}

// Copies 15 bytes whatever they hold, so the source must have that many readable; the terminator
// is written separately because a full name brings none.
FixedName nameOf(const std::uint8_t* bytes) {
    FixedName name{};
    std::memcpy(name.chars, bytes, 15);
    name.chars[15] = '\0';
    return name;
}

}  // namespace

// The count byte is signed: 0xFF reads as -1 and passes without a length check, since no entry
// will be read. A count of 20 needs 20 + 8 * 20 = 180 bytes. The entry loops do not check the
// length themselves and rely on this bound.
bool SVireoAllbgShowHideClip::Fits(const std::uint8_t* record, std::size_t length) {
    const std::int32_t count = static_cast<std::int8_t>(record[16]);
    if (count > static_cast<std::int32_t>(kMaxEntries)) return false;
    return count <= 0 || kEntries + kEntrySize * static_cast<std::size_t>(count) <= length;
}

std::int32_t SVireoAllbgShowHideClip::Count(const std::uint8_t* record) {
    const std::int32_t count = static_cast<std::int8_t>(record[16]);
    return count > 0 ? count : 0;
}

// Here the count byte is unsigned, so 0xFF is 255 and fails the limit. A count of 24 needs 24 + 20
// * 24 = 504 bytes, and a count of 0 still needs the 24 bytes before the entries.
bool SVireoTargetMapEffectShowHideClip::Fits(const std::uint8_t* record, std::size_t length) {
    const std::size_t count = record[16];
    return count <= kMaxEntries && kEntries + kEntrySize * count <= length;
}

void VireoShowHideClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (!parameter.GetResourceReference()) return;
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    if (!actor) return;
    // Bit 0 is the direction and bit 1 the reach: 3 shows the actor with what is attached, 2 hides
    // both, 1 shows the actor alone.
    const bool visible = (record_[16] & 1) != 0;
    // An action actor never reaches the listener: it either has its scene object paused or
    // resumed, or is logged as having no usable one.
    if (isActorOfType(parameter, actor, "ActionActor")) {
        const std::int32_t object = linkedSceneObject(actor);
        if (object != -1 && scene::api::IsActor(object)) {
            if (visible)
                scene::api::ResumeObject(object, 0);
            else
                scene::api::PauseObject(object, 0);
            return;
        }
        char line[1024];
        // The size passed is one below the buffer's, so at most 1022 characters and a terminator
        // are written, which leaves room for the newline appended next.
        std::snprintf(line, sizeof line - 1, "[WARNING] SetVisible() [SceneObjectHandle < 0] %d",
                      static_cast<int>(actor->GetId()));
        std::strcat(line, "\n");
        ::Varn::Kiva::Engine::EngineLog(line, 2);
        return;
    }
    Plugins::IClipListenerHolder* holder = GetListenerHolder();
    Plugins::ICutCharacterListener* listener = holder ? holder->GetCharacterListener() : nullptr;
    if (!listener) return;
    if (record_[16] & 2)
        listener->SetVisibleWithAttached(this, actor, parameter.GetScheduler(), visible);
    else
        listener->SetVisible(this, actor, visible);
}

void VireoAllbgShowHideClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    CinemaServices* game = services();
    const std::int32_t count = Record::Count(record_);
    // Entries apply in record order, so with several for all maps the last one decides. Entries
    // with another map id are passed over.
    for (std::int32_t k = 0; game && k < count; ++k) {
        const std::uint8_t* entry = record_ + Record::kEntries + Record::kEntrySize * static_cast<std::size_t>(k);
        if (Sched::ReadU32(entry) == Record::kAllMaps) game->setAllBackgroundVisible(entry[4] == 1);
    }
}

void VireoAllbgShowHideClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    CinemaServices* game = services();
    const std::int32_t count = Record::Count(record_);
    for (std::int32_t k = 0; game && k < count; ++k) {
        const std::uint8_t* entry = record_ + Record::kEntries + Record::kEntrySize * static_cast<std::size_t>(k);
        // Only entries that hid the maps are reversed; one that showed them leaves them shown
        // after the clip.
        if (Sched::ReadU32(entry) == Record::kAllMaps && entry[4] == 0) game->setAllBackgroundVisible(true);
    }
}

void VireoBgShowHideClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (type_.Version() != 1) return;
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const Sched::ScheduleBinary* binary = scheduler ? scheduler->GetBinary() : nullptr;
    if (!binary) return;
    const std::int32_t index = Sched::ReadU16(record_ + 16);
    const std::uint8_t* name = binary->ResourceIdName(index);
    if (!name) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "VireoBgShowHideClip: resource name %d is outside the schedule's table", index);
        return;
    }
    // The flag is inverted compared with the character clip: 0 shows the object and any other
    // value hides it.
    if (CinemaServices* game = services()) game->setBackgroundObjectVisible(nameOf(name), record_[18] == 0);
}

// Shared by enter and exit so that both read the entries alike. The exit sets the opposite of the
// mode, not a saved state: mode 0 marked for restore hides on enter and shows on exit, even if the
// layout was hidden beforehand.
void VireoTargetMapEffectShowHideClip::apply(bool exiting) const {
    CinemaServices* game = services();
    if (!game) return;
    const std::size_t count = record_[16];
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint8_t* entry = record_ + Record::kEntries + Record::kEntrySize * k;
        const std::uint8_t mode = entry[16];
        // Modes above 1 are ignored both ways, and on exit an entry counts only when its restore
        // byte is exactly 1.
        if (mode > 1 || (exiting && entry[17] != 1)) continue;
        const bool show = mode == 1;
        game->setLayoutInstanceVisible(nameOf(entry), exiting ? !show : show);
    }
}

void VireoTargetMapEffectShowHideClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    apply(false);
}

void VireoTargetMapEffectShowHideClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    apply(true);
}

}  // namespace vireo::cinema::cutclip
