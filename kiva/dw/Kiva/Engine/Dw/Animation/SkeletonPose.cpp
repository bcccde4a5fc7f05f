/*
 * Keeps one heap block of per-joint records, copies joint poses into them, blends joints back
 * toward those copies and settles scales left deferred. Build has to succeed first; until then the
 * joint count is zero, so the loops do nothing and the searches find nothing. CapturePose fills
 * the values BlendTowardCaptured reads, while Finalize works on the joints' own poses and uses the
 * records just to reach them.
 */
#include <Kiva/Engine/Dw/Animation/SkeletonPose.h>
#include <Kiva/Engine/Memory/Space.h>

#include <limits>
#include <new>
#include <strings.h>
#include <cstring>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

constexpr std::size_t kCountHeader = 16;  // keeps the records 16-byte aligned
constexpr Mem::AllocTag kFlagTag = Mem::MakeTag("Kiva.Dw.Animation.Allocator");

Math::Vector Lerp(const Math::Vector& from, const Math::Vector& to, float t) {
    Math::Vector out;
    out.lerp(from, to, t);
    return out;
}

// (p s + 1) * scale, lane by lane.
Math::Vector AddScaled(const Math::Vector& s, float p, const Math::Vector& scale) {
    return Math::Vector((p * s.x + 1) * scale.x, (p * s.y + 1) * scale.y, (p * s.z + 1) * scale.z,
                        (p * s.w + 1) * scale.w);
}

}  // namespace

std::size_t CountedArrayBytes(std::size_t header, std::size_t count, std::size_t size) {
    const std::size_t all = std::numeric_limits<std::size_t>::max();
    // Dividing first keeps the test itself from wrapping; the product is formed only once it is
    // known to fit beside the header.
    if (size != 0 && count > (all - header) / size) return all;
    return header + count * size;
}

SkeletonPose::~SkeletonPose() {
    FreeRecords();
    if (flags_) Mem::FreeBlock(flags_);
    flags_ = nullptr;
}

// The block starts kCountHeader bytes before the first record, so the pointer steps back by that
// much before it is freed. The destructors run by hand to release the extraNames vectors.
void SkeletonPose::FreeRecords() {
    if (!records_) return;
    for (std::uint16_t i = 0; i < jointCount_; ++i) records_[i].~AnimJointRecord();
    Mem::FreeBlock(reinterpret_cast<unsigned char*>(records_) - kCountHeader);
    records_ = nullptr;
    jointCount_ = 0;
}

bool SkeletonPose::Build(const std::vector<Joint*>& joints, std::uint16_t ownerValue) {
    // The old records go before anything can fail, so a false return leaves an empty pose and not
    // the previous skeleton's.
    FreeRecords();
    ownerValue_ = ownerValue;
    ResetLookup();
    // The records are indexed by 16 bits; a longer list cannot be described.
    const std::size_t count = joints.size();
    const std::size_t bytes = CountedArrayBytes(kCountHeader, count, sizeof(AnimJointRecord));
    Mem::Space* space = Mem::CurrentSpace();
    // 65535 joints pass and 65536 are refused. The highest index is therefore 65534, which leaves
    // 0xFFFF free to mean not found in the searches.
    void* block = count <= 0xFFFF && bytes != std::numeric_limits<std::size_t>::max() && space
                      ? space->Allocate(bytes, kAnimationTag)
                      : nullptr;
    if (!block) return false;
    *static_cast<std::size_t*>(block) = count;
    records_ = reinterpret_cast<AnimJointRecord*>(static_cast<unsigned char*>(block) + kCountHeader);
    for (std::size_t i = 0; i < count; ++i) {
        new (&records_[i]) AnimJointRecord();
        records_[i].joint = joints[i];
    }
    jointCount_ = std::uint16_t(count);
    return true;
}

void SkeletonPose::ApplyTrackFlags(std::uint32_t count) {
    if (flags_) return;
    // A non-null flags_ is what stops later calls, so a count of zero still asks for one byte.
    flags_ = static_cast<std::uint8_t*>(Mem::GetGlobalSpace()->Allocate(count ? count : 1, kFlagTag));
    if (!flags_) return;
    flagCount_ = std::uint8_t(count);
    std::memset(flags_, 1, count);
}

void SkeletonPose::ResetWriterFlags() {
    if (flags_) std::memset(flags_, 1, flagCount_);
}

// Writes just scale and reads the parent's flags and secondaryScale, so joints can be resolved in
// any order. A deferred parent takes precedence over the joint's own flags.
void ResolveDeferredScale(Joint& joint) {
    JointPose* j = joint.GetPose();
    if (!j) return;
    const Joint* parent = joint.GetParent();
    const JointPose* p = parent ? parent->GetPose() : nullptr;
    if (p && (p->flags & SceneGraph::kPoseDeferredScaleA)) {
        const Math::Vector& a = j->secondaryScale;
        const Math::Vector& b = p->secondaryScale;
        // The parent's factor is divided out and its w lane is the weight. With 6 on the joint, 2
        // on the parent, weight 0.5 and scale 1, q is 3 and AddScaled gives (0.5 * 3 + 1) * 1 =
        // 2.5.
        const Math::Vector q(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w);
        const float weight = b.w;
        j->scale = (p->flags & SceneGraph::kPoseDeferredScaleB) ? AddScaled(q, weight, j->scale)
                                                                  : Lerp(j->scale, q, weight);
    } else if (j->flags & SceneGraph::kPoseDeferredScaleA) {
        const Math::Vector s = j->secondaryScale;
        j->scale = (j->flags & SceneGraph::kPoseDeferredScaleB) ? AddScaled(s, s.w, j->scale)
                                                                  : Lerp(j->scale, s, s.w);
    } else {
        // With nothing deferred on either side, secondaryScale replaces scale outright. Running
        // Finalize again after it has cleared the flags would land here and overwrite a blended
        // scale.
        j->scale = j->secondaryScale;
    }
}

void SkeletonPose::Finalize() {
    for (std::uint16_t i = 0; i < jointCount_; ++i)
        if (records_[i].IsJoint()) ResolveDeferredScale(*records_[i].joint);
    // Children read their parent's flags above, so the flags go only after every joint.
    for (std::uint16_t i = 0; i < jointCount_; ++i)
        if (records_[i].IsJoint())
            records_[i].Pose().flags &= ~std::uint32_t(SceneGraph::kPoseDeferredScaleA | SceneGraph::kPoseDeferredScaleB);
}

void SkeletonPose::BlendTowardCaptured(AnimJointRecord& record, float x) {
    if (!record.IsJoint()) return;
    JointPose& pose = record.Pose();
    // An override of 1 makes the overriding translation the starting point of the blend.
    const Math::Vector& current = pose.override == 1 ? pose.overrideTranslation : pose.translation;
    Math::Vector t = Lerp(current, record.capturedTranslation, x);
    SceneGraph::Detail::SetJointTranslation(*record.joint, t);
    const Math::Quaternion r(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w);
    const Math::Quaternion out = Math::Quaternion::slerp(r, record.capturedRotation, x);
    pose.rotation = Math::Vector(out.x, out.y, out.z, out.w);
    pose.scale = Lerp(pose.scale, record.capturedScale, x);
}

void SkeletonPose::CapturePose() {
    for (std::uint16_t i = 0; i < jointCount_; ++i) {
        AnimJointRecord& r = records_[i];
        if (!r.IsJoint()) continue;
        const JointPose& pose = r.Pose();
        r.capturedTranslation = pose.translation;
        r.capturedRotation = Math::Quaternion(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w);
        r.capturedScale = pose.scale;
    }
}

void SkeletonPose::ResetLookup() {
    cursor_ = 0;
    lastName_ = nullptr;
    lastIndex_ = -1;
}

// The first pass runs from the cursor to the end, the second from the start. With the cursor at 5
// of 8 joints and the wanted one at 2, pass 0 tries 5 to 7 and pass 1 finds 2. The cursor stays on
// the match, so among duplicate names the answer depends on the previous search.
AnimJointRecord* SkeletonPose::FindJointByName(const char* name) {
    if (!name) return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint16_t i = cursor_; i < jointCount_; ++i) {
            const Joint* j = records_[i].joint;
            if (j && strcasecmp(j->GetName(), name) == 0) {
                cursor_ = i;
                return &records_[i];
            }
        }
        if (cursor_ == 0 && pass == 0) break;  // already searched from the start
        ResetLookup();
    }
    return nullptr;
}

std::uint16_t SkeletonPose::FindJointIndexById(std::uint32_t id) {
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint16_t i = cursor_; i < jointCount_; ++i) {
            const Joint* j = records_[i].joint;
            if (j && j->GetNameHash() == id) {
                cursor_ = i;
                return i;
            }
        }
        if (cursor_ == 0 && pass == 0) break;
        ResetLookup();
    }
    return 0xFFFF;
}

AnimJointRecord* SkeletonPose::FindJointById(std::uint32_t id) {
    const std::uint16_t i = FindJointIndexById(id);
    return i == 0xFFFF ? nullptr : &records_[i];
}

std::uint16_t SkeletonPose::FindJointIndexByNameWithOffset(const char* name, std::uint32_t offset) {
    if (!name) return 0xFFFF;
    if (!lastName_ || std::strcmp(lastName_, name) != 0) {
        // The caller's pointer is kept, not a copy, so the string has to stay valid and unchanged
        // until another name replaces it or ResetLookup runs.
        lastName_ = name;
        lastIndex_ = -1;
    }
    if (lastIndex_ < 0) {
        for (std::uint16_t i = 0; i < jointCount_; ++i) {
            const Joint* j = records_[i].joint;
            const char* second = j ? j->GetSecondName() : nullptr;
            if (second && std::strcmp(second, lastName_) == 0) {
                lastIndex_ = i;
                break;
            }
        }
        if (lastIndex_ < 0) return 0xFFFF;
    }
    const std::uint16_t candidate = std::uint16_t(std::uint32_t(lastIndex_) + offset);
    return candidate < jointCount_ ? candidate : std::uint16_t(0xFFFF);
}

AnimJointRecord* SkeletonPose::FindJointByNameWithOffset(const char* name, std::uint32_t offset) {
    const std::uint16_t i = FindJointIndexByNameWithOffset(name, offset);
    if (i == 0xFFFF) return nullptr;
    const Joint* j = records_[i].joint;
    const char* second = j ? j->GetSecondName() : nullptr;
    // Counting the offset up from 0 walks a run of equal second names: if records 4 to 6 share
    // one, offsets 0 to 2 give them and 3 gives null.
    return second && std::strcmp(second, name) == 0 ? &records_[i] : nullptr;
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
