/*
 * Plays one motion on a skeleton: a clock turns time steps into a frame inside the motion's range,
 * and the layer hands that frame to its tracks with their weights. A caller moves the clock with
 * Advance, Rewind or SetTime and then calls ApplyBlended or ApplyDirect, which only read it.
 * Layers that share a pose cooperate through its per-track writer flags. The layer owns its tracks
 * and its packed joint map and holds a reference on its resource. The fade curves are shared by
 * all layers and built on first use.
 */
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionControlLayer.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/PackedJointStream.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Alt = ::Varn::Kiva::Engine::Memory::Alternative;

// ---- clock ----

MotionClock MotionClock::Running(float start, float end) {
    MotionClock c;
    c.start = start;
    c.end = end;
    c.current = start;
    c.length = float(double(end) - double(start));
    c.loop = 1;
    c.passedEnd = 0;
    return c;
}

// With sourceRate 30 and playRate 60, a value of 2 in unit 0 gives 1 frame, and 0.5 in unit 1
// gives 30. Any other unit gives 0, so Advance then leaves the frame where it was.
float MotionClock::Convert(const TimeValue& t) const {
    switch (t.unit) {
    case 0: return t.value * sourceRate / playRate;
    case 1: return t.value * playRate;
    default: return 0.0f;
    }
}

// Brings current back into the range and sets passedEnd when the end was reached. Looping over 10
// to 40, a current of 45 becomes 15 with passedEnd set, and 5 becomes 35 without it. A looping
// clock never rests on end, as 40 itself becomes 10, while a non-looping one stops at 40 and
// reports passedEnd on each later call. NaN is treated as the start.
void MotionClock::Wrap() {
    passedEnd = 0;
    const double s = start, e = end, len = length;
    double c = current;
    if (std::isnan(c)) c = s;
    if (s > c) {
        if (!loop) {
            c = s;
        } else if (!(len > 0) || std::isinf(c)) {
            c = s;  // nothing to wrap over: hold at the start
        } else {
            // The remainder gives what adding one length at a time would, in one step.
            double r = std::fmod(c - s, len);
            if (r < 0) r += len;
            c = s + r;
            // A double just below end can round up to end when narrowed to float, which would
            // leave a looping clock outside its half-open range.
            if (float(c) >= end) c = s;
        }
    } else if (c >= e) {
        passedEnd = 1;
        if (!loop) {
            c = e;
        } else if (!(len > 0) || std::isinf(c)) {
            c = s;
            // A looping range without length would otherwise report a passed end on every call.
            if (!(len > 0)) passedEnd = 0;
        } else {
            c = s + std::fmod(c - s, len);
            if (float(c) >= end) c = s;
        }
    }
    current = float(c);
}

// ---- fade curves ----

namespace {

struct FadeKey {
    std::uint16_t frame;
    float value;
};
// Shorter rows are zero-filled up to seven keys, so count, not the array size, must bound a loop
// over them.
struct FadeShape {
    std::uint16_t count;
    FadeKey keys[7];
};
const FadeShape kFadeShapes[9] = {
    {7, {{0, 0}, {17, 0.023223f}, {37, 0.163078f}, {54, 0.639895f}, {67, 0.894899f}, {83, 0.985367f}, {99, 1}}},
    {5, {{0, 0}, {29, 0.129212f}, {48, 0.470016f}, {72, 0.891222f}, {99, 1}}},
    {4, {{0, 0}, {23, 0.135605f}, {61, 0.679258f}, {99, 1}}},
    {6, {{0, 0}, {24, 0.565628f}, {47, 0.882677f}, {71, 0.970366f}, {85, 0.991874f}, {99, 1}}},
    {3, {{0, 0}, {55, 0.841307f}, {99, 1}}},
    {4, {{0, 0}, {33, 0.476927f}, {70, 0.877125f}, {99, 1}}},
    {6, {{0, 0}, {40, 0.037058f}, {55, 0.104002f}, {65, 0.184146f}, {78, 0.388984f}, {99, 1}}},
    {3, {{0, 0}, {45, 0.168782f}, {99, 1}}},
    {3, {{0, 0}, {45, 0.227661f}, {99, 1}}},
};

std::vector<ICurve*>*& FadeCurves() {
    static std::vector<ICurve*>* curves = nullptr;
    return curves;
}

// A two-key linear record (code byte first): frame 0 value 0, frame 100 value 1.
ICurve* MakeLinearFade() {
    // After the four leading bytes come two 8-byte keys, each with a float value at 0 and a 16-bit
    // frame at 4. The first key stays all zero, so only the second is filled in.
    unsigned char record[4 + 16] = {4, 0, 2, 0};
    const float one = 1.0f;
    const std::int16_t hundred = 100;
    std::memcpy(record + 4 + 8 + 0, &one, 4);
    std::memcpy(record + 4 + 8 + 4, &hundred, 2);
    const unsigned char* cursor = record;
    return CreateCurve("fade", cursor, record);
}

}  // namespace

// Curve 0 is the linear one and curve n comes from kFadeShapes[n - 1]. That makes ten entries, and
// kCurveCount must not exceed them, because GetCurve checks its index against that constant and
// not against the vector.
void FadeCurveTable::Build() {
    if (FadeCurves()) return;
    auto* curves = new std::vector<ICurve*>();
    curves->reserve(kCurveCount);
    curves->push_back(MakeLinearFade());
    for (const FadeShape& shape : kFadeShapes) {
        auto* curve = new FixedCurve16("fade", shape.count, false);
        if (curve) {
            for (std::uint16_t i = 0; i < shape.count; ++i) {
                curve->SetTime(i, shape.keys[i].frame);
                curve->SetValue(i, shape.keys[i].value);
            }
            // The slopes depend on the keys, so they are computed after the last one is set.
            curve->ComputeSlopes();
        }
        // A null is stored as well, so that the later curves keep their numbers.
        curves->push_back(curve);
    }
    FadeCurves() = curves;
}

// Pointers obtained from GetCurve dangle after this. Clearing the table pointer lets the next
// GetCurve build a new table.
void FadeCurveTable::Destroy() {
    std::vector<ICurve*>* curves = FadeCurves();
    if (!curves) return;
    for (ICurve* curve : *curves) delete curve;
    delete curves;
    FadeCurves() = nullptr;
}

bool FadeCurveTable::IsBuilt() { return FadeCurves() != nullptr; }

ICurve* FadeCurveTable::GetCurve(std::int32_t n) {
    Build();
    return n >= 0 && n < kCurveCount ? (*FadeCurves())[std::size_t(n)] : nullptr;
}

// p runs from 0 to 1. Fading out reads the same curve backwards: p 0.25 samples frame 75 instead
// of 25. Results of zero or less are raised to a tiny positive value, since the Apply calls skip a
// track whose weight is exactly 0. An unknown curve number gives the finished state of the fade.
float FadeCurveTable::Evaluate(std::int32_t n, float p, bool fadeOut) {
    constexpr float kFloor = 0.000001f;
    ICurve* curve = GetCurve(n);
    if (!curve) return fadeOut ? kFloor : 1.0f;
    const double t = fadeOut ? 100.0 - 100.0 * double(p) : 100.0 * double(p);
    const float v = curve->Evaluate(float(t));
    return v <= 0.0f ? kFloor : v;
}

// ---- layer ----

MotionControlLayer::MotionControlLayer(SkeletonPose* pose) : pose_(pose) {
    tracks_.reserve(16);
    weights_.reserve(16);
    blendFactors_.reserve(16);
    externalFactors_.reserve(16);
}

// The order matters: tracks point into the container's curves, so they go first. The listener is
// removed before the container is released, so that no move notice reaches a container already
// given back. The resource goes last, because both the handle and the container release are
// reached through it.
MotionControlLayer::~MotionControlLayer() {
    for (MotionComponent* track : tracks_) delete track;
    tracks_.clear();
    FreePackedJointMap(workspace_);
    workspace_ = nullptr;
    Alt::IHandle* handle = resource_ ? resource_->GetHandle() : nullptr;
    if (registration_ && handle) handle->RemoveListener(registration_);
    registration_ = nullptr;
    if (ownsContainer_ && resource_) resource_->ReleaseCurveContainer(container_);
    container_ = nullptr;
    if (resource_) resource_->Release();
    resource_ = nullptr;
}

void MotionControlLayer::Advance(const TimeValue& t) {
    clock_.current += clock_.Convert(t);
    clock_.Wrap();
}

void MotionControlLayer::Rewind(const TimeValue& t) { Advance(TimeValue{t.unit, -t.value}); }

void MotionControlLayer::SetTime(const TimeValue& t) {
    clock_.current = clock_.Convert(t);
    clock_.Wrap();
}

namespace {
// NaN fails both comparisons and passes through. The weight tests in the Apply calls are then
// false, so such a track is skipped wherever weights are used.
float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

std::uint32_t MotionControlLayer::SetTrackWeight(std::uint32_t index, float weight) {
    if (index < weights_.size()) weights_[index] = Clamp01(weight);
    return index;
}

void MotionControlLayer::SetAllTrackWeights(float weight) {
    for (std::uint32_t i = 0; i < GetTrackCount(); ++i) SetTrackWeight(i, weight);
}

std::uint32_t MotionControlLayer::SetTrackBlendFactor(std::uint32_t index, float factor) {
    if (index < blendFactors_.size()) blendFactors_[index] = Clamp01(factor);
    return index;
}

std::uint32_t MotionControlLayer::SetTrackExternalFactor(std::uint32_t index, float factor) {
    if (index < externalFactors_.size()) externalFactors_[index] = Clamp01(factor);
    return index;
}

// The three factors multiply, so 0.5, 0.8 and 1 give 0.4, and a single 0 silences the track.
float MotionControlLayer::GetTrackWeight(std::uint32_t index) const {
    if (index >= tracks_.size()) return 1.0f;
    return blendFactors_[index] * weights_[index] * externalFactors_[index];
}

std::uint32_t MotionControlLayer::CountLoop() {
    clock_.passedEnd = 1;
    ++loopCount;
    return 1;
}

void MotionControlLayer::SetTrackEnabled(std::uint32_t index, std::uint8_t enabled) {
    if (index < tracks_.size()) tracks_[index]->enabled = enabled;
}

bool MotionControlLayer::IsTrackEnabled(std::uint32_t index) const {
    return index < tracks_.size() && tracks_[index]->enabled != 0;
}

// Overrides earlier SetTrackEnabled calls in both directions: a track with something to play is
// switched on, an empty one off.
void MotionControlLayer::ResetTracks() {
    for (MotionComponent* track : tracks_) track->enabled = track->HasAnyBinding() ? 1 : 0;
}

bool MotionControlLayer::HeaderQuery(int which) const {
    // The resource is always an animation node here: only BindMotion sets it.
    if (!resource_ || !SceneGraph::DownCast<AnimationResourceNode>(resource_) || !container_)
        return which == 0;
    switch (which) {
    case 0: return container_->QueryHeaderBit5Clear();
    case 1: return container_->QueryHeaderBits16or17();
    default: return container_->QueryHeaderBit17();
    }
}

// The letters do not follow the query numbers: C asks 0, A asks 1 and B asks 2. Without a resource
// or container C is true and the other two are false.
bool MotionControlLayer::MotionAttributeC() const { return HeaderQuery(0); }
bool MotionControlLayer::MotionAttributeA() const { return HeaderQuery(1); }
bool MotionControlLayer::MotionAttributeB() const { return HeaderQuery(2); }

// The listener hangs on the resource's handle, so SetResource has to come first. A container that
// is not owned gets no listener from this call and is not released by the destructor.
void MotionControlLayer::SetCurveContainer(MotionCurveContainer* container, std::uint8_t owns) {
    container_ = container;
    ownsContainer_ = owns;
    Alt::IHandle* handle = resource_ ? resource_->GetHandle() : nullptr;
    if (owns && handle && !registration_) registration_ = handle->AddListener(this, 0);
}

// The curves refer to the motion data, so they are rebound when it moves. The tracks need no
// update, as they reach the curves and the packed stream through the container.
void MotionControlLayer::OnHandleMoved(Alt::IHandle*, std::uint32_t, std::int32_t) {
    if (container_ && resource_) resource_->RebindCurves(container_);
}

void MotionControlLayer::SetResource(AnimationResourceNode* resource) {
    resource_ = resource;
    if (resource_) resource_->AddRef();
}

// Takes ownership of the track. The four vectors grow together because GetTrackWeight checks its
// index against tracks_ alone. Additive is a flag of the whole layer, so one additive track makes
// all of its tracks play additively.
void MotionControlLayer::AddTrack(MotionComponent* track, std::uint8_t additive) {
    if (!track) return;
    if (track->DefersScale()) flags_ |= kNeedsFinalize;
    tracks_.push_back(track);
    weights_.push_back(1.0f);
    blendFactors_.push_back(1.0f);
    externalFactors_.push_back(1.0f);
    if (additive) flags_ |= kAdditive;
}

void MotionControlLayer::CreatePackedStreamWorkspace(SkeletonPose& pose, const IMotionCurveContainer& container,
                                                     const unsigned char* stream) {
    // The map covers every group of the stream and serves all tracks, so it is built once and
    // later calls do nothing.
    if (!stream || workspace_) return;
    workspace_ = BuildPackedJointMap(stream, pose, container);
}

// A count of 1 means that this layer holds the last reference. Playback continues after the
// message.
void MotionControlLayer::WarnIfReleased() const {
    if (resource_ && resource_->GetRefCount() == 1)
        SceneGraph::Log(2, "破棄されたモーションを再生しようとしてませんか？？？\n");
}

void MotionControlLayer::ApplyBlended() {
    if (tracks_.empty()) return;
    WarnIfReleased();
    const float time = clock_.current;
    const bool additive = flags_ & kAdditive;
    std::uint8_t* first = pose_ ? pose_->GetWriterFlags() : nullptr;
    const std::uint32_t firstCount = pose_ && first ? pose_->GetWriterFlagCount() : 0;
    for (std::uint32_t i = 0; i < tracks_.size(); ++i) {
        float w = GetTrackWeight(i);
        MotionComponent* track = tracks_[i];
        if (track->enabled && w > 0.0f) {
            if (additive) {
                track->ApplyAdditive(time, w, workspace_);
            } else {
                // A set flag makes this write replace the pose at full weight, and clearing it
                // lets later layers blend over the result. With layers at 0.4 and 0.3 on a flagged
                // track, the first is applied at 1 and the second at 0.3. Additive layers neither
                // read nor clear the flags.
                if (i < firstCount && first[i]) w = 1.0f;
                track->ApplyBlend(time, w, workspace_);
                if (i < firstCount) first[i] = 0;
            }
        }
        // The blend factor lasts for one call and must be set again before the next. It is reset
        // for skipped tracks too.
        blendFactors_[i] = 1.0f;
    }
}

// Outside additive mode the weights and the writer flags are ignored, and each enabled track
// replaces the pose.
void MotionControlLayer::ApplyDirect() {
    if (tracks_.empty()) return;
    WarnIfReleased();
    const float time = clock_.current;
    if (flags_ & kAdditive) {
        for (std::uint32_t i = 0; i < tracks_.size(); ++i) {
            const float w = GetTrackWeight(i);
            if (tracks_[i]->enabled && w > 0.0f) tracks_[i]->ApplyAdditive(time, w, workspace_);
        }
        return;
    }
    for (MotionComponent* track : tracks_)
        if (track->enabled) track->ApplyFull(time, workspace_);
}

ICurve* MotionControlLayer::FindCurve(const char* jointName, const char* curveName) const {
    for (MotionComponent* track : tracks_)
        if (ICurve* curve = track->FindCurve(jointName, curveName)) return curve;
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
