/*
 * Answers reads and writes of named numeric attributes by comparing the name against fixed
 * strings, and passes unknown names to the base class, which refuses them. Reads draw on the
 * translation and rotation arrays and the flag word. Writes by name touch nothing but the Euler
 * flag, so stored values change through SetTranslation, SetRotation or CopyTransform.
 */
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

VIREO_REGISTER_NODE_TYPE(AttributedNode, &DagNode::typeInfo);
VIREO_REGISTER_NODE_TYPE(TransformNode, &AttributedNode::typeInfo);

std::uint32_t IAttributeAccessor::GetNameHash() const { return HashName(GetName()) & 0x7FFFFFFFu; }

bool AttributedNode::GetAttribute(const char*, float*) const { return false; }
bool AttributedNode::SetAttribute(const char*, float) { return false; }

namespace {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

// The result sits in a local until a name matches, so a failed lookup leaves the caller's float
// untouched. The r and q names share storage: after SetRotation(0.5, 0, 0) both "rx" and "qx" read
// 0.5.
bool TransformNode::GetAttribute(const char* name, float* out) const {
    if (!name || !out) return false;
    float value;
    if (Is(name, "useeuler")) value = (flags_ & kEulerOff) ? 0.0f : 1.0f;
    else if (Is(name, "rx") || Is(name, "qx")) value = rotation_[0];
    else if (Is(name, "ry") || Is(name, "qy")) value = rotation_[1];
    else if (Is(name, "rz") || Is(name, "qz")) value = rotation_[2];
    else if (Is(name, "qw")) value = 1.0f;
    else if (Is(name, "tx")) value = translation_[0];
    else if (Is(name, "ty")) value = translation_[1];
    else if (Is(name, "tz")) value = translation_[2];
    else if (Is(name, "sx") || Is(name, "sy") || Is(name, "sz")) value = 1.0f;
    else return AttributedNode::GetAttribute(name, out);
    *out = value;
    return true;
}

bool TransformNode::SetAttribute(const char* name, float value) {
    if ((flags_ & kAttributesLocked) || !name) return false;
    if (Is(name, "useeuler")) {
        // Only the sign counts: writing 0.25 reads back as 1, while 0, negatives and NaN fail the
        // comparison and read back as 0.
        if (value > 0.0f) flags_ &= ~kEulerOff;
        else flags_ |= kEulerOff;
        return true;
    }
    if (Is(name, "qx") || Is(name, "qy") || Is(name, "qz") || Is(name, "qw")) {
        flags_ |= kEulerOff;
        return true;
    }
    // True here means the name is known, not that a later read returns the value.
    static const char* const kAccepted[] = {"rx", "ry", "rz", "tx", "ty", "tz", "sx", "sy", "sz"};
    for (const char* accepted : kAccepted)
        if (Is(name, accepted)) return true;
    return AttributedNode::SetAttribute(name, value);
}

// Flags and the sixteen-float block are not copied. The cast relies on IsTransformNode being true
// for TransformNode and its descendants alone.
bool TransformNode::CopyTransform(const DagNode* source) {
    if (source && source->IsTransformNode()) {
        const auto* from = static_cast<const TransformNode*>(source);
        std::memcpy(translation_, from->translation_, sizeof translation_);
        std::memcpy(rotation_, from->rotation_, sizeof rotation_);
    }
    // Runs even when the source was null or of another kind; the node's own current values then
    // become the reference.
    std::memcpy(referenceTranslation_, translation_, sizeof translation_);
    std::memcpy(referenceRotation_, rotation_, sizeof rotation_);
    return true;
}

void TransformNode::SetTranslation(float x, float y, float z) {
    translation_[0] = x;
    translation_[1] = y;
    translation_[2] = z;
}

void TransformNode::SetRotation(float x, float y, float z) {
    rotation_[0] = x;
    rotation_[1] = y;
    rotation_[2] = z;
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
