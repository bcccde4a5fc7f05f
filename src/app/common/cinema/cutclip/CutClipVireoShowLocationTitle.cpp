/*
 * Loads location titles and plays them as effects, with the number taken from the record's text
 * and, on request, adjusted to the story's day. The load clip posts a request on enter and polls
 * it on update until the loader is done. The show clip starts an effect on enter, follows it
 * through numbered steps on update and destroys what is left on exit. A counter shared by the show
 * clips decides whether an exit also releases the loaded titles. When the end option is already
 * set on enter, both clips force their end before requesting or playing anything.
 */
#include <app/common/cinema/cutclip/CutClipVireoShowLocationTitle.h>

#include <app/common/cinema/CinemaContext.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CinemaListeners.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/FixedName.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

constexpr const char* kSource = "CutClipVireoShowLocationTitle";
constexpr std::uint32_t kRolePlanner = 12;
constexpr std::int32_t kEffectValue = 7;
constexpr std::int32_t kReleaseAll = -1;

// Raised when a show clip enters with a final number of 12 to 41, after the day choice; titles
// outside that range do not raise it.
std::atomic<std::int32_t> gTitles{0};

CinemaServices* services() {
    CinemaController* cinema = controller();
    return cinema ? &cinema->services() : nullptr;
}

// Decimal digits of a text field, from `from`, within `length` bytes.
std::int32_t digits(const std::uint8_t* text, std::size_t from, std::size_t length) {
    std::int32_t value = 0;
    // Stops at the first non-digit or at the field's end, so a full field needs no terminator.
    // "013" gives 13.
    for (std::size_t i = from; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit, so the value stays below 10,485,760 and cannot overflow
        // however long the digits run.
        if (value > 0xFFFFF) break;  // far past every title
    }
    return value;
}

// Compares at most 15 characters; a shorter name must match up to its terminator. A clip without a
// cinema context matches no name.
bool scheduleIs(const Sched::IClip* clip, const char* name) {
    const CinemaContext* context = cinemaContextOfClip(clip);
    return context && std::strncmp(context->name.c_str(), name, 15) == 0;
}

}  // namespace

std::int32_t locationTitleCount() { return gTitles.load(); }

std::int32_t VireoShowLocationTitleClipData::TitleNumber(const std::uint8_t* record) {
    return digits(record + kTitle, 4, kTitleLength);
}

std::int32_t VireoLoadLocationTitleClipData::TitleNumber(const std::uint8_t* record) {
    return digits(record + kTitle, 0, kTitleLength);
}

// The given title only selects a range; the day then picks the number inside it. Numbers outside
// the three ranges come back unchanged.
std::int32_t VireoShowLocationTitleClipData::TitleForDay(std::int32_t title, std::int32_t elapsed,
                                                         std::int32_t remaining) {
    const bool byElapsed = (title >= 13 && title <= 26) || (title >= 44 && title <= 57);
    // A day outside 1-14 is reported and replaced by 1, so the sums below stay inside their range.
    if (byElapsed && (elapsed < 1 || elapsed > 14)) {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "経過日数がおかしいようです！経過<%d>日", elapsed);
        elapsed = 1;
    }
    // Day 1 gives 13 and day 14 gives 26.
    if (title >= 13 && title <= 26) return 12 + elapsed;
    // Days 1 and 2 both give 44, because 42 + 1 would fall below the range; day 3 gives 45 and day
    // 14 gives 56.
    if (title >= 44 && title <= 57) return elapsed == 1 ? 44 : 42 + elapsed;
    if (title >= 27 && title <= 41) {
        if (remaining < 1 || remaining > 14) {
            reportDebugError(nullptr, kSource, __LINE__, kRolePlanner, "残り日数がおかしいようです！残り<%d>日",
                             remaining);
            return 41;
        }
        // Counts down: 14 days left give 28 and 1 day left gives 41, which is also the fallback
        // for a bad count.
        return 42 - remaining;
    }
    return title;
}

void VireoShowLocationTitleClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (endOption(parameter)) {
        SetForceEnd(true);
        return;
    }
    CinemaServices* game = services();
    std::int32_t title = Record::TitleNumber(record_);
    if (Sched::ReadU32(record_ + Record::kMode) == 1 && record_[Record::kDayChoice] != 0) {
        std::int32_t elapsed = 0, remaining = 0;
        // When the story days cannot be read, the problem is reported and the title from the
        // record is shown as it stands.
        if (game && game->storyDays(&elapsed, &remaining))
            title = Record::TitleForDay(title, elapsed, remaining);
        else
            reportDebugError(nullptr, kSource, __LINE__, kRolePlanner,
                             "Field層のWorldTimerと余命Managerを取得できませんでした！日数自動判別が無効になっています！");
    }
    if (title >= 12 && title <= 41) gTitles.fetch_add(1);
    char text[32];
    // The mask keeps the number within 0-511, so three digits are enough and the name is 15
    // characters long: title 13 gives "loctitle_013_00".
    std::snprintf(text, sizeof text, "loctitle_%03d_%02d", title & 0x1FF, 0);
    effect_ = game ? game->playEffectByResourceName(FixedName::fromText(text), kEffectValue) : -1;
    step_ = 0;
    SetWaiting(2);
    if (game) game->onLocationTitle(1);
}

void VireoShowLocationTitleClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    CinemaServices* game = services();
    // One step at most is taken per update, so the wait is lifted on the third update at the
    // earliest, even when no effect was started.
    switch (step_) {
        case 0:  // one frame has run since the title started
            step_ = 1;
            break;
        case 1:
            if (effect_ != -1) {
                if (game && game->effectAlive(effect_) && !endOption(parameter)) break;
                if (game) game->destroyEffect(effect_);
                // Clearing the handle keeps OnExit from destroying the same effect again.
                effect_ = -1;
            }
            step_ = 2;
            break;
        case 2:
            if (game && request_ != 0 && game->loaderRequestPending(request_)) break;
            SetWaiting(0);
            step_ = 3;
            break;
        default:
            break;
    }
}

void VireoShowLocationTitleClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    CinemaServices* game = services();
    if (effect_ != -1) {
        if (game) game->destroyEffect(effect_);
        effect_ = -1;
    }
    // The loaded titles stay while another title clip still shows one.
    if (gTitles.load() > 1) {
        // A count of 2 drops to 1 and keeps the titles; at 1 or 0 the release is requested and the
        // count set to 0.
        gTitles.fetch_sub(1);
        return;
    }
    if (game) game->requestLocationTitle(kReleaseAll, false);
    gTitles.store(0);
}

void VireoLoadLocationTitleClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    if (endOption(parameter)) {
        SetForceEnd(true);
        return;
    }
    const std::int32_t title = Record::TitleNumber(record_);
    // In these two schedules higher titles are not requested: in the first, 12 still loads but 13
    // does not. The request then stays 0 and the next update lifts the wait.
    const bool excepted = (scheduleIs(this, "ev_ptaa_015") && title > 12) || (scheduleIs(this, "ev_comn_250") && title > 44);
    CinemaServices* game = services();
    if (!excepted && game) request_ = game->requestLocationTitle(title, true);
    SetWaiting(2);
}

void VireoLoadLocationTitleClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    CinemaServices* game = services();
    if (GetWaiting() == 2 && !(game && request_ != 0 && game->loaderRequestPending(request_))) SetWaiting(0);
}

}  // namespace vireo::cinema::cutclip
