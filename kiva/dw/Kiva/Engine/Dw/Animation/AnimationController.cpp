/*
 * Sets up and tears down the animation module and drives the motion layers of one skeleton.
 * BindMotion turns a resource's curve container into tracks on a layer, and each layer works on
 * the one pose the controller owns. Evaluate runs a stack's layers against that pose, either
 * blended or direct, and leaves the chosen mode and a pending finalize behind.
 * ApplyCapturedRemainder and FinalizeIfPending read that state, so Evaluate has to run before
 * them.
 */
#include <Kiva/Engine/Dw/Animation/AnimationController.h>
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/MotionLayerStack.h>
#include <Kiva/Engine/Memory/Space.h>

#include <algorithm>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {
AnimationManager* gManager = nullptr;
}  // namespace

// ---- module ----

void AnimationModuleStartup() {
    // Shutdown takes these steps back in reverse, so the fade curves are destroyed before the
    // curve heaps are released.
    CreateCurveHeaps();
    FadeCurveTable::Build();
    CreateMotionBuildLock();
    auto* factory = new (Mem::GetGlobalSpace(), kAnimationTag) AnimationResourceNodeFactory();
    if (factory) {
        // Without a factory set nothing would hold the factory, so it is deleted here instead.
        if (SceneGraph::Resource::ResourceFactorySet* set = SceneGraph::Resource::GetResourceFactorySet())
            set->RegisterFactory(kTypeMotion, factory);
        else
            delete factory;
    }
}

void AnimationModuleShutdown() {
    // Registering null under the same type takes the factory out of use before the build lock its
    // nodes rely on is deleted.
    if (SceneGraph::Resource::ResourceFactorySet* set = SceneGraph::Resource::GetResourceFactorySet())
        set->RegisterFactory(kTypeMotion, nullptr);
    DeleteMotionBuildLocks();
    FadeCurveTable::Destroy();
    ReleaseCurveHeaps();
}

AnimationManager::AnimationManager() : initialised(1) {
    // The manager constructed last is the one GetAnimationManager returns; before the first one it
    // returns null.
    gManager = this;
    KeyBlockHeap(0).Create();  // the smallest key blocks, one-key curves among them
}

AnimationManager* CreateAnimationManager() { return new (Mem::GetGlobalSpace(), kAnimationTag) AnimationManager(); }

AnimationManager* GetAnimationManager() { return gManager; }

// ---- controller ----

AnimationController::AnimationController(const std::vector<Joint*>& joints, std::uint16_t ownerValue) {
    layers_.reserve(4);
    std::uint32_t maxId = 0;
    for (const Joint* j : joints)
        if (j) maxId = std::max(maxId, j->GetJointId());
    // Joint ids 0 to 40 give 42, and a list that is empty or all null gives 2. BindMotion compares
    // this with a motion's header track count.
    signature_ = maxId + 2;
    pose_.Build(joints, ownerValue);
}

AnimationController::~AnimationController() {
    // The layers hold a pointer to pose_, which is still alive here because members are destroyed
    // after this body.
    for (MotionControlLayer* layer : layers_) delete layer;
    layers_.clear();
}

MotionControlLayer* AnimationController::AddLayer() {
    auto* layer = new (Mem::GetGlobalSpace(), kAnimationTag) MotionControlLayer(&pose_);
    if (layer) layers_.push_back(layer);
    return layer;
}

void AnimationController::RemoveLayer(MotionControlLayer* layer) {
    // A null or unknown pointer is not found and is ignored, so nothing but a layer from AddLayer
    // gets deleted.
    auto it = std::find(layers_.begin(), layers_.end(), layer);
    if (it == layers_.end()) return;
    delete *it;
    layers_.erase(it);
}

void AnimationController::BindMotion(MotionControlLayer* layer, AnimationResourceNode* resource) {
    if (!resource || std::find(layers_.begin(), layers_.end(), layer) == layers_.end()) return;
    // A layer that already has a resource keeps it, and the new motion is dropped.
    if (layer->GetResource()) return;
    layer->SetResource(resource);
    const std::uint16_t headerTracks = resource->GetHeaderTrackCount();
    // A header count of 0 fits any skeleton; another count must equal the signature. With
    // signature 42, counts 0 and 42 bind normally, while 40 gives every track an empty component.
    const bool empty = headerTracks != 0 && headerTracks != signature_;
    MotionCurveContainer* container = resource->GetContainer();
    std::uint8_t owns = 0;
    // The node's own container is shared when it has one. Otherwise one is built for this layer,
    // and owns tells the layer so.
    if (!container) {
        container = resource->BuildCurveContainer();
        owns = container ? 1 : 0;
    }
    layer->SetCurveContainer(container, owns);
    if (!container) return;
    if (const unsigned char* stream = container->GetPackedStream())
        layer->CreatePackedStreamWorkspace(pose_, *container, stream);
    const std::uint16_t tracks = container->GetTrackCount();
    for (std::uint32_t r = 0; r < tracks; ++r) {
        MotionComponent* track = empty ? MotionComponent::CreateEmptyComponent(*container, pose_, r)
                                       : MotionComponent::CreateBoundComponent(*container, pose_, r);
        layer->SetClock(MotionClock::Running(0.0f, container->GetEndFrame()));
        layer->AddTrack(track, container->IsAdditive() ? 1 : 0);
    }
    layer->fades.resize(layer->GetTrackCount());
    pose_.ApplyTrackFlags(layer->GetTrackCount());
}

void AnimationController::Evaluate(MotionLayerStack& stack) {
    const std::uint32_t count = stack.Count();
    if (count == 0) return;
    blendMode_ = 0;
    // Two or more layers always blend. A single layer may write directly if it covers every track
    // at practically full weight.
    if (count >= 2) {
        blendMode_ = 1;
    } else if (IMotionLayer* const* only = stack.GetLayerAt(0); only && *only) {
        // Every track counts, the last one too: a last track below full weight left to the
        // direct path would be written at full weight.
        const std::uint32_t tracks = std::uint32_t(stack.GetCoverage().size());
        for (std::uint32_t t = 0; t < tracks; ++t) {
            // A weight of 0.995 passes as full, while 0.98 or one disabled track switches the
            // whole stack to blending. The coverage may have more entries than the layer has
            // tracks, so IsTrackEnabled is asked only within the layer's range.
            if (double((*only)->GetTrackWeight(t)) < double(0.99f) ||
                (t < (*only)->GetTrackCount() && !(*only)->IsTrackEnabled(t))) {
                blendMode_ = 1;
                break;
            }
        }
    }
    if (blendMode_) {
        // This runs once before the loop and not per layer, so that marks left by one layer are
        // still there for the next.
        ResetWriterFlags();
        for (std::uint32_t i = 0; i < count; ++i) {
            auto* layer = static_cast<MotionControlLayer*>(*stack.GetLayerAt(i));
            if (!layer) continue;
            layer->ApplyBlended();
            // A blended layer is finalized before the next one runs; the direct path below only
            // notes the need and leaves it to FinalizeIfPending.
            if (layer->NeedsFinalize()) pose_.Finalize();
        }
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        auto* layer = static_cast<MotionControlLayer*>(*stack.GetLayerAt(i));
        if (!layer) continue;
        layer->ApplyDirect();
        if (layer->NeedsFinalize()) finalizePending_ = 1;
    }
}

void AnimationController::ApplyCapturedRemainder(MotionLayerStack& stack) {
    const std::vector<float>& coverage = stack.GetCoverage();
    // The direct path needs no remainder, since it is taken only when the weights are practically
    // full.
    if (!blendMode_ || coverage.empty()) return;
    if (std::all_of(coverage.begin(), coverage.end(), [](float c) { return c >= 1.0f; })) return;
    AnimJointRecord* records = pose_.GetRecords();
    for (std::uint16_t k = 0; k < pose_.GetJointCount(); ++k) {
        if (!records[k].joint) continue;
        // The modulo keeps the index in range: with 40 entries, joint id 41 reads entry 1.
        const float c = coverage[records[k].joint->GetJointId() % coverage.size()];
        // A coverage of 0.7 moves the joint 0.3 of the way toward the captured pose.
        if (c < 1.0f) pose_.BlendTowardCaptured(records[k], 1.0f - c);
    }
}

void AnimationController::FinalizeIfPending() {
    if (!finalizePending_) return;
    pose_.Finalize();
    finalizePending_ = 0;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
