/*
 * Gives callers a frame-based view of one animation layer. Most calls pass straight to layer_,
 * with times converted to frames on the way out and tagged as frames on the way in. Track calls
 * check the index against the layer's track count first, so a bad index is ignored or gets a
 * neutral answer. MotionController drives the clock through GetFrame and SetFrame.
 */
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionLayerController.h>
#include <Kiva/Engine/Memory/EngineLog.h>

#include <atomic>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;

namespace {

// The layer answers in frames; a time in seconds is turned into frames at 30 per second.
float Frames(const A::TimeValue& t) { return t.unit == 1 ? t.value * 30.0f : t.value; }

}  // namespace

void MotionLayerController::SetFrame(float frame) { layer_->SetTime(A::TimeValue{0, frame}); }
float MotionLayerController::GetFrame() { return Frames(layer_->GetTime()); }
float MotionLayerController::GetStartFrame() { return Frames(layer_->GetStartTime()); }
float MotionLayerController::GetEndFrame() { return Frames(layer_->GetEndTime()); }
bool MotionLayerController::IsEnded() { return layer_->HasPassedEnd() != 0; }
std::int32_t MotionLayerController::SetEnded() { return std::int32_t(layer_->CountLoop()); }
// Moves the clock by the layer's speed taken as frames: a speed of 0.5 adds half a frame per call.
void MotionLayerController::Advance() { layer_->Advance(A::TimeValue{0, layer_->GetSpeed()}); }
void MotionLayerController::SetSpeed(float speed) { layer_->SetSpeed(speed); }
float MotionLayerController::GetSpeed() { return layer_->GetSpeed(); }
void MotionLayerController::SetLoop(bool loop) { layer_->SetLoop(loop ? 1 : 0); }
bool MotionLayerController::IsLoop() { return layer_->IsLoop() != 0; }
// The margin below 1 absorbs rounding at the end of a fade. A track that does not exist reports
// weight 1.0 and so counts as not blending.
bool MotionLayerController::IsTrackBlending(std::uint32_t track) { return GetTrackWeight(track) < 0.999f; }
std::uint32_t MotionLayerController::GetTrackCount() { return layer_->GetTrackCount(); }

void MotionLayerController::SetTrackEnabled(std::uint32_t track, bool enabled) {
    if (track < layer_->GetTrackCount()) layer_->SetTrackEnabled(track, enabled ? 1 : 0);
}

bool MotionLayerController::IsTrackEnabled(std::uint32_t track) {
    return track < layer_->GetTrackCount() && layer_->IsTrackEnabled(track);
}

void MotionLayerController::ResetTrackEnabled() { layer_->ResetTracks(); }

void MotionLayerController::SetTrackWeight(std::uint32_t track, float weight) {
    if (track < layer_->GetTrackCount()) layer_->SetTrackWeight(track, weight);
}

float MotionLayerController::GetTrackWeight(std::uint32_t track) {
    return track < layer_->GetTrackCount() ? layer_->GetTrackWeight(track) : 1.0f;
}

void MotionLayerController::SetTrackBlendWeight(std::uint32_t track, float weight) {
    if (track < layer_->GetTrackCount()) layer_->SetTrackBlendFactor(track, weight);
}

MotionLayerController::ICurve* MotionLayerController::FindCurve(const char* nodeName, const char* curveName) {
    // Curves belong to the concrete layer type, so any other kind of layer gives null.
    auto* layer = dynamic_cast<A::MotionControlLayer*>(layer_);
    return layer ? layer->FindCurve(nodeName, curveName) : nullptr;
}

bool MotionLayerController::GetUserFlag() { return layer_->GetUserFlag(); }
void MotionLayerController::SetUserFlag(bool on) { layer_->SetUserFlag(on ? 1 : 0); }
bool MotionLayerController::IsPlaying() { return layer_->IsActive(); }
bool MotionLayerController::IsPartial() { return layer_->IsAdditive(); }

// Records the request as a flag and a running count; the layer's clock is not touched here.
void MotionLayerController::Restart() {
    flags_ |= kRestart;
    ++restarts_;
}

bool MotionLayerController::Blend(std::int32_t, std::uint32_t, std::int32_t, std::int32_t, std::uint8_t) {
    static std::atomic<bool> said{false};
    // The exchange lets exactly one caller print the message, even if several threads arrive
    // together. The arguments are ignored and the result is false each time.
    if (!said.exchange(true))
        EngineLog("[MotionLayerController] Blend: the motion layers have no blended play; the tracks keep their "
                  "pose\n",
                  3);
    return false;
}

void MotionLayerController::SetEnabled(bool enabled) {
    // The bit is stored inverted: set means disabled. MotionController::Update leaves the clock of
    // a disabled layer alone, though the layer stays on the stack.
    flags_ = enabled ? (flags_ & ~kDisabled) : (flags_ | kDisabled);
}

// PlayLayer passes this answer to the actor, so a motion can hide the model.
bool MotionLayerController::GetModelVisibility() { return layer_->MotionAttributeC(); }
bool MotionLayerController::HasMotionFlags30000() { return layer_->MotionAttributeA(); }
bool MotionLayerController::HasMotionFlag20000() { return layer_->MotionAttributeB(); }

MotionLayerController::ResourceNode* MotionLayerController::GetMotionResource() {
    auto* layer = dynamic_cast<A::MotionControlLayer*>(layer_);
    return layer ? layer->GetResource() : nullptr;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
