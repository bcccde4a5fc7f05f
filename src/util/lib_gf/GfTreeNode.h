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
    // Links node (detached first when it hangs elsewhere) as this node's next sibling, under
    // this node's parent; nothing for a null node, this node itself, or a node without a parent.
    void insertAfter(T* node) {
        if (node == nullptr || node == self() || parent_ == nullptr) return;
        node->detach();
        node->parent_ = parent_;
        node->prevSibling_ = self();
        node->nextSibling_ = nextSibling_;
        if (nextSibling_ != nullptr)
            nextSibling_->prevSibling_ = node;
        else
            parent_->lastChild_ = node;
        nextSibling_ = node;
    }
    // Unlinks this node (with its subtree) from its parent; nothing when it has none.
    void detach() {
        if (parent_ == nullptr) return;
        if (prevSibling_ != nullptr)
            prevSibling_->nextSibling_ = nextSibling_;
        else
            parent_->firstChild_ = nextSibling_;
        if (nextSibling_ != nullptr)
            nextSibling_->prevSibling_ = prevSibling_;
        else
            parent_->lastChild_ = prevSibling_;
        parent_ = prevSibling_ = nextSibling_ = nullptr;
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
