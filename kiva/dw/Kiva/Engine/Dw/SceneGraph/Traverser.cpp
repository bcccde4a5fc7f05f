/*
 * Walks a tree in pre-order using a heap array of node pointers in place of recursion. Each entry
 * is the next node to handle on its level, so the array grows with depth and not with the number
 * of siblings. The filter's answer decides whether a node is visited and whether its children are
 * pushed.
 */
#include <Kiva/Engine/Dw/SceneGraph/Traverser.h>

#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <Kiva/Engine/Dw/SceneGraph/SceneGraphLog.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstring>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

constexpr const char* kLabel = "Kiva.Dw.SceneGraph";

DagNode** AllocateStack(std::int32_t capacity) {
    if (capacity <= 0) return nullptr;
    return static_cast<DagNode**>(Mem::GetGlobalSpace()->Allocate(sizeof(DagNode*) * std::size_t(capacity), kLabel));
}

}  // namespace

Traverser::Traverser(std::int32_t capacity) : capacity_(capacity > 0 ? capacity : 0), stack_(AllocateStack(capacity)) {
    // A null stack must go with capacity 0, so that the first Push finds depth equal to capacity
    // and allocates before it writes.
    if (!stack_) capacity_ = 0;
}

Traverser::~Traverser() { Mem::FreeBlock(stack_); }

bool Traverser::Push(DagNode* node) {
    if (depth_ == capacity_) {
        // Trees come from data, so their depth is not ours to bound: grow instead of overrunning.
        const std::int32_t grown = capacity_ > 0 ? capacity_ * 2 : 32;
        DagNode** bigger = AllocateStack(grown);
        if (!bigger) {
            if (!overflowReported_) Log(3, "[Traverser] a tree deeper than %d levels is walked only to that depth", capacity_);
            overflowReported_ = true;
            return false;
        }
        // The old array is freed only after the new one exists and holds its entries, so a failed
        // allocation leaves the walk able to continue. The depth test avoids copying from a null
        // stack.
        if (depth_ > 0) std::memcpy(bigger, stack_, sizeof(DagNode*) * std::size_t(depth_));
        Mem::FreeBlock(stack_);
        stack_ = bigger;
        capacity_ = grown;
    }
    stack_[depth_++] = node;
    return true;
}

void Traverser::Traverse(DagNode* root, IVisitor* visitor, ITraverseFilter* filter) {
    if (!root) return;
    depth_ = 0;
    overflowReported_ = false;
    std::int32_t answer = filter ? filter->Filter(root) : ITraverseFilter::kVisit;
    if (answer == ITraverseFilter::kVisit && visitor) visitor->Visit(root);
    // Only the root's children are pushed, never its siblings, which keeps the walk inside the
    // subtree.
    if (answer != ITraverseFilter::kSkipSubtree && root->GetFirstChild()) Push(root->GetFirstChild());
    while (depth_ > 0) {
        DagNode* node = stack_[depth_ - 1];
        answer = filter ? filter->Filter(node) : ITraverseFilter::kVisit;
        // The entry moves on to the sibling before the child is pushed above it. For a root with
        // children A and B, where A has child A1, the stack goes [A], [B, A1], [B], empty, and the
        // visits run root, A, A1, B.
        if (node->GetNextSibling()) stack_[depth_ - 1] = node->GetNextSibling();
        else --depth_;
        if (answer == ITraverseFilter::kSkipSubtree) continue;
        if (answer == ITraverseFilter::kVisit && visitor) visitor->Visit(node);
        // Read after Visit, so the node must outlive that call, and children the visitor attaches
        // are walked too.
        if (node->GetFirstChild()) Push(node->GetFirstChild());
    }
}

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
