/*
 * Keeps counted nodes in a tree of singly linked sibling lists. Links are cut before a child is
 * released, because the release may run the child's destructor, which would otherwise search the
 * parent's list again.
 */
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

VIREO_REGISTER_NODE_TYPE(DagNode, nullptr);

DagNode::~DagNode() {
    if (parent_) {
        // link addresses the pointer that leads to a node, so the first child and later ones are
        // unlinked the same way.
        for (DagNode** link = &parent_->firstChild_; *link; link = &(*link)->nextSibling_) {
            if (*link == this) {
                *link = nextSibling_;
                break;
            }
        }
        parent_ = nullptr;
        nextSibling_ = nullptr;
    }
    DagNode* child = firstChild_;
    firstChild_ = nullptr;
    while (child) {
        DagNode* next = child->nextSibling_;  // the release may delete child
        child->parent_ = nullptr;
        child->nextSibling_ = nullptr;
        child->Release();
        child = next;
    }
}

bool DagNode::CopyTransform(const DagNode*) { return true; }

void DagNode::AddChild(ReferencePtr<DagNode> child) {
    DagNode* node = child.Get();
    if (!node) return;
    if (node->parent_) node->parent_->RemoveChild(node);  // the holder keeps it alive
    node->parent_ = this;
    node->nextSibling_ = nullptr;
    // The walk starts after the removal above, so adding A again to A, B, C gives B, C, A.
    DagNode** link = &firstChild_;
    while (*link) link = &(*link)->nextSibling_;
    *link = node;
    node->AddRef();
}

bool DagNode::RemoveChild(DagNode* child) {
    if (!child) return false;
    for (DagNode** link = &firstChild_; *link; link = &(*link)->nextSibling_) {
        if (*link != child) continue;
        *link = child->nextSibling_;
        child->parent_ = nullptr;
        child->nextSibling_ = nullptr;
        child->Release();
        return true;
    }
    return false;
}

bool DagNode::Detach() { return parent_ ? parent_->RemoveChild(this) : false; }

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
