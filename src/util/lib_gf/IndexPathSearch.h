// A best-first graph search over nodes named by integer indices. It keeps the search state
// and a fixed-capacity open list (a min-heap by score) and asks everything it knows of the
// graph through virtual operations, which a derived class answers from its own data.
// Three modes: 0 between (grows backwards from the goal, so parent links from the start lead
// forward), 1 away (the first popped node at least minDistance from the start), 2 away with
// the lane-aware traversal test. step() does at most budget iterations per call.
// One thread at a time per object; the derived class owns the graph's locking.
#pragma once
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace Gf {

template <class Node, class DynamicInfo, class Edge, class Score, class Index>
class IndexPathSearch {
public:
    static constexpr Index kNone = Index(-1);
    // step() results; 0 and 5 belong to callers.
    static constexpr std::int32_t kNoPath = 1;
    static constexpr std::int32_t kStartIsGoal = 2;
    static constexpr std::int32_t kRunning = 3;
    static constexpr std::int32_t kFound = 4;
    static constexpr std::uint32_t kUnseen = 0, kOpen = 1, kClosed = 2;

    virtual ~IndexPathSearch() = default;

    virtual DynamicInfo* getDynamicInfo(Index) { return nullptr; }
    // Node is a small record (or a view of one); a default-made one stands for none.
    virtual Node getNode(Index) { return Node{}; }
    virtual bool isValidNode(Index) { return true; }

    // Mode 1 (laneFlag 0) or 2 from start; the direction's x, y, z weigh the costs.
    virtual void startFrom(Index startNode, const float direction[4], std::int32_t laneFlag, float minDist,
                           std::uint32_t required, std::uint32_t forbidden, std::uint32_t exclusion,
                           std::int32_t allowance) {
        mode_ = laneFlag != 0 ? 2 : 1;
        farthest_ = 0.0f;
        start_ = target_ = startNode;
        for (int i = 0; i < 4; ++i) direction_[i] = direction[i];
        minDistance_ = minDist;
        requiredAttributes_ = required;
        forbiddenAttributes_ = forbidden;
        destinationExclusion_ = exclusion;
        restrictedAllowance_ = allowance;
        openCount_ = 0;
        resetDynamicInfo();
        markTouched(startNode);
        if (isValidNode(startNode)) setParent(startNode, kNone, kNone);
    }
    // Mode 0 from start to goal; the ignored word is kept for callers' argument order.
    virtual void startBetween(Index startNode, Index goal, std::int32_t /*ignored*/, std::uint32_t required,
                              std::uint32_t forbidden, std::int32_t allowance) {
        requiredAttributes_ = required;
        forbiddenAttributes_ = forbidden;
        restrictedAllowance_ = allowance;
        destinationExclusion_ = 0;
        mode_ = 0;
        start_ = startNode;
        target_ = goal;
        openCount_ = 0;
        resetDynamicInfo();
        markTouched(goal);
        if (isValidNode(goal)) setParent(goal, kNone, kNone);
    }

    // The new count; a full list refuses the node and answers the count unchanged.
    virtual std::int32_t addToOpen(Index node) { return pushOpen(*this, node); }
    // The lowest-score node, kNone when empty. Ties between children go to the right one.
    virtual Index takeFromOpen() { return popOpen(*this); }

    virtual std::int32_t getEdgeCount(Index) { return 0; }
    virtual Index getEdge(Index, std::int32_t) { return kNone; }
    virtual Index getOtherEnd(Index, Index) { return kNone; }
    virtual std::uint32_t getState(Index node) {
        const DynamicInfo* d = getDynamicInfo(node);
        return d ? d->state : kUnseen;
    }
    virtual void setState(Index node, std::uint32_t state) {
        if (DynamicInfo* d = getDynamicInfo(node)) d->state = state;
    }
    virtual bool canTraverse(Index /*edge*/, Index /*from*/, Index /*to*/, Index /*node*/, std::uint32_t,
                             std::uint32_t, std::int32_t) {
        return true;
    }
    virtual bool canTraverseLanes(Index, Index, Index, Index, std::uint32_t, std::uint32_t, std::int32_t) {
        return true;
    }
    virtual Score* getScore(Index node) {
        DynamicInfo* d = getDynamicInfo(node);
        return d ? &d->score : nullptr;
    }
    virtual void setScore(Index node, Score score) {
        if (DynamicInfo* d = getDynamicInfo(node)) d->score = score;
    }
    virtual void setParent(Index node, Index parent, Index edge) {
        if (DynamicInfo* d = getDynamicInfo(node)) {
            d->parent = parent;
            d->parentEdge = edge;
        }
    }
    virtual void directionalCost(Index, Index, Index, Score* out, const float*) { *out = Score(0); }
    virtual void edgeCost(Index, Score* out) { *out = Score(0); }
    virtual float distance(Index, Index) { return 0.0f; }
    virtual std::uint32_t getNodeAttributes(Index) { return 0; }
    virtual void resetDynamicInfo() {}
    virtual void markTouched(Index) {}

    // Sizes the open list (its entries are node ids); false when capacity is negative.
    bool createOpenList(std::int32_t capacity) {
        if (capacity < 0) return false;
        open_.assign(std::size_t(capacity), kNone);
        openCount_ = 0;
        return true;
    }
    void freeOpenList() {
        open_.clear();
        open_.shrink_to_fit();
        openCount_ = 0;
    }

    // 1 no path, 2 start equals goal (mode 0), 3 still running, 4 found.
    std::int32_t step(std::int32_t budget) { return stepAs(*this, budget); }

    Index start() const { return start_; }
    Index target() const { return target_; }
    float farthest() const { return farthest_; }
    float minDistance() const { return minDistance_; }
    std::int32_t mode() const { return mode_; }
    std::int32_t openCount() const { return openCount_; }
    std::int32_t openCapacity() const { return std::int32_t(open_.size()); }
    // The heap's i-th entry (tests check its order).
    Index openEntry(std::int32_t i) const { return open_[std::size_t(i)]; }

protected:
    // The search's steps written once over the object's own type: a final derived class passes
    // itself so that its operations are called directly (and inlined) instead of through the
    // virtual table; the base passes itself and keeps every override. Same steps either way.
    // The expansion goes through self.expand, which a derived class may answer itself.
    template <class Self>
    std::int32_t stepAs(Self& self, std::int32_t budget) {
        for (std::int32_t i = 0; i < budget; ++i) {
            if (mode_ == 0) {
                if (openCount_ == 0) {
                    if (!self.isValidNode(start_) || !self.isValidNode(target_)) return kNoPath;
                    if (start_ == target_) return kStartIsGoal;
                    if (self.getState(target_) == kClosed) return kNoPath;
                    self.expand(target_);
                    continue;
                }
                const Index n = self.takeFromOpen();
                if (!self.isValidNode(n)) continue;
                if (n == start_) return kFound;
                self.expand(n);
            } else {
                if (openCount_ == 0) {
                    if (!self.isValidNode(start_) || self.getState(target_) == kClosed) return kNoPath;
                    self.expand(target_);
                    continue;
                }
                const Index n = self.takeFromOpen();
                if (!self.isValidNode(n)) continue;
                if ((self.getNodeAttributes(n) & destinationExclusion_) != 0) {
                    self.expand(n);
                    continue;
                }
                if (!self.isValidNode(start_)) {
                    target_ = n;
                    return kFound;
                }
                const float d = self.distance(start_, n);
                if (d > farthest_) farthest_ = d;
                if (double(d) >= double(minDistance_)) {
                    target_ = n;
                    return kFound;
                }
                self.expand(n);
            }
        }
        return kRunning;
    }

    template <class Self>
    std::int32_t pushOpen(Self& self, Index node) {
        if (openCount_ >= std::int32_t(open_.size())) return openCount_;
        std::int32_t i = openCount_++;
        open_[std::size_t(i)] = node;
        while (i > 0) {
            const std::int32_t parent = (i - 1) / 2;
            if (!self.openLess(open_[std::size_t(i)], open_[std::size_t(parent)])) break;
            std::swap(open_[std::size_t(i)], open_[std::size_t(parent)]);
            i = parent;
        }
        return openCount_;
    }

    template <class Self>
    Index popOpen(Self& self) {
        if (openCount_ <= 0) return kNone;
        const Index root = open_[0];
        open_[0] = open_[std::size_t(--openCount_)];
        std::int32_t i = 0;
        for (;;) {
            const std::int32_t l = 2 * i + 1, r = l + 1;
            std::int32_t c;
            if (r < openCount_)
                c = self.openLess(open_[std::size_t(l)], open_[std::size_t(r)]) ? l : r;
            else if (l < openCount_)
                c = l;
            else
                break;
            if (!self.openLess(open_[std::size_t(c)], open_[std::size_t(i)])) break;
            std::swap(open_[std::size_t(c)], open_[std::size_t(i)]);
            i = c;
        }
        return root;
    }

    // Invalid nodes compare as larger than any valid one.
    template <class Self>
    static bool lessAs(Self& self, Index a, Index b) {
        const bool va = self.isValidNode(a), vb = self.isValidNode(b);
        if (!va) return false;
        if (!vb) return true;
        const Score* sa = self.getScore(a);
        const Score* sb = self.getScore(b);
        return (sa ? *sa : Score(0)) < (sb ? *sb : Score(0));
    }
    bool less(Index a, Index b) { return lessAs(*this, a, b); }
    // The heap's order; a derived class may answer it the same way from fewer look-ups.
    bool openLess(Index a, Index b) { return lessAs(*this, a, b); }

    // Integer scores saturate instead of wrapping: a long way stays expensive.
    static Score addScores(Score a, Score b) {
        if constexpr (std::is_integral_v<Score>) {
            const long long sum = (long long)a + (long long)b;
            if (sum > (long long)std::numeric_limits<Score>::max()) return std::numeric_limits<Score>::max();
            if (sum < (long long)std::numeric_limits<Score>::min()) return std::numeric_limits<Score>::min();
            return Score(sum);
        } else {
            return a + b;
        }
    }

    void expand(Index n) { expandAs(*this, n); }
    template <class Self>
    void expandAs(Self& self, Index n) {
        self.setState(n, kClosed);
        const std::int32_t count = self.getEdgeCount(n);
        for (std::int32_t i = 0; i < count; ++i) {
            const Index e = self.getEdge(n, i);
            const Index o = self.getOtherEnd(e, n);
            if (!self.isValidNode(o)) continue;
            bool pass;
            if (mode_ == 0)
                pass = self.canTraverse(e, o, n, o, requiredAttributes_, forbiddenAttributes_, restrictedAllowance_);
            else if (mode_ == 2)
                pass = self.canTraverseLanes(e, n, o, o, requiredAttributes_, forbiddenAttributes_,
                                             restrictedAllowance_);
            else
                pass = self.canTraverse(e, n, o, o, requiredAttributes_, forbiddenAttributes_, restrictedAllowance_);
            if (!pass || self.getState(o) != kUnseen) continue;
            Score cost = Score(0);
            if (mode_ == 0)
                self.edgeCost(e, &cost);
            else
                self.directionalCost(n, o, e, &cost, direction_);
            const Score* base = self.getScore(n);
            self.setScore(o, addScores(base ? *base : Score(0), cost));
            self.setParent(o, n, e);
            self.setState(o, kOpen);
            self.addToOpen(o);
        }
    }

    std::vector<Index> open_;
    std::int32_t openCount_ = 0;
    Index start_ = kNone;
    Index target_ = kNone;
    float direction_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float minDistance_ = 0.0f;
    float farthest_ = 0.0f;
    std::int32_t mode_ = 0;
    std::uint32_t requiredAttributes_ = 0;
    std::uint32_t forbiddenAttributes_ = 0;
    std::uint32_t destinationExclusion_ = 0;
    std::int32_t restrictedAllowance_ = 0;
};

}  // namespace Gf
