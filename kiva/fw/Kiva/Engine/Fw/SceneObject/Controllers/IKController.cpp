/*
 * Turns parsed IK data into layers that each solve constraints on a pose buffer of their own, then
 * moves the skeleton from one layer's result to another's. The build runs in the constructor and
 * fills either all the tables or none, so a non-empty layer list means that current_ is a valid
 * index. Each frame, Update advances every layer before it solves the current one and, during a
 * fade, the target. The offset queries compare the animated pose in layer 0's buffer with what the
 * skeleton holds at the time of the call. The constraint walks share one iterator, so starting a
 * walk ends the previous one.
 */
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKController.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/SceneGraph/CharacterSkeletonNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ElementId/ElementIdBinaryParser.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/IKResourceNode.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers {

namespace M = ::Varn::Kiva::Engine::Math;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;

namespace {

constexpr double kTicksPerSecond = 300000.0;
// This bit may be set in ids that callers pass; GetElementOffset clears it before the lookup, so
// 0x1000005 finds element 5.
constexpr std::int32_t kElementIdFlag = 0x1000000;

// A range test, so it depends on the order of the kind constants from kIKPosition to kIKDirection.
// Kinds outside the range neither claim a layer nor lengthen a cross-fade.
bool CountsForChoice(std::int32_t kind) { return kind >= ISO::kIKPosition && kind <= ISO::kIKDirection; }

}  // namespace

IKController::IKController(ModelObject* owner, ResourceNode* ikNode, CharacterSkeletonNode* skeleton)
    : owner_(owner), skeleton_(skeleton) {
    Build(ikNode);
}

IKController::~IKController() { Clear(); }

// Layers go before presets_ because they were constructed with that pointer. Resetting both
// indices to -1 matches the empty list, and emptying the element and point tables makes the offset
// queries return before they index layers_[0].
void IKController::Clear() {
    for (IK::IKLayer* layer : layers_) delete layer;
    layers_.clear();
    delete presets_;
    presets_ = nullptr;
    elements_.clear();
    points_.clear();
    current_ = target_ = -1;
}

void IKController::Build(ResourceNode* ikNode) {
    const IKResourceNode* node = SG::DownCast<IKResourceNode>(ikNode);
    if (!node || !skeleton_ || !skeleton_->GetSkeleton()) return;
    const char* name = node->GetName();
    if (!node->GetData()) {
        IK::IKReport("[IKController] IK data \"%s\" refused: no data", name ? name : "");
        return;
    }
    IK::IKData data;
    // A true result ends the build here, before anything has been allocated.
    if (IK::ReadIKData(node->GetData(), node->GetDataSize(), data, name)) return;
    if (data.version < 2) {
        IK::IKReport("[IKController] IK data \"%s\" refused: version %u is below 2", name ? name : "",
                     unsigned(data.version));
        return;
    }
    if (data.layers.empty()) {
        IK::IKReport("[IKController] IK data \"%s\" has no layers: nothing built", name ? name : "");
        return;
    }
    SG::Skeleton* skeleton = skeleton_->GetSkeleton();
    presets_ = new IK::IKPresetData(data, skeleton);
    layers_.reserve(data.layers.size());
    for (const IK::IKDataLayer& entry : data.layers) {
        IK::IKLayer* layer = new IK::IKLayer(entry, data, owner_, skeleton, presets_);
        // The layer joins the list before its validity is tested, so that Clear also deletes one
        // that turns out invalid. One bad layer discards the whole build.
        if (layer) layers_.push_back(layer);
        if (!layer || !layer->IsValid() || !presets_) {
            if (!layer) IK::IKReport("[IKController] IK data \"%s\": a layer could not be allocated", name ? name : "");
            Clear();
            return;
        }
    }
    // The last layer is also Update's fallback choice, so a first frame without an active
    // constraint starts no cross-fade.
    current_ = GetLayerCount() - 1;
    // Preset 0 is applied with no blend time and the solvers get a step of zero ticks, so every
    // layer has been through one update before the first real frame.
    ApplyPreset(0, 0.0f);
    const std::int32_t none = 0;
    for (IK::IKLayer* layer : layers_) layer->UpdateSolvers(&none);

    // Joint indices in both tables below refer to layer 0's pose buffer and must not be used with
    // another layer's.
    IK::IKPoseBuffer* pose = layers_[0]->GetPoseBuffer();
    elements_.reserve(data.elementNames.size());
    for (const char* element : data.elementNames) {
        const std::int32_t id = element ? skeleton_->FindElement(element) : -1;
        const std::int32_t nodeIndex = id >= 0 ? skeleton_->GetElementJoint(id) : -1;
        // Names that are null or not found still get an entry, with joint -1, for which the offset
        // query returns zero.
        elements_.push_back({id, pose->JointIndexOfNode(nodeIndex)});
    }
    points_.reserve(data.namedPoints.size());
    for (const IK::IKDataNamedPoint& p : data.namedPoints) {
        const std::int32_t nodeIndex = p.joint ? skeleton->FindJointIndex(p.joint) : -1;
        points_.push_back({Vector(p.x, p.y, p.z, 1.0f), p.name, pose->JointIndexOfNode(nodeIndex), nodeIndex});
    }
}

ISO::IIKConstraintIterator* IKController::GetConstraintsByNode(std::int32_t nodeIndex) {
    // Restarts the shared iterator; the returned pointer belongs to the controller, and a walk
    // still in progress elsewhere is lost.
    iterator_.Start(this, ISO::kIKWalkNone, ISO::kIKNoKind, nodeIndex);
    return &iterator_;
}

ISO::IIKConstraintIterator* IKController::GetConstraintsByKind(std::int32_t kind) {
    iterator_.Start(this, ISO::kIKWalkNone, kind, -1);
    return &iterator_;
}

ISO::IIKConstraintIterator* IKController::GetConstraints(std::int32_t mode) {
    iterator_.Start(this, mode, ISO::kIKNoKind, -1);
    return &iterator_;
}

void IKController::Resync() {
    weight_ = 0.0f;
    for (auto* walk = GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next()) walk->Get()->RequestResync();
}

void IKController::ApplyPresetByName(const FixedName& name, float blendTime) {
    if (!presets_) return;
    const std::int32_t index = presets_->FindPreset(name);
    if (index >= 0) ApplyPreset(index, blendTime);
}

// A preset is a run of count items starting at first in one shared item array. Each layer maps the
// item's skeleton node to its own joint index and skips nodes it does not hold, so one preset can
// touch different joints in different layers.
void IKController::ApplyPreset(std::int32_t presetIndex, float blendTime) {
    if (!presets_) return;
    const IK::IKPresetData::Preset* preset = presets_->GetPreset(presetIndex);
    if (!preset || !presets_->GetItems()) return;
    const IK::IKPresetData::Item* items = presets_->GetItems() + preset->first;
    for (IK::IKLayer* layer : layers_) {
        IK::IKPoseBuffer* pose = layer->GetPoseBuffer();
        for (std::int32_t i = 0; i < preset->count; ++i) {
            const std::int32_t joint = pose->JointIndexOfNode(items[i].node);
            if (joint < 0) continue;
            pose->StartPreset(joint, Vector(items[i].x, items[i].y, items[i].z, 0.0f), blendTime);
            pose->SetPresetsChanged();
        }
    }
}

void IKController::ApplyFatScale(float factor) {
    if (!presets_ || !skeleton_) return;
    SG::Skeleton* skeleton = skeleton_->GetSkeleton();
    // The factor is not clamped: a scale of 1.4 gives 1.2 at factor 0.5, 1 at factor 0 and 1.8 at
    // factor 2. Nodes outside the skeleton's joint range are skipped.
    for (const IK::IKPresetData::Item& fat : presets_->GetFatScales()) {
        if (fat.node < 0 || fat.node >= skeleton->GetJointCount()) continue;
        skeleton->GetPose(fat.node)->scaleMultiplier =
            Vector(1.0f + (fat.x - 1.0f) * factor, 1.0f + (fat.y - 1.0f) * factor, 1.0f + (fat.z - 1.0f) * factor, 1.0f);
    }
}

void IKController::Update(const std::int32_t* frameTicks) {
    if (!IsEnabled() || IsPaused() || layers_.empty()) return;
    const std::int32_t scaled = ScaledTicks(frameTicks ? *frameTicks : 0);
    const std::int32_t last = GetLayerCount() - 1;
    float maxBlend = 0.0f;
    std::int32_t candidate = last;
    for (std::int32_t i = 0; i <= last; ++i) {
        IK::IKLayer* layer = layers_[std::size_t(i)];
        layer->GetPoseBuffer()->Refresh(scaled);
        // The request flag is cleared only after the loop, so every layer sees it. As a disabled
        // or paused controller returns earlier, a request made then waits for the next frame that
        // runs.
        if (flags_ & kResetRequested) layer->ResetConstraints();
        layer->UpdateSolvers(&scaled);
        // Once an earlier layer is chosen, later ones are still refreshed and updated above, but
        // their constraints are no longer examined.
        if (candidate != last) continue;
        for (auto* walk = layer->GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next()) {
            ISO::IIKConstraint* c = walk->Get();
            if (!CountsForChoice(c->GetKind())) continue;
            // Taken before the enabled test, so disabled and fading constraints count too. The
            // walk does not stop at the first match, which lets the rest of the chosen layer raise
            // the blend time as well.
            maxBlend = std::max(maxBlend, c->GetRemainingBlendTime());
            if (c->IsEnabled() && !c->IsFadingOut()) candidate = i;
        }
    }
    flags_ &= ~kResetRequested;
    // A layer that is already the target does not restart its fade. A third layer replaces the
    // target and starts again from weight 0, while a return to the current layer waits until the
    // running fade has ended.
    if (candidate != current_ && candidate != target_) {
        target_ = candidate;
        transitionFrom_ = 0.0f;
        transitionTo_ = 1.0f;
        transitionWeight_ = 0.0f;
        transitionDuration_ = maxBlend;
        transitionElapsed_ = 0.0f;
    }
    if (target_ >= 0) {
        transitionElapsed_ += float(double(scaled) / kTicksPerSecond);
        // With a duration of 0.2 seconds, 15,000 scaled ticks add 0.05, so t and the weight are
        // 0.25. A duration of 0 goes straight to the other branch and the switch completes in this
        // same frame.
        if (transitionDuration_ > transitionElapsed_) {
            const float t = transitionElapsed_ / transitionDuration_;
            transitionWeight_ = (1.0f - t) * transitionFrom_ + t * transitionTo_;
        } else {
            transitionWeight_ = transitionTo_;
            transitionDuration_ = transitionElapsed_ = 0.0f;
        }
        // Holds only after the branch that zeroed both times; the target then becomes current and
        // is solved and written alone below.
        if (!(transitionDuration_ > transitionElapsed_)) {
            current_ = target_;
            target_ = -1;
        }
    }
    // Both layers are solved before either is written back. The current layer is written in full
    // first, and the target follows with the transition weight.
    layers_[std::size_t(current_)]->Solve();
    if (target_ >= 0) layers_[std::size_t(target_)]->Solve();
    layers_[std::size_t(current_)]->GetPoseBuffer()->WriteBack();
    if (target_ >= 0) layers_[std::size_t(target_)]->GetPoseBuffer()->WriteBackBlended(transitionWeight_);
}

// How far the element now stands from where animation alone would put it. The animated place is
// the element's local matrix times its joint's animated transform times the model transform;
// multiply stores the product in its first argument. Unknown ids, absent joints and a paused
// controller give zero.
IKController::Vector IKController::GetElementOffset(std::int32_t elementId) {
    const std::int32_t id = elementId & ~kElementIdFlag;
    const auto it = std::find_if(elements_.begin(), elements_.end(), [id](const Element& e) { return e.id == id; });
    if (it == elements_.end() || it->joint < 0 || IsPaused() || !skeleton_->GetElementIds())
        return Vector(0, 0, 0, 0);
    IK::IKPoseBuffer* pose = layers_[0]->GetPoseBuffer();
    const auto* ids = skeleton_->GetElementIds();
    const Vector angles = ids->GetExtraPoint(id);
    M::Matrix44 local;
    local.makeRotationEuler(angles.x, angles.y, angles.z);
    local.setTranslation(ids->GetPosition(id));
    M::Matrix44 jointAndModel, animated;
    pose->GetJoint(it->joint)->animated.ToMatrix().multiply(jointAndModel, pose->GetModelTransform().ToMatrix());
    local.multiply(animated, jointAndModel);
    const M::Matrix44 now = skeleton_->GetElementMatrix(id);
    return Vector(now[3].x - animated[3].x, now[3].y - animated[3].y, now[3].z - animated[3].z, 0.0f);
}

IKController::Vector IKController::GetPointOffset(const FixedName& name) {
    const auto it = std::find_if(points_.begin(), points_.end(), [&name](const NamedPoint& p) {
        // Compares all kSize bytes, so two names match only if the bytes after the end of the text
        // are equal too.
        return std::memcmp(p.name.chars, name.chars, FixedName::kSize) == 0;
    });
    if (it == points_.end() || it->joint < 0 || IsPaused()) return Vector(0, 0, 0, 0);
    IK::IKPoseBuffer* pose = layers_[0]->GetPoseBuffer();
    // The stored offset goes through the animated joint and then the model transform; below, the
    // same offset goes through the skeleton's present joint matrix, and the difference is the
    // result.
    const Vector animated =
        pose->GetModelTransform().TransformPoint(pose->GetJoint(it->joint)->animated.TransformPoint(it->offset));
    Vector now;
    skeleton_->GetSkeleton()->GetJointWorldMatrix(it->node).transformVector(now, it->offset);
    return Vector(now.x - animated.x, now.y - animated.y, now.z - animated.z, 0.0f);
}

void IKController::FormatCaption(char* out, std::size_t size) const {
    if (target_ >= 0)
        std::snprintf(out, size, "Layer %d --> %d", current_, target_);
    else
        std::snprintf(out, size, "Layer %d", current_);
}

void IKController::DrawDebug(std::int32_t level) {
    if (!IsEnabled() || IsPaused() || layers_.empty()) return;
    static const float kCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    static const float kDarkCyan[4] = {0.0f, 0.545098f, 0.545098f, 1.0f};
    static const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // During a fade the incoming layer is drawn bright and carries the caption, and the outgoing
    // one is drawn dark.
    IK::IKLayer* shown = layers_[std::size_t(target_ >= 0 ? target_ : current_)];
    shown->DrawDebug(level, kCyan);
    if (target_ >= 0) layers_[std::size_t(current_)]->DrawDebug(level, kDarkCyan);
    char caption[128];
    FormatCaption(caption, sizeof caption);
    if (Util::Utility* draw = Util::Utility::Get())
        draw->DrawText3D(shown->GetPoseBuffer()->GetModelTransform().translation, caption, kRed, 0);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::Controllers
