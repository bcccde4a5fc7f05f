// Root motion: a RootMotionTrack follows one playing layer and turns the curves of its
// container's first target into a per-frame movement of the whole character, expressed in
// the root's previous orientation, coping with the layer looping back to its start. A
// RootMotionSet views the owner's tracks to update, blend and reset them each frame.
#pragma once
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::Animation {

class ICurve;
class IMotionLayer;

class RootMotionTrack {
public:
    enum Curve { kTx, kTy, kTz, kRx, kRy, kRz, kSx, kSy, kSz, kQrot, kCurveCount };

    void Attach(IMotionLayer* layer, const ChannelList& channels, std::int32_t slot);
    bool IsForLayer(const IMotionLayer* layer) const { return layer == layer_; }
    void Reset();
    // Components without a curve (or with a rest-pose curve) are left as they are.
    void Sample(float time, ::Varn::Kiva::Engine::Math::Vector& t, ::Varn::Kiva::Engine::Math::Quaternion& r,
                ::Varn::Kiva::Engine::Math::Vector& s) const;
    ::Varn::Kiva::Engine::Math::Vector DeltaTranslation() const;
    ::Varn::Kiva::Engine::Math::Quaternion DeltaRotation() const;
    void CaptureEnd();
    void WrapCapture();
    void Update(float time, const ::Varn::Kiva::Engine::Math::Vector& translationScale,
                const ::Varn::Kiva::Engine::Math::Vector& rotationScale, float frameStep, float speed,
                std::uint8_t forceFull);

    std::uint8_t active = 0;
    std::uint8_t firstUpdate = 0;
    std::uint8_t forceFull = 0;
    std::uint8_t wrapPending = 0;
    std::uint8_t hasEndSample = 0;
    IMotionLayer* GetLayer() const { return layer_; }
    std::int32_t GetSlot() const { return slot_; }

private:
    ICurve* curves_[kCurveCount] = {};
    ::Varn::Kiva::Engine::Math::Vector currentT_{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Quaternion currentR_;
    ::Varn::Kiva::Engine::Math::Vector currentS_{1, 1, 1, 1};
    ::Varn::Kiva::Engine::Math::Vector previousT_{0, 0, 0, 1};
    ::Varn::Kiva::Engine::Math::Quaternion previousR_;
    ::Varn::Kiva::Engine::Math::Vector translationScale_{1, 1, 1, 1};
    ::Varn::Kiva::Engine::Math::Vector rotationScale_{1, 1, 1, 1};
    IMotionLayer* layer_ = nullptr;
    float lastTime_ = 0.0f;
    float step_ = 0.0f;
    std::int32_t slot_ = 0;
};

struct RootMotionSet {
    RootMotionTrack** tracks;
    std::uint32_t count;

    void Update(const ::Varn::Kiva::Engine::Math::Vector& translationScale,
                const ::Varn::Kiva::Engine::Math::Vector& rotationScale, float frameStep, std::uint8_t forceFull);
    void Blend(::Varn::Kiva::Engine::Math::Vector& t, ::Varn::Kiva::Engine::Math::Quaternion& r,
               ::Varn::Kiva::Engine::Math::Vector& s) const;
    void ResetAll();
};

}  // namespace Varn::Kiva::Engine::Dw::Animation
