/*
 * Applies one track's curves to the joints of a skeleton. Bind resolves each target to a joint
 * record and keeps pointers to the container's curve arrays, so the container must outlive the
 * component. An Apply call then writes in a fixed order: the packed joint stream first and the
 * individual curves after it, with the custom attributes ahead of both in the replacing and
 * blending modes. The three evaluators read their curves through Walk and hand scale to
 * SetJointScale, which either changes the pose's scale or stores the new one beside it.
 */
#include <Kiva/Engine/Dw/Animation/Curve.h>
#include <Kiva/Engine/Dw/Animation/MotionComponent.h>
#include <Kiva/Engine/Dw/Animation/MotionCurveContainer.h>
#include <Kiva/Engine/Dw/Animation/PackedJointStream.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// The position here is the number ChannelIndex returns. It is not the mask's bit number: "rx" is 3
// here but bit 13 in a mask.
const char* const kChannelNames[] = {"tx", "ty", "tz", "rx", "ry", "rz", "sx", "sy", "sz", "qx", "qy", "qz", "qw", "qrot"};

// The evaluators' walk: translation, Euler, scale, then the whole quaternion or its parts.
constexpr std::uint16_t kTranslationBits[3] = {kChanTx, kChanTy, kChanTz};
constexpr std::uint16_t kEulerBits[3] = {kChanRx, kChanRy, kChanRz};
constexpr std::uint16_t kScaleBits[3] = {kChanSx, kChanSy, kChanSz};
constexpr std::uint16_t kQuatBits[4] = {kChanQx, kChanQy, kChanQz, kChanQw};

Math::Quaternion ToQuat(const Math::Vector& v) { return Math::Quaternion(v.x, v.y, v.z, v.w); }
Math::Vector ToVector(const Math::Quaternion& q) { return Math::Vector(q.x, q.y, q.z, q.w); }

// Walk uses these angles without the kDegrees factor it applies to curve values, so they are taken
// to be radians already.
Math::Vector RestEuler(const JointPose& pose) {
    Math::Matrix44 m;
    m.makeRotationQuaternion(ToQuat(pose.restRotation));
    Math::Vector angles;
    m.toEuler(angles);
    return angles;
}

// What one Walk reads for a joint. A component without a mask bit keeps whatever the caller
// preset, and a has flag is set once its group has a bit in the mask, even if the curve behind it
// is null.
struct Channels {
    Math::Vector t, e, s;
    Math::Quaternion q;
    bool hasT = false, hasE = false, hasS = false, hasQ = false, hasQw = false;
};

// Walks the binding's mask. With rest set, rest-pose curves give the joint's rest values;
// otherwise every curve is evaluated.
void Walk(const ChannelBinding& b, const JointPose& pose, float time, bool rest, Channels& c) {
    // The n-th set bit, in walking order, owns curves[n]: mask 0x2003 (tx, ty, rx) uses curves 0,
    // 1 and 2. The blocks below must therefore keep the record order, and each set bit must take
    // exactly one entry, even a null one, or the later channels would read the wrong curve.
    // Custom-named curves come after these and are not reached.
    std::uint16_t next = 0;
    auto take = [&]() -> ICurve* { return next < b.count ? b.curves[next++] : nullptr; };
    auto value = [&](ICurve* curve, float restValue) {
        if (!curve) return 0.0f;
        if (rest && curve->GetKind() == kRestPoseCurve) return restValue;
        return curve->Evaluate(time);
    };
    for (int i = 0; i < 3; ++i)
        if (b.mask & kTranslationBits[i]) {
            c.t[i] = value(take(), pose.restTranslation[i]);
            c.hasT = true;
        }
    // RestEuler goes through a matrix, so it runs only when an Euler bit is set and rest values
    // are wanted.
    const bool anyEuler = b.mask & (kChanRx | kChanRy | kChanRz);
    const Math::Vector restEuler = rest && anyEuler ? RestEuler(pose) : Math::Vector();
    for (int i = 0; i < 3; ++i)
        if (b.mask & kEulerBits[i]) {
            ICurve* curve = take();
            // Curve values are in degrees and are converted here (90 becomes about 1.571), while
            // the rest angle is used as it is.
            c.e[i] = curve && rest && curve->GetKind() == kRestPoseCurve ? restEuler[i]
                                                                         : value(curve, 0.0f) * kDegrees;
            c.hasE = true;
        }
    for (int i = 0; i < 3; ++i)
        if (b.mask & kScaleBits[i]) {
            c.s[i] = value(take(), pose.restScale[i]);
            c.hasS = true;
        }
    // One qrot curve gives the whole quaternion, so the component bits are ignored when its bit is
    // set. A null curve leaves the caller's preset in c.q but still counts as a rotation.
    if (b.mask & kChanQrot) {
        ICurve* curve = take();
        if (curve && rest && curve->GetKind() == kRestPoseCurve) {
            c.q = ToQuat(pose.restRotation);
        } else if (curve) {
            curve->EvaluateRotation(c.q, time);
        }
        c.hasQ = true;
    } else {
        for (int i = 0; i < 4; ++i)
            if (b.mask & kQuatBits[i]) {
                (&c.q.x)[i] = value(take(), pose.restRotation[i]);
                c.hasQ = true;
                if (i == 3) c.hasQw = true;
            }
    }
}

}  // namespace

// The match is exact and case-sensitive. Bind takes -1 as the sign of a custom channel.
int ChannelIndex(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < 14; ++i)
        if (std::strcmp(name, kChannelNames[i]) == 0) return i;
    return -1;
}

void SetJointScale(AnimJointRecord& record, const Math::Vector& v, float w, bool additive, bool deferred) {
    if (!record.IsJoint()) return;
    JointPose& pose = record.Pose();
    // The pose's own scale stays untouched here. The weight travels in the w component, so v.w is
    // dropped, and another deferred call replaces the stored scale instead of combining with it.
    if (deferred) {
        pose.secondaryScale = Math::Vector(v.x, v.y, v.z, w);
        pose.flags |= SceneGraph::kPoseDeferredScaleA | (additive ? SceneGraph::kPoseDeferredScaleB : 0u);
    } else if (additive) {
        // Each component is multiplied by 1 + w * v, so a delta of 0 changes nothing: v 0.5 at w
        // 0.5 turns a scale of 2 into 2.5.
        const Math::Vector& s = pose.scale;
        pose.scale = Math::Vector((w * v.x + 1) * s.x, (w * v.y + 1) * s.y, (w * v.z + 1) * s.z, (w * v.w + 1) * s.w);
    } else {
        Math::Vector out;
        out.lerp(pose.scale, v, w);
        pose.scale = out;
    }
}

void MotionComponent::SetJointScale(AnimJointRecord& record, const Math::Vector& v, float w, bool additive) const {
    Animation::SetJointScale(record, v, w, additive, deferredScale_ != 0);
}

// The result has neither curves nor a packed stream, so HasAnyBinding is false for it and the
// Apply calls write nothing.
MotionComponent* MotionComponent::CreateEmptyComponent(const IMotionCurveContainer& container, SkeletonPose& pose,
                                                       std::uint32_t track) {
    (void)container;
    MotionComponent* c = new (Mem::GetGlobalSpace(), kAnimationTag) MotionComponent();
    if (!c) return nullptr;
    c->track_ = track;
    if (pose.GetJointCount()) c->records_ = pose.GetRecords();
    return c;
}

MotionComponent* MotionComponent::CreateBoundComponent(const IMotionCurveContainer& container, SkeletonPose& pose,
                                                       std::uint32_t track) {
    MotionComponent* c = new (Mem::GetGlobalSpace(), kAnimationTag) MotionComponent();
    if (!c) return nullptr;
    c->track_ = track;
    c->packedStream_ = &container.GetPackedStream();
    c->deferredScale_ = container.HasDeferredScale() ? 1 : 0;
    // records_ stays null for a pose without joints, and PackedStream returns early on that.
    if (pose.GetJointCount()) c->records_ = pose.GetRecords();
    c->Bind(container, pose, track);
    return c;
}

// A joint is found by the target's name when its id is kNoTarget, by id when header bit 4 is set,
// and otherwise by the sub name together with the id. A target whose joint is not found is skipped
// silently, so a motion can be bound to a skeleton that lacks some of its joints.
void MotionComponent::Bind(const IMotionCurveContainer& container, SkeletonPose& pose, std::uint32_t t) {
    pose.ResetLookup();
    const bool byHash = container.QueryHeaderBit4();
    const std::uint32_t targets = container.GetTargetCount(t);
    // Target numbers are 16 bits wide. Without the second test, k = 65536 would be cast to 0 and
    // target 0 would be bound again.
    for (std::uint32_t k = 0; k < targets && k <= 0xFFFF; ++k) {
        const std::uint16_t target = std::uint16_t(k);
        const std::uint32_t id = container.GetTargetNameId(t, target);
        const char* name = id == kNoTarget ? container.GetTargetName(t, target) : nullptr;
        const ChannelList channels = container.GetChannels(t, target);
        AnimJointRecord* joint = nullptr;
        if (name) {
            joint = pose.FindJointByName(name);
        } else if (byHash) {
            joint = pose.FindJointById(id);
        } else {
            joint = pose.FindJointByNameWithOffset(container.GetTargetSubName(t, target), id);
        }
        if (!joint) continue;
        // The binding points at the container's curve array and does not copy it. Custom-named
        // curves are counted in it too, and the loop below picks them out.
        if (channels.count > 0) bindings_.push_back(ChannelBinding{joint, channels.curves, channels.count, channels.mask});
        for (std::uint16_t i = 0; i < channels.count; ++i) {
            ICurve* curve = channels.curves[i];
            if (!curve || ChannelIndex(curve->GetName()) != -1) continue;
            AddExtraCurve(joint, curve);
            bool listed = false;
            // extraNames belongs to the joint record, which other components may have bound
            // already, so the name is searched for first to keep one entry per name.
            for (const ExtraChannelName& e : joint->extraNames)
                if (std::strcmp(e.name, curve->GetName()) == 0) listed = true;
            if (!listed) joint->extraNames.push_back(ExtraChannelName{curve->GetName(), 0});
        }
    }
}

void MotionComponent::AddExtraCurve(AnimJointRecord* joint, ICurve* curve) {
    auto it = extras_.find(joint);
    if (it == extras_.end()) {
        it = extras_.emplace(joint, std::vector<ICurve*>()).first;
        it->second.reserve(8);
    }
    it->second.push_back(curve);
}

// The curves run last, so for a joint that both sources rotate or translate, the curve result
// replaces the packed one.
void MotionComponent::ApplyFull(float time, const PackedStreamWorkspace* map) {
    if (!enabled) return;
    ExtraChannels(time);
    PackedStream(time, 1.0f, false, map);
    EvaluateFull(time);
}

void MotionComponent::ApplyBlend(float time, float weight, const PackedStreamWorkspace* map) {
    if (!enabled) return;
    // Custom attributes take no weight: they are set to the curve's full value even in a blend at
    // 0.1.
    ExtraChannels(time);
    PackedStream(time, weight, false, map);
    EvaluateBlend(time, weight);
}

// Custom attributes are left alone in this mode, since ExtraChannels is not called.
void MotionComponent::ApplyAdditive(float time, float weight, const PackedStreamWorkspace* map) {
    if (!enabled) return;
    PackedStream(time, weight, true, map);
    // From 0.99 up the curve deltas are added whole, which saves the slerp. The packed stream
    // above still gets the exact weight.
    if (double(weight) < double(0.99f)) {
        EvaluateAdditiveWeighted(time, weight);
    } else {
        EvaluateAdditiveFull(time);
    }
}

// The packed stream counts as soon as this track's group has an entry, whether or not the skeleton
// has the joints it names.
bool MotionComponent::HasAnyBinding() const {
    if (!bindings_.empty() || !extras_.empty()) return true;
    const unsigned char* stream = packedStream_ ? *packedStream_ : nullptr;
    if (!stream || track_ >= GetPackedGroupCount(stream)) return false;
    std::uint32_t entries = 0;
    GetPackedGroupEntries(stream, track_, entries);
    return entries > 0;
}

void MotionComponent::PackedStream(float time, float weight, bool additive, const PackedStreamWorkspace* map) {
    const unsigned char* stream = packedStream_ ? *packedStream_ : nullptr;
    if (!stream || !map || !records_ || track_ >= GetPackedGroupCount(stream)) return;
    const std::uint16_t* slots = map->slots;
    const std::uint16_t* end = map->slots + map->count;
    std::uint32_t entries = 0;
    // The map holds the slots of all groups one after another, so those of the earlier groups are
    // stepped over. If group 0 has entries of 4 and 2 slots, track 1 starts at slot 6.
    for (std::uint32_t g = 0; g < track_; ++g) {
        const unsigned char* entry = GetPackedGroupEntries(stream, g, entries);
        for (std::uint32_t e = 0; e < entries; ++e, entry += 8) slots += GetPackedEntrySlots(entry);
    }
    const bool layoutA = (stream[1] & 1) != 0;
    const unsigned char* entry = GetPackedGroupEntries(stream, track_, entries);
    for (std::uint32_t e = 0; e < entries; ++e, entry += 8) {
        const std::uint32_t n = GetPackedEntrySlots(entry);
        if (n > std::uint32_t(end - slots)) return;  // a map built over another container
        if (layoutA)
            EvaluatePackedJointEntryA(stream, entry, records_, time, weight, additive, deferredScale_ != 0, slots);
        else
            EvaluatePackedJointEntryB(stream, entry, records_, time, weight, additive, slots);
        slots += n;
    }
}

void MotionComponent::EvaluateFull(float time) {
    for (const ChannelBinding& b : bindings_) {
        if (!b.joint->IsJoint()) continue;
        JointPose& pose = b.joint->Pose();
        Channels c;
        // Starting from the current pose lets components without a curve keep their value: with
        // only tx in the mask, ty and tz are written back unchanged. An active override supplies
        // the starting translation instead.
        c.t = pose.override == 1 ? pose.overrideTranslation : pose.translation;
        c.q = ToQuat(pose.rotation);
        c.s = pose.scale;
        Walk(b, pose, time, true, c);
        // Components from separate curves need not form a unit quaternion. The test is on w alone,
        // so a qrot result is not normalised here.
        if (c.hasQw) {
            Math::Vector v = ToVector(c.q);
            v.normalize4(v);
            c.q = ToQuat(v);
        }
        // Euler channels win over quaternion ones when a mask holds both.
        if (c.hasE) c.q = Math::Quaternion::fromEuler(c.e.x, c.e.y, c.e.z);
        SceneGraph::Detail::SetJointTranslation(*b.joint->joint, c.t);
        pose.rotation = ToVector(c.q);
        SetJointScale(*b.joint, c.s, 1.0f, false);
    }
}

void MotionComponent::EvaluateBlend(float time, float w) {
    for (const ChannelBinding& b : bindings_) {
        if (!b.joint->IsJoint()) continue;
        JointPose& pose = b.joint->Pose();
        Channels c;
        // Unlike EvaluateFull, the blend target starts at the rest pose: with only tx in the mask,
        // ty and tz also move toward their rest values. The has flags below keep a group without
        // any channel out of the blend.
        c.t = pose.restTranslation;
        c.q = ToQuat(pose.restRotation);
        c.s = pose.restScale;
        Walk(b, pose, time, true, c);
        if (c.hasT) {
            const Math::Vector& current = pose.override == 1 ? pose.overrideTranslation : pose.translation;
            Math::Vector t;
            t.lerp(current, c.t, w);
            SceneGraph::Detail::SetJointTranslation(*b.joint->joint, t);
        }
        if (c.hasE) {
            pose.rotation = ToVector(Math::Quaternion::slerp(ToQuat(pose.rotation),
                                                             Math::Quaternion::fromEuler(c.e.x, c.e.y, c.e.z), w));
        } else if (c.hasQ) {
            pose.rotation = ToVector(Math::Quaternion::slerp(ToQuat(pose.rotation), c.q, w));
        }
        if (c.hasS) SetJointScale(*b.joint, Math::Vector(c.s.x, c.s.y, c.s.z, pose.restScale.w), w, false);
    }
}

void MotionComponent::EvaluateAdditiveFull(float time) { EvaluateAdditive(time, 1.0f, true); }

void MotionComponent::EvaluateAdditiveWeighted(float time, float w) { EvaluateAdditive(time, w, false); }

void MotionComponent::EvaluateAdditive(float time, float w, bool full) {
    for (const ChannelBinding& b : bindings_) {
        if (!b.joint->IsJoint()) continue;
        JointPose& pose = b.joint->Pose();
        Channels c;
        c.q = Math::Quaternion(0, 0, 0, 0);
        // rest is false, so a rest-pose curve is evaluated like the others. Giving the joint's
        // rest values here would add them on top of a pose that already stands on them.
        Walk(b, pose, time, false, c);
        if (c.hasE) c.q = Math::Quaternion::fromEuler(c.e.x, c.e.y, c.e.z);
        Math::Quaternion r = ToQuat(pose.rotation);
        if (c.hasE || c.hasQ) {
            // A partial weight shortens the rotation itself, by slerping from a default quaternion
            // toward the curve's, before it is multiplied into the pose.
            const Math::Quaternion delta = full ? c.q : Math::Quaternion::slerp(Math::Quaternion(), c.q, w);
            r = r.multiply(delta);
        }
        const Math::Vector& current = pose.override == 1 ? pose.overrideTranslation : pose.translation;
        const float k = full ? 1.0f : w;
        SceneGraph::Detail::SetJointTranslation(
            *b.joint->joint, Math::Vector(current.x + k * c.t.x, current.y + k * c.t.y, current.z + k * c.t.z, 1.0f));
        pose.rotation = ToVector(r);
        // The 0 passed as w makes that component's factor 1 in the direct additive case, so the
        // pose's own scale w survives.
        SetJointScale(*b.joint, Math::Vector(c.s.x, c.s.y, c.s.z, 0.0f), k, true);
    }
}

void MotionComponent::ExtraChannels(float time) {
    for (auto& [record, curves] : extras_) {
        for (ICurve* curve : curves) {
            const float v = curve->GetKind() == kRandomCurve ? curve->EvaluateRandom(time) : curve->Evaluate(time);
            if (record->joint) record->joint->SetAttribute(curve->GetName(), v);
        }
    }
}

// Joints are compared by name, not by record, and the first match in binding order wins. The
// returned curve belongs to the container and must not be kept beyond it.
ICurve* MotionComponent::FindCurve(const char* jointName, const char* curveName) const {
    if (!jointName || !curveName) return nullptr;
    auto nameOf = [](const AnimJointRecord* r) { return r->joint ? r->joint->GetName() : nullptr; };
    for (const ChannelBinding& b : bindings_) {
        const char* n = nameOf(b.joint);
        if (!n || std::strcmp(n, jointName) != 0) continue;
        for (std::uint16_t i = 0; i < b.count; ++i)
            if (b.curves[i] && std::strcmp(b.curves[i]->GetName(), curveName) == 0) return b.curves[i];
    }
    for (const auto& [record, curves] : extras_) {
        const char* n = nameOf(record);
        if (!n || std::strcmp(n, jointName) != 0) continue;
        for (ICurve* curve : curves)
            if (std::strcmp(curve->GetName(), curveName) == 0) return curve;
    }
    return nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
