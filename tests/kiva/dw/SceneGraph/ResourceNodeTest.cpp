// Resource node names and ids, searches and the memory total.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceRoot.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SceneGraphTestSupport.h"

namespace {

using namespace sgtest;
namespace R = SG::Resource;
using R::ResourceNode;
using SG::ReferencePtr;

FixedName Id(const char* text) { return FixedName::fromText(text); }

// Returns an uncounted node for a ReferencePtr or a parent to take over. A null name skips
// SetName, which keeps the no-name state that some tests start from.
ResourceNode* NewResource(const char* name = nullptr, std::uint32_t type = R::kTypeNull) {
    auto* node = new (kTestTag) ResourceNode();
    if (name) node->SetName(name);
    node->SetResourceType(type);
    return node;
}

// Reports a fixed size, so the decimal digits of a total show which nodes were added.
class SizedNode : public SG::NodeTrait<SizedNode, ResourceNode> {
public:
    static SG::NodeTypeInfo typeInfo;
    explicit SizedNode(std::int32_t size) : size_(size) {}
    std::int32_t GetMemorySize() const override { return size_; }

private:
    std::int32_t size_;
};

}  // namespace

VIREO_REGISTER_NODE_TYPE(SizedNode, &ResourceNode::typeInfo);

namespace {

TEST(ResourceNodeTest, NewNodeHasTypeNullAndNoName) {
    ReferencePtr<ResourceNode> node(NewResource());
    // A type code packs its letters with the first in the highest place: 6E 75 6C 6C spells
    // "null". Three letters leave the top byte zero, as in "txb" below.
    EXPECT_EQ(0x6E756C6Cu, node->GetResourceType());
    EXPECT_EQ(0x00747862u, R::MakeTypeCode("txb"));
    EXPECT_STREQ("", node->GetName());
    EXPECT_EQ(ResourceNode::kNoName, node->GetNameState());
    EXPECT_TRUE(SG::IsKindOf(node.Get(), SG::DagNode::typeInfo));
}

TEST(ResourceNodeTest, CopyNameTailKeepsTheLastCharacters) {
    char buffer[16];
    // A 16-byte buffer holds 15 characters and the terminator, so the first five of the 20,
    // "abcde", are dropped.
    R::copyNameTail(buffer, "abcdefghijklmnopqrst", sizeof buffer);  // 20 characters
    EXPECT_STREQ("fghijklmnopqrst", buffer);
    R::copyNameTail(buffer, "abc", sizeof buffer);
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ(0, buffer[15]);
    R::copyNameTail(buffer, nullptr, sizeof buffer);
    EXPECT_STREQ("", buffer);
}

TEST(ResourceNodeTest, NameStatesFollowSetNameAndSetResourceId) {
    // Name set before an equal id: the bytes are shared (state 2).
    ReferencePtr<ResourceNode> node(NewResource("body"));
    // A short name is kept in the id bytes themselves, so the node answers with "body" as its id
    // before any id was set.
    EXPECT_EQ(ResourceNode::kShortName, node->GetNameState());
    EXPECT_EQ(Id("body"), node->GetResourceId());
    node->SetResourceId(Id("body"));
    EXPECT_EQ(ResourceNode::kNameIsId, node->GetNameState());
    node->SetName("body");  // equal key: nothing changes
    EXPECT_EQ(ResourceNode::kNameIsId, node->GetNameState());
    // A different id moves the name into a record.
    node->SetResourceId(Id("other"));
    EXPECT_EQ(ResourceNode::kNameRecord, node->GetNameState());
    EXPECT_STREQ("body", node->GetName());
    EXPECT_EQ(Id("other"), node->GetResourceId());

    // State 1: a second short name replaces the first in the id bytes.
    ReferencePtr<ResourceNode> renamed(NewResource("first"));
    // No id has been set, so the bytes belong to the name alone and can be overwritten. In the
    // shared state at the end of this test the same call must leave them to the id.
    renamed->SetName("second");
    EXPECT_EQ(ResourceNode::kShortName, renamed->GetNameState());
    EXPECT_STREQ("second", renamed->GetName());
    // A long name clears the id bytes and goes to a record.
    renamed->SetName("a name of twenty chr");
    EXPECT_EQ(ResourceNode::kNameRecord, renamed->GetNameState());
    EXPECT_TRUE(renamed->GetResourceId().isEmpty());
    EXPECT_STREQ("a name of twenty chr", renamed->GetName());

    // An id first: a name that differs goes to a record, the id stays.
    ReferencePtr<ResourceNode> idFirst(NewResource());
    idFirst->SetResourceId(Id("theid"));
    EXPECT_STREQ("theid", idFirst->GetName());  // no name: the id bytes read as text
    idFirst->SetName("named");
    EXPECT_EQ(ResourceNode::kNameRecord, idFirst->GetNameState());
    EXPECT_STREQ("named", idFirst->GetName());
    EXPECT_EQ(Id("theid"), idFirst->GetResourceId());

    // State 2 with a different name: the name goes to a record, the id stays.
    ReferencePtr<ResourceNode> shared(NewResource("same"));
    shared->SetResourceId(Id("same"));
    shared->SetName("changed");
    EXPECT_EQ(ResourceNode::kNameRecord, shared->GetNameState());
    EXPECT_STREQ("changed", shared->GetName());
    EXPECT_EQ(Id("same"), shared->GetResourceId());
}

TEST(ResourceNodeTest, IdBytesReadAsANameStayTerminated) {
    ReferencePtr<ResourceNode> node(NewResource());
    FixedName full;
    // Fills all 16 bytes and leaves no zero at the end, so reading them as text has to supply the
    // terminator.
    for (char& c : full.chars) c = 'x';
    node->SetResourceId(full);
    EXPECT_EQ(std::string(16, 'x'), node->GetName());
}

TEST(ResourceNodeTest, MatchesResourceRules) {
    ReferencePtr<ResourceNode> node(NewResource("abcdefghijklmnopqrst", R::MakeTypeCode("tex")));  // 20 characters
    // This id differs from the name, so the two are separate things to match. The name matches by
    // its last 15 characters, the same tail that copyNameTail keeps in a 16-byte buffer.
    node->SetResourceId(Id("realid"));
    const std::uint32_t tex = R::MakeTypeCode("tex"), mdl = R::MakeTypeCode("mdl"), any = 0;
    struct Case {
        const char* what;
        // A pointer, since null and a pointer to 0 are two ways to ask for any type, and both are
        // tried.
        const std::uint32_t* type;
        FixedName id;
        bool matches;
    };
    const Case cases[] = {
        {"zero id never matches", &any, FixedName{}, false},
        {"id matches", &tex, Id("realid"), true},
        {"type 0 matches any type", &any, Id("realid"), true},
        {"null type matches any type", nullptr, Id("realid"), true},
        {"other type", &mdl, Id("realid"), false},
        {"last 15 characters of the name", &tex, Id("fghijklmnopqrst"), true},
        {"the first 15 do not", &tex, Id("abcdefghijklmno"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.matches, R::MatchesResource(node.Get(), c.type, c.id)) << c.what;
}

// root(r)
// +- a(tex) -+- a1(mdl)
// |          +- a2(tex)
// +- b(mdl)
ReferencePtr<ResourceNode> SmallTree() {
    const std::uint32_t tex = R::MakeTypeCode("tex"), mdl = R::MakeTypeCode("mdl");
    // Children belong to their parent, and the ReferencePtr to the root keeps the whole tree. The
    // order of the AddChild calls is the sibling order the searches are checked against.
    ReferencePtr<ResourceNode> root(NewResource("r", tex));
    ResourceNode* a = NewResource("a", tex);
    root->AddChild(a);
    a->AddChild(NewResource("a1", mdl));
    a->AddChild(NewResource("a2", tex));
    root->AddChild(NewResource("b", mdl));
    return root;
}

std::vector<std::string> Names(const std::vector<ResourceNode*>& nodes) {
    std::vector<std::string> out;
    for (ResourceNode* n : nodes) out.push_back(n->GetName());
    return out;
}

TEST(ResourceSearchTest, FindsInPreOrder) {
    ReferencePtr<ResourceNode> root = SmallTree();
    const std::uint32_t tex = R::MakeTypeCode("tex"), mdl = R::MakeTypeCode("mdl"), any = 0;
    EXPECT_STREQ("r", root->FindNode(&tex, false)->GetName());
    // The flag leaves out the starting node: the root is itself a "tex", so the answer moves from
    // "r" to "a".
    EXPECT_STREQ("a", root->FindNode(&tex, true)->GetName());
    EXPECT_STREQ("a1", root->FindNode(&mdl, false)->GetName());
    EXPECT_EQ((std::vector<std::string>{"r", "a", "a2"}), Names(root->FindAllNodes(&tex, false)));
    EXPECT_EQ((std::vector<std::string>{"a", "a1", "a2", "b"}), Names(root->FindAllNodes(&any, true)));
    EXPECT_STREQ("b", root->FindResource(&mdl, Id("b"), false)->GetName());
    EXPECT_EQ(nullptr, root->FindResource(&tex, Id("b"), false));
    EXPECT_STREQ("a2", root->FindResource(&any, Id("a2"), true)->GetName());
    // Children only.
    EXPECT_STREQ("b", root->FindChildResource(&any, Id("b"), true)->GetName());
    EXPECT_EQ(nullptr, root->FindChildResource(&any, Id("a2"), true));
    EXPECT_STREQ("r", root->FindChildResource(&any, Id("r"), false)->GetName());
    EXPECT_EQ(nullptr, root->FindChildResource(&any, Id("r"), true));
}

TEST(ResourceSearchTest, AtMostSixtyFourPendingSiblingsAreKept) {
    // A chain 70 deep where every level also has a sibling: the siblings of the first 64
    // levels wait on the stack, those of deeper levels are not visited.
    const std::uint32_t mdl = R::MakeTypeCode("mdl"), any = 0;
    ReferencePtr<ResourceNode> root(NewResource("root"));
    ResourceNode* tip = root.Get();
    // At each level the chain node is added before the sibling, so the search goes down the chain
    // while the sibling waits. By level 64 the stack is full with s1 to s64; s65 to s70 are
    // dropped, yet c70 is reached because the way down needs no waiting place. The last one stored
    // comes out first, which is why FindNode gives s64.
    for (int level = 1; level <= 70; ++level) {
        ResourceNode* next = NewResource(("c" + std::to_string(level)).c_str());
        tip->AddChild(next);
        tip->AddChild(NewResource(("s" + std::to_string(level)).c_str(), mdl));
        tip = next;
    }
    EXPECT_NE(nullptr, root->FindResource(&any, Id("c70"), false));
    EXPECT_NE(nullptr, root->FindResource(&any, Id("s64"), false));
    EXPECT_EQ(nullptr, root->FindResource(&any, Id("s65"), false));
    EXPECT_EQ(64u, root->FindAllNodes(&mdl, false).size());
    EXPECT_STREQ("s64", root->FindNode(&mdl, false)->GetName());  // the deepest sibling kept
}

TEST(ResourceSearchTest, TotalMemorySizeCountsSiblingsAndDescendantsOnce) {
    ReferencePtr<ResourceNode> parent(NewResource("p"));
    auto* first = new (kTestTag) SizedNode(1);
    parent->AddChild(first);
    auto* second = new (kTestTag) SizedNode(10);
    parent->AddChild(second);
    second->AddChild(new (kTestTag) SizedNode(100));
    first->AddChild(new (kTestTag) SizedNode(1000));
    // The total covers the node, its later siblings and everything below them: 1 + 1000 + 10 +
    // 100. Asking "second" leaves out its earlier sibling and gives 10 + 100.
    EXPECT_EQ(1111, first->GetTotalMemorySize());
    EXPECT_EQ(110, second->GetTotalMemorySize());
    EXPECT_EQ(1111, parent->GetTotalMemorySize());
}

TEST(ResourceRootTest, TakesTheKeysFirstFifteenBytesAndItsType) {
    FixedName key;
    // Sixteen characters with no terminator; the root's name takes 15, so the final "f" is cut.
    std::memcpy(key.chars, "0123456789abcdef", 16);
    ReferencePtr<ResourceNode> root(new (kTestTag) R::ResourceRoot(key));
    EXPECT_STREQ("0123456789abcde", root->GetName());
    EXPECT_EQ(R::MakeTypeCode("rsrt"), root->GetResourceType());
    ReferencePtr<ResourceNode> typed(new (kTestTag) R::ResourceRoot(Id("k"), R::MakeTypeCode("chr")));
    EXPECT_EQ(R::MakeTypeCode("chr"), typed->GetResourceType());
    EXPECT_TRUE(SG::IsExactly(typed.Get(), R::ResourceRoot::typeInfo));
}

TEST(ResourcePathTest, SplitsOnBothSeparators) {
    struct Case {
        const char* path;
        bool stopAtDot;
        std::vector<std::string> parts;
    };
    // Runs of separators count as one and a leading one is ignored, but a trailing one adds an
    // empty last part, and an empty path gives one empty part rather than none. With stopAtDot the
    // first dot ends the whole path, so the "/x" after it disappears too.
    const Case cases[] = {
        {"a//b\\c", false, {"a", "b", "c"}},
        {"a/", false, {"a", ""}},
        {"/lead", false, {"lead"}},
        {"", false, {""}},
        {"plain", false, {"plain"}},
        {"dir/file.ext/x", true, {"dir", "file"}},
        {"dir/file.ext", false, {"dir", "file.ext"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.parts, R::SplitResourcePath(c.path, c.stopAtDot)) << c.path;
}

}  // namespace
