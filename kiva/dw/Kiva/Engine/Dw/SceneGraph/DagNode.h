// The tree node: parent, first-child and next-sibling links, children in insertion order.
// The parent holds one counted reference on each child; the parent link is not counted.
// One thread at a time changes a given tree.
#pragma once
#include <Kiva/Engine/Dw/SceneGraph/Node.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class DagNode : public Node {
public:
    static NodeTypeInfo typeInfo;

    DagNode() = default;
    // Unlinks itself from a parent still set (without touching counts), then clears each
    // child's parent link and releases it; a child with another holder survives.
    ~DagNode() override;

    const NodeTypeInfo* GetTypeInfo() const override { return &typeInfo; }
    // Takes the transform of source; does nothing here and answers true.
    virtual bool CopyTransform(const DagNode* source);

    // Moves child (out of any parent, this one included) to the end of this node's children;
    // the net effect is one reference held by this node. A null child does nothing.
    void AddChild(ReferencePtr<DagNode> child);
    // Unlinks child and releases it (which may delete it); false when it is not a child.
    bool RemoveChild(DagNode* child);
    // RemoveChild on the parent; false without a parent.
    bool Detach();

    DagNode* GetParent() const { return parent_; }
    DagNode* GetFirstChild() const { return firstChild_; }
    DagNode* GetNextSibling() const { return nextSibling_; }

private:
    DagNode* parent_ = nullptr;
    DagNode* firstChild_ = nullptr;
    DagNode* nextSibling_ = nullptr;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
