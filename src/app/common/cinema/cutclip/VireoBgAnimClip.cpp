/*
 * Starts a background animation from a record, tracks whether it is still playing and settles the
 * object's state on exit. A non-empty key selects the schedule resource path and otherwise the
 * animation name is used; OnEnter, OnUpdate and OnExit all branch on this same test. OnEnter also
 * registers the clip's index as the object's owner, which OnExit compares before touching a named
 * animation. The waiting state set to 2 on entry is what makes OnUpdate poll, and it drops to 0
 * once nothing plays.
 */
#include <app/common/cinema/cutclip/VireoBgAnimClip.h>

#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Plugins/ICutResourceListener.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <cstdio>
#include <cstring>

namespace vireo::cinema::clip {

namespace {

constexpr const char* kSource = "VireoBgAnimClip";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::uint32_t kKindBtm = 0x62746d;  // "btm"

// Null while there is no cinema controller; callers have to test it on each use, as it is not
// cached.
CinemaServices* services() {
    CinemaController* cinema = cutclip::controller();
    return cinema ? &cinema->services() : nullptr;
}

// Formats with fewer than two "%s" are fine, since snprintf ignores surplus arguments. Lines past
// 255 characters are cut.
void log(int level, const char* format, const char* a = "", const char* b = "") {
    char line[256];
    std::snprintf(line, sizeof line, format, a, b);
    ::Varn::Kiva::Engine::EngineLog(line, level);
}

}  // namespace

FixedName SVireoBgAnimClip::Text(const std::uint8_t* record, std::size_t offset) {
    FixedName name{};
    // The sixteenth byte stays zero, so a field filled to the end still yields a terminated name.
    std::memcpy(name.chars, record + offset, 15);
    return name;
}

// Options A, B and C exclude each other, in that order of precedence, while the end state adds its
// own bit. A and C set together with the end state give 0x2 | 0x1 = 0x3.
std::uint32_t SVireoBgAnimClip::PlayFlags(const std::uint8_t* record) {
    std::uint32_t flags = 0;
    if (record[kOptionA])
        flags |= 0x2;
    else if (record[kOptionB])
        flags |= 0x4;
    else if (record[kOptionC])
        flags |= 0x8;
    if (record[kEndState]) flags |= 0x1;
    return flags;
}

// Looks the resource up anew at each call, by actor, schedule reference and key. Null when the
// holder or its listener is absent.
const void* VireoBgAnimClip::resource(Sched::ClipParameter& parameter) {
    ::Varn::Kiva::Engine::Cut::Plugins::ICutResourceListener* listener =
        holder_ ? holder_->GetResourceListener() : nullptr;
    if (!listener) return nullptr;
    return listener->FindResource(this, parameter.GetActor(GetActorIndex()), parameter.GetResourceReference(),
                                  Record::Text(record_, Record::kKey), kKindBtm);
}

void VireoBgAnimClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Set ahead of the checks below, so an entry that fails also waits until OnUpdate finds
    // nothing playing.
    SetWaiting(2);
    const std::uint32_t flags = Record::PlayFlags(record_);
    const FixedName instance = Record::Text(record_, Record::kInstance);
    const FixedName animation = Record::Text(record_, Record::kAnimation);
    const bool keyed = record_[Record::kKey] != 0;
    log(2, "[VireoBgAnimClip] \"%s\", \"%s\"", instance.c_str(), animation.c_str());
    CinemaServices* game = services();
    if (!game || !game->bgLayoutReady()) {
        log(3, "[ERROR][VireoBGAnimClip] LayoutManager == NULL 初期設定がされていません。");
        return;
    }
    if (instance.chars[0] == '\0') {
        log(3, "[ERROR][VireoBGAnimClip] ObjectInstanceが正しく設定されていません。スケジュールを見直してください。");
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "[VireoBGAnimClip] ObjectInstance が不正です。");
        return;
    }
    bool played = false;
    // Without a listener the resource cannot be looked up, so played stays false and the common
    // failure report below is reached.
    if (keyed) {
        if (holder_ && holder_->GetResourceListener())
            played = game->playBgAnimResource(instance, resource(parameter), flags | Record::kResourceFlag);
    } else if (animation.chars[0] != '\0') {
        played = game->playBgAnim(instance, animation, flags);
    } else {
        log(3, "[ERROR][VireoBGAnimClip] BGAnim or ResourceName の設定が不正です。スケジュールを見直してください。");
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "[VireoBGAnimClip] BGAnim が不正です。");
        return;
    }
    // Ownership is claimed only after a successful start, so a failed clip does not take the
    // object from the clip that animates it. A failed claim is reported like a failed start.
    if (played && game->setBgAnimOwner(instance, GetClipIndex())) return;
    log(3, "[ERROR][VireoBgAnimClip] BgAnim再生に失敗しました。(%s)(%s)", instance.c_str(), animation.c_str());
    reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "[VireoBGAnimClip] BGAnim が不正です。(%s)(%s)",
                     instance.c_str(), animation.c_str());
}

void VireoBgAnimClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    // Once the state has left 2 the animation is no longer polled.
    if (GetWaiting() != 2) return;
    CinemaServices* game = services();
    const FixedName instance = Record::Text(record_, Record::kInstance);
    if (record_[Record::kKey] != 0) {
        const void* res = holder_ && holder_->GetResourceListener() ? resource(parameter) : nullptr;
        // Missing services count as finished, otherwise the clip would wait for good.
        if (!game || !game->isBgAnimResourcePlaying(instance, res)) SetWaiting(0);
    } else if (!game || !game->isBgAnimPlaying(instance, Record::Text(record_, Record::kAnimation))) {
        SetWaiting(0);
    }
}

bool VireoBgAnimClip::IsSameKey(Sched::ClipParameter& parameter, const FixedName& key) {
    // All 16 bytes are compared, padding included, so a key passed in has to be zero-filled after
    // its text as the record's is. An empty record key matches nothing.
    if (record_[Record::kKey] == 0 || std::memcmp(key.chars, record_ + Record::kKey, 16) != 0) return false;
    CinemaServices* game = services();
    if (!game || !game->bgLayoutReady()) {
        log(3, "[ERROR][VireoBGAnimClip] LayoutManager == NULL 初期設定がされていません。");
        return false;
    }
    const FixedName instance = Record::Text(record_, Record::kInstance);
    if (instance.chars[0] == '\0') {
        log(3, "[ERROR][VireoBGAnimClip] ObjectInstanceが正しく設定されていません。スケジュールを見直してください。");
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent, "[VireoBGAnimClip] ObjectInstance が不正です。");
        return false;
    }
    // Passes the resource flag alone, without the record's options. The result is not checked:
    // true means the key matched and the request was made.
    game->playBgAnimResource(instance, resource(parameter), Record::kResourceFlag);
    return true;
}

void VireoBgAnimClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    const bool cutShort = cutclip::endOption(parameter);
    // A cutscene cut short without the end-state option leaves the object as it stands.
    if (cutShort && record_[Record::kEndState] == 0) return;
    const FixedName instance = Record::Text(record_, Record::kInstance);
    const FixedName animation = Record::Text(record_, Record::kAnimation);
    const bool otherOption = record_[Record::kOptionA] || record_[Record::kOptionB] || record_[Record::kOptionC];
    // Only a named animation with no other option is brought to its end state here. Every other
    // case falls through to IsSameKey with the clip's own key, which reapplies a resource
    // animation and does nothing for an empty key.
    if (cutShort && !otherOption && record_[Record::kKey] == 0 && animation.chars[0] != '\0') {
        CinemaServices* game = services();
        // An animation that has already stopped needs no end state.
        if (!game || !game->isBgAnimPlaying(instance, animation)) return;
        log(2, "[VireoBgAnimClip] \"%s\", \"%s\"", instance.c_str(), animation.c_str());
        if (instance.chars[0] == '\0') {
            log(3, "[ERROR][VireoBGAnimClip] ObjectInstanceが正しく設定されていません。スケジュールを見直してください。");
            return;
        }
        std::int16_t owner = -1;
        if (!game->bgAnimOwner(instance, &owner)) {
            log(3, "[ERROR][VireoBGAnimClip] ObjectInstanceが正しく設定されていません。スケジュールを見直してください。");
            return;
        }
        if (owner != GetClipIndex()) return;  // another clip animates the object now
        // Flags 5 are 0x4 | 0x1, the bits PlayFlags gives for option B with the end state.
        if (!game->playBgAnim(instance, animation, Record::kEndStateFlags))
            log(3, "[ERROR][VireoBgAnimClip] BgAnim再生に失敗しました。(%s)(%s)", instance.c_str(), animation.c_str());
        return;
    }
    IsSameKey(parameter, Record::Text(record_, Record::kKey));
}

}  // namespace vireo::cinema::clip
