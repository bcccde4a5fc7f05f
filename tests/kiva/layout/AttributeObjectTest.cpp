// Attribute objects: tables from the host (a resolved node, big-endian) or the record,
// big-endian bit-field values worked out by hand from the written bytes, named values, the
// collision node and the bodies made for instances.
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Dw/SceneGraph/ResourceAsyncManager.h>
#include <Kiva/Engine/Lay/Calyra/Common/NameCrc32.h>
#include <Kiva/Engine/Lay/Calyra/Layout/AttributeBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>

#include <cstring>

#include "BindInfoDoubles.h"
#include "BoxPlacementSupport.h"

namespace {

using namespace boxtest;
namespace SG = Varn::Kiva::Engine::Dw::SceneGraph;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
namespace Mem = Varn::Kiva::Engine::Memory;
using Node = SG::Resource::ResourceNode;
constexpr Mem::AllocTag kTag = Mem::MakeTag("Test.Attribute");

// Writes v most significant byte first, the byte order of host tables: 0x77 at offset 16 becomes
// 00 00 00 77 in bytes 16 to 19. It never grows the vector, so the caller sizes it to hold at + 4
// bytes.
void PutBe32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// One column description. It carries the CRC of the column's name and not the name itself, so a
// lookup in a host table can only compare CRCs.
struct HostColumn {
    std::uint32_t crc, word;
    std::uint8_t offset, shift, bits;
};
// A host table: header, columns, rows of `stride` bytes (zero but for the rows given).
std::vector<std::uint8_t> HostTable(const std::vector<HostColumn>& columns, std::uint32_t rows, std::uint8_t stride,
                                    const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& data) {
    // 12 header bytes, 12 bytes per column, then the rows. Four columns and 64 rows of stride 4
    // take 12 + 48 + 256 = 316 bytes. Everything starts at zero, so padding and rows that are not
    // given read 0.
    std::vector<std::uint8_t> b(12 + 12 * columns.size() + std::size_t(rows) * stride, 0);
    PutBe32(b, 0, std::uint32_t(columns.size()));
    PutBe32(b, 4, rows);
    b[8] = stride;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        PutBe32(b, 12 + 12 * i, columns[i].crc);
        PutBe32(b, 16 + 12 * i, columns[i].word);
        // Within a 12-byte column entry the CRC is at 0, the word at 4, and offset, shift and bit
        // count at 8, 9 and 10. Byte 11 stays zero.
        b[20 + 12 * i] = columns[i].offset, b[21 + 12 * i] = columns[i].shift, b[22 + 12 * i] = columns[i].bits;
    }
    const std::size_t rowData = 12 + 12 * columns.size();
    // Row 5 of a four-column table with stride 4 starts at 60 + 5 * 4 = 80. A row given more bytes
    // than the stride would run into the next row, and the last one past the vector, so callers
    // keep rows within the stride.
    for (auto& [row, bytes] : data)
        for (std::size_t k = 0; k < bytes.size(); ++k) b[rowData + row * stride + k] = bytes[k];
    return b;
}

class AttributeTest : public BoxFixture {
protected:
    // The heap comes first because it is set as the separate resource heap and later supplies the
    // data handles of the nodes. The static members outlive a test, so they are emptied here to
    // keep one test's names out of the next.
    void SetUp() override {
        BoxFixture::SetUp();
        heap_ = Alt::createSystemHeapSpace("AttributeTestHeap");
        ASSERT_NE(nullptr, heap_);
        Alt::SetResourceSeparateHeap(heap_);
        manager_ = new (kTag) SG::ResourceAsyncManager();
        gResolved = nullptr;
        gAsked.clear();
        gHooked.clear();
    }
    // The resolver and the hook are globals that point at this fixture's functions, so they are
    // cleared first. Instances go before the bases they were placed from, and nodes and manager go
    // before the heap, because the node data lives in that heap.
    void TearDown() override {
        L::AttributeTableResolver = nullptr;
        L::AttributeBodyHook = nullptr;
        for (auto* i : instances) delete i;
        instances.clear();
        for (auto* b : bases) b->Release();
        bases.clear();
        for (Node* n : nodes_) n->Release();
        delete manager_;
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(heap_);
        BoxFixture::TearDown();
    }
    // Makes a named node on which the test holds one reference, given back in TearDown. Without
    // bytes the node gets no data handle at all, which is how a test builds a node that has a name
    // but no table.
    Node* MakeNode(const char* name, const std::vector<std::uint8_t>& bytes = {}) {
        Node* n = new (kTag) Node();
        n->AddRef();
        n->SetName(name);
        if (!bytes.empty()) {
            Alt::IHandle* h = heap_->AllocateHandle(std::uint32_t(bytes.size()), 16, "AttributeTest");
            std::memcpy(h->GetAddress(), bytes.data(), bytes.size());
            n->SetDataHandle(h);
        }
        nodes_.push_back(n);
        return n;
    }

    using RecordColumn = laytest::LybWriter::AttributeColumn;
    // An attribute record: columns with their row counts, row data of stride bytes, named
    // values, the collision resource name and group.
    std::uint32_t AttributeRecord(const std::vector<RecordColumn>& columns, std::uint8_t stride,
                                  const std::vector<std::uint8_t>& rowData,
                                  const std::vector<std::pair<const char*, std::uint32_t>>& named,
                                  const char* collision = "b_coll", std::uint8_t group = 7) {
        return writer.AttributeRecord("Attr01", columns, stride, rowData, named, collision, group);
    }
    // The casts are unchecked, so the object made for type 11 has to be an AttributeBaseObject.
    // The step through the interface is needed to get from the base pointer to the concrete class.
    L::AttributeBaseObject* Attribute(std::uint32_t record) {
        return static_cast<L::AttributeBaseObject*>(static_cast<L::IAttributeBaseObject*>(Base(11, record)));
    }

    // Stands in for the host's table lookup. It notes the name asked for and hands out gResolved
    // whatever the name is, so a test sets gResolved before it calls SetCollisionNode. It is
    // static because the resolver is a plain function pointer.
    static Node* Resolve(const char* name) {
        gAsked.push_back(name);
        return gResolved;
    }
    static void Hook(const char* name) { gHooked.push_back(name); }

    static inline Node* gResolved = nullptr;
    static inline std::vector<std::string> gAsked, gHooked;
    Alt::ISpace* heap_ = nullptr;
    SG::ResourceAsyncManager* manager_ = nullptr;
    std::vector<Node*> nodes_;
};

// Each column lists name, word, row count, byte offset, shift and bit count. With stride 4, row 1
// is 00 AB CD 5A. ShadowID joins AB CD to 0xABCD and shifts right by 4 to 0xABC, and the 12-bit
// mask keeps all of it.
TEST_F(AttributeTest, RecordColumnsReadBigEndianBitFields) {
    // Row 1 holds 0xAB 0xCD at offset 1: 12 bits shifted by 4 read 0xABC.
    const std::vector<std::uint8_t> rows = {0, 0, 0, 0, 0x00, 0xAB, 0xCD, 0x5A};
    auto* a = Attribute(AttributeRecord({{"ShadowID", 0x1234, 2, 1, 4, 12},
                                         {"Low", 0, 2, 3, 0, 3},
                                         {"Zero", 0, 2, 0, 0, 0},
                                         {"Wide", 0, 2, 0, 0, 32}},
                                        4, rows, {{"Foo", 7}, {"Bar", 9}}));
    EXPECT_EQ(11, a->GetType());
    EXPECT_EQ(4u, a->GetColumnCount());
    EXPECT_EQ(0, a->FindColumn("ShadowID"));
    // Names are compared with their case, and a null name is answered like an unknown one, with
    // -1.
    EXPECT_EQ(-1, a->FindColumn("shadowid"));
    EXPECT_EQ(-1, a->FindColumn(nullptr));
    EXPECT_STREQ("Low", a->GetColumnName(1));
    EXPECT_EQ(nullptr, a->GetColumnName(4));
    EXPECT_EQ(0x1234u, a->GetColumnWord(0));
    EXPECT_EQ(2u, a->GetRowCount(0));
    EXPECT_EQ(0xABCu, a->GetValue(0, 1));
    EXPECT_EQ(0xABCu, a->GetValueByName("ShadowID", 1));
    // An unknown name reads 0, the same as a stored 0. A caller that must tell the two apart has
    // to ask FindColumn first.
    EXPECT_EQ(0u, a->GetValueByName("Nothing", 1));
    EXPECT_EQ(0x2u, a->GetValue(1, 1));  // 0x5A & 7
    // Bit counts 0 and 32, a row past the count and a column past the table answer 0.
    EXPECT_EQ(0u, a->GetValue(2, 1));
    EXPECT_EQ(0u, a->GetValue(3, 1));
    EXPECT_EQ(0u, a->GetValue(0, 2));
    EXPECT_EQ(0u, a->GetValue(0, 0xFFFF));
    EXPECT_EQ(0u, a->GetValue(9, 1));
    // -1 is what FindColumn answers for a missing column, so its result can be passed straight to
    // GetValue and reads 0.
    EXPECT_EQ(0u, a->GetValue(-1, 1));
    EXPECT_EQ(7u, a->GetNamedValue("Foo"));
    EXPECT_EQ(9u, a->GetNamedValue("Bar"));
    EXPECT_EQ(0u, a->GetNamedValue("Baz"));
    EXPECT_EQ(nullptr, a->GetTableName());
    EXPECT_FALSE(a->HasMeshTable());
    // Resource 0 is the collision node: type "bhp" and the name written in the record.
    EXPECT_EQ(SG::Resource::MakeTypeCode("bhp"), a->GetResourceTypeCode(0));
    ASSERT_NE(nullptr, a->GetResourceName(0));
    EXPECT_STREQ("b_coll", a->GetResourceName(0)->chars);
    // The conversion hands back the same object for an attribute and null for null.
    EXPECT_EQ(a, L::AsAttributeBaseObject(a));
    EXPECT_EQ(nullptr, L::AsAttributeBaseObject(nullptr));
}

TEST_F(AttributeTest, AColumnCountPastTheRecordsTableEndsTheSearchAtTheChunk) {
    const std::uint32_t r = AttributeRecord({{"A", 0, 1, 0, 0, 8}}, 4, {7, 0, 0, 0}, {});
    // Overwrites the column count in the record, as GetColumnCount shows below, while the table
    // still holds one column. It is done before the object is made over the record.
    writer.U32(r + 56, 0xFFFFFFFFu);
    auto* a = Attribute(r);
    EXPECT_EQ(0xFFFFFFFFu, a->GetColumnCount());
    EXPECT_EQ(0, a->FindColumn("A"));
    // The search for a name that is not there walks past the real column and has to stop where the
    // chunk ends, not after 0xFFFFFFFF entries. Column 100000 would lie outside the chunk as well
    // and reads 0.
    EXPECT_EQ(-1, a->FindColumn("B"));
    EXPECT_EQ(7u, a->GetValue(0, 0));
    EXPECT_EQ(0u, a->GetValue(100000, 0));
}

TEST_F(AttributeTest, AHostTableIsFoundByTheNodesNameWithAFirstAndMatchesByCrc) {
    // These two words are a known CRC-32 collision. The test relies on it to show that a host
    // table cannot tell names with equal CRCs apart, so this is checked before anything else.
    ASSERT_EQ(Lay::NameCrc32("plumless"), Lay::NameCrc32("buckeroo"));
    L::AttributeTableResolver = &Resolve;
    gResolved = MakeNode("ahp_table", HostTable({{Lay::NameCrc32("plumless"), 0x77, 1, 4, 12},
                                                 {Lay::NameCrc32("ShadowID"), 0, 0, 0, 8},
                                                 {Lay::NameCrc32("Zero"), 0, 0, 0, 0},
                                                 {Lay::NameCrc32("Wide"), 0, 0, 0, 32}},
                                                64, 4, {{5, {0x11, 0xAB, 0xCD, 0x00}}}));
    auto* a = Attribute(AttributeRecord({{"Rec", 0, 1, 0, 0, 8}}, 4, {9, 9, 9, 9}, {{"Foo", 7}}));
    // Setting the collision node is what triggers the lookup: the first letter of its name is
    // replaced by 'a', so "bhp_table" asks for "ahp_table". The resolver and its answer must be in
    // place by now.
    a->SetCollisionNode(MakeNode("bhp_table"));
    ASSERT_EQ(1u, gAsked.size());
    EXPECT_EQ("ahp_table", gAsked[0]);
    EXPECT_EQ(gResolved, a->GetHostTable());
    EXPECT_EQ(4u, a->GetColumnCount());
    EXPECT_EQ(0, a->FindColumn("plumless"));
    EXPECT_EQ(0, a->FindColumn("buckeroo"));
    EXPECT_EQ(1, a->FindColumn("ShadowID"));
    // The host table takes the place of the record's columns and is not merged with them, so the
    // record's own column can no longer be found.
    EXPECT_EQ(-1, a->FindColumn("Rec"));
    EXPECT_EQ(0x77u, a->GetColumnWord(0));
    EXPECT_EQ(64u, a->GetRowCount(0));
    // Row 5 is 11 AB CD 00. Column 0 starts at byte 1 and gives 0xABCD >> 4 = 0xABC, while column
    // 1 reads byte 0 as 0x11. Both sources share the same bit-field rules, including 0 for bit
    // counts 0 and 32.
    EXPECT_EQ(0xABCu, a->GetValue(0, 5));
    EXPECT_EQ(0x11u, a->GetValue(1, 5));
    EXPECT_EQ(0u, a->GetValue(0, 70));  // row 70 of 64
    EXPECT_EQ(0u, a->GetValue(2, 5));
    EXPECT_EQ(0u, a->GetValue(3, 5));
    EXPECT_EQ(0u, a->GetNamedValue("Foo"));  // a host table hides the record's named values
}

TEST_F(AttributeTest, AHostTableClaimingMoreThanItsNodeHoldsIsNotUsed) {
    L::AttributeTableResolver = &Resolve;
    std::vector<std::uint8_t> table = HostTable({{Lay::NameCrc32("A"), 0, 0, 0, 8}}, 64, 4, {});
    // The header promises 12 + 12 + 64 * 4 = 280 bytes and the node now holds 279. A single
    // missing byte is enough to turn the whole table down, even though most rows would still fit.
    table.resize(table.size() - 1);
    gResolved = MakeNode("atable", table);
    auto* a = Attribute(AttributeRecord({{"Rec", 0, 1, 0, 0, 8}}, 4, {9, 9, 9, 9}, {}));
    // Drops earlier log lines so that the count below covers only what SetCollisionNode reports.
    quiet.Clear();
    a->SetCollisionNode(MakeNode("btable"));
    EXPECT_EQ(nullptr, a->GetHostTable());
    ASSERT_EQ(1u, quiet.Lines().size());
    EXPECT_EQ(2, quiet.Lines()[0].first);
    EXPECT_EQ(0, a->FindColumn("Rec"));  // the record answers instead
    EXPECT_EQ(9u, a->GetValue(0, 0));
    // A node without data, or a header alone that is too short, is not used either.
    gResolved = MakeNode("aempty");
    a->SetCollisionNode(MakeNode("bempty"));
    EXPECT_EQ(nullptr, a->GetHostTable());
    // Four bytes cannot hold the 12-byte header, so the size has to be checked before the counts
    // are read.
    gResolved = MakeNode("ashort", {0, 0, 0, 1});
    a->SetCollisionNode(MakeNode("bshort"));
    EXPECT_EQ(nullptr, a->GetHostTable());
}

TEST_F(AttributeTest, InstancesGetBodiesAtTheirPlaceInTheRecordsGroup) {
    L::AttributeBodyHook = &Hook;
    auto* a = Attribute(AttributeRecord({}, 0, {}, {}, "b_coll", 9));
    PlacedBox* instance = Place(a, Vector(1, 1, 1, 0), Vector(3, 4, 5, 1));
    auto* property = static_cast<L::AttributeInstanceObjectProperty*>(instance->GetProperty());
    ASSERT_NE(nullptr, property);
    // Having no collision node is not a failure: set-up answers true and simply leaves the
    // instance without a body. The same call makes the body once a node is there.
    EXPECT_TRUE(instance->InitializeTypeSpec());
    EXPECT_EQ(nullptr, property->GetRigidBodyManipulator());  // no collision node yet
    a->SetCollisionNode(MakeNode("b_coll"));
    EXPECT_TRUE(instance->InitializeTypeSpec());
    CK::ILayRigidBodyManipulator* body = property->GetRigidBodyManipulator();
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(instance, body->GetLayoutOwner());
    EXPECT_FALSE(body->GetBody()->IsOverlapOnly());
    Vector at;
    body->GetPosition(&at);
    ExpectNear(at, 3, 4, 5);
    EXPECT_EQ(2u, gHooked.size());
    // A second set-up keeps the body it has.
    EXPECT_TRUE(a->SetupInstance(instance, nullptr));
    EXPECT_EQ(body, property->GetRigidBodyManipulator());
    // A parent moves it.
    Matrix44 parent;
    Matrix44::makeTranslation(parent, Vector(0, 10, 0, 1));
    // The parent's translation is added to the instance's own place, 4 + 10 = 14 in y, and the
    // existing body is moved along with it.
    instance->UpdateWorldMatrix(parent);
    body->GetPosition(&at);
    ExpectNear(at, 3, 14, 5);
    instance->TerminateTypeSpec();
    EXPECT_EQ(nullptr, property->GetRigidBodyManipulator());
    // The property outlives its body and can still be asked. The record has neither columns nor
    // named values, so the answer is 0.
    EXPECT_EQ(0u, property->GetValueByNameForInstance("Foo"));
}

TEST_F(AttributeTest, TheLiftedModelIsLoweredToItsPlace) {
    auto* a = Attribute(AttributeRecord({}, 0, {}, {}));
    struct Case {
        float y, expected;
    };
    // The heights follow from taking 100 off until no more than 100 is left: 300 goes to 200 and
    // then 100, 251 to 151 and then 51, and 100 stays. A plain remainder would turn 300 into 0,
    // which is what the exact multiples guard against.
    const Case cases[] = {{300, 100}, {200, 100}, {100, 100}, {251, 51}};
    a->SetCollisionNode(MakeNode("b_loc100_w049"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Matrix44 world;
        Matrix44::makeTranslation(world, Vector(1, c.y, 2, 1));
        CK::ILayRigidBodyManipulator* body = a->CreateBody(world, Vector(1, 1, 1, 0));
        ASSERT_NE(nullptr, body);
        Vector at;
        body->GetPosition(&at);
        ExpectNear(at, 1, c.expected, 2);
        // CreateBody hands its caller a body to release. No instance owns this one, so nothing
        // else would give it back.
        body->Release();
    }
    // Only the number after "w" changes, from 049 to 050, and the height is left alone. The
    // comparison is exact because nothing may be subtracted.
    a->SetCollisionNode(MakeNode("b_loc100_w050"));
    Matrix44 world;
    Matrix44::makeTranslation(world, Vector(0, 300, 0, 1));
    CK::ILayRigidBodyManipulator* body = a->CreateBody(world, Vector(1, 1, 1, 0));
    Vector at;
    body->GetPosition(&at);
    EXPECT_EQ(300.0f, at.y);
    body->Release();
}

using BindInfo = laytest::NodeListBindInfo;

TEST_F(AttributeTest, BindingTakesTheNodeAndUnbindingDropsTheBodies) {
    auto* a = Attribute(AttributeRecord({}, 0, {}, {}));
    PlacedBox* instance = Place(a);
    // Set before binding, since the bound notification makes bodies only for instances that ask
    // for it.
    instance->SetInitTypeSpecOnResBound(true);
    BindInfo info;
    EXPECT_FALSE(a->BindResources(&info));  // no resources
    Node* node = MakeNode("b_coll");
    info.nodes = {node};
    EXPECT_TRUE(a->BindResources(&info));
    EXPECT_EQ(node, a->GetCollisionNode());
    auto* property = static_cast<L::AttributeInstanceObjectProperty*>(instance->GetProperty());
    EXPECT_NE(nullptr, property->GetRigidBodyManipulator());  // set up on the bound notification
    const std::uint32_t code = SG::Resource::MakeTypeCode("bhp");
    EXPECT_EQ(nullptr, a->FindBoundResource(&code, a->GetResourceName(0)));  // its id is not the name

    L::LayoutResourceResults released;
    EXPECT_TRUE(a->UnbindResources(&released));
    // Unbinding moves the object's reference into the array instead of dropping it, so the node is
    // still alive here and the loss of the body comes from the unbinding itself.
    ASSERT_EQ(1u, released.GetCount());
    EXPECT_EQ(node, released[0]);
    released[0]->Release();  // the array's owner releases what it gets
    EXPECT_EQ(nullptr, a->GetCollisionNode());
    EXPECT_EQ(nullptr, property->GetRigidBodyManipulator());
    released.Reset();
}

}  // namespace
