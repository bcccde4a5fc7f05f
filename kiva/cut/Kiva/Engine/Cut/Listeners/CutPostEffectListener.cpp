/*
 * Writes fade colours and transition timing into two blocks reached through file-level pointers,
 * which SetPostEffectBlocks must set before any write takes effect. The cross-fade calls use only
 * their tick count and all end in StartTransition.
 */
#include <Kiva/Engine/Cut/Listeners/CutPostEffectListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

// Borrowed, not owned, and shared by every listener instance.
FadeColorBlock* gFade = nullptr;
TimedTransitionBlock* gTransition = nullptr;

void StartTransition(std::int32_t ticks) {
    if (!gTransition) return;
    if (ticks > 0) {
        // Ticks become seconds at 300000 per second, so 150000 ticks give 0.5.
        gTransition->duration = static_cast<float>(ticks) / 300000.0f;
        gTransition->running = true;
    } else {
        gTransition->duration = 0.0f;  // applied at once
        gTransition->running = false;
    }
    // Both branches restart the clock and raise changed, so a zero-length transition is also
    // announced to the drawing side.
    gTransition->elapsed = 0.0f;
    gTransition->changed = true;
}

}  // namespace

void SetPostEffectBlocks(FadeColorBlock* fade, TimedTransitionBlock* transition) {
    gFade = fade;
    gTransition = transition;
}

void CutPostEffectListener::SetFadeColor(IClip*, IScheduleActor*, const float (&colour)[4]) {
    if (!gFade) return;
    for (int i = 0; i < 4; ++i) gFade->colour[i] = colour[i];
}

void CutPostEffectListener::CrossFadeToCamera(IClip*, IScheduleActor*, std::int32_t, const char*,
                                              std::int32_t ticks) {
    StartTransition(ticks);
}

void CutPostEffectListener::CrossFadeToCameraObject(IClip*, IScheduleActor*, ICamera*, std::int32_t,
                                                    std::int32_t ticks) {
    StartTransition(ticks);
}

void CutPostEffectListener::CrossFade(IClip*, IScheduleActor*, std::int32_t, std::int32_t ticks) {
    StartTransition(ticks);
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
