// The engine's own post-effect listener: writes the fade colour and the timed camera
// transition into the blocks the framework draws from. The framework hands its blocks over
// at start-up; without them both writes do nothing. The post-effect settings are left to
// the game's listener. Stateless; the game derives from it.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutPostEffectListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

struct FadeColorBlock {
    float colour[4] = {};
};

// A transition the drawing side plays: it advances elapsed while running and clears changed
// once it has taken the new values.
struct TimedTransitionBlock {
    float duration = 0.0f;  // seconds
    float elapsed = 0.0f;
    bool running = false;
    bool changed = false;
};

// Main thread, at start-up and shutdown; the blocks outlive every cutscene (null: none).
void SetPostEffectBlocks(FadeColorBlock* fade, TimedTransitionBlock* transition);

class CutPostEffectListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject, public ::Varn::Kiva::Engine::Cut::Plugins::ICutPostEffectListener {
public:
    void SetFadeColor(IClip* clip, IScheduleActor* actor, const float (&colour)[4]) override;
    void CrossFadeToCamera(IClip* clip, IScheduleActor* actor, std::int32_t value, const char* cameraName,
                           std::int32_t ticks) override;
    void CrossFadeToCameraObject(IClip* clip, IScheduleActor* actor, ICamera* camera, std::int32_t value,
                                 std::int32_t ticks) override;
    void CrossFade(IClip* clip, IScheduleActor* actor, std::int32_t value, std::int32_t ticks) override;
    void SetCameraVibrationDisabled(bool) override {}
    void BeginCutMode() override {}
    void EndCutMode() override {}
    void SetShadow(const void*) override {}
    void SetShadowDirection(const void*) override {}
    void SetVolumetricLight(const void*) override {}
    void SetDepthOfField(const void*) override {}
    void PostEffectHook11(const void*) override {}
    void SetGlare(const void*) override {}
    void SetColorLookUpTable(const void*) override {}
    void PostEffectHook14(IClip*, IScheduleActor*, std::int32_t) override {}
    void SetActorShadowValueA(IClip*, IScheduleActor*, std::int32_t, float) override {}
    void SetActorShadowValueB(IClip*, IScheduleActor*, std::int32_t, float) override {}
    void SetActorShadowValueC(IClip*, IScheduleActor*, std::int32_t, std::int32_t) override {}
    void ResetAllActorShadowValues(IClip*) override {}
};

}  // namespace Varn::Kiva::Engine::Cut::Listeners
