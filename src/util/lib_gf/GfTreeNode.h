// An intrusive tree node: parent, first and last child, previous and next sibling. Children
// are visited from the first child along the next-sibling links. Nodes are not owned by the
// tree links; the owner of a tree destroys it. Base lets a node family choose its allocation.
#pragma once

namespace Gf {

struct GfTreeNodeNoBase {};

template <class T, class Base = GfTreeNodeNoBase>
class GfTreeNode : public Base {
public:
    T* getParent() const { return parent_; }
    T* getFirstChild() const { return firstChild_; }
    T* getLastChild() const { return lastChild_; }
    T* getNextSibling() const { return nextSibling_; }
    T* getPrevSibling() const { return prevSibling_; }

    // Appends child (detached first when it hangs elsewhere) as the last child; null does nothing.
    void appendChild(T* child) {
        if (child == nullptr) return;
        child->detach();
        child->parent_ = self();
        child->prevSibling_ = lastChild_;
        if (lastChild_ != nullptr)
            lastChild_->nextSibling_ = child;
        else
            firstChild_ = child;
        lastChild_ = child;
    }
    // Links the sibling chain that starts at node (node and every sibling after it) right after
    // this node, under this node's parent. A chain that hangs under a parent is unlinked from
    // it first, leaving that parent's first and last child sound; every chain node then takes
    // this node's parent. Nothing for a null node, a node without a parent, or a chain that
    // holds this node or one of its ancestors (the tree would hang from itself).
    void insertAfter(T* node) {
        if (node == nullptr || parent_ == nullptr) return;
        T* last = node;
        for (T* n = node; n != nullptr; n = n->nextSibling_) {
            for (const GfTreeNode* up = this; up != nullptr; up = up->parent_)
                if (up == n) return;
            last = n;
        }
        // The chain runs to the end of its sibling list, so cutting it off ends that list at
        // node's previous sibling.
        if (node->prevSibling_ != nullptr)
            node->prevSibling_->nextSibling_ = nullptr;
        else if (node->parent_ != nullptr)
            node->parent_->firstChild_ = nullptr;
        if (node->parent_ != nullptr) node->parent_->lastChild_ = node->prevSibling_;
        for (T* n = node; n != nullptr; n = n->nextSibling_) n->parent_ = parent_;
        T* next = nextSibling_;  // read after the cut: it may have been the chain's old place
        node->prevSibling_ = self();
        last->nextSibling_ = next;
        if (next != nullptr)
            next->prevSibling_ = last;
        else
            parent_->lastChild_ = last;
        nextSibling_ = node;
    }
    // Unlinks this node (with its subtree) from its parent; nothing when it has none. The
    // former parent, or null.
    T* detach() {
        if (parent_ == nullptr) return nullptr;
        T* former = parent_;
        if (prevSibling_ != nullptr)
            prevSibling_->nextSibling_ = nextSibling_;
        else
            parent_->firstChild_ = nextSibling_;
        if (nextSibling_ != nullptr)
            nextSibling_->prevSibling_ = prevSibling_;
        else
            parent_->lastChild_ = prevSibling_;
        parent_ = prevSibling_ = nextSibling_ = nullptr;
        return former;
    }

private:
    T* self() { return static_cast<T*>(this); }

    T* parent_ = nullptr;
    T* firstChild_ = nullptr;
    T* lastChild_ = nullptr;
    T* prevSibling_ = nullptr;
    T* nextSibling_ = nullptr;
};

}  // namespace Gf
