// Pre-order walks over a DagNode subtree with an explicit stack (no recursion). The stack
// starts at the capacity given and grows when a tree is deeper, so trees read from data
// cannot overrun it. Not thread-safe; one walk at a time per Traverser.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Dw::SceneGraph {

class DagNode;

class IVisitor {
public:
    virtual ~IVisitor() = default;
    virtual void Visit(DagNode* node) = 0;
};

class ITraverseFilter {
public:
    enum Answer : std::int32_t { kDescendOnly = 0, kVisit = 1, kSkipSubtree = 2 };
    virtual ~ITraverseFilter() = default;
    virtual std::int32_t Filter(DagNode* node) = 0;
};

class Traverser {
public:
    explicit Traverser(std::int32_t capacity = 32);
    ~Traverser();
    Traverser(const Traverser&) = delete;
    Traverser& operator=(const Traverser&) = delete;

    // Visits root and its subtree in pre-order; without a filter every node is visited.
    // A null root does nothing. When the stack cannot grow, the deepest levels are not
    // walked (logged once per walk).
    void Traverse(DagNode* root, IVisitor* visitor, ITraverseFilter* filter = nullptr);

    std::int32_t GetCapacity() const { return capacity_; }

private:
    bool Push(DagNode* node);

    std::int32_t capacity_;
    std::int32_t depth_ = 0;
    DagNode** stack_;
    bool overflowReported_ = false;
};

}  // namespace Varn::Kiva::Engine::Dw::SceneGraph
