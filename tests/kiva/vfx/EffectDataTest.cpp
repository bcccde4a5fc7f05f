// Effect data from writer-built "veff" binaries: versions, bounds, length, culling, missing
// references, moves, and a table of damaged blocks that are refused, left as they came,
// and replaced by the unconformable data.
#include "LogCapture.h"
#include "ScreenLayers.h"

#include <Kiva/Engine/Common/ISceneObject/IDrawLayerManager.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/DefaultLeafControl.h>
#include <Kiva/Engine/Vfx/Kax/Data/Effect.h>
#include <Kiva/Engine/Vfx/Kax/DrawLayer/DrawLayerManager.h>
#include <Kiva/Engine/Vfx/Kax/Effect/BaseUpdatableEffect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceListing.h>
#include <Kiva/Engine/Vfx/Kax/Graph/GraphSet.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/Kax/Pool/UnitInstancePool.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <span>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Control = Varn::Kiva::Engine::Vfx::Kax::Control;
namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace D = Varn::Kiva::Engine::Vfx::Kax::Data;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace IV = Varn::Kiva::Engine::Vfx::IVfxObject;
using fixtures::VeffDescription;
using fixtures::VeffWriter;

// Stands in for the engine's resource reference with a plain map. Lookups are answered from table
// and observers are dropped, so a change to the map tells nobody. The pointers are borrowed: a
// test keeps the listed resource alive for as long as it may be found.
class Finder : public IV::IResourceReference {
public:
    std::map<std::string, IV::IResource*> table;
    void AddReferenceObserver(IV::IResourceReferenceObserver*) override {}
    void RemoveReferenceObserver(IV::IResourceReferenceObserver*) override {}
    // The id is a field of at most 16 bytes that may have no terminator when it is full, so
    // strnlen bounds the read. "tex-a" padded with zeros gives a key of 5 characters. The type
    // argument is ignored, which lets a veff resource answer for a texture.
    IV::IResource* FindResource(std::uint32_t, const void* id) override {
        auto it = table.find(std::string(static_cast<const char*>(id), strnlen(static_cast<const char*>(id), 16)));
        return it == table.end() ? nullptr : it->second;
    }
    void ReservedOperation4(void*, void*, void*, void*) override {}
    void ReservedOperation5(void*) override {}
    void ReservedOperation6(void*) override {}
    void* ReservedOperation7(void*) override { return nullptr; }
    void ReservedOperation8(void*, void*) override {}
};

// The resource manager, an effects context whose modules are "Matrix" (index 0, two
// sub-works) and "LeafLife" (index 1), and a fresh material parameter table.
struct ManagerScope;
// The scope now alive, or null. Loaded reads it to pick the context for its resource, so a test
// makes its ManagerScope before its first Loaded.
ManagerScope* current = nullptr;
struct ManagerScope {
    X::ExResourceManager manager{nullptr, 16000};
    Kax::Manager effects{nullptr};
    Control::ControlModule modules[2];
    // Its address is what counts: it becomes LeafLife's default static work, and a resolved link
    // to that module has to end up pointing here.
    alignas(16) std::uint8_t defaultWork[64] = {};
    Kax::Context* context = nullptr;
    // current is set last, so whoever reads it finds a context that already has its modules.
    ManagerScope() {
        X::ExResourceManager::SetDefault(&manager);
        effects.CreateDefaultContext();
        context = effects.GetDefaultContext();
        modules[0].name = "Matrix";
        modules[0].subWorkCount = 2;
        // Two links, to match the two values of the control record in Rich(). They lie directly
        // behind the work header, where the unit test reads them back as pointers.
        modules[0].staticLinkCount = 2;
        modules[0].staticLinkOffset = D::kWorkHeaderSize;
        modules[1].name = "LeafLife";
        modules[1].defaultStaticWork = defaultWork;
        // The 16 bytes behind the header hold Matrix's two static links, 8 bytes each on a 64-bit
        // platform. The debug listing prints this same sum as the control's size.
        for (Control::ControlModule& m : modules) m.workSize = D::kWorkHeaderSize + 16;
        context->SetControlModules_(modules, 2);
        Material::CreateMaterialParameterTable();
        current = this;
    }
    // Runs after the Loaded objects of a test are gone, since locals die in reverse order and the
    // scope is declared first. The members follow this body, the effects manager before the
    // resource manager it was declared after.
    ~ManagerScope() {
        current = nullptr;
        Material::DestroyMaterialParameterTable();
        X::ExResourceManager::SetDefault(nullptr);
    }
};

// A veff resource over a binary kept here.
// The binary at the start of one block with room behind it for a moved copy: a handle moves
// by a 32-bit distance, and two blocks of the heap may lie farther apart than that (they do
// under the thread sanitizer's allocator).
struct Loaded {
    // Never resized once built: binary, the handle and the moved copy all point into this storage,
    // and a reallocation would leave them dangling.
    std::vector<std::uint8_t> block;
    std::span<std::uint8_t> binary;
    std::unique_ptr<M::Handle> handle;
    std::unique_ptr<X::ExEffectResource> resource;
    // The block takes the rounded size, the size again and 64 spare bytes. For a binary of 100
    // bytes that is 128 + 100 + 64 = 292, so a copy placed at Room() + 64 covers 192 to 292 and
    // ends exactly at the end.
    Loaded(const std::vector<std::uint8_t>& bytes, Finder* finder) : block(RoomAt(bytes.size()) + bytes.size() + 64) {
        std::copy(bytes.begin(), bytes.end(), block.begin());
        binary = std::span<std::uint8_t>(block.data(), bytes.size());
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, binary.data(), 0);
        // Without a living ManagerScope the resource gets a null context. A null finder is passed
        // on as it is, and two tests depend on what the resource then does.
        resource = std::make_unique<X::ExEffectResource>(M::kCategoryIntermediateResource, handle.get(),
                                                         std::uint32_t(binary.size()), finder,
                                                         current ? current->context : nullptr);
    }
    // The resource refers to the handle and the bytes, so it goes first. Tests that already reset
    // it lose nothing, as resetting an empty pointer does nothing.
    ~Loaded() { resource.reset(); }
    // Room for a copy of the binary up to 64 bytes on, 64-byte aligned like the binary itself.
    std::uint8_t* Room() { return block.data() + RoomAt(binary.size()); }
    // Copies the bytes at the original place, also while the handle points at a moved copy. Taken
    // before and after a build, it shows whether the block was written to.
    std::vector<std::uint8_t> Bytes() const { return std::vector<std::uint8_t>(binary.begin(), binary.end()); }
    // Rounds up to a multiple of 64: 64 stays 64 and 65 becomes 128. The copy therefore starts
    // behind the original and has the same alignment to 64 bytes.
    static std::size_t RoomAt(std::size_t size) { return (size + 63) / 64 * 64; }
};

// Module references LeafLife (name 0) and Matrix (name 1, sub-works LeafLife and none); one
// control of Matrix whose first link names LeafLife (kind 1; kind 5 is left alone); the root unit with that control, keys at
// 0 and 5,000 and one graph of set 0; a second unit with nothing.
VeffDescription Rich() {
    VeffDescription d;
    // The names stand in the opposite order to the context's modules: LeafLife is name 0 but
    // module 1, Matrix is name 1 but module 0. Code that mixes up the two numberings gives a
    // visibly wrong result.
    d.moduleNames = {"LeafLife", "Matrix"};
    d.modules = {{0, {}}, {1, {0, 0xFFFF}}};
    // The top four bits of a value are its kind, and from bit 16 up it carries the module name
    // index, here 0. The 1 after the values picks module reference 1, Matrix, and -1 is the
    // control's id.
    d.controls = {{{0x10000000u, 0x50000007u}, 1, -1}};
    // The generation keys pair a time with a unit instance, so instance 1 is generated at 0 and at
    // 5000. The second unit stays empty, and tests fill in its repeat fields when they need them.
    d.units = {{{0}, {{0, 1}, {5000, 1}}, {{0, 1}}, 0}, {}};
    d.graphSets = {{0x01, {{{0, 5000}, {1, 3}}}}};
    // Instance 0 is the root and uses unit 0; instance 1 uses unit 1 with sort class 2. The
    // damaged-block row about layer 0xCC changes the layer alone and relies on that class.
    d.instances = {{0, 0, 0, 0}, {1, 0, 2, 1}};
    d.names = {{"spark", 7}};
    d.shaderParameters = {"Color"};
    return d;
}

TEST(EffectData, AConformingBlockBuildsItsData) {
    ManagerScope scope;
    Finder finder;
    VeffDescription d = Rich();
    // This length marks the data as endless. It is needed for the culling check below, because
    // finite data reports culling mode 0 whatever the block says.
    d.length = 0x7FFFFFFF;
    d.culling = 2;
    d.flags = 1;
    Loaded l(VeffWriter(d).Build(1), &finder);
    EXPECT_TRUE(l.resource->HasNoReferences());
    l.resource->Build();
    D::Effect* data = l.resource->GetEffectData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsConformable());
    EXPECT_TRUE(data->IsEndless());
    EXPECT_EQ(data->GetCullingMode(), 2);
    EXPECT_TRUE(data->HasBoundsDisplay());
    EXPECT_EQ(data->GetBoundsMin().x, -2.0f);
    // The id is the 7 paired with "spark" in Rich(), not a position in the name table. A name that
    // is not there gives -1.
    EXPECT_EQ(data->FindNameId("spark"), 7);
    EXPECT_EQ(data->FindNameId("other"), -1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.resource->GetResourceId())), "effect");
}

TEST(EffectData, ModuleReferencesBindByNameAndTheBlockStaysAsItCame) {
    ManagerScope scope;
    Finder finder;
    Loaded l(VeffWriter(Rich()).Build(2), &finder);
    const std::vector<std::uint8_t> before = l.Bytes();
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->IsConformable());
    ASSERT_EQ(data->GetControlEntryCount(), 2u);
    // Entry 0 is named LeafLife, which the context holds at index 1. Matching by position instead
    // of by name would give Matrix here.
    EXPECT_EQ(data->GetControlEntry(0)->module, &scope.modules[1]);
    EXPECT_EQ(data->GetControlEntry(1)->module, &scope.modules[0]);
    // Matrix lists sub-works: its dependencies LeafLife and none.
    EXPECT_EQ(data->GetControlEntry(1)->subWorks[0], &scope.modules[1]);
    EXPECT_EQ(data->GetControlEntry(1)->subWorks[1], nullptr);
    EXPECT_EQ(data->GetControlEntry(1)->flag, 1);
    // The link naming "LeafLife" (name 0) carries its module index (1); the other stays.
    const std::uint32_t* values = data->GetControlValues(0);
    ASSERT_NE(values, nullptr);
    // Traced: 0x10000000 is kind 1 with name 0, name 0 is LeafLife, LeafLife is module 1 of the
    // context, and 1 placed at bit 16 gives 0x10010000.
    EXPECT_EQ(values[0], 0x10010000u);
    EXPECT_EQ(values[1], 0x50000007u);
    // The control's links are the same array as the resolved values, not a further copy, so the
    // two cannot drift apart.
    EXPECT_EQ(data->GetControlDataByIndex(0)->GetStaticLinks(), values);
    EXPECT_EQ(data->GetControlDataByIndex(0)->Module(), &scope.modules[0]);
    EXPECT_EQ(data->FindControlDataById(-1), data->GetControlDataByIndex(0));
    EXPECT_EQ(data->FindControlDataById(-2), nullptr);
    EXPECT_EQ(data->GetControlDataByIndex(1), nullptr);
    // Nothing is written into the block, so a second build resolves the same names.
    EXPECT_EQ(l.Bytes(), before);
    // Had the first build stored its result in the block, this one would take the 1 in 0x10010000
    // for a name index, find Matrix, which is module 0, and give 0x10000000.
    D::Effect* again = D::Effect::Create_Static(nullptr, 0, scope.context, l.resource->GetVeffBlock());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetControlValues(0)[0], 0x10010000u);
    // No resource holds this second data, so the test gives it back itself.
    again->Release();
    EXPECT_EQ(l.Bytes(), before);
}

// A control's parameter block is its own bytes of the image, handed over as they are (a
// pointer inside is an image offset like every other) and followed when the block moves; a
// control without one, or a work that is no control's, gets none.
TEST(EffectData, AControlHasTheParameterBlockItsRecordNames) {
    ManagerScope scope;
    // Matches the 8 bytes of the parameter block below. A block whose size differs from what the
    // module declares is refused with a control version error, as a row of the damage table shows.
    scope.modules[0].version.version = 8;
    Finder finder;
    VeffDescription d = Rich();
    // The first four bytes are a pointer slot that the writer fills with the place of the three
    // pointee bytes; the other four are plain data at offsets 4 to 7.
    d.parameterBlocks = {{0, {0, 0, 0, 0, 2, 7, 0, 9}, {{0, {0xA1, 0xB2, 0xC3}}}}};
    Loaded l(VeffWriter(d).Build(1), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->IsConformable());
    std::uint32_t size = 0;
    const std::uint8_t* block = data->GetControlDataByIndex(0)->GetParameterBlock(&size);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(size, 8u);
    EXPECT_EQ(block[4], 2);
    EXPECT_EQ(block[5], 7);
    EXPECT_EQ(block[7], 9);
    // The slot holds an offset from the image's base, so it has to go through the image to become
    // an address. The 3 asks for the full length of the pointee.
    const std::uint8_t* pointee = data->GetBlock().image.At(D::ReadU32(block), 3);
    ASSERT_NE(pointee, nullptr);
    EXPECT_EQ(pointee[0], 0xA1);
    EXPECT_EQ(pointee[2], 0xC3);
    // The links stay the record's values.
    EXPECT_EQ(data->GetControlDataByIndex(0)->GetStaticLinkCount(), 2u);
    // Kept as a distance from the image base, because the address itself changes with the move.
    const std::ptrdiff_t at = block - data->GetBlock().image.Base();
    std::uint8_t* moved = l.Room();
    // Move is given just a distance, so the bytes have to lie at the new place beforehand. The
    // extra 32 bytes stay within the 64 that the block has to spare.
    std::memcpy(moved + 32, l.binary.data(), l.binary.size());
    l.handle->Move(std::int32_t(moved + 32 - l.binary.data()));
    EXPECT_EQ(data->GetControlDataByIndex(0)->GetParameterBlock(&size), data->GetBlock().image.Base() + at);
    // Takes the handle back by the same distance, so that it points at the original bytes again
    // before the resource is released.
    l.handle->Move(std::int32_t(l.binary.data() - (moved + 32)));

    // Matrix still declares 8 here, yet a control with no parameter block at all conforms.
    Loaded plain(VeffWriter(Rich()).Build(1), &finder);
    plain.resource->Build();
    ASSERT_TRUE(plain.resource->GetEffectData()->IsConformable());
    // Starts from a wrong value so that the check can tell a stored 0 from a size left untouched.
    // Callers may therefore read the size even when they get null.
    size = 5;
    EXPECT_EQ(plain.resource->GetEffectData()->GetControlDataByIndex(0)->GetParameterBlock(&size), nullptr);
    EXPECT_EQ(size, 0u);
    size = 5;
    EXPECT_EQ(Kax::ControlService::GetParameterBlock_Static(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
    const std::uint8_t notAWork[64] = {};
    EXPECT_EQ(Kax::ControlService::GetParameterBlock_Static(notAWork, &size), nullptr);
}

// An effect over the effect data's tables, as the updatable effect will be.
class DataEffect : public Kax::BaseUpdatableEffect {
public:
    // Borrows the data and takes no use of it, unlike UsingEffect below, so the data must outlive
    // what the test does with this effect.
    DataEffect(const D::Effect* data, Kax::Context* context) : BaseUpdatableEffect(context), data_(data) {}
    const D::UnitInstance* GetUnitInstance(std::uint32_t i) const override { return data_->GetUnitInstance(i); }
    std::uint32_t GetUnitInstanceCount() const override { return data_->GetUnitInstanceCount(); }
    const D::UnitData* GetUnitData(std::uint32_t i) const override { return data_->GetUnitData(i); }
    const D::Effect* GetEffectData() const override { return data_; }
    Kax::Unit::UnitNode* GetRootUnit() const override { return root; }
    // Filled in after construction, because creating the root node already needs the effect. It is
    // not owned: the test clears and frees the node.
    Kax::Unit::UnitNode* root = nullptr;

private:
    const D::Effect* data_;
};

// Event 1 as the Matrix module's controls receive it.
struct MoveEvents {
    int count = 0;
    std::intptr_t delta = 0;
};
// At namespace scope because the event handler captures nothing and has no other way to report. A
// test resets it before counting.
MoveEvents moveEvents;

TEST(EffectData, RecordsBecomeTheUnitsOfAnEffect) {
    ManagerScope scope;
    Finder finder;
    Loaded l(VeffWriter(Rich()).Build(), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->GetUnitDataCount(), 2u);
    ASSERT_EQ(data->GetUnitInstanceCount(), 2u);
    ASSERT_EQ(data->GetGraphSetCount(), 1u);
    // Instance 1 names unit 1 in its record, and the data has to return the very object that its
    // own unit table holds.
    EXPECT_EQ(data->GetUnitInstance(1)->GetUnitData(), data->GetUnitData(1));
    EXPECT_EQ(data->GetUnitInstance(1)->GetDrawOrder(), 0);
    const D::UnitData* root = data->GetUnitData(0);
    ASSERT_EQ(root->GetControlCount(), 1u);
    EXPECT_EQ(root->GetControl(0), data->GetControlDataByIndex(0));
    EXPECT_EQ(root->GetGraphSetCount(0), 1u);
    EXPECT_EQ(root->GetGraphSet(0, 0), data->GetGraphSet(0));
    EXPECT_EQ(data->GetGraphSet(0)->GraphKeyCount(0), 2);
    // The time of the root's last generation key. Rich() sets no length, and the duration is read
    // from the keys.
    EXPECT_EQ(data->GetDuration(), 5000);
    ASSERT_EQ(data->GetShaderParameterCount(), 1u);
    EXPECT_GE(data->GetShaderParameterSlots()[0], 0);
    // Its key in the unit-instance pool goes back with the data.
    const auto* pool = scope.context->GetExResourceManager()->GetUnitInstancePool();
    EXPECT_NE(data->GetPoolKey(), 0u);
    // Counted while the data is still filed in the pool, so that the release at the end of the
    // test must show as exactly one root fewer.
    const std::uint32_t roots = pool->GetRootCount();

    DataEffect effect(data, scope.context);
    // The null argument is the parent: this node is the root. Instance 0 is the root instance of
    // the data.
    Kax::Unit::UnitNode* unit = Kax::Unit::UnitNode::CreateUnitNode_Static(&effect, nullptr, data->GetUnitInstance(0), 0);
    ASSERT_NE(unit, nullptr) << Kax::Unit::UnitNode::GetUnitError();
    // Its link reached LeafLife's default work through the module index the data resolved.
    const Control::ControlNode* node = unit->FindControl(data->GetControlDataByIndex(0), false);
    ASSERT_NE(node, nullptr);
    // The static links start right after the work header, at the offset ManagerScope gave to
    // Matrix. Link 0 is the value 0x10010000 resolved to module 1, whose default work is the
    // buffer of the scope.
    void* const* links = reinterpret_cast<void* const*>(static_cast<const char*>(node->GetWork()) + D::kWorkHeaderSize);
    EXPECT_EQ(links[0], scope.defaultWork);
    // The graph of set 0 steps to its second key.
    unit->CalcGraphs(5000, true, 5000);
    ASSERT_NE(unit->GetGraphSet(0, 0), nullptr);
    EXPECT_EQ(unit->GetGraphSet(0, 0)->KeyCount(0), 2);

    // The debug listings of the unit and its control, 16 pixels apart.
    unit->SetTime(5000);
    std::vector<std::string> lines;
    X::DebugCursor cursor;
    cursor.startY = 40;
    cursor.Reset();
    // Receives the lines in place of a screen. It captures nothing and gets the vector through the
    // untyped first argument; the position is ignored, as the returned heights already cover it.
    const auto collect = [](void* out, float, float, const char* text) {
        static_cast<std::vector<std::string>*>(out)->push_back(text);
    };
    // Both calls return the y below their last line. Three lines of 16 pixels from 40 give 88, and
    // the control's three carry on from there to 136, so the cursor keeps its place between calls.
    EXPECT_EQ(X::DrawUnitNode(*unit, cursor, collect, &lines), 40 + 3 * 16.0f);
    EXPECT_EQ(X::DrawControlNode(*node, cursor, collect, &lines), 40 + 6 * 16.0f);
    ASSERT_EQ(lines.size(), 6u);
    char want[512];
    // The listing prints addresses, so the wanted text is made from the live pointers at run time.
    // They are padded to at least 8 hex digits, and longer addresses print in full.
    const auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p); };
    std::snprintf(want, sizeof want, "UnitNode(x%08" PRIxPTR "), size(%7d), root", at(unit),
                  int(data->GetUnitData(0)->GetBlockSize()));
    EXPECT_EQ(lines[0], want);
    std::snprintf(want, sizeof want, "Data::UnitData(x%08" PRIxPTR "), Data::UnitInstance(x%08" PRIxPTR "), memo(...)",
                  at(data->GetUnitData(0)), at(data->GetUnitInstance(0)));
    EXPECT_EQ(lines[1], want);
    std::snprintf(want, sizeof want, "process(All), flag(x%02x), layer(0), ZSort(0) stime(1.0)", unsigned(unit->GetFlags()));
    EXPECT_EQ(lines[2], want);
    // The size is the module's work size, the header plus the 16 bytes of links. The remaining
    // fields are compared with their padding, so widths matter as much as values.
    std::snprintf(want, sizeof want,
                  "ControlNode(x%08" PRIxPTR "), flag(x%04x), WorkBuffer(x%08" PRIxPTR "), StaticWork(x00000000), "
                  "size(%7d), total(    0,    0), draw(    0,    0), gpu(    0,    0)",
                  at(node), unsigned(node->GetFlags()), at(node->GetWork()), int(D::kWorkHeaderSize + 16));
    EXPECT_EQ(lines[3], want);
    std::snprintf(want, sizeof want, "module(x%08" PRIxPTR ", Matrix)", at(&scope.modules[0]));
    EXPECT_EQ(lines[5], want);

    // The nodes refer to records of the data, so they are cleared and freed before the resource
    // that owns the data is released.
    unit->Clear_(true);
    Kax::Unit::UnitNode::FreeUnitNode_Static(unit);
    l.resource.reset();
    EXPECT_EQ(pool->GetRootCount(), roots - 1);
}

TEST(EffectData, AMoveReachesTheUnitsOfEveryLiveEffectOfTheData) {
    ManagerScope scope;
    // The mask has one bit per event number. Without this bit the module has not asked for the
    // event, and the handler below would not be reached.
    scope.modules[0].eventMask = 1u << D::Effect::kEventDataMoved;
    // The record of this event is the distance of the move as a pointer-sized integer, which is
    // how the handler reads it.
    scope.modules[0].handlers.event = [](void*, const void* record) {
        ++moveEvents.count;
        moveEvents.delta = *static_cast<const std::intptr_t*>(record);
    };
    // The counters outlive a test, so they start from zero here even when the tests are repeated
    // in one process.
    moveEvents = {};
    Finder finder;
    Loaded l(VeffWriter(Rich()).Build(), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_TRUE(data->IsConformable());
    DataEffect live(data, scope.context);
    live.root = Kax::Unit::UnitNode::CreateUnitNode_Static(&live, nullptr, data->GetUnitInstance(0), 0);
    ASSERT_NE(live.root, nullptr);
    // The data looks for its living effects in the context's list, so an effect that is not
    // entered here would not be told of the move.
    scope.context->InsertIntoList(Kax::kListAll, &live);
    // An effect of other data in the same list is left alone.
    Loaded o(VeffWriter(Rich()).Build(), &finder);
    o.resource->Build();
    DataEffect stranger(o.resource->GetEffectData(), scope.context);
    stranger.root = Kax::Unit::UnitNode::CreateUnitNode_Static(&stranger, nullptr,
                                                               o.resource->GetEffectData()->GetUnitInstance(0), 0);
    ASSERT_NE(stranger.root, nullptr);
    scope.context->InsertIntoList(Kax::kListAll, &stranger);
    // The graph state holds a direct address inside the block, which is why a move has to reach it
    // at all. Both addresses are noted before the move for comparison.
    const std::uint8_t* times = live.root->GetGraphSet(0, 0)->GetState(0)->times;
    const std::uint8_t* strangerTimes = stranger.root->GetGraphSet(0, 0)->GetState(0)->times;

    std::uint8_t* moved = l.Room();
    std::memcpy(moved + 64, l.binary.data(), l.binary.size());
    // The distance between the two places of the binary, not the size of anything. Adding it to an
    // old address inside the block gives the new one.
    const std::int32_t delta = std::int32_t(moved + 64 - l.binary.data());
    l.handle->Move(delta);
    // One move, one event: the root has a single Matrix control. The stranger has one as well, so
    // a count of 2 would mean that an effect of other data was told.
    EXPECT_EQ(moveEvents.count, 1);
    EXPECT_EQ(moveEvents.delta, delta);
    EXPECT_EQ(live.root->GetGraphSet(0, 0)->GetState(0)->times, times + delta);
    // Reads the second key through the shifted address and finds its time again, so the new
    // address leads to the right bytes.
    EXPECT_EQ(live.root->GetGraphSet(0, 0)->KeyTime(0, 1), 5000);
    EXPECT_EQ(stranger.root->GetGraphSet(0, 0)->GetState(0)->times, strangerTimes);
    // The way back is a move like the first, with the sign turned, and is reported as the second
    // event.
    l.handle->Move(-delta);
    EXPECT_EQ(moveEvents.count, 2);

    // These effects live on the stack. Releasing data destroys the listed effects made from it, so
    // they have to leave the lists before the Loaded objects go; their nodes are freed here too.
    for (DataEffect* e : {&live, &stranger}) {
        scope.context->RemoveFromAllLists(e);
        e->root->Clear_(true);
        Kax::Unit::UnitNode::FreeUnitNode_Static(e->root);
    }
}

// An effect that holds a use of its data while it lives.
class UsingEffect : public Kax::BaseUpdatableEffect {
public:
    // Takes a use of the data and enters itself in the list, which is how the data finds it when
    // it is released. With givesBack false the use stays counted after the effect has gone.
    UsingEffect(D::Effect* data, Kax::Context* context, bool givesBack)
        : BaseUpdatableEffect(context), data_(data), givesBack_(givesBack) {
        data_->AddUse();
        context->InsertIntoList(Kax::kListAll, this);
    }
    ~UsingEffect() override {
        // Counted before the use is given back, for both kinds of effect. The total is shared by
        // the instances, so the test sets it to 0 first.
        ++destroyed;
        if (givesBack_) data_->RemoveUse();
    }
    const D::Effect* GetEffectData() const override { return data_; }
    static inline int destroyed = 0;

private:
    D::Effect* data_;
    bool givesBack_;
};

TEST(EffectData, ReleasingTheDataDestroysTheEffectsStillMadeFromIt) {
    ManagerScope scope;
    Finder finder;
    Loaded l(VeffWriter(Rich()).Build(), &finder), other(VeffWriter(Rich()).Build(), &finder);
    l.resource->Build();
    other.resource->Build();
    UsingEffect::destroyed = 0;
    // Made with new and not kept, because the release of the data is what deletes them. An effect
    // on the stack or in a smart pointer would be destroyed twice.
    new UsingEffect(l.resource->GetEffectData(), scope.context, true);
    new UsingEffect(l.resource->GetEffectData(), scope.context, true);
    UsingEffect* stranger = new UsingEffect(other.resource->GetEffectData(), scope.context, true);
    // The resource itself does not count as a use: the two are the two effects.
    EXPECT_EQ(l.resource->GetEffectData()->GetUseCount(), 2u);
    l.resource.reset();
    EXPECT_EQ(UsingEffect::destroyed, 2);
    // Made from the other data, so it is still alive and listed. The test deletes it before that
    // data goes, which gives its use back in time.
    EXPECT_TRUE(scope.context->IsInList(Kax::kListAll, stranger));
    delete stranger;
}

// The single effect is destroyed with the data but keeps its use, so the count is still 1 when it
// should have reached 0, and the program stops. Scope and resource are made inside the death
// statement, so the parent process has nothing left to tidy up.
TEST(EffectDataDeathTest, AUseThatOutlivesItsEffectsStops) {
    EXPECT_DEATH(
        {
            ManagerScope scope;
            Finder finder;
            Loaded l(VeffWriter(Rich()).Build(), &finder);
            l.resource->Build();
            new UsingEffect(l.resource->GetEffectData(), scope.context, false);
            l.resource.reset();
        },
        "released while in use");
}

TEST(EffectData, AnEndlesslyRepeatingInstanceMakesTheDataEndless) {
    ManagerScope scope;
    Finder finder;
    VeffDescription d = Rich();
    d.culling = 2;
    d.units[1].repeatLength = 100;
    d.units[1].repeatStart = 3000;
    // Stands for repeating without end; the 3 used further down is an ordinary count.
    d.units[1].repeatCount = 255;
    // The value 2 makes the instance repeat. Its unit must then have a repeat length, otherwise
    // the block is refused, as the damage table shows.
    d.instances[1].flags = 2;
    Loaded l(VeffWriter(d).Build(), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->IsConformable());
    EXPECT_TRUE(data->IsEndless());
    // Endlessness does not come from the length here: it stays 60000, while the instance alone
    // makes the data endless.
    EXPECT_EQ(data->GetLength(), 60000);
    // The last key at 5000 plus the repeat start of 3000. With the finite count below the result
    // is 5000 again.
    EXPECT_EQ(data->GetDuration(), 8000);
    EXPECT_EQ(data->GetCullingMode(), 2);
    // A repeat count short of endless leaves the data finite (and so without culling).
    d.units[1].repeatCount = 3;
    // The first resource has its own bytes, built before the change, so altering the description
    // does not touch it.
    Loaded f(VeffWriter(d).Build(), &finder);
    f.resource->Build();
    EXPECT_FALSE(f.resource->GetEffectData()->IsEndless());
    EXPECT_EQ(f.resource->GetEffectData()->GetDuration(), 5000);
    EXPECT_EQ(f.resource->GetEffectData()->GetCullingMode(), 0);
}

using vfxtest::ScreenLayers;

TEST(EffectData, AScreenSpaceLayerGivesTheTwoDimensionalCameraAndNoCulling) {
    ManagerScope scope;
    ScreenLayers framework;
    // Must come before the builds: the layers of the instances are looked up while the data is
    // built.
    scope.context->GetDrawLayerManager()->Initialize(&framework);
    Finder finder;
    VeffDescription d = Rich();
    d.length = 0x7FFFFFFF;
    d.culling = 3;
    // The control case: the same description with no screen layer keeps its culling mode 3, so a 0
    // in the loop comes from the layer.
    Loaded world(VeffWriter(d).Build(), &finder);
    world.resource->Build();
    ASSERT_TRUE(world.resource->GetEffectData()->IsConformable());
    EXPECT_EQ(world.resource->GetEffectData()->GetCullingMode(), 3);
    EXPECT_FALSE(world.resource->GetEffectData()->Has2DCamera());
    for (std::uint8_t layer : {std::uint8_t(2), std::uint8_t(0xFF)}) {  // "HUD", and -1: the "EFF" alias
        d.instances[1].layer = layer;
        Loaded l(VeffWriter(d).Build(), &finder);
        l.resource->Build();
        const D::Effect* data = l.resource->GetEffectData();
        ASSERT_TRUE(data->IsConformable()) << int(layer);
        // Layer 2 is in screen space, so it switches to the 2D camera and drops the culling. The
        // byte 0xFF is read as the signed -1 and leads to a layer that leaves both as they were.
        EXPECT_EQ(data->Has2DCamera(), layer == 2);
        EXPECT_EQ(data->GetCullingMode(), layer == 2 ? 0 : 3);
    }
    // A layer the context does not have is refused, as a damaged block is.
    d.instances[1].layer = 9;
    vfxtest::LogCapture log;
    Loaded far(VeffWriter(d).Build(), &finder);
    const std::vector<std::uint8_t> before = far.Bytes();
    far.resource->Build();
    EXPECT_TRUE(log.Contains("unit instance 1 on draw layer 9 the context does not have"));
    EXPECT_FALSE(far.resource->GetEffectData()->IsConformable());
    EXPECT_EQ(far.Bytes(), before);
}

TEST(EffectData, FiniteEffectsAndScreenModeHaveNoCulling) {
    ManagerScope scope;
    Finder finder;
    for (std::uint8_t culling : {1, 2, 3, 8}) {
        VeffDescription d;
        // The length is left as the description has it, which is finite, and that alone brings the
        // mode down to 0.
        d.culling = culling;
        Loaded l(VeffWriter(d).Build(), &finder);
        l.resource->Build();
        ASSERT_NE(l.resource->GetEffectData(), nullptr);
        EXPECT_EQ(l.resource->GetEffectData()->GetCullingMode(), 0) << int(culling);
        // Now endless, so the length can no longer be the cause: the screen mode set next has to
        // clear the culling by itself.
        d.length = 0x7FFFFFFF;
        d.screen = 1;
        Loaded s(VeffWriter(d).Build(), &finder);
        s.resource->Build();
        EXPECT_EQ(s.resource->GetEffectData()->GetCullingMode(), 0) << "screen mode 1";
    }
}

TEST(EffectData, EqualMinimumAndMaximumGiveTheUnitBox) {
    ManagerScope scope;
    Finder finder;
    VeffDescription d;
    // Makes the box a single point at (5, 5, 5). Such an empty box is replaced by one from -1 to 1
    // around the origin, not around the point.
    for (int a = 0; a < 3; ++a) d.min[a] = d.max[a] = 5;
    Loaded l(VeffWriter(d).Build(), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    EXPECT_EQ(data->GetBoundsMin().x, -1.0f);
    EXPECT_EQ(data->GetBoundsMax().z, 1.0f);
    EXPECT_EQ(data->GetBoundsMax().w, 1.0f);
}

TEST(EffectData, OtherVersionsLogAndBuildUnconformableData) {
    ManagerScope scope;
    Finder finder;
    for (std::uint16_t version : {27, 30, 26}) {
        // A fresh capture for each version, so a message from an earlier round cannot satisfy a
        // later check.
        vfxtest::LogCapture log;
        VeffDescription d;
        d.version = version;
        Loaded l(VeffWriter(d).Build(), &finder);
        l.resource->Build();
        // The message reports version 26 as 27; the other two appear as written.
        const int shown = version == 26 ? 27 : version;
        EXPECT_TRUE(log.Contains("[Data::Effect] veff version error !!! yours(" + std::to_string(shown) + ") now(28)"));
        EXPECT_TRUE(log.Contains("    | veff binary error. rid(effect)"));
        const D::Effect* data = l.resource->GetEffectData();
        ASSERT_NE(data, nullptr);
        EXPECT_FALSE(data->IsConformable());
        // This and the length below belong to the replacement data, not to the refused block.
        // Callers get a usable object and have to ask IsConformable to tell the difference.
        EXPECT_TRUE(data->HasBoundsDisplay());
        EXPECT_EQ(data->GetLength(), D::kUnconformableLength);
    }
}

TEST(EffectData, MissingReferencesLogAndFoundOnesBind) {
    ManagerScope scope;
    Finder finder;
    VeffDescription texture;
    texture.rid = "tex-a";
    Loaded other(VeffWriter(texture).Build(), &finder);
    // Has to be entered before the resource below is built, since that is when the names are
    // looked up.
    finder.table["tex-a"] = other.resource.get();
    VeffDescription d;
    d.textures = {"tex-a", "tex-gone"};
    vfxtest::LogCapture log;
    Loaded l(VeffWriter(d).Build(), &finder);
    // The references are known before Build, from the block alone, and the count includes the one
    // that cannot be found.
    EXPECT_FALSE(l.resource->HasNoReferences());
    EXPECT_EQ(l.resource->GetReferenceCount(), 2);
    l.resource->Build();
    // A missing resource is logged and the build goes on. The bracket repeats the type's
    // characters as hex codes: v is 76, t is 74, e is 65, x is 78.
    EXPECT_TRUE(log.Contains("[Data::Effect]  missing resource. rid(tex-gone), rtype(vtex[76,74,65,78])"));
    // The id is compared as a 16-byte field; the initialiser fills the 11 bytes after the name
    // with zeros.
    const std::uint8_t id[16] = {'t', 'e', 'x', '-', 'a'};
    EXPECT_EQ(l.resource->GetEffectData()->FindTexture(id), other.resource.get());
}

TEST(EffectData, AfterTheBlockMovesTheDataFollows) {
    ManagerScope scope;
    Finder finder;
    VeffDescription d = Rich();
    Loaded l(VeffWriter(d).Build(), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_TRUE(data->IsConformable());
    const std::uint8_t* base = data->GetBlock().image.Base();
    // The places are noted as distances from the image base. After the move the same distances
    // from the new base must give the new pointers, so a record that was not shifted shows at
    // once.
    const std::ptrdiff_t unitAt = data->GetUnitData(0)->Record().record - base;
    const std::ptrdiff_t keysAt = data->GetUnitData(0)->Record().keys - base;
    const std::ptrdiff_t instanceAt = data->GetUnitInstance(1)->Record().record - base;
    const std::ptrdiff_t controlAt = data->GetControlDataByIndex(0)->Record().values - base;
    const std::ptrdiff_t timesAt = data->GetGraphSet(0)->GraphTimes(0) - base;
    std::uint8_t* moved = l.Room();
    std::memcpy(moved + 64, l.binary.data(), l.binary.size());
    l.handle->Move(std::int32_t(moved + 64 - l.binary.data()));
    // The image does not start with the binary but kImageOffset bytes into it, and that gap is the
    // same at the new place.
    EXPECT_EQ(l.resource->GetVeffBlock().image.Base(), moved + 64 + VeffWriter::kImageOffset);
    EXPECT_EQ(l.resource->GetEffectData()->GetBlock().image.Base(), moved + 64 + VeffWriter::kImageOffset);
    EXPECT_EQ(l.resource->GetEffectData()->FindNameId("spark"), 7);
    EXPECT_TRUE(l.resource->GetFlags() & X::ExBaseResource::kFlagMoved);
    // data is still the pointer taken before the move: the object stays where it is, and just its
    // pointers into the block are changed.
    const std::uint8_t* now = data->GetBlock().image.Base();
    EXPECT_EQ(data->GetUnitData(0)->Record().record, now + unitAt);
    EXPECT_EQ(data->GetUnitData(0)->Record().keys, now + keysAt);
    // Reads through the new address: the second generation key still has its time.
    EXPECT_EQ(data->GetUnitData(0)->Record().Key(1).time, 5000);
    EXPECT_EQ(data->GetUnitInstance(1)->Record().record, now + instanceAt);
    EXPECT_EQ(data->GetControlDataByIndex(0)->Record().values, now + controlAt);
    EXPECT_EQ(data->GetGraphSet(0)->GraphTimes(0), now + timesAt);
    l.handle->Move(std::int32_t(l.binary.data() - (moved + 64)));
}

// A resource that refers to another and counts its refreshes; it may leave on one.
class Referrer : public X::ExBaseResource {
public:
    Referrer() : ExBaseResource(M::kCategoryIntermediateResource) {}
    // Takes the object out of the lists of the resources it refers to, so that none of them keeps
    // a pointer to a destroyed referrer.
    ~Referrer() override { UnlinkReferrers(); }
    void OnReferenceReplaced(IV::IResource* replaced) override {
        ++refreshed;
        // Removes itself while the resource is still going through its referrers, the hardest
        // moment for that loop.
        if (leaveOnRefresh) X::ExBaseResource::FromResource(replaced)->RemoveReferrer(this);
    }
    int refreshed = 0;
    bool leaveOnRefresh = false;
};

TEST(EffectResource, AReplacementRebuildsTheDataAndRefreshesEveryReferrerInBatches) {
    ManagerScope scope;
    X::ExResourceManager big(nullptr, 1000000);  // room for more than one batch of referrers
    // Comes before the referrers and the resource are made, so that their entries come from the
    // larger manager.
    X::ExResourceManager::SetDefault(&big);
    Finder finder;
    // One more than a batch, so the second batch holds a single referrer. That is the edge where a
    // count that shrinks during the refresh does most harm.
    std::vector<std::unique_ptr<Referrer>> referrers(X::ExBaseResource::kRefreshBatch + 1);
    Loaded l(VeffWriter(Rich()).Build(), &finder);
    l.resource->Build();
    ASSERT_TRUE(l.resource->GetEffectData()->IsConformable());
    for (auto& r : referrers) {
        r = std::make_unique<Referrer>();
        l.resource->AddReferrer(r.get());
    }
    // One in the first batch and the last, alone in the second, leave while refreshed.
    referrers[1]->leaveOnRefresh = referrers.back()->leaveOnRefresh = true;
    VeffDescription d = Rich();
    d.length = 1234;
    d.textures = {"tex-new"};
    const std::vector<std::uint8_t> replacement = VeffWriter(d).Build();
    vfxtest::LogCapture log;
    // Gets a bare pointer and no size. The vector stays alive until the end of the test, so the
    // bytes remain valid whether or not they are copied.
    l.resource->ReplaceData(replacement.data());
    EXPECT_TRUE(log.Contains("[ExEffectResource(rid(effect))] replace."));
    const D::Effect* data = l.resource->GetEffectData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsConformable());
    EXPECT_EQ(data->GetLength(), 1234);
    // The new block names one texture that the finder does not know. The data conforms all the
    // same, as a missing texture is no reason to refuse a block.
    EXPECT_FALSE(l.resource->HasNoReferences());
    EXPECT_EQ(l.resource->GetReferenceCount(), 1);
    // Exactly once: a removal during the refresh must neither skip the next referrer nor bring one
    // round a second time.
    for (const auto& r : referrers) ASSERT_EQ(r->refreshed, 1);
    EXPECT_EQ(l.resource->ReferrerCount(), std::uint32_t(referrers.size() - 2));
    // Looks at one position in 1024 as a sample, which keeps the check short.
    for (std::uint32_t n = 0; n < l.resource->ReferrerCount(); n += 1024) {
        EXPECT_NE(l.resource->ReferrerAt(n), referrers[1].get());
        EXPECT_NE(l.resource->ReferrerAt(n), referrers.back().get());
    }
    // The gap left by referrer 1 was closed by moving the later ones up. The order is kept; the
    // last entry is not swapped into the hole.
    EXPECT_EQ(l.resource->ReferrerAt(1), referrers[2].get());
    // The larger manager dies before the scope, so what uses it goes first and the default is then
    // set back to the scope's own manager.
    l.resource.reset();
    referrers.clear();
    X::ExResourceManager::SetDefault(&scope.manager);
}

TEST(EffectResource, WithoutAFinderTheDefaultContextsReferenceFindsTheReferences) {
    ManagerScope scope;
    Finder finder;
    VeffDescription texture;
    texture.rid = "tex-a";
    Loaded other(VeffWriter(texture).Build(), &finder);
    finder.table["tex-a"] = other.resource.get();
    // The resource below gets no finder of its own, so this reference is where its names are
    // looked up.
    scope.context->SetResourceReference(&finder);
    VeffDescription d;
    d.textures = {"tex-a"};
    Loaded l(VeffWriter(d).Build(), nullptr);
    l.resource->Build();
    const std::uint8_t id[16] = {'t', 'e', 'x', '-', 'a'};
    EXPECT_EQ(l.resource->GetEffectData()->FindTexture(id), other.resource.get());
    // The finder is destroyed before the scope, so the resource goes first and the context is then
    // made to forget the finder.
    l.resource.reset();
    scope.context->SetResourceReference(nullptr);
}

// Constructing the resource is enough to stop the program; Build is never reached. The scope has a
// default context, but nobody has given it a resource reference.
TEST(EffectResourceDeathTest, WithoutAFinderOrADefaultReferenceTheProgramStops) {
    EXPECT_DEATH(
        {
            ManagerScope scope;
            Loaded l(VeffWriter(VeffDescription{}).Build(), nullptr);
        },
        "ResourceReference がおかしい");
}

TEST(EffectResource, TheLeafComesFromTheHeadersTablesAndTakesTheRootInstance) {
    ManagerScope scope;
    Finder finder;
    VeffDescription d = Rich();
    d.hasLeaf = true;
    d.leaf.controlNames = {"LeafLife", "Matrix"};
    // The ids are deliberately out of order, with negative ones mixed in. The second number is an
    // index into the leaf's own names, so the control with id 4 belongs to Matrix.
    d.leaf.controls = {{4, 1, {}}, {-3, 0, {}}, {-1, 1, {}}, {-2, 0, {}}};
    d.leaf.actorNames = {"Hero"};
    d.leaf.actorIndices = {0};
    Loaded l(VeffWriter(d).Build(1), &finder);
    l.resource->Build();
    const D::Effect* data = l.resource->GetEffectData();
    const D::Leaf* leaf = l.resource->GetLeaf();
    ASSERT_NE(leaf, nullptr);
    ASSERT_TRUE(data->IsConformable());
    ASSERT_EQ(leaf->GetControlCount(), 4);
    EXPECT_EQ(leaf->GetControlModule(0), &scope.modules[0]);
    EXPECT_EQ(leaf->GetControlId(1), -3);
    EXPECT_EQ(leaf->GetEffectData(), data);
    EXPECT_EQ(leaf->GetUnitInstance(), data->GetUnitInstance(0));
    // Filed in the pool under the leaf's control list.
    const auto* pool = scope.context->GetExResourceManager()->GetUnitInstancePool();
    // The root instance is filed under the data's pool key, and a result of 0 would mean that it
    // was not found.
    EXPECT_NE(pool->FindInstanceByData(data->GetPoolKey(), data->GetUnitInstance(0)), 0u);
    EXPECT_EQ(l.resource->GetMemorySize(), data->GetMemorySize() + leaf->GetMemorySize());
    const Control::LeafControlTable* table = leaf->MergeLeafControls();
    ASSERT_EQ(table->count, 4u);
    // The merged table is ordered by control id: -3, -2, -1, 4. The leaf itself keeps the order of
    // the block, where -3 is second.
    EXPECT_EQ(table->Entries()[0].controlId, -3);
    EXPECT_EQ(table->Entries()[3].controlId, 4);

    // The leaf's names in the block follow its moves.
    const char* hero = leaf->GetActorIdName(0);
    ASSERT_NE(hero, nullptr);
    // Compares just the first four characters and so does not depend on what follows the name in
    // its field.
    EXPECT_EQ(std::string(hero, 4), "Hero");
    std::uint8_t* moved = l.Room();
    std::memcpy(moved + 64, l.binary.data(), l.binary.size());
    const std::int32_t delta = std::int32_t(moved + 64 - l.binary.data());
    l.handle->Move(delta);
    EXPECT_EQ(leaf->GetActorIdName(0), hero + delta);
    l.handle->Move(-delta);
}

TEST(EffectResource, ALeafThatCannotBeBuiltLeavesStatusFour) {
    ManagerScope scope;
    Finder finder;
    VeffDescription d = Rich();
    d.hasLeaf = true;
    // No module of the context has this name, so the leaf cannot be built although the effect's
    // own records are sound.
    d.leaf.controlNames = {"Gone"};
    d.leaf.controls = {{4, 0, {}}};
    vfxtest::LogCapture log;
    Loaded l(VeffWriter(d).Build(), &finder);
    l.resource->Build();
    // The log and the status speak of memory for this case too, so they do not by themselves prove
    // a failed allocation. The built flag stays clear.
    EXPECT_TRUE(log.Contains("[ExEffectResource] malloc error."));
    EXPECT_EQ(l.resource->GetLeaf(), nullptr);
    EXPECT_EQ(l.resource->GetStatus(), X::ExEffectResource::kStatusNoLeafMemory);
    EXPECT_FALSE(l.resource->GetFlags() & X::ExBaseResource::kFlagBuilt);
}

// One row of the table. describe changes the description before it is written, damage patches the
// finished bytes, and check is the log text that shows the block was refused for the intended
// reason.
struct VeffDefect {
    const char* name;
    std::function<void(VeffDescription&)> describe;
    // May be null when the description alone causes the defect. The writer is passed along because
    // it knows where the tables ended up.
    std::function<void(std::vector<std::uint8_t>&, const VeffWriter&)> damage;
    const char* check;
};

// Positions count from the start of the image, as the block's own offsets do; kImageOffset is
// added here. The bytes go in low first: 0x20FFF000 is stored as 00 F0 FF 20.
void Put32(std::vector<std::uint8_t>& b, std::uint32_t imageAt, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[VeffWriter::kImageOffset + imageAt + std::uint32_t(i)] = std::uint8_t(v >> (8 * i));
}
// The same for two bytes: 40000 is 0x9C40 and is stored as 40 9C.
void Put16(std::vector<std::uint8_t>& b, std::uint32_t imageAt, std::uint16_t v) {
    b[VeffWriter::kImageOffset + imageAt] = std::uint8_t(v), b[VeffWriter::kImageOffset + imageAt + 1] = std::uint8_t(v >> 8);
}
void None(VeffDescription&) {}

// TableAt takes the header field that points to a table and gives the table's place in the image.
// The rows then add record sizes and field offsets: module references are 36 bytes long and unit
// instances 32, so + 36 or + 32 reaches the second record.
const VeffDefect kVeffDefects[] = {
    {"unit count past the block", None, [](auto& b, const VeffWriter& w) { Put32(b, w.Header() + 0x44, 100000); },
     "unit records past the block"},
    {"negative instance count", None, [](auto& b, const VeffWriter& w) { Put32(b, w.Header() + 0x4C, 0xFFFFFFFFu); },
     "unit-instance records count"},
    {"no root instance",
     [](VeffDescription& d) {
         // A single empty unit has no generation keys that could name an instance, so setting the
         // count to 0 leaves the absent root as the complaint.
         d.units = {{}};
         d.instances = {{}};
     },
     [](auto& b, const VeffWriter& w) { Put32(b, w.Header() + 0x4C, 0); },
     "no root unit instance"},
    {"module name index past the name table", None,
     [](auto& b, const VeffWriter& w) { Put16(b, w.TableAt(0x30) + 0x1C, 40000); }, "names module 40000"},
    {"dependency naming a module past the table", None,
     [](auto& b, const VeffWriter& w) {
         // Reads the low 16 bits of the list's offset from the second module reference, Matrix's.
         // That is enough because these test images are small.
         const std::uint32_t list = b[VeffWriter::kImageOffset + w.TableAt(0x30) + 36 + 0x18] |
                                    b[VeffWriter::kImageOffset + w.TableAt(0x30) + 36 + 0x19] << 8;
         // The second entry of the list, which was the 0xFFFF for none. Unlike that value, 999
         // counts as a real index and lies past the two modules.
         Put16(b, list + 2, 999);
     },
     "dependency names module 999"},
    {"control value naming a module past the table", None,
     [](auto& b, const VeffWriter& w) {
         const std::uint32_t values = b[VeffWriter::kImageOffset + w.TableAt(0x38)] |
                                      b[VeffWriter::kImageOffset + w.TableAt(0x38) + 1] << 8;
         // Replaces the first link by one of kind 2 whose name index lies far past the two names.
         Put32(b, values, 0x20FFF000u);
     },
     "control value names module"},
    {"control value list past the block", None, [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x38) + 4, 1u << 28); },
     "values past the block"},
    {"parameter block past the block",
     [](VeffDescription& d) { d.parameterBlocks = {{0, {1, 2, 3, 4}, {}}}; },
     [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x38) + 0x0C, 1u << 28); }, "control 0 parameter block past the block"},
    {"parameter block of another size than its module declares",
     [](VeffDescription& d) { d.parameterBlocks = {{0, {1, 2, 3}, {}}}; }, nullptr,
     "[compliance] control version error !!! name(Matrix)"},
    {"control naming a module reference out of range", None,
     [](auto& b, const VeffWriter& w) { Put16(b, w.TableAt(0x38) + 0x14, 5); }, "module reference 5"},
    {"unit control index out of range", None,
     [](auto& b, const VeffWriter& w) {
         const std::uint32_t list = b[VeffWriter::kImageOffset + w.TableAt(0x40)] | b[VeffWriter::kImageOffset + w.TableAt(0x40) + 1] << 8;
         // The unit lists one control and the effect has just one, so 9 is out of range.
         Put16(b, list, 9);
     },
     "control list index 9"},
    {"too many generation keys", None, [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x40) + 0x14, 32767); },
     "32767 generation keys"},
    {"generation key naming a unit instance out of range", None,
     [](auto& b, const VeffWriter& w) {
         const std::uint32_t keys = b[VeffWriter::kImageOffset + w.TableAt(0x40) + 0x10] | b[VeffWriter::kImageOffset + w.TableAt(0x40) + 0x11] << 8;
         // Skips the 4-byte time of the first key. There are two instances, 0 and 1, so 2 is the
         // first index out of range.
         Put16(b, keys + 4, 2);
     },
     "generation key unit instance 2"},
    {"graph references past the block", None, [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x40) + 0x1C, 1u << 20); },
     "graph references past the block"},
    {"negative repeat length", None, [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x40) + 0x30, 0xFFFFFFFFu); },
     "repeat length"},
    {"unit instance naming a unit out of range", None, [](auto& b, const VeffWriter& w) { Put16(b, w.TableAt(0x48) + 32, 7); },
     "unit instance 1 unit 7"},
    {"unknown ordering type", None, [](auto& b, const VeffWriter& w) { b[VeffWriter::kImageOffset + w.TableAt(0x48) + 9] = 4; },
     "unknown ot type.(type=4)"},
    {"unknown random life type", None, [](auto& b, const VeffWriter& w) { b[VeffWriter::kImageOffset + w.TableAt(0x48) + 0x10] = 3; },
     "unknown random life type.(type=3)"},
    {"culling type 4", [](VeffDescription& d) { d.culling = 4; }, nullptr, "culling type 4"},
    {"8189 shader parameters", None, [](auto& b, const VeffWriter& w) { Put16(b, w.Header() + 0x100, 8189); },
     "8189 shader parameters"},
    // A pointer past the image is refused by the relocation already; a null name is the veff's.
    {"shader parameter without a name", None, [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x104), 0); },
     "shader-parameter name 0"},
    {"control module the context does not have", [](VeffDescription& d) { d.moduleNames[1] = "Gone"; }, nullptr,
     "[Data::Effect] control module not found. Gone"},
    {"dependency the context does not have",
     [](VeffDescription& d) {
         d.moduleNames.push_back("Gone");
         // Name 2 is inside the name table but no module of the context bears it, so the range
         // check passes and the lookup by name is what fails.
         d.modules[1].dependencies = {2};
     },
     nullptr, "[vfx] ControlModule が見つからない (Gone)"},
    {"control value naming a module the context does not have",
     [](VeffDescription& d) {
         d.moduleNames.push_back("Gone");
         // Kind 2 with name index 2, the name just added: valid in the block, unknown to the
         // context.
         d.controls[0].values[0] = 0x20020000u;
     },
     nullptr, "[vfx] ControlModule が見つからない (Gone)"},
    {"graph reference to a set out of range", None,
     [](auto& b, const VeffWriter& w) {
         const std::uint32_t refs = b[VeffWriter::kImageOffset + w.TableAt(0x40) + 0x18] |
                                    b[VeffWriter::kImageOffset + w.TableAt(0x40) + 0x19] << 8;
         // The effect has one graph set, so the index 5 leads nowhere.
         Put16(b, refs, 5);
     },
     "unit 0 graph reference to set 5"},
    {"graph set table past the block", None, [](auto& b, const VeffWriter& w) { Put32(b, w.Header() + 0xE8, 1u << 24); },
     "graph sets past the block"},
    {"graph reference to an empty set", [](VeffDescription& d) { d.graphSets = {{0x01, {}}}; }, nullptr,
     "[Data::UnitData] unknown random graph module."},
    {"graph set of an unfilled type", [](VeffDescription& d) { d.graphSets[0].code = 0x0F; }, nullptr,
     "[GraphSet] unknown graph type 15"},
    {"repeating instance whose unit has no repeat length", [](VeffDescription& d) { d.instances[1].flags = 2; },
     nullptr, "repeating unit without a repeat length"},
    {"unknown typed shader parameter", None,
     [](auto& b, const VeffWriter& w) { b[VeffWriter::kImageOffset + w.TableAt(0x104) + 7] = 1; },
     "unknown type. (Color)"},
    {"root instance of another unit", None, [](auto& b, const VeffWriter& w) { Put16(b, w.TableAt(0x48), 1); },
     "root unit instance of unit 1"},
    {"reference of a type without a map", [](VeffDescription& d) { d.textures = {"t"}; },
     [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0x28) + 0x10, 0x6C656166u); },  // 'leaf'
     "non map. texture reference 0 type x6c656166"},
    {"sort class 2 with layer 0xCC", None,
     [](auto& b, const VeffWriter& w) { b[VeffWriter::kImageOffset + w.TableAt(0x48) + 32 + 8] = 0xCC; },
     "unit instance 1 sort class 2 with layer 0xCC"},
    {"sort class 3 with order 0xCCCC", None,
     [](auto& b, const VeffWriter& w) {
         // The class byte of instance 1 changes from 2 to 3, because the value 0xCCCC is looked at
         // in the order field for class 3, while class 2 is checked by its layer.
         b[VeffWriter::kImageOffset + w.TableAt(0x48) + 32 + 9] = 3;
         Put16(b, w.TableAt(0x48) + 32 + 0x0C, 0xCCCC);
     },
     "unit instance 1 sort class 3 with order 0xCCCC"},
    {"name table entry without a name", None, [](auto& b, const VeffWriter& w) { Put32(b, w.TableAt(0xDC), 0); },
     "name 0 not inside"},
};

// Gives the rows of the table to one test body, so that every defect is held to the same outcome.
class DamagedVeff : public ::testing::TestWithParam<VeffDefect> {};

TEST_P(DamagedVeff, IsRefusedLeftAsItCameAndReplacedByUnconformableData) {
    ManagerScope scope;
    Finder finder;
    const VeffDefect& defect = GetParam();
    VeffDescription d = Rich();
    defect.describe(d);
    // Kept as a variable because damage asks it for table positions, which depend on this
    // description.
    VeffWriter w(d);
    std::vector<std::uint8_t> binary = w.Build();
    if (defect.damage) defect.damage(binary, w);
    // Taken after the damage: the block must stay exactly as it came, defect included, with no
    // partial repair or half-finished relocation.
    const auto before = binary;
    vfxtest::LogCapture log;
    Loaded l(binary, &finder);
    l.resource->Build();
    EXPECT_TRUE(log.Contains(defect.check)) << defect.check;
    EXPECT_TRUE(log.Contains("    | veff binary error. rid(effect)"));
    EXPECT_EQ(l.Bytes(), before);
    ASSERT_NE(l.resource->GetEffectData(), nullptr);
    EXPECT_FALSE(l.resource->GetEffectData()->IsConformable());
    const D::VeffBlock block = l.resource->GetVeffBlock();
    // Called directly, creation gives null for such a block. The unconformable data seen above is
    // therefore supplied by the resource, not by Create_Static.
    EXPECT_EQ(D::Effect::Create_Static(nullptr, 0, nullptr, block), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Defects, DamagedVeff, ::testing::ValuesIn(kVeffDefects),
                         [](const ::testing::TestParamInfo<VeffDefect>& info) {
                             std::string name;
                             // Test names may hold letters, digits and underscores, so other
                             // characters are replaced: "culling type 4" becomes "culling_type_4".
                             // Two rows must not end up with the same name.
                             for (const char* c = info.param.name; *c; ++c) name += std::isalnum(*c) ? *c : '_';
                             return name;
                         });

// Codes map to levels that do not follow their order: 5 has level 1 again, below 2.
TEST(EffectResource, StatusCodesFormatWithTheirLevels) {
    ManagerScope scope;
    Finder finder;
    Loaded l(VeffWriter(VeffDescription{}).Build(), &finder);
    EXPECT_EQ(l.resource->GetStatusLevel(1), 1u);
    EXPECT_EQ(l.resource->GetStatusLevel(2), 2u);
    EXPECT_EQ(l.resource->GetStatusLevel(5), 1u);
    char text[512];
    l.resource->FormatStatus(3, text, sizeof text);
    EXPECT_STREQ(text, "[ExEffectResource(effect)] not supplied with memory. not create Data::Effect. (Data::Effect 生成時のメモリ不足)    \n");
    // Code 0 is worded by the base class, which shows in the prefix and in the missing space after
    // the bracket. The comparison is exact, so the four trailing spaces and the line end belong to
    // the format.
    l.resource->FormatStatus(0, text, sizeof text);
    EXPECT_STREQ(text, "[ExBaseResource(effect)]normal end. (正常終了)    \n");
}

}  // namespace
