// The inverse-kinematics controller of one model object, built once from the model's IK
// data: its layers, preset data, element table and named points. Each frame it refreshes
// every layer, lets every solver update its constraints, picks the layer that should drive
// the skeleton (the first holding an enabled position, rotation, pose or direction
// constraint that is not fading out, else the last), cross-fades to it, solves the one or two
// layers involved and writes their joints back. Data it cannot use leaves it empty: every
// walk yields nothing, offsets are zero and Update solves nothing.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class CharacterSkeletonNode;
namespace Resource {
class ResourceNode;
}
}  // namespace Varn::Kiva::Engine::Dw::SceneGraph

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;

class IKController : public ISO::IIKController, public SceneObjectMemoryObject {
public:
    using ResourceNode = ::Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
    using CharacterSkeletonNode = ::Varn::Kiva::Engine::Dw::SceneGraph::CharacterSkeletonNode;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;

    enum Flag : std::uint32_t { kEnabled = 0x1, kPaused = 0x2, kResetRequested = 0x4 };

    // ikNode: the model's IK resource node; skeleton: its drawable's character skeleton.
    // Either missing, or data that is refused, leaves the controller empty (with a report
    // for refused data).
    IKController(ModelObject* owner, ResourceNode* ikNode, CharacterSkeletonNode* skeleton);
    ~IKController() override;
    IKController(const IKController&) = delete;
    IKController& operator=(const IKController&) = delete;

    std::int32_t GetCount() const override { return GetLayerCount(); }
    ISO::IIKLayer* Get(std::int32_t index) const override { return GetLayer(index); }
    ISO::IIKConstraintIterator* GetConstraintsByNode(std::int32_t nodeIndex) override;
    ISO::IIKConstraintIterator* GetConstraintsByKind(std::int32_t kind) override;
    ISO::IIKConstraintIterator* GetConstraints(std::int32_t mode) override;
    std::int32_t GetLayerCount() const override { return std::int32_t(layers_.size()); }
    ISO::IIKLayer* GetLayer(std::int32_t index) const override { return GetIKLayer(index); }
    void RequestReset() override { flags_ |= kResetRequested; }
    void Resync() override;
    void SetEnabled(bool on) override { flags_ = on ? (flags_ | kEnabled) : (flags_ & ~kEnabled); }
    bool IsEnabled() const override { return (flags_ & kEnabled) != 0; }
    void SetPaused(bool on) override { flags_ = on ? (flags_ | kPaused) : (flags_ & ~kPaused); }
    bool IsPaused() const override { return (flags_ & kPaused) != 0; }
    void ApplyPresetByName(const FixedName& name, float blendTime) override;
    void ApplyDefaultPreset(float blendTime) override { ApplyPreset(0, blendTime); }
    void SetObserver(ISO::IIKConstraintObserver* observer) override { observer_ = observer; }
    ISO::IIKConstraintObserver* GetObserver() const override { return observer_; }
    float GetWeight() const override { return weight_; }
    void SetWeight(float weight) override { weight_ = weight; }
    Vector GetElementOffset(std::int32_t elementId) override;
    Vector GetPointOffset(const FixedName& name) override;
    std::int32_t GetControlId() const override { return controlId_; }
    void SetControlId(std::int32_t id) override { controlId_ = id; }
    void SetTimeScale(float scale) override { timeScale_ = scale; }
    void DrawDebug(std::int32_t level) override;
    float GetReleaseDistance() const override { return releaseDistance_; }
    void SetReleaseDistance(float distance) override { releaseDistance_ = distance; }

    // One frame; frameTicks points at the step in ticks (300,000 a second).
    void Update(const std::int32_t* frameTicks);
    // Every layer's joints named by the preset's items blend toward them over blendTime.
    void ApplyPreset(std::int32_t presetIndex, float blendTime);
    // Each fat-scale joint's scale multiplier becomes 1 + (scale - 1) x factor.
    void ApplyFatScale(float factor);

    IK::IKLayer* GetIKLayer(std::int32_t index) const {
        return index >= 0 && index < GetLayerCount() ? layers_[std::size_t(index)] : nullptr;
    }
    std::int32_t GetCurrentLayer() const { return current_; }
    std::int32_t GetTargetLayer() const { return target_; }
    float GetTransitionWeight() const { return transitionWeight_; }
    float GetTransitionDuration() const { return transitionDuration_; }
    std::uint32_t GetFlags() const { return flags_; }
    const IK::IKPresetData* GetPresetData() const { return presets_; }
    std::int32_t GetElementCount() const { return std::int32_t(elements_.size()); }
    std::int32_t GetNamedPointCount() const { return std::int32_t(points_.size()); }
    // The debug view's caption, "Layer %d" or "Layer %d --> %d" (at most 127 characters).
    void FormatCaption(char* out, std::size_t size) const;
    // The frame step after the time scale, truncated.
    std::int32_t ScaledTicks(std::int32_t ticks) const { return std::int32_t(double(timeScale_) * double(ticks)); }

private:
    struct Element {
        std::int32_t id;
        std::int32_t joint;  // in layer 0's pose buffer, -1 when absent
    };
    struct NamedPoint {
        Vector offset;
        FixedName name;
        std::int32_t joint;
        std::int32_t node;
    };
    void Build(ResourceNode* ikNode);
    void Clear();

    ModelObject* owner_;
    IK::IKNestedIterator<ISO::IIKLayer> iterator_;
    float transitionFrom_ = 1.0f;
    float transitionTo_ = 1.0f;
    float transitionWeight_ = 1.0f;
    float transitionDuration_ = 1.0f;
    float transitionElapsed_ = 1.0f;
    float weight_ = 0.0f;
    std::uint32_t flags_ = kEnabled;
    IK::IKPresetData* presets_ = nullptr;
    ISO::IIKConstraintObserver* observer_ = nullptr;
    std::vector<IK::IKLayer*> layers_;
    std::int32_t current_ = -1;
    std::int32_t target_ = -1;
    std::vector<Element> elements_;
    std::vector<NamedPoint> points_;
    std::int32_t controlId_ = 0;
    float timeScale_ = 1.0f;
    float releaseDistance_ = 0.0f;
    CharacterSkeletonNode* skeleton_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
