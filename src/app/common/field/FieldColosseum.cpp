/*
 * Answers questions about the colosseum's bouts by scanning the resident sheet anew on each call.
 * The text and value getters find a row by bout number through findBout(), while findOpenBout()
 * goes the other way, from a kind and the world clock to a bout number. The sheet comes from a
 * host hook, and without it the lookups end in an empty name or -1.
 */
#include "FieldColosseum.h"

#include "FieldApiFrame.h"
#include "FieldWorldTimerManager.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cstring>

namespace vireo::field {
namespace {

constexpr const char* kReportFile = "FieldColosseum";
constexpr std::uint32_t kRoleFieldPlanner = 18;
// Indexed by text type, so type 2 reads word 5; the range check in getColosseumText() must match
// its five entries.
constexpr int kTextWords[5] = {1, 3, 5, 6, 7};

const ds::Datasheet* table() {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.residentSheet == nullptr) {
        api::sayAbsentOnce("the resident colosseum table");
        return nullptr;
    }
    return hooks.residentSheet(kColosseumSheet);
}

// The first matching row wins if a number occurs twice. A row needs 36 bytes so that callers can
// read word 8, the last one used.
const std::uint8_t* findBout(const ds::Datasheet* sheet, std::int32_t bout) {
    if (sheet == nullptr || !sheet->hasBody()) return nullptr;
    const std::int32_t count = sheet->getCount(false);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet->body().getRowData(i, &size);
        if (row != nullptr && size >= 36 && std::int32_t(ds::readRecordWord(row, 0)) == bout) return row;
    }
    return nullptr;
}

void reportType(std::int32_t type) {
    reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                     "存在しない闘技場情報タイプが指定されている<%d>!!", type);
}

std::int64_t clockTicks(std::uint32_t hour, std::uint32_t minute) {
    return (std::int64_t(hour) * 3600 + std::int64_t(minute) * 60) * WorldTime::kTicksPerSecond;
}

}  // namespace

void getColosseumText(std::int32_t bout, std::int32_t type, FixedName* out) {
    *out = FixedName{};
    if (type < 0 || type > 4) {
        reportType(type);
        return;
    }
    const ds::Datasheet* sheet = table();
    const std::uint8_t* row = findBout(sheet, bout);
    if (row == nullptr) {
        reportDebugError(nullptr, kReportFile, __LINE__, kRoleFieldPlanner,
                         "存在しない闘技場番号が指定されている！！<%d>", bout);
        return;
    }
    // sheet needs no null test here, because findBout() gives no row for a null sheet.
    const char* text = sheet->text(ds::readRecordWord(row, kTextWords[type]));
    *out = FixedName::fromText(text, std::min<std::size_t>(std::strlen(text), 15));
}

std::int32_t getColosseumValue(std::int32_t bout, std::int32_t type) {
    if (type < 0 || type > 1) {
        reportType(type);
        return -1;
    }
    const std::uint8_t* row = findBout(table(), bout);
    if (row == nullptr) return -1;
    return type == 0 ? std::int32_t(ds::readRecordWord(row, 2))
                     : std::int32_t(ds::readRecordWord(row, 8) >> 27 & 7u);
}

std::int32_t getColosseumWord2(std::int32_t bout) {
    const std::uint8_t* row = findBout(table(), bout);
    return row != nullptr ? std::int32_t(ds::readRecordWord(row, 2)) : -1;
}

std::int32_t findOpenBout(std::int32_t kind) {
    const ds::Datasheet* sheet = table();
    if (sheet == nullptr || !sheet->hasBody()) return -1;
    const std::int64_t now = WorldTime::timeOfDay(FieldWorldTimerManager::instance().currentTime());
    const std::int32_t count = sheet->getCount(false);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        const std::uint8_t* row = sheet->body().getRowData(i, &size);
        if (row == nullptr || size < 36) continue;
        const std::uint32_t packed = ds::readRecordWord(row, 8);
        if (std::int32_t(packed & 0xF) != kind) continue;
        const std::int64_t open = clockTicks(packed >> 4 & 0x1F, packed >> 9 & 0x3F);
        std::int64_t close = clockTicks(packed >> 15 & 0x1F, packed >> 20 & 0x3F);
        // A window of 22:00 to 02:00 becomes 22:00 to 26:00. The clock is moved the same way
        // below: 01:00 counts as 25:00 and is inside, 03:00 as 27:00 and is outside.
        if (close < open) close += WorldTime::kTicksPerDay;
        const std::int64_t t = now < open ? now + WorldTime::kTicksPerDay : now;
        if (open <= t && t < close) return std::int32_t(ds::readRecordWord(row, 0));
    }
    return -1;
}

}  // namespace vireo::field
