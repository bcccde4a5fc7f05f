// Reference counts, names, the type registry, tree links, transform attributes and walks.
#include <Kiva/Engine/Dw/SceneGraph/DagNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/TransformNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Traverser.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SceneGraphTestSupport.h"

namespace {

using namespace sgtest;
using SG::DagNode;
using SG::ReferencePtr;
using SG::TransformNode;

// A kind registered under TransformNode, as the renderer's light node is.
class LightLikeNode : public SG::NodeTrait<LightLikeNode, TransformNode> {
public:
    // Declared here and registered below with TransformNode's record as its parent. IsKindOf
    // climbs that parent link.
    static SG::NodeTypeInfo typeInfo;
};

}  // namespace

VIREO_REGISTER_NODE_TYPE(LightLikeNode, &TransformNode::typeInfo);

namespace {

// --- Counts ---

TEST(ReferenceObjectTest, ReleaseOfTheLastReferenceDeletesOnlyAnAutoDeleteNode) {
    // Each counted node adds to this int when it dies, so the int has to outlive the node.
    int deaths = 0;
    CountedNode* automatic = NewCounted(&deaths);
    automatic->AddRef();
    EXPECT_EQ(0u, automatic->Release());
    EXPECT_EQ(1, deaths);

    // With auto-delete off, a count of zero leaves the node alive and its owner must delete it.
    // Release() returns 0 although the count word still has bit 31 set.
    CountedNode* owned = NewCounted(&deaths);
    owned->SetAutoDelete(false);
    owned->AddRef();
    EXPECT_EQ(0u, owned->Release());
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(0x80000000u, owned->GetCountWord());
    delete owned;
    EXPECT_EQ(2, deaths);
}

// The word holds the count in its low bits, and bit 31 is set while auto-delete is off. AddRef()
// returns the whole previous word but Release() returns the new count without the flag, so the two
// results can't be compared directly. Each SetAutoDelete() call is made twice to show that
// repeating it changes nothing, as a toggled or added bit would.
TEST(ReferenceObjectTest, CountWordFollowsAddRefReleaseAndAutoDelete) {
    int deaths = 0;
    CountedNode* node = NewCounted(&deaths);
    node->SetAutoDelete(false);
    node->SetAutoDelete(false);
    EXPECT_EQ(0x80000000u, node->GetCountWord());
    EXPECT_EQ(0x80000000u, node->AddRef());
    EXPECT_EQ(0x80000001u, node->AddRef());  // the previous word, bit 31 included
    EXPECT_EQ(1u, node->Release());
    node->SetAutoDelete(true);
    node->SetAutoDelete(true);
    EXPECT_EQ(1u, node->GetCountWord());
    node->Release();
    EXPECT_EQ(1, deaths);
}

// EXPECT_DEATH runs the block in a child process and matches its error output, so the stop doesn't
// end the test run.
TEST(ReferenceObjectDeathTest, DestroyingAReferencedAutoDeleteNodeStops) {
    EXPECT_DEATH(
        {
            CountedNode* node = NewCounted();
            node->AddRef();
            delete node;
        },
        "references outstanding");
}

TEST(ReferenceObjectTest, ReferencePtrCopiesAddAndDestructionReleases) {
    int deaths = 0;
    {
        // A new node starts at count 0, and the pointer's own reference makes it 1.
        ReferencePtr<CountedNode> a(NewCounted(&deaths));
        ReferencePtr<CountedNode> b = a;
        EXPECT_EQ(2u, a->GetRefCount());
        // A move hands over b's reference, so the count stays at 2 and b ends up empty.
        ReferencePtr<CountedNode> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(2u, a->GetRefCount());
        c.Reset();
        EXPECT_EQ(1u, a->GetRefCount());
    }
    EXPECT_EQ(1, deaths);
}

TEST(ReferenceObjectTest, ThreadsTakingAndDroppingReferencesDeleteEachNodeOnce) {
    constexpr int kNodes = 16, kThreads = 8;
    // Sized once and never resized, because the nodes keep pointers to its elements.
    std::vector<int> counts(kNodes, 0);
    std::vector<ReferencePtr<CountedNode>> holders;
    for (int i = 0; i < kNodes; ++i) holders.emplace_back(NewCounted(&counts[i]));
    // Bounds the run on slow machines: a thread stops after 20000 rounds or at the deadline,
    // whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop variable changes while threads start. The rest
        // is captured by reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            std::vector<CountedNode*> nodes;
            for (auto& h : holders) nodes.push_back(h.Get());
            for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < deadline; ++round) {
                // Thread t starts at node t and steps through all 16, so the threads keep meeting
                // on the same counts.
                CountedNode* n = nodes[std::size_t((round + t) % kNodes)];
                // The holder's reference keeps the count at 1 or more, so no thread may delete a
                // node. A lost update would show as a count other than 1 after the joins, or as an
                // early death.
                ReferencePtr<CountedNode> local(n);
                ReferencePtr<CountedNode> copy = local;
            }
        });
    }
    // Released only once all threads exist, so that they overlap instead of running one after
    // another.
    go = true;
    for (auto& th : threads) th.join();
    for (int i = 0; i < kNodes; ++i) EXPECT_EQ(1u, holders[std::size_t(i)]->GetRefCount());
    holders.clear();
    for (int i = 0; i < kNodes; ++i) EXPECT_EQ(1, counts[std::size_t(i)]);
}

// --- Names ---

TEST(NodeNameTest, BelowTwentyCharactersInlineFromTwentyACopy) {
    // The two lengths on either side of the limit: 19 characters are kept inline and 20 need a
    // separate copy.
    const std::string nineteen(19, 'a'), twenty = std::string(19, 'b') + "c";
    SG::NodeName record;
    record.Clear();
    ASSERT_TRUE(record.Set(nineteen.c_str()));
    EXPECT_FALSE(record.IsLong());
    EXPECT_EQ(nineteen, record.Get());
    ASSERT_TRUE(record.Set(twenty.c_str()));
    EXPECT_TRUE(record.IsLong());
    EXPECT_EQ(twenty, record.Get());
    // The record is used here without a node, so the test releases the long copy itself.
    // Afterwards Get() gives an empty string, not a dangling pointer.
    record.FreeCopy();
    EXPECT_STREQ("", record.Get());

    ReferencePtr<DagNode> node(NewCounted());
    EXPECT_STREQ("", node->GetName());
    EXPECT_FALSE(node->HasNameRecord());
    // Lengths 19, 20, 5 and 40 on one node, so the name goes from inline to copy, back to inline
    // and to a copy again.
    for (const std::string& name : {nineteen, twenty, std::string("short"), twenty + twenty}) {
        node->SetName(name.c_str());
        EXPECT_EQ(name, node->GetName());
    }
    EXPECT_TRUE(node->HasNameRecord());
}

TEST(NodeNameTest, NameHashIsFnv1WithBitThirtyOneCleared) {
    ReferencePtr<TransformNode> node(new (kTestTag) TransformNode());
    node->SetName("s_worldMatrix");
    EXPECT_EQ(0xCD76EA0Eu, SG::HashName("s_worldMatrix"));
    // HashName() gives all 32 bits, and the node drops the top one: 0xCD76EA0E becomes 0x4D76EA0E.
    // Compare a node's hash with a masked value, not with HashName() directly.
    EXPECT_EQ(0x4D76EA0Eu, node->GetNameHash());
    // A node without a name hashes to the FNV starting value with the same bit cleared,
    // 0x011C9DC5, and not to 0.
    EXPECT_EQ(0x811C9DC5u & 0x7FFFFFFFu, ReferencePtr<TransformNode>(new (kTestTag) TransformNode())->GetNameHash());
}

// --- Types ---

TEST(NodeTypeTest, KindsFollowTheParentChainByNumber) {
    ReferencePtr<LightLikeNode> light(new (kTestTag) LightLikeNode());
    EXPECT_TRUE(SG::IsKindOf(light.Get(), TransformNode::typeInfo));
    EXPECT_TRUE(SG::IsKindOf(light.Get(), SG::AttributedNode::typeInfo));
    EXPECT_TRUE(SG::IsKindOf(light.Get(), DagNode::typeInfo));
    EXPECT_FALSE(SG::IsKindOf(light.Get(), SG::Resource::ResourceNode::typeInfo));
    EXPECT_TRUE(SG::IsExactly(light.Get(), LightLikeNode::typeInfo));
    EXPECT_FALSE(SG::IsExactly(light.Get(), TransformNode::typeInfo));
    EXPECT_EQ(nullptr, SG::DownCast<SG::Resource::ResourceNode>(light.Get()));
    EXPECT_EQ(light.Get(), SG::DownCast<TransformNode>(light.Get()));
    // Null is accepted and is of no kind, so callers need no check of their own.
    EXPECT_FALSE(SG::IsKindOf(nullptr, DagNode::typeInfo));

    // Numbers are unique and a copy of a record with the same number is the same kind.
    EXPECT_NE(0u, LightLikeNode::typeInfo.typeNumber);
    EXPECT_NE(TransformNode::typeInfo.typeNumber, LightLikeNode::typeInfo.typeNumber);
    // The copy has another address but the same number, so kinds must be compared by typeNumber
    // and not by pointer.
    SG::NodeTypeInfo copy = TransformNode::typeInfo;
    EXPECT_TRUE(SG::IsKindOf(light.Get(), copy));
    // A bare Node has no type record, and the kind test has to cope with that null.
    SG::Node plain;
    EXPECT_EQ(nullptr, plain.GetTypeInfo());
    EXPECT_FALSE(SG::IsKindOf(&plain, DagNode::typeInfo));
}

// --- Trees ---

std::vector<DagNode*> Children(DagNode* parent) {
    std::vector<DagNode*> out;
    // Follows the sibling links in order. The pointers returned hold no reference, so they are
    // valid only while the tree keeps the nodes.
    for (DagNode* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) out.push_back(c);
    return out;
}

TEST(DagNodeTest, AddChildAppendsAndMovesAnExistingChildToTheEnd) {
    ReferencePtr<DagNode> parent(NewCounted());
    DagNode* a = NewCounted();
    DagNode* b = NewCounted();
    parent->AddChild(a);
    parent->AddChild(b);
    EXPECT_EQ((std::vector<DagNode*>{a, b}), Children(parent.Get()));
    EXPECT_EQ(1u, a->GetRefCount());
    // The parent's reference is a's only one. If moving it let the count touch zero, the
    // auto-delete node would be destroyed halfway, so the count must come out as 1 and the node
    // intact.
    parent->AddChild(a);
    EXPECT_EQ((std::vector<DagNode*>{b, a}), Children(parent.Get()));
    EXPECT_EQ(1u, a->GetRefCount());
    EXPECT_EQ(parent.Get(), a->GetParent());

    ReferencePtr<DagNode> other(NewCounted());
    other->AddChild(b);  // moves between parents
    EXPECT_EQ((std::vector<DagNode*>{a}), Children(parent.Get()));
    EXPECT_EQ(other.Get(), b->GetParent());
    EXPECT_EQ(1u, b->GetRefCount());
}

TEST(DagNodeTest, RemoveChildAndDetach) {
    int deaths = 0;
    ReferencePtr<DagNode> parent(NewCounted());
    DagNode* a = NewCounted(&deaths);
    ReferencePtr<DagNode> stranger(NewCounted());
    parent->AddChild(a);
    // A node that isn't a child, a null pointer and a node without a parent are all refused with
    // false, and the tree stays as it was.
    EXPECT_FALSE(parent->RemoveChild(stranger.Get()));
    EXPECT_FALSE(parent->RemoveChild(nullptr));
    EXPECT_FALSE(stranger->Detach());
    EXPECT_EQ(parent.Get(), a->GetParent());
    EXPECT_TRUE(a->Detach());  // the parent's reference was the only one
    // From here a is a dangling pointer, so just the death count and the parent are examined.
    EXPECT_EQ(1, deaths);
    EXPECT_EQ(nullptr, parent->GetFirstChild());
}

TEST(DagNodeTest, DestroyingAParentReleasesEachChildOnce) {
    int deaths = 0;
    ReferencePtr<DagNode> kept(NewCounted(&deaths));
    {
        ReferencePtr<DagNode> parent(NewCounted(&deaths));
        parent->AddChild(NewCounted(&deaths));
        // Placed between two unshared children so that it has a real next sibling, a link that
        // must be cleared along with its parent.
        parent->AddChild(kept);
        parent->AddChild(NewCounted(&deaths));
        EXPECT_EQ(2u, kept->GetRefCount());
    }
    EXPECT_EQ(3, deaths);  // the parent and its two unshared children
    EXPECT_EQ(1u, kept->GetRefCount());
    EXPECT_EQ(nullptr, kept->GetParent());
    EXPECT_EQ(nullptr, kept->GetNextSibling());
}

TEST(DagNodeTest, DestroyingAnOwnerManagedChildUnlinksItFromItsParent) {
    ReferencePtr<DagNode> parent(NewCounted());
    CountedNode* owned = NewCounted();
    // This makes the delete below legal while the parent still holds a reference. An auto-delete
    // node would stop with "references outstanding".
    owned->SetAutoDelete(false);
    DagNode* after = NewCounted();
    parent->AddChild(owned);
    parent->AddChild(after);
    // The destructor has to take the node out of the sibling chain, or the parent would keep a
    // pointer to freed memory as its first child.
    delete owned;
    EXPECT_EQ((std::vector<DagNode*>{after}), Children(parent.Get()));
}

// --- Transform attributes ---

TEST(TransformNodeTest, AttributesFollowTheEulerAndLockFlags) {
    ReferencePtr<TransformNode> node(new (kTestTag) TransformNode());
    node->SetTranslation(1, 2, 3);
    node->SetRotation(4, 5, 6);
    struct Case {
        const char* name;
        float value;
    };
    // The r and q names read the same stored numbers: rx and qx both give 4 after SetRotation(4,
    // 5, 6). The values for qw, useeuler and the scales are defaults, as nothing set them.
    const Case reads[] = {{"useeuler", 1}, {"rx", 4}, {"qx", 4}, {"ry", 5}, {"qy", 5}, {"rz", 6}, {"qz", 6},
                          {"qw", 1},       {"tx", 1}, {"ty", 2}, {"tz", 3}, {"sx", 1}, {"sy", 1}, {"sz", 1}};
    for (const Case& c : reads) {
        float out = -99;
        EXPECT_TRUE(node->GetAttribute(c.name, &out)) << c.name;
        EXPECT_EQ(c.value, out) << c.name;
    }
    float out = -99;
    // Names must match exactly, in case and in length. On failure the output is left alone, so -99
    // survives.
    EXPECT_FALSE(node->GetAttribute("RX", &out));
    EXPECT_FALSE(node->GetAttribute("rxx", &out));
    EXPECT_EQ(-99, out);

    // Writing a q component succeeds and switches the node out of Euler mode, yet the number
    // itself is dropped: rx still reads 4, not 0.25.
    EXPECT_TRUE(node->SetAttribute("qx", 0.25f));
    node->GetAttribute("useeuler", &out);
    EXPECT_EQ(0.0f, out);
    node->GetAttribute("rx", &out);
    EXPECT_EQ(4.0f, out);  // not stored
    // Any nonzero value counts as on, so 0.5 reads back as 1.
    EXPECT_TRUE(node->SetAttribute("useeuler", 0.5f));
    node->GetAttribute("useeuler", &out);
    EXPECT_EQ(1.0f, out);
    EXPECT_TRUE(node->SetAttribute("useeuler", 0.0f));
    node->GetAttribute("useeuler", &out);
    EXPECT_EQ(0.0f, out);
    // Returns true without changing the translation, which stays 1. A true result means the name
    // was accepted, not that the value was stored.
    EXPECT_TRUE(node->SetAttribute("tx", 50));
    node->GetAttribute("tx", &out);
    EXPECT_EQ(1.0f, out);
    EXPECT_FALSE(node->SetAttribute("unknown", 1));

    // Added to the existing flags. Once it is set every name is refused, including useeuler and
    // those accepted above.
    node->SetFlags(node->GetFlags() | TransformNode::kAttributesLocked);
    for (const char* name : {"useeuler", "qx", "tx", "sx", "unknown"}) EXPECT_FALSE(node->SetAttribute(name, 1)) << name;
}

TEST(TransformNodeTest, CopyTransformTakesTheSourceAndRecordsTheReference) {
    ReferencePtr<TransformNode> source(new (kTestTag) TransformNode());
    ReferencePtr<TransformNode> node(new (kTestTag) TransformNode());
    source->SetTranslation(1, 2, 3);
    source->SetRotation(4, 5, 6);
    // Fills both the current and the reference values. For i = 0 the translation is 1 and the
    // rotation 4 in both sets.
    EXPECT_TRUE(node->CopyTransform(source.Get()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(float(i + 1), node->GetTranslation()[i]);
        EXPECT_EQ(float(i + 1), node->GetReferenceTranslation()[i]);
        EXPECT_EQ(float(i + 4), node->GetRotation()[i]);
        EXPECT_EQ(float(i + 4), node->GetReferenceRotation()[i]);
    }
    ReferencePtr<DagNode> plain(NewCounted());
    // A plain DagNode has no transform to fill, but the call still reports success.
    EXPECT_TRUE(plain->CopyTransform(source.Get()));
}

// --- Walks ---

class Recorder : public SG::IVisitor, public SG::ITraverseFilter {
public:
    void Visit(DagNode* node) override { visited.push_back(node->GetName()); }
    // Answers are looked up by node name, so names within a tree should be unique. A node without
    // an entry is visited and descended into; 0 passes over the node but still walks its children,
    // and 2 leaves out the whole subtree.
    std::int32_t Filter(DagNode* node) override {
        auto it = answers.find(node->GetName());
        return it == answers.end() ? kVisit : it->second;
    }
    std::vector<std::string> visited;
    std::map<std::string, std::int32_t> answers;
};

// With a parent, the tree holds the only reference. With a null parent nobody does, so the caller
// must put the result in a ReferencePtr.
DagNode* Named(DagNode* parent, const char* name) {
    DagNode* node = NewCounted();
    node->SetName(name);
    if (parent) parent->AddChild(node);
    return node;
}

TEST(TraverserTest, PreOrderWithFilterAnswers) {
    //   r
    //   +- a -+- a1
    //   |     +- a2
    //   +- b --- b1
    //   +- c
    ReferencePtr<DagNode> r(Named(nullptr, "r"));
    DagNode* a = Named(r.Get(), "a");
    Named(a, "a1");
    Named(a, "a2");
    DagNode* b = Named(r.Get(), "b");
    Named(b, "b1");
    Named(r.Get(), "c");

    // One walker serves all the walks below, so no state may be left over from an earlier one.
    SG::Traverser walk(32);
    Recorder all;
    walk.Traverse(r.Get(), &all);
    EXPECT_EQ((std::vector<std::string>{"r", "a", "a1", "a2", "b", "b1", "c"}), all.visited);

    Recorder filtered;
    // a itself is missing but a1 and a2 are visited; b goes together with b1, and the walk carries
    // on with c.
    filtered.answers = {{"a", 0}, {"b", 2}};
    walk.Traverse(r.Get(), &filtered, &filtered);
    EXPECT_EQ((std::vector<std::string>{"r", "a1", "a2", "c"}), filtered.visited);

    Recorder rootSkipped;
    rootSkipped.answers = {{"r", 2}};
    walk.Traverse(r.Get(), &rootSkipped, &rootSkipped);
    EXPECT_TRUE(rootSkipped.visited.empty());

    Recorder rootDescended;
    rootDescended.answers = {{"r", 0}};
    walk.Traverse(a, &rootDescended, &rootDescended);  // a's sibling b is not part of a's walk
    EXPECT_EQ((std::vector<std::string>{"a", "a1", "a2"}), rootDescended.visited);
}

// The chain is 100 levels deep and the stack starts at 32, so it has to grow during the walk
// without losing the siblings still to come. The root plus 99 pairs makes 1 + 2 * 99 = 199 visits.
TEST(TraverserTest, ChainDeeperThanTheStackIsWalkedWhole) {
    ReferencePtr<DagNode> root(Named(nullptr, "0"));
    DagNode* tip = root.Get();
    for (int i = 1; i < 100; ++i) {
        tip = Named(tip, std::to_string(i).c_str());
        Named(tip->GetParent(), ("s" + std::to_string(i)).c_str());  // a sibling at every level
    }
    SG::Traverser walk(32);
    Recorder all;
    walk.Traverse(root.Get(), &all);
    EXPECT_EQ(199u, all.visited.size());
    // Pre-order goes down the whole chain first, giving names 0 to 99 at indexes 0 to 99. The way
    // back up then starts with the deepest sibling, s99, at index 100.
    EXPECT_EQ("99", all.visited[99]);
    EXPECT_EQ("s99", all.visited[100]);
    EXPECT_GE(walk.GetCapacity(), 100);
}

}  // namespace
