// One track of a motion layer: the joints of the skeleton its container track animates, each
// with the target's curves and channel mask, and the extra (custom-named) channels per joint.
// Bindings are resolved once, when the motion is bound; each frame the component writes its
// channels into the joints replacing, blended by a weight, or adding weighted deltas.
#pragma once
#include <Kiva/Engine/Dw/Animation/SkeletonPose.h>

#include <cstdint>
#include <map>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

class ICurve;
class IMotionCurveContainer;
struct PackedStreamWorkspace;

enum ChannelBit : std::uint16_t {
    kChanTx = 0x0001, kChanTy = 0x0002, kChanTz = 0x0004,
    kChanSx = 0x0010, kChanSy = 0x0020, kChanSz = 0x0040,
    kChanQrot = 0x0100, kChanQx = 0x0200, kChanQy = 0x0400, kChanQz = 0x0800, kChanQw = 0x1000,
    kChanRx = 0x2000, kChanRy = 0x4000, kChanRz = 0x8000,
};

// The standard channel number of a curve name ("tx" 0 ... "qrot" 13), -1 for any other.
int ChannelIndex(const char* name);

struct ChannelBinding {
    AnimJointRecord* joint;
    ICurve* const* curves;
    std::uint16_t count;
    std::uint16_t mask;
};

class MotionComponent final : public DwAnimationMemoryObject {
public:
    // Null when the component cannot be allocated.
    static MotionComponent* CreateBoundComponent(const IMotionCurveContainer& container, SkeletonPose& pose,
                                                 std::uint32_t track);
    static MotionComponent* CreateEmptyComponent(const IMotionCurveContainer& container, SkeletonPose& pose,
                                                 std::uint32_t track);
    ~MotionComponent() override = default;

    // map is the layer's joint map of the motion's packed joint stream, or null.
    void ApplyFull(float time, const PackedStreamWorkspace* map = nullptr);
    void ApplyBlend(float time, float weight, const PackedStreamWorkspace* map = nullptr);
    void ApplyAdditive(float time, float weight, const PackedStreamWorkspace* map = nullptr);

    // Curve bindings, extra channels or joint entries of the packed stream for this track.
    bool HasAnyBinding() const;
    ICurve* FindCurve(const char* jointName, const char* curveName) const;
    bool DefersScale() const { return deferredScale_ != 0; }

    std::uint8_t enabled = 1;

    const std::vector<ChannelBinding>& GetBindings() const { return bindings_; }

    // Single evaluators, also used by the packed stream's scale records.
    void EvaluateFull(float time);
    void EvaluateBlend(float time, float weight);
    void EvaluateAdditiveFull(float time);
    void EvaluateAdditiveWeighted(float time, float weight);
    void ExtraChannels(float time);
    // This track's group of the packed joint stream, entry by entry.
    void PackedStream(float time, float weight, bool additive, const PackedStreamWorkspace* map);
    void SetJointScale(AnimJointRecord& record, const Math::Vector& v, float weight, bool additive) const;

private:
    MotionComponent() = default;
    void AddExtraCurve(AnimJointRecord* joint, ICurve* curve);
    void Bind(const IMotionCurveContainer& container, SkeletonPose& pose, std::uint32_t track);
    void EvaluateAdditive(float time, float weight, bool full);

    std::map<AnimJointRecord*, std::vector<ICurve*>> extras_;
    std::vector<ChannelBinding> bindings_;
    AnimJointRecord* records_ = nullptr;
    // The container's stream address, which follows the motion data when it moves.
    const unsigned char* const* packedStream_ = nullptr;
    std::uint32_t track_ = 0;
    std::uint8_t deferredScale_ = 0;
};

// SetJointScale of a component with the given deferred-scale byte.
void SetJointScale(AnimJointRecord& record, const Math::Vector& v, float weight, bool additive, bool deferred);

}  // namespace Varn::Kiva::Engine::Dw::Animation
