// The animation controller's pose buffer: one record per skeleton joint, in the skeleton's
// joint order, with the pose last captured from the joint and the names of the joint's extra
// channels. The records point at the skeleton's joints, which must outlive the buffer. The
// lookups keep a cursor so that joints asked for in skeleton order are found in one step.
#pragma once
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Object.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Math = ::Varn::Kiva::Engine::Math;
using Joint = SceneGraph::Detail::Joint;
using JointPose = SceneGraph::JointPose;

// Base of the animation runtime's heap objects.
class DwAnimationMemoryObject : public ::Varn::Kiva::Engine::Memory::Object {};

inline constexpr ::Varn::Kiva::Engine::Memory::AllocTag kAnimationTag =
    ::Varn::Kiva::Engine::Memory::MakeTag("Kiva.Dw.Animation");

// {unit, value}: unit 0 frames, unit 1 seconds.
struct TimeValue {
    std::int32_t unit;
    float value;
};

struct ExtraChannelName {
    const char* name;
    std::uint32_t value;
};

struct alignas(16) AnimJointRecord {
    Math::Vector capturedTranslation{0, 0, 0, 1};
    Math::Quaternion capturedRotation;
    Math::Vector capturedScale{1, 1, 1, 1};
    Joint* joint = nullptr;
    std::vector<ExtraChannelName> extraNames;

    bool IsJoint() const { return joint && joint->IsJoint() && joint->GetPose(); }
    JointPose& Pose() const { return *joint->GetPose(); }
};

// Bytes of a counted array of count elements of size bytes after a header of header bytes;
// all ones when that does not fit, so that the allocation fails rather than wraps.
std::size_t CountedArrayBytes(std::size_t header, std::size_t count, std::size_t size);

class SkeletonPose {
public:
    SkeletonPose() = default;
    ~SkeletonPose();
    SkeletonPose(const SkeletonPose&) = delete;
    SkeletonPose& operator=(const SkeletonPose&) = delete;

    // One record per joint, from the current memory space. False (and no records) when the
    // array cannot be had: the pose is then empty and every evaluation writes nothing.
    bool Build(const std::vector<Joint*>& joints, std::uint16_t ownerValue);

    AnimJointRecord* GetRecords() const { return records_; }
    std::uint16_t GetJointCount() const { return jointCount_; }
    std::uint16_t GetOwnerValue() const { return ownerValue_; }

    // Sizes the first-writer flags once (all set); later calls do nothing.
    void ApplyTrackFlags(std::uint32_t count);
    void ResetWriterFlags();
    std::uint8_t GetWriterFlagCount() const { return flagCount_; }
    std::uint8_t* GetWriterFlags() const { return flags_; }

    // Resolves every joint's deferred scale against its parent, then clears the deferred
    // flags on every joint.
    void Finalize();
    // Moves the joint toward its captured pose by x.
    void BlendTowardCaptured(AnimJointRecord& record, float x);
    void CapturePose();

    void ResetLookup();
    // By joint name without regard to case, from the cursor, wrapping once.
    AnimJointRecord* FindJointByName(const char* name);
    // By the joint's name hash, from the cursor, wrapping once; 0xFFFF when not found.
    std::uint16_t FindJointIndexById(std::uint32_t id);
    AnimJointRecord* FindJointById(std::uint32_t id);
    // The record offset records after the first whose joint's second name is name; 0xFFFF
    // when there is none or it lies past the joints. The record form also wants the second
    // name on the record it answers.
    std::uint16_t FindJointIndexByNameWithOffset(const char* name, std::uint32_t offset);
    AnimJointRecord* FindJointByNameWithOffset(const char* name, std::uint32_t offset);

private:
    void FreeRecords();

    AnimJointRecord* records_ = nullptr;
    std::uint8_t* flags_ = nullptr;
    std::uint16_t jointCount_ = 0;
    std::uint16_t cursor_ = 0;
    const char* lastName_ = nullptr;
    std::int32_t lastIndex_ = -1;
    std::uint16_t ownerValue_ = 0;
    std::uint8_t flagCount_ = 0;
};

// The deferred-scale resolution of one joint (the pose finalize's per-joint step).
void ResolveDeferredScale(Joint& joint);

}  // namespace Varn::Kiva::Engine::Dw::Animation
