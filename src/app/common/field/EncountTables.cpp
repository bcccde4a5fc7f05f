/*
 * Finds scene table entries by id and works out which encounter a schedule record gives for a day
 * and minute. The record packs its day ranges and time windows into bit fields, which are unpacked
 * once and then tested against the clock. chooseEncounter runs that evaluation on the rare record
 * first and on the monster-pop entry if no name came out, passing one clock through so both are
 * judged at the same moment. The overloads without a clock read the world clock for themselves.
 * The last two functions pack a code, area and window into a key and print it.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/field/EncountTables.h>
#include <app/common/field/FieldApi.h>
#include <app/common/field/FieldGlobalParams.h>
#include <util/lib_sys/DebugLog.h>

#include <bit>
#include <cstdio>

namespace vireo::field {
namespace {
constexpr std::uint32_t kDataCode = 18;
constexpr std::uint32_t kMinutesPerDay = 1440;

// Bits [low, low + count) of word.
constexpr std::uint32_t bits(std::uint32_t word, std::uint32_t low, std::uint32_t count) {
    // count must stay below 32, as a wider shift is undefined. bits(0x35, 4, 4) gives 3.
    return (word >> low) & ((1u << count) - 1u);
}

// Both ends are inclusive and come from 4-bit fields, so they run from 0 to 15.
struct DayRange {
    std::uint32_t first, last;
};

// The window applies when the time fits and either of its two day ranges holds.
struct Window {
    std::uint32_t startHour, startMinute, endHour, endMinute;
    DayRange days[2];
};

// The row's own sheet (text offsets are relative to it): sheet or one of its sub-sheets.
const ds::Datasheet* ownerOf(const ds::Datasheet* sheet, const std::uint8_t* record) {
    // A null result, for a null sheet or a record in none of the sheets, ends up as row size 0 and
    // is reported by the caller.
    if (sheet == nullptr) return nullptr;
    if (sheet->contains(record)) return sheet;
    for (std::int32_t k = 0; k < ds::Datasheet::kMaxSubSheets; ++k)
        if (const ds::Datasheet* sub = sheet->subSheet(k); sub != nullptr && sub->contains(record)) return sub;
    return nullptr;
}

// The bytes of the row that starts at record, 0 when no row of body starts there. Rows need not
// lie in address order, and a row may be shorter than the sheet's record: a plain scan.
std::uint32_t rowSize(const ds::DatasheetBody& body, const std::uint8_t* record) {
    for (std::int32_t r = 0, n = body.getRowCount(); r < n; ++r) {
        std::uint32_t size = 0;
        if (body.getRowData(r, &size) == record) return size;
    }
    return 0;
}

}  // namespace

EncountClock encountClockAt(Gf::WorldTime time, std::int32_t dayStartHour) {
    EncountClock clock;
    const std::uint32_t hour = Gf::WorldTime::getHour(time);
    clock.day = Gf::WorldTime::getDay(time);
    clock.minute = hour * 60 + Gf::WorldTime::getMinute(time);
    // Only the day moves back, not the minute: day 3 at 02:30 with a start hour of 5 gives day 2,
    // minute 150. Day 1 is never lowered, so the count cannot fall to 0 here. The 64-bit
    // comparison keeps a negative start hour negative instead of turning it into a huge unsigned
    // value.
    if (clock.day >= 2 && std::int64_t(hour) < dayStartHour) --clock.day;
    return clock;
}

EncountClock currentEncountClock() {
    return encountClockAt(Gf::WorldTime(std::int64_t(api::GetWorldTime())), fieldGlobalParamInt(kIntDayStartHour));
}

const scene::DatasheetElementBtSceneTableAtr* findSceneTableAtr(const scene::SceneNpcTables& tables, std::int32_t id) {
    const std::int32_t index = scene::bandIndex(id, "BtSceneTableAtrInfo帯域オーバー[%d]");
    return index >= 0 && index < scene::SceneNpcTables::kBtSceneCount ? &tables.btScenes[index] : nullptr;
}

const scene::DatasheetElementBtEncountAreaAtr* findEncountArea(const scene::SceneNpcTables& tables, std::int32_t id) {
    const std::int32_t index = scene::bandIndex(id, "BtEncountAreaAtrList帯域オーバー[%d]");
    return index >= 0 && index < scene::SceneNpcTables::kEncountAreaCount ? &tables.areas[index] : nullptr;
}

const scene::BtRareEncountNode* findRareEncountArea(const scene::SceneNpcTables& tables, std::int32_t id) {
    // Id 203 splits into band 2 and k 3 and lands at index 23. Id 200 is rejected because k 0
    // exists only in band 0, so indexes 10, 20, 30 and 40 are never produced. Negative ids skip
    // the division and fail as band -1.
    const std::int32_t band = id >= 0 ? id / 100 : -1;
    const std::int32_t k = id >= 0 ? id % 100 : -1;
    std::int32_t index = -1;
    if (band == 0 && k < 10)
        index = k;
    else if (band >= 1 && band <= 4 && k >= 1 && k < 10)
        index = band * 10 + k;
    if (index < 0) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "BtRareEncountAreaAtrList帯域オーバー[%d]", id);
        return nullptr;
    }
    return tables.rare[index].first;
}

bool isDayInRange(std::uint32_t first, std::uint32_t last, const EncountClock& clock) {
    // A range left at zero therefore matches daily. Otherwise (2, 4) holds on days 2, 3 and 4, and
    // a range whose first exceeds its last never holds.
    return (first == 0 && last == 0) || (first <= clock.day && clock.day <= last);
}

bool isDayInRange(std::uint32_t first, std::uint32_t last) {
    return isDayInRange(first, last, currentEncountClock());
}

bool isTimeInWindow(std::uint32_t startHour, std::uint32_t startMinute, std::uint32_t endHour,
                    std::uint32_t endMinute, const EncountClock& clock) {
    const std::uint32_t start = startHour * 60 + startMinute;
    const std::uint32_t end = endHour * 60 + endMinute;
    const std::uint32_t now = clock.minute;
    // Must come before the wrap test. It makes an all-zero window never match, the opposite of an
    // all-zero day range.
    if (start == end) return false;
    // 22:00 to 04:00 is start 1320, end 240: minutes 1380 and 120 match, 240 does not.
    if (end < start) return now < end || (now >= start && now < kMinutesPerDay);
    return start <= now && now < end;
}

bool isTimeInWindow(std::uint32_t startHour, std::uint32_t startMinute, std::uint32_t endHour,
                    std::uint32_t endMinute) {
    return isTimeInWindow(startHour, startMinute, endHour, endMinute, currentEncountClock());
}

void evaluateEncountAttributes(const ds::Datasheet* sheet, const std::uint8_t* record, FixedName* name, float* weight,
                               std::int32_t* window, const EncountClock& clock) {
    if (record == nullptr) return;
    const ds::Datasheet* owner = ownerOf(sheet, record);
    const std::uint32_t size = owner != nullptr ? rowSize(owner->body(), record) : 0;
    // The last word read starts at byte 112, so this size check keeps every read below inside the
    // row. A missing owner gives size 0 and stops here too.
    if (size < kEncountAttributeRecordSize) {
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "[Encount] attribute record %s",
                         size == 0 ? "is not a row of its sheet" : "is too short");
        return;
    }
    // Takes a byte offset and turns it into a word index, so offsets must be multiples of 4.
    auto word = [&](std::uint32_t byte) { return ds::readRecordWord(record, byte / 4); };
    // A name word is a text offset of the row's sheet; 0 is no name.
    auto nameAt = [&](std::uint32_t byte) {
        const std::uint32_t offset = word(byte);
        return offset == 0 ? FixedName{} : FixedName::fromText(owner->text(offset));
    };
    auto floatAt = [&](std::uint32_t byte) { return std::bit_cast<float>(word(byte)); };

    const std::uint32_t w92 = word(92), w96 = word(96), w100 = word(100), w104 = word(104), w108 = word(108),
                        w112 = word(112);
    const DayRange defaults[2] = {{bits(w92, 0, 4), bits(w92, 4, 4)}, {bits(w92, 8, 4), bits(w92, 12, 4)}};
    // Hours take 5 bits and minutes 6; 18:30 at the start of the first window is 18 + 30 x 32 =
    // 978. A field never straddles two words, but a window can: the third ends its hour in w104
    // and its minute in w108, and the fourth keeps its minutes in w112. The first window's days
    // are the upper half of w92, whose lower half holds the defaults.
    const Window windows[4] = {
        {bits(w96, 0, 5), bits(w96, 5, 6), bits(w96, 11, 5), bits(w96, 16, 6),
         {{bits(w92, 16, 4), bits(w92, 20, 4)}, {bits(w92, 24, 4), bits(w92, 28, 4)}}},
        {bits(w100, 8, 5), bits(w100, 13, 6), bits(w100, 19, 5), bits(w100, 24, 6),
         {{bits(w96, 22, 4), bits(w96, 26, 4)}, {bits(w100, 0, 4), bits(w100, 4, 4)}}},
        {bits(w104, 16, 5), bits(w104, 21, 6), bits(w104, 27, 5), bits(w108, 0, 6),
         {{bits(w104, 0, 4), bits(w104, 4, 4)}, {bits(w104, 8, 4), bits(w104, 12, 4)}}},
        {bits(w108, 22, 5), bits(w112, 0, 6), bits(w108, 27, 5), bits(w112, 6, 6),
         {{bits(w108, 6, 4), bits(w108, 10, 4)}, {bits(w108, 14, 4), bits(w108, 18, 4)}}},
    };

    for (std::uint32_t p = 0; p < 2; ++p) {
        if (!isDayInRange(defaults[p].first, defaults[p].last, clock)) continue;
        if (name) *name = nameAt(12 + 8 * p);
        if (weight) *weight = floatAt(16 + 8 * p);
        // The first default range that holds wins, so a zero first range hides the second. window
        // is not touched here, which lets a caller who preset 0 tell a default from a window
        // match.
        break;
    }
    // There is no break out of this loop, which is what lets a later window replace an earlier
    // match; the inner break only settles on the first day range that holds.
    for (std::uint32_t w = 0; w < 4; ++w) {
        const Window& win = windows[w];
        if (!isTimeInWindow(win.startHour, win.startMinute, win.endHour, win.endMinute, clock)) continue;
        for (std::uint32_t p = 0; p < 2; ++p) {
            if (!isDayInRange(win.days[p].first, win.days[p].last, clock)) continue;
            const std::uint32_t pair = 2 * w + p;
            // The eight name and weight pairs follow each other from byte 28: the third window's
            // second range is pair 5, with its name at 68 and weight at 72. A matching pair
            // without a name still overwrites name with an empty one.
            if (name) *name = nameAt(28 + 8 * pair);
            if (weight) *weight = floatAt(32 + 8 * pair);
            if (window) *window = std::int32_t(w + 1);
            break;
        }
    }
}

void evaluateEncountAttributes(const ds::Datasheet* sheet, const std::uint8_t* record, FixedName* name, float* weight,
                               std::int32_t* window) {
    evaluateEncountAttributes(sheet, record, name, weight, window, currentEncountClock());
}

EncounterChoice chooseEncounter(const ds::Datasheet* records, const scene::DatasheetElementBtSceneTableAtr* monsterPop,
                                const scene::BtRareEncountNode* rare, const EncountClock& clock) {
    EncounterChoice choice;
    if (rare != nullptr) {
        choice.entryName = rare->name;
        choice.code = rare->scheduleId;
        choice.extra = std::int16_t(rare->enabled);
        evaluateEncountAttributes(records, rare->scheduleRow, &choice.encounterName, &choice.weight, &choice.window,
                                  clock);
    }
    // An empty name is the sign that the rare record offered nothing. If this source gives none
    // either, the choice returns with its entryName and code but an empty encounterName.
    if (choice.encounterName.isEmpty() && monsterPop != nullptr) {
        choice.entryName = monsterPop->name;
        choice.code = monsterPop->scheduleId;
        choice.extra = 0;
        evaluateEncountAttributes(records, monsterPop->scheduleRow, &choice.encounterName, &choice.weight,
                                  &choice.window, clock);
    }
    return choice;
}

std::uint32_t encounterTerritoryKey(std::int32_t code, std::int32_t battleArea, std::int32_t window) {
    const std::uint32_t area = std::uint32_t(battleArea) & 0xffffffu;
    // Code 0x12, area 3 and window 2 give 0x3012 and then 0x301202. The parts stay separable only
    // while code and area are below 4096 and window is below 256.
    const std::uint32_t mixed = ((std::uint32_t(code) & 0xffffffu) | area * 4096u) & 0xffffffu;
    return mixed << 8 | std::uint32_t(window);
}

FixedName territoryKeyName(std::uint32_t key) {
    char text[16];
    // Eight digits and the terminator fit the buffer. There is no padding, so 0x301202 prints as
    // "301202".
    std::snprintf(text, sizeof text, "%x", key);
    return FixedName::fromText(text);
}

}  // namespace vireo::field
