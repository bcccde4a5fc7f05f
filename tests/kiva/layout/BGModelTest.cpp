// Background models over writer-built records: the record accessors and resource indices,
// "btm" parts swapped for the layout's "bcm" node, binding and unbinding, the instance's
// drawable (names, default-model groups, switches, draw environments, motion part, hooks),
// holds, timed parts with their offsets and global-time frames, and the motion utilities
// that name a model's motions by index.
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/ThreadRandom.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutSystem.h>
#include <Kiva/Engine/Lay/Calyra/Display/MotionUtils.h>
#include <Kiva/Engine/Lay/Calyra/Layout/BGModelBaseObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutBaseObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutInstanceObject.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutWorld.h>
#include <Kiva/Engine/Lay/Default/External/Dw/DrawEnv/LayoutDrawEnvContainer.h>
#include <Kiva/Engine/Lay/Default/External/Dw/LayDefaultDisplayManager.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../memory/LogCapture.h"
#include "DrawableDoubles.h"
#include "LayoutDoubles.h"
#include <writers/LybWriter.h>

namespace {

namespace Lay = Varn::Kiva::Engine::Lay::Calyra;
namespace L = Lay::Layout;
namespace CD = Lay::Display;
namespace MU = CD::MotionUtils;
namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
namespace DE = Varn::Kiva::Engine::Lay::Default::External::Dw;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using laytest::Fake;

// Drawables and hooks are called from deep inside the layout system, so they reach the running
// test's trace through this global. It is null outside a test, and Trace then drops the line.
std::vector<std::string>* gTrace = nullptr;
void Trace(const std::string& line) {
    if (gTrace) gTrace->push_back(line);
}

// A drawable that writes what the model side asks of it to the test's trace.
class TraceDrawable : public laytest::RecordingDrawable {
public:
    // Runs while name is still alive, so the trace shows which drawable went and when, relative to
    // the hooks.
    ~TraceDrawable() override { Trace("deleted " + name); }
    // Keeps the name first, because this trace line and the later ones use it. A null group is
    // written as "-", so "no group" and an empty group name look different in the trace.
    bool Create(ResourceNode* model, const char* n, std::int32_t mode, bool visible, const char* group,
                std::uint32_t value) override {
        name = n;
        visible_ = visible;
        Trace("create " + name + " " + model->GetName() + " mode " + std::to_string(mode) + " visible " +
              std::to_string(visible) + " group " + (group ? group : "-") + " " + std::to_string(value));
        return true;
    }
    void SetDrawValue(std::uintptr_t first, std::uintptr_t, std::uint32_t, float) override { drawValue = first; }
    // All switch setters append to one string, so a single comparison checks the values and also
    // the order of the calls. SetModelValue adds no trailing space because it is expected last.
    void SetDrawSwitch0(std::uint32_t v) override { switches += "s0=" + std::to_string(v) + " "; }
    void SetDrawSwitch1(std::uint32_t v) override { switches += "s1=" + std::to_string(v) + " "; }
    void SetDrawFlagA(bool v) override { switches += "a=" + std::to_string(v) + " "; }
    void SetDrawFlagB(bool v) override { switches += "b=" + std::to_string(v) + " "; }
    void SetDrawSwitchValue(std::uint32_t v) override { switches += "v=" + std::to_string(v) + " "; }
    void SetDrawFlagC(bool v) override { switches += "c=" + std::to_string(v) + " "; }
    void SetModelValue(std::uint32_t v) override { switches += "m=" + std::to_string(v); }
    void SetMotionActive(bool on) override { active.push_back(on); }
    void SetWorldMatrix(const Matrix44& m) override { world = m; }
    void OnSetupComplete() override { Trace("complete " + name); }
    // Answers the last value given to Create or SetVisible. The hold test reads it back through
    // the property's IsTypeSpecFinished.
    bool IsVisible() override { return visible_; }
    void SetVisible(bool v) override { visible_ = v; }

    std::string name, switches;
    std::uintptr_t drawValue = 0;
    // Every SetMotionActive call in order, including repeated values, which is what tells counted
    // holds from holds that are passed on.
    std::vector<bool> active;
    Matrix44 world{};
    bool visible_ = false;
};

// Makes a new TraceDrawable for each request, or null while refuse is set, to play a display that
// cannot make one. The flag is static because the test hands the factory to the display manager
// and keeps no pointer to it. SetUp clears it for the next test.
class TraceFactory : public CD::ILayoutDrawableFactory {
public:
    std::int32_t GetKind() override { return 0; }
    CD::ILayoutDrawable* CreateDrawable() override { return refuse ? nullptr : new TraceDrawable; }
    static inline bool refuse = false;
};

class Hooks : public L::ILayoutWorldHook {
public:
    void OnFirst(std::uintptr_t v) override { Trace("first " + Name(v)); }
    void OnSecond(std::uintptr_t v) override { Trace("second " + Name(v)); }
    // The hook receives the instance as an integer. The cast back is valid only for an address
    // taken from an ILayoutInstanceObject pointer, not from a derived class whose address may
    // differ.
    static std::string Name(std::uintptr_t v) { return reinterpret_cast<L::ILayoutInstanceObject*>(v)->GetId(); }
};

// A clock that stands still: Advance does nothing, so the time changes only when a test writes t,
// and expected frames can be worked out exactly.
class FixedTime : public L::ILayoutWorldGlobalTime {
public:
    const std::uint32_t* GetTime() override { return &t; }
    void Advance(const std::uint32_t*) override {}
    std::uint32_t t = 0;
};

// The layout a base object reaches through its manager: a binder that knows "bcm" nodes by
// name, and a draw-environment container.
class Binder : public L::testdoubles::NullReferenceOperations<L::LayoutBinder> {
public:
    // The key is type and name together, so a "btm" node with the same name would not be found as
    // "bcm". The name is read up to its first zero, and an unknown pair gives null.
    ResourceNode* FindResource(std::uint32_t kind, const ::FixedName& name) override {
        auto it = nodes.find({kind, name.chars});
        return it != nodes.end() ? it->second : nullptr;
    }
    std::map<std::pair<std::uint32_t, std::string>, ResourceNode*> nodes;
};
class ModelLayout : public L::testdoubles::NullLayoutManager {
public:
    L::LayoutBinder* GetBinder() override { return &binder; }
    // Reads the optional without a check, so it may be called only between SetUp, which fills it,
    // and TearDown, which empties it.
    Lay::External::Dw::DrawEnv::ILayoutDrawEnvContainer* GetDrawEnvContainer() override { return &*environments; }
    Binder binder;
    // Made once the layout system runs and gone before it ends: its storage is layout memory.
    std::optional<DE::DrawEnv::LayoutDrawEnvContainer> environments;
};

// An instance whose parent a test sets directly, which is enough to check names built from the
// parent without building a real hierarchy.
class PlacedModel : public L::LayoutInstanceObject {
public:
    L::ILayoutInstanceObject* GetParent() override { return parent; }
    L::ILayoutInstanceObject* parent = nullptr;
};

// A bind info over a fixed node list.
class Nodes : public L::ILayoutResourceBindInfo {
public:
    std::int32_t AddResource(ResourceNode*) override { return -1; }
    std::int32_t FindResource(const char*, std::uint32_t, std::uintptr_t) override { return -1; }
    std::uint32_t GetBoundNodeCount() override { return std::uint32_t(list.size()); }
    ResourceNode* GetBoundNode(std::uint32_t i) override { return list[i]; }
    ResourceNode* GetBoundNodeAt(std::uint32_t i) override { return list[i]; }
    void ClearResources() override {}
    // Decides what happens to slots that already hold a node. With false they keep it, with true
    // the list replaces it, even with null.
    bool IsUsable() override { return force; }
    std::vector<ResourceNode*> list;
    bool force = false;
};

// Appends one digit per notification, so calls shows which ones came, in what order and how often.
// "112" means two of kind 1 and then one of kind 2.
class Listener : public L::ILayoutBaseObjectListener {
public:
    void OnBaseObjectNotify0(L::ILayoutBaseObject**) override { calls += "0"; }
    void OnBaseObjectNotify1(L::ILayoutBaseObject**) override { calls += "1"; }
    void OnBaseObjectNotify2(L::ILayoutBaseObject**) override { calls += "2"; }
    bool IsInstanceObjectListener() override { return false; }
    L::ILayoutInstanceObject* GetInstanceObject() override { return nullptr; }
    std::string calls;
};

// What ModelRecord writes for one part. Kind 0 is answered as "btm", 1 as "bcm", 2 as "bca", and
// the unknown kind 7 as type code 0. Flag 0x1 makes a part follow the global time and 0x2 makes
// its offset random.
struct PartSpec {
    const char* name;
    std::int32_t offset = 0;
    std::uint32_t word8 = 0;
    std::uint8_t kind = 0;
    std::uint8_t flags = 0;
};
// Describes a whole model record. motionPart is an index into parts, with -1 for none, and a null
// model leaves the name pointer unwritten.
struct ModelSpec {
    const char* model = "rock_model";
    std::vector<PartSpec> parts;
    std::int32_t motionPart = -1;
    std::uint32_t partCount = 0xFFFFFFFF;  // the real count unless set
};
// The instance's own settings, which Instance lays out in a 16-byte block: the environment pointer
// at 0, single bytes at 4, 6, 7 and 12, and the default-model text pointer at 8.
struct UserData {
    std::uint32_t env = 0;  // a draw-environment record
    std::uint8_t byte4 = 0, byte6 = 0, byte7 = 0, byte12 = 0;
    const char* defaultModel = nullptr;
};

class BGModelTest : public ::testing::Test {
protected:
    // The layout system must run before the rest, so a failure stops the test here. The display
    // manager gets its factory before it is installed. The object manager is then tied to layout,
    // which gives base objects their way to the binder and the environments.
    void SetUp() override {
        gTrace = &trace;
        TraceFactory::refuse = false;
        ASSERT_EQ(0, Lay::InitializeLayoutSystem(nullptr, nullptr));
        auto* display = new (Lay::LayTag("Kiva.Lay")) DE::LayDefaultDisplayManager;
        display->RegisterDrawableFactory(new TraceFactory);
        Lay::SetLayoutDisplayManager(display);
        Lay::GetLayoutWorld()->SetHook(&hooks);
        Lay::GetLayoutWorld()->SetGlobalTime(&time, false);
        objects = Lay::GetLayoutObjectFactory()->CreateBaseObjectManager();
        objects->SetLayoutManager(&layout);
        layout.environments.emplace();
    }
    // Instances go first, while their bases, the hooks and the trace still exist, because deleting
    // their drawables may use all three. Hook and clock are members of the test, so the world lets
    // go of them before the system ends. The trace pointer is cleared last.
    void TearDown() override {
        for (auto* i : instances) delete i;
        for (auto* b : bases) b->Release();
        layout.environments.reset();
        Lay::GetLayoutObjectFactory()->DestroyBaseObjectManager(objects);
        Lay::GetLayoutWorld()->ReleaseHook(&hooks);
        Lay::GetLayoutWorld()->SetGlobalTime(nullptr, false);
        Lay::TerminateLayoutSystem(nullptr);
        gTrace = nullptr;
    }

    // Names in a record take a fixed 16 bytes. Text is cut at 16 and gets no terminator when it
    // fills the slot, so readers must limit the length themselves. Returns the offset of the slot.
    std::uint32_t Name16(const char* text) {
        const std::uint32_t at = w.Alloc(16);
        for (std::uint32_t i = 0; text[i] && i < 16; ++i) w.U8(at + i, std::uint8_t(text[i]));
        return at;
    }
    // Writes a 60-byte model record and returns its offset. The part table pointer goes at 28, the
    // part count at 32, the motion part at 36, the model name at 40 and the type data pointer at
    // 56.
    std::uint32_t ModelRecord(const char* classPath, const ModelSpec& s) {
        const std::uint32_t r = w.Record({classPath, "BaseObjects/BaseObject"}, "Model01", 60);
        if (s.model) w.Pointer(r, 60, 40, Name16(s.model));
        const auto n = std::uint32_t(s.parts.size());
        if (n) {
            // Each part takes 16 bytes: name pointer at 0, time offset at 4, word at 8, kind at 12
            // and flags at 13. Part 2 therefore starts 32 bytes into the table. A negative offset
            // such as -3 is stored as 0xFFFFFFFD and has to be read back as signed.
            const std::uint32_t table = w.Alloc(16 * n);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t p = table + 16 * i;
                w.Pointer(p, 16, 0, Name16(s.parts[i].name));
                w.U32(p + 4, std::uint32_t(s.parts[i].offset));
                w.U32(p + 8, s.parts[i].word8);
                w.U8(p + 12, s.parts[i].kind);
                w.U8(p + 13, s.parts[i].flags);
            }
            w.Pointer(r, 60, 28, table);
        }
        // An explicit partCount is written as it is, without changing the table, so a test can
        // make the count disagree with the data.
        w.U32(r + 32, s.partCount == 0xFFFFFFFF ? n : s.partCount);
        w.U32(r + 36, std::uint32_t(s.motionPart));
        // These two words only have to differ from each other and from zero, so the accessor test
        // can see that each getter reads its own field.
        w.U32(r + 44, 0x44);
        w.U32(r + 52, 0x52);
        w.Pointer(r, 60, 56, w.Alloc(4));
        return r;
    }
    // Writes the instance's user data first and then the record that points at it. In flags, 0x1
    // makes the instance visible and 0x4 asks for set-up on binding.
    std::uint32_t Instance(const char* name, std::uint32_t baseRecord, const UserData& u, std::uint8_t flags = 1) {
        const std::uint32_t data = w.Alloc(16);
        if (u.env) w.Pointer(data, 16, 0, u.env);
        w.U8(data + 4, u.byte4);
        w.U8(data + 6, u.byte6);
        w.U8(data + 7, u.byte7);
        if (u.defaultModel) w.Pointer(data, 16, 8, w.Text(u.defaultModel));
        w.U8(data + 12, u.byte12);
        return w.Instance(name, baseRecord, {}, flags, data);
    }
    // Builds the image once, on the first call from Base or Place, and reuses it. Every record a
    // test needs must be written before that, because later writes to w do not reach the image.
    // All views share this one image.
    L::ChunkView Chunk() {
        if (built.image.empty()) built = w.Build(0);
        return L::ChunkView(built.Chunk(), built.ChunkLength());
    }
    // Makes an object of the given type over a record and keeps it in bases, where TearDown
    // releases it. The result is null when the object does not have the requested interface.
    template <class T = L::IBGModelBaseObject>
    T* Base(std::int32_t type, std::uint32_t record) {
        L::ILayoutBaseObject* base = Lay::GetLayoutObjectFactory()->CreateBaseObject(type);
        EXPECT_NE(nullptr, base);
        base->SetData(Chunk(), record);
        base->SetUserData(reinterpret_cast<std::uintptr_t>(objects));  // how it reaches its layout
        bases.push_back(base);
        return dynamic_cast<T*>(base);
    }
    // Places an instance of base from its own record. It is kept for TearDown even when Initialize
    // fails, so it is not leaked.
    PlacedModel* Place(L::ILayoutBaseObject* base, std::uint32_t record) {
        auto* instance = new (Lay::LayTag("Kiva.Lay.Layout.InstObj")) PlacedModel;
        L::LayoutInstanceObjectCreateInfo info;
        info.binary = L::LayoutRecordRef{Chunk(), record};
        info.baseObject = base;
        EXPECT_TRUE(instance->Initialize(info));
        instances.push_back(instance);
        return instance;
    }
    static L::IBGModelInstanceObjectProperty* Prop(L::ILayoutInstanceObject* instance) {
        return dynamic_cast<L::IBGModelInstanceObjectProperty*>(instance->GetProperty());
    }
    // The cast is unchecked and holds because TraceFactory is the only factory these tests
    // register. An instance without a drawable gives null.
    static TraceDrawable* Drawable(L::ILayoutInstanceObject* instance) {
        return static_cast<TraceDrawable*>(Prop(instance)->GetDrawable());
    }
    // The nodes live in a deque, because emplace_back there leaves earlier elements where they are
    // and the pointers handed out stay good. Automatic deletion is off, since a last Release would
    // otherwise delete an element the deque owns. Counts start at 0.
    R::ResourceNode* Node(const char* type, const char* name) {
        R::ResourceNode& node = nodes.emplace_back();
        node.SetResourceType(R::MakeTypeCode(type));
        node.SetName(name);
        node.SetAutoDelete(false);  // the test owns them
        return &node;
    }

    memtest::LogCapture log;
    std::vector<std::string> trace;
    Hooks hooks;
    FixedTime time;
    ModelLayout layout;
    L::ILayoutBaseObjectManager* objects = nullptr;
    laytest::LybWriter w;
    laytest::LybWriter::Built built;
    std::vector<L::ILayoutBaseObject*> bases;
    std::vector<L::LayoutInstanceObject*> instances;
    std::deque<R::ResourceNode> nodes;  // released by TearDown before they go
};

// Limits the length to 16 because a full name has no terminator. A null pointer becomes "(null)",
// so it can be compared like any other text.
std::string NameOf(const ::FixedName* name) {
    return name ? std::string(name->chars, strnlen(name->chars, 16)) : "(null)";
}

TEST_F(BGModelTest, CreatorsAndRecordAnswerTheirFieldsAndResourceIndices) {
    L::ILayoutObjectFactory* factory = Lay::GetLayoutObjectFactory();
    for (auto [type, path] : {std::pair{1, "BaseObjects/BG/BGChipBaseObject"}, {2, "BaseObjects/BG/BGPartsBaseObject"}}) {
        L::ILayoutBaseObjectCreator* creator = factory->FindCreator(type);
        ASSERT_NE(nullptr, creator);
        EXPECT_TRUE(creator->IsTypeName(path));
        L::ILayoutInstanceObjectProperty* p = creator->CreateInstanceObjectProperty();
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(type, p->GetType());
        // The property came from this creator and is handed back to it, not deleted directly.
        creator->DestroyObject(p);
    }

    ModelSpec s;
    // One part for each kind, plus an unknown one, with the flags 0x1, 0x3 and 0 spread over them,
    // so each accessor has a part that answers yes and one that answers no.
    s.parts = {{"door_mesh", 10, 0x88, 0, 0x1}, {"door_chip", -3, 0, 1, 0x3}, {"door_anim", 0, 0, 2, 0}, {"odd", 0, 0, 7, 0}};
    s.motionPart = 2;
    const std::uint32_t good = ModelRecord(L::kClassBGChip, s);
    ModelSpec damaged;
    damaged.parts = {{"a"}};
    // 0x10000000 parts of 16 bytes make 0x100000000, which is 0 when multiplied in 32 bits. A
    // bounds check done in 32 bits would accept this count, so the value tests the arithmetic as
    // well as the limit.
    damaged.partCount = 0x10000000;
    const std::uint32_t bad = ModelRecord(L::kClassBGParts, damaged);
    L::IBGModelBaseObject* chip = Base(1, good);
    ASSERT_NE(nullptr, chip);
    EXPECT_EQ(1, chip->GetType());
    EXPECT_EQ("rock_model", NameOf(chip->GetModelResourceName()));
    EXPECT_EQ(0x44u, chip->GetDataWord44());
    EXPECT_EQ(0x52u, chip->GetDataWord52());
    EXPECT_NE(0u, chip->GetTypeData());
    EXPECT_EQ(4u, chip->GetPartCount());
    // The model counts as a resource too: 1 + 4 parts. It takes index 0, so part 1 is resource 2
    // and resource 2 is part 1.
    EXPECT_EQ(5, chip->GetResourceCount());
    EXPECT_EQ(0x88u, chip->GetPartWord8(0));
    EXPECT_EQ(-3, chip->GetPartTimeOffset(1));
    EXPECT_TRUE(chip->IsPartGlobalTimed(1));
    EXPECT_TRUE(chip->IsPartTimeRandom(1));
    EXPECT_FALSE(chip->IsPartTimeRandom(0));
    EXPECT_TRUE(chip->HasMotionPart());
    EXPECT_EQ(2, chip->GetMotionPart());
    EXPECT_EQ(2, chip->PartToResourceIndex(1));
    EXPECT_EQ(1, chip->ResourceIndexToPart(2));
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"rock_model", R::MakeTypeCode("brt")}, {"door_mesh", R::MakeTypeCode("btm")},
        {"door_chip", R::MakeTypeCode("bcm")},  {"door_anim", R::MakeTypeCode("bca")},
        {"odd", 0u},                            {"(null)", 0u}};
    // Index 5 is one past the last resource and answers null and type code 0. Index 4 has a name
    // but an unknown kind, so only its type code is 0.
    for (std::int32_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[std::size_t(i)].first, NameOf(chip->GetResourceName(i)));
        EXPECT_EQ(expected[std::size_t(i)].second, chip->GetResourceTypeCode(i));
    }

    // A count running past the chunk leaves a model without parts; no record: neutral.
    L::IBGModelBaseObject* parts = Base(2, bad);
    EXPECT_EQ(2, parts->GetType());
    EXPECT_EQ(0u, parts->GetPartCount());
    // The model's own name is still good, so one resource is left after the parts are dropped.
    EXPECT_EQ(1, parts->GetResourceCount());
    EXPECT_EQ(nullptr, parts->GetPartResourceName(0));
    // This object never gets a record and is not made through Base, so the test releases it
    // itself.
    auto* empty = dynamic_cast<L::IBGModelBaseObject*>(factory->CreateBaseObject(1));
    EXPECT_EQ(-1, empty->GetMotionPart());
    EXPECT_EQ(0u, empty->GetTypeData());
    EXPECT_EQ(nullptr, empty->GetModelResourceName());
    empty->Release();
}

TEST_F(BGModelTest, PartNodesPreferTheLayoutsChipNodeAndBindingTakesMissingNodes) {
    ModelSpec s;
    s.parts = {{"door"}, {"window"}};
    L::IBGModelBaseObject* chip = Base(1, ModelRecord(L::kClassBGChip, s));
    R::ResourceNode* mesh = Node("btm", "door");
    R::ResourceNode* chipNode = Node("bcm", "door");
    R::ResourceNode* window = Node("btm", "window");
    R::ResourceNode* model = Node("brt", "a_name_of_20_chars_x");
    // The layout knows a chip node for "door" only, so "window" shows that a part keeps the node
    // it was given when there is nothing to swap it for.
    layout.binder.nodes[{R::MakeTypeCode("bcm"), "door"}] = chipNode;
    L::LayoutSetupContext none;
    chip->Setup(none);  // sizes the parts, no listener: all null

    Listener listener;
    chip->AddListener(&listener);
    Nodes info;
    info.list = {model, mesh, window};
    EXPECT_TRUE(chip->BindResources(&info));
    EXPECT_EQ(model, chip->GetModelNode());
    EXPECT_EQ(chipNode, chip->GetPartNode(0)) << "the chip node of the same name is stored";
    EXPECT_EQ(window, chip->GetPartNode(1));
    // Only the stored node gets a reference. The mesh that was passed in and swapped out stays at
    // 0.
    EXPECT_EQ(1u, chipNode->GetRefCount());
    EXPECT_EQ(0u, mesh->GetRefCount());
    // One notification for the whole binding, although three slots changed.
    EXPECT_EQ("1", listener.calls);

    // Bound nodes stay unless the bind info forces; a lookup matches the last 15 characters.
    R::ResourceNode* other = Node("btm", "window");
    // Not forced, so neither the null nor the different node touches a filled slot. The call still
    // answers true.
    info.list = {model, nullptr, other};
    EXPECT_TRUE(chip->BindResources(&info));
    EXPECT_EQ(window, chip->GetPartNode(1));
    EXPECT_EQ("1", listener.calls) << "nothing changed, nobody told";
    const std::uint32_t brt = R::MakeTypeCode("brt");
    // These 13 characters do end the node's name, but a tail shorter than 15 is not a match.
    const ::FixedName tail = ::FixedName::fromText("of_20_chars_x");
    EXPECT_EQ(nullptr, chip->FindBoundResource(&brt, &tail));
    ::FixedName last15;  // a record's 16 bytes, unterminated
    // 16 bytes with no room for a terminator. Their last 15, "e_of_20_chars_x", equal the last 15
    // of the node's 20-character name.
    std::memcpy(last15.chars, "me_of_20_chars_x", 16);
    EXPECT_EQ(model, chip->FindBoundResource(&brt, &last15));
    const std::uint32_t bcm = R::MakeTypeCode("bcm");
    const ::FixedName door = ::FixedName::fromText("door");
    EXPECT_EQ(chipNode, chip->FindBoundResource(&bcm, &door));
    // Forced binding stores the list as it is. Part 0 is emptied by the null entry, with no chip
    // node looked up in its place, and window loses its only reference to other.
    info.force = true;
    EXPECT_TRUE(chip->BindResources(&info));
    EXPECT_EQ(nullptr, chip->GetPartNode(0));
    EXPECT_EQ(other, chip->GetPartNode(1));
    EXPECT_EQ("11", listener.calls);
    EXPECT_EQ(0u, window->GetRefCount());

    // Unbinding hands every node with its reference to the release array.
    L::LayoutResourceResults released;
    EXPECT_TRUE(chip->UnbindResources(&released));
    // The array has one entry per resource in index order, with null for the empty part 0, so
    // positions still match the resource indices.
    ASSERT_EQ(3u, released.GetCount());
    EXPECT_EQ(model, released[0]);
    EXPECT_EQ(nullptr, released[1]);
    EXPECT_EQ(other, released[2]);
    // The count is still 1: the slot's reference moved into the array and no new one was taken.
    // The loop below gives it back.
    EXPECT_EQ(1u, other->GetRefCount());
    EXPECT_EQ(nullptr, chip->GetModelNode());
    EXPECT_EQ("112", listener.calls);
    for (R::ResourceNode* n : released)
        if (n) n->Release();
    released.Reset();
    // The listener is a local variable while chip lives until TearDown, so it has to be taken off
    // before the test returns.
    chip->RemoveListener(&listener);
}

// A node that says when it is deleted.
class WatchedNode : public R::ResourceNode {
public:
    explicit WatchedNode(int* deletions) : deletions_(deletions) {}
    ~WatchedNode() override { ++*deletions_; }

private:
    int* deletions_;
};

// The new reference is taken before the old one goes: storing the node a slot already holds
// alone must not delete it on the way.
TEST_F(BGModelTest, StoringTheNodeASlotAlreadyHoldsKeepsItAlive) {
    ModelSpec s;
    s.parts = {{"door"}};
    L::IBGModelBaseObject* chip = Base(1, ModelRecord(L::kClassBGChip, s));
    // Setup sizes the part slots, so it has to come before SetPartNode.
    chip->Setup(L::LayoutSetupContext{});
    const auto tag = Varn::Kiva::Engine::Memory::MakeTag("Test.BGModel");
    int deletions = 0;
    // Allocated on its own and left with automatic deletion on, unlike the nodes from Node, so its
    // last Release really deletes it. After the calls below the slot holds the only reference.
    auto* part = new (tag) WatchedNode(&deletions);  // deleted with its last reference
    auto* model = new (tag) WatchedNode(&deletions);
    chip->SetPartNode(0, part);
    chip->SetModelNode(model);
    // Taking the reference first moves the count 1, 2, 1. Releasing first would move it 1, 0 and
    // delete the node before it is stored again.
    chip->SetPartNode(0, chip->GetPartNode(0));
    chip->SetModelNode(chip->GetModelNode());
    EXPECT_EQ(0, deletions);
    ASSERT_EQ(part, chip->GetPartNode(0));
    EXPECT_EQ(1u, part->GetRefCount());
    EXPECT_EQ(1u, model->GetRefCount());
    // Each slot gives up the one reference it holds. Doing it here and not in TearDown matters,
    // because the nodes write to the local deletions counter when they go.
    chip->ReleasePartNodes();
    chip->SetModelNode(nullptr);
    EXPECT_EQ(2, deletions) << "both go with their last reference";
    EXPECT_EQ(nullptr, chip->GetPartNode(0));
}

TEST_F(BGModelTest, SetUpInstanceMakesANamedDrawableWithItsSwitchesEnvironmentAndMotion) {
    const std::uint32_t envRecord = w.Record({"DrawEnvObjects/DrawEnv/DrawEnvObject"}, "Env", 0x40);
    // Bytes in the chunk for which no environment object is ever created, so a search by this
    // address finds nothing.
    const std::uint32_t missingEnv = w.Alloc(8);
    ModelSpec s;
    s.parts = {{"idle", 0, 0, 2, 0}};
    s.motionPart = 0;
    const std::uint32_t chipRecord = ModelRecord(L::kClassBGChip, s);
    const std::uint32_t partsRecord = ModelRecord(L::kClassBGParts, s);
    UserData roomData;
    roomData.env = envRecord;
    // 0x0D is binary 1101: bit 0 gives s0=1, bit 1 gives s1=0, and bits 2 and 3 give a=1 and b=1.
    roomData.byte7 = 0x0D;  // switch 0, flags A and B
    roomData.byte6 = 9;
    // Shows up in the drawable as c=0 and m=1.
    roomData.byte12 = 0x2;
    // The whole text is passed on as the group name, and its digits also as the value 42, so they
    // are read as decimal in spite of the leading zeros.
    roomData.defaultModel = "@Def@0042";
    const std::uint32_t room = Instance("room", chipRecord, roomData);
    UserData doorData;
    doorData.env = missingEnv;
    const std::uint32_t door = Instance("door", partsRecord, doorData);

    L::IBGModelBaseObject* chip = Base(1, chipRecord);
    L::IBGModelBaseObject* parts = Base(2, partsRecord);
    R::ResourceNode* model = Node("brt", "rock_model");
    R::ResourceNode* idle = Node("bca", "idle");
    for (L::IBGModelBaseObject* b : {chip, parts}) {
        b->Setup(L::LayoutSetupContext{});
        b->SetModelNode(model);
        b->SetPartNode(0, idle);
    }
    // Created over its record but not yet initialized, so the search finds it while it has no
    // runtime to give to a drawable.
    Lay::External::Dw::DrawEnv::ILayoutDrawEnvObject* env =
        layout.environments->CreateDrawEnvObject(L::LayoutRecordRef{Chunk(), envRecord});
    ASSERT_NE(nullptr, env);

    PlacedModel* roomInstance = Place(chip, room);
    PlacedModel* doorInstance = Place(parts, door);
    // Set before the door is set up, because the drawable's name is put together at that moment:
    // parent, dot, own name.
    doorInstance->parent = roomInstance;
    Matrix44 world;
    world.setIdentity();
    world.row[3] = {5, 6, 7, 1};

    // Without its runtime record the environment is only reported.
    log.Clear();
    ASSERT_TRUE(chip->SetupInstance(roomInstance, &world));
    EXPECT_NE(std::string::npos, log.Text().find("LayoutDrawEnvObjectでDw用のDrawEnvがまだ初期化されていません"));
    TraceDrawable* d = Drawable(roomInstance);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0u, d->drawValue);
    // A missing runtime costs only the environment value. The other settings are applied all the
    // same and set-up still succeeds.
    EXPECT_EQ("s0=1 s1=0 a=1 b=1 v=9 c=0 m=1", d->switches);
    EXPECT_EQ(std::vector<bool>{false}, d->active);
    EXPECT_EQ(5.0f, d->world.row[3].x);
    ASSERT_EQ(1u, d->handles.size()) << "the motion part plays";
    EXPECT_EQ(idle, d->handles[0]->resource);
    EXPECT_EQ(std::vector<std::uint32_t>{64}, d->handles[0]->layerFlags);
    EXPECT_FALSE(chip->SetupInstance(roomInstance, &world)) << "a chip keeps its drawable";

    // The parts instance is named under its parent and finds no environment.
    log.Clear();
    ASSERT_TRUE(parts->SetupInstance(doorInstance, &world));
    EXPECT_NE(std::string::npos, log.Text().find("[Warning][Lay] DrawEnvObjectがバイナリをキーとした検索で見つかりませんでした\n"));
    // For each instance the first hook comes after Create and before the set-up is reported
    // complete. The refused second set-up of the room leaves no line. The door has no default
    // model, hence "-" and 0.
    EXPECT_EQ((std::vector<std::string>{"create room rock_model mode 2 visible 1 group @Def@0042 42", "first room",
                                         "complete room", "create room.door rock_model mode 2 visible 1 group - 0",
                                         "first door", "complete room.door"}),
              trace);

    // With the runtime record the drawable gets it; parts always start again.
    ASSERT_TRUE(env->Initialize(L::LayoutRecordRef{Chunk(), envRecord}, nullptr));
    ASSERT_NE(nullptr, env->GetRuntime());
    trace.clear();
    // A chip refuses set-up while it has a drawable, so the old one must go before the new
    // environment can be seen. The second hook comes after the deletion.
    Prop(roomInstance)->ReleaseDrawable();
    EXPECT_EQ((std::vector<std::string>{"deleted room", "second room"}), trace);
    ASSERT_TRUE(chip->SetupInstance(roomInstance, &world));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(env->GetRuntime()), Drawable(roomInstance)->drawValue);
    trace.clear();
    ASSERT_TRUE(parts->SetupInstance(doorInstance, &world));
    // Without any release beforehand, the parts object drops the door's old drawable itself before
    // it makes a new one.
    EXPECT_EQ("deleted room.door", trace.front());

    // Unbinding the model's resources takes the drawables away.
    trace.clear();
    L::LayoutResourceResults released;
    // The chip's references move into the array and are released below, while the parts object
    // still holds its own on the same nodes.
    chip->UnbindResources(&released);
    EXPECT_EQ(nullptr, Prop(roomInstance)->GetDrawable());
    EXPECT_EQ((std::vector<std::string>{"deleted room", "second room"}), trace);
    for (R::ResourceNode* n : released)
        if (n) n->Release();
    released.Reset();
    EXPECT_TRUE(chip->SetupInstance(roomInstance, &world)) << "no model node: nothing to show, still true";
    EXPECT_EQ(nullptr, Prop(roomInstance)->GetDrawable());
}

// Two instances of one object differ only in flag 0x4, so the difference in outcome can come from
// nothing else.
TEST_F(BGModelTest, BindingSetsUpOnlyTheInstancesThatAskForIt) {
    ModelSpec s;
    const std::uint32_t record = ModelRecord(L::kClassBGChip, s);
    const std::uint32_t asks = Instance("asks", record, {}, 0x5);  // visible, set up on binding
    const std::uint32_t waits = Instance("waits", record, {}, 0x1);
    L::IBGModelBaseObject* chip = Base(1, record);
    chip->Setup(L::LayoutSetupContext{});
    PlacedModel* a = Place(chip, asks);
    PlacedModel* b = Place(chip, waits);
    Nodes info;
    info.list = {Node("brt", "rock_model")};
    ASSERT_TRUE(chip->BindResources(&info));
    ASSERT_NE(nullptr, Prop(a)->GetDrawable());
    EXPECT_EQ(nullptr, Prop(b)->GetDrawable());
    EXPECT_TRUE(b->InitializeTypeSpec()) << "the other one is set up when its instance asks";
    EXPECT_NE(nullptr, Prop(b)->GetDrawable());
}

TEST_F(BGModelTest, ChipsCountHoldsAndPartsPassThem) {
    ModelSpec s;
    const std::uint32_t chipRecord = ModelRecord(L::kClassBGChip, s);
    const std::uint32_t partsRecord = ModelRecord(L::kClassBGParts, s);
    const std::uint32_t a = Instance("a", chipRecord, {}), b = Instance("b", partsRecord, {});
    L::IBGModelBaseObject* chip = Base(1, chipRecord);
    L::IBGModelBaseObject* parts = Base(2, partsRecord);
    R::ResourceNode* model = Node("brt", "rock_model");
    chip->SetModelNode(model);
    parts->SetModelNode(model);
    PlacedModel* chipInstance = Place(chip, a);
    PlacedModel* partsInstance = Place(parts, b);
    ASSERT_TRUE(chipInstance->InitializeTypeSpec());
    ASSERT_TRUE(partsInstance->InitializeTypeSpec());

    L::ILayoutInstanceObjectProperty* p = chipInstance->GetProperty();
    // The list starts with the false from set-up. The count goes 1, 2, 1, and only the step from 0
    // to 1 reaches the drawable, as one true.
    for (bool hold : {true, true, false}) p->HoldTypeSpec(hold);
    EXPECT_EQ((std::vector<bool>{false, true}), Drawable(chipInstance)->active) << "held twice, released once";
    // The count is back at 0, and only now is the drawable told to stop.
    p->HoldTypeSpec(false);
    EXPECT_EQ((std::vector<bool>{false, true, false}), Drawable(chipInstance)->active);
    // The same three calls on a parts instance all arrive, repeated true included, because nothing
    // is counted.
    for (bool hold : {true, true, false}) partsInstance->GetProperty()->HoldTypeSpec(hold);
    EXPECT_EQ((std::vector<bool>{false, true, true, false}), Drawable(partsInstance)->active);

    // Visibility goes to the drawable, which answers whether the placement has finished.
    p->SetTypeSpecActive(false);
    EXPECT_FALSE(p->IsTypeSpecFinished());
    p->SetTypeSpecActive(true);
    EXPECT_TRUE(p->IsTypeSpecFinished());
    // The drawable itself is the instance's shape.
    EXPECT_EQ(Drawable(chipInstance), p->GetShape(3));
}

TEST_F(BGModelTest, TimedPartsFollowTheGlobalTimeWithRandomOffsetsPerInstance) {
    ModelSpec s;
    // Three cases: spin is timed with a random offset of up to 10 either way, sway is timed with
    // its fixed 4, and still is not timed and gets no entry.
    s.parts = {{"spin", 10, 0, 2, 0x3}, {"sway", 4, 0, 2, 0x1}, {"still", 0, 0, 2, 0}};
    const std::uint32_t record = ModelRecord(L::kClassBGChip, s);
    const std::uint32_t placed = Instance("wheel", record, {});
    L::IBGModelBaseObject* chip = Base(1, record);
    R::ResourceNode* model = Node("brt", "wheel_model");
    chip->Setup(L::LayoutSetupContext{});
    chip->SetModelNode(model);
    chip->SetPartNode(0, Node("bca", "spin"));
    chip->SetPartNode(1, Node("bca", "sway"));
    PlacedModel* instance = Place(chip, placed);
    // The concrete class is needed to look at the timed motions. The cast holds because the base
    // object is of type 1.
    auto* property = static_cast<L::BGChipInstanceObjectProperty*>(instance->GetProperty());
    EXPECT_TRUE(property->IsTypeSpecBusy());

    // Seeds this thread's generator before the first random offset is drawn.
    Varn::Kiva::Engine::Common::SeedThreadRandom();
    std::set<std::int32_t> offsets;
    // Each round replaces the drawable and draws spin's offset again. With 20 possible values, the
    // chance that one is still missing after 1000 draws is about 20 * 0.95^1000, far below one in
    // a billion, so the count of 20 can be checked exactly.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(property->CreateDrawable(model, "wheel", 2, true));
        ASSERT_EQ(2, property->GetTimeMotionCount());
        const std::int32_t offset = property->GetTimeMotion(0)->TimeOffset;
        ASSERT_GE(offset, -10);
        // The upper end is excluded: 10 itself is never drawn, while -10 can be.
        ASSERT_LT(offset, 10);
        offsets.insert(offset);
        ASSERT_EQ(4, property->GetTimeMotion(1)->TimeOffset) << "not random: the part's own offset";
    }
    EXPECT_EQ(20u, offsets.size()) << "every value from -10 to 9 drawn";

    // Refreshing puts each timed motion at rate x (time + offset) in frames.
    time.t = 300000;
    property->RefreshTypeSpec(0);
    // Read back from the last drawable made, since its random value is not known in advance.
    const std::int32_t offset = property->GetTimeMotion(0)->TimeOffset;
    EXPECT_FLOAT_EQ(30.0f + float(offset), Fake(property->GetTimeMotion(0)->motion)->frame);
    EXPECT_FLOAT_EQ(34.0f, Fake(property->GetTimeMotion(1)->motion)->frame);
    property->StopTimeMotion(1);
    EXPECT_FALSE(Fake(property->GetTimeMotion(1)->motion)->playing);
    property->PlayTimeMotion(1);
    EXPECT_TRUE(Fake(property->GetTimeMotion(1)->motion)->playing);

    // A timed part without its node: no entry for it and a false answer; the drawable stays.
    chip->SetPartNode(0, nullptr);
    // False here does not mean that there is no drawable. It reports the missing part, while the
    // model is shown and sway keeps its entry, now the only one.
    EXPECT_FALSE(property->CreateDrawable(model, "wheel", 2, true));
    EXPECT_EQ(1, property->GetTimeMotionCount());
    EXPECT_NE(nullptr, property->GetDrawable());
    property->ReleaseDrawable();
    // The timed motions belong to the drawable's handles, so their entries go together with it.
    EXPECT_EQ(0, property->GetTimeMotionCount());

    // No model node, or a display that makes nothing: no drawable.
    EXPECT_FALSE(property->CreateDrawable(nullptr, "wheel", 2, true));
    // With the model node given again, the null from the factory is the only reason left to fail.
    TraceFactory::refuse = true;
    EXPECT_FALSE(property->CreateDrawable(model, "wheel", 2, true));
    EXPECT_EQ(nullptr, property->GetDrawable());
}

TEST_F(BGModelTest, MotionUtilitiesNameAModelsMotionsByPartIndex) {
    ModelSpec s;
    s.parts = {{"open", 0, 0, 2, 0}, {"close", 0, 0, 2, 0}};
    s.motionPart = 1;
    const std::uint32_t record = ModelRecord(L::kClassBGParts, s);
    const std::uint32_t placed = Instance("gate", record, {});
    L::IBGModelBaseObject* parts = Base(2, record);
    R::ResourceNode* open = Node("bca", "open");
    R::ResourceNode* close = Node("bca", "close");
    parts->Setup(L::LayoutSetupContext{});
    parts->SetModelNode(Node("brt", "gate_model"));
    // Only part 0 gets its node. Part 1, the motion part, stays empty to show that set-up succeeds
    // without a default motion to play.
    parts->SetPartNode(0, open);
    PlacedModel* instance = Place(parts, placed);
    ASSERT_TRUE(instance->InitializeTypeSpec());
    TraceDrawable* d = Drawable(instance);
    EXPECT_TRUE(d->handles.empty()) << "the motion part has no node yet";

    MU::PlayDefaultMotion(parts, d);
    EXPECT_TRUE(d->handles.empty());
    // The motion part's node is looked up on each call, so the drawable made earlier can play the
    // motion as soon as the node arrives.
    parts->SetPartNode(1, close);
    MU::PlayDefaultMotion(parts, d);
    ASSERT_EQ(1u, d->handles.size());
    EXPECT_EQ(close, d->handles[0]->resource);

    MU::PlayMotionOptions options;
    options.startTime = 5;
    // Part index 0 leads to the node "open", whose name then finds the handle on the drawable.
    // Start time 5 puts that handle at frame 5.
    EXPECT_TRUE(MU::PlayInstanceMotion(instance, 0, &options, 0));
    EXPECT_TRUE(MU::IsInstanceMotionPlaying(instance, 0, 0));
    EXPECT_EQ(5.0f, Fake(d->FindMotionHandle(R::MakeTypeCode("bca"), "open"))->frame);
    EXPECT_TRUE(MU::StopInstanceMotion(instance, 0, 0));
    EXPECT_FALSE(MU::IsInstanceMotionPlaying(instance, 0, 0));
    // An index outside the parts, above or below, answers false and starts or stops nothing.
    EXPECT_FALSE(MU::PlayInstanceMotion(instance, 7, nullptr, 0)) << "no part 7";
    EXPECT_FALSE(MU::StopInstanceMotion(instance, -1, 0));
    // A null model object is accepted. There is no result to compare, the call only has to return.
    MU::PlayDefaultMotion(nullptr, d);
}

}  // namespace
