/*
 * Turns packed datasheet rows into NPC behaviour. Column lists give each packed column its word
 * and bits, and rowBytes measures a row against the loaded sheets so that short rows can be
 * refused. For an NPC, resolveAi picks the schedule window of the current world time and the AI
 * definition to run; startAi then commits that choice and adds the goal. The two share state
 * through the entry: the window and AI name that startAi stores are what the next resolveAi
 * compares with. Separate helpers choose a placement, warp to a start position and list a schedule
 * as text.
 */
#include "FieldAiUtility.h"

#include <app/common/ds/Datasheet.h>
#include <app/common/field/ai/MissionNpcManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>
#include <app/common/field/FieldWorldTimerManager.h>
#include <app/common/scene/datasheet/SceneDataSheet2.h>

#include <util/lib_sys/DebugLog.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace vireo::field::ai {
namespace {

constexpr std::uint32_t kMinutesPerDay = 24 * 60;

// Column width from its name: the digits after the type letter, none for a whole word.
constexpr std::uint32_t widthOf(std::string_view name) {
    // Reads at most two digits right after the type letter, so u11Index gives 11, while sTarget2,
    // whose digit comes later, gives the full 32.
    std::uint32_t width = 0;
    for (std::size_t i = 1; i < name.size() && i < 3 && name[i] >= '0' && name[i] <= '9'; ++i)
        width = width * 10 + std::uint32_t(name[i] - '0');
    return width == 0 ? 32 : width;
}

// Where the packing rule places the named column; width 0 when the list lacks it.
template <std::size_t N>
constexpr PackedField place(const std::string_view (&columns)[N], std::string_view name) {
    // A 32-bit column takes a word of its own, and a narrower one that would cross a word's end
    // moves to the next word. In kAiDefinition u1IsCaution fills bit 31 of word 12, so f16Range1
    // starts at word 13, bit 0.
    std::uint32_t word = 0, bit = 0;
    for (std::string_view column : columns) {
        const std::uint32_t width = widthOf(column);
        PackedField f{};
        if (width == 32) {
            if (bit != 0) ++word;
            f = {std::uint8_t(word), 0, 32};
            ++word;
            bit = 0;
        } else {
            if (bit + width > 32) ++word, bit = 0;
            f = {std::uint8_t(word), std::uint8_t(bit), std::uint8_t(width)};
            bit += width;
        }
        if (column == name) return f;
    }
    // Width 0 makes readPackedField answer 0, but the word is 0 too: code that takes only .word
    // for a misspelt name would read the first column.
    return {0, 0, 0};
}

// The order of the names is the row's layout, so inserting, dropping or swapping one moves the
// columns after it. The windows are not laid out alike (window 3 has both hours before its
// minutes), which is why the tables are built by name and not by a fixed stride.
constexpr std::string_view kNpcSchedule[] = {
    "sTalkScript", "sBaseAi", "sScriptArg", "sCheckScript", "sTimeAi1", "sScriptArg1", "sTimeAi2", "sScriptArg2",
    "sTimeAi3", "sScriptArg3", "sTimeAi4", "sScriptArg4", "u1Suspend", "u1QuickSuspend", "u1Suspend1",
    "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1Suspend2",
    "u1QuickSuspend2", "u1Suspend3", "u1QuickSuspend3", "u1Suspend4", "u1QuickSuspend4", "u5StartHour2",
    "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u5StartHour3", "u5EndHour3", "u6StartMinute3", "u6EndMinute3",
    "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};
constexpr std::string_view kMobSchedule[] = {
    "sTalkScript", "sScriptArg", "sMobNpcListId", "sScriptArg1", "sMobNpcListId1", "sScriptArg2", "sMobNpcListId2",
    "sScriptArg3", "sMobNpcListId3", "sScriptArg4", "sMobNpcListId4", "u5NpcCount", "u5NpcCount1", "u5StartHour1",
    "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u5NpcCount2", "u5StartHour2", "u6StartMinute2", "u5EndHour2",
    "u6EndMinute2", "u5NpcCount3", "u5StartHour3", "u6StartMinute3", "u5EndHour3", "u6EndMinute3", "u5NpcCount4",
    "u5StartHour4", "u6StartMinute4", "u5EndHour4", "u6EndMinute4"};
constexpr std::string_view kObjectSchedule[] = {
    "sBaseStyle", "sScriptArg", "sCheckScript", "sBaseStyle1", "sScriptArg1", "sBaseStyle2", "sScriptArg2",
    "sBaseStyle3", "sScriptArg3", "sBaseStyle4", "sScriptArg4", "u3Suspend", "u1QuickSuspend", "u3Suspend1",
    "u1QuickSuspend1", "u5StartHour1", "u6StartMinute1", "u5EndHour1", "u6EndMinute1", "u1QuickSuspend2",
    "u1QuickSuspend3", "u3Suspend2", "u5StartHour2", "u6StartMinute2", "u5EndHour2", "u6EndMinute2", "u3Suspend3",
    "u3Suspend4", "u1QuickSuspend4", "u5StartHour3", "u5EndHour3", "u6StartMinute3", "u6EndMinute3",
    "u5StartHour4", "u5EndHour4", "u6StartMinute4", "u6EndMinute4"};
constexpr std::string_view kInterestSchedule[] = {
    "sTarget", "sTarget2", "sTarget3", "sStation", "u3Suspend", "u3Suspend1", "u5StartHour1", "u6StartMinute1",
    "u5EndHour1", "u6EndMinute1", "u3Suspend2", "u5StartHour2", "u6StartMinute2", "u5EndHour2", "u6EndMinute2",
    "u3Suspend3", "u5StartHour3", "u6StartMinute3", "u5EndHour3", "u6EndMinute3"};

constexpr std::string_view kAiDefinition[] = {
    "sStartPositionName1", "sGoalName", "sTargetName", "sKeepPosName", "sBindInterestId", "sBindInterestId2",
    "sScriptId", "sCinemaId", "sCinemaEndId", "sSuccessionId", "uExitMinute", "sNextAiId", "u3StartPositionType1",
    "u8AiType", "u8Enhance", "u1IsMotionOnce", "u1IsFixPos", "u1IsAway", "u1IsFollow", "u1IsKeepPos", "u7IsKeepRange",
    "u1IsCaution", "f16Range1", "f16Range2", "u8Emotion", "u3MoveType", "u4EffectType", "u1ignoreDeathZone",
    "u1ignoreEnemy", "u1ignorePc", "u1ignoreGalloon", "u1disablePush", "u1AlwaysMove", "u1LongActivate", "u1AiEnemy",
    "u1AttentionIcon", "u5FieldSeIndex", "u1FieldSeSync", "u1KeepEnhance", "u1AutoCinema", "u1EternalAutoTalk",
    "u3ExitType"};

constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4"};

// Builds a window table from the column names "<value>n", "<quick>n", time columns and names.
template <std::size_t N>
constexpr ScheduleWindowTable makeTable(const std::string_view (&columns)[N], std::int32_t windows,
                                        std::string_view value, std::string_view quick, std::string_view name0,
                                        std::string_view name1) {
    // Fills the table at compile time for windows 1 to n, stored from index 0. Columns a schedule
    // does not have come out as width 0 fields or name word 0xff.
    ScheduleWindowTable t{};
    t.windows = windows;
    // Names are matched by prefix plus the window digit, without building strings.
    auto find = [&](std::string_view prefix, std::int32_t n) -> PackedField {
        // Repeats the packing of place(), so a change to one must be made in the other, or the
        // window columns and the directly read columns would disagree.
        std::uint32_t word = 0, bit = 0;
        for (std::string_view column : columns) {
            const std::uint32_t width = widthOf(column);
            PackedField f{};
            if (width == 32) {
                if (bit != 0) ++word;
                f = {std::uint8_t(word), 0, 32};
                ++word;
                bit = 0;
            } else {
                if (bit + width > 32) ++word, bit = 0;
                f = {std::uint8_t(word), std::uint8_t(bit), std::uint8_t(width)};
                bit += width;
            }
            // The exact length keeps the default column out: u1Suspend lacks the digit that
            // u1Suspend1 has. An empty prefix matches nothing, which is how a schedule says it has
            // no such column.
            if (!prefix.empty() && column.size() == prefix.size() + 1 && column.substr(0, prefix.size()) == prefix &&
                column.substr(prefix.size()) == kDigits[n])
                return f;
        }
        return {0, 0, 0};
    };
    for (std::int32_t n = 1; n <= windows; ++n) {
        t.value[n - 1] = find(value, n);
        t.quickSuspend[n - 1] = find(quick, n);
        t.time[n - 1][0] = find("u5StartHour", n);
        t.time[n - 1][1] = find("u6StartMinute", n);
        t.time[n - 1][2] = find("u5EndHour", n);
        t.time[n - 1][3] = find("u6EndMinute", n);
        const PackedField a = find(name0, n), b = find(name1, n);
        // Only a full-word column can hold a name offset. 0xff is no word index, so test for it
        // before reading a name from a table that may lack one.
        t.nameWord[n - 1][0] = a.width == 32 ? a.word : 0xff;
        t.nameWord[n - 1][1] = b.width == 32 ? b.word : 0xff;
    }
    for (std::int32_t n = windows; n < 4; ++n) {
        t.nameWord[n][0] = t.nameWord[n][1] = 0xff;
    }
    return t;
}

// resolveSelection and listSchedule read the default suspend bits as literal word 12, so the
// twelve name columns before them must stay twelve.
static_assert(place(kNpcSchedule, "u1Suspend").word == 12);
static_assert(place(kInterestSchedule, "u3Suspend").word == 4);

// The bytes of the loaded row that starts at record; 0 when no loaded sheet holds such a row.
std::uint32_t rowBytes(const std::uint8_t* record);

// Two 12-bit columns fit in a word, as a third would need 36 bits. K = 5 gives word 2, bit 12, and
// so needs a row of at least 12 bytes. A nonzero size also proves the manager exists, since
// ownerOf finds nothing without one.
template <std::int32_t K>
const char* objectSetName(const std::uint8_t* record) {
    constexpr PackedField f{std::uint8_t(K / 2), std::uint8_t(12 * (K % 2)), 12};
    if (rowBytes(record) < 4u * (f.word + 1u)) return "";  // a short row from data holds no such column
    return ds::DatasheetManager::instance()->getString(record, K, std::int32_t(readPackedField(record, f)));
}
// Three 10-bit columns share a word: K = 7 gives word 2, bit 10.
template <std::int32_t K>
const char* interestListName(const std::uint8_t* record) {
    constexpr PackedField f{std::uint8_t(K / 3), std::uint8_t(10 * (K % 3)), 10};
    if (rowBytes(record) < 4u * (f.word + 1u)) return "";
    return ds::DatasheetManager::instance()->getString(record, K, std::int32_t(readPackedField(record, f)));
}
template <std::int32_t... K>
constexpr std::array<NameAccessor, sizeof...(K)> objectSetTable(std::integer_sequence<std::int32_t, K...>) {
    return {&objectSetName<K>...};
}
// Expands to one function pointer per column, in column order, so that index K of the table reads
// column K.
template <std::int32_t... K>
constexpr std::array<NameAccessor, sizeof...(K)> interestListTable(std::integer_sequence<std::int32_t, K...>) {
    return {&interestListName<K>...};
}
constexpr auto kObjectSetTable = objectSetTable(std::make_integer_sequence<std::int32_t, kObjectSetNames>{});
constexpr auto kInterestListTable = interestListTable(std::make_integer_sequence<std::int32_t, kInterestListNames>{});

std::int32_t gNpcBlock = 0;
std::int32_t gNpcFlag2 = 0;
float gNpcGlobalFloat = 0.0f;

// Finds the loaded sheet that holds a record.
struct OwnerFinder : ds::DatasheetManager::IDatasheetObjectWalker {
    const void* record = nullptr;
    const ds::Datasheet* owner = nullptr;
    void visit(ds::Datasheet* sheet) override {
        // The first sheet that holds the record is kept, whatever sheets are visited after it.
        if (owner == nullptr && sheet->contains(record)) owner = sheet;
    }
};

// A null record, a missing manager and a record outside the loaded sheets all answer null, which
// the callers treat as an absent row.
const ds::Datasheet* ownerOf(const std::uint8_t* record) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    if (record == nullptr || manager == nullptr) return nullptr;
    OwnerFinder finder;
    finder.record = record;
    manager->walk(&finder);
    return finder.owner;
}

// The record must be the exact start of a row; a pointer into the middle of one gives 0. Nothing
// is cached: each call walks the sheets and then the owner's rows, so keep a result instead of
// asking again in a loop.
std::uint32_t rowBytes(const std::uint8_t* record) {
    const ds::Datasheet* owner = ownerOf(record);
    if (owner == nullptr) return 0;
    const ds::DatasheetBody& body = owner->body();
    for (std::int32_t r = 0, n = body.getRowCount(); r < n; ++r) {
        std::uint32_t size = 0;
        if (body.getRowData(r, &size) == record) return size;
    }
    return 0;
}

// Words a schedule and an AI definition row must hold for what resolveAi reads.
constexpr std::uint32_t kNpcScheduleBytes = 4u * (place(kNpcSchedule, "u6EndMinute4").word + 1u);
// Covers just the ten name words, 0 to 9. The bit columns lie further on and need the larger
// kAiDefinitionRowBytes, so a row between the two sizes still gives its names.
constexpr std::uint32_t kAiDefinitionBytes = 4u * 10u;

}  // namespace

const std::array<NameAccessor, kObjectSetNames> kObjectSetNameAccessors = kObjectSetTable;
const std::array<NameAccessor, kInterestListNames> kInterestListNameAccessors = kInterestListTable;

const ScheduleWindowTable kNpcScheduleWindows =
    makeTable(kNpcSchedule, 4, "u1Suspend", "u1QuickSuspend", "sTimeAi", "sScriptArg");
// Its value column is a count, not a suspend bit. With no quick column, those fields have width 0
// and read as 0.
const ScheduleWindowTable kMobScheduleWindows = makeTable(kMobSchedule, 4, "u5NpcCount", "", "sMobNpcListId", "sScriptArg");
const ScheduleWindowTable kObjectScheduleWindows =
    makeTable(kObjectSchedule, 4, "u3Suspend", "u1QuickSuspend", "sBaseStyle", "sScriptArg");
// Three windows and no name columns, so every nameWord here is 0xff.
const ScheduleWindowTable kInterestScheduleWindows = makeTable(kInterestSchedule, 3, "u3Suspend", "", "", "");

std::uint32_t loadedRowBytes(const std::uint8_t* record) { return rowBytes(record); }

// Does not know the row's length: the caller must have checked with rowBytes that the word lies
// inside. Null and width 0 read as 0.
std::uint32_t readPackedField(const std::uint8_t* record, PackedField field) {
    if (record == nullptr || field.width == 0) return 0;
    const std::uint32_t word = ds::readRecordWord(record, field.word);
    // A field that reaches the top of the word needs no mask, and a 32-bit one must not get here,
    // as 1u << 32 is undefined. For {13, 27, 5} this returns word >> 27.
    if (field.width >= 32 - field.bit) return word >> field.bit;
    return (word >> field.bit) & ((1u << field.width) - 1u);
}

// Both ends are inclusive to the minute: 08:00-12:00 still holds at 12:00 and not at 12:01.
bool isTimeInWindow(std::uint32_t hour, std::uint32_t minute, std::uint32_t startHour, std::uint32_t startMinute,
                    std::uint32_t endHour, std::uint32_t endMinute) {
    const std::uint32_t now = hour * 60 + minute;
    const std::uint32_t start = startHour * 60 + startMinute;
    const std::uint32_t end = endHour * 60 + endMinute;
    // Equal ends mean an unused window, not a whole day, so a row's zeroed 00:00-00:00 windows are
    // never current. This must come before the wrap test.
    if (start == end) return false;
    // The window runs over midnight. 22:00-02:00 gives start 1320 and end 120: 23:30 (1410) passes
    // by the second part, 01:00 (60) by the first, and noon (720) by neither.
    if (end < start) return now <= end || (start <= now && now <= kMinutesPerDay);
    return start <= now && now <= end;
}

bool isWindowCurrent(std::uint32_t startHour, std::uint32_t startMinute, std::uint32_t endHour,
                     std::uint32_t endMinute) {
    const Gf::WorldTime now = FieldWorldTimerManager::instance().currentTime();
    return isTimeInWindow(Gf::WorldTime::getHour(now), Gf::WorldTime::getMinute(now), startHour, startMinute, endHour,
                          endMinute);
}

// The answer counts from 1, with 0 for no window, so subtract 1 to index the table. The first
// match wins: with 08:00-12:00 before 12:00-18:00, noon belongs to the first. The row's length is
// not checked here.
std::int32_t selectWindow(const ScheduleWindowTable& table, const std::uint8_t* record, std::uint32_t hour,
                          std::uint32_t minute) {
    if (record == nullptr) return 0;
    for (std::int32_t n = 0; n < table.windows; ++n) {
        const PackedField* t = table.time[n];
        if (isTimeInWindow(hour, minute, readPackedField(record, t[0]), readPackedField(record, t[1]),
                           readPackedField(record, t[2]), readPackedField(record, t[3])))
            return n + 1;
    }
    return 0;
}

std::int32_t selectCurrentWindow(const ScheduleWindowTable& table, const std::uint8_t* record) {
    const Gf::WorldTime now = FieldWorldTimerManager::instance().currentTime();
    return selectWindow(table, record, Gf::WorldTime::getHour(now), Gf::WorldTime::getMinute(now));
}

// A string column stores an offset into its own sheet's text, hence the search for the owner.
// Offset 0 stands for no text, and an absent or short row gives the same empty string.
const char* recordText(const std::uint8_t* record, std::uint32_t word) {
    const ds::Datasheet* owner = ownerOf(record);
    if (owner == nullptr || rowBytes(record) < 4u * (word + 1u)) return "";
    const std::uint32_t offset = ds::readRecordWord(record, word);
    return offset == 0 ? "" : owner->text(offset);
}

// The buffer takes 15 characters and the terminator. Longer text is cut, not refused, since only a
// negative result counts as failure and gives an empty name.
FixedName formName(const char* format, ...) {
    char text[16];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return FixedName{};
    return FixedName::fromText(text);
}

FixedName copyNameColumn(const std::uint8_t* record, std::uint32_t word) {
    return FixedName::fromText(recordText(record, word));
}

// Only null is handled, so the row passed must hold at least 28 bytes.
std::uint32_t returnSeventhWord(const std::uint8_t* record) {
    return record != nullptr ? ds::readRecordWord(record, 6) : 0;
}

// Note the sense of the result: 1 means the bytes were equal and nothing was written, 0 means the
// new ones were stored.
std::int32_t storeIfChanged4(std::uint8_t kept[4], const std::uint8_t bytes[4]) {
    if (std::memcmp(kept, bytes, 4) == 0) return 1;
    std::memcpy(kept, bytes, 4);
    return 0;
}

std::int32_t mobAttributeBand(std::int32_t value) {
    return scene::bandIndex(value, "BtBtMobNpcAtrList帯域オーバー[%d]");
}

// The low 16 bits of an item id are an index and bits 16 and 17 name the pool. 0x00005 is NPC 5,
// while 0x10005 and 0x20005 are refused here and belong to findBaseNpcByItemId.
MissionNpc* findNpcByItemId(MissionNpcManager& manager, std::int32_t id) {
    if (id < 0 || (id & (3 << 16)) != 0) return nullptr;
    // The index comes from data: npc() answers null past the pool of 100.
    return manager.npc(id & 0xffff);
}

// The counterpart for mobs and objects: 0x10005 gives mob 5 and 0x20005 object 5. A plain NPC id
// has neither bit and gives null, so a caller that may hold any id has to ask both functions.
BaseNpc* findBaseNpcByItemId(MissionNpcManager& manager, std::int32_t id) {
    if (id < 0) return nullptr;
    // The index comes from data: mob() and object() answer null past their pools (20, 128).
    if (id & (1 << 16)) return manager.mob(id & 0xffff);
    if (id & (1 << 17)) return manager.object(id & 0xffff);
    return nullptr;
}

namespace {
void resolveSelection(AiSelection& out, AiStartState* npc, bool shown, scene::DatasheetElementNpcDef& entry,
                      IAiResolveWorld* world);
}

// Selects by the schedule alone: without a world, timed state bits do not expire, and without a
// running NPC no exit rule is applied. The entry is still changed, in its suspend bits and
// runFloat.
void resolveAi(AiSelection& out, scene::DatasheetElementNpcDef& entry) { resolveSelection(out, nullptr, false, entry, nullptr); }

void resolveAi(AiSelection& out, AiStartState* npc, bool shown, scene::DatasheetElementNpcDef& entry,
               IAiResolveWorld& world) {
    resolveSelection(out, npc, shown, entry, &world);
}

namespace {
constexpr std::uint32_t kAiDefinitionRowBytes = 4u * (place(kAiDefinition, "u3ExitType").word + 1u);

// Works from the general to the specific: state bits that ran out, the schedule's default, the
// current window, the AI kept in the entry, and last the running AI's exit rule. Each step may
// replace the AI name of the one before, so their order decides the result. It writes to entry and
// to the exit countdown, so it is no plain query.
void resolveSelection(AiSelection& out, AiStartState* npc, bool shown, scene::DatasheetElementNpcDef& entry,
                      IAiResolveWorld* world) {
    if (entry.aiSheet == nullptr || entry.scheduleSheet == nullptr) {
        out = AiSelection{};
        return;
    }
    // Unlike the case of missing sheets above, a missing or short schedule leaves out as the
    // caller passed it, so the caller should pass a cleared one if it reads the result regardless.
    const std::uint8_t* schedule = entry.scheduleRow;
    // A row from data too short for the schedule's columns counts as no record.
    if (schedule == nullptr || rowBytes(schedule) < kNpcScheduleBytes) return;
    constexpr std::uint32_t kSuspend = 1u << 18, kQuickSuspend = 1u << 19;
    if (world != nullptr) {
        using Gf::WorldTime;
        const std::int64_t now = FieldWorldTimerManager::instance().currentTime().ticks;
        // A start later than now, as after the clock was set back, counts as no time elapsed
        // instead of a negative span.
        auto elapsed = [now](std::uint64_t start) {
            const std::int64_t e = now - std::int64_t(start);
            return WorldTime(e < 0 ? 0 : e);
        };
        constexpr std::uint32_t kTimed = 1u << 16, kMode20 = 1u << 20;
        if (entry.state & kMode20) {
            const WorldTime e = elapsed(entry.runValue1);
            if ((WorldTime::getDay(e) > 1 || WorldTime::getHour(e) > 3) && world->objectState() != 4)
                entry.state &= ~kMode20;
        }
        if (entry.state & kTimed) {
            const WorldTime e = elapsed(entry.runValue0);
            // A limit of 0 means the bit does not expire. With a limit of 24, a day part of 1 and
            // an hour part of 2 make 26 hours and clear it.
            const std::uint32_t limit = world->timedLimitHours();
            if (limit != 0 && WorldTime::getDay(e) * 24 + WorldTime::getHour(e) >= limit) entry.state &= ~kTimed;
        }
    }
    // Clears both bits before setting them, so a window's values replace the row's defaults and
    // are not merged with them.
    auto setSuspend = [&](std::uint32_t suspend, std::uint32_t quick) {
        entry.state = (entry.state & ~(kSuspend | kQuickSuspend)) | (suspend ? kSuspend : 0) | (quick ? kQuickSuspend : 0);
    };
    // NPC schedule: names in words 0-11 (talk script, base AI, argument, check script, then
    // each window's AI and argument); the suspend bits open word 12.
    out.talkScript = copyNameColumn(schedule, 0);
    out.aiName = copyNameColumn(schedule, 1);
    out.scriptArg = copyNameColumn(schedule, 2);
    out.window = 0;
    setSuspend(readPackedField(schedule, {12, 0, 1}), readPackedField(schedule, {12, 1, 1}));
    // A current window replaces the AI and argument even when its own names are empty; there is no
    // fall back to the defaults. The talk script has no window column and stays.
    if (const std::int32_t n = selectCurrentWindow(kNpcScheduleWindows, schedule)) {
        setSuspend(readPackedField(schedule, kNpcScheduleWindows.value[n - 1]),
                   readPackedField(schedule, kNpcScheduleWindows.quickSuspend[n - 1]));
        out.aiName = copyNameColumn(schedule, kNpcScheduleWindows.nameWord[n - 1][0]);
        out.scriptArg = copyNameColumn(schedule, kNpcScheduleWindows.nameWord[n - 1][1]);
        out.window = n;
    }
    // The low byte of state is the window startAi last committed. While it still holds, the
    // entry's AI is kept, since it may be a successor reached by an exit rule: if window 2 began
    // with A and A led to B, the schedule alone would go back to A. On a new window, or with no
    // kept AI, runFloat starts over.
    if (std::int32_t(entry.state & 0xff) == out.window && !entry.aiName.isEmpty())
        out.aiName = entry.aiName;
    else
        entry.runFloat = 0.0f;

    // AI definition: start position, goal, target, keep position, the two bind interests, the
    // script, cinema, cinema end and succession names in words 0-9.
    auto lookUp = [&] {
        // Needs out.aiName set first, and must run again whenever that name changes, or the
        // definition would belong to another AI.
        out.definition = entry.aiSheet->findRecord(out.aiName);
        if (out.definition != nullptr && rowBytes(out.definition) < kAiDefinitionBytes) out.definition = nullptr;
        // An unchanged AI keeps the row it was started with, including the null that startAi
        // stores for a missing or short one.
        if (npc != nullptr && npc->aiName == out.aiName) out.definition = npc->definition;
    };
    lookUp();
    // The rule applies only while the NPC is shown and its window has not changed, so the
    // countdown stands still for a hidden NPC and a new window takes precedence over a successor.
    if (npc != nullptr && world != nullptr && shown && out.window == npc->window && !npc->aiName.isEmpty() &&
        npc->definition != nullptr && rowBytes(npc->definition) >= kAiDefinitionRowBytes) {
        // The running AI's exit rule, over its own definition.
        const std::uint8_t* running = npc->definition;
        bool next = false;
        auto countDown = [&] {
            // Each call that gets here uses up time. A countdown of 5 with 2 minutes per call goes
            // 3, 1, -1 and ends at the third; one that starts at 0 ends at the first.
            npc->exitCountdown -= world->elapsedMinutes();
            next = npc->exitCountdown <= 0.0f;
        };
        // Type 1 ends by time, type 2 once its goal is no longer reported, and type 3 by time that
        // runs only while the goal's handle is accepted. Other values do not end by themselves.
        switch (npc->exitType) {
        case 1: countDown(); break;
        case 2: next = !world->queryAiGoal(npc->goalHandle); break;
        case 3:
            if (world->aiAcceptsHandle(npc->goalHandle)) countDown();
            break;
        default: break;
        }
        if (next) {
            // This only selects the successor. The NPC's own name, window and countdown change
            // when startAi is called with the selection.
            out.aiName = copyNameColumn(running, place(kAiDefinition, "sNextAiId").word);
            if (!(out.aiName == npc->aiName)) lookUp();
        }
    }
    // Taken from the final definition, after any successor was chosen. Without one the names are
    // cleared, so nothing of an earlier selection stays in out.
    const std::uint8_t* d = out.definition;
    out.bindInterest = d ? copyNameColumn(d, 4) : FixedName{};
    out.bindInterest2 = d ? copyNameColumn(d, 5) : FixedName{};
    out.scriptId = d ? copyNameColumn(d, 6) : FixedName{};
    out.cinemaId = d ? copyNameColumn(d, 7) : FixedName{};
    out.cinemaEndId = d ? copyNameColumn(d, 8) : FixedName{};
    out.successionId = d ? copyNameColumn(d, 9) : FixedName{};
    out.aiBits = 0;
    // The bit columns reach into word 15, so they need 64 bytes; a row of 40 to 63 bytes leaves
    // aiBits at 0.
    if (d != nullptr && rowBytes(d) >= kAiDefinitionRowBytes) {
        if (readPackedField(d, place(kAiDefinition, "u1AutoCinema"))) out.aiBits |= AiSelection::kAutoCinema;
        if (readPackedField(d, place(kAiDefinition, "u1KeepEnhance"))) out.aiBits |= AiSelection::kKeepEnhance;
        out.aiBits |= readPackedField(d, place(kAiDefinition, "u4EffectType")) << AiSelection::kEffectTypeShift;
    }
}
}  // namespace

namespace {
constexpr std::uint32_t kAiStartBytes = 4u * (place(kAiDefinition, "u3ExitType").word + 1u);
static_assert(place(kAiDefinition, "u8AiType").word == 12 && place(kAiDefinition, "f16Range1").word == 13);

// Looks the column up by name on every call. A name that is not in the list reads as 0 without any
// report, so spell it exactly as there.
std::uint32_t aiField(const std::uint8_t* d, std::string_view name) { return readPackedField(d, place(kAiDefinition, name)); }
bool aiBit(const std::uint8_t* d, std::string_view name) { return aiField(d, name) != 0; }
// Signed 16-bit fixed point with 4 fraction bits.
float aiRange(const std::uint8_t* d, std::string_view name) { return float(std::int16_t(aiField(d, name))) / 16.0f; }
}  // namespace

// Commits a selection: the NPC and entry are updated first, then a goal is built and added. The
// bookkeeping is done even when there is no definition, so the next resolveAi sees this window as
// started. Every path returns 1, so the result does not tell whether a goal was added.
std::int32_t startAi(AiStartState& npc, const FixedName& objectName, scene::DatasheetElementNpcDef& entry,
                     const AiSelection& selection, IAiStartWorld& world) {
    const std::uint8_t* d = entry.aiSheet != nullptr ? entry.aiSheet->findRecord(selection.aiName) : nullptr;
    if (d != nullptr && rowBytes(d) < kAiStartBytes) d = nullptr;  // a row from data too short for its columns
    npc.definition = d;
    npc.aiName = selection.aiName;

    if (d != nullptr) {
        using S = AiStartState;
        const std::uint32_t before = npc.flags;
        // The flags are rebuilt from zero, so a bit set by the previous AI does not carry over.
        // Without a definition this block is skipped and the old flags stay.
        std::uint32_t flags = 0;
        const std::pair<std::string_view, std::uint32_t> bits[] = {
            {"u1ignoreDeathZone", S::kIgnoreDeathZone}, {"u1ignoreEnemy", S::kIgnoreEnemy},
            {"u1ignorePc", S::kIgnorePc},               {"u1ignoreGalloon", S::kIgnoreMount},
            {"u1LongActivate", S::kLongActivate},       {"u1EternalAutoTalk", S::kEternalAutoTalk},
            {"u1IsKeepPos", S::kKeepPos},               {"u1disablePush", S::kDisablePush},
            {"u1AttentionIcon", S::kAttentionIcon}};
        for (const auto& [column, bit] : bits)
            if (aiBit(d, column)) flags |= bit;
        npc.flags = flags;
        const std::int32_t keep = std::int32_t(aiField(d, "u7IsKeepRange"));
        // Never below 3: a column of 0 gives 3, and 10 stays 10.
        npc.keepRange = keep < 3 ? 3 : keep;
        world.setAlwaysMove(aiBit(d, "u1AlwaysMove"));
        // The object is told only when the bit really changes, which is why the old flags were
        // kept in before.
        if ((before ^ flags) & S::kDisablePush) world.setObjectFlag51((flags & S::kDisablePush) != 0);
    }

    entry.aiName = selection.aiName;
    // Replaces only the low byte, where the window lives (0 for none); the suspend, timed and warp
    // bits above it are kept.
    entry.state = (entry.state & ~0xffu) | (std::uint32_t(selection.window) & 0xffu);
    constexpr std::uint32_t kWarpState = 1u << 17, kWarpIndex = 1u << 14;
    // Either bit asks for the warp. Both are cleared first, so one request warps once, and
    // npc.definition already holds the new row for a warp that reads its start name from there.
    if ((entry.state & kWarpState) != 0 || (entry.index & kWarpIndex) != 0) {
        entry.state &= ~kWarpState;
        entry.index &= ~kWarpIndex;
        world.warpToStartPosition();
    }
    // The old point is given back before any of the early returns below, and before the claim at
    // the end, so that an AI restarted on the same point can claim it again.
    if (!npc.claimedPoint.isEmpty()) {
        world.releasePoint(npc.claimedPoint);
        npc.claimedPoint = FixedName{};
    }
    npc.window = selection.window;
    // Without a definition no goal is added, and the goal handle and exit fields keep their former
    // values.
    if (d == nullptr) return 1;

    AiGoalRequest goal;
    if (aiField(d, "u3MoveType") != 0) goal.flags |= 0x400;
    if (aiBit(d, "u1KeepEnhance")) goal.flags |= 0x10000;
    // The index has 5 bits and so stays below 32, which lets the added 100 carry the sync bit:
    // index 7 gives 7 alone and 107 with sync.
    goal.sound = std::int32_t(aiField(d, "u5FieldSeIndex")) + (aiBit(d, "u1FieldSeSync") ? 100 : 0);
    // Arms the exit rule that resolveSelection later counts down. This happens before the goal
    // type is looked at, so it holds for types that add no goal too.
    npc.exitType = std::int32_t(aiField(d, "u3ExitType"));
    npc.exitCountdown = float(aiField(d, "uExitMinute"));

    // Both ranges are stored in sixteenths: a column of 40 gives 2.5.
    const float r1 = aiRange(d, "f16Range1"), r2 = aiRange(d, "f16Range2");
    const FixedName goalName = copyNameColumn(d, place(kAiDefinition, "sGoalName").word);
    const FixedName target = copyNameColumn(d, place(kAiDefinition, "sTargetName").word);
    const std::uint32_t type = aiField(d, "u8AiType");
    switch (type) {
    case 0: case 9:
        goal.weight = type == 0 ? 5 : 25;
        goal.flags |= 0x80200000u;
        goal.kind = 18;
        // Kind 19 needs both a positive range and a known goal point. If the point is missing it
        // is reported and the goal goes on as kind 18, without a position.
        if (r1 > 0.0f) {
            if (world.homePosition(goalName, goal.position)) {
                goal.kind = 19;
                goal.hasPosition = true;
                goal.range1 = r1;
            } else {
                reportDebugError(nullptr, __FILE__, __LINE__, 18, "free-aiのgoalnameがないです[%s]", goalName.c_str());
            }
        }
        break;
    case 1: case 5: case 11: case 15: case 21: case 25: case 31: case 35: {
        goal.weight = 25;
        // The tests run from the highest tens down, so each type meets its own: 31 and 35 get
        // weight 80, 21 and 25 get 5, 11 and 15 get 50, while 1 and 5 keep 25.
        if (type > 30) {
            goal.weight = 80;
            if (!(objectName == FixedName::fromText("en_npc_1062")))
                reportDebugError(nullptr, __FILE__, __LINE__, 18,
                                 "[Bug報告]Enhance 31, 35は非常に特殊な状態です　en_npc_1062でしか認められていません\n");
        } else if (type > 20) {
            goal.weight = 5;
        } else if (type > 10) {
            goal.weight = 50;
        }
        if (aiBit(d, "u1IsFollow")) goal.flags |= 0x4000;
        if (aiBit(d, "u1IsCaution")) goal.flags |= 0x2000000;
        if (aiBit(d, "u1IsAway")) goal.flags |= 0x40000000;
        if (aiBit(d, "u1IsMotionOnce")) goal.options |= 0x20;
        if (const std::uint32_t n = aiField(d, "u8Enhance"); n > 0) {
            // The value counts from 1 in groups of 50, and its bit is split over two words. 60
            // gives group 1, bit 9: optionValue 512, enhance 0x80800000. 40 gives group 0, bit 39:
            // optionValue 0, enhance 0x80000080. The highest bit, 49, lands on bit 17 of the upper
            // word, below the group at bit 23, so the two do not collide.
            const std::uint32_t group = (n - 1) / 50, bit = (n - 1) - 50 * group;
            const std::uint64_t mask = std::uint64_t(1) << bit;
            goal.optionValue = std::uint32_t(mask);
            goal.enhance = std::uint32_t(mask >> 32) | group << 23 | 0x80000000u;
        }
        if (aiBit(d, "u1IsFixPos")) goal.flags |= 0x2012;
        goal.kind = 0;
        // The target is looked for only once the goal point is known. If both exist the goal
        // becomes kind 1 with an object to deal with; otherwise it stays kind 0. range1 takes the
        // second range column here and range2 the first, the reverse of type 2.
        if (world.homePosition(goalName, goal.position)) {
            goal.hasPosition = true;
            const std::int32_t object = target.isEmpty() ? -1 : world.findObjectId(target);
            goal.range1 = r2;
            if (object >= 0) {
                goal.kind = 1;
                goal.targetObject = object;
                goal.range2 = r1;
            }
        } else if (!goalName.isEmpty()) {
            // A goal the map does not hold: the walker keeps where it stands.
            debugPrintf("[FieldAI] %.16s: the AI row %.16s names the point %.16s, which the map does not hold\n",
                        objectName.c_str(), selection.aiName.c_str(), goalName.c_str());
        }
        break;
    }
    case 2:
        goal.targetObject = world.findObjectId(target);
        goal.flags |= 0x80000000u;
        goal.kind = 10;
        goal.range1 = r1;
        goal.range2 = r2;
        goal.weight = 25;
        goal.itemListener = world.wantsItemListener();
        break;
    case 3: {
        const std::int32_t object = world.findObjectId(target);
        goal.flags |= 0x88000800u;
        goal.kind = 11;
        // A target that is not found, or has no layout instance, is replaced by the NPC's own
        // object, so the goal still gets an object to refer to.
        goal.targetObject = object >= 0 && world.layoutInstance(object) >= 0 ? object : world.ownObjectId();
        goal.range1 = r1;
        goal.weight = 25;
        break;
    }
    // These types take their position from the target column, not the goal column, and the same
    // name is the point claimed at the end.
    case 4: case 6: case 14: case 16:
        // A missing position ends the start without a goal.
        if (!world.homePosition(target, goal.position)) return 1;
        goal.kind = 0;
        goal.hasPosition = true;
        goal.weight = 25;
        break;
    case 7: case 17:
        if (aiBit(d, "u1IsMotionOnce")) goal.flags |= 0x20000000;
        if (type > 10) goal.options |= 0x4;
        goal.kind = 15;
        goal.targetName = target;
        goal.weight = 50;
        // resolveSelection keeps runFloat while the window and its AI last and zeroes it
        // otherwise, so a restart within the window takes up the kept value.
        goal.range1 = entry.runFloat;
        break;
    case 8:
        goal.kind = 12;
        goal.targetObject = world.findObjectId(target);
        goal.weight = 50;
        goal.flags |= 0x80000020u;
        break;
    default:
        return 1;  // no goal
    }
    // The handle is what the exit rules of types 2 and 3 ask about.
    npc.goalHandle = world.addGoal(goal);
    // The name is remembered only when the claim succeeds, so the next start does not release a
    // point that someone else holds.
    if ((type == 4 || type == 6 || type == 14 || type == 16) && !target.isEmpty() && world.claimPoint(target))
        npc.claimedPoint = target;
    return 1;
}

// The definition must point at the start of a row that is still loaded; anything else, like a
// short row, answers false.
bool isEnemyAi(const std::uint8_t* definition) {
    return definition != nullptr && rowBytes(definition) >= kAiStartBytes && aiBit(definition, "u1AiEnemy");
}

namespace {
// As with the lists above, the order is the layout. Nine full words come first, so u11Index opens
// word 9 and the last column lies in word 11.
constexpr std::string_view kNpcDefinition[] = {
    "iBattleId", "sBattleScript", "sBattleScriptEnd", "sDeadDropItem", "sContactScript", "sStartId", "sSpecId",
    "sNameTextLabel", "sNameTextLabel2", "u11Index", "i12RefIndex", "u1CanDead", "u1Weakness", "u5DeadHour",
    "u1DisablePush", "u1EncountNoneMove", "i12TalkRefIndex", "u10TargetBlock", "u1Mob", "u1IgnoreAABB",
    "u1IsMonster", "u1CoexistencEnemy", "u1ViewCheck", "u1IsStation", "u1IsShop", "u1IsTargetAll", "u1IsStayEnemy",
    "u1DefaultShowName", "u10SaveRange", "i11IsBattleGroup", "u7DeadDropItemRandom"};
std::uint32_t npcField(const std::uint8_t* row, std::string_view name) {
    return readPackedField(row, place(kNpcDefinition, name));
}
}  // namespace

// Fills a local copy and hands it over at the end, so out is untouched when false is returned. A
// row needs 48 bytes. The battle group's sign is restored by moving its 11 bits to the top and
// back: 0x7ff becomes -1, and 1023 stays 1023.
bool readNpcDefinition(const std::uint8_t* row, NpcDefinition* out) {
    constexpr std::uint32_t kBytes = 4u * (place(kNpcDefinition, "u7DeadDropItemRandom").word + 1u);
    if (row == nullptr || rowBytes(row) < kBytes) return false;
    NpcDefinition d;
    d.battleId = std::int32_t(npcField(row, "iBattleId"));
    d.specId = copyNameColumn(row, place(kNpcDefinition, "sSpecId").word);
    d.index = std::int32_t(npcField(row, "u11Index"));
    // Signed 11 bits.
    d.battleGroup = std::int32_t(npcField(row, "i11IsBattleGroup") << 21) >> 21;
    d.canDead = npcField(row, "u1CanDead") != 0;
    d.disablePush = npcField(row, "u1DisablePush") != 0;
    d.encountNoneMove = npcField(row, "u1EncountNoneMove") != 0;
    d.targetBlock = npcField(row, "u10TargetBlock");
    d.mob = npcField(row, "u1Mob") != 0;
    d.ignoreAabb = npcField(row, "u1IgnoreAABB") != 0;
    d.monster = npcField(row, "u1IsMonster") != 0;
    d.coexistEnemy = npcField(row, "u1CoexistencEnemy") != 0;
    d.viewCheck = npcField(row, "u1ViewCheck") != 0;
    d.targetAll = npcField(row, "u1IsTargetAll") != 0;
    d.stayEnemy = npcField(row, "u1IsStayEnemy") != 0;
    d.nameText = copyNameColumn(row, place(kNpcDefinition, "sNameTextLabel").word);
    d.defaultShowName = npcField(row, "u1DefaultShowName") != 0;
    d.isShop = npcField(row, "u1IsShop") != 0;
    *out = d;
    return true;
}

void warpToStartPosition(const AiStartState& npc, bool placed, scene::DatasheetElementNpcDef& entry,
                         IAiWarpWorld& world) {
    // Does nothing for an NPC that is placed already. An empty start name, or one the map does not
    // hold, also leaves both actor and entry as they are.
    if (placed || npc.definition == nullptr || rowBytes(npc.definition) < kAiStartBytes) return;
    const FixedName start = copyNameColumn(npc.definition, place(kAiDefinition, "sStartPositionName1").word);
    Varn::Kiva::Engine::Math::Matrix44 m;
    if (start.isEmpty() || !world.homeMatrix(start, &m)) return;
    world.postCommand212(1, 0.0f, 0.0f);
    world.postCommand212(1, 1.0f, 0.3f);
    world.warpActor(m);
    // Rows 2 and 3 are the matrix's third axis and its translation. The entry gets them so that
    // its stored placement agrees with the warp; rotation therefore holds a direction vector, not
    // angles.
    const auto& r = m.row[2];
    const auto& t = m.row[3];
    entry.rotation[0] = r.x, entry.rotation[1] = r.y, entry.rotation[2] = r.z, entry.rotation[3] = r.w;
    entry.position[0] = t.x, entry.position[1] = t.y, entry.position[2] = t.z, entry.position[3] = t.w;
}

// Chooses between the position the NPC has and its home from the position sheet, by distance to
// the player. If neither qualifies, the position and kind stay as they were.
void choosePlacement(const FixedName& name, NpcPlacement& npc, IPlacementWorld& world) {
    if (world.hookHolds()) return;
    const std::uint8_t* record = world.positionRecord(name);
    // The home column and the kind word must lie inside the row.
    if (record == nullptr || rowBytes(record) < 4u * 13u) return;
    constexpr std::uint32_t kResetFlag = 1u << 17, kResetState = 1u << 14, kNoHome = 1u << 18;
    // A kept position of exactly 0, 0, 0 counts as none, which is how the reset below discards it.
    float kept[3] = {npc.position[0], npc.position[1], npc.position[2]};
    std::int32_t keptKind = npc.kind;
    // Either bit asks for the reset, and both are cleared, so it works once. Only the local copies
    // change: npc.position keeps its old value until a candidate is taken.
    if ((npc.flags & kResetFlag) != 0 || (npc.state & kResetState) != 0) {
        npc.flags &= ~kResetFlag;
        npc.state &= ~kResetState;
        kept[0] = kept[1] = kept[2] = 0.0f;
        keptKind = 2;
    }
    float player[3];
    world.playerPosition(player);
    auto squared = [&player](const float p[3]) {
        const float dx = p[0] - player[0], dy = p[1] - player[1], dz = p[2] - player[2];
        return dx * dx + dy * dy + dz * dz;
    };
    // Distances are compared squared, so this limit stands for about 3162 units. A candidate
    // farther from the player than that is not taken.
    float best = 10000000.0f;
    auto take = [&](const float p[3], std::int32_t kind) {
        npc.position[0] = p[0], npc.position[1] = p[1], npc.position[2] = p[2];
        npc.kind = kind;
    };
    if (kept[0] != 0.0f || kept[1] != 0.0f || kept[2] != 0.0f) {
        const float d = squared(kept);
        const std::uint32_t radius = world.keepRadius();
        // A kept position of kind 3 wins outright, without a look at the home, when it is near
        // enough. Radius 0 means no limit; radius 30 accepts a squared distance up to 900.
        if (keptKind == 3 && (radius == 0 || d <= float(radius) * float(radius))) {
            take(kept, keptKind);
            return;
        }
        if (d < best) {
            best = d;
            take(kept, keptKind);
        }
    }
    // The home must be strictly nearer than the kept position. Kept 50 away (2500) and home 30
    // away (900) gives the home, with the kind from word 12; on a tie the kept one stays.
    float home[3];
    if ((npc.flags & kNoHome) == 0 && world.homePosition(copyNameColumn(record, 0), home) && squared(home) < best)
        take(home, std::int32_t(readPackedField(record, {12, 0, 3})));
}

// Writes five lines, the default and then the four windows, so page.lines must have room for five.
// A missing or short row gives no lines and state 4; on success the state is left alone.
void listSchedule(ScheduleListing& page, const std::uint8_t* schedule) {
    page.count = 0;
    if (schedule == nullptr || rowBytes(schedule) < kNpcScheduleBytes) {
        page.state = 4;
        return;
    }
    auto mark = [](std::uint32_t suspended) { return suspended ? "×" : "○"; };
    // The temporary names live until the call ends, so their c_str() pointers are valid for it.
    // Text beyond kLineSize is cut.
    std::snprintf(page.lines[page.count++], ScheduleListing::kLineSize, "%-15s %-15s %-15s",
                  copyNameColumn(schedule, 1).c_str(), copyNameColumn(schedule, 2).c_str(),
                  mark(readPackedField(schedule, {12, 0, 1})));
    // Lists every window whether or not it is in use, so an unused one shows as 00:00-00:00.
    for (std::int32_t n = 0; n < 4; ++n) {
        const PackedField* t = kNpcScheduleWindows.time[n];
        std::snprintf(page.lines[page.count++], ScheduleListing::kLineSize, "%02u:%02u-%02u:%02u %-15s %-15s %-15s",
                      readPackedField(schedule, t[0]), readPackedField(schedule, t[1]), readPackedField(schedule, t[2]),
                      readPackedField(schedule, t[3]), copyNameColumn(schedule, kNpcScheduleWindows.nameWord[n][0]).c_str(),
                      copyNameColumn(schedule, kNpcScheduleWindows.nameWord[n][1]).c_str(),
                      mark(readPackedField(schedule, kNpcScheduleWindows.value[n])));
    }
}

void setNpcBlock(std::int32_t value) { gNpcBlock = value; }
std::int32_t getNpcBlock() { return gNpcBlock; }
// Returns the value just stored, not the previous one.
std::int32_t setNpcFlag2(std::int32_t value) { return gNpcFlag2 = value; }
float getNpcGlobalFloat() { return gNpcGlobalFloat; }

}  // namespace vireo::field::ai
