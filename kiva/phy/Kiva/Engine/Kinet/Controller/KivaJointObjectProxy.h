// The joint proxy's common behaviour over an engine skeleton type: per-joint records with the
// parent, a dirty and a written mark; child lists built on first need; physics writes that
// mark the joint's subtree and recompute lazily from the topmost dirty ancestor; and a
// snapshot of the animated pose that can be put back. The skeleton is reached through
// JointObjectTraits<Skeleton>, which the engine side specialises; UpdateSkeletonJoint is the
// one place a joint is recomputed. Physics frame tasks only.
#pragma once
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>

#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::Controller {

// Specialised for each skeleton type:
//   static int32_t Count(const S*); static const char* Name(const S*, int32_t);
//   static int32_t Find(const S*, const char*); static int32_t Parent(const S*, int32_t);
//   static void Recompute(S*, int32_t);
//   static Matrix44 ModelMatrix(const S*, int32_t);   // joint in skeleton space
//   static Matrix44 SkeletonMatrix(const S*);          // skeleton to world
//   static Matrix44 LocalMatrix(const S*, int32_t);
//   static void GetLocal(const S*, int32_t, Math::Vector& quaternion, Math::Vector& translation);
//   static void SetOverride(S*, int32_t, const Math::Vector& quaternion, const Math::Vector& translation);
template <class Skeleton>
struct JointObjectTraits;

// Quaternion (x, y, z, w) of the rotation rows of m, any scale of the rows removed first.
inline ::Varn::Kiva::Engine::Math::Vector RotationToQuaternion(const ::Varn::Kiva::Engine::Math::Matrix44& m) {
    ::Varn::Kiva::Engine::Math::Matrix44 unit = m;
    for (int i = 0; i < 3; ++i) {
        auto& row = unit[i];
        const float len = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
        if (len > 0) row = ::Varn::Kiva::Engine::Math::Vector(row.x / len, row.y / len, row.z / len, 0.0f);
    }
    unit[3] = ::Varn::Kiva::Engine::Math::Vector(0, 0, 0, 1);
    const auto q = ::Varn::Kiva::Engine::Math::Quaternion::fromMatrix(unit);
    return {q.x, q.y, q.z, q.w};
}

template <class Skeleton>
class KivaJointObjectProxy : public IJointObjectProxy, public Base::Memory::Allocatable {
public:
    using Traits = JointObjectTraits<Skeleton>;
    static constexpr std::uint16_t kNoList = 0xffff;

    // Our own 6-byte layout.
    struct JointRecord {
        std::uint16_t childStart;
        std::int16_t parent;
        std::uint8_t dirty;
        std::uint8_t written;
    };
    static_assert(sizeof(JointRecord) == 6);
    // Our own 64-byte layout: rotation quaternion and translation, then room.
    struct alignas(16) SnapshotRecord {
        Vector rotation;
        Vector translation;
        Vector spare[2];
    };
    static_assert(sizeof(SnapshotRecord) == 64);

    explicit KivaJointObjectProxy(Skeleton* skeleton) : skeleton_(skeleton) {
        const std::int32_t count = skeleton ? Traits::Count(skeleton) : 0;
        // Child-list starts are u16: every list of the skeleton must be addressable.
        assert(count >= 0 && std::int64_t(count) * 2 < kNoList);
        records_.Resize(std::size_t(count), JointRecord{kNoList, -1, 0, 0});
        for (std::int32_t i = 0; i < count; ++i)
            records_[std::size_t(i)].parent = std::int16_t(Traits::Parent(skeleton, i));
        snapshot_.Resize(std::size_t(count), SnapshotRecord{});
        children_.Reserve(std::size_t(count) * 2);
    }
    ~KivaJointObjectProxy() override = default;  // the arrays free through the physics allocator

    std::int32_t FindJoint(const char* name) override {
        if (!name || !skeleton_) return -1;
        return Traits::Find(skeleton_, name);
    }
    std::int32_t GetJointCount() override { return std::int32_t(records_.Size()); }
    const char* GetJointName(std::int32_t joint) override {
        return Valid(joint) ? Traits::Name(skeleton_, joint) : "";
    }
    std::int32_t GetParentJoint(std::int32_t joint) override {
        return Valid(joint) ? records_[std::size_t(joint)].parent : -1;
    }
    Matrix44* GetJointWorldMatrix(Matrix44* out, std::int32_t joint) override {
        if (joint < 0) joint = 0;
        if (!Valid(joint)) return out;
        BringUpToDate(joint);
        Traits::SkeletonMatrix(skeleton_).multiply(*out, Traits::ModelMatrix(skeleton_, joint));
        return out;
    }
    Matrix44* GetJointWorldMatrixUnscaled(Matrix44* out, std::int32_t joint) override {
        GetJointWorldMatrix(out, joint);
        for (int i = 0; i < 3; ++i) {
            Vector& row = (*out)[i];
            const float len = std::sqrt(row.x * row.x + row.y * row.y + row.z * row.z);
            if (len > 0) row = Vector(row.x / len, row.y / len, row.z / len, row.w);
        }
        return out;
    }
    Vector* GetJointWorldPosition(Vector* out, std::int32_t joint) override {
        Matrix44 m;
        GetJointWorldMatrix(&m, joint);
        *out = m[3];
        return out;
    }
    Matrix44* GetJointLocalMatrix(Matrix44* out, std::int32_t joint) override {
        if (joint < 0) joint = 0;
        if (Valid(joint)) *out = Traits::LocalMatrix(skeleton_, joint);
        return out;
    }
    void SetJointTransform(std::int32_t joint, const Matrix44& rotation, const Vector& translation) override {
        if (joint < 0 || !Valid(joint)) return;
        Traits::SetOverride(skeleton_, joint, RotationToQuaternion(rotation),
                            Vector(translation.x, translation.y, translation.z, 1.0f));
        // A joint still dirty from an earlier write keeps its dirty marks, but a restore must
        // still see the new write.
        if (!records_[std::size_t(joint)].dirty)
            MarkSubtree(joint);
        else
            MarkWritten(joint);
    }
    void SaveJointTransforms() override {
        if (!snapshotValid_) {
            for (std::size_t i = 0; i < records_.Size(); ++i)
                Traits::GetLocal(skeleton_, std::int32_t(i), snapshot_[i].rotation, snapshot_[i].translation);
            snapshotValid_ = true;
        }
        for (JointRecord& r : records_) r.written = 0;
    }
    void RestoreJointTransforms(bool discard) override {
        if (discard) {
            snapshotValid_ = false;
            return;
        }
        for (std::size_t i = 0; i < records_.Size(); ++i) {
            JointRecord& r = records_[i];
            if (!r.written) continue;
            Traits::SetOverride(skeleton_, std::int32_t(i), snapshot_[i].rotation, snapshot_[i].translation);
            UpdateSkeletonJoint(std::int32_t(i));
            r.dirty = 0;
            r.written = 0;
        }
    }
    void UpdateJoint(std::int32_t joint) override {
        if (Valid(joint)) UpdateSkeletonJoint(joint);
    }
    void UpdateJointSubtree(std::int32_t joint) override {
        if (joint < 0 || !Valid(joint)) return;
        Refresh(joint);
        UpdateChildren(joint);
    }
    std::int32_t UpdateDirtyJoints() override {
        for (std::size_t i = 0; i < records_.Size(); ++i) Refresh(std::int32_t(i));
        return std::int32_t(records_.Size());
    }
    Aabb* GetBounds(Aabb* out) override { return out; }
    void SetBounds(const Aabb&) override {}
    void* GetIKController() override { return nullptr; }

    Skeleton* GetSkeleton() const { return skeleton_; }
    bool IsSnapshotValid() const { return snapshotValid_; }
    const JointRecord* GetRecord(std::int32_t joint) const {
        return Valid(joint) ? &records_[std::size_t(joint)] : nullptr;
    }
    const Base::Memory::Array<std::uint16_t>& GetChildLists() const { return children_; }

protected:
    // The one place a joint's matrices are recomputed.
    virtual void UpdateSkeletonJoint(std::int32_t joint) { Traits::Recompute(skeleton_, joint); }
    bool Valid(std::int32_t joint) const { return skeleton_ && joint >= 0 && std::size_t(joint) < records_.Size(); }

private:
    void Refresh(std::int32_t joint) {
        JointRecord& r = records_[std::size_t(joint)];
        if (!r.dirty) return;
        UpdateSkeletonJoint(joint);
        r.dirty = 0;
    }
    // Recomputes the dirty chain above joint, topmost first.
    void BringUpToDate(std::int32_t joint) {
        if (!records_[std::size_t(joint)].dirty) return;
        std::int32_t top = joint;
        std::int32_t depth = 0;
        for (std::int32_t p = records_[std::size_t(joint)].parent; Valid(p) && records_[std::size_t(p)].dirty;
             p = records_[std::size_t(p)].parent) {
            top = p;
            if (++depth > std::int32_t(records_.Size())) break;  // a cycle in bad data
        }
        // Walk down: collect the chain into a small stack by re-walking from the joint.
        std::int32_t chain[64];
        std::int32_t n = 0;
        for (std::int32_t j = joint;; j = records_[std::size_t(j)].parent) {
            if (n < 64) chain[n++] = j;
            if (j == top || !Valid(records_[std::size_t(j)].parent)) break;
        }
        if (n == 64 && chain[63] != top) {  // deeper than the stack: recompute every dirty joint in order
            UpdateDirtyJoints();
            return;
        }
        for (std::int32_t i = n - 1; i >= 0; --i) Refresh(chain[i]);
    }
    std::uint16_t ChildList(std::int32_t joint) {
        JointRecord& r = records_[std::size_t(joint)];
        if (r.childStart != kNoList) return r.childStart;
        assert(children_.Size() < kNoList);
        const auto start = std::uint16_t(children_.Size());
        for (std::size_t i = std::size_t(joint) + 1; i < records_.Size(); ++i)
            if (records_[i].parent == joint) children_.PushBack(std::uint16_t(i));
        children_.PushBack(kNoList);
        records_[std::size_t(joint)].childStart = start;
        return start;
    }
    void MarkSubtree(std::int32_t joint) {
        const std::uint16_t start = ChildList(joint);
        JointRecord& r = records_[std::size_t(joint)];
        r.dirty = 1;
        r.written = 1;
        for (std::size_t k = start; children_[k] != kNoList; ++k) {
            const std::int32_t child = children_[k];
            if (!records_[std::size_t(child)].dirty) MarkSubtree(child);
        }
    }
    void MarkWritten(std::int32_t joint) {
        const std::uint16_t start = ChildList(joint);
        records_[std::size_t(joint)].written = 1;
        for (std::size_t k = start; children_[k] != kNoList; ++k) {
            const std::int32_t child = children_[k];
            if (!records_[std::size_t(child)].written) MarkWritten(child);
        }
    }
    void UpdateChildren(std::int32_t joint) {
        const std::uint16_t start = ChildList(joint);
        for (std::size_t k = start; children_[k] != kNoList; ++k) {
            const std::int32_t child = children_[k];
            Refresh(child);
            UpdateChildren(child);
        }
    }

    Skeleton* skeleton_;
    Base::Memory::Array<JointRecord> records_;
    Base::Memory::Array<SnapshotRecord> snapshot_;
    Base::Memory::Array<std::uint16_t> children_;
    bool snapshotValid_ = false;
};

}  // namespace Varn::Kiva::Engine::Kinet::Controller
