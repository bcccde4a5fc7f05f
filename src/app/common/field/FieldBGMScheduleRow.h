// The field music's day timetables: rows of "r_bgm_schedule" (texts 0-3 the row's own music,
// battle row, death-zone row and battle death-zone row; texts 4, 6, ... 14 the music of
// windows 0-5; word 16 bit 0 ChangeDay, bit 1 Change6Hour, then the packed window times of
// FieldTimeWindows.h in words 16-20) turned into up to 12 change points, and the search of
// the point in force at a time of day. Shared by the battle and the scheduled field music.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <util/lib_gf/WorldTime.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}
namespace Gf {
class SaveDataSerializer;
}

namespace vireo::field {

struct BgmChangePoint {
    FixedName music{};
    std::uint64_t time = 0;  // time of day in world-clock ticks
    std::uint8_t windowStart = 0;
    float fade = 3.0f;  // seconds; the scheduled music's fade
};
static_assert(sizeof(BgmChangePoint) == 32, "change points are 32-byte records");

constexpr std::int32_t kBgmTablePoints = 12;
constexpr std::int32_t kBgmScheduleRecordSize = 84;

// A row of "r_bgm_schedule" with the sheet whose texts it points into; record null: none.
struct BgmScheduleRow {
    const ds::Datasheet* sheet = nullptr;
    const std::uint8_t* record = nullptr;
    explicit operator bool() const { return record != nullptr; }
    // Text of word n ("" without a row or text); as a name.
    const char* text(std::int32_t word) const;
    FixedName name(std::int32_t word) const { return FixedName::fromText(text(word)); }
    // Bit 0 ChangeDay, bit 1 Change6Hour of the flag word; 0 without a row.
    std::uint32_t flags() const;
};

// The sheet "r_bgm_schedule" under the data-sheet manager's lock; null (reported, role 23)
// when absent.
const ds::Datasheet* findBgmScheduleSheet();
// The row of that name in the sheet (or one of its sub-sheets); none when absent.
BgmScheduleRow findBgmScheduleRow(const ds::Datasheet* sheet, const FixedName& name);

// The timetable of row: each window with times starts its music and ends in outsideMusic;
// normalised; every point then starts a window, ends carrying outsideMusic. Every point's
// fade is fade. No window: one point {outsideMusic, 00:00}. The count (1..12).
std::int32_t buildBgmTable(const BgmScheduleRow& row, const FixedName& outsideMusic, float fade,
                           BgmChangePoint out[kBgmTablePoints]);
// The point in force at time (taken modulo one day) and the next one; the last point when
// no point lies after the time of day, with the first as the next. count must be at least 1.
void findBgmWindow(const BgmChangePoint* table, std::int32_t count, Gf::WorldTime time, std::int32_t* current,
                   std::int32_t* next);

// A field global parameter of "r_field_global" (0 when the field provides none, said once).
float bgmGlobalFloat(std::int32_t entry);
// The field music attribute id under the player; 0 without a player controller.
std::int32_t playerBgmAttribute();

// The music areas' suspend section (BgmSuspendFormat.txt): 128 records of an area's key and
// its schedule name, each in the 14-byte save form, 3,584 bytes.
struct BgmSuspendSection {
    static constexpr std::int32_t kRecords = 128;
    static constexpr std::int32_t kRecordSize = std::int32_t(2 * FixedName::kSaveSize);
    static constexpr std::int32_t kSize = kRecords * kRecordSize;
    FixedName keys[kRecords];
    FixedName schedules[kRecords];
    // False with one report naming the section ("battle", "schedule") for a section shorter
    // than kSize or a name without its end.
    bool decode(const std::uint8_t* bytes, std::int32_t size, const char* what);
    void encode(std::uint8_t out[kSize]) const;
};
// The section's bytes from the serializer into out; false (and nothing read) when fewer remain.
bool readBgmSuspendBytes(Gf::SaveDataSerializer& serializer, std::uint8_t out[BgmSuspendSection::kSize]);

}  // namespace vireo::field
