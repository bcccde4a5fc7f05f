// What the engine libraries may ask of the application's per-frame settings: update rate,
// lowest rate, fixed step, pause, one-shot step offset, time scale and the single-thread
// switch. The framework's ApplicationConfiguration implements it. Main thread only.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IApplicationConfiguration {
public:
    virtual ~IApplicationConfiguration() = default;

    virtual void SetFrameRate(float framesPerSecond) = 0;
    virtual float GetFrameRate() const = 0;
    virtual void SetMinimumFrameRate(float framesPerSecond) = 0;
    virtual float GetMinimumFrameRate() const = 0;
    // Ticks of 1/300,000 s; 0 means "use the measured step".
    virtual void SetFixedStep(const std::int32_t& ticks) = 0;
    // Writes the fixed step into out and returns out.
    virtual std::int32_t& GetFixedStep(std::int32_t& out) const = 0;
    virtual void SetSingleThread(bool on) = 0;
    virtual bool IsSingleThread() const = 0;
    virtual bool IsPaused() const = 0;
    virtual void SetPaused(bool on) = 0;
    virtual bool IsScreenHeld() const = 0;
    virtual void SetScreenHeld(bool on) = 0;
    // The cell the next frame adds to its step once; stays valid while the configuration lives.
    virtual std::int32_t* GetStepOffset() = 0;
    virtual void SetStepOffset(const std::int32_t& ticks) = 0;
    virtual float GetTimeScale() const = 0;
    virtual void SetTimeScale(float scale) = 0;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
