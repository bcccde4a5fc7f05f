// A skeleton for the physics tests: named joints with parents, local rotations (quaternion)
// and translations, world matrices refreshed lazily from the marked joints down. Index -1
// answers as the generic proxy does: joint 0's matrices, no parent, writes ignored.
#pragma once
#include <string>
#include <vector>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace phytest {

class SkeletonDouble : public Varn::Kiva::Engine::Kinet::Controller::IJointObjectProxy {
public:
    using Vector = Varn::Kiva::Engine::Math::Vector;
    using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

    // Returns the new joint's index; pass -1 as parent for a root. The joint starts out marked, so
    // its world matrix is built on the first read.
    int AddJoint(const std::string& name, int parent, const Vector& translation,
                 const Vector& rotation = Vector(0, 0, 0, 1)) {
        joints.push_back({name, parent, rotation, translation, Matrix44(), true});
        children.clear();
        return int(joints.size()) - 1;
    }

    // The first joint with the name wins. Null and unknown names give -1, which the matrix getters
    // then answer with joint 0.
    std::int32_t FindJoint(const char* name) override {
        if (!name) return -1;
        for (std::size_t i = 0; i < joints.size(); ++i)
            if (joints[i].name == name) return std::int32_t(i);
        return -1;
    }
    std::int32_t GetJointCount() override { return std::int32_t(joints.size()); }
    // The pointer belongs to the joint's string and may not survive another AddJoint, which can
    // move the joints.
    const char* GetJointName(std::int32_t j) override { return joints[Index(j)].name.c_str(); }
    std::int32_t GetParentJoint(std::int32_t j) override { return j < 0 ? -1 : joints[j].parent; }
    Matrix44* GetJointWorldMatrix(Matrix44* out, std::int32_t j) override {
        // The refresh has to come first, as the stored world matrix may be older than the last
        // write. Index(-1) is 0, so at least one joint must exist.
        Refresh(Index(j));
        *out = joints[Index(j)].world;
        return out;
    }
    // Joints hold a rotation and a translation but no scale, so both answers are the same.
    Matrix44* GetJointWorldMatrixUnscaled(Matrix44* out, std::int32_t j) override { return GetJointWorldMatrix(out, j); }
    Vector* GetJointWorldPosition(Vector* out, std::int32_t j) override {
        Matrix44 m;
        *out = GetJointWorldMatrix(&m, j)->row[3];
        return out;
    }
    Matrix44* GetJointLocalMatrix(Matrix44* out, std::int32_t j) override {
        *out = Local(Index(j));
        return out;
    }
    void SetJointTransform(std::int32_t j, const Matrix44& rotation, const Vector& translation) override {
        if (j < 0) return;
        // Counts accepted writes; those to negative indices have already returned.
        ++writes;
        joints[j].rotation = Varn::Kiva::Engine::Kinet::QuaternionFromRotation(rotation);
        joints[j].translation = Vector(translation.x, translation.y, translation.z, 1.0f);
        // World matrices are not rebuilt here. The joint and all below it are marked, and the next
        // read does the work.
        MarkSubtree(j);
    }
    void SaveJointTransforms() override {}
    void RestoreJointTransforms(bool) override {}
    void UpdateJoint(std::int32_t) override {}
    void UpdateJointSubtree(std::int32_t j) override {
        // Logged before the check, so requests for -1 show up too. The refresh itself covers the
        // joint and its ancestors; descendants stay marked until they are read.
        refreshes.push_back(j);
        if (j >= 0) Refresh(j);
    }
    std::int32_t UpdateDirtyJoints() override { return GetJointCount(); }
    // The caller's box comes back untouched, since no bounds are kept.
    Aabb* GetBounds(Aabb* out) override { return out; }
    void SetBounds(const Aabb&) override {}
    void* GetIKController() override { return nullptr; }

    Matrix44 Local(int j) const {
        Matrix44 m;
        Varn::Kiva::Engine::Kinet::RotationFromQuaternion(m, joints[j].rotation);
        m.row[3] = joints[j].translation;
        m.row[3].w = 1.0f;
        return m;
    }

    struct Joint {
        std::string name;
        int parent;
        Vector rotation;  // quaternion
        Vector translation;
        Matrix44 world;
        bool dirty;
    };
    // Open to tests. A rotation or translation changed here directly is not seen by the getters
    // unless dirty is set for the joint and its descendants as well.
    std::vector<Joint> joints;
    std::vector<int> refreshes;
    int writes = 0;

private:
    int Index(int j) const { return j < 0 ? 0 : j; }
    void MarkSubtree(int j) {
        // A size mismatch tells that the lists are missing or stale; AddJoint empties them.
        if (children.size() != joints.size()) {
            // Child lists, made again after joints were added: marking stays linear in the subtree.
            children.assign(joints.size(), {});
            for (std::size_t i = 0; i < joints.size(); ++i)
                if (joints[i].parent >= 0) children[joints[i].parent].push_back(int(i));
        }
        joints[j].dirty = true;
        // Descendants need marks of their own: Refresh looks at a joint's own flag and does not
        // ask whether its parent has just changed.
        for (int c : children[j]) MarkSubtree(c);
    }
    std::vector<std::vector<int>> children;
    void Refresh(int j) {
        // Parents first, even when this joint is clean, because the product below reads the
        // parent's world matrix. If a root and its child are both marked, the root is rebuilt and
        // then the child on top of it.
        if (joints[j].parent >= 0) Refresh(joints[j].parent);
        if (!joints[j].dirty) return;
        const Matrix44 local = Local(j);
        if (joints[j].parent >= 0)
            joints[j].world = Compose(local, joints[joints[j].parent].world);
        else
            joints[j].world = local;
        joints[j].dirty = false;
    }
    // local applied first, then the parent's world.
    static Matrix44 Compose(const Matrix44& local, const Matrix44& parent) {
        Matrix44 out;
        for (int r = 0; r < 4; ++r) parent.transformVector(out.row[r], local.row[r]);
        return out;
    }
};

}  // namespace phytest
