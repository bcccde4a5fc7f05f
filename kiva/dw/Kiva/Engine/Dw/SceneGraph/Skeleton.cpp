/*
 * Builds a prototype skeleton from hierarchy containers, clones it, and turns joint poses into
 * model, skinning and world matrices. Building and cloning both start with Release, decide from
 * the open arena whether the arrays are owned, and then allocate; when an allocation fails,
 * Release undoes the partial state. Joints, poses and matrices are parallel arrays sharing one
 * index, and the last two have a root record at index -1. UpdateJointMatrix reads the parent's
 * finished matrices, so joints are updated in rising index order. A clone borrows names and
 * delegates from its prototype, which must outlive it.
 */
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>

#include <Kiva/Engine/Dw/Renderer/RendererMemory.h>
#include <Kiva/Engine/Dw/ResourceLoader/HierarchyData.h>
#include <Kiva/Engine/Dw/SceneGraph/Node.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Mem = ::Varn::Kiva::Engine::Memory;
using ::Varn::Kiva::Engine::Dw::ResourceLoader::IHierarchyData;

namespace {

constexpr std::size_t kJointPrefix = 16;  // the joint count before the joint array

// Rounds up to a multiple of 16: 16 stays 16, 17 gives 32.
std::size_t Round16(std::uint64_t n) { return static_cast<std::size_t>((n + 15) & ~std::uint64_t{15}); }
// Joints are padded to a multiple of four: 5 joints take 8 records plus the root, 9 in all, and 0
// joints still take 1.
std::uint32_t PaddedRecords(std::uint32_t n) { return ((n + 3) & ~3u) + 1; }  // + the root record

// The node-name hash: characters at even positions, 25 bits kept.
std::uint32_t NodeNameHash(const char* name) {
    // Because odd positions are skipped, different names can collide: "ab" and "ac" both give 0x61
    // ^ 0x3080 = 0x30E1. A lookup must therefore compare the full name as well.
    std::uint32_t h = 0;
    for (std::size_t i = 0; name[i]; ++i) {
        if (i & 1) continue;
        h ^= static_cast<unsigned char>(name[i]);
        h ^= h << 7;
        h &= 0x1FFFFFFu;
    }
    return h;
}

}  // namespace

JointPose::JointPose() {
    // The override values start as NaN, so arithmetic on them before they are set gives NaN
    // instead of a believable pose.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    overrideRotation = Math::Quaternion(nan, nan, nan, nan);
    overrideTranslation = Math::Vector(nan, nan, nan, nan);
    inverseBind.setIdentity();
}

JointMatrix::JointMatrix() {
    model.setIdentity();
    skinning.setIdentity();
}

namespace Detail {

// Writes to whichever translation is in effect, so an overridden joint keeps its stored
// translation. w is forced to 1, which the matrix update needs to add the parent's position.
void SetJointTranslation(Joint& joint, const Math::Vector& t) {
    JointPose* pose = joint.GetPose();
    if (!pose) return;
    (pose->override == 1 ? pose->overrideTranslation : pose->translation) = Math::Vector(t.x, t.y, t.z, 1.0f);
}

// The result goes into the joint's packed word from bit 10. Null and unknown type names both give
// 5.
std::uint32_t JointKindOf(const char* type) {
    if (!type) return 5;
    if (std::strcmp(type, "JointRootNode") == 0) return 1;
    if (std::strcmp(type, "JointEffectorNode") == 0) return 2;
    if (std::strcmp(type, "NullNode") == 0) return 0;
    if (std::strcmp(type, "MODEL") == 0) return 3;
    if (std::strcmp(type, "LightNode") == 0) return 4;
    return 5;
}

bool Joint::GetAttribute(const char* name, float* out) const {
    if (!delegate_ || !delegate_->GetAttribute(name, out)) return false;
    // The delegate must know the attribute, but the answer for "useeuler" comes from the pose
    // flag, which belongs to this skeleton; clones share the delegate.
    if (name && out && std::strcmp(name, "useeuler") == 0) *out = (pose_->flags & kPoseQuaternion) ? 0.0f : 1.0f;
    return true;
}

bool Joint::SetAttribute(const char* name, float value) {
    if (!delegate_ || !delegate_->SetAttribute(name, value)) return false;
    if (name && std::strcmp(name, "useeuler") == 0) {
        // Only the way the stored rotation is read changes; its numbers are not converted.
        if (value > 0.0f) pose_->flags &= ~kPoseQuaternion;
        else pose_->flags |= kPoseQuaternion;
    }
    return true;
}

void Joint::SetOverride(const Math::Quaternion& rotation, const Math::Vector& translation) {
    // From here on the stored rotation and translation are ignored, while scale still applies.
    // ResetJoint ends the override.
    pose_->override = 1;
    pose_->overrideRotation = rotation;
    pose_->overrideTranslation = Math::Vector(translation.x, translation.y, translation.z, 1.0f);
}

}  // namespace Detail

Skeleton::Skeleton() { skeletonMatrix_.setIdentity(); }

Skeleton::~Skeleton() { Release(); }

void Skeleton::Release() {
    // Ownership is read from the current flags, so callers must run Release before they change
    // them. Joint destructors run in both cases; only owned memory is freed.
    const bool owns = (flags_ & kOwnsArrays) != 0;
    for (int i = 0; i < jointCount_; ++i) joints_[i].~Joint();
    if (owns) {
        // The pointers kept are not the start of their blocks: joints follow a 16-byte prefix, and
        // poses and matrices follow one root record.
        if (joints_) Mem::FreeBlock(reinterpret_cast<unsigned char*>(joints_) - kJointPrefix);
        if (poses_) Mem::FreeBlock(poses_ - 1);
        if (matrices_) Mem::FreeBlock(matrices_ - 1);
        Mem::FreeBlock(chains_);
        Mem::FreeBlock(buckets_);
        Mem::FreeBlock(names_);
        Mem::FreeBlock(work_);
        Mem::FreeBlock(bindings_);
    }
    joints_ = nullptr;
    poses_ = nullptr;
    matrices_ = nullptr;
    chains_ = buckets_ = nullptr;
    names_ = nullptr;
    work_ = nullptr;
    bindings_ = nullptr;
    jointCount_ = 0;
    jointCountCopy_ = 0;
    header_ = inputs_ = operators_ = drivers_ = nullptr;
    inputCount_ = operatorCount_ = 0;
}

void* Skeleton::Take(std::size_t size) {
    // kOwnsArrays must be settled before the first call, since it picks the source here and
    // decides in Release what is freed.
    if (flags_ & kOwnsArrays) return Mem::GetGlobalSpace()->Allocate(size, Mem::MakeTag("Kiva.Dw.SceneGraph"));
    return AllocateFixed(size);
}

std::size_t Skeleton::PrototypeArenaBytes(std::uint32_t n, std::uint64_t nameBytes, std::uint32_t inputs,
                                          std::uint32_t operators) {
    // Must mirror the Take calls in AllocateArrays and AllocateOperatorWork, plus the Skeleton
    // itself. Each block is rounded on its own, as the arena does: for 5 joints, chains and
    // buckets need 20 bytes each and count as 32 + 32. An array added there without being added
    // here makes the arena too small.
    std::size_t total = Round16(sizeof(Skeleton));
    if (n) {
        total += Round16(kJointPrefix + std::uint64_t{sizeof(Detail::Joint)} * n);
        total += Round16(4ull * n) + Round16(4ull * n);  // chains, buckets
    }
    total += Round16(std::uint64_t{sizeof(JointPose)} * PaddedRecords(n)) +
             Round16(std::uint64_t{sizeof(JointMatrix)} * PaddedRecords(n));
    if (nameBytes) total += Round16(nameBytes);
    if (operators) {
        if (inputs) total += Round16(std::uint64_t{sizeof(OperatorInputWork)} * inputs);
        total += Round16(std::uint64_t{sizeof(OperatorBinding)} * operators);
    }
    return total;
}

std::size_t Skeleton::CloneArenaBytes() const {
    // No name bytes, because a clone points at the prototype's names. Operators count only when
    // the prototype has bindings, the same test CloneFrom makes.
    return PrototypeArenaBytes(jointCount_, 0, inputCount_, bindings_ ? operatorCount_ : 0);
}

bool Skeleton::AllocateArrays(std::uint32_t n, std::uint64_t nameBytes) {
    const std::uint32_t records = PaddedRecords(n);
    if (n) {
        auto* block = static_cast<unsigned char*>(Take(kJointPrefix + sizeof(Detail::Joint) * std::size_t{n}));
        if (!block) return false;
        std::memcpy(block, &n, sizeof n);
        joints_ = reinterpret_cast<Detail::Joint*>(block + kJointPrefix);
        for (std::uint32_t i = 0; i < n; ++i) ::new (static_cast<void*>(joints_ + i)) Detail::Joint();
        jointCount_ = static_cast<std::uint16_t>(n);  // from here on Release ends the joints
        // Both tables hold 2n 16-bit values. A chain entry is a pair, next entry and joint index;
        // a bucket holds the first entry of its chain, or -1 when empty.
        chains_ = static_cast<std::int16_t*>(Take(4 * std::size_t{n}));
        buckets_ = static_cast<std::int16_t*>(Take(4 * std::size_t{n}));
        if (!chains_ || !buckets_) return false;
        for (std::uint32_t i = 0; i < 2 * n; ++i) buckets_[i] = -1;
    }
    auto* poses = static_cast<JointPose*>(Take(sizeof(JointPose) * std::size_t{records}));
    if (!poses) return false;
    for (std::uint32_t i = 0; i < records; ++i) new (poses + i) JointPose();
    // Stepping past the first record makes index -1 the root, which stands in as parent for joints
    // that have none.
    poses_ = poses + 1;
    auto* matrices = static_cast<JointMatrix*>(Take(sizeof(JointMatrix) * std::size_t{records}));
    if (!matrices) return false;
    for (std::uint32_t i = 0; i < records; ++i) new (matrices + i) JointMatrix();
    matrices_ = matrices + 1;
    // Padding records name themselves as parent. With 5 joints these are records 5, 6 and 7.
    for (std::uint32_t i = n; i + 1 < records; ++i) poses_[i].parent = static_cast<std::int16_t>(i);
    if (nameBytes) {
        names_ = static_cast<char*>(Take(static_cast<std::size_t>(nameBytes)));
        if (!names_) return false;
    }
    jointCountCopy_ = static_cast<std::int32_t>(n);
    return true;
}

bool Skeleton::AllocateOperatorWork() {
    // No operators is a success and leaves both pointers null. The bindings are only allocated
    // here; BindOperators has to run afterwards.
    if (operatorCount_ == 0) return true;
    if (inputCount_) {
        work_ = static_cast<OperatorInputWork*>(Take(sizeof(OperatorInputWork) * std::size_t{inputCount_}));
        if (!work_) return false;
        std::memset(static_cast<void*>(work_), 0, sizeof(OperatorInputWork) * std::size_t{inputCount_});
    }
    bindings_ = static_cast<OperatorBinding*>(Take(sizeof(OperatorBinding) * std::size_t{operatorCount_}));
    return bindings_ != nullptr;
}

bool Skeleton::BuildFromHierarchy(int count, IHierarchyData* const* containers) {
    Release();
    rootScale_ = Math::Vector(1, 1, 1, 1);
    rootTranslation_ = Math::Vector(0, 0, 0, 0);
    rootRotation_ = Math::Quaternion();
    // Only bit 0x80 survives from the earlier flags.
    flags_ = static_cast<std::uint8_t>((flags_ & 0x80) + kOperatorsEnabled);
    if (!::Varn::Kiva::Engine::Dw::Renderer::IsFixedMemoryActive()) flags_ |= kOwnsArrays;
    prototype_ = nullptr;

    std::uint32_t n = 0;
    std::uint64_t nameBytes = 0;
    for (int c = 0; c < count; ++c) {
        IHierarchyData* h = containers[c];
        for (int j = 0; j < h->GetNodeCount(); ++j) {
            h->SelectNodeByIndex(j);
            // The 2 covers the terminators of both names, which are stored even when the second
            // name is empty.
            nameBytes += std::strlen(h->GetNodeName()) + std::strlen(h->GetNodeSecondName()) + 2;
        }
        n += static_cast<std::uint32_t>(h->GetNodeCount());
    }
    // Joint indexes are kept in signed 16-bit fields where -1 means none, so 0x7FFF joints is the
    // limit.
    if (n > 0x7FFF || !AllocateArrays(n, nameBytes)) {
        Release();
        return false;
    }

    // Operator tables from the first container only.
    if (count > 0 && containers[0]->GetExtraHeader()) {
        const IHierarchyData* h = containers[0];
        header_ = h->GetExtraHeader();
        inputs_ = h->GetInputRecords();
        operators_ = h->GetOperatorRecords();
        drivers_ = h->GetOperatorEnd();
        // The header starts with three 32-bit counts: inputs, operators and drivers.
        std::memcpy(&inputCount_, header_, 4);
        std::memcpy(&operatorCount_, header_ + 4, 4);
        if (operatorCount_) {
            std::uint32_t driverCount;
            std::memcpy(&driverCount, header_ + 8, 4);
            // A checked binary keeps both tables below 65,536 bytes.
            operatorBytes_ = static_cast<std::uint16_t>(drivers_ - operators_);
            // Driver records vary in length, so the table's size is found by walking it. The key
            // count is read only for curve 1; for others it stays 0.
            const unsigned char* d = drivers_;
            for (std::uint32_t i = 0; i < driverCount; ++i) {
                std::uint32_t curve, keys = 0;
                std::memcpy(&curve, d + 8, 4);
                if (curve == 1) std::memcpy(&keys, d + 20, 4);
                d += ResourceLoader::DriverRecordSize(curve, keys);
            }
            driverBytes_ = static_cast<std::uint16_t>(d - drivers_);
            if (!AllocateOperatorWork()) {
                Release();
                return false;
            }
        }
    }
    const std::uint64_t workingSet = std::uint64_t{n} * kSmallSetBytesPerJoint +
                                     std::uint64_t{operatorCount_} * kSmallSetBytesPerOperator + operatorBytes_ +
                                     std::uint64_t{inputCount_} * kSmallSetBytesPerInput + driverBytes_;
    if (workingSet < kSmallSetThreshold) flags_ |= kSmallWorkingSet;
    flags_ |= kHasOperators;

    // Names are packed one after another in the order they were measured. "hip" with an empty
    // second name takes 3 + 0 + 2 = 5 bytes.
    char* text = names_;
    std::uint32_t j = 0;
    for (int c = 0; c < count; ++c) {
        IHierarchyData* h = containers[c];
        const std::uint32_t first = j;
        for (int k = 0; k < h->GetNodeCount(); ++k, ++j) {
            h->SelectNodeByIndex(k);
            Detail::Joint& joint = joints_[j];
            JointPose& pose = poses_[j];
            joint.pose_ = &pose;
            joint.matrix_ = &matrices_[j];
            const std::int32_t raw = h->GetNodeParent();
            // Parents are numbered within their container and shifted by its first joint: parent 2
            // in a container starting at joint 5 becomes 7. A -1 there becomes 4, the last joint
            // of the container before; in the first container it stays -1.
            const std::int32_t parent = raw >= -1 ? raw + static_cast<std::int32_t>(first) : raw;
            pose.parent = static_cast<std::int16_t>(parent);
            joint.parent_ = parent >= 0 ? &joints_[parent] : nullptr;
            // Bits 0 to 9 hold the joint id, the kind starts at bit 10, and 17 bits of the node
            // value start at bit 15. Larger ids and values are cut by the masks.
            joint.packed_ = (h->GetNodeJointId() & 0x3FFu) | (Detail::JointKindOf(h->GetNodeTypeName()) << 10) |
                            ((h->GetNodeValue() & 0x1FFFFu) << 15);
            if (h->GetNodeFlag4()) pose.flags |= kPoseFromData;
            const std::size_t nameLength = std::strlen(h->GetNodeName());
            std::memcpy(text, h->GetNodeName(), nameLength + 1);
            joint.name_ = text;
            // This hash is separate from NodeNameHash, which picks the bucket below.
            joint.hash_ = HashName(text) & 0x7FFFFFFFu;
            text += nameLength + 1;
            const char* second = h->GetNodeSecondName();
            const std::size_t secondLength = std::strlen(second);
            std::memcpy(text, second, secondLength + 1);
            joint.secondName_ = secondLength ? text : nullptr;
            text += secondLength + 1;
            const float* t = h->GetNodeTranslation();
            const Math::Vector translation(t[0], t[1], t[2], 1.0f);
            if (pose.override == 1) pose.overrideTranslation = translation;
            else pose.translation = translation;
            const float* r = h->GetNodeRotation();
            // Euler input is converted, so the stored rotation is a quaternion for every joint
            // built here.
            const Math::Quaternion q = h->HasNodeQuaternion() ? Math::Quaternion(r[0], r[1], r[2], r[3])
                                                              : Math::Quaternion::fromEuler(r[0], r[1], r[2]);
            pose.rotation = Math::Vector(q.x, q.y, q.z, q.w);
            const float* s = h->GetNodeScale();
            pose.scale = Math::Vector(s[0], s[1], s[2], 1.0f);
            // The rest pose is what ResetJoint restores, so it is taken once translation, rotation
            // and scale are all set.
            pose.restTranslation = pose.translation;
            pose.restRotation = pose.rotation;
            pose.restScale = pose.scale;
            const std::uint32_t bucket = (NodeNameHash(joint.name_) >> 16) % (2 * n);
            // The new joint goes to the head of its chain. Of joints with the same name, the one
            // with the highest index is therefore found first.
            chains_[2 * j] = buckets_[bucket];
            chains_[2 * j + 1] = static_cast<std::int16_t>(j);
            buckets_[bucket] = static_cast<std::int16_t>(j);
        }
    }
    if (bindings_) BindOperators();
    MarkParentOperated();
    ResetAllJoints();
    if (n > 0 && poses_[0].parent == -1) UpdateAllMatrices();
    for (std::uint32_t i = 0; i < n; ++i) {
        JointMatrix& m = matrices_[i];
        // The pose just built becomes the bind pose: its inverse is stored, and the skinning
        // matrix starts as identity apart from rounding. This has to follow the matrix update,
        // which supplies the model matrices.
        m.model.inverseAffine(poses_[i].inverseBind);
        Math::Matrix44 product;
        m.model.multiply(product, poses_[i].inverseBind);
        product.transpose(m.skinning);
    }
    flags_ |= kBuilt;
    return true;
}

// proto must be a different skeleton, since Release runs before anything is read from it.
bool Skeleton::CloneFrom(const Skeleton& proto) {
    Release();
    rootScale_ = proto.rootScale_;
    rootTranslation_ = proto.rootTranslation_;
    rootRotation_ = proto.rootRotation_;
    // Bits 0 and 7 of the prototype's flags are not taken over. kOwnsArrays is set below when no
    // arena is open, whatever memory the prototype uses.
    flags_ = static_cast<std::uint8_t>(proto.flags_ & 0x7E);
    if (!::Varn::Kiva::Engine::Dw::Renderer::IsFixedMemoryActive()) flags_ |= kOwnsArrays;
    operatorBytes_ = proto.operatorBytes_;
    driverBytes_ = proto.driverBytes_;
    const std::uint32_t n = proto.jointCount_;
    if (!AllocateArrays(n, 0)) {
        Release();
        return false;
    }
    prototype_ = &proto;
    // The arrays start at -1, so the root records need their own copy outside the loop.
    matrices_[-1] = proto.matrices_[-1];
    poses_[-1] = proto.poses_[-1];
    for (std::uint32_t i = 0; i < n; ++i) {
        const Detail::Joint& from = proto.joints_[i];
        Detail::Joint& joint = joints_[i];
        joint.name_ = from.name_;
        joint.secondName_ = from.secondName_;
        joint.hash_ = from.hash_;
        joint.packed_ = from.packed_;
        joint.delegate_ = from.delegate_;
        joint.pose_ = &poses_[i];
        joint.matrix_ = &matrices_[i];
        poses_[i] = proto.poses_[i];
        matrices_[i] = proto.matrices_[i];
        // The parent pointer is turned into an index in the prototype's array and then into the
        // clone's own joint, so the hierarchy never points back into the prototype.
        joint.parent_ = from.parent_ ? &joints_[from.parent_ - proto.joints_] : nullptr;
        // The copy may hold an animated or overridden pose; the reset starts the clone at rest.
        ResetJoint(static_cast<int>(i));
        // Chains and buckets hold indexes, not pointers, so they stay valid when copied as they
        // are.
        chains_[2 * i] = proto.chains_[2 * i];
        chains_[2 * i + 1] = proto.chains_[2 * i + 1];
        buckets_[2 * i] = proto.buckets_[2 * i];
        buckets_[2 * i + 1] = proto.buckets_[2 * i + 1];
    }
    // Both counts must be set before AllocateOperatorWork, which sizes its arrays from them.
    inputCount_ = proto.inputCount_;
    operatorCount_ = proto.operatorCount_;
    if (proto.bindings_) {
        if (!AllocateOperatorWork()) {
            Release();
            return false;
        }
        BindOperators();
        MarkParentOperated();
    }
    return true;
}

std::int16_t Skeleton::FindJointIndex(const char* name) const {
    // The test for zero joints also keeps the modulo below from dividing by zero.
    if (!name || jointCount_ == 0) return -1;
    const std::uint32_t bucket = (NodeNameHash(name) >> 16) % (2u * jointCount_);
    for (std::int16_t k = buckets_[bucket]; k != -1; k = chains_[2 * k]) {
        const std::int16_t index = chains_[2 * k + 1];
        if (std::strcmp(joints_[index].name_, name) == 0) return index;
    }
    return -1;
}

Math::Quaternion& JointPose::getLocalRotation(Math::Quaternion& out) const {
    // Unlike Skeleton::GetRotation, this leaves out rotationOffset. The orientation counts only
    // for joints flagged as quaternion.
    if (override == 1) return out = overrideRotation;
    if (flags & kPoseQuaternion) {
        const Math::Quaternion stored(rotation.x, rotation.y, rotation.z, rotation.w);
        return out = Math::Quaternion::fromEuler(orientation.x, orientation.y, orientation.z).multiply(stored);
    }
    return out = Math::Quaternion::fromEuler(rotation.x, rotation.y, rotation.z);
}

Math::Quaternion Skeleton::GetRotation(const JointPose& p) {
    // An override replaces everything, including the offset. Otherwise a quaternion joint combines
    // orientation, stored rotation and offset in that order of multiplication, and a joint in
    // Euler mode does not use its orientation.
    if (p.override == 1) return p.overrideRotation;
    const Math::Vector& o = p.rotationOffset;
    const bool offset = o.x != 0.0f || o.y != 0.0f || o.z != 0.0f;
    if (p.flags & kPoseQuaternion) {
        const Math::Quaternion q(p.rotation.x, p.rotation.y, p.rotation.z, p.rotation.w);
        const Math::Quaternion animated =
            Math::Quaternion::fromEuler(p.orientation.x, p.orientation.y, p.orientation.z).multiply(q);
        return offset ? animated.multiply(Math::Quaternion::fromEuler(o.x, o.y, o.z)) : animated;
    }
    // Euler joints take the offset as added angles.
    return Math::Quaternion::fromEuler(p.rotation.x + o.x, p.rotation.y + o.y, p.rotation.z + o.z);
}

// The result has rotation and translation only; the joint's scale is left out.
Math::Matrix44 Skeleton::GetJointLocalMatrix(const JointPose& p) {
    Math::Matrix44 m;
    m.makeRotationQuaternion(GetRotation(p));
    m.setTranslation(p.override == 1 ? p.overrideTranslation : p.translation);
    return m;
}

void Skeleton::UpdateJointMatrix(int i) {
    JointPose& p = poses_[i];
    if (p.flags & kPoseHeldAtRest) ResetJoint(i);
    // Only a parent with a lower index is used, as its matrices are already up to date in this
    // pass. Any other parent value falls back to the root record.
    const JointMatrix& q = matrices_[p.parent >= 0 && p.parent < i ? p.parent : -1];
    JointMatrix& out = matrices_[i];
    const Math::Quaternion rotation = q.modelRotation.multiply(GetRotation(p));
    Math::Vector scale;
    // Scale is carried down component by component, apart from rotation. A parent scale of (2, 1,
    // 1) with a joint scale of (1, 3, 1) and a multiplier of 1 gives (2, 3, 1), and each rotation
    // row is then multiplied by its own component.
    q.modelScale.mulComponents(scale, p.scaleMultiplier);
    scale.mulComponents(scale, p.scale);
    Math::Matrix44 m;
    m.makeRotationQuaternion(rotation);
    for (int r = 0; r < 3; ++r) {
        const float k = scale[r];
        out.model[r] = Math::Vector(m[r].x * k, m[r].y * k, m[r].z * k, m[r].w * k);
    }
    const Math::Vector& t = p.override == 1 ? p.overrideTranslation : p.translation;
    // The translation goes through the parent's whole matrix, so the parent's scale stretches it:
    // under an unrotated parent at the origin with scale 2, (1, 0, 0) lands at (2, 0, 0).
    q.model.transformVector(out.model[3], t);
    out.modelScale = scale;
    out.modelRotation = rotation;
    Math::Matrix44 product;
    out.model.multiply(product, p.inverseBind);
    // Skinning is stored transposed, unlike the model matrix.
    product.transpose(out.skinning);
}

void Skeleton::SetRootMatrix(const Math::Matrix44& m) {
    JointMatrix& root = matrices_[-1];
    root.model = m;
    Math::Matrix44 axes;
    axes.setIdentity();
    float lengths[3];
    for (int r = 0; r < 3; ++r) {
        // Splits each row into length and direction: (0, 2, 0) gives scale 2 and axis (0, 1, 0). A
        // row of length zero keeps the identity axis, which avoids a division by zero. Joint
        // matrices follow only at their next update.
        lengths[r] = std::sqrt(m[r].x * m[r].x + m[r].y * m[r].y + m[r].z * m[r].z);
        if (lengths[r] > 0.0f)
            axes.row[r] = Math::Vector(m[r].x / lengths[r], m[r].y / lengths[r], m[r].z / lengths[r], 0.0f);
    }
    root.modelRotation = Math::Quaternion::fromMatrix(axes);
    root.modelScale = Math::Vector(lengths[0], lengths[1], lengths[2], 1.0f);
}

void Skeleton::UpdateAllMatrices() {
    for (int i = 0; i < jointCount_; ++i) UpdateJointMatrix(i);
}

Math::Matrix44 Skeleton::GetJointWorldMatrix(int i) const {
    Math::Matrix44 out;
    // The skeleton matrix is applied only here, so moving the whole skeleton needs no joint
    // update.
    skeletonMatrix_.multiply(out, matrices_[i].model);
    return out;
}

void Skeleton::ResetJoint(int i) {
    JointPose& p = poses_[i];
    p.override = 0;
    // The rest rotation is a quaternion, so the flag must be set again in case the joint was
    // switched to Euler angles. Orientation, rotation offset and scale multiplier keep their
    // values.
    p.flags = (p.flags & ~(kPoseDeferredScaleA | kPoseDeferredScaleB)) | kPoseQuaternion;
    p.translation = p.restTranslation;
    p.rotation = p.restRotation;
    p.scale = p.restScale;
    p.secondaryScale = p.restScale;
}

void Skeleton::ResetAllJoints() {
    for (int i = 0; i < jointCount_; ++i) ResetJoint(i);
}

void Skeleton::ResetUndrivenJoints() {
    for (int i = 0; i < jointCount_; ++i)
        if (!(poses_[i].flags & kPoseDriven)) ResetJoint(i);
}

std::vector<Detail::Joint*> Skeleton::GetSubtreeJoints(int index) const {
    std::vector<Detail::Joint*> out;
    if (index < 0 || index >= jointCount_) return out;
    // Parents come before their children, so one pass in index order finds the subtree.
    std::vector<bool> inside(jointCount_, false);
    // With parents -1, 0, 1, 0 and index 1, joint 2 is taken because its parent 1 is inside, and
    // joint 3 is left out because its parent is 0. The starting joint comes first in the result.
    inside[index] = true;
    out.push_back(&joints_[index]);
    for (int j = index + 1; j < jointCount_; ++j) {
        const int parent = poses_[j].parent;
        if (parent >= 0 && parent < j && inside[parent]) {
            inside[j] = true;
            out.push_back(&joints_[j]);
        }
    }
    return out;
}

std::vector<Detail::Joint*> Skeleton::GetJoints() const {
    std::vector<Detail::Joint*> out;
    out.reserve(jointCount_);
    // The pointers lead into the skeleton's own array and are invalid after Release, a rebuild or
    // a new clone into it.
    for (int i = 0; i < jointCount_; ++i) out.push_back(&joints_[i]);
    return out;
}

namespace {
Math::Matrix44 IdentityMatrix() {
    Math::Matrix44 m;
    m.setIdentity();
    return m;
}
}  // namespace

bool JointListView::InRange(int i, const char* what) const {
    // A null entry is refused and reported like an index out of range; callers then return a
    // neutral value.
    if (i >= 0 && i < GetCount() && joints_[static_cast<std::size_t>(i)]) return true;
    Log(2, "[Skeleton] joint list %s: entry %d outside 0..%d", what, i, GetCount() - 1);
    return false;
}

Math::Matrix44 JointListView::GetLocalMatrix(int i) const {
    if (!InRange(i, "matrix")) return IdentityMatrix();
    const JointPose* pose = joints_[static_cast<std::size_t>(i)]->GetPose();
    return pose ? Skeleton::GetJointLocalMatrix(*pose) : IdentityMatrix();
}

const char* JointListView::GetName(int i) const {
    if (!InRange(i, "name")) return "";
    return joints_[static_cast<std::size_t>(i)]->GetName();
}

int JointListView::GetParentIndex(int i) const {
    if (!InRange(i, "parent")) return -1;
    const JointPose* pose = joints_[static_cast<std::size_t>(i)]->GetPose();
    // This is the parent's index in the skeleton, not its position in this list, so the two can
    // differ when the list holds only a subtree.
    return pose ? pose->parent : -1;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
