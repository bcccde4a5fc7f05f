/*
 * Overwrites tuning values in place from a resident sheet and rescales stick input by a dead zone.
 * A read stores its result just on success, so what the caller put in the struct beforehand serves
 * as the default. Process-wide atomic flags limit repeated log lines.
 */
#include <app/common/ds/Datasheet.h>
#include <app/common/field/PlayerTuning.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <bit>
#include <cmath>

namespace vireo::field {
namespace {
constexpr std::uint32_t kDataCode = 18;
std::atomic<bool> gReported[2] = {false, false};
std::atomic<bool> gNoSheetLogged{false};

// The float of entry name, or false when the sheet has no such row (or one too short).
bool readFloat(const ds::Datasheet* sheet, const char* name, float* out) {
    std::uint32_t size = 0;
    const std::uint8_t* row = sheet->body().findRow(FixedName::fromText(name), &size);
    // The size test keeps a row under four bytes from being read past its end.
    if (row == nullptr || size < 4) return false;
    *out = std::bit_cast<float>(ds::readRecordWord(row, 0));
    return true;
}

void readDeadZone(const ds::Datasheet* sheet, const char* name, std::int32_t axis, float* value) {
    float d = 0.0f;
    if (!readFloat(sheet, name, &d)) return;
    // NaN fails both comparisons and is refused too; 1.0 is refused since applyStickDeadZone
    // divides by 1 - d.
    if (d >= 0.0f && d < 1.0f) {
        *value = d;
        return;
    }
    // exchange returns the old flag, so one caller reports even if threads race.
    if (!gReported[axis].exchange(true))
        reportDebugError(nullptr, __FILE__, __LINE__, kDataCode, "[FieldPlayer] %s %g is outside 0..1: %g kept", name,
                         static_cast<double>(d), static_cast<double>(*value));
}
}  // namespace

void readPlayerTuning(PlayerTuning& tuning) {
    ds::DatasheetManager* manager = ds::DatasheetManager::instance();
    const ds::Datasheet* sheet = manager != nullptr ? manager->find(FixedName::fromText("r_vireo")) : nullptr;
    if (sheet == nullptr || !sheet->hasBody()) {
        if (!gNoSheetLogged.exchange(true)) debugPrintf("[FieldPlayer] no r_vireo sheet: built-in tuning kept\n");
        return;
    }
    readFloat(sheet, "pc_mission_d", &tuning.missionDistance);
    readDeadZone(sheet, "fc_input_cont_x", 0, &tuning.deadZoneX);
    readDeadZone(sheet, "fc_input_cont_y", 1, &tuning.deadZoneY);
}

float applyStickDeadZone(float v, float d) {
    const float magnitude = std::fabs(v);
    if (magnitude <= d) return 0.0f;
    // With d = 0.2, v = -0.6 gives 0.4 / 0.8 = 0.5, then -0.5 with the sign restored. Output grows
    // from 0 at the zone's edge, and full deflection still reaches 1.
    return std::copysign((magnitude - d) / (1.0f - d), v);
}

namespace testing {
void resetPlayerTuningReports() {
    gReported[0].store(false);
    gReported[1].store(false);
    gNoSheetLogged.store(false);
}
}  // namespace testing

}  // namespace vireo::field
