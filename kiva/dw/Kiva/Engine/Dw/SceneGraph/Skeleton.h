// A character skeleton: a flat array of joints evaluated parent first (a joint's parent
// always has a lower index). A prototype is built from hierarchy data; instances are cloned
// from it and read its names and operator tables, so the prototype must outlive them. Pose
// and matrix arrays hold the joints padded to a multiple of four, each preceded by a root
// record (index -1) that stands in for a missing parent. A skeleton is built on the loading
// thread and evaluated on the thread that animates its character.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphFixedMemory.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::ResourceLoader {
class IHierarchyData;
}

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Math = ::Varn::Kiva::Engine::Math;

// Pose flags.
enum : std::uint32_t {
    kPoseQuaternion = 0x1,     // rotation holds a quaternion ("useeuler" reads 0)
    kPoseHeldAtRest = 0x2,     // every matrix update resets the joint first
    kPoseDriven = 0x8,         // kept by ResetUndrivenJoints: the animation drives the joint
    kPoseOperatorTarget = 0x10,
    kPoseParentOperated = 0x20,  // refreshed before an operator reads it
    kPoseDeferredScaleA = 0x40,
    kPoseDeferredScaleB = 0x80,
    kPoseFromData = 0x100,
};

struct alignas(16) JointPose {
    Math::Quaternion overrideRotation;  // used when override is 1
    Math::Vector secondaryScale;
    Math::Vector scaleMultiplier{1, 1, 1, 1};
    Math::Vector overrideTranslation;
    Math::Matrix44 inverseBind;
    Math::Vector translation{0, 0, 0, 1};
    Math::Vector restTranslation{0, 0, 0, 1};
    Math::Vector rotation{0, 0, 0, 1};  // Euler angles, or a quaternion with kPoseQuaternion
    Math::Vector restRotation{0, 0, 0, 1};
    Math::Vector scale{1, 1, 1, 1};
    Math::Vector restScale{1, 1, 1, 1};
    Math::Vector orientation{0, 0, 0, 1};  // Euler angles applied before the rotation in quaternion mode
    // Angles about x, y and z (w unused) that game controllers write during the model update,
    // put on top of the animated rotation. A reset of the joint leaves them: their writers
    // clear them each frame.
    Math::Vector rotationOffset{0, 0, 0, 0};
    std::int16_t parent = -1;
    std::uint8_t override = 0;
    std::uint32_t flags = 0;

    JointPose();
    // The local rotation without the controllers' offsets: the override rotation while override
    // is 1; in quaternion form the pre-rotation (on the left) times the stored rotation; else
    // the stored Euler angles. Returns out.
    Math::Quaternion& getLocalRotation(Math::Quaternion& out) const;
};

struct alignas(16) JointMatrix {
    Math::Matrix44 model;     // rows 0-2 rotation rows times the model scale, row 3 position
    Math::Matrix44 skinning;  // transpose of (inverse bind x model)
    Math::Vector modelScale{1, 1, 1, 1};
    Math::Quaternion modelRotation;

    JointMatrix();
};

// One measured operator input per evaluation (see SkeletonOperators.cpp).
struct alignas(16) OperatorInputWork {
    float relative[3];
    float one;
    Math::Quaternion rotation;  // relative rotation q
    Math::Quaternion swing;     // s
    float distance, rotationAngle, twistAngle, swingAngle1, swingAngle2, directionAngle;
    std::uint8_t computed;
};

struct OperatorBinding {
    const unsigned char* driverBase;  // the driver table the offsets count from
    std::int32_t offsets[4];          // -1 = none
    std::uint32_t mask;               // bit k: offsets[k] is set
};

class Skeleton;

namespace Detail {

// A joint as an attribute accessor; the pose and matrix records belong to its skeleton.
class Joint : public IAttributeAccessor, public DwSceneGraphFixedMemoryObject {
public:
    Joint() = default;
    const char* GetName() const override { return name_; }
    const char* GetSecondName() const override { return secondName_; }  // null when none
    // Asks the delegate; false without one. "useeuler" answers 1 in Euler mode, 0 in quaternion mode.
    bool GetAttribute(const char* name, float* out) const override;
    // False without a delegate or when it refuses; an accepted "useeuler" above 0 switches to
    // Euler mode, anything else to quaternion mode.
    bool SetAttribute(const char* name, float value) override;
    std::uint32_t GetNameHash() const override { return hash_; }
    const float* GetRestTranslation() const override { return &pose_->restTranslation.x; }
    const float* GetRestRotation() const override { return &pose_->restRotation.x; }
    const float* GetRestScale() const override { return &pose_->restScale.x; }
    std::uint32_t GetJointId() const override { return packed_ & 0x3FFu; }
    bool IsJoint() const override { return true; }

    // Override byte 1 with this rotation and (x, y, z, 1).
    void SetOverride(const Math::Quaternion& rotation, const Math::Vector& translation);
    void SetDelegate(IAttributeAccessor* delegate) { delegate_ = delegate; }
    JointPose* GetPose() const { return pose_; }
    JointMatrix* GetMatrix() const { return matrix_; }
    Joint* GetParent() const { return parent_; }
    std::uint32_t GetKind() const { return (packed_ >> 10) & 0x1Fu; }
    std::uint32_t GetDataValue() const { return packed_ >> 15; }

private:
    friend class ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton;
    const char* name_ = "";
    const char* secondName_ = nullptr;
    std::uint32_t hash_ = 0;
    JointPose* pose_ = nullptr;
    JointMatrix* matrix_ = nullptr;
    Joint* parent_ = nullptr;
    std::uint32_t packed_ = 0;  // bits 0-9 id, 10-14 kind, 15-31 data value
    IAttributeAccessor* delegate_ = nullptr;
};

// Writes (t.x, t.y, t.z, 1) where the joint's translation is read from: the override
// translation while the override byte is 1, else the translation.
void SetJointTranslation(Joint& joint, const Math::Vector& t);

// Joint kinds by the hierarchy node's type name.
std::uint32_t JointKindOf(const char* typeName);

// The operators' rotation helpers. RotateVector turns v by q (w of the result is 1).
// ShortestArc turns direction a onto direction b; for opposite directions, a half turn about
// an axis perpendicular to a.
Math::Vector RotateVector(const Math::Vector& v, const Math::Quaternion& q);
Math::Quaternion ShortestArc(const Math::Vector& a, const Math::Vector& b);

}  // namespace Detail

class Skeleton {
public:
    enum Flags : std::uint8_t {
        kOwnsArrays = 0x1,  // arrays came from the global space, not an arena
        kHasOperators = 0x2,
        kBuilt = 0x4,
        kOperatorsEnabled = 0x8,
        kSmallWorkingSet = 0x10,
        kOperatorPass = 0x20,
        kRootOverride = 0x40,
    };
    // The small-working-set test: joints x 416 + operators x 24 + operator bytes + inputs x 160
    // + driver bytes below 204,624. A threshold from the 32-bit build, not a size here.
    static constexpr std::uint32_t kSmallSetBytesPerJoint = 416;
    static constexpr std::uint32_t kSmallSetBytesPerOperator = 24;
    static constexpr std::uint32_t kSmallSetBytesPerInput = 160;
    static constexpr std::uint32_t kSmallSetThreshold = 204624;

    Skeleton();
    // Ends the joints and frees what was taken one by one (never arena memory).
    ~Skeleton();
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    // Builds a prototype from count containers (their joints one after the other). Arrays come
    // from the open arena, else the global space. False, with the skeleton left empty, when
    // memory cannot be had.
    bool BuildFromHierarchy(int count, ::Varn::Kiva::Engine::Dw::ResourceLoader::IHierarchyData* const* containers);
    // An instance of prototype (which must outlive it). False, left empty, when memory cannot be had.
    bool CloneFrom(const Skeleton& prototype);
    // What BuildFromHierarchy and the skeleton object take from an arena: each piece rounded
    // up to 16 as the arena rounds it.
    // Arena bytes CloneFrom (this) takes, the Skeleton object itself included.
    std::size_t CloneArenaBytes() const;
    static std::size_t PrototypeArenaBytes(std::uint32_t joints, std::uint64_t nameBytes, std::uint32_t inputs,
                                           std::uint32_t operators);

    // -1 when absent (always on an empty skeleton).
    std::int16_t FindJointIndex(const char* name) const;
    void UpdateJointMatrix(int i);
    void UpdateAllMatrices();  // 0 ... n - 1 in index order
    Math::Matrix44 GetJointWorldMatrix(int i) const;
    void ResetJoint(int i);
    void ResetAllJoints();
    void ResetUndrivenJoints();  // joints without kPoseDriven
    static Math::Quaternion GetRotation(const JointPose& pose);
    static Math::Matrix44 GetJointLocalMatrix(const JointPose& pose);
    // The joint and every joint below it, in index order; empty for an index outside the joints.
    std::vector<Detail::Joint*> GetSubtreeJoints(int index) const;
    std::vector<Detail::Joint*> GetJoints() const;

    int GetJointCount() const { return jointCount_; }
    Detail::Joint* GetJoint(int i) const { return joints_ + i; }
    JointPose* GetPose(int i) const { return poses_ + i; }          // -1 is the root record
    JointMatrix* GetMatrixRecord(int i) const { return matrices_ + i; }  // -1 is the root record
    // Places the root record: its matrix, and the rotation and scale the joints take from it
    // (a joint's rotation follows its parent's rotation, not its parent's matrix).
    void SetRootMatrix(const Math::Matrix44& m);
    // The stored root transform that kRootOverride asks to be put on the root joint after
    // motion (an attached model carries its parent joint's scale this way).
    void SetRootOverride(const Math::Vector& translation, const Math::Quaternion& rotation, const Math::Vector& scale) {
        rootTranslation_ = translation;
        rootRotation_ = rotation;
        rootScale_ = scale;
    }
    const Math::Vector& GetRootOverrideTranslation() const { return rootTranslation_; }
    const Math::Quaternion& GetRootOverrideRotation() const { return rootRotation_; }
    const Math::Vector& GetRootOverrideScale() const { return rootScale_; }
    std::uint8_t GetFlags() const { return flags_; }
    void SetFlags(std::uint8_t flags) { flags_ = flags; }
    // Cleared while the owner has suspended the skeleton's update: the second matrix pass
    // then leaves the joints alone.
    void SetUpdateActive(bool active) { updateActive_ = active; }
    bool IsUpdateActive() const { return updateActive_; }
    Math::Matrix44& SkeletonMatrix() { return skeletonMatrix_; }
    const Skeleton* GetPrototype() const { return prototype_; }
    std::uint16_t GetOperatorBytes() const { return operatorBytes_; }
    std::uint16_t GetDriverBytes() const { return driverBytes_; }

    // Joint operators (SkeletonOperators.cpp).
    // Clears kOperatorPass; with operators enabled and present, measures and applies them.
    void RunOperators();
    void ApplyOperators();
    void ClearOperatorInputs();
    // Input i measured once per evaluation.
    const OperatorInputWork& GetOperatorInput(int i);
    // A driver's curve at x; the curve kind is 0-3 in a checked binary.
    static float EvaluateDriver(const unsigned char* driver, float x);
    // The skeleton data moved by delta: the prototype's table pointers follow it.
    void RelocateOperatorTables(std::ptrdiff_t delta);
    const unsigned char* GetDriverTable() const { return Tables().drivers_; }
    const OperatorBinding* GetBindings() const { return bindings_; }

private:
    const Skeleton& Tables() const { return prototype_ ? *prototype_ : *this; }
    bool AllocateArrays(std::uint32_t n, std::uint64_t nameBytes);
    bool AllocateOperatorWork();
    void BindOperators();
    void MarkParentOperated();
    void Release();
    void* Take(std::size_t size);

    Math::Matrix44 skeletonMatrix_;
    JointPose* poses_ = nullptr;        // past the root record
    JointMatrix* matrices_ = nullptr;   // past the root record
    std::int32_t jointCountCopy_ = 0;
    Math::Vector rootScale_{1, 1, 1, 1};
    Math::Vector rootTranslation_{0, 0, 0, 0};
    Math::Quaternion rootRotation_;
    std::uint16_t jointCount_ = 0;
    std::uint16_t operatorBytes_ = 0;
    std::uint16_t driverBytes_ = 0;
    std::uint8_t flags_ = 0;
    bool updateActive_ = true;
    Detail::Joint* joints_ = nullptr;
    std::int16_t* chains_ = nullptr;   // {next, index} per joint
    std::int16_t* buckets_ = nullptr;  // 2n heads
    char* names_ = nullptr;
    const unsigned char* header_ = nullptr;
    const unsigned char* inputs_ = nullptr;
    const unsigned char* operators_ = nullptr;
    const unsigned char* drivers_ = nullptr;
    const Skeleton* prototype_ = nullptr;
    OperatorInputWork* work_ = nullptr;
    OperatorBinding* bindings_ = nullptr;
    std::uint32_t inputCount_ = 0;      // of the tables this skeleton evaluates
    std::uint32_t operatorCount_ = 0;
};

// A read-only view over a joint vector such as GetJoints returns (which must outlive it).
// An entry outside 0 .. count - 1 answers the identity, "" and -1, with a level-2 report.
class JointListView {
public:
    explicit JointListView(const std::vector<Detail::Joint*>& joints) : joints_(joints) {}
    int GetCount() const { return static_cast<int>(joints_.size()); }
    Math::Matrix44 GetLocalMatrix(int i) const;
    const char* GetName(int i) const;
    int GetParentIndex(int i) const;

private:
    bool InRange(int i, const char* what) const;
    const std::vector<Detail::Joint*>& joints_;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
