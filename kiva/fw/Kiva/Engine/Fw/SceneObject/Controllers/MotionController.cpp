/*
 * Turns loaded motions into a skeleton pose and into movement of the owning model. LoadMotion
 * fills the layers_ table, and PlayLayer puts an entry of it on stack_ and, in root mode 0, gives
 * it a place in rootOrder_. Update, run by the frame task, moves the layer clocks, evaluates the
 * stack and writes the joints. UpdateRootMotion is a separate step that blends the root slots and
 * passes the result to ApplyRoot. StopLayer links the two: what a stopped layer still had to move
 * is kept in pendingOffset_ and pendingRotation_ until the next root step. A skeleton must be set
 * before the first load.
 */
#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Dw/SceneGraph/Traverser.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionController.h>
#include <Kiva/Engine/Fw/SceneObject/Controllers/MotionLayerController.h>
#include <Kiva/Engine/Fw/SceneObject/ModelObject.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectSupport.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace A = ::Varn::Kiva::Engine::Dw::Animation;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Quaternion;
using ::Varn::Kiva::Engine::Math::Vector;

namespace {

// Relaxed access is enough because the factor stands alone: no other data is published through it.
std::atomic<float> gMotionTimeScale{1.0f};

constexpr const char* kSourcePath = "kiva/fw/Kiva/Engine/Fw/SceneObject/MotionController";
constexpr const char* kLoadFunction = "Varn::Kiva::Engine::Fw::SceneObject::MotionController::LoadMotion_";

// Converts the task's time count to frames: 10000 gives 1.0 and 5000 gives 0.5. A null pointer
// counts as no time passed.
float ElapsedFrames(const std::int32_t* frame) { return frame ? float(*frame) * 30.0f / 300000.0f : 0.0f; }

Quaternion Normalized(const Quaternion& q) {
    Vector v(q.x, q.y, q.z, q.w);
    v.normalize4(v);
    return Quaternion(v.x, v.y, v.z, v.w);
}

// p x M for the rotation rows of m.
Vector Rotate(const Vector& p, const Matrix44& m) {
    return Vector(p.x * m[0].x + p.y * m[1].x + p.z * m[2].x, p.x * m[0].y + p.y * m[1].y + p.z * m[2].y,
                  p.x * m[0].z + p.y * m[1].z + p.z * m[2].z, 0.0f);
}

}  // namespace

void SetMotionTimeScale(float scale) { gMotionTimeScale.store(scale, std::memory_order_relaxed); }
float GetMotionTimeScale() { return gMotionTimeScale.load(std::memory_order_relaxed); }

// The slots start in array order. Later only the pointers in rootOrder_ are rearranged; the slots
// themselves stay in place.
MotionController::MotionController(ModelObject* owner) : owner_(owner) {
    for (int i = 0; i < kRootSlots; ++i) rootOrder_[i] = &rootSlots_[i];
    task_.Set<&MotionController::Update>(this, kTaskRow, ::Varn::Kiva::Engine::Common::kSharedSlot,
                                         "UPDATE_MODEL_MOTION");
    // Linked last, so the task can only run once its callback and the slot order are set.
    AddSceneTask(task_);
}

MotionController::~MotionController() {
    // Unlinking comes first so that Update cannot run on layers that are being deleted. The
    // facades go before animation_, because they point at layers it created.
    UnlinkSceneTask(task_);
    for (LayerEntry& e : layers_) delete e.controller;
    layers_.clear();
    delete animation_;
}

MotionLayerController* MotionController::Checked(std::int32_t layer, const char* caller) {
    // The sign is tested before the cast; otherwise -1 would turn into a huge unsigned index. A
    // removed layer leaves a null controller in the table and is refused like an index out of
    // range.
    if (layer >= 0 && std::size_t(layer) < layers_.size() && layers_[std::size_t(layer)].controller)
        return layers_[std::size_t(layer)].controller;
    SceneObjectLog(2, "MotionController::%s: no layer %d\n", caller, int(layer));
    return nullptr;
}

// Accepts either a whole resource tree or a single motion node, and returns the layer index or -1.
std::int32_t MotionController::LoadMotion(ResourceNode* node) {
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    std::int32_t result = -1;
    if (SG::DownCast<SG::Resource::ResourceRoot>(node)) {
        // A whole model tree: its last motion (in walk order) is the one loaded.
        struct LastMotion final : SG::IVisitor {
            void Visit(SG::DagNode* visited) override {
                if (auto* motion = SG::DownCast<A::AnimationResourceNode>(visited)) last = motion;
            }
            A::AnimationResourceNode* last = nullptr;
        } visitor;
        SG::Traverser traverser(32);
        traverser.Traverse(node, &visitor);
        if (visitor.last) result = LoadMotion_(visitor.last);
    } else if (auto* motion = SG::DownCast<A::AnimationResourceNode>(node)) {
        result = LoadMotion_(motion);
    }
    // Set even when the load returned -1. From here on Update obeys the enabled and active flags,
    // while before it still runs its closing root steps whatever they are.
    motionLoaded_ = true;
    if (owner_) owner_->MarkAnimated();
    return result;
}

// Creates the animation controller on the first load, using the joints of the skeleton set at that
// time. Later loads reuse it, so a skeleton set afterwards does not change the joints it was built
// with.
std::int32_t MotionController::LoadMotion_(A::AnimationResourceNode* node) {
    if (!animation_) {
        if (!skeleton_) {
            SceneObjectLogAt(2, kSourcePath, 171, kLoadFunction, "DrawableObjectがありません。");
            return -1;
        }
        auto* created = new (::Varn::Kiva::Engine::Memory::GetGlobalSpace(), A::kAnimationTag)
            A::AnimationController(skeleton_->GetJoints(), std::uint16_t(skeleton_->GetJointCount()));
        if (!created) return -1;
        delete animation_;
        animation_ = created;
        ResetPose();
    }
    A::MotionControlLayer* layer = animation_->AddLayer();
    if (!layer) return -1;
    auto* facade = new MotionLayerController(layer);
    const char* name = node ? node->GetName() : "";
    std::int32_t index = -1;
    // A freed entry is reused before the table grows, and entries are never erased, so the indexes
    // callers hold stay put. With layers 0, 1 and 2 loaded and 1 removed, the next load returns 1.
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        if (!layers_[i].controller) {
            layers_[i] = LayerEntry{name ? name : "", facade};
            index = std::int32_t(i);
            break;
        }
    }
    if (index < 0) {
        layers_.push_back(LayerEntry{name ? name : "", facade});
        index = std::int32_t(layers_.size() - 1);
    }
    // A null node still yields a valid layer index, with an empty name and no motion bound.
    if (node) animation_->BindMotion(layer, node);
    return index;
}

void MotionController::RemoveLayer(std::int32_t layer) {
    MotionLayerController* facade = Checked(layer, "RemoveLayer");
    if (!facade) return;
    // Stopping first takes the layer out of the stack and the root slots, which hold raw pointers
    // to it. Only then may the layer and its facade go.
    StopLayer(layer);
    animation_->RemoveLayer(static_cast<A::MotionControlLayer*>(facade->GetLayer()));
    delete facade;
    // The entry stays in the table as a free place; erasing it would shift the indexes of the
    // layers behind it.
    layers_[std::size_t(layer)].controller = nullptr;
}

void MotionController::ClearRootSlots() {
    // Drops the slots without keeping their remaining movement, unlike StopLayer, which folds it
    // into the pending values.
    for (A::RootMotionTrack& slot : rootSlots_) slot.active = 0;
}

void MotionController::PlayLayer(std::int32_t layer, std::uint8_t priority) {
    MotionLayerController* facade = Checked(layer, "PlayLayer");
    if (!facade) return;
    A::IMotionLayer* L = facade->GetLayer();
    // Makes the next Update skip this layer's clock, so the first pose shown is the frame the
    // layer stands at and not one step later. Update clears the mark again.
    L->SetKeepActive(1);
    if (skeleton_ && owner_ && owner_->GetActor())
        owner_->GetActor()->SetVisibleByReason(facade->GetModelVisibility(), kMotionHideReason);
    const bool playing = stack_.Contains(L, layer) ||
                         std::any_of(stack_.GetAdditive().begin(), stack_.GetAdditive().end(),
                                     [&](const A::LayerEntry& e) { return e.layer == L && e.slot == layer; });
    // A layer that is already playing is taken out first, so it never has two entries and its root
    // movement so far is kept as pending.
    if (playing) StopLayer(layer);
    stack_.AddLayer(L, layer, priority);
    L->SetActive(1);
    if (rootMode_ != 0) ClearRootSlots();
    if (!L->IsAdditive() && rootMode_ == 0) {
        // Keeps rootOrder_ sorted by rising priority, with active slots in front. The last slot is
        // emptied and moved in before the first slot of higher priority. With active priorities 1,
        // 3, 5 and a new 2, it lands at position 1, and 3 and 5 move to 2 and 3. If all eight are
        // in use, the one at the end loses its root motion.
        for (int p = 0; p < kRootSlots; ++p) {
            A::RootMotionTrack* slot = rootOrder_[p];
            if (slot->active && stack_.FindPriority(slot->GetLayer(), slot->GetSlot()) > priority) {
                A::RootMotionTrack* last = rootOrder_[kRootSlots - 1];
                last->active = 0;
                std::move_backward(rootOrder_ + p, rootOrder_ + kRootSlots - 1, rootOrder_ + kRootSlots);
                rootOrder_[p] = last;
                break;
            }
        }
        // Takes the first inactive slot: the one just moved in, or else the one after the last
        // active slot. Equal priorities therefore queue behind each other. When all eight are
        // active and none ranks higher, the layer plays without root motion.
        for (A::RootMotionTrack* slot : rootOrder_) {
            if (slot->active) continue;
            auto* bound = static_cast<A::MotionControlLayer*>(L);
            A::ChannelList channels{};
            if (bound->GetCurveContainer()) channels = bound->GetCurveContainer()->GetChannels(0, 0);
            slot->Attach(L, channels, layer);
            break;
        }
    }
    // Read by Update in the pose-on-start-only mode to know that a layer has just begun.
    flags_ |= kStarted;
}

void MotionController::StopLayer(std::int32_t layer) {
    MotionLayerController* facade = Checked(layer, "StopLayer");
    if (!facade) return;
    A::IMotionLayer* L = facade->GetLayer();
    // Works out how much of each slot shows through the slots above it: the product of (1 -
    // weight) over the active later ones, using the weight of track 0. If slot 1 has weight 0.25
    // and is the only one above, visible[0] is 0.75, while the topmost stays at 1.
    float visible[kRootSlots];
    std::fill(visible, visible + kRootSlots, 1.0f);
    for (int p = 1; p < kRootSlots; ++p) {
        const A::RootMotionTrack* slot = rootOrder_[p];
        if (!slot->active || !slot->GetLayer()) continue;
        const float w = slot->GetLayer()->GetTrackWeight(0);
        for (int q = 0; q < p; ++q) visible[q] *= 1.0f - w;
    }
    const std::vector<A::LayerEntry>& normal = stack_.GetNormal();
    // Searches from the back and removes one entry at most. The loop must end after the removal,
    // since the list it walks has changed.
    for (std::size_t i = normal.size(); i-- > 0;) {
        if (normal[i].layer != L || normal[i].slot != layer) continue;
        stack_.RemoveNormal(std::uint32_t(i));
        for (int p = 0; p < kRootSlots; ++p) {
            A::RootMotionTrack* slot = rootOrder_[p];
            if (!slot->active || !slot->IsForLayer(L)) continue;
            // The slot's remaining movement is mixed into the pending values by its visible share,
            // so the model does not lose the last part of a step. With v = 0.75, pending x of 0
            // and a slot delta of 4, pending x becomes 3.
            slot->CaptureEnd();
            const float v = visible[p];
            const Vector t = slot->DeltaTranslation();
            pendingOffset_ = Vector(pendingOffset_.x * (1 - v) + t.x * v, pendingOffset_.y * (1 - v) + t.y * v,
                                    pendingOffset_.z * (1 - v) + t.z * v, 1.0f);
            pendingRotation_ = Normalized(Quaternion::slerp(pendingRotation_, slot->DeltaRotation(), v));
            slot->active = 0;
            // Closes the gap and sends the freed slot to the end, keeping the active slots
            // together in front as PlayLayer expects.
            std::move(rootOrder_ + p + 1, rootOrder_ + kRootSlots, rootOrder_ + p);
            rootOrder_[kRootSlots - 1] = slot;
            break;
        }
        // Captures the current pose when a normal layer leaves; Update later hands the stack to
        // ApplyCapturedRemainder after evaluating.
        ResetPose();
        break;
    }
    const std::vector<A::LayerEntry>& additive = stack_.GetAdditive();
    // Going backwards means a removal only shifts entries that were already visited.
    for (std::size_t i = additive.size(); i-- > 0;)
        if (additive[i].slot == layer) stack_.RemoveAdditive(std::uint32_t(i));
    L->SetActive(0);
}

void MotionController::ResetPose() {
    if (animation_) animation_->CapturePose();
}

void MotionController::SetTrackFade(std::int32_t layer, std::uint32_t track, std::int32_t curve, float startFrame,
                                    std::int32_t durationFrames, bool fadeOut) {
    MotionLayerController* facade = Checked(layer, "SetTrackFade");
    if (!facade) return;
    A::IMotionLayer* L = facade->GetLayer();
    // Both limits count: the layer's own number of tracks and the size of the fades array that is
    // written below.
    if (track >= L->GetTrackCount() || track >= L->fades.size()) {
        SceneObjectLog(2, "MotionController::SetTrackFade: layer %d has no track %u\n", int(layer), unsigned(track));
        return;
    }
    // Direction and loop count belong to the whole layer, so a fade set on one track also changes
    // them for the fades of its other tracks.
    L->fadeOut = fadeOut ? 1 : 0;
    L->loopCount = 0;
    L->fades[track] = A::FadeRecord{curve, float(durationFrames), startFrame};
}

void MotionController::StartTrackFade(std::int32_t layer, std::uint32_t track, std::int32_t curve,
                                      std::int32_t durationFrames, bool fadeOut) {
    MotionLayerController* facade = Checked(layer, "StartTrackFade");
    if (!facade) return;
    // The fade begins at the frame the layer is on now, so calling this before moving the clock
    // gives a different start.
    SetTrackFade(layer, track, curve, facade->GetFrame(), durationFrames, fadeOut);
}

// Covers every loaded layer, playing or not. Only the fade records change; track weights are not
// written here.
void MotionController::ClearTrackFades() {
    for (LayerEntry& e : layers_)
        if (e.controller)
            for (A::FadeRecord& f : e.controller->GetLayer()->fades) f.kind = 0;
}

bool MotionController::StopAllLayers() {
    // The pose is captured while the layers are still on the stack. Root slots are then cleared,
    // and what they had left to move is not carried over.
    ResetPose();
    ClearRootSlots();
    while (!stack_.GetNormal().empty()) {
        // The layer is switched off before its entry is removed, because the entry is the way to
        // reach it.
        stack_.GetNormal().back().layer->SetActive(0);
        stack_.RemoveNormal(std::uint32_t(stack_.GetNormal().size() - 1));
    }
    return false;
}

// Leaves the table at its size with every entry free, so later loads fill it again from index 0.
void MotionController::RemoveAllLayers() {
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].controller) RemoveLayer(std::int32_t(i));
}

MotionController::IMotionLayerController* MotionController::GetLayerController(std::int32_t layer) {
    return Checked(layer, "GetLayerController");
}

std::int32_t MotionController::GetPlayingCount() { return std::int32_t(stack_.GetNormal().size()); }

std::uint32_t MotionController::GetPlayingLayers(std::int32_t* out, std::uint32_t capacity) {
    return out ? stack_.GetSlots(out, capacity) : 0;
}

// Translates a position in the normal list into a layer index. Positions shift when a layer starts
// or stops, while the layer index does not.
std::int32_t MotionController::GetPlayingLayer(std::int32_t position) {
    const std::vector<A::LayerEntry>& normal = stack_.GetNormal();
    if (position < 0 || std::size_t(position) >= normal.size()) {
        SceneObjectLog(2, "MotionController::GetPlayingLayer: no position %d\n", int(position));
        return -1;
    }
    return normal[std::size_t(position)].slot;
}

// Names need not be unique: the lowest index wins. Removed layers keep their name in the table but
// are skipped.
std::int32_t MotionController::FindLayer(const char* name) {
    if (!name) return -1;
    for (std::size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].controller && layers_[i].name == name) return std::int32_t(i);
    return -1;
}

// Looks at the normal list alone and is true when nothing is playing there.
bool MotionController::AreAllEnded() {
    for (const A::LayerEntry& e : stack_.GetNormal())
        if (!e.layer->HasPassedEnd()) return false;
    return true;
}

void MotionController::SetRootMode(std::int32_t mode) {
    // Slots are only used in mode 0. They are handed out by PlayLayer, so after a return to mode 0
    // a layer already playing has none until it is played again.
    if (rootMode_ == 0 && mode != 0) ClearRootSlots();
    rootMode_ = mode;
}

void MotionController::SetRootScale(float scale) {
    translationScale_ = Vector(scale, scale, scale, 1);
    rotationScale_ = Vector(scale, scale, scale, 1);
}

void MotionController::SetSpeed(float speed) {
    speed_ = speed;
    // Reaches the layers loaded at the time of the call.
    for (LayerEntry& e : layers_)
        if (e.controller) e.controller->SetSpeed(speed);
}

void MotionController::SetLayerFrame(std::int32_t layer, float frame) {
    if (MotionLayerController* facade = Checked(layer, "SetLayerFrame")) facade->SetFrame(frame);
}

// The offset counts from the base row, not from the current one: calling twice with 5 leaves the
// task at row 175.
void MotionController::SetUpdateLevel(std::int32_t offset) { MoveSceneTask(task_, kTaskRow + offset); }

// Replaces any correction still under way. A frame count of zero or less means there is nothing to
// correct.
void MotionController::SetPositionCorrection(const Vector& current, const Vector& target, float frames) {
    positionCorrection_.current = current;
    positionCorrection_.target = target;
    positionCorrection_.framesLeft = frames;
}

void MotionController::SetRotationCorrection(const Quaternion& current, const Quaternion& target, float frames) {
    rotationCorrection_.current = current;
    rotationCorrection_.target = target;
    rotationCorrection_.framesLeft = frames;
}

void MotionController::Update(std::int32_t* frame) {
    const bool run = motionLoaded_ && IsEnabled() && IsActive();
    // With a motion loaded but the controller switched off, nothing below runs, not even the
    // stored root copy. With no motion loaded, only the closing steps run.
    if (motionLoaded_ && !(IsEnabled() && IsActive())) return;
    if (run && frame && *frame > 0 && animation_) {
        // The time scale changes the step, not the run: at 0 the clocks stand still but the pose
        // is still evaluated. At 0.5, a task time of 10000 moves a layer of speed 1 by half a
        // frame.
        const float step = ElapsedFrames(frame) * GetMotionTimeScale();
        for (const std::vector<A::LayerEntry>* list : {&stack_.GetNormal(), &stack_.GetAdditive()}) {
            for (const A::LayerEntry& e : *list) {
                MotionLayerController* facade = layers_[std::size_t(e.slot)].controller;
                if (facade && facade->IsEnabled() && !e.layer->IsKeepActive())
                    facade->SetFrame(facade->GetFrame() + facade->GetCurrentSpeed() * step);
            }
        }
        // Fades and stack resolution come after the clocks and before Evaluate, so the pose is
        // built from this frame's state.
        stack_.UpdateFades();
        stack_.Resolve();
        if (skeleton_ && !stack_.GetNormal().empty()) {
            // In start-only mode the matrices are refreshed on the first run after PlayLayer and
            // then left alone. The layers are still evaluated each time.
            const bool startOnly = flags_ & kPoseOnStartOnly;
            const bool started = flags_ & kStarted;
            if (startOnly && started) flags_ &= ~kStarted;
            animation_->Evaluate(stack_);
            animation_->ApplyCapturedRemainder(stack_);
            if (!(startOnly && !started)) UpdateSkeleton();
        }
        // Cleared after the clocks were handled, so a layer just played is held for one run only.
        for (const std::vector<A::LayerEntry>* list : {&stack_.GetNormal(), &stack_.GetAdditive()})
            for (const A::LayerEntry& e : *list) e.layer->SetKeepActive(0);
    }
    CopyStoredRoot();
    if (animation_) animation_->FinalizeIfPending();
}

void MotionController::UpdateSkeleton() {
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    if (!(flags_ & kKeepDriven)) {
        skeleton_->UpdateAllMatrices();
        return;
    }
    // Joints driven from outside (IK, attachments) keep the matrices their driver wrote.
    for (int i = 0; i < skeleton_->GetJointCount(); ++i)
        if (!(skeleton_->GetPose(i)->flags & SG::kPoseDriven)) skeleton_->UpdateJointMatrix(i);
}

void MotionController::CopyStoredRoot() {
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    // Runs after evaluation so that the stored root replaces whatever the motions wrote to joint
    // 0. The quaternion flag must go with the rotation, since the pose keeps it in a plain vector.
    if (!skeleton_ || skeleton_->GetJointCount() <= 0 || !(skeleton_->GetFlags() & SG::Skeleton::kRootOverride))
        return;
    SG::JointPose& root = *skeleton_->GetPose(0);
    const Quaternion& q = skeleton_->GetRootOverrideRotation();
    root.translation = skeleton_->GetRootOverrideTranslation();
    root.rotation = Vector(q.x, q.y, q.z, q.w);
    root.flags |= SG::kPoseQuaternion;
    root.scale = skeleton_->GetRootOverrideScale();
}

void MotionController::SetRootPinned(bool pinned) {
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    if (!skeleton_ || skeleton_->GetJointCount() <= 0) return;
    // A root held at rest keeps its own translation out of the pose: root motion or the
    // root mode has taken it.
    std::uint32_t& flags = skeleton_->GetPose(0)->flags;
    flags = pinned ? (flags | SG::kPoseHeldAtRest) : (flags & ~std::uint32_t(SG::kPoseHeldAtRest));
}

bool MotionController::IsRootPinned() const {
    namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;
    return skeleton_ && skeleton_->GetJointCount() > 0 && (skeleton_->GetPose(0)->flags & SG::kPoseHeldAtRest);
}

void MotionController::UpdateRootMotion(const std::int32_t* frame) {
    const float elapsed = ElapsedFrames(frame);
    // A null frame pointer gives 0 elapsed and ends here too.
    if (!IsEnabled() || !IsActive() || !(elapsed > 0) || stack_.GetNormal().empty() || !skeleton_) return;
    // The non-zero modes never move the owner: mode 2 pins the root joint, the others release it.
    if (rootMode_ != 0) {
        SetRootPinned(rootMode_ == 2);
        return;
    }
    // Pending movement is kept in this case and is applied once a slot is active again.
    if (std::none_of(rootOrder_, rootOrder_ + kRootSlots, [](const A::RootMotionTrack* s) { return s->active; }))
        return;
    // Uses the raw elapsed frames, without the program-wide time scale that Update applies.
    const float dt = (flags_ & kRootAdvance) ? elapsed : 0.0f;
    const std::uint8_t force = (flags_ & kRootForce) ? 1 : 0;
    A::RootMotionSet set{rootOrder_, kRootSlots};
    set.Update(translationScale_, rotationScale_, dt, force);
    Vector t, s;
    Quaternion r;
    set.Blend(t, r, s);
    // With no time and no force, the blended movement is dropped, but the scale and the pending
    // remainder still go through.
    if (dt == 0.0f && !force) {
        t = Vector(0, 0, 0, 1);
        r = Quaternion();
    }
    t = Vector(t.x + pendingOffset_.x, t.y + pendingOffset_.y, t.z + pendingOffset_.z, 1.0f);
    r = r.multiply(pendingRotation_);
    // Pending values and the force flag are used once; keeping them would move the model again on
    // each step.
    pendingOffset_ = Vector(0, 0, 0, 1);
    pendingRotation_ = Quaternion();
    set.ResetAll();
    flags_ &= ~kRootForce;
    // The movement now goes to the owner, so the root joint must not apply the same translation as
    // well.
    SetRootPinned(true);
    ApplyRoot(t, r, s, dt);
}

void MotionController::ApplyRoot(const Vector& translation, const Quaternion& rotation, const Vector& scale,
                                 float dt) {
    if (!owner_) return;
    Vector positionStep(0, 0, 0, 0);
    if (positionCorrection_.framesLeft > 0) {
        Correction& c = positionCorrection_;
        // Dividing by the frames left keeps the rate even. From 0 to 5 over 10 frames with dt 2, k
        // is 0.2 and the value 1; then 8 are left, k is 0.25 and the value 2. At k of 1 or more it
        // lands exactly on the target.
        const float k = dt / c.framesLeft;
        Vector next = c.target;
        if (k < 1) {
            next = Vector(c.current.x + (c.target.x - c.current.x) * k, c.current.y + (c.target.y - c.current.y) * k,
                          c.current.z + (c.target.z - c.current.z) * k, 1.0f);
            c.framesLeft -= dt;
        } else {
            c.framesLeft = 0;
        }
        positionStep = Vector(next.x - c.current.x, next.y - c.current.y, next.z - c.current.z, 0.0f);
        c.current = next;
    }
    Quaternion rotationStep;
    if (rotationCorrection_.framesLeft > 0) {
        RotationCorrection& c = rotationCorrection_;
        const float k = dt / c.framesLeft;
        Quaternion next = c.target;
        if (k < 1) {
            next = Quaternion::slerp(c.current, c.target, k);
            c.framesLeft -= dt;
        } else {
            c.framesLeft = 0;
        }
        // The turn from current to next, relative to current, so that it can be multiplied onto
        // the model's own rotation.
        rotationStep = Normalized(c.current.conjugate().multiply(next));
        c.current = next;
    }
    const bool matrixMode = owner_->GetStateFlags() & ModelObject::kMatrixMode;
    Actor* actor = owner_->GetActor();
    Matrix44 frame;
    Vector origin = owner_->GetPosition();
    if (matrixMode) {
        if (actor && actor->IsTransformLocked()) return;
        // The parent's frame when attached, else the actor's own.
        ::Varn::Kiva::Engine::Common::ISceneObject::IActor* parent = actor ? actor->GetAttachParent() : nullptr;
        if (parent) parent->GetModelMatrix(frame);
        else frame = owner_->GetMatrix();
        origin = Vector(frame[3].x, frame[3].y, frame[3].z, 1.0f);
        frame[3] = Vector(0, 0, 0, 1);
        // Only the rotation of the frame counts.
        for (int i = 0; i < 3; ++i) {
            Vector row = frame[i];
            row.w = 0.0f;
            // Unit rows take the scale out of the frame; otherwise the quaternion made from it
            // would be wrong.
            row.normalize3(row);
            frame[i] = row;
        }
    } else {
        EulerRotation(frame, owner_->GetRotation());
    }
    Quaternion q = Quaternion::fromMatrix(frame);
    if (matrixMode) q = q.multiply(rotationStep);
    // The new facing includes this step's rotation, while the translation below is turned by q,
    // the facing before it.
    const Quaternion turned = Normalized(q.multiply(rotation));
    Matrix44 qm;
    qm.makeRotationQuaternion(q);
    const Vector moved = Rotate(translation, qm);
    // Root movement grows with the model: a move of 2 at uniform scale 1.5 becomes 3.
    const float u = owner_->GetUniformScale();
    Vector position(origin.x + moved.x * u, origin.y + moved.y * u, origin.z + moved.z * u, 1.0f);
    if (matrixMode)
        position = Vector(position.x + positionStep.x, position.y + positionStep.y, position.z + positionStep.z, 1.0f);
    Matrix44 rm;
    rm.makeRotationQuaternion(turned);
    Vector euler;
    rm.toEuler(euler);
    if (actor) {
        actor->SetPosition(position);
        actor->SetRotation(euler);
        actor->SetScale(scale);
    } else {
        owner_->SetPosition(position);
        owner_->SetRotation(euler);
        owner_->SetScale(scale);
    }
    if (!matrixMode) return;
    // The node's matrix from the new values: rotation, then scale per axis, then translation.
    Matrix44 world = rm;
    // Each row is multiplied by its own factor, so a scale of (2, 1, 1) doubles row 0 alone.
    for (int i = 0; i < 3; ++i) world[i] = Vector(rm[i].x * scale[i], rm[i].y * scale[i], rm[i].z * scale[i], 0);
    world[3] = position;
    owner_->SetMatrix(world);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
