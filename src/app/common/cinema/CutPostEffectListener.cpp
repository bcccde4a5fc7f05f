/*
 * Passes a cutscene's post-effect requests on to the engine's post-effect controller and the
 * effect object pool, and drops them while either enable bit is clear. Construction publishes the
 * listener in an atomic pointer that the getter reads, and destruction withdraws it. The bits are
 * read at each call, so a change through setFlags takes effect from the next request.
 */
#include <app/common/cinema/CutPostEffectListener.h>

#include <app/common/effect/EffectObjectPool.h>

#include <Kiva/Engine/Fw/Graphics/PostEffectController.h>

#include <atomic>
#include <limits>

namespace vireo::cinema {

namespace {
std::atomic<CutPostEffectListener*> gListener{nullptr};
}  // namespace

CutPostEffectListener* getCutPostEffectListener() { return gListener.load(); }

CutPostEffectListener::CutPostEffectListener() { gListener.store(this); }

CutPostEffectListener::~CutPostEffectListener() {
    // A newer listener may already have taken the place.
    CutPostEffectListener* self = this;
    // Clears the pointer just when it still names this object. If A is built, then B, and A is
    // destroyed, the pointer stays at B.
    gListener.compare_exchange_strong(self, nullptr);
}

void CutPostEffectListener::SetCameraVibrationDisabled(bool flag) {
    if (!enabled()) return;
    ::Varn::Kiva::Engine::Fw::Framework::Graphics::PostEffectController::GetInstance().setEnabled(!flag);
}

void CutPostEffectListener::BeginCutMode() {
    if (!enabled()) return;
    // Four NaNs stand for no override. Zeros would not do, because EndCutMode passes them as a
    // setting of its own.
    const float none = std::numeric_limits<float>::quiet_NaN();
    const float value[4] = {none, none, none, none};
    effect::getEffectObjectPool()->setCameraOverride(value);
}

void CutPostEffectListener::EndCutMode() {
    // Both bits must still be set here, or the override set by BeginCutMode stays in place.
    if (!enabled()) return;
    effect::EffectObjectPool* pool = effect::getEffectObjectPool();
    pool->resetScreenEffects();
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    pool->setCameraOverride(zero);
}

// The record goes through untyped, so the operation number alone tells the pool how to read it;
// each slot below must keep its own number.
void CutPostEffectListener::forward(std::int32_t operation, const void* record) {
    if (enabled()) effect::getEffectObjectPool()->setScreenEffectParameter(operation, record);
}

void CutPostEffectListener::SetShadow(const void* record) { forward(0, record); }
void CutPostEffectListener::SetShadowDirection(const void* record) { forward(1, record); }
void CutPostEffectListener::SetVolumetricLight(const void* record) { forward(2, record); }
void CutPostEffectListener::SetDepthOfField(const void* record) { forward(3, record); }
void CutPostEffectListener::PostEffectHook11(const void* record) { forward(4, record); }
void CutPostEffectListener::SetGlare(const void* record) { forward(5, record); }
void CutPostEffectListener::SetColorLookUpTable(const void* record) { forward(6, record); }

}  // namespace vireo::cinema
