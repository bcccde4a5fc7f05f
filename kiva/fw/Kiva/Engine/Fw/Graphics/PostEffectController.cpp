/*
 * Records how long a requested post-effect transition would last while the controller stays
 * inactive, with function-local statics limiting its messages to one each.
 */
#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>

#include <Kiva/Engine/Memory/SaidOnce.h>

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

PostEffectController& PostEffectController::GetInstance() {
    static PostEffectController instance;
    return instance;
}

void PostEffectController::startTransition(std::int32_t ticks) {
    // For example, 150000 ticks are kept as 0.5 seconds; a negative count is stored as a negative
    // duration and logs nothing.
    durationSeconds_ = static_cast<float>(ticks) / kTicksPerSecond;
    static ::Varn::Kiva::Engine::SaidOnce noTransitions;
    if (durationSeconds_ > 0.0f) noTransitions.Log("PostEffectController: the post-process chain has no transitions yet\n", 2);
    active_ = 0;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics

namespace Varn::Kiva::Engine::Fw::Framework::Graphics {

bool PostEffectController::needsDepthResolve() const {
    static ::Varn::Kiva::Engine::SaidOnce noDepth;
    noDepth.Log("PostEffectController: no post effect of this chain reads a depth copy yet\n", 5);
    return false;
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Graphics
