// The field's alert state of the automatic enemies, one record for the whole field: out of
// view, seen ("RevFind"), found and near the player. The field's enemy checks mark the
// player seen, the data sheet's frame steps the state, and a zone change resets it.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace vireo::scene {

// What the alert step asks of the field, installed by the game. Without it (one log line):
// the field root is not running (the state only follows the scene flags and the debug
// override), no death zone is engaged, the field floats read 0 and the encounter gauge
// hears nothing.
struct FieldAlertServices {
    bool (*fieldRunning)() = nullptr;  // the field root's enable count is positive
    bool (*deathZoneEngaged)() = nullptr;
    float (*fieldFloat)(std::int32_t index) = nullptr;
    void (*gaugeAlertInput)(std::int32_t target, std::int32_t level) = nullptr;
};
void setFieldAlertServices(const FieldAlertServices& services);
// The services as installed (null members where none).
FieldAlertServices fieldAlertServices();

class FieldAlertState {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    static constexpr std::int32_t kOutOfView = 0;
    static constexpr std::int32_t kRevFind = 1;
    static constexpr std::int32_t kFindPlayer = 2;
    static constexpr std::int32_t kNearPlayer = 3;
    // State timer ticks a second.
    static constexpr std::int32_t kTicksPerSecond = 300000;
    // The field floats: how long the player must be seen to be found, and lost to be out of view.
    static constexpr std::int32_t kFindSecondsFloat = 73;
    static constexpr std::int32_t kLoseSecondsFloat = 74;

    static FieldAlertState& instance();
    // A main layout folder exists and the player is found or near, or that folder is in
    // battle (state 12) with its alert word set.
    static bool isAlert();
    const char* getStateName() const;

    std::int32_t state = kOutOfView;
    std::int32_t seen = 0;
    std::int32_t state2 = 0;
    std::int32_t timer = 0;
    Vector position{0.0f, 0.0f, 0.0f, 1.0f};
    float coolDown = 0.0f;
};

// The debug alert override: 0 none, 1 forces "FindPlayer", 2 "OutOfView".
void setFieldAlertOverride(std::int32_t value);
std::int32_t fieldAlertOverride();

// One step of the alert state over ticks (1/300000 s).
void updateFieldAlertState(std::int32_t ticks);
// "OutOfView", and the encounter gauge drops its alert input at once.
void resetFieldAlertState();

}  // namespace vireo::scene
