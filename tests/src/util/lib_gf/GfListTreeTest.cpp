/*
 * Checks an intrusive doubly linked list and an intrusive sibling tree by linking nodes that are
 * locals of the test and reading the neighbour links back after a change. The tree tests build
 * small families with appendChild, then move nodes with insertAfter and take them out with detach.
 * A move changes two families at once, so the tests look at the parent that loses nodes as well as
 * the one that gains them. Nodes still linked at the end of the insertAfter tests are detached
 * before they go out of scope.
 */
#include <util/lib_gf/GfList.h>
#include <util/lib_gf/GfTreeNode.h>

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(GfListTest, RemoveUnlinksHeadMiddleAndTailAndIgnoresNull) {
    Gf::GfListNode a, b, c;
    Gf::GfList list;
    list.pushBack(&a);
    list.pushBack(&b);
    list.pushBack(&c);
    EXPECT_EQ(list.remove(nullptr), nullptr);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(list.remove(&b), &b);
    // With b gone its two neighbours must point at each other, one check for each direction.
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.prev, &a);
    EXPECT_EQ(b.next, nullptr);
    EXPECT_EQ(b.prev, nullptr);
    list.remove(&a);
    // Only c is left here, so it is head and tail at once and removing it must clear both ends.
    EXPECT_EQ(list.head, &c);
    list.remove(&c);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.count, 0u);
}

// The type hands itself to the base, so child and sibling calls return Node pointers that need no
// cast.
struct Node : Gf::GfTreeNode<Node> {
    int id = 0;
};

TEST(GfTreeNodeTest, AppendKeepsOrderAndDetachRelinksSiblings) {
    Node root, a, b, c;
    root.appendChild(&a);
    root.appendChild(&b);
    root.appendChild(&c);
    EXPECT_EQ(root.getFirstChild(), &a);
    EXPECT_EQ(a.getNextSibling(), &b);
    EXPECT_EQ(root.getLastChild(), &c);
    b.detach();
    EXPECT_EQ(a.getNextSibling(), &c);
    EXPECT_EQ(c.getPrevSibling(), &a);
    EXPECT_EQ(b.getParent(), nullptr);
    // Appending a node that hangs elsewhere moves it.
    a.appendChild(&c);
    // c has left root, which makes a both its first and its last child; detaching a then empties
    // root.
    EXPECT_EQ(root.getLastChild(), &a);
    EXPECT_EQ(c.getParent(), &a);
    a.detach();
    EXPECT_EQ(root.getFirstChild(), nullptr);
}

TEST(GfTreeNodeTest, InsertAfterLinksANodeAsTheNextSibling) {
    Node root, other, a, b, x, y;
    root.appendChild(&a);
    root.appendChild(&b);
    other.appendChild(&x);
    a.insertAfter(&x);  // in the middle, moved from its old parent
    EXPECT_EQ(other.getFirstChild(), nullptr);
    EXPECT_EQ(x.getParent(), &root);
    EXPECT_EQ(a.getNextSibling(), &x);
    EXPECT_EQ(x.getPrevSibling(), &a);
    EXPECT_EQ(x.getNextSibling(), &b);
    EXPECT_EQ(b.getPrevSibling(), &x);
    b.insertAfter(&y);  // at the end
    EXPECT_EQ(root.getLastChild(), &y);
    EXPECT_EQ(y.getPrevSibling(), &b);
    EXPECT_EQ(y.getNextSibling(), nullptr);
    root.insertAfter(&other);  // the root has no parent: nothing
    EXPECT_EQ(other.getParent(), nullptr);
    a.insertAfter(&a);
    EXPECT_EQ(root.getFirstChild(), &a);
    EXPECT_EQ(a.getNextSibling(), &x);
    int n = 0;
    for (Node* c = root.getFirstChild(); c; c = c->getNextSibling()) ++n;
    // The children are now a, x, b, y; a self-insert that linked a to itself would make this walk
    // endless.
    EXPECT_EQ(n, 4);
    for (Node* c : {&a, &x, &b, &y}) c->detach();
}

TEST(GfTreeNodeTest, InsertAfterMovesAWholeChainAndLeavesItsOldParentSound) {
    Node root, other, a, b, x, y, z, w;
    root.appendChild(&a);
    root.appendChild(&b);
    other.appendChild(&w);
    other.appendChild(&x);
    other.appendChild(&y);
    other.appendChild(&z);
    // The node given brings its later siblings along: x, y, z go between a and b, and w stays
    // behind.
    a.insertAfter(&x);  // x, y, z taken from the middle-to-end of other's children
    EXPECT_EQ(other.getFirstChild(), &w);
    EXPECT_EQ(other.getLastChild(), &w);
    EXPECT_EQ(w.getNextSibling(), nullptr);
    std::vector<Node*> order;
    for (Node* c = root.getFirstChild(); c; c = c->getNextSibling()) order.push_back(c);
    EXPECT_EQ(order, (std::vector<Node*>{&a, &x, &y, &z, &b}));
    for (Node* c : order) EXPECT_EQ(c->getParent(), &root);
    EXPECT_EQ(b.getPrevSibling(), &z);
    EXPECT_EQ(x.getPrevSibling(), &a);
    EXPECT_EQ(root.getLastChild(), &b);

    b.insertAfter(&w);  // other's only child, after the last: other becomes empty
    EXPECT_EQ(other.getFirstChild(), nullptr);
    EXPECT_EQ(other.getLastChild(), nullptr);
    EXPECT_EQ(root.getLastChild(), &w);
    EXPECT_EQ(w.getPrevSibling(), &b);

    // Within one parent: the tail b, w moves up behind a.
    a.insertAfter(&b);
    order.clear();
    for (Node* c = root.getFirstChild(); c; c = c->getNextSibling()) order.push_back(c);
    EXPECT_EQ(order, (std::vector<Node*>{&a, &b, &w, &x, &y, &z}));
    EXPECT_EQ(root.getLastChild(), &z);
    // Walking back from the tail while inserting at the front rebuilds the forward order, so
    // equality shows that the previous links mirror the next links.
    std::vector<Node*> back;
    for (Node* c = root.getLastChild(); c; c = c->getPrevSibling()) back.insert(back.begin(), c);
    EXPECT_EQ(back, order);
    // A chain that holds this node is refused.
    y.insertAfter(&x);
    // The chain from x is x, y, z, so y would have to follow itself; the order stays as it was.
    EXPECT_EQ(x.getNextSibling(), &y);
    EXPECT_EQ(y.getNextSibling(), &z);
    // So is one that holds an ancestor: the tree would hang from itself.
    Node top, inner, leaf;
    top.appendChild(&inner);
    inner.appendChild(&leaf);
    Node anchor;
    leaf.appendChild(&anchor);
    anchor.insertAfter(&inner);
    EXPECT_EQ(inner.getParent(), &top);
    EXPECT_EQ(top.getFirstChild(), &inner);
    EXPECT_EQ(anchor.getNextSibling(), nullptr);
    for (Node* c : {&anchor, &leaf, &inner}) c->detach();
    for (Node* c : order) c->detach();
}

}  // namespace
