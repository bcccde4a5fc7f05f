/*
 * Adds up the profiled times of one chosen section's tasks and shows them against fixed budgets; a
 * second page lists threads. select only stores a choice: the next update switches the draw groups
 * and clears the measurement, and later updates let CostInformer gather a past frame's times by
 * task name, from which Measurement sums the section's tasks. drawFrame paints the bars and draw
 * prints the text from those stored results. ThreadList takes a new snapshot at each update and
 * formats its rows there, so its draw only prints. The shell command finds the open section page
 * through gSectionList.
 */
#include <app/common/debug/LoadViewer/SectionViewers.h>

#include <app/common/debug/LoadViewer/CostViewers.h>
#include <app/common/debug/LoadViewer/DrawManager.h>
#include <app/common/debug/LoadViewer/GameStateViewers.h>
#include <app/common/scene/api/SceneApi.h>
#include <kiva/util/chervil/DebugThreadTable.h>
#include <Kiva/Engine/Common/TaskProfiler.h>
#include <Kiva/Engine/Memory/AllocTag.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Common = ::Varn::Kiva::Engine::Common;
namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace Threading = ::Varn::Kiva::Engine::Debug::Threading;

namespace vireo::debug::LoadViewer {
namespace {

// Set while a SectionList exists; selectSection reads it, and null there means the page is not
// open.
void* gSectionList = nullptr;
void* gThreadList = nullptr;

// Shift_JIS texts.
constexpr const char* kSectionNames[SectionList::kSectionCount] = {
    "\x83\x49\x81\x5b\x83\x8b\x81\x45\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // オール・セクション
    "\x83\x4c\x83\x83\x83\x89\x83\x4e\x83\x5e\x81\x45\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // キャラクタ・セクション
    "\x82\x61\x82\x66\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // ＢＧセクション
    "\x82\x64\x82\x6d\x82\x75\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // ＥＮＶセクション
    "\x82\x75\x82\x65\x82\x77\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // ＶＦＸセクション
    "\x83\x81\x83\x6a\x83\x85\x81\x5b\x81\x45\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // メニュー・セクション
    "\x83\x41\x83\x76\x83\x8a\x83\x50\x81\x5b\x83\x56\x83\x87\x83\x93",  // アプリケーション
    "\x83\x54\x83\x45\x83\x93\x83\x68\x81\x45\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // サウンド・セクション
    "\x83\x74\x83\x8c\x81\x5b\x83\x80\x83\x8f\x81\x5b\x83\x4e\x81\x45\x83\x5a\x83\x4e\x83\x56\x83\x87\x83\x93",  // フレームワーク・セクション
};
// The mode index, 0 or 1, is also the first index of both budget tables and the optional last
// argument of the shell command.
constexpr const char* kModeNames[SectionList::kModeCount] = {
    "\x83\x74\x83\x42\x81\x5b\x83\x8b\x83\x68\x81\x45\x83\x82\x81\x5b\x83\x68",  // フィールド・モード
    "\x83\x6f\x83\x67\x83\x8b\x81\x45\x83\x82\x81\x5b\x83\x68",  // バトル・モード
};
// Takes the place of the column titles if there are no rows when the header is made.
constexpr const char* kNoThreads =
    "\x83\x58\x83\x8c\x83\x62\x83\x68\x8f\xee\x95\xf1\x82\xaa\x8e\xe6\x93\xbe\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1";

// Each name once: a name counted twice would count its tasks twice.
constexpr const char* kAllTasks[] = {
    "DRAW_BEGIN", "DRAW_FRAMEWORK_BEGIN", "DRAW_FADE_SNAP1", "DRAW_3D_BEGIN", "DRAW_SHADOW_BEGIN", "DRAW_SHADOW",
    "DRAW_SHADOW_END", "DRAW_MULTI_SAMPLE_BEGIN", "DRAW_MULTI_SAMPLE_SCHEDULE", "DRAW_MULTI_SAMPLE_PROPAGATION",
    "DRAW_MULTI_SAMPLE_DEPTH", "DRAW_MULTI_SAMPLE_SHADOW", "DRAW_MULTI_SAMPLE", "DRAW_FILTER", "DRAW_MULTI_SAMPLE_END",
    "DRAW_POST_EFFECT", "DRAW_3D_END", "DRAW_2D_BEGIN", "DRAW_COMPOSITE_BEGIN", "DRAW_FOUNDATION", "DRAW_MOVIE",
    "DRAW_CROSS_FADE", "DRAW_PLANE_FADE", "DRAW_MENU", "DRAW_COMPOSITE_END", "DRAW_FADE_SNAP2",
    "DRAW_BACK_BUFFER_BEGIN", "DRAW_BACK_BUFFER", "DRAW_BACK_BUFFER_END", "DRAW_2D_END", "DRAW_FRAMEWORK_END",
    "DRAW_END", "UPDATE_BEGIN", "UPDATE_FRAMEWORK_BEGIN", "UPDATE_COMMUNICATOR_PLAYER", "UPDATE_FRAMEWORK",
    "UPDATE_SYSTEM", "UPDATE_CUT_SCHEDULER", "UPDATE_STATEMACHINE", "UPDATE_FADE", "UPDATE_DRAW_MANAGER",
    "UPDATE_COMPOSITE_MANAGER", "UPDATE_ACTOR_BEGIN", "UPDATE_SCHEDULE_CONTROLLER", "UPDATE_ROOT_MOVE",
    "UPDATE_CHARACTER_CONTROLLER", "UPDATE_MODEL_TRANSFORM", "UPDATE_MODEL_MOTION_INIT", "UPDATE_MODEL_MOTION",
    "UPDATE_MODEL_MOTION_WAIT", "UPDATE_MODEL_SKINNING_WAIT", "UPDATE_MODEL_MATRIX", "UPDATE_MODEL_MATRIX_WAIT",
    "UPDATE_MODEL_PHYSICS_FIRST", "UPDATE_MODEL_PHYSICS_FIRST_WAIT", "UPDATE_MODEL_IK", "UPDATE_MODEL_IK_WAIT",
    "UPDATE_MODEL_KINEDRIVER", "UPDATE_MODEL_KINEDRIVER_WAIT", "UPDATE_MODEL_PHYSICS_SECOND",
    "UPDATE_MODEL_PHYSICS_SECOND_WAIT", "UPDATE_ACTOR_END", "UPDATE_DRAW_SPURS_JOB_WAIT", "UPDATE_MODEL_PHYSICS",
    "UPDATE_PHYSICS", "UPDATE_COMMUNICATOR_CAMERA", "UPDATE_SCENE", "UPDATE_MULTI_SCREEN_MANAGER", "UPDATE_LAY",
    "UPDATE_VFX_BEGIN", "UPDATE_VFX_KAX_ROOT", "UPDATE_VFX_GRAPH_HIGH", "UPDATE_VFX_KAX_HIGH", "UPDATE_VFX_GRAPH_LOW",
    "UPDATE_VFX_KAX_LOW", "UPDATE_VFX_KAX_DRAW_CONSTRUCT", "UPDATE_MODEL_CLIP", "UPDATE_MODEL_SKINNING",
    "UPDATE_CLOTH_PHYSICS", "UPDATE_MODEL", "UPDATE_SOUND_MANAGER", "UPDATE_FRAMEWORK_END", "UPDATE_END",
    "INTERVAL_BEGIN", "INTERVAL_FRAMEWORK_BEGIN", "INTERVAL_VFX_SETTLE", "INTERVAL_VFX_EXRESOURCE",
    "INTERVAL_MULTI_SCREEN_MANAGER", "INTERVAL_SHADOW", "INTERVAL_FRAMEWORK", "INTERVAL_COMPACTION_MANAGER",
    "INTERVAL_VFX_ENDED_GC", "INTERVAL_FRAMEWORK_END", "INTERVAL_FRAMEWORK_SWAP", "INTERVAL_END",
    "DRAW_MENU_TEXTURE_VIREO", "DRAW_MOVIE_TEXTURE_VIREO", "DRAW_MOVIE_SCREEN_VIREO", "DRAW_COMPANY_LOGO_VIREO",
    "DRAW_BACK_BUFFER_VIREO", "UPDATE_BATTLE_VIREO", "UPDATE_ACTOR_VIREO", "UPDATE_ACTOR_VIREO_CLE",
    "UPDATE_ACTOR_VIREO_2", "UPDATE_ACTOR_VIREO_OTH", "UPDATE_ACTOR_VIREO_3", "UPDATE_ACTOR_VIREO_HI",
    "UPDATE_ACTOR_VIREO_LOW", "UPDATE_ACTOR_VIREO_4", "UPDATE_ACTOR_VIREO_FIX", "UPDATE_ACTOR_VIREO_5",
    "UPDATE_GUI_VIREO", "UPDATE_BG_VIREO", "UPDATE_EFFECT_VIREO", "UPDATE_PRE_TRANSFORM_VIREO",
    "UPDATE_ACTOR_WAIT_VIREO", "UPDATE_PHYSICS_LOCK_VIREO", "UPDATE_PHYSICS_UNLOCK_VIREO", "UPDATE_SCENE_VIREO",
    "UPDATE_SCENE_VIREO_CHR", "UPDATE_SCENE_VIREO_2", "UPDATE_SCENE_VIREO_CLE", "UPDATE_SCENE_VIREO_3",
    "UPDATE_SCENE_VIREO_PATH", "UPDATE_SCENE_VIREO_PATH_", "UPDATE_ACTOR_BEFORE_VIREO",
};
// All six also stand in the background and environment lists. Their times can be put down to
// characters only because applySection leaves just the MODEL group on for this section.
constexpr const char* kCharacterTasks[] = {
    "DRAW_SHADOW_BEGIN", "DRAW_SHADOW", "DRAW_SHADOW_END", "DRAW_MULTI_SAMPLE_SCHEDULE", "DRAW_MULTI_SAMPLE_DEPTH",
    "DRAW_MULTI_SAMPLE",
};
// The whole character list and three more tasks; here the BG group alone is left on.
constexpr const char* kBackgroundTasks[] = {
    "DRAW_SHADOW_BEGIN", "DRAW_SHADOW", "DRAW_SHADOW_END", "DRAW_MULTI_SAMPLE_SCHEDULE",
    "DRAW_MULTI_SAMPLE_PROPAGATION", "DRAW_MULTI_SAMPLE_DEPTH", "DRAW_MULTI_SAMPLE_SHADOW", "DRAW_MULTI_SAMPLE",
    "DRAW_POST_EFFECT",
};
constexpr const char* kEnvironmentTasks[] = {
    "DRAW_3D_BEGIN", "DRAW_SHADOW_BEGIN", "DRAW_SHADOW", "DRAW_SHADOW_END", "DRAW_MULTI_SAMPLE_SCHEDULE",
    "DRAW_MULTI_SAMPLE_PROPAGATION", "DRAW_MULTI_SAMPLE_DEPTH", "DRAW_MULTI_SAMPLE_SHADOW", "DRAW_MULTI_SAMPLE",
    "DRAW_FILTER", "DRAW_POST_EFFECT", "DRAW_3D_END", "DRAW_2D_BEGIN", "DRAW_2D_END", "UPDATE_VFX_BEGIN",
    "UPDATE_VFX_KAX_ROOT", "UPDATE_VFX_GRAPH_HIGH", "UPDATE_VFX_KAX_HIGH", "UPDATE_VFX_GRAPH_LOW",
    "UPDATE_VFX_KAX_LOW", "UPDATE_VFX_KAX_DRAW_CONSTRUCT", "INTERVAL_VFX_SETTLE", "INTERVAL_VFX_EXRESOURCE",
    "INTERVAL_VFX_ENDED_GC",
};
// Each of these is in the environment list too. That section has further draw tasks and keeps the
// BG group on, while this one keeps only EFF and FILTER.
constexpr const char* kEffectTasks[] = {
    "DRAW_3D_BEGIN", "DRAW_MULTI_SAMPLE_SCHEDULE", "DRAW_MULTI_SAMPLE", "DRAW_FILTER", "DRAW_3D_END",
    "DRAW_2D_BEGIN", "DRAW_2D_END", "UPDATE_VFX_BEGIN", "UPDATE_VFX_KAX_ROOT", "UPDATE_VFX_GRAPH_HIGH",
    "UPDATE_VFX_KAX_HIGH", "UPDATE_VFX_GRAPH_LOW", "UPDATE_VFX_KAX_LOW", "UPDATE_VFX_KAX_DRAW_CONSTRUCT",
    "INTERVAL_VFX_SETTLE", "INTERVAL_VFX_EXRESOURCE", "INTERVAL_VFX_ENDED_GC",
};
constexpr const char* kMenuTasks[] = {
    "DRAW_FADE_SNAP1", "DRAW_MOVIE", "DRAW_CROSS_FADE", "DRAW_PLANE_FADE", "DRAW_MENU", "DRAW_FADE_SNAP2",
    "DRAW_MENU_TEXTURE_VIREO", "DRAW_MOVIE_TEXTURE_VIREO", "DRAW_MOVIE_SCREEN_VIREO", "DRAW_COMPANY_LOGO_VIREO",
    "DRAW_BACK_BUFFER_VIREO", "UPDATE_GUI_VIREO",
};
// Update and interval tasks only, no draw task; the GPU budget of this section is 0 in both modes.
constexpr const char* kApplicationTasks[] = {
    "UPDATE_BEGIN", "UPDATE_FRAMEWORK_BEGIN", "UPDATE_COMMUNICATOR_PLAYER", "UPDATE_FRAMEWORK", "UPDATE_SYSTEM",
    "UPDATE_CUT_SCHEDULER", "UPDATE_STATEMACHINE", "UPDATE_FADE", "UPDATE_DRAW_MANAGER", "UPDATE_COMPOSITE_MANAGER",
    "UPDATE_ACTOR_BEGIN", "UPDATE_SCHEDULE_CONTROLLER", "UPDATE_ROOT_MOVE", "UPDATE_CHARACTER_CONTROLLER",
    "UPDATE_MODEL_TRANSFORM", "UPDATE_MODEL_MOTION_INIT", "UPDATE_MODEL_MOTION", "UPDATE_MODEL_MOTION_WAIT",
    "UPDATE_MODEL_SKINNING_WAIT", "UPDATE_MODEL_MATRIX", "UPDATE_MODEL_MATRIX_WAIT", "UPDATE_MODEL_PHYSICS_FIRST",
    "UPDATE_MODEL_PHYSICS_FIRST_WAIT", "UPDATE_MODEL_IK", "UPDATE_MODEL_IK_WAIT", "UPDATE_MODEL_KINEDRIVER",
    "UPDATE_MODEL_KINEDRIVER_WAIT", "UPDATE_MODEL_PHYSICS_SECOND", "UPDATE_MODEL_PHYSICS_SECOND_WAIT",
    "UPDATE_ACTOR_END", "UPDATE_DRAW_SPURS_JOB_WAIT", "UPDATE_MODEL_PHYSICS", "UPDATE_PHYSICS",
    "UPDATE_COMMUNICATOR_CAMERA", "UPDATE_SCENE", "UPDATE_MULTI_SCREEN_MANAGER", "UPDATE_LAY", "UPDATE_MODEL_CLIP",
    "UPDATE_MODEL_SKINNING", "UPDATE_CLOTH_PHYSICS", "UPDATE_MODEL", "UPDATE_FRAMEWORK_END", "UPDATE_END",
    "INTERVAL_BEGIN", "INTERVAL_FRAMEWORK_BEGIN", "INTERVAL_FRAMEWORK_END", "INTERVAL_END", "UPDATE_BATTLE_VIREO",
    "UPDATE_ACTOR_VIREO", "UPDATE_ACTOR_VIREO_CLE", "UPDATE_ACTOR_VIREO_2", "UPDATE_ACTOR_VIREO_OTH",
    "UPDATE_ACTOR_VIREO_3", "UPDATE_ACTOR_VIREO_HI", "UPDATE_ACTOR_VIREO_LOW", "UPDATE_ACTOR_VIREO_4",
    "UPDATE_ACTOR_VIREO_FIX", "UPDATE_ACTOR_VIREO_5", "UPDATE_PRE_TRANSFORM_VIREO", "UPDATE_ACTOR_WAIT_VIREO",
    "UPDATE_PHYSICS_LOCK_VIREO", "UPDATE_PHYSICS_UNLOCK_VIREO", "UPDATE_SCENE_VIREO", "UPDATE_SCENE_VIREO_CHR",
    "UPDATE_SCENE_VIREO_2", "UPDATE_SCENE_VIREO_CLE", "UPDATE_SCENE_VIREO_3", "UPDATE_SCENE_VIREO_PATH",
    "UPDATE_SCENE_VIREO_PATH_", "UPDATE_ACTOR_BEFORE_VIREO",
};
constexpr const char* kSoundTasks[] = {"UPDATE_SOUND_MANAGER"};
constexpr const char* kFrameworkTasks[] = {
    "DRAW_BEGIN", "DRAW_FRAMEWORK_BEGIN", "DRAW_MULTI_SAMPLE_BEGIN", "DRAW_MULTI_SAMPLE_END", "DRAW_COMPOSITE_BEGIN",
    "DRAW_FOUNDATION", "DRAW_COMPOSITE_END", "DRAW_BACK_BUFFER_BEGIN", "DRAW_BACK_BUFFER", "DRAW_BACK_BUFFER_END",
    "DRAW_FRAMEWORK_END", "DRAW_END", "INTERVAL_MULTI_SCREEN_MANAGER", "INTERVAL_SHADOW", "INTERVAL_FRAMEWORK",
    "INTERVAL_COMPACTION_MANAGER", "INTERVAL_FRAMEWORK_SWAP",
};

// A view of one of the static name arrays above; it owns nothing.
struct TaskList {
    const char* const* names;
    std::uint32_t count;
};
// Takes the array by reference so that the count comes from its type: adding a name to a list
// needs no second edit. kSoundTasks gives a count of 1.
template <std::size_t N>
constexpr TaskList list(const char* const (&names)[N]) {
    return {names, std::uint32_t(N)};
}
// The position here is the section number, so the order must match kSectionNames, the columns of
// both budget tables and the rows of kGroupOn. Moving an entry in one of them alone would measure
// one section under another's name or budget.
constexpr TaskList kSectionTasks[SectionList::kSectionCount] = {
    list(kAllTasks),    list(kCharacterTasks),   list(kBackgroundTasks), list(kEnvironmentTasks), list(kEffectTasks),
    list(kMenuTasks),   list(kApplicationTasks), list(kSoundTasks),      list(kFrameworkTasks),
};

// By mode, then section.
constexpr std::uint32_t kCpuBudgets[SectionList::kModeCount][SectionList::kSectionCount] = {
    {33000, 7000, 4000, 12000, 8000, 1000, 11000, 1000, 1000},
    {33000, 7000, 4000, 12000, 8000, 1000, 11000, 1000, 1000},
};
// Indexed mode first, though gpuBudget takes the section first: section 2 has 15520 in mode 0 and
// 8500 in mode 1. The zeros mean no budget, and the ratio and percentage code tests for them
// before dividing.
constexpr std::uint32_t kGpuBudgets[SectionList::kModeCount][SectionList::kSectionCount] = {
    {33000, 9800, 15520, 21680, 6160, 520, 0, 0, 1000},
    {33000, 11100, 8500, 18300, 9800, 2600, 0, 0, 1000},
};

// The draw groups in the order they are switched, and each section's switches in that order.
enum Group : std::uint32_t { MODEL, FILTER, EFF, MENU, FIXEDMENU, COMPOSITE, BG, MENU3D, INSERTION };
// The values are bit positions for the mask that applySection builds, and the places in this array
// are the columns of kGroupOn. Reordering it means reordering every row there as well.
constexpr Group kGroupOrder[9] = {BG, MODEL, EFF, INSERTION, FILTER, MENU3D, COMPOSITE, FIXEDMENU, MENU};
// Section 3 has ones in columns 0, 2 and 4, which are BG, EFF and FILTER. Sections 0, 6, 7 and 8
// leave all nine groups on.
constexpr std::uint8_t kGroupOn[SectionList::kSectionCount][9] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0, 1, 0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0, 0},
    {1, 0, 1, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// Colours hold alpha in the top byte and red in the lowest, so red reads as FF at the right end.
constexpr std::uint32_t kPale = 0x40FFFFFFu;   // (255, 255, 255, 64)
constexpr std::uint32_t kDark = 0x40000000u;   // (0, 0, 0, 64)
constexpr std::uint32_t kGreen = 0xFF10FF10u;  // (16, 255, 16)
constexpr std::uint32_t kRed = 0xFF1010FFu;    // (255, 16, 16)
// Pixels that stand for exactly one whole budget.
constexpr std::uint32_t kBudgetWidth = 280;

// Whole pixels of a budget bar, at most max: a sample far past its budget stays in the client.
std::int32_t barWidth(float ratio, std::uint32_t max) {
    // Half a budget gives 140 pixels and a whole one 280.
    const float width = ratio * float(kBudgetWidth);
    // Written as a negated test so that a NaN also ends here as 0.
    if (!(width > 0.0f)) return 0;
    // The limit is tested while the value is still a float, because converting a float too large
    // for the integer type is undefined.
    return width >= float(max) ? std::int32_t(max) : std::int32_t(width);
}

// Cuts the fraction off: an average of 3500 against 7000 gives 50. A budget of 0 gives 0 instead
// of a division by zero.
std::int32_t percent(float average, std::uint32_t budget) {
    return budget == 0 ? 0 : std::int32_t(average / float(budget) * 100.0f);
}

}  // namespace

// ---- CostInformer ----

CostInformer::Entry* CostInformer::findOrAppend(const char* name) {
    // On a miss, hole tells insert where the new name belongs in the index, so no second search is
    // needed. The index holds only entry numbers; the lambda fetches the name to compare.
    std::uint32_t hole = 0;
    const std::int32_t at = index_.find(name, [this](std::uint32_t i) { return entries_[i].name; }, hole);
    if (at >= 0) return &entries_[at];
    // With the table full, a new name is dropped and the caller gets null, while names already in
    // it are still found and go on adding up.
    if (count_ >= kMaxEntries) return nullptr;
    index_.insert(hole, count_);
    entries_[count_] = {name, 0, 0};
    return &entries_[count_++];
}

// Unlike findOrAppend it leaves the table as it is, so asking for a task that did not run adds no
// entry.
const CostInformer::Entry* CostInformer::find(const char* name) const {
    std::uint32_t hole = 0;
    const std::int32_t at = index_.find(name, [this](std::uint32_t i) { return entries_[i].name; }, hole);
    return at >= 0 ? &entries_[at] : nullptr;
}

// Rebuilds the table from nothing at each call. Entries and index must be cleared together, since
// the index refers to entries by number.
void CostInformer::gather() {
    count_ = 0;
    index_.clear();
    const Common::TaskProfiler* profiler = recordingProfiler();
    // Without a recording profiler the table stays empty, and each section then sums to 0.
    if (profiler == nullptr) return;
    if (const Common::ProfileBufferSet* main = profiler->GetThreadSet(0)) {
        // Only thread set 0 is read, so time logged in another thread's set is not part of the CPU
        // figures.
        const Common::ProfileBuffer& log = framesBack(*main, 2);
        for (std::uint32_t i = 0; i < log.count; ++i) {
            const Common::ProfileRecord& r = log.items[i];
            Entry* e = findOrAppend(r.name);
            // Repeated records of one name add up: 100 to 400 and 500 to 600 make 400. A record
            // with a zero start or end adds no time, though its name still gets an entry.
            if (e != nullptr && r.start != 0 && r.end != 0) e->cpu += std::uint32_t(r.end - r.start);
        }
    }
    if (const Common::ProfileBufferSet* gpu = profiler->GetGpuSet()) {
        const Common::ProfileBuffer& log = framesBack(*gpu, 2);
        for (std::uint32_t i = 0; i < log.count; ++i) {
            const Common::ProfileRecord& r = log.items[i];
            Entry* e = findOrAppend(r.name);
            // Assigned, not added: with several GPU records of one name the last complete one
            // counts.
            if (e != nullptr && r.start != 0 && r.end != 0) e->gpu = std::uint32_t(r.end - r.start);
        }
    }
}

// ---- SectionList ----

const char* SectionList::sectionName(std::uint32_t section) {
    // An unknown section gives an empty text, never null, so the result can go straight to a %s.
    return section < kSectionCount ? kSectionNames[section] : "";
}
const char* SectionList::modeName(std::uint32_t mode) { return mode < kModeCount ? kModeNames[mode] : ""; }
std::uint32_t SectionList::cpuBudget(std::uint32_t section, std::uint32_t mode) {
    return section < kSectionCount && mode < kModeCount ? kCpuBudgets[mode][section] : 0;
}
std::uint32_t SectionList::gpuBudget(std::uint32_t section, std::uint32_t mode) {
    return section < kSectionCount && mode < kModeCount ? kGpuBudgets[mode][section] : 0;
}
// Gives a pointer to static names and their count. An unknown section gives null with a count of
// 0, so a loop over the count never touches the pointer.
const char* const* SectionList::sectionTasks(std::uint32_t section, std::uint32_t& count) {
    if (section >= kSectionCount) {
        count = 0;
        return nullptr;
    }
    count = kSectionTasks[section].count;
    return kSectionTasks[section].names;
}

// Makes one call for each of the nine groups, so the result does not depend on which section was
// applied before. Section 2 passes 1 with the mask 1 << 6 (BG) and 0 with each of the other eight
// masks. A number out of range changes nothing.
void SectionList::applySection(std::uint32_t section) {
    if (section >= kSectionCount) return;
    for (std::uint32_t column = 0; column < 9; ++column)
        scene::api::SetScreenEnvSuspend(kGroupOn[section][column], kSuspendBit, 1u << kGroupOrder[column]);
}

SectionList::SectionList() {
    claimInstance(gSectionList, this, "SectionList");
    // Section 0 has all groups on, so opening the page hides nothing.
    applySection(0);
}

SectionList::~SectionList() {
    // Every draw group back on as the page goes.
    applySection(0);
    releaseInstance(gSectionList, this, "SectionList");
}

// Stores the choice and leaves the switching to the next update. Choosing the current section
// again also starts the measurement over; a bad section or mode is refused with the old choice
// kept.
bool SectionList::select(std::uint32_t section, std::uint32_t mode) {
    if (section >= kSectionCount || mode >= kModeCount) return false;
    section_ = section;
    mode_ = mode;
    restart_ = 1;
    return true;
}

void SectionList::update() {
    Component::update();
    setSize(634, 64);
    if (restart_ != 0) {
        // Clears the old section's peaks and averages, which would otherwise be shown against the
        // new section's budget.
        measurement_.reset();
        applySection(section_);
        restart_ = 0;
        // Counting starts at 1: the next update only raises it to 2, and the one after that takes
        // the first sample.
        framesSinceRestart_ = 1;
        return;
    }
    // Two updates pass after the switch so the suspended groups have left the frames measured.
    if (framesSinceRestart_ > 1) {
        // Must come before the measurement's update, which looks its tasks up in the table filled
        // here.
        informer_.gather();
        measurement_.update();
    }
    ++framesSinceRestart_;
}

// The base class goes first so that the bars are put down after the pane's own frame.
void SectionList::drawFrame() {
    Pane::drawFrame();
    measurement_.drawBars(getClientX(), getClientY(), getClientWidth());
}

void SectionList::draw() { measurement_.print(getClientX(), getClientY()); }

// ---- SectionList::Measurement ----

void SectionList::Measurement::reset() {
    x_ = y_ = 0;
    // Leaves five empty strings, so nothing of the old section is printed while the first sample
    // is awaited.
    std::memset(lines_, 0, sizeof lines_);
    ratioCpu_ = ratioGpu_ = sampleCpu_ = sampleGpu_ = 0;
    totalCpu_ = totalGpu_ = averageCpu_ = averageGpu_ = peakCpu_ = peakGpu_ = 0;
    sampleCount_ = 0;
}

// Turns the gathered table into one sample for the chosen section, then brings peaks, averages,
// bar ratios and the five text lines up to date. The drawing methods only read what is stored
// here.
void SectionList::Measurement::update() {
    const std::uint32_t s = owner_.section(), m = owner_.mode();
    std::uint32_t taskCount = 0;
    const char* const* tasks = sectionTasks(s, taskCount);
    float cpu = 0, gpu = 0;
    for (std::uint32_t i = 0; i < taskCount; ++i) {
        // A task with no entry in the gathered frame adds nothing.
        if (const CostInformer::Entry* e = owner_.informer().find(tasks[i])) {
            cpu += float(e->cpu);
            gpu += float(e->gpu);
        }
    }
    sampleCpu_ = cpu;
    sampleGpu_ = gpu;
    peakCpu_ = std::max(peakCpu_, sampleCpu_);
    peakGpu_ = std::max(peakGpu_, sampleGpu_);
    totalCpu_ += sampleCpu_;
    totalGpu_ += sampleGpu_;
    // Averages are taken over whole blocks of samples, not as a running mean. They read 0 until
    // the first block is full, then stay unchanged until the next one is.
    if (++sampleCount_ == kSamplesPerAverage) {
        averageCpu_ = totalCpu_ / float(kSamplesPerAverage);
        averageGpu_ = totalGpu_ / float(kSamplesPerAverage);
        totalCpu_ = totalGpu_ = 0;
        sampleCount_ = 0;
    }
    const std::uint32_t cpuBudget = SectionList::cpuBudget(s, m), gpuBudget = SectionList::gpuBudget(s, m);
    // The bars use the newest sample, so they move at each measured update, while the printed
    // percentages follow the slower averages. Without a budget the ratio is 0 and the bar stays
    // empty.
    ratioCpu_ = cpuBudget == 0 ? 0.0f : sampleCpu_ / float(cpuBudget);
    ratioGpu_ = gpuBudget == 0 ? 0.0f : sampleGpu_ / float(gpuBudget);
    std::snprintf(lines_[0], sizeof lines_[0], "%s / %s", sectionName(s), modeName(m));
    std::snprintf(lines_[1], sizeof lines_[1], "CPU : ( Average %6d : Peak %6d : Budget %5d )", std::int32_t(averageCpu_),
                  std::int32_t(peakCpu_), std::int32_t(cpuBudget));
    std::snprintf(lines_[2], sizeof lines_[2], "GPU : ( Average %6d : Peak %6d : Budget %5d )", std::int32_t(averageGpu_),
                  std::int32_t(peakGpu_), std::int32_t(gpuBudget));
    // The doubled percent sign prints a single one. An average over the budget gives more than
    // 100, as only the bars are limited in length.
    std::snprintf(lines_[3], sizeof lines_[3], "CPU : %3d%%", percent(averageCpu_, cpuBudget));
    std::snprintf(lines_[4], sizeof lines_[4], "GPU : %3d%%", percent(averageGpu_, gpuBudget));
}

void SectionList::Measurement::print(std::uint32_t x, std::uint32_t y) const {
    for (std::uint32_t k = 0; k < 5; ++k)
        printText(lines_[k], std::int32_t(x), std::int32_t(y + kLineHeight * k), colors::kLightGrey);
}

// Paints the CPU bar and, 12 lower, the GPU bar from the stored ratios. Without a draw manager it
// paints nothing.
void SectionList::Measurement::drawBars(std::uint32_t ux, std::uint32_t uy, std::uint32_t clientWidth) const {
    DrawManager* batch = DrawManager::get();
    if (batch == nullptr) return;
    const auto x = std::int32_t(ux), y = std::int32_t(uy);
    // Each pass draws one bar's surround: pale lines at the bottom and right, dark ones at the top
    // and left. The pair at 347 and 348 marks the whole budget, since the bars start at 68 and 68
    // + 280 is 348.
    for (std::int32_t o : {0, 12}) {
        batch->fillRect(x + 66, y + o + 47, 564, 1, kPale);
        batch->fillRect(x + 629, y + o + 36, 1, 12, kPale);
        batch->fillRect(x + 348, y + o + 37, 1, 10, kPale);
        batch->fillRect(x + 66, y + o + 36, 564, 1, kDark);
        batch->fillRect(x + 66, y + o + 36, 1, 12, kDark);
        batch->fillRect(x + 347, y + o + 37, 1, 10, kDark);
    }
    // The widths are unsigned, so a client narrower than 68 would wrap to a huge limit if
    // subtracted untested.
    const std::uint32_t most = clientWidth > 68 ? clientWidth - 68 : 0;
    // A sample exactly on budget is still green; red starts above it.
    batch->fillRect(x + 68, y + 38, barWidth(ratioCpu_, most), 8, ratioCpu_ <= 1.0f ? kGreen : kRed);
    batch->fillRect(x + 68, y + 50, barWidth(ratioGpu_, most), 8, ratioGpu_ <= 1.0f ? kGreen : kRed);
}

// ---- ThreadList ----

const char* ThreadList::statusName(std::uint32_t status) {
    static constexpr const char* kNames[] = {"IDLE", "RUNNABLE", "ONPROC", "SLEEP", "STOP", "ZOMBIE", "DELETED", "UNKNOWN"};
    // The test keeps the index inside the eight names; larger values read the same as 7.
    return status < 8 ? kNames[status] : "UNKNOWN";
}

ThreadList::ThreadList() { claimInstance(gThreadList, this, "ThreadList"); }

// The page owns its rows and its header, and both go before the instance slot is given back.
ThreadList::~ThreadList() {
    deleteRows();
    delete header_;
    releaseInstance(gThreadList, this, "ThreadList");
}

// Clears each pointer and the count as well, so calling it again, or filling the rows afterwards,
// starts from an empty list.
void ThreadList::deleteRows() {
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        delete rows_[i];
        rows_[i] = nullptr;
    }
    rowCount_ = 0;
}

void ThreadList::update() {
    Component::update();
    const Mem::AllocTag tag = Mem::MakeTag("Vireo.Debug.LoadViewer");
    // The snapshot lives for this update only.
    std::unique_ptr<Threading::Thread> snapshot{new (viewerSpace(), tag) Threading::Thread()};
    if (snapshot != nullptr) snapshot->capture();
    // If the snapshot could not be allocated the count is 0, which also removes the rows of the
    // update before.
    threadCount_ = snapshot != nullptr ? snapshot->count : 0;
    const std::uint32_t wanted = std::min(threadCount_, kMaxRows);
    // Rows are made anew only when their number changes; otherwise the same ones get new text.
    // Those beyond kMaxRows are not made, while threadCount_ keeps the full number.
    if (rowCount_ != wanted) {
        deleteRows();
        for (std::uint32_t i = 0; i < wanted; ++i) rows_[i] = new (viewerSpace(), tag) Row();
        rowCount_ = wanted;
    }
    if (snapshot != nullptr) {
        // A bubble sort by rising identifier that ends after a pass without an exchange: 5, 2, 9
        // becomes 2, 5, 9 in the first pass and the second confirms it. Only the contexts that
        // have a row take part.
        Threading::Thread::Context* c = snapshot->contexts;
        for (bool exchanged = true; exchanged;) {
            exchanged = false;
            // Written as i + 1 < rowCount_ because rowCount_ - 1 would wrap around when there are
            // no rows.
            for (std::uint32_t i = 0; i + 1 < rowCount_; ++i) {
                if (c[i].identifier > c[i + 1].identifier) {
                    std::swap(c[i], c[i + 1]);
                    exchanged = true;
                }
            }
        }
        for (std::uint32_t i = 0; i < rowCount_; ++i) {
            // A row whose allocation failed keeps its place as null, so row i still belongs to
            // context i; draw skips it in the same way.
            if (rows_[i] == nullptr) continue;
            // %-27.27s both pads and cuts the name to 27 characters, so a long one can't push the
            // status and priority out of line.
            std::snprintf(rows_[i]->text, sizeof rows_[i]->text, " %08x %-27.27s %-8s     %4d", c[i].identifier,
                          c[i].name, statusName(c[i].status), c[i].priority);
        }
    }
    // Made once and kept until the page is destroyed; if the allocation fails, the next update
    // tries again.
    if (header_ == nullptr) {
        header_ = new (viewerSpace(), tag) Row();
        if (header_ != nullptr)
            std::snprintf(header_->text, sizeof header_->text, "%s",
                          rowCount_ != 0 ? "Identifer Name                        Status   Priority" : kNoThreads);
    }
    setSize((rowCount_ / kRowsPerColumn) * 336 + 334, std::min(rowCount_, kRowsPerColumn) * kLineHeight + 16);
}

// Rows fill a column from top to bottom and go on in the next, 336 to the right: row
// kRowsPerColumn is back at the top, at x + 338. They start 14 down to leave room for the header.
void ThreadList::draw() {
    const auto x = std::int32_t(getX()), y = std::int32_t(getY());
    if (header_ != nullptr) printText(header_->text, x + 2, y + 2, colors::kLightGrey);
    for (std::uint32_t i = 0; i < rowCount_; ++i) {
        if (rows_[i] == nullptr) continue;
        printText(rows_[i]->text, x + 2 + std::int32_t(i / kRowsPerColumn) * 336,
                  y + 14 + std::int32_t(i % kRowsPerColumn) * kLineHeight, colors::kLightGrey);
    }
}

// ---- the shell ----

namespace {
// Accepts one or two decimal digits below limit and writes out only on success. With limit 9, 8
// and 08 both give 8, while 12, -1 and an empty text are refused. Two digits at most also means
// the value can't overflow.
bool parseIndex(const terminal::ShellString& text, std::uint32_t limit, std::uint32_t& out) {
    if (text.empty() || text.size() > 2) return false;
    std::uint32_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + std::uint32_t(ch - '0');
    }
    if (value >= limit) return false;
    out = value;
    return true;
}
}  // namespace

// False only when the first word is not section, so that the caller can try other commands. A
// usage error or a closed page still returns true, as the command was recognised and answered.
bool selectSection(const std::vector<terminal::ShellString>& arguments, terminal::IOutputStream& output) {
    if (arguments.empty() || arguments[0] != "section") return false;
    auto* page = static_cast<SectionList*>(gSectionList);
    // Starting from the page's own mode lets a command with only a section number keep the current
    // mode.
    std::uint32_t section = 0, mode = page != nullptr ? page->mode() : 0;
    // The arguments are checked before the page, so a malformed command gets the usage text even
    // with the page closed. The mode is parsed only if the section was valid.
    if (arguments.size() < 2 || arguments.size() > 3 || !parseIndex(arguments[1], SectionList::kSectionCount, section) ||
        (arguments.size() == 3 && !parseIndex(arguments[2], SectionList::kModeCount, mode))) {
        output.write("usage: viewer section <0-8> [0|1]");
        return true;
    }
    if (page == nullptr) {
        output.write("viewer: SectionList is not open");
        return true;
    }
    // Can't be refused here, as both numbers were parsed against the same limits that select
    // tests.
    page->select(section, mode);
    return true;
}

}  // namespace vireo::debug::LoadViewer
