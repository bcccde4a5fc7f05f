// The post-effect controller: timed transitions of the post-process chain, started by the
// game's effect commands and the cinema. The chain does not draw transitions yet, so the
// controller keeps the duration it is given and reports itself inactive (said once), so
// that nobody waits on a transition that will never end.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

class PostEffectController {
public:
    static constexpr float kTicksPerSecond = 300000.0f;
    // The program's controller; never null.
    static PostEffectController& GetInstance();
    // Starts a transition of that many ticks (kept as seconds); 0 or less ends any.
    void startTransition(std::int32_t ticks);
    std::uint8_t isActive() const { return active_; }
    float durationSeconds() const { return durationSeconds_; }
    // The post-process chain's switch (on by default); cutscenes may turn it off.
    void setEnabled(bool on) { enabled_ = on ? 1 : 0; }
    bool isEnabled() const { return enabled_ != 0; }
    // Whether the post effects need a copy of the depth buffer this frame: none of this
    // chain's effects reads depth yet, so false (said once).
    bool needsDepthResolve() const;

private:
    float durationSeconds_ = 0.0f;
    std::uint8_t active_ = 0;
    std::uint8_t enabled_ = 1;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
