/*
 * Turns a schedule row's packed windows into a sorted day table, finds the point in force in it,
 * and converts the music areas' suspend section to and from bytes. The usual path is sheet, row,
 * table, then search; a row only points into its sheet, so the sheet must outlive it. An absent
 * sheet, row or player comes back as an empty value, and buildBgmTable turns even an empty row
 * into one point, which the search depends on.
 */
#include "FieldBGMScheduleRow.h"

#include "FieldApiFrame.h"
#include "FieldTimeWindows.h"
#include "PlayerController.h"
#include "TimeTableNormalizer.h"

#include <app/common/ds/Datasheet.h>
#include <util/lib_gf/SaveData.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::field {
namespace {
constexpr std::uint32_t kRoleProgrammer = 23;
constexpr std::uint32_t kFlagWord = 16;
constexpr std::uint32_t kWindowBase = kFlagWord - 1;  // FieldTimeWindows counts the flag word as word 1
}  // namespace

// An 84-byte record has words 0 to 20, so any other index gives "". A stored offset of 0 means no
// text. The pointer returned for a real offset comes from the sheet, not from a copy made here.
const char* BgmScheduleRow::text(std::int32_t word) const {
    if (record == nullptr || sheet == nullptr || word < 0 || word >= kBgmScheduleRecordSize / 4) return "";
    const std::uint32_t offset = ds::readRecordWord(record, std::uint32_t(word));
    return offset != 0 ? sheet->text(offset) : "";
}

std::uint32_t BgmScheduleRow::flags() const {
    // The mask is needed because the rest of this word belongs to the packed window times.
    return record != nullptr ? ds::readRecordWord(record, kFlagWord) & 3u : 0u;
}

const ds::Datasheet* findBgmScheduleSheet() {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(FixedName::fromText("r_bgm_schedule")) : nullptr;
    if (sheet == nullptr)
        reportDebugError(nullptr, "FieldBGMScheduleRow", __LINE__, kRoleProgrammer,
                         "BGMスケジュールのデータシートがないです");
    return sheet;
}

BgmScheduleRow findBgmScheduleRow(const ds::Datasheet* sheet, const FixedName& name) {
    BgmScheduleRow row;
    if (sheet == nullptr || name == FixedName{}) return row;
    // Index -1 stands for the sheet itself, so its row wins over one of the same name in a
    // sub-sheet.
    for (std::int32_t i = -1; i < ds::Datasheet::kMaxSubSheets; ++i) {
        const ds::Datasheet* owner = i < 0 ? sheet : sheet->subSheet(i);
        if (owner == nullptr || !owner->hasBody()) continue;
        std::uint32_t size = 0;
        const std::uint8_t* record = owner->body().findRow(name, &size);
        // A row shorter than the layout would be read past its end.
        if (record == nullptr || size < kBgmScheduleRecordSize) continue;
        // Text offsets count within the sheet that holds the record, so the owner is stored here,
        // which may be a sub-sheet rather than the sheet passed in.
        row.sheet = owner;
        row.record = record;
        return row;
    }
    return row;
}

std::int32_t buildBgmTable(const BgmScheduleRow& row, const FixedName& outsideMusic, float fade,
                           BgmChangePoint out[kBgmTablePoints]) {
    std::int32_t count = 0;
    if (row) {
        std::uint32_t words[6] = {};
        // words[0] stays zero because the window fields count from word 1: w = 1 reads record word
        // 16 and w = 5 reads word 20, the last of the record.
        for (std::uint32_t w = 1; w < 6; ++w) words[w] = ds::readRecordWord(row.record, kWindowBase + w);
        for (std::int32_t k = 0; k < kTimeWindows; ++k) {
            std::uint32_t f[4];
            for (std::int32_t i = 0; i < 4; ++i) f[i] = readTimeWindowField(words, 4 * k + i);
            // Four zero fields mark an unused window, so a window from 00:00 to 00:00 cannot be
            // stored.
            if ((f[0] | f[1] | f[2] | f[3]) == 0) continue;
            // Fields 6, 30, 18, 0 give a start at 06:30 and an end at 18:00. The 64-bit factor
            // keeps the tick products from overflowing 32 bits.
            const std::uint64_t start = f[0] * std::uint64_t(Gf::WorldTime::kTicksPerHour) +
                                        f[1] * std::uint64_t(Gf::WorldTime::kTicksPerMinute);
            const std::uint64_t end = f[2] * std::uint64_t(Gf::WorldTime::kTicksPerHour) +
                                      f[3] * std::uint64_t(Gf::WorldTime::kTicksPerMinute);
            out[count].music = row.name(4 + 2 * k);
            out[count].time = start;
            out[count].windowStart = 1;
            out[count].fade = fade;
            ++count;
            out[count].music = outsideMusic;
            out[count].time = end;
            out[count].windowStart = 0;
            out[count].fade = fade;
            ++count;
        }
        count = TimeTableNormalizer::normalize(out, count, sizeof(BgmChangePoint));
    }
    // An end point that is still in the table becomes an ordinary start of outsideMusic, so later
    // code can treat every point alike.
    for (std::int32_t i = 0; i < count; ++i) {
        if (out[i].windowStart != 0) continue;
        out[i].windowStart = 1;
        out[i].music = outsideMusic;
    }
    if (count == 0) {
        out[0] = BgmChangePoint{};
        out[0].music = outsideMusic;
        out[0].windowStart = 1;
        out[0].fade = fade;
        count = 1;
    }
    return count;
}

// The scan stops at the first later point, so the table must be in time order. With points at
// 06:00 and 18:00, 12:00 gives current 0 and next 1; 20:00 gives 1 and 0; 03:00 also gives 1 and
// 0, as last evening's point still holds. A time equal to a point's counts as reached.
void findBgmWindow(const BgmChangePoint* table, std::int32_t count, Gf::WorldTime time, std::int32_t* current,
                   std::int32_t* next) {
    const std::uint64_t day = std::uint64_t(Gf::WorldTime::kTicksPerDay);
    const std::uint64_t t = std::uint64_t(time.ticks) % day;
    std::int32_t n = 0;
    while (n < count && table[n].time % day <= t) ++n;
    if (n == count) {
        *current = count - 1;
        *next = 0;
    } else {
        *current = n == 0 ? count - 1 : n - 1;
        *next = n;
    }
}

float bgmGlobalFloat(std::int32_t entry) {
    const api::FieldHostHooks hooks = api::fieldHostHooks();
    if (hooks.fieldGlobalFloat != nullptr) return hooks.fieldGlobalFloat(entry);
    api::sayAbsentOnce("the field global parameters");
    return 0.0f;
}

std::int32_t playerBgmAttribute() {
    PlayerController* player = PlayerController::getInstance();
    return player != nullptr ? player->areaAttribute(PlayerController::kAreaBgm) : 0;
}

// Records are stored as they are decoded, so after a false result the section may be partly
// overwritten and must not be used.
bool BgmSuspendSection::decode(const std::uint8_t* bytes, std::int32_t size, const char* what) {
    if (bytes == nullptr || size < kSize) {
        reportDebugError(nullptr, "FieldBGMScheduleRow", __LINE__, kRoleProgrammer,
                         "BGM %s suspend data of %d bytes, %d expected", what, size, kSize);
        return false;
    }
    for (std::int32_t i = 0; i < kRecords; ++i) {
        const std::uint8_t* record = bytes + i * kRecordSize;
        keys[i] = FixedName::decodeForSave(record);
        schedules[i] = FixedName::decodeForSave(record + FixedName::kSaveSize);
        if (keys[i].chars[15] != 0 || schedules[i].chars[15] != 0) {
            reportDebugError(nullptr, "FieldBGMScheduleRow", __LINE__, kRoleProgrammer,
                             "BGM %s suspend record %d holds a name without its end", what, i);
            return false;
        }
    }
    return true;
}

// Must mirror decode: record 2 starts at byte 56 with its key, and its schedule follows at byte
// 70.
void BgmSuspendSection::encode(std::uint8_t out[kSize]) const {
    for (std::int32_t i = 0; i < kRecords; ++i) {
        std::uint8_t* record = out + i * kRecordSize;
        FixedName::encodeForSave(keys[i], record);
        FixedName::encodeForSave(schedules[i], record + FixedName::kSaveSize);
    }
}

bool readBgmSuspendBytes(Gf::SaveDataSerializer& serializer, std::uint8_t out[BgmSuspendSection::kSize]) {
    if (serializer.getCapacity() - serializer.getReadPos() < BgmSuspendSection::kSize) return false;
    serializer.read(out, BgmSuspendSection::kSize);
    return true;
}

}  // namespace vireo::field
