// The field's global tuning parameters: 135 named floats, each with a built-in default. The
// working values stay 0 until the first load from the data sheet "r_field_global", which
// takes each parameter's record by its name and the default for a name the sheet lacks.
// Readers ask by index. Loaded on the field's thread at construction and zone set-up.
#pragma once
#include <cstdint>

namespace vireo::ds {
class Datasheet;
}

namespace vireo::field {

constexpr std::int32_t kFieldGlobalParamCount = 135;
// The navigation map's default text and icon scales, which the database's map layers fall back on.
constexpr std::int32_t kFieldGlobalMapTextScale = 122, kFieldGlobalMapIconScale = 123;
// A night's price at the inn ("InnPrice"), which its screen shows and its rest charges.
constexpr std::int32_t kFieldGlobalInnPrice = 120;

struct FieldGlobalParamEntry {
    char name[16];
    float defaultValue;
    float value;
    std::int32_t intValue;
};

// Every working value from the sheet (the default for a missing record); a null sheet or one
// without a body changes nothing.
void loadFieldGlobalParams(const ds::Datasheet* sheet);
// The entry's working value and its integer (value + 0.5 truncated toward zero); an index
// outside the table reads 0 with one report.
float fieldGlobalParamFloat(std::int32_t index);
std::int32_t fieldGlobalParamInt(std::int32_t index);
const FieldGlobalParamEntry& fieldGlobalParamEntry(std::int32_t index);  // index within the table
// Back to the start-up state: working values 0.
void resetFieldGlobalParams();

}  // namespace vireo::field
