/*
 * Fades a speed and a pitch, and repeats each speed change to the driver as its global pitch. An
 * immediate change reaches the driver in SetSpeed, a fade step by step in Update. Apply follows
 * once per call, after both values have moved.
 */
#include <Kiva/Engine/Sd/Driver/DriverServices.h>
#include <Kiva/Engine/Sd/Driver/GranularSynthesizerBase.h>
#include <Kiva/Engine/Sd/Driver/SoundDriver.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Sd::Driver {

namespace {
void FollowSpeed(float speed) {
    // Without a started driver the speed is still stored, but no global pitch follows.
    if (SoundDriver* driver = GetSoundDriver()) driver->SetGlobalPitch(speed, 0);
}
}  // namespace

void GranularSynthesizerBase::SetParameter(float value, std::uint32_t id, std::uint32_t timeWord) {
    if (id == 0)
        SetSpeed(value, timeWord);
    else
        SetPitch(value, timeWord);
    Apply();
}

void GranularSynthesizerBase::Update(std::int32_t elapsedMs) {
    bool moved = false;
    // Asked before Update, since the last step leaves the value inactive and would otherwise be
    // missed.
    if (speed_.IsActive()) {
        speed_.Update(elapsedMs);
        FollowSpeed(speed_.GetValue());
        moved = true;
    }
    if (pitch_.IsActive()) {
        pitch_.Update(elapsedMs);
        moved = true;
    }
    if (moved) Apply();
}

void GranularSynthesizerBase::SetSpeed(float value, std::uint32_t timeWord) {
    value = std::min(std::max(value, 0.0f), 1.0f);
    // Compared after clamping, so 1.5 at speed 1 changes nothing and the driver is not called.
    if (value == speed_.GetValue()) return;
    if ((timeWord & DynamicValue::kDurationMask) == 0) {
        speed_.Set(value);
        FollowSpeed(value);
    } else {
        speed_.MoveTo(value, timeWord);
    }
}

void GranularSynthesizerBase::SetPitch(float value, std::uint32_t timeWord) {
    if (value == pitch_.GetValue()) return;
    if ((timeWord & DynamicValue::kDurationMask) == 0)
        pitch_.Set(value);
    else
        pitch_.MoveTo(value, timeWord);
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
