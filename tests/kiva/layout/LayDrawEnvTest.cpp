// Draw environments: the container's map, the record accessors over writer-built records
// (damaged ones answering neutral values), the double-buffered runtime records and their
// light lists, and the wind manipulator's slots and application; the draw bridge makes both.
#include <Kiva/Engine/Dw/Animation/AnimationResourceNode.h>
#include <Kiva/Engine/Dw/Renderer/DrawEnvRuntime.h>
#include <Kiva/Engine/Dw/Renderer/LightNode.h>
#include <Kiva/Engine/Dw/Renderer/WindPowerSet.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Layout/CubeMapBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutManagerImpl.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutSetupListener.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LightInstanceObjectProperty.h>
#include <Kiva/Engine/Lay/Calyra/Layout/WindBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayDrawEnvWindManipulator.h>
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayoutDrawEnvContainer.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDrawManager.h>
#include <Kiva/Engine/Lay/Default/External/LayExternalManagerConnector.h>
#include <Kiva/Engine/Memory/Alternative/ResourceHeaps.h>
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <writers/MotionWriter.h>
#include "../memory/LogCapture.h"
#include "BindInfoDoubles.h"
#include "LayoutDoubles.h"
#include "LayoutTestSupport.h"
#include <writers/LybWriter.h>

namespace {

namespace L = Varn::Kiva::Engine::Lay::Calyra::Layout;
namespace CD = Varn::Kiva::Engine::Lay::Calyra::External::Dw::DrawEnv;
namespace DE = Varn::Kiva::Engine::Lay::Default::External::Dw::DrawEnv;
namespace DD = Varn::Kiva::Engine::Lay::Default::External::Dw;
namespace R = Varn::Kiva::Engine::Dw::Renderer;
namespace Alt = Varn::Kiva::Engine::Memory::Alternative;
using laytest::LybWriter;

// Tests draw environments from raw record bytes up to the lights, winds and cube maps attached to
// them. EnvWriter lays records out in a chunk, and a LayoutDrawEnvObject reads them through
// accessors and, on Initialize, builds a runtime record by looking up light instances and wind
// objects in the layout it is given. EnvLayout plays that layout with maps keyed by record
// address. The fixtures stack from plain environments to wind manipulators, wind objects and cube
// maps, and each TearDown drops its own objects before calling the one below, because they live in
// layout memory.
constexpr const char* kClass = "DrawEnvObjects/DrawEnv/DrawEnvObject";
// The report for a light-set member that gets skipped. Count compares whole lines, so the closing
// newline is part of the text.
constexpr const char* kMember =
    "[Error][Lay][DrawEnv] LightSetのメンバーLightInstObjかLightBaseObjが正しく設定されていないので無視\n";

// One 20-byte element: four words at 0, 4, 8 and 12 and a type byte at 16. In a light list word0
// names the instance record; for type 1 word8 is the unit node to search and word12 the key of the
// member in it, as in {lampUnit, 0, 3, 77, 1}.
struct Item {
    std::uint32_t word0 = 0, word4 = 0, word8 = 0, word12 = 0;
    std::uint8_t type = 0;
};

// Writes draw-environment records: list nodes with element arrays, items of 20 bytes.
struct EnvWriter {
    // Everything the writer hands out is an offset into the chunk. Parents are linked to children
    // by passing these offsets to Pointer.
    LybWriter w;
    std::uint32_t ItemAt(const Item& item) {
        const std::uint32_t at = w.Alloc(20);
        w.U32(at, item.word0);
        w.U32(at + 4, item.word4);
        w.U32(at + 8, item.word8);
        w.U32(at + 12, item.word12);
        w.U8(at + 16, item.type);
        return at;
    }
    // A list node (0x24 bytes) over elements, with its value at 0x20.
    std::uint32_t List(const std::vector<std::uint32_t>& elements, std::uint32_t value = 0) {
        // A node keeps its element pointer at 0x14, the count at 0x18 and its own value at 0x20,
        // so 0x24 bytes just hold it. Groups, sub-groups and the light list all use this shape.
        const std::uint32_t node = w.Alloc(0x24);
        Elements(node, 0x24, elements);
        w.U32(node + 0x20, value);
        return node;
    }
    // Shared by list nodes and the environment record, which keep array and count at the same two
    // offsets. The size is that of the owner, 0x24 or 0x40. With no elements the pointer is left
    // unwritten and only a count of 0 is stored.
    void Elements(std::uint32_t node, std::uint32_t size, const std::vector<std::uint32_t>& elements) {
        const auto n = std::uint32_t(elements.size());
        if (n) {
            const std::uint32_t array = w.Alloc(4 * n);
            for (std::uint32_t i = 0; i < n; ++i) w.Pointer(array, 4 * n, 4 * i, elements[i]);
            w.Pointer(node, size, 0x14, array);
        }
        w.U32(node + 0x18, n);
    }
    // Describes one record before it is written. An Env left at its defaults gives a record with a
    // name and no groups, lights, pairs or winds.
    struct Env {
        const char* name = "env";
        std::vector<std::vector<std::vector<Item>>> groups;
        // May be shorter than the number of sub-groups; the rest get 0. With two sub-groups in
        // group 0 and one in group 1, {70, 71, 72} puts 71 at (0, 1) and 72 at (1, 0).
        std::vector<std::uint32_t> subGroupValues;  // by group-major order
        std::vector<Item> lights;
        std::uint32_t lightListValue = 0;
        // The record stores no count for these, so a reader can only be stopped by the end of the
        // chunk.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
        std::uint32_t flags = 0;
        float floatValue = 0.0f;
        std::uint32_t wordValue = 0;
        struct Wind {
            float angles[3];
            float strengths[3];
            std::uint32_t record;  // the wind base object's record, 0 for none
        };
        std::vector<Wind> winds;
    };
    // Writes the children first and then links them into a 0x40-byte record: groups at 0x14 and
    // 0x18, winds at 0x1C and 0x20, light list at 0x28, pair table at 0x2C, flags at 0x30, float
    // at 0x38 and word at 0x3C. Returns the record's offset, which tests combine with the chunk to
    // form a LayoutRecordRef.
    std::uint32_t Record(const Env& e) {
        const std::uint32_t record = w.Record({kClass}, e.name, 0x40);
        std::vector<std::uint32_t> groups;
        // Runs on across group borders and is not reset per group, which is what makes
        // subGroupValues group-major.
        std::size_t v = 0;
        for (const auto& group : e.groups) {
            std::vector<std::uint32_t> subs;
            for (const auto& sub : group) {
                std::vector<std::uint32_t> items;
                for (const Item& i : sub) items.push_back(ItemAt(i));
                subs.push_back(List(items, v < e.subGroupValues.size() ? e.subGroupValues[v] : 0));
                ++v;
            }
            groups.push_back(List(subs));
        }
        Elements(record, 0x40, groups);
        // A list value alone is enough to write the node, with a count of 0. When both are absent
        // the record has no light list pointer at all.
        if (!e.lights.empty() || e.lightListValue) {
            std::vector<std::uint32_t> members;
            for (const Item& i : e.lights) members.push_back(ItemAt(i));
            w.Pointer(record, 0x40, 0x28, List(members, e.lightListValue));
        }
        if (!e.pairs.empty()) {
            // The pair array hangs at 0x1C of a table of its own, in steps of 8 bytes. A cube-map
            // record keeps its array at the same offset with the same step, so the pointer at 0x2C
            // can also lead to a cube map, as the binding test does.
            const std::uint32_t table = w.Alloc(0x20);
            const auto n = std::uint32_t(e.pairs.size());
            const std::uint32_t array = w.Alloc(8 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                w.U32(array + 8 * i, e.pairs[i].first);
                w.U32(array + 8 * i + 4, e.pairs[i].second);
            }
            w.Pointer(table, 0x20, 0x1C, array);
            w.Pointer(record, 0x40, 0x2C, table);
        }
        if (!e.winds.empty()) {
            std::vector<std::uint32_t> entries;
            for (const auto& wind : e.winds) {
                // An entry ends exactly after the third strength: 0x40 plus three floats is 0x4C.
                const std::uint32_t entry = w.Alloc(0x4C);
                // Stored as a plain word and not through Pointer, so a test can name no wind with
                // 0 or an address where nothing lies, such as 0x6000.
                w.U32(entry + 0x2C, wind.record);
                for (std::uint32_t k = 0; k < 3; ++k) {
                    w.F32(entry + 0x30 + 4 * k, wind.angles[k]);
                    w.F32(entry + 0x40 + 4 * k, wind.strengths[k]);
                }
                entries.push_back(entry);
            }
            const auto n = std::uint32_t(entries.size());
            const std::uint32_t array = w.Alloc(4 * n);
            for (std::uint32_t i = 0; i < n; ++i) w.Pointer(array, 4 * n, 4 * i, entries[i]);
            w.Pointer(record, 0x40, 0x1C, array);
            w.U32(record + 0x20, n);
        }
        w.U32(record + 0x30, e.flags);
        w.F32(record + 0x38, e.floatValue);
        w.U32(record + 0x3C, e.wordValue);
        return record;
    }
    // The chunk of the built image; the image stays with the writer object.
    L::ChunkView Build() {
        // The returned view reads from built, so the writer has to outlive the view and every
        // environment made from it. Building again replaces the image under older views.
        built = w.Build(0);
        return L::ChunkView(built.Chunk(), built.ChunkLength());
    }
    LybWriter::Built built;
};

// A light property carrying a node.
class LightProperty : public L::LayoutInstanceObjectProperty<L::ILightInstanceObjectProperty> {
public:
    // With another type, such as 5, the property still offers a node. The light-list test uses
    // that to show that the type decides whether it counts as a light, not the presence of a node.
    explicit LightProperty(std::int32_t type = L::kLightBaseType) : type_(type) {}
    std::int32_t GetType() override { return type_; }
    R::LightNode* GetLightNode() override { return &node; }
    const R::LightNode* GetLightNode() const override { return &node; }
    bool EnableLight() override { return true; }
    void ReleaseLightNode() override {}
    bool UpdateLightTransform(const Varn::Kiva::Engine::Math::Matrix44&) override { return true; }
    void Dump(Varn::Kiva::Engine::Lay::Calyra::Common::ILayoutStringList*) override {}
    void UpdateWorldMatrix(const Varn::Kiva::Engine::Math::Matrix44&, L::ILayoutInstanceObject*) override {}
    void OnChanged(L::ILayoutInstanceObject*) override {}
    void SetTypeSpecActive(bool) override {}
    void TerminateTypeSpec() override {}
    bool InitializeTypeSpec() override { return true; }
    const Drawable* GetShape(std::int32_t) const override { return nullptr; }
    Drawable* GetShape(std::int32_t) override { return nullptr; }
    std::int32_t GetShapeCount() override { return 0; }
    R::LightNode node;

private:
    std::int32_t type_;
};

// An instance answering a base object, a property and a unit the test gives.
class LightInstance : public L::LayoutInstanceObject {
public:
    // The instance's own address serves as a non-null base object. It is good for a null check
    // only; calling anything through it would be undefined, since the instance is not an
    // ILayoutBaseObject.
    L::ILayoutBaseObject* GetBaseObject() override { return hasBase ? reinterpret_cast<L::ILayoutBaseObject*>(this) : nullptr; }
    L::ILayoutInstanceObjectProperty* GetProperty() override { return property; }
    L::ILayoutUnitInfo* GetUnitRoot() override { return unit; }
    bool hasBase = true;
    L::ILayoutInstanceObjectProperty* property = nullptr;
    L::ILayoutUnitInfo* unit = nullptr;
};

// Stands for an instance's unit tree with a single node and a single member. The member lookup
// also insists on 1 as its second argument, so a caller passing another word finds nothing.
class Unit : public L::testdoubles::NullUnitInfo {
public:
    L::ILayoutUnitInfo* FindUnitById(std::int32_t id) override { return id == nodeId ? this : nullptr; }
    L::ILayoutInstanceObject* FindMemberByKey(std::uint32_t key, std::uintptr_t word) override {
        return key == memberKey && word == 1 ? member : nullptr;
    }
    std::int32_t nodeId = 0;
    std::uint32_t memberKey = 0;
    L::ILayoutInstanceObject* member = nullptr;
};

// A wind base object recording what it is handed.
class TestWind : public L::WindBaseObject {
public:
    // Records the call before answering, so a refused wind is still counted in handed. That lets
    // the test tell a refusal from an entry that was never passed on.
    bool ApplyDrawEnvWind(const L::DrawEnvWindRecord& record) override {
        handed.push_back(record);
        return answer;
    }
    std::vector<L::DrawEnvWindRecord> handed;
    bool answer = true;
};

// A base object that is found but is not a wind, for the wind entry that has to be skipped on its
// type.
class NamedLight : public L::LayoutBaseObject<L::ILayoutBaseObject> {
public:
    std::int32_t GetType() override { return L::kLightBaseType; }
};

// Instances and base objects by record key.
class EnvLayout : public L::testdoubles::NullLayoutManager {
public:
    // Wind entries are resolved here, while light members go through FindInstanceObjectByKey. Both
    // maps are keyed by the record's address, and an unknown address gives null.
    L::ILayoutBaseObject* FindBaseObjectByRecord(const L::LayoutRecordRef& record) override {
        auto it = bases.find(record.Address());
        return it == bases.end() ? nullptr : it->second;
    }
    std::map<Varn::Kiva::Engine::Lay::Calyra::TLayAddress_, L::ILayoutBaseObject*> bases;
    L::ILayoutInstanceObject* FindInstanceObjectByKey(Varn::Kiva::Engine::Lay::Calyra::TLayAddress_ key) override {
        auto it = instances.find(key);
        return it == instances.end() ? nullptr : it->second;
    }
    std::map<Varn::Kiva::Engine::Lay::Calyra::TLayAddress_, L::ILayoutInstanceObject*> instances;
};

class DrawEnvTest : public laytest::LayMemoryFixture {
protected:
    // The instances carry a layout tag, so they are deleted while the layout memory is still
    // there, before the base fixture tears it down.
    void TearDown() override {
        for (LightInstance* i : instances) delete i;
        instances.clear();
        laytest::LayMemoryFixture::TearDown();
    }
    // The fixture keeps ownership; tests use the returned pointer until TearDown and must not
    // delete it.
    LightInstance* Instance() {
        instances.push_back(new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Test")) LightInstance());
        return instances.back();
    }
    // Counts exact matches of the whole line. Tests clear the log first when earlier set-up could
    // have written the same text.
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : log.Lines()) n += l.second == line;
        return n;
    }
    std::vector<LightInstance*> instances;
    memtest::LogCapture log;
};

TEST_F(DrawEnvTest, TheContainerKeysObjectsByRecordAndFindsThemByName) {
    EnvWriter e;
    EnvWriter::Env a, b;
    a.name = "sunny";
    b.name = "rainy";
    const std::uint32_t ra = e.Record(a), rb = e.Record(b);
    const L::ChunkView chunk = e.Build();
    DE::LayoutDrawEnvContainer container;
    // Offset 0 is not a usable record, so the container answers null and stores nothing.
    EXPECT_EQ(container.CreateDrawEnvObject(L::LayoutRecordRef{chunk, 0}), nullptr);
    CD::ILayoutDrawEnvObject* oa = container.CreateDrawEnvObject(L::LayoutRecordRef{chunk, ra});
    CD::ILayoutDrawEnvObject* ob = container.CreateDrawEnvObject(L::LayoutRecordRef{chunk, rb});
    ASSERT_NE(oa, nullptr);
    ASSERT_NE(ob, nullptr);
    EXPECT_EQ(container.FindByAddress(L::LayoutRecordRef{chunk, ra}.Address()), oa);
    EXPECT_EQ(container.FindByName("rainy"), ob);
    // Names are compared in full; a prefix of an existing name finds nothing.
    EXPECT_EQ(container.FindByName("rain"), nullptr);
    EXPECT_STREQ(oa->GetName(), "sunny");

    // Collected into a map because the test does not rely on the order in which the iterator
    // visits the objects. A key visited twice would leave fewer than two entries.
    std::map<Varn::Kiva::Engine::Lay::Calyra::TLayAddress_, CD::ILayoutDrawEnvObject*> seen;
    CD::ILayoutDrawEnvObjectIterator* it = container.CreateIterator();
    ASSERT_NE(it, nullptr);
    for (; !it->IsEnd(); it->Next()) {
        Varn::Kiva::Engine::Lay::Calyra::TLayAddress_ key = 0;
        CD::ILayoutDrawEnvObject* value = nullptr;
        ASSERT_TRUE(it->Current(&key, &value));
        seen[key] = value;
    }
    // The iterator is given back with Release, not delete, and before the container is changed
    // below.
    it->Release();
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[oa->GetData()], oa);

    // A held reference outlives the container's.
    ob->AddRef();
    // This ends the container's own reference. The extra one taken just before keeps ob valid,
    // which is what makes the second call, the name check and the final Release legal. The second
    // call answers false because the object is no longer in the map.
    EXPECT_TRUE(container.DestroyDrawEnvObject(ob));
    EXPECT_FALSE(container.DestroyDrawEnvObject(ob));
    EXPECT_EQ(container.FindByName("rainy"), nullptr);
    EXPECT_STREQ(ob->GetName(), "rainy");
    ob->Release();
    container.DestroyAll();
    EXPECT_EQ(container.GetCount(), 0u);
}

// A container that outlives the layout memory (a layout system ended first) must not touch
// its map or objects, which went with it: it forgets them with one report.
TEST_F(DrawEnvTest, AContainerOutlivingTheLayoutMemoryForgetsItsObjectsWithOneReport) {
    EnvWriter e;
    EnvWriter::Env a;
    a.name = "sunny";
    const std::uint32_t ra = e.Record(a);
    const L::ChunkView chunk = e.Build();
    // Held in an optional so that the destructor can be run at a chosen point, after the memory is
    // gone and while the log is still being read.
    std::optional<DE::LayoutDrawEnvContainer> container;
    container.emplace();
    ASSERT_NE(container->CreateDrawEnvObject(L::LayoutRecordRef{chunk, ra}), nullptr);
    log.Clear();
    EXPECT_FALSE(Varn::Kiva::Engine::Lay::Calyra::SetLayoutMemoryBackingSpace(nullptr, false));  // released, unbound
    container->DestroyAll();
    container.reset();
    // Both DestroyAll and the destructor meet the released memory, yet one line is expected: the
    // first of them forgets the objects and leaves the second nothing to report.
    EXPECT_EQ(Count("[Lay:DrawEnv] the layout memory was released before the draw environment container; its "
                    "objects went with it\n"),
              1);
}

TEST_F(DrawEnvTest, AccessorsReadTheRecordAndAnswerZeroOutsideIt) {
    EnvWriter e;
    EnvWriter::Env env;
    // Group 0 has a sub-group of two items and an empty one, and group 1 has a sub-group of one
    // item. The uneven shape shows up a mix-up between group, sub-group and item indices.
    env.groups = {{{Item{1, 4, 8, 12, 2}, Item{21, 24, 28, 32, 1}}, {}}, {{Item{41, 0, 0, 0, 0}}}};
    env.subGroupValues = {70, 71, 72};
    env.lights = {Item{5, 6, 7, 8, 1}};
    env.lightListValue = 99;
    env.pairs = {{3, 4}, {5, 6}};
    env.floatValue = 2.5f;
    env.wordValue = 0xABCD;
    const std::uint32_t record = e.Record(env);
    const L::ChunkView chunk = e.Build();
    DE::LayoutDrawEnvContainer container;
    CD::ILayoutDrawEnvObject* o = container.CreateDrawEnvObject(L::LayoutRecordRef{chunk, record});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetGroupCount(), 2);
    EXPECT_EQ(o->GetSubGroupCount(0), 2);
    EXPECT_EQ(o->GetSubGroupCount(1), 1);
    // Values are taken in writing order: 70 and 71 belong to group 0 and 72 opens group 1.
    EXPECT_EQ(o->GetSubGroupValue(0, 1), 71u);
    EXPECT_EQ(o->GetSubGroupValue(1, 0), 72u);
    EXPECT_EQ(o->GetItemCount(0, 0), 2);
    EXPECT_EQ(o->GetItemCount(0, 1), 0);
    EXPECT_EQ(o->GetItemType(0, 0, 0), 2);
    EXPECT_EQ(o->GetItemWord0(0, 0, 1), 21u);
    EXPECT_EQ(o->GetItemWord4(0, 0, 1), 24u);
    EXPECT_EQ(o->GetItemWord12(0, 0, 1), 32u);
    EXPECT_EQ(o->GetItemWord0(1, 0, 0), 41u);
    EXPECT_EQ(o->GetLightMemberCount(), 1);
    EXPECT_EQ(o->GetLightMemberType(0), 1);
    // The member is {5, 6, 7, 8, 1}. Its id is word0 and its instance id is word12, so 5 and 8 are
    // expected and the 7 of word8 is not read here.
    EXPECT_EQ(o->GetLightMemberId(0), 5u);
    EXPECT_EQ(o->GetLightMemberWord4(0), 6u);
    EXPECT_EQ(o->GetLightMemberInstanceId(0), 8u);
    EXPECT_EQ(o->GetLightListValue(), 99u);
    EXPECT_NE(o->GetPairTable(), 0u);
    EXPECT_EQ(o->GetPairFirst(1), 5u);
    EXPECT_EQ(o->GetPairSecond(1), 6u);
    EXPECT_EQ(o->GetFloatValue(), 2.5f);
    EXPECT_EQ(o->GetWordValue(), 0xABCDu);
    // Indices outside their lists.
    const struct {
        // All of these must answer 0 instead of reading outside their lists. The pair index 1 <<
        // 28 times 8 bytes is 0x80000000, which no longer fits a signed 32-bit offset, so the
        // bounds check has to survive the multiplication as well as a negative index.
        const char* what;
        std::uint32_t got;
    } outside[] = {
        {"group", std::uint32_t(o->GetSubGroupCount(2))},   {"negative group", std::uint32_t(o->GetSubGroupCount(-1))},
        {"sub-group", o->GetSubGroupValue(0, 2)},           {"item", o->GetItemWord0(0, 0, 2)},
        {"item type", o->GetItemType(1, 0, 1)},             {"member", o->GetLightMemberId(1)},
        {"pair past the chunk", o->GetPairFirst(1 << 28)},  {"negative pair", o->GetPairSecond(-1)},
    };
    for (const auto& c : outside) EXPECT_EQ(c.got, 0u) << c.what;
}

TEST_F(DrawEnvTest, DamagedListsAnswerNeutralValues) {
    EnvWriter e;
    EnvWriter::Env env;
    env.groups = {{{Item{1, 0, 0, 0, 0}}}};
    env.lights = {Item{5, 0, 0, 0, 0}, Item{6, 0, 0, 0, 0}};
    env.pairs = {{3, 4}};
    const std::uint32_t record = e.Record(env);
    L::ChunkView chunk = e.Build();
    const std::uint32_t length = chunk.Length();
    // The intact image is used only to find where the light list and the pair table lie, so the
    // damage can be aimed at fields inside them.
    const std::uint32_t lightList = chunk.Pointer(record + 0x28);
    const std::uint32_t table = chunk.Pointer(record + 0x2C);
    const struct {
        const char* what;
        std::uint32_t at, value;
    } damage[] = {
        {"group count past the array", record + 0x18, 1000000},
        {"group table past the chunk", record + 0x14, length - 2},
        {"light list count past the array", lightList + 0x18, 0x7FFFFFFF},
        {"light list past the chunk", record + 0x28, length - 8},
        {"pair array past the chunk", table + 0x1C, length - 4},
    };
    // Each case writes a fresh image, so one damaged field never hides the effect of another.
    for (const auto& d : damage) {
        SCOPED_TRACE(d.what);
        EnvWriter::Env again = env;
        EnvWriter fresh;
        const std::uint32_t r = fresh.Record(again);
        fresh.Build();
        // Moves the field's offset from the first image to the fresh one by its distance from the
        // record. Both writers take the same steps, so fields outside the record keep that
        // distance too.
        fresh.built.U32(d.at - record + r, d.value);
        const L::ChunkView c(fresh.built.Chunk(), fresh.built.ChunkLength());
        auto* o = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
            DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{c, r});
        // The answers are dropped because they differ with the field that was damaged. What counts
        // is that reading low indices stays inside the chunk.
        for (std::int32_t i = 0; i < 4; ++i) {
            (void)o->GetSubGroupCount(i);
            (void)o->GetItemWord0(0, 0, i);
            (void)o->GetLightMemberId(i);
            (void)o->GetPairFirst(i);
        }
        // With the light count set to 0x7FFFFFFF index 5 passes a check against the count,
        // although the array holds two elements. It must still answer 0.
        EXPECT_EQ(o->GetLightMemberId(5), 0u);
        EXPECT_EQ(o->GetItemWord0(0, 5, 0), 0u);
        EnvLayout layout;
        // A damaged record does not make Initialize fail. The layout knows no instances, so no
        // member can become a light and the list stays empty but present.
        EXPECT_TRUE(o->Initialize(L::LayoutRecordRef{c, r}, &layout));
        EXPECT_EQ(o->GetRuntime()->lights->size(), 0u);
        // Released inside the loop because the object reads from the image of this round's writer,
        // which goes at the end of the round.
        o->Release();
    }
}

TEST_F(DrawEnvTest, InitializeDoubleBuffersTheRuntimeRecords) {
    EnvWriter e;
    EnvWriter::Env first, second;
    first.name = "first";
    first.flags = 0x3;
    second.name = "second";
    const std::uint32_t r1 = e.Record(first), r2 = e.Record(second);
    const L::ChunkView chunk = e.Build();
    EnvLayout layout;
    DE::LayoutDrawEnvObject* o = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
        DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{chunk, r1});
    // The constructor only remembers the record. The runtime record appears with the first
    // Initialize, and until then calls such as UpdateWind must cope with having none.
    EXPECT_EQ(o->GetRuntime(), nullptr);
    o->UpdateWind(nullptr);  // nothing to update yet
    EXPECT_TRUE(o->Initialize(L::LayoutRecordRef{chunk, r1}, &layout));
    R::DrawEnvRuntime* a = o->GetRuntime();
    ASSERT_NE(a, nullptr);
    // The runtime id is the address of the name, not a hash or a copy, so it can be read back as a
    // string later on.
    EXPECT_EQ(a->id, reinterpret_cast<std::uintptr_t>(o->GetName()));
    // The record holds 0x3 and the runtime shows 1, so the second bit does not come through.
    EXPECT_EQ(a->flags, 1);
    EXPECT_TRUE(o->Initialize(L::LayoutRecordRef{chunk, r1}, &layout));
    EXPECT_EQ(o->GetRuntime(), a) << "the same record again changes nothing";
    EXPECT_EQ(o->GetBackRuntime(), nullptr);

    // A different record makes the two runtime records change places: b is filled and becomes the
    // front, and a moves to the back with its contents intact. Anyone still holding a can read it
    // until the next change.
    EXPECT_TRUE(o->Initialize(L::LayoutRecordRef{chunk, r2}, &layout));
    R::DrawEnvRuntime* b = o->GetRuntime();
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(o->GetBackRuntime(), a) << "the old record stays until the next call";
    EXPECT_EQ(a->flags, 1);
    EXPECT_EQ(b->flags, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b->id), "second");
    // The third change goes back into a, the record at the back, and allocates no third one. The
    // empty reference that follows is answered with true and leaves the front as it is.
    EXPECT_TRUE(o->Initialize(L::LayoutRecordRef{chunk, r1}, &layout));
    EXPECT_EQ(o->GetRuntime(), a) << "the back record is reused";
    EXPECT_TRUE(o->Initialize(L::LayoutRecordRef{}, &layout));
    EXPECT_EQ(o->GetRuntime(), a);
    o->Release();
}

TEST_F(DrawEnvTest, LightListsCollectTheLightsOfTheirMembers) {
    EnvWriter e;
    EnvWriter::Env env;
    // Placeholders for the instance records the members name.
    const std::uint32_t lampA = e.w.Alloc(16), lampB = e.w.Alloc(16), lampUnit = e.w.Alloc(16),
                        notLight = e.w.Alloc(16), noBase = e.w.Alloc(16);
    // Seven members of which two are lights. Each of the others fails for a reason of its own, so
    // that every check on the way to a light node is met once.
    env.lights = {
        Item{0x7000, 0, 0, 0, 0},        // no instance there
        Item{lampA, 0, 0, 0, 0},         // a light
        Item{lampB, 0, 0, 0, 2},         // unknown member type
        Item{lampUnit, 0, 3, 77, 1},     // a light inside the unit's node 3
        Item{notLight, 0, 0, 0, 0},      // a property that is not a light
        Item{noBase, 0, 0, 0, 0},        // no base object
        Item{lampUnit, 0, 4, 77, 1},     // no such node
    };
    const std::uint32_t record = e.Record(env);
    const L::ChunkView chunk = e.Build();
    // Forms the same address the environment will look up, so the layout's map and the record's
    // word0 agree.
    auto key = [&](std::uint32_t at) { return L::LayoutRecordRef{chunk, at}.Address(); };
    EnvLayout layout;
    LightProperty lightA, lightInUnit, sound(5);
    LightInstance* a = Instance();
    a->property = &lightA;
    // b has a perfectly good light property. Only the member type 2 can therefore be the reason it
    // is left out.
    LightInstance* b = Instance();
    b->property = &lightA;
    Unit unit;
    unit.nodeId = 3;
    unit.memberKey = 77;
    LightInstance* member = Instance();
    member->property = &lightInUnit;
    unit.member = member;
    // The root has a unit and no property of its own. A type 1 member must reach its light through
    // the unit: node 3, then member 77. Asking for node 4 gives null at the first step.
    LightInstance* root = Instance();
    root->unit = &unit;
    LightInstance* other = Instance();
    other->property = &sound;
    // Carries a light property but no base object, which is enough to refuse it.
    LightInstance* baseless = Instance();
    baseless->hasBase = false;
    baseless->property = &lightA;
    layout.instances = {{key(lampA), a}, {key(lampB), b}, {key(lampUnit), root}, {key(notLight), other},
                        {key(noBase), baseless}};

    // Declared after the layout, the unit and the light properties and so destroyed before them,
    // while its runtime record still points at their nodes.
    DE::LayoutDrawEnvContainer container;
    auto* o = static_cast<DE::LayoutDrawEnvObject*>(container.CreateDrawEnvObject(L::LayoutRecordRef{chunk, record}));
    log.Clear();
    // Initializes each object in the container with this layout, as happens once a layout is
    // built; the lights are gathered during this call.
    container.ForEachLayoutInitialized(&layout);
    R::DrawEnvRuntime* runtime = o->GetRuntime();
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(runtime->lights, nullptr);
    // The lights stand in the order of their members in the record, and accepted nodes are marked
    // through inLightSet. The node of sound keeps 0 because it never got that far.
    EXPECT_EQ(*runtime->lights, (std::vector<R::LightNode*>{&lightA.node, &lightInUnit.node}));
    EXPECT_EQ(lightA.node.inLightSet, 1);
    EXPECT_EQ(lightInUnit.node.inLightSet, 1);
    EXPECT_EQ(sound.node.inLightSet, 0);
    EXPECT_EQ(Count("[Error][Lay] バイナリ(0x0000000000007000に対応するLightのInstanceObjectが見つかりませんでした\n"), 1);
    EXPECT_EQ(Count("[Error][Lay] 未知のLightSetMemberTypeに遭遇しました！\n"), 1);
    // The four are lampB, notLight, noBase and the second lampUnit member. The member at 0x7000
    // has no instance at all and gets only its own line, checked above.
    EXPECT_EQ(Count(kMember), 4) << "unknown type, not a light, no base object, no unit node";
    EXPECT_EQ(o->GetLightListCount(), 1u);
}

TEST_F(DrawEnvTest, WindEntriesHandTheirWindObjectsThisObjectAndTheWindVector) {
    EnvWriter e;
    // These blocks need no contents. Only their addresses matter, as keys that the wind entries
    // and the layout share.
    const std::uint32_t windA = e.w.Alloc(16), windB = e.w.Alloc(16), notWind = e.w.Alloc(16);
    EnvWriter::Env env;
    const float half = 1.5707964f;
    // The wind vector is the third row of the rotation made from the angles, multiplied part by
    // part with the strengths. Without a turn that row is (0, 0, 1), so strengths 1, 2, 3 give (0,
    // 0, 3) with w at 0.
    env.winds = {
        {{0, 0, 0}, {1, 2, 3}, windA},     // no turn: (0, 0, 3, 0)
        {{0, 0, 0}, {1, 2, 3}, 0},         // no wind named
        {{0, half, 0}, {4, 5, 6}, windB},  // a quarter turn about y puts the third row on x
        {{0, 0, 0}, {1, 1, 1}, notWind},   // not a wind
        {{0, 0, 0}, {1, 1, 1}, 0x6000},    // nothing there
    };
    const std::uint32_t record = e.Record(env);
    const L::ChunkView chunk = e.Build();
    auto key = [&](std::uint32_t at) { return L::LayoutRecordRef{chunk, at}.Address(); };
    TestWind a, b;
    // b receives its wind and refuses it, which should be logged without making Initialize fail.
    b.answer = false;
    NamedLight other;
    EnvLayout layout;
    layout.bases = {{key(windA), &a}, {key(windB), &b}, {key(notWind), &other}};
    auto* o = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
        DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{chunk, record});
    log.Clear();
    ASSERT_TRUE(o->Initialize(L::LayoutRecordRef{chunk, record}, &layout));
    ASSERT_EQ(a.handed.size(), 1u);
    EXPECT_EQ(a.handed[0].object, o);
    EXPECT_EQ(a.handed[0].wind.x, 0.0f);
    EXPECT_EQ(a.handed[0].wind.y, 0.0f);
    EXPECT_EQ(a.handed[0].wind.z, 3.0f);
    EXPECT_EQ(a.handed[0].wind.w, 0.0f);
    ASSERT_EQ(b.handed.size(), 1u);
    // The expected row comes from the same matrix class, so the test does not fix the sign a
    // quarter turn gives to x.
    Varn::Kiva::Engine::Math::Matrix44 turn;
    turn.makeRotationEuler(0, half, 0);
    EXPECT_FLOAT_EQ(b.handed[0].wind.x, turn[2].x * 4);
    // After a quarter turn z is almost 0, where a comparison in units of the last place is far too
    // strict. An absolute tolerance is used instead.
    EXPECT_NEAR(b.handed[0].wind.z, turn[2].z * 6, 1e-6f);
    // Only the refusal is reported with this line. The entry without a wind, the one that is not a
    // wind and the one that points nowhere are passed over without it.
    EXPECT_EQ(Count("[Error][Lay:Wind] 風パラメータのセットアップに失敗\n"), 1) << "the refusal of b";
    o->Release();
}

// ---- wind manipulator ----

motiontest::Channel Named(const char* name, std::vector<std::pair<float, float>> steps) {
    // Each step is a pair of time and value. The channel is recognised by its custom name, which
    // WindMotion sets to wavingPowerR.
    motiontest::Channel c;
    c.code = 7, c.steps = std::move(steps), c.customName = name;
    return c;
}

// A motion with one wind target whose red strength is power.
std::vector<std::uint8_t> WindMotion(const char* target, float power) {
    // A single step at time 0 makes the strength equal to power when the motion is evaluated at
    // its start. The target name matters too: it comes back as the kind of the power set, and that
    // is how tests tell which motion was applied.
    motiontest::Motion m;
    m.endFrame = 30;
    motiontest::Target t;
    t.name = target;
    t.channels = {Named("wavingPowerR", {{0, power}})};
    m.targets = {t};
    return motiontest::WriteMotion(m).bytes;
}

class WindManipulatorTest : public DrawEnvTest {
protected:
    void SetUp() override {
        DrawEnvTest::SetUp();
        // The heap is installed globally for resources before the manipulator exists, because
        // motions set later are created while it is in place. TearDown uninstalls it before
        // destroying it, so the global pointer never refers to a dead heap.
        heap = Alt::createSystemHeapSpace("DrawEnvTestHeap");
        ASSERT_NE(heap, nullptr);
        Alt::SetResourceSeparateHeap(heap);
        manipulator = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Test")) DE::LayDrawEnvWindManipulator();
        EnvWriter::Env env;
        record = writer.Record(env);
        record_ = record;
        chunk = writer.Build();
        object = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
            DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{chunk, record});
        // Initialized here so that tests start with a runtime record for ApplyWind to write to.
        ASSERT_TRUE(object->Initialize(L::LayoutRecordRef{chunk, record}, &layout));
    }
    // Before the layout memory goes; a derived fixture that ends a layout system (which
    // releases that memory) calls it first.
    void ReleaseObjects() {
        if (object) object->Release();  // its wind's power sets read the manipulator's curves
        // Both pointers are set to null because this can run twice, once from a derived TearDown
        // and again from the one below. The second run then does nothing.
        object = nullptr;
        delete manipulator;
        manipulator = nullptr;
    }
    void TearDown() override {
        ReleaseObjects();
        Alt::SetResourceSeparateHeap(nullptr);
        Alt::destroyAlternativeSpace(heap);
        DrawEnvTest::TearDown();
    }
    Alt::ISpace* heap = nullptr;
    // A member and not a local, since object keeps reading the image through chunk until it is
    // released.
    EnvWriter writer;
    std::uint32_t record = 0, record_ = 0;
    L::ChunkView chunk;
    EnvLayout layout;
    DE::LayoutDrawEnvObject* object = nullptr;
    DE::LayDrawEnvWindManipulator* manipulator = nullptr;
};

TEST_F(WindManipulatorTest, SlotsRefuseBadIndicesAndData) {
    const auto bytes = WindMotion("w", 1.0f);
    log.Clear();
    EXPECT_FALSE(manipulator->SetMotion(4, bytes.data(), std::uint32_t(bytes.size())));
    EXPECT_FALSE(manipulator->SetMotionRef(4, nullptr));
    EXPECT_FALSE(manipulator->SetBaseMotion(nullptr, 0));
    // Each refusal writes one line: the slot index 4 with good data, the same index with a null
    // node, and a base motion without data. None of them may leave anything in a slot.
    EXPECT_EQ(Count("[Lay:Wind] AnimationResourceNode生成に失敗したようです\n"), 3);
    for (auto* m : manipulator->Motions) EXPECT_EQ(m, nullptr);
    EXPECT_TRUE(manipulator->SetMotion(1, bytes.data(), std::uint32_t(bytes.size())));
    ASSERT_NE(manipulator->Motions[1], nullptr);
    EXPECT_EQ(manipulator->Motions[1]->GetResourceType(), 0x0062746Du);  // "btm"
    EXPECT_STREQ(manipulator->Motions[1]->GetName(), "");
    // A borrowed node replaces the slot's own one.
    EXPECT_FALSE(manipulator->SetMotionRef(1, nullptr));
    // A null node is answered with false, and yet the slot is emptied: the motion set before is
    // gone.
    EXPECT_EQ(manipulator->Motions[1], nullptr);
}

TEST_F(WindManipulatorTest, TheFirstSlotWithAMotionStaysOnAnEmptyWind) {
    const auto zero = WindMotion("slot0", 2.0f), two = WindMotion("slot2", 5.0f);
    ASSERT_TRUE(manipulator->SetMotion(0, zero.data(), std::uint32_t(zero.size())));
    Varn::Kiva::Engine::Dw::Animation::AnimationResourceNodeFactory factory;
    const std::uint32_t btm = 0x0062746D;
    auto* borrowed = factory.CreateFromMemory(&btm, "", two.data(), std::uint32_t(two.size()), nullptr);
    ASSERT_NE(borrowed, nullptr);
    // The factory's node starts without a reference for the test, so one is taken here and given
    // back at the end.
    borrowed->AddRef();
    ASSERT_TRUE(manipulator->SetMotionRef(2, borrowed));
    // The first three numbers are the wind's direction and arrive unchanged in the runtime record,
    // as the check on z shows.
    const float parameters[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    log.Clear();
    manipulator->ApplyWind(object, parameters);
    R::WindParameter& wind = object->GetRuntime()->wind;
    // Slots 0 and 2 both hold a motion, but only one power set results. Its kind is slot0, the
    // target name of the first slot's motion, and its red strength is 2 and not the 5 of slot 2.
    ASSERT_EQ(wind.GetPowerSetCount(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(wind.GetPowerSet(0)->GetKind()), "slot0");
    EXPECT_EQ(wind.GetDirection().z, 1.0f);
    EXPECT_EQ(wind.GetPowers().x, 2.0f) << "evaluated at time 0";
    EXPECT_TRUE(log.Lines().empty());
    manipulator->ApplyWind(nullptr, parameters);  // no object: nothing
    // The environment goes before the borrowed node, because its power sets may still refer to the
    // node's curves.
    object->Release();
    object = nullptr;
    borrowed->Release();
    object = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
        DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{chunk, record});
}

TEST_F(WindManipulatorTest, ABaseMotionIsReportedOnceAndNotApplied) {
    const auto bytes = WindMotion("base", 3.0f);
    ASSERT_TRUE(manipulator->SetBaseMotion(bytes.data(), std::uint32_t(bytes.size())));
    const float parameters[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    log.Clear();
    // Applied twice to show that the report is written once per manipulator and not once per call.
    // No power set is added either time.
    manipulator->ApplyWind(object, parameters);
    manipulator->ApplyWind(object, parameters);
    // Without a runtime record nothing happens at all.
    DE::LayoutDrawEnvObject* bare = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
        DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{chunk, record});
    // This object was never initialized and so has no runtime record. The call must return without
    // writing to one, and it adds no further report.
    manipulator->ApplyWind(bare, parameters);
    EXPECT_EQ(Count("[Lay:Wind] the base motion of a wind manipulator is not applied\n"), 1);
    EXPECT_EQ(object->GetRuntime()->wind.GetPowerSetCount(), 0u);
    bare->Release();
}

// ---- wind base objects ----

class WindObjectTest : public WindManipulatorTest {
protected:
    void SetUp() override {
        WindManipulatorTest::SetUp();
        // Swallows the lines written while the layout system starts, so they do not reach a test's
        // own capture.
        memtest::LogCapture quiet;
        ASSERT_EQ(Varn::Kiva::Engine::Lay::Calyra::InitializeLayoutSystem(
                      &Varn::Kiva::Engine::Lay::Default::External::SetupDefaultExternalManagers, nullptr),
                  0);
    }
    void TearDown() override {
        // The order matters: winds first, then the environment and the manipulator, and only then
        // the layout system, whose end releases the memory they all live in. The TearDown below
        // calls ReleaseObjects again and finds nothing left.
        for (L::WindBaseObject* w : winds) w->Release();
        winds.clear();
        ReleaseObjects();
        memtest::LogCapture quiet;
        Varn::Kiva::Engine::Lay::Calyra::TerminateLayoutSystem(
            &Varn::Kiva::Engine::Lay::Default::External::TerminateDefaultExternalManagers);
        WindManipulatorTest::TearDown();
    }
    struct Entry {
        const char* name;
        std::vector<std::uint8_t> data;  // empty: no data
    };
    // A wind record with its entries and single animation, in a chunk of its own.
    L::WindBaseObject* Wind(const std::vector<Entry>& entries, const std::vector<std::uint8_t>& single = {}) {
        // Each wind has a writer of its own behind a unique_ptr. When the vector grows only the
        // pointers move, so the images that earlier winds read from stay where they are.
        windWriters.push_back(std::make_unique<EnvWriter>());
        LybWriter& w = windWriters.back()->w;
        // The 48-byte wind record keeps its entry array at 28, the entry count at 32, a plain word
        // at 36, and the single animation's pointer and length at 40 and 44.
        const std::uint32_t record = w.Record({L::kClassWind}, "wind", 48);
        auto bytes = [&](const std::vector<std::uint8_t>& b) {
            const std::uint32_t at = w.Alloc(std::uint32_t(b.size()));
            for (std::size_t i = 0; i < b.size(); ++i) w.U8(at + std::uint32_t(i), b[i]);
            return at;
        };
        if (!entries.empty()) {
            const auto n = std::uint32_t(entries.size());
            // An entry takes 12 bytes: name pointer, data pointer and data length. The second
            // entry's data pointer is thus at 16 and its length at 20.
            const std::uint32_t array = w.Alloc(12 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                // The block has 16 bytes, so a name may have up to 15 characters and still end in
                // a zero.
                const std::uint32_t name = w.Alloc(16);
                for (std::size_t c = 0; entries[i].name[c]; ++c) w.U8(name + std::uint32_t(c), std::uint8_t(entries[i].name[c]));
                w.Pointer(array, 12 * n, 12 * i, name);
                // Without data both pointer and length stay unwritten, and the entry's animation
                // reads as null. Such an entry depends on a node from the listener.
                if (!entries[i].data.empty()) {
                    w.Pointer(array, 12 * n, 12 * i + 4, bytes(entries[i].data));
                    w.U32(array + 12 * i + 8, std::uint32_t(entries[i].data.size()));
                }
            }
            w.Pointer(record, 48, 28, array);
            w.U32(record + 32, n);
        }
        w.U32(record + 36, 0x36);
        if (!single.empty()) {
            w.Pointer(record, 48, 40, bytes(single));
            w.U32(record + 44, std::uint32_t(single.size()));
        }
        const L::ChunkView c = windWriters.back()->Build();
        auto* wind = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.BaseObj")) L::WindBaseObject();
        wind->SetData(c, record);
        // The fixture holds the wind and releases it in TearDown; tests only borrow the pointer.
        winds.push_back(wind);
        return wind;
    }
    // The layout system's set-up installs its own log callback: lines are caught from here.
    int Said(const memtest::LogCapture& here, const std::string& line) const {
        int n = 0;
        for (const auto& l : here.Lines()) n += l.second == line;
        return n;
    }
    std::vector<std::unique_ptr<EnvWriter>> windWriters;
    std::vector<L::WindBaseObject*> winds;
};

// Answers "btm" requests for names it knows with its node.
class NodeLoader : public L::DefaultSetupListenerWithReferenceResource {
public:
    void RequestResources(L::LayoutResourceRequest* request) override {
        for (std::uint32_t i = 0; i < request->keyCount; ++i) {
            const L::LayoutResourceKey& k = request->keys[i];
            // The name field is 16 characters and need not end in a zero, so its length is bounded
            // by hand. Every key is noted, whether or not it gets an answer.
            asked.push_back(k.name ? std::string(k.name->chars, strnlen(k.name->chars, 16)) : "");
            // Results line up with keys by index. For an unknown name the entry is left as it
            // came, and the caller falls back on the data in the record.
            if (k.typeCode == 0x0062746Du && k.name && std::string(k.name->chars) == known)
                (*request->results)[i] = node;
        }
    }
    std::string known;
    Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode* node = nullptr;
    std::vector<std::string> asked;
};

TEST_F(WindObjectTest, WithoutEntriesOrASingleAnimationThereIsNoManipulator) {
    L::WindBaseObject* wind = Wind({});
    EXPECT_EQ(wind->GetType(), 19);
    EXPECT_EQ(wind->GetDataWord36(), 0x36u);
    EXPECT_EQ(wind->GetEntryResourceName(0), nullptr);
    memtest::LogCapture here;
    L::LayoutSetupContext context;
    wind->Setup(context);
    EXPECT_EQ(wind->GetWindManipulator(), nullptr);
    // Two lines are expected, one from building the manipulator, which finds neither entries nor a
    // single animation, and one from Setup, which reports that it failed.
    EXPECT_EQ(Said(here, "[Error][Lay:Wind] Animation Binaryがない\n"), 1);
    EXPECT_EQ(Said(here, "[Error][Lay:Wind] WindBaseObjectのSetupに失敗\n"), 1);
    L::DrawEnvWindRecord record;
    // An object is supplied on purpose, so the false can only come from the lack of a manipulator.
    record.object = object;
    EXPECT_FALSE(wind->ApplyDrawEnvWind(record));
}

TEST_F(WindObjectTest, AnAcceptedNodeNeedsNoDataAndTheWindReachesTheEnvironment) {
    const auto data = WindMotion("gust", 4.0f);
    // One entry has just a name and the other brings data. Together they cover both ways a slot
    // can be filled.
    L::WindBaseObject* wind = Wind({{"w_node", {}}, {"w_data", data}});
    EXPECT_EQ(wind->GetEntryCount(), 2u);
    EXPECT_EQ(wind->GetEntryAnimation(0), nullptr);
    EXPECT_EQ(wind->GetEntryAnimationLength(1), data.size());
    Varn::Kiva::Engine::Dw::Animation::AnimationResourceNodeFactory factory;
    const std::uint32_t btm = 0x0062746D;
    const auto nodeData = WindMotion("breeze", 2.0f);
    auto* node = factory.CreateFromMemory(&btm, "w_node", nodeData.data(), std::uint32_t(nodeData.size()), nullptr);
    ASSERT_NE(node, nullptr);
    // This is the test's own reference. After Setup the count is 2 because the wind holds one as
    // well, and after ReleaseAnimationNodes it is back to 1.
    node->AddRef();
    NodeLoader loader;
    loader.known = "w_node";
    loader.node = node;
    EnvLayout layout;
    L::LayoutSetupContext context;
    context.layout = &layout;
    context.listener = &loader;
    memtest::LogCapture here;
    wind->Setup(context);
    // The listener is asked for both names in entry order, even for w_data, which has data of its
    // own. The loader knows only w_node, so slot 1 is filled from the record.
    EXPECT_EQ(loader.asked, (std::vector<std::string>{"w_node", "w_data"}));
    EXPECT_EQ(wind->GetAnimationNode(0), node);
    EXPECT_EQ(node->GetRefCount(), 2u);
    ASSERT_NE(wind->GetWindManipulator(), nullptr);
    EXPECT_TRUE(here.Lines().empty());
    L::DrawEnvWindRecord record;
    EXPECT_FALSE(wind->ApplyDrawEnvWind(record)) << "no object";
    record.object = object;
    record.wind = Varn::Kiva::Engine::Math::Vector(0, 0, 1, 0);
    EXPECT_TRUE(wind->ApplyDrawEnvWind(record));
    R::WindParameter& w = object->GetRuntime()->wind;
    // Both slots hold a motion, and again only the first one is applied. The kind breeze is the
    // target inside the node's motion, which proves that slot 0 was filled from the node and not
    // from the record.
    ASSERT_EQ(w.GetPowerSetCount(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(w.GetPowerSet(0)->GetKind()), "breeze") << "slot 0 is the node";
    // The environment's wind outlives neither the manipulator's curves nor the node.
    object->Release();
    object = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Layout.DrawEnv"))
        DE::LayoutDrawEnvObject(nullptr, L::LayoutRecordRef{chunk, record_});
    wind->ReleaseAnimationNodes();
    EXPECT_EQ(node->GetRefCount(), 1u);
    node->Release();
}

TEST_F(WindObjectTest, AnEntryWithoutNodeOrDataFailsAndTheSingleAnimationIsABaseMotion) {
    L::WindBaseObject* missing = Wind({{"a", {}}});
    memtest::LogCapture here;
    // The entry has no data, and without a Setup no listener has supplied a node, so building
    // fails. The manipulator was already created at that point and is kept.
    EXPECT_FALSE(missing->BuildWindManipulator());
    EXPECT_EQ(Said(here, "[Error][Lay:Wind] Animation Binaryがない\n"), 1);
    EXPECT_NE(missing->GetWindManipulator(), nullptr) << "the manipulator stays";
    const auto data = WindMotion("single", 1.0f);
    L::WindBaseObject* single = Wind({}, data);
    EXPECT_TRUE(single->BuildWindManipulator());
    ASSERT_NE(single->GetWindManipulator(), nullptr);
    // Without entries the single animation goes to the base motion and not to a numbered slot.
    EXPECT_NE(static_cast<DE::LayDrawEnvWindManipulator*>(single->GetWindManipulator())->BaseMotion, nullptr);
}

TEST_F(DrawEnvTest, TheDrawBridgeMakesContainersAndWindManipulators) {
    DD::LayDrawManager draw;
    CD::ILayoutDrawEnvContainer* container = draw.CreateDrawEnvContainer();
    CD::ILayDrawEnvWindManipulator* wind = draw.CreateWindManipulator();
    ASSERT_NE(container, nullptr);
    ASSERT_NE(wind, nullptr);
    EXPECT_NE(dynamic_cast<DE::LayoutDrawEnvContainer*>(container), nullptr);
    EXPECT_NE(dynamic_cast<DE::LayDrawEnvWindManipulator*>(wind), nullptr);
    // Whatever the bridge makes belongs to the caller. Both are deleted here so that they are gone
    // before the fixture's layout memory is torn down.
    delete container;
    delete wind;
    EXPECT_EQ(draw.CreateOcclusionObject(true), -1);
}

// With the default bridges a layout makes its container from the draw bridge, one object per
// record, and sets them up once it is built; finalising drops them with the records.
TEST(DrawEnvLayout, ALayoutKeepsAnObjectPerRecordAndSetsThemUpWhenBuilt) {
    namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
    namespace DX = Varn::Kiva::Engine::Lay::Default::External;
    memtest::LogCapture log;
    ASSERT_EQ(Lay::InitializeLayoutSystem(&DX::SetupDefaultExternalManagers, nullptr), 0);
    EnvWriter e;
    EnvWriter::Env sunny, rainy;
    sunny.name = "sunny";
    sunny.flags = 1;
    rainy.name = "rainy";
    e.Record(sunny);
    e.Record(rainy);
    const L::ChunkView chunk = e.Build();
    auto* layout = static_cast<L::LayoutManager*>(Lay::GetLayoutWorld()->CreateLayout());
    ASSERT_NE(layout, nullptr);
    // Taken before the build and used again after Finalize, so the container must stay the same
    // object throughout; only its contents come and go.
    CD::ILayoutDrawEnvContainer* container = layout->GetDrawEnvContainer();
    ASSERT_NE(container, nullptr);
    // Its clock is layout memory: it goes before the layout system ends.
    std::optional<L::DefaultSetupListenerWithReferenceResource> listener;
    listener.emplace();
    ASSERT_TRUE(layout->BuildFromChunk(chunk, &*listener));
    CD::ILayoutDrawEnvObject* found = container->FindByName("sunny");
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->GetRuntime(), nullptr) << "set up when the layout was built";
    EXPECT_EQ(found->GetRuntime()->flags, 1);
    ASSERT_NE(container->FindByName("rainy"), nullptr);
    // Creation failures are counted by their log line, because a record that fails would not by
    // itself stop the build.
    int failed = 0;
    for (const auto& l : log.Lines()) failed += l.second == "[Lay:LayoutManager] Failed to Create DrawEnvObject\n";
    EXPECT_EQ(failed, 0);
    const std::uint32_t step = 10000;
    // One step is run with environments present, which takes the layout through its per-frame work
    // before it is finalized.
    layout->Update(&step);
    layout->Finalize();
    EXPECT_EQ(container->FindByName("sunny"), nullptr) << "the records went with the layout";
    // The layout goes first, then the listener with its clock, and the layout system last, since
    // the first two still need its memory.
    Lay::GetLayoutWorld()->DestroyLayout(layout);
    listener.reset();
    Lay::TerminateLayoutSystem(&DX::TerminateDefaultExternalManagers);
    Lay::SetLayoutMemoryRemainCheck(false);
}


// ---- cube maps ----

// A draw environment counting what cube maps tell it.
class ToldEnv : public DE::LayoutDrawEnvObject {
public:
    using DE::LayoutDrawEnvObject::LayoutDrawEnvObject;
    // Replaces the real reaction with a note of which cube map called, so the test can check both
    // who was told and how often.
    void OnCubeMapUpdated(L::ILayoutBaseObject* cubeMap) override { told.push_back(cubeMap); }
    std::vector<L::ILayoutBaseObject*> told;
};

// A container over the test's objects.
class ListContainer : public CD::ILayoutDrawEnvContainer {
public:
    class Iter : public CD::ILayoutDrawEnvObjectIterator {
    public:
        // Walks the vector by index and does not own it, so the container has to outlive the
        // iterator. Release deletes the iterator, matching the new in CreateIterator.
        explicit Iter(std::vector<CD::ILayoutDrawEnvObject*>* l) : list(l) {}
        void Rewind() override { at = 0; }
        bool Current(Varn::Kiva::Engine::Lay::Calyra::TLayAddress_* key, CD::ILayoutDrawEnvObject** value) override {
            // Past the end the outputs are left untouched, so callers must look at the result
            // first.
            if (at >= list->size()) return false;
            *value = (*list)[at];
            *key = (*list)[at]->GetData();
            return true;
        }
        void Next() override { ++at; }
        bool IsEnd() override { return at >= list->size(); }
        void Release() override { delete this; }
        std::vector<CD::ILayoutDrawEnvObject*>* list;
        std::size_t at = 0;
    };
    // The lookups and the creating calls are empty on purpose. Whoever wants to reach the
    // environments of this container has to go through the iterator.
    CD::ILayoutDrawEnvObject* CreateDrawEnvObject(const L::LayoutRecordRef&) override { return nullptr; }
    bool DestroyDrawEnvObject(CD::ILayoutDrawEnvObject*) override { return false; }
    void DestroyAll() override {}
    CD::ILayoutDrawEnvObject* FindByAddress(Varn::Kiva::Engine::Lay::Calyra::TLayAddress_) override { return nullptr; }
    CD::ILayoutDrawEnvObject* FindByName(const char*) override { return nullptr; }
    CD::ILayoutDrawEnvObjectIterator* CreateIterator() override { return new Iter(&objects); }
    void ForEachUpdateWind(const std::int32_t*) override {}
    void ForEachLayoutInitialized(L::ILayoutManager*) override {}
    std::vector<CD::ILayoutDrawEnvObject*> objects;
};

class ContainerLayout : public EnvLayout {
public:
    CD::ILayoutDrawEnvContainer* GetDrawEnvContainer() override { return &container; }
    ListContainer container;
};

using CubeBindInfo = laytest::NodeListBindInfo;

// Answers "bxt" requests by name from its table.
class TextureLoader : public L::DefaultSetupListenerWithReferenceResource {
public:
    void RequestResources(L::LayoutResourceRequest* request) override {
        // Counts calls and not keys, so a request for two textures adds 1.
        ++requests;
        for (std::uint32_t i = 0; i < request->keyCount; ++i) {
            const L::LayoutResourceKey& k = request->keys[i];
            if (k.typeCode != 0x00747862u || !k.name) continue;
            auto it = nodes.find(std::string(k.name->chars, strnlen(k.name->chars, 16)));
            if (it != nodes.end()) (*request->results)[i] = it->second;
        }
    }
    int requests = 0;
    std::map<std::string, L::ILayoutResourceBindInfo::ResourceNode*> nodes;
};

class CubeMapTest : public WindObjectTest {
protected:
    using ResourceNode = L::ILayoutResourceBindInfo::ResourceNode;
    void TearDown() override {
        // Cube maps are released before the textures, so each texture's last reference is the
        // fixture's own. Both go before the TearDown below ends the layout system.
        for (auto* c : cubes) c->Release();
        cubes.clear();
        for (auto* n : textures) n->Release();
        textures.clear();
        WindObjectTest::TearDown();
    }
    // A cube-map record with count entries named "cube<i>" whose word is 100 + i.
    std::uint32_t CubeRecord(std::uint32_t count) {
        LybWriter& w = cubeWriter.w;
        // A cube-map record takes 36 bytes, with the array at 28 and the count at 32. Entries take
        // 8 bytes, a word and then a name pointer, so entry 2 reads 102 and cube2. A count of 0
        // leaves the array pointer unwritten.
        const std::uint32_t record = w.Record({L::kClassCubeMap}, "cubes", 36);
        if (count) {
            const std::uint32_t array = w.Alloc(8 * count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t name = w.Alloc(16);
                const std::string text = "cube" + std::to_string(i);
                for (std::size_t c = 0; c < text.size(); ++c) w.U8(name + std::uint32_t(c), std::uint8_t(text[c]));
                w.U32(array + 8 * i, 100 + i);
                w.Pointer(array, 8 * count, 8 * i + 4, name);
            }
            w.Pointer(record, 36, 28, array);
        }
        w.U32(record + 32, count);
        return record;
    }
    L::CubeMapBaseObject* Cube(std::uint32_t record) {
        // Made through the registered factory, so the layout system must be running. chunk_ must
        // have been built as well, because SetData takes the view as it is at that moment.
        auto* cube = static_cast<L::CubeMapBaseObject*>(
            Varn::Kiva::Engine::Lay::Calyra::GetLayoutObjectFactory()->CreateBaseObject(L::kCubeMapBaseType));
        cube->SetData(chunk_, record);
        cubes.push_back(cube);
        return cube;
    }
    ResourceNode* Texture(const char* name) {
        auto* node = new (Varn::Kiva::Engine::Lay::Calyra::LayTag("Kiva.Lay.Test")) ResourceNode();
        // Gives the fixture one reference, so a texture that a single cube map holds shows a count
        // of 2.
        node->AddRef();
        node->SetResourceType(0x00747862u);
        ::FixedName id{};
        // The id starts out as zeros and at most 15 characters are copied, so the last one always
        // ends the string.
        std::strncpy(id.chars, name, 15);
        node->SetResourceId(id);
        textures.push_back(node);
        return node;
    }
    EnvWriter cubeWriter;
    L::ChunkView chunk_;
    std::vector<L::CubeMapBaseObject*> cubes;
    std::vector<ResourceNode*> textures;
};

TEST_F(CubeMapTest, TheRecordNamesItsTexturesAndTheCreatorsAreRegistered) {
    const std::uint32_t record = CubeRecord(3);
    chunk_ = cubeWriter.Build();
    L::CubeMapBaseObject* cube = Cube(record);
    EXPECT_EQ(20, cube->GetType());
    EXPECT_EQ(3u, cube->GetCubeMapCount());
    EXPECT_EQ(3, cube->GetResourceCount());
    EXPECT_STREQ("cube2", cube->GetCubeMapResourceName(2)->chars);
    EXPECT_EQ(cube->GetCubeMapResourceName(1), cube->GetResourceName(1));
    EXPECT_EQ(101u, cube->GetCubeMapWord(1));
    // Three entries have indices 0 to 2. Index 3 answers 0 and a negative one null, without
    // touching the array.
    EXPECT_EQ(0u, cube->GetCubeMapWord(3));
    EXPECT_EQ(nullptr, cube->GetCubeMapResourceName(-1));
    EXPECT_EQ(0x00747862u, cube->GetResourceTypeCode(0));
    EXPECT_EQ(0u, cube->GetTypeData());
    EXPECT_EQ(0u, cube->GetParameterData());
    EXPECT_EQ(nullptr, cube->GetTextureNode(0)) << "nothing loaded yet";

    auto* factory = Varn::Kiva::Engine::Lay::Calyra::GetLayoutObjectFactory();
    ASSERT_NE(nullptr, factory->FindCreator(20));
    // The numbers are easy to confuse: type 20 makes the CubeMapBaseObject tested here but is
    // registered under the environment-map name, while the cube-map type name belongs to type 17.
    // The listener counts below tell them apart as well, 0 for type 17 and 1 for type 20.
    EXPECT_TRUE(factory->FindCreator(20)->IsTypeName("BaseObjects/EnvironmentMapDrawEnv/EnvironmentMapDrawEnvObject"));
    ASSERT_NE(nullptr, factory->FindCreator(17));
    EXPECT_TRUE(factory->FindCreator(17)->IsTypeName("BaseObjects/CubeMap/CubeMapBaseObject"));
    L::ILayoutBaseObject* box = factory->CreateBaseObject(17);
    ASSERT_NE(nullptr, box);
    EXPECT_EQ(17, box->GetType());
    EXPECT_EQ(0u, box->GetListenerCount());
    box->Release();
    EXPECT_EQ(1u, cube->GetListenerCount()) << "its own draw-environment listener";
}

TEST_F(CubeMapTest, SetupLoadsUpTo128TexturesAndADamagedListIsEmpty) {
    // The records sit on both sides of the limit: 128 is still loaded and 129 is refused as a
    // whole, not cut down to 128.
    const std::uint32_t two = CubeRecord(2), many = CubeRecord(129), limit = CubeRecord(128);
    const std::uint32_t damaged = CubeRecord(0);
    // 0x10000000 entries of 8 bytes make 0x80000000 bytes, past the range of a signed 32-bit
    // number. The accessor has to answer a count of 0, and Setup then requests nothing.
    cubeWriter.w.U32(damaged + 32, 0x10000000u);  // no array, a huge count
    chunk_ = cubeWriter.Build();
    TextureLoader loader;
    ResourceNode* t1 = Texture("cube1");
    // Only cube1 is known, so entry 0 stays null and entry 1 is filled. That shows results are
    // stored by index and not packed together.
    loader.nodes = {{"cube1", t1}};
    EnvLayout layout;
    L::LayoutSetupContext context;
    context.layout = &layout;
    context.listener = &loader;

    L::CubeMapBaseObject* cube = Cube(two);
    cube->Setup(context);
    EXPECT_EQ(1, loader.requests);
    EXPECT_EQ(nullptr, cube->GetTextureNode(0));
    EXPECT_EQ(t1, cube->GetTextureNode(1));
    EXPECT_EQ(2u, t1->GetRefCount());
    const std::uint32_t bxt = 0x00747862u, btm = 0x0062746Du;
    ::FixedName name{};
    std::strncpy(name.chars, "cube1", 15);
    // A bound resource is found by type and name together; the right name with the motion type
    // finds nothing.
    EXPECT_EQ(t1, cube->FindBoundResource(&bxt, &name));
    EXPECT_EQ(nullptr, cube->FindBoundResource(&btm, &name));

    Cube(many)->Setup(context);
    EXPECT_EQ(1, loader.requests) << "129 cube maps request nothing";
    EXPECT_EQ(nullptr, cubes.back()->GetTextureNode(1));
    Cube(limit)->Setup(context);
    EXPECT_EQ(2, loader.requests);
    EXPECT_EQ(t1, cubes.back()->GetTextureNode(1));

    L::CubeMapBaseObject* bad = Cube(damaged);
    EXPECT_EQ(0u, bad->GetCubeMapCount());
    bad->Setup(context);
    EXPECT_EQ(2, loader.requests);
    EXPECT_EQ(nullptr, bad->GetCubeMapResourceName(0));
}

TEST_F(CubeMapTest, BindingAndUnbindingTellTheEnvironmentsWhosePairTableIsThisRecord) {
    const std::uint32_t cubeRecord = CubeRecord(2);
    EnvWriter::Env plain;
    plain.name = "plain";
    const std::uint32_t plainRecord = cubeWriter.Record(plain);  // no pair table
    EnvWriter::Env paired;
    paired.name = "paired";
    const std::uint32_t pairedRecord = cubeWriter.Record(paired);
    // Points the environment's pair table at the cube-map record by hand. This shared address is
    // the whole link between the two, and it is what the cube map compares when it looks for
    // environments to tell.
    cubeWriter.w.Pointer(pairedRecord, 0x40, 0x2C, cubeRecord);
    EnvWriter::Env other;
    other.name = "other";
    other.pairs = {{1, 2}};
    // Has a pair table, but at another address. It must stay silent just like the environment
    // without one, so having a table is not enough.
    const std::uint32_t otherRecord = cubeWriter.Record(other);  // a pair table of its own
    chunk_ = cubeWriter.Build();

    ToldEnv a(nullptr, L::LayoutRecordRef{chunk_, plainRecord});
    ToldEnv b(nullptr, L::LayoutRecordRef{chunk_, pairedRecord});
    ToldEnv c(nullptr, L::LayoutRecordRef{chunk_, otherRecord});
    ContainerLayout layout;
    layout.container.objects = {&a, &b, &c};
    L::LayoutBaseObjectManager objects;
    objects.SetLayoutManager(&layout);

    L::CubeMapBaseObject* cube = Cube(cubeRecord);
    // The manager stores its interface pointer, as the base-object manager does.
    cube->SetUserData(reinterpret_cast<std::uintptr_t>(static_cast<L::ILayoutBaseObjectManager*>(&objects)));
    L::LayoutSetupContext none;
    cube->Setup(none);  // sizes the texture list without a loader
    EXPECT_EQ(cubeRecord, b.GetPairTable());

    CubeBindInfo info;
    EXPECT_FALSE(cube->BindResources(&info)) << "no nodes";
    ResourceNode* t0 = Texture("cube0");
    ResourceNode* t1 = Texture("cube1");
    info.nodes = {t0, t1};
    ASSERT_TRUE(cube->BindResources(&info));
    EXPECT_EQ(t0, cube->GetTextureNode(0));
    EXPECT_EQ(t1, cube->GetTextureNode(1));
    EXPECT_EQ(2u, t0->GetRefCount());
    // One call for the whole bind, though two textures were set.
    ASSERT_EQ(1u, b.told.size());
    EXPECT_EQ(cube, b.told[0]);
    EXPECT_TRUE(a.told.empty());
    EXPECT_TRUE(c.told.empty());

    // Held nodes stay while the info is not usable: nothing changes, nobody is told.
    info.usable = false;
    info.nodes = {t1, t0};
    // Answers true without taking the swapped nodes: t0 stays in front, and no second call reaches
    // the environment.
    ASSERT_TRUE(cube->BindResources(&info));
    EXPECT_EQ(t0, cube->GetTextureNode(0));
    EXPECT_EQ(1u, b.told.size());

    L::LayoutResourceResults released;
    ASSERT_TRUE(cube->UnbindResources(&released));
    // Unbinding hands the cube map's references over to the result list in texture order. They are
    // not dropped on the way, so the test releases each one itself before the count returns to 1.
    ASSERT_EQ(2u, released.GetCount());
    EXPECT_EQ(t0, released[0]);
    EXPECT_EQ(t1, released[1]);
    EXPECT_EQ(nullptr, cube->GetTextureNode(0));
    // Unbinding tells the environment once more, the second call after the one for binding.
    EXPECT_EQ(2u, b.told.size());
    EXPECT_TRUE(a.told.empty());
    for (std::size_t i = 0; i < released.GetCount(); ++i) released[i]->Release();
    released.Reset();
    EXPECT_EQ(1u, t0->GetRefCount());

    // Without a layout nobody is told and nothing fails.
    cube->SetUserData(0);
    info.usable = true;
    EXPECT_TRUE(cube->BindResources(&info));
    EXPECT_EQ(2u, b.told.size());
    // With nowhere to put the nodes, the cube map releases its references itself, and the texture
    // is back to the fixture's single one.
    EXPECT_TRUE(cube->UnbindResources(nullptr));
    EXPECT_EQ(1u, t0->GetRefCount());
}

}  // namespace
