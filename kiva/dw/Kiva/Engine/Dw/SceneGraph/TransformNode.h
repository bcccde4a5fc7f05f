// Nodes with named numeric attributes: the IAttributeAccessor interface, AttributedNode (no
// attributes of its own) and TransformNode (translation, rotation, Euler switch, lock).
// Attribute names compare as exact C strings.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class IAttributeAccessor {
public:
    virtual ~IAttributeAccessor() = default;
    virtual const char* GetName() const = 0;
    virtual const char* GetSecondName() const { return ""; }  // joints name a second text
    // False (out untouched) for a name the node does not know.
    virtual bool GetAttribute(const char* name, float* out) const = 0;
    virtual bool SetAttribute(const char* name, float value) = 0;
    // FNV-1 of GetName with bit 31 cleared.
    virtual std::uint32_t GetNameHash() const;
    // Joint channels: the rest translation, rotation and scale (four floats each) and the
    // joint id; null and 0 for nodes.
    virtual const float* GetRestTranslation() const { return nullptr; }
    virtual const float* GetRestRotation() const { return nullptr; }
    virtual const float* GetRestScale() const { return nullptr; }
    virtual std::uint32_t GetJointId() const { return 0; }
    virtual bool IsJoint() const { return false; }
};

class AttributedNode : public NodeTrait<AttributedNode, DagNode>, public IAttributeAccessor {
public:
    static NodeTypeInfo typeInfo;

    const char* GetName() const override { return DagNode::GetName(); }
    bool GetAttribute(const char* name, float* out) const override;
    bool SetAttribute(const char* name, float value) override;
};

class TransformNode : public NodeTrait<TransformNode, AttributedNode> {
public:
    static NodeTypeInfo typeInfo;
    static constexpr std::uint32_t kEulerOff = 1u << 0;          // "useeuler" reads 0
    static constexpr std::uint32_t kAttributesLocked = 1u << 1;  // every SetAttribute fails

    bool IsTransformNode() const override { return true; }
    // "useeuler", "rx"/"qx", "ry"/"qy", "rz"/"qz", "qw" (1), "tx", "ty", "tz", "sx", "sy", "sz" (1).
    bool GetAttribute(const char* name, float* out) const override;
    // False while locked. "useeuler" > 0 turns Euler angles on, anything else off; "qx".."qw"
    // turn them off without storing; the rotation, translation and scale names are accepted
    // without storing.
    bool SetAttribute(const char* name, float value) override;
    // Takes translation and rotation from a transform-node source (others are ignored) and
    // copies them into the reference values. Always true.
    bool CopyTransform(const DagNode* source) override;

    const float* GetTranslation() const { return translation_; }
    const float* GetRotation() const { return rotation_; }
    const float* GetReferenceTranslation() const { return referenceTranslation_; }
    const float* GetReferenceRotation() const { return referenceRotation_; }
    void SetTranslation(float x, float y, float z);
    void SetRotation(float x, float y, float z);
    std::uint32_t GetFlags() const { return flags_; }
    void SetFlags(std::uint32_t flags) { flags_ = flags; }
    float* GetBlock() { return block_; }  // sixteen floats kept for derived kinds

private:
    float block_[16] = {};
    float translation_[3] = {};
    float rotation_[3] = {};
    float referenceTranslation_[3] = {};
    float referenceRotation_[3] = {};
    std::uint32_t flags_ = 0;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
