// The field player's tuning from the resident sheet "r_vireo", read by entry name (a float
// entry holds its value in its row's first word). An absent entry leaves the value as it was.
// The camera-stick dead zones must lie in [0, 1): another value would divide by zero or turn
// the stick around, so it is reported (once an entry) and the value kept.
#pragma once
#include <cstdint>

namespace vireo::field {

struct PlayerTuning {
    float missionDistance = 0.0f;  // "pc_mission_d"
    float deadZoneX = 0.0f;        // "fc_input_cont_x"
    float deadZoneY = 0.0f;        // "fc_input_cont_y"
};

// Reads the three entries into tuning; without the sheet nothing changes (logged once).
void readPlayerTuning(PlayerTuning& tuning);
// 0 when |v| <= d, else sign(v) x (|v| - d) / (1 - d); d must lie in [0, 1).
float applyStickDeadZone(float v, float d);

namespace testing {
// Lets the next bad entry be reported again.
void resetPlayerTuningReports();
}  // namespace testing

}  // namespace vireo::field
