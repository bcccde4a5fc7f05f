// The settings the frame function reads every frame (update rate, lowest rate, fixed step,
// pause, one-shot offset, time scale, single-thread switch) and two user options. Embedded in
// the framework; the newest one is published process-wide. Main thread only, no lock.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/ISceneObject/IApplicationConfiguration.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Fw::Framework {

// Frame and cutscene times are counted in ticks of 1/300,000 s.
constexpr double kTicksPerSecond = 300000.0;

class ApplicationConfiguration : public ::Varn::Kiva::Engine::Memory::Object,
                                 public ::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration {
public:
    // Publishes itself (replacing any earlier one).
    ApplicationConfiguration();
    // Clears the published pointer when it still names this object.
    ~ApplicationConfiguration() override;

    void SetFrameRate(float framesPerSecond) override { frameRate = framesPerSecond; }
    float GetFrameRate() const override { return frameRate; }
    // The first of the two rates: what one nominal frame lasts for the cost views, whatever
    // step the frame is actually given.
    float GetBaseFrameRate() const { return frameRate; }
    void SetMinimumFrameRate(float framesPerSecond) override { minimumFrameRate = framesPerSecond; }
    float GetMinimumFrameRate() const override { return minimumFrameRate; }
    void SetFixedStep(const std::int32_t& ticks) override { fixedStep = ticks; }
    std::int32_t& GetFixedStep(std::int32_t& out) const override { return out = fixedStep; }
    void SetSingleThread(bool on) override { singleThread = on; }
    bool IsSingleThread() const override { return singleThread; }
    bool IsPaused() const override { return paused; }
    void SetPaused(bool on) override { paused = on; }
    bool IsScreenHeld() const override { return holdScreen; }
    void SetScreenHeld(bool on) override { holdScreen = on; }
    std::int32_t* GetStepOffset() override { return &stepOffset; }
    void SetStepOffset(const std::int32_t& ticks) override { stepOffset = ticks; }
    float GetTimeScale() const override { return timeScale; }
    void SetTimeScale(float scale) override { timeScale = scale; }

    virtual void SetConfirmLayoutOpposite(bool on) { confirmLayoutOpposite = on; }
    virtual bool IsConfirmLayoutOpposite() const { return confirmLayoutOpposite; }
    virtual void SetFrameRateStable(bool on) { frameRateStable = on; }
    virtual bool IsFrameRateStable() const { return frameRateStable; }

    float frameRate = 30000.0f / 1001.0f;         // frames per second: pacer target, cutscene rate
    float minimumFrameRate = 15000.0f / 1001.0f;  // caps the measured step at one such period
    std::int32_t fixedStep = 0;                   // ticks; replaces the measured step when not 0
    bool confirmLayoutOpposite = true;            // "Opposite" (true) or "Normal"
    bool frameRateStable = true;                  // "Stability" (true) or "Variable"
    bool halfRate = false;                        // the configurable frame-rate mode runs at 29.97 Hz
    bool singleThread = false;                    // copied into the task table every frame
    bool holdScreen = false;                      // the game's pause keeps the last picture
    bool paused = false;                          // the step is 0 while set
    std::int32_t stepOffset = 0;                  // ticks added to the next step only
    float timeScale = 1.0f;                       // factor on the step
};

// The published configuration, or null.
ApplicationConfiguration* GetApplicationConfiguration();
void SetApplicationConfiguration(ApplicationConfiguration* configuration);

// One period of the lowest frame rate in ticks: the inverse taken in single precision, the
// product in double, truncated (20,019 for 15000/1001). A rate of 0 gives the largest
// step, that is no cap.
std::int32_t NominalFrameStep(float minimumFrameRate);

// The frame's time step from the measured frame time: capped at the nominal step, replaced by
// the fixed step, 0 while paused, plus the offset, times the time scale (truncated). Does not
// clear the offset; the frame does that. Results outside the 32-bit range are clamped to it.
std::int32_t ComputeFrameStep(const ApplicationConfiguration& configuration, std::int32_t frameTime);

}  // namespace Varn::Kiva::Engine::Fw::Framework
