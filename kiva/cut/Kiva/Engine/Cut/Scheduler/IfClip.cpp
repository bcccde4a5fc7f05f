/*
 * Measures the variable-length branches of an if clip and walks them to check a record, to find
 * the data behind them and to choose a track on entry. All three walks start at kRecordLength and
 * step by BranchLength, where 0 stands for a branch that does not fit. GetDataTail adds the
 * lengths without testing for 0, so it relies on a record that Fits has accepted.
 */
#include <Kiva/Engine/Cut/Scheduler/IfClip.h>

#include <Kiva/Engine/Cut/Scheduler/Conditions.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Cut/Scheduler/TrackContainer.h>

namespace Varn::Kiva::Engine::Cut::Scheduler {

namespace {

// Length of the branch at `at`, or 0 when it runs past `end`.
std::size_t BranchLength(const std::uint8_t* at, const std::uint8_t* end) {
    if (end - at < 4) return 0;
    const int count = at[2];
    std::size_t length = 4;
    // Eight bytes must remain before ConditionLength looks at a condition. Two conditions of 8
    // bytes each make the branch 4 + 8 + 8 = 20 bytes long.
    for (int i = 0; i < count; ++i) {
        if (end - (at + length) < 8) return 0;
        const std::size_t condition = ConditionLength(at + length);
        if (static_cast<std::size_t>(end - (at + length)) < condition) return 0;
        length += condition;
    }
    return length;
}

}  // namespace

bool IfClipRecord::Fits(const std::uint8_t* record, std::size_t length) {
    const std::uint8_t* end = record + length;
    const std::uint8_t* at = record + kRecordLength;
    for (int b = 0; b < record[18]; ++b) {
        const std::size_t branch = BranchLength(at, end);
        if (!branch) return false;
        at += branch;
    }
    return true;
}

const std::uint8_t* IfClip::GetDataTail() const {
    const std::uint8_t* at = record_ + IfClipRecord::kRecordLength;
    const std::uint8_t* end = record_ + ReadS16(record_);
    for (int b = 0; b < record_[18]; ++b) at += BranchLength(at, end);
    return at;
}

void IfClip::OnEnter(ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    Scheduler* scheduler = parameter.GetScheduler();
    TrackContainer* tracks = scheduler ? scheduler->GetTracks() : nullptr;
    if (!tracks) return;
    const std::uint8_t* at = record_ + IfClipRecord::kRecordLength;
    const std::uint8_t* end = record_ + ReadS16(record_);
    for (int b = 0; b < record_[18]; ++b) {
        const std::size_t length = BranchLength(at, end);
        if (!length) break;
        if (EvaluateConditions(at[3], at + 4, at[2], *scheduler)) {
            tracks->Select(ReadS16(at));
            return;
        }
        at += length;
    }
    // Reached after the last branch has failed, and at once when the branch count is 0.
    tracks->DisableChildren(ReadS16(record_ + 16));
}

}  // namespace Varn::Kiva::Engine::Cut::Scheduler
