// Wind power sets: three channels, each a strength curve (not owned) and a direction, over a
// looping time in frames of a 29.97003-frames-per-second clock fed with engine ticks
// (300,000 per second). MultiCurvePowerSet takes each channel's strength from its own curve.
// The curves belong to a motion that must outlive the set. One thread at a time.
#pragma once
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {
class ICurve;
class MotionCurveContainer;
struct ChannelSet;
}  // namespace Varn::Kiva::Engine::Dw::Animation

namespace Varn::Kiva::Engine::Dw::Renderer {

void* AllocateEngineStorage(std::size_t bytes);
void FreeEngineStorage(void* data);

// Vector storage of the wind sets, labelled "Kiva.Engine.Allocator" in the renderer's space
// (the global space when that is exhausted), so memory reports show it under that label.
template <class T>
struct EngineAllocator {
    using value_type = T;
    EngineAllocator() = default;
    template <class U>
    EngineAllocator(const EngineAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateEngineStorage(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) { FreeEngineStorage(p); }
    template <class U>
    bool operator==(const EngineAllocator<U>&) const { return true; }
};
class WindPowerSet : public DwRendererMemoryObject {
public:
    static constexpr int kChannelCount = 3;
    static constexpr double kTicksPerSecond = 300000.0;
    static constexpr double kFramesPerSecond = 29.97003;

    // kind: the creator's value (a motion target's name pointer for sets made from motions).
    WindPowerSet(std::intptr_t kind, float loopPeriod);
    ~WindPowerSet() override = default;

    // Channels outside 0-2 are ignored (set) or answer 0 / (0, 0, 1, 0).
    void SetCurve(int channel, const Animation::ICurve* curve);
    float GetStrength(int channel) const;  // the curve at the current time, 0 without one
    void SetDirection(int channel, const Math::Vector& direction);
    Math::Vector GetDirection(int channel) const;
    // Adds the ticks as frames and wraps at the loop period (the sign of the sum is kept). A
    // period of 0 or less, or not a number, keeps the time at 0.
    // Ticks may be fractional (a frame step scaled by the context's time scale).
    void Advance(double elapsedTicks);

    float GetTime() const { return time_; }
    float GetLoopPeriod() const { return loopPeriod_; }
    std::intptr_t GetKind() const { return kind_; }

private:
    std::intptr_t kind_;
    float loopPeriod_;
    float time_ = 0.0f;
    std::vector<const Animation::ICurve*, EngineAllocator<const Animation::ICurve*>> curves_;
    std::vector<Math::Vector, EngineAllocator<Math::Vector>> directions_;
};

class MultiCurvePowerSet final : public WindPowerSet {
public:
    using WindPowerSet::WindPowerSet;
};

// One set per target of the motion, tracks in order then targets in order: strength curves
// from channels named "wavingPower" + R/G/B, directions from the frame-0 values of channels
// named "wavingDir" + R/G/B + X/Y/Z, normalised. out is emptied first; the caller owns the
// sets (delete each). A set that cannot be allocated is null in out.
using WindPowerSetList = std::vector<MultiCurvePowerSet*, EngineAllocator<MultiCurvePowerSet*>>;
void CreateWindPowerSetsFromMotion(WindPowerSetList& out,
                                   const Animation::MotionCurveContainer& container);
MultiCurvePowerSet* CreateWindPowerSet(const char* name, float endFrame, const Animation::ChannelSet* channels);

}  // namespace Varn::Kiva::Engine::Dw::Renderer
