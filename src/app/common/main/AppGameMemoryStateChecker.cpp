/*
 * Counts main and video memory per category and reports sizes that run too high; it never refuses
 * an allocation. Each signed change updates a current count under one lock, and a new high may
 * raise the peak, which is compared with the expected size. Growth then runs the budget check,
 * which compares every category with the row of the current state. Peaks therefore report once per
 * new high, while an exceeded budget is reported again at each check.
 */
#include <app/common/main/AppGameMemoryStateChecker.h>

#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo {
namespace {

using ThreadUtil::MutexEx;
using Checker = AppGameMemoryStateChecker;

constexpr std::uint32_t kPeakReportRole = 22;
constexpr double kMegabyte = 1048576.0;

const char* const kStateNames[Checker::kStateCount] = {"NAN", "FLD"};
const char* const kShortNames[Checker::kCategoryCount] = {"VFX", "F_VFX", "FONT", "GUI", "L_GUI", "BG",
                                                          "POP", "CHRENV", "EV_VFX", "EV", "SD", "HY"};
// Code page 932 bytes, as every Japanese report text.
const char* const kJapaneseNames[Checker::kCategoryCount] = {
    "\x83G\x83t\x83" "F\x83N\x83g", "\x83t\x83" "B\x81[\x83\x8b\x83h\x83G\x83t\x83" "F\x83N\x83g", "\x83t\x83H\x83\x93\x83g", "\x83\x81\x83j\x83\x85\x81[", "\x93\xc7\x82\xdd\x8d\x9e\x82\xdd\x83\x81\x83j\x83\x85\x81[", "BG", "POP",
    "\x83L\x83\x83\x83\x89\x8a\xc2\x8b\xab", "\x83" "C\x83x\x83\x93\x83g\x83G\x83t\x83" "F\x83N\x83g", "\x83" "C\x83x\x83\x93\x83g\x83" "f\x81[\x83^", "\x83T\x83" "E\x83\x93\x83h", "\x83n\x83\x8b\x83V\x83\x89"};
const std::uint32_t kRoles[Checker::kCategoryCount] = {33, 33, 34, 34, 34, 27, 12, 32, 33, 18, 35, 30};

// Columns follow the category order of the name tables. The peak check reads an entry as tenths of
// a megabyte and the budget check as whole megabytes: 115 means 11.5 MB for a peak and 115 MB for
// a budget. An entry must stay below 2048, or the shift to bytes overflows 32 bits.
const std::uint16_t kMainRows[Checker::kStateCount][Checker::kCategoryCount] = {
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0},
    {115, 15, 3, 30, 60, 280, 380, 0, 20, 40, 960, 115},
};
const std::uint16_t kVideoRows[Checker::kStateCount][Checker::kCategoryCount] = {
    {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0},
    {190, 20, 48, 60, 42, 800, 551, 0, 40, 0, 0, 156},
};
constexpr std::int32_t kExpectedState = 1;  // the "FLD" rows are the expected sizes of every state

void requireCategory(std::int32_t category) {
    // Negative categories would index before the arrays as surely as large ones past them.
    if (category < 0 || category >= Checker::kCategoryCount) {
        plat::os::fatal("memory state checker: category %d outside 0-11", category);
    }
}

// In megabytes, through a 32-bit float as the reports have always shown it.
double toMegabytes(std::int32_t bytes) { return double(float(double(bytes) / kMegabyte)); }

// Two map sets whose field effects are known to run above the expected size.
bool isFieldVfxExcludedMapSet(const char* (*currentMapSetName)()) {
    // Without a callback, or with a null name from it, no map set counts as excluded.
    const char* name = currentMapSetName ? currentMapSetName() : nullptr;
    return name && (std::strcmp(name, "mset_wdaa_lx081") == 0 || std::strcmp(name, "mset_wdaa_lb674") == 0);
}

}  // namespace

Checker::AppGameMemoryStateChecker() {
    MutexEx::prepare(&lock_);
    MutexEx::create(&lock_);
}

Checker::~AppGameMemoryStateChecker() { MutexEx::destroy(&lock_); }

// Changes only which row the budget check uses. Counts and peaks carry over, and peaks are still
// compared with the "FLD" row.
void Checker::setState(std::int32_t state) {
    if (state < 0 || state >= kStateCount) plat::os::fatal("memory state checker: state %d", state);
    MutexEx::lock(&lock_);
    debugPrintf("*** MEMORY SIZE CHECK STATE %s ***\n", kStateNames[state]);
    state_ = state;
    MutexEx::unlock(&lock_);
}

// A negative size gives memory back. Peaks never fall: a category that reaches 12 MB, drops to 11
// and returns to 12 reports nothing the second time.
void Checker::addMainMemory(std::int32_t category, std::int32_t bytes) {
    requireCategory(category);
    MutexEx::lock(&lock_);
    mainCurrent_[category] += bytes;
    if (mainCurrent_[category] > mainPeak_[category]) {
        // When the probe says no, the peak keeps its old value, so the same size can still be
        // recorded and reported by a later call made while the probe says yes.
        bool track = true;
        if (category == kHy) track = probe(probes_.isCurrentZone100);
        if (category == kLoadGui) track = probe(probes_.hasCurrentZones);
        if (track) {
            mainPeak_[category] = mainCurrent_[category];
            const double peak = toMegabytes(mainPeak_[category]);
            const double expected = kMainRows[kExpectedState][category] * double(0.1f);
            if (peak > expected) {
                reportDebugError(nullptr, __FILE__, __LINE__, kPeakReportRole,
                                 "\x83\x81\x83" "C\x83\x93\x83\x81\x83\x82\x83\x8a\x82\xaa\x91z\x92\xe8\x88\xc8\x8f\xe3\x93\xc7\x82\xdd\x8d\x9e\x82\xdc\x82\xea\x82\xdc\x82\xb5\x82\xbd  %s [%fM / %fM]", kShortNames[category], peak,
                                 expected);
            }
        }
    }
    // Giving memory back cannot push a count over its limit, so only growth is checked. The lock
    // is already held here, hence the Locked variant.
    if (bytes > 0) checkBudgetsLocked(false);
    MutexEx::unlock(&lock_);
}

void Checker::addVideoMemory(std::int32_t category, std::int32_t bytes) {
    requireCategory(category);
    MutexEx::lock(&lock_);
    videoCurrent_[category] += bytes;
    if (videoCurrent_[category] > videoPeak_[category]) {
        // Asked once, since both the tracking rule and the sound allowance below depend on it.
        const bool zone100 = probe(probes_.isCurrentZone100);
        bool track = true;
        if (category == kPop || category == kHy) track = zone100;
        if (category == kFieldVfx || category == kLoadGui || category == kEventVfx) {
            // These categories need both probes to agree; field effects must also be outside the
            // two excluded map sets.
            track = probe(probes_.hasCurrentZones) && zone100;
            if (category == kFieldVfx && isFieldVfxExcludedMapSet(probes_.currentMapSetName)) track = false;
        }
        if (track) {
            videoPeak_[category] = videoCurrent_[category];
            const double peak = toMegabytes(videoPeak_[category]);
            // In tenths of a megabyte, like the row: the sound entry is 0, so the threshold is
            // about 0.5 MB in zone 100 and 1.5 MB elsewhere.
            const std::int32_t extra = category == kSound ? (zone100 ? 5 : 15) : 0;
            const double expected = (kVideoRows[kExpectedState][category] + extra) * double(0.1f);
            if (peak > expected) {
                reportDebugError(nullptr, __FILE__, __LINE__, kPeakReportRole,
                                 "\x83r\x83" "f\x83I\x83\x81\x83\x82\x83\x8a\x82\xaa\x91z\x92\xe8\x88\xc8\x8f\xe3\x93\xc7\x82\xdd\x8d\x9e\x82\xdc\x82\xea\x82\xdc\x82\xb5\x82\xbd  %s [%fM / %fM]", kShortNames[category], peak,
                                 kVideoRows[kExpectedState][category] * double(0.1f));
            }
        }
    }
    if (bytes > 0) checkBudgetsLocked(true);
    MutexEx::unlock(&lock_);
}

// Points into a static table of one entry per category. The pointer stays valid, but after
// setState it still shows the earlier state's row.
const std::uint16_t* Checker::getMainBudgetRow() const { return kMainRows[state_]; }
const std::uint16_t* Checker::getVideoBudgetRow() const { return kVideoRows[state_]; }

void Checker::checkBudgets(bool video) {
    MutexEx::lock(&lock_);
    checkBudgetsLocked(video);
    MutexEx::unlock(&lock_);
}

// The caller must hold lock_, because the state and all the counts are read here. Without the
// budget flag nothing is checked.
void Checker::checkBudgetsLocked(bool video) {
    if ((flags_ & kFlagBudgetCheck) == 0) return;
    const std::uint16_t* row = video ? kVideoRows[state_] : kMainRows[state_];
    const std::int32_t* current = video ? videoCurrent_ : mainCurrent_;
    for (std::int32_t i = 0; i < kCategoryCount; ++i) {
        // Megabytes to bytes: 115 becomes 120,586,240. A count exactly at the limit passes, and a
        // limit of 0 reports any positive count.
        const std::int32_t limit = std::int32_t(row[i]) << 20;
        if (current[i] > limit) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoles[i], "\x83\x81\x83\x82\x83\x8a\x8bK\x92\xe8\x83T\x83" "C\x83Y\x82\xf0\x92\xb4\x82\xa6\x82\xc4\x82\xa2\x82\xdc\x82\xb7 [%s-\x8f\xf3\x91\xd4]<%d/%d>(%s)",
                             kStateNames[state_], current[i], limit, kJapaneseNames[i]);
        }
    }
}

}  // namespace vireo
