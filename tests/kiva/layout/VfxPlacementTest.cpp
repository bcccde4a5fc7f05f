// Effect placements over the layout effect bridge and a recording effects engine: the record's
// names and codes, the effect started on the bound node, unbinding, and the two failure lines.
#include <cstring>

#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceNode.h>
#include <Kiva/Engine/Lay/Calyra/External/LayExternalObjectManager.h>
#include <Kiva/Engine/Lay/Calyra/Layout/LayoutResourceBindInfo.h>
#include <Kiva/Engine/Lay/Calyra/Layout/VfxBaseObject.h>
#include <Kiva/Engine/Lay/Default/External/Vfx/LayEffectManager.h>

#include "BindInfoDoubles.h"
#include "BoxPlacementSupport.h"
#include "EffectDoubles.h"

namespace {

using namespace boxtest;
using efxtest::RecordingEffect;
using efxtest::RecordingEngine;
namespace Kax = Varn::Kiva::Engine::KivaVfx::Kax;
namespace CE = Varn::Kiva::Engine::Lay::Calyra::External;
namespace DV = Varn::Kiva::Engine::Lay::Default::External::Vfx;
using Res = Varn::Kiva::Engine::Dw::SceneGraph::Resource::ResourceNode;
using Varn::Kiva::Engine::Dw::SceneGraph::Resource::MakeTypeCode;

using BindInfo = laytest::NodeListBindInfo;

// Fixture for a placement that owns no drawing of its own: tests write a record, place instances
// on it and bind a node, then read what the recording engine was told. Whether an effect starts
// depends on the order of placing, showing and binding, so each test keeps that order
// deliberately.
class VfxPlacementTest : public BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        Kax::SetInnerEffectCreator(&engine);
        for (Res*& n : nodes) {
            // One reference per node belongs to the fixture; TearDown gives it back and expects it
            // to be the last.
            n = new (Lay::LayTag("Kiva.Lay.Test")) Res();
            n->AddRef();
        }
    }
    // The order matters: instances go before the base fixture, and the nodes are released only
    // after both, so a count above 0 means a placement kept a reference. The creator is cleared
    // before the engine member dies with the fixture.
    void TearDown() override {
        for (auto* i : instances) delete i;  // their manipulators go first
        instances.clear();
        BoxFixture::TearDown();
        for (Res* n : nodes) EXPECT_EQ(n->Release(), 0);
        Kax::SetInnerEffectCreator(nullptr);
        // Released effects stay in the engine's list, so calls that reached one after its release
        // can still be counted here.
        for (auto& e : engine.effects) EXPECT_EQ(e->callsAfterRelease, 0);
    }
    // Builds a 48-byte record: the pointer at byte 32 leads to the effect name, the one at 36 to
    // the leaf name, and byte 40 holds a data word. The base object is then made with type 15.
    // Nothing is bound yet.
    L::IVfxBaseObject* Effect() {
        const std::uint32_t r = writer.Record({L::kClassVfx, "BaseObjects/BaseObject"}, "VFX01", 48);
        const std::uint32_t effectName = writer.Alloc(16), leafName = writer.Alloc(16);
        writer.U8(effectName, 'e');
        writer.U8(leafName, 'l');
        writer.Pointer(r, 48, 32, effectName);
        writer.Pointer(r, 48, 36, leafName);
        writer.U32(r + 40, 0xC0FFEE);
        return static_cast<L::IVfxBaseObject*>(Base(15, r));
    }
    // The cast is unchecked, so the instance must come from a type 15 base object, as those made
    // by Effect() do.
    static L::IVfxInstanceObjectProperty* PropertyOf(L::ILayoutInstanceObject* instance) {
        return static_cast<L::IVfxInstanceObjectProperty*>(instance->GetProperty());
    }
    // The assertion ends only this helper when binding fails; the calling test runs on with the
    // failure recorded.
    void BindEffect(L::IVfxBaseObject* base, Res* node) {
        BindInfo info;
        info.nodes = {node};
        ASSERT_TRUE(base->BindResources(&info));
    }

    RecordingEngine engine;
    // By convention here nodes[0] is the effect's node; nodes[1] serves as the leaf, or as a
    // candidate that must not replace nodes[0].
    Res* nodes[2] = {};
};

TEST_F(VfxPlacementTest, TheRecordNamesTheEffectAndItsLeaf) {
    L::IVfxBaseObject* vfx = Effect();
    EXPECT_EQ(15, vfx->GetType());
    ASSERT_NE(nullptr, vfx->GetEffectResourceName());
    ASSERT_NE(nullptr, vfx->GetLeafResourceName());
    EXPECT_EQ('e', vfx->GetEffectResourceName()->chars[0]);
    EXPECT_EQ('l', vfx->GetLeafResourceName()->chars[0]);
    EXPECT_EQ(0xC0FFEEu, vfx->GetEffectDataWord());
    // Only the effect counts as a resource: index 1 still answers with a type code, but has no
    // name.
    EXPECT_EQ(1, vfx->GetResourceCount());
    EXPECT_EQ(vfx->GetEffectResourceName(), vfx->GetResourceName(0));
    EXPECT_EQ(nullptr, vfx->GetResourceName(1));
    EXPECT_EQ(MakeTypeCode("vins"), vfx->GetResourceTypeCode(0));
    EXPECT_EQ(MakeTypeCode("leaf"), vfx->GetResourceTypeCode(1));
    PlacedBox* instance = Place(vfx);
    ASSERT_NE(nullptr, instance->GetProperty());
    EXPECT_EQ(15, instance->GetProperty()->GetType());
}

TEST_F(VfxPlacementTest, InitialisingStartsAVisibleInstancesEffectOnTheBoundNodeOnce) {
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    // Visibility is set before binding because it decides whether set-up also plays the effect.
    instance->SetVisible(true);
    L::IVfxInstanceObjectProperty* p = PropertyOf(instance);
    EXPECT_FALSE(p->IsTypeSpecFinished()) << "no manipulator";

    quiet.Clear();
    // The result says that an attempt was made, not that it succeeded: it is true here although no
    // manipulator results.
    EXPECT_TRUE(p->InitializeTypeSpec()) << "it tried";
    EXPECT_EQ(nullptr, p->GetEffectManipulator()) << "nothing bound yet";
    EXPECT_NE(std::string::npos, quiet.Text().find("[Lay] VfxInstanceObjectPropertyのエフェクトセットアップに失敗\n"));

    // The binding starts the effect of an instance that asks for set-up on binding.
    quiet.Clear();
    BindEffect(vfx, nodes[0]);
    CE::ILayEffectManipulator* m = p->GetEffectManipulator();
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(1u, engine.effects.size());
    EXPECT_EQ(engine.owners[0], static_cast<void*>(nodes[0])) << "bound to the effect node";
    // The full list is compared, so both the order and the absence of further calls are checked:
    // listening comes first, then the start, then the first matrix.
    EXPECT_EQ(engine.effects[0]->calls, (std::vector<std::string>{"listen", "play", "matrix"}));
    EXPECT_TRUE(quiet.Text().empty()) << quiet.Text();

    // With a manipulator in place the call does nothing, which keeps a running effect from being
    // restarted; the engine's count stays at 1.
    EXPECT_FALSE(p->InitializeTypeSpec()) << "a manipulator is present";
    EXPECT_EQ(m, p->GetEffectManipulator());
    EXPECT_EQ(1u, engine.effects.size());

    p->TerminateTypeSpec();
    EXPECT_EQ(nullptr, p->GetEffectManipulator());
    EXPECT_TRUE(engine.effects[0]->released);
    // Terminating dropped the effect but not the binding, so the same node serves again and a
    // second effect appears beside the released first one.
    EXPECT_TRUE(p->InitializeTypeSpec());
    ASSERT_EQ(2u, engine.effects.size());
    RecordingEffect* effect = engine.Last();
    EXPECT_EQ(effect->calls, (std::vector<std::string>{"listen", "play", "matrix"}));

    Matrix44 parent;
    parent.setIdentity();
    // The translation sits in row 3. Its 5 must reach the effect as y, and its 6 must come back as
    // z from the stored parent matrix.
    parent.row[3] = Vector(4, 5, 6, 1);
    p->UpdateWorldMatrix(parent, instance);
    EXPECT_EQ(5.0f, effect->matrix.row[3].y);
    Matrix44 stored;
    p->GetParentMatrix(&stored);
    EXPECT_EQ(6.0f, stored.row[3].z);
    EXPECT_EQ(1.0f, stored.row[3].w);
    p->SetTypeSpecActive(true);
    EXPECT_EQ("visible 1", effect->calls.back());
    EXPECT_TRUE(p->IsTypeSpecFinished());

    p->TerminateTypeSpec();
    EXPECT_EQ(nullptr, p->GetEffectManipulator());
    EXPECT_TRUE(effect->released);
}

TEST_F(VfxPlacementTest, AHiddenInstanceMakesItsEffectWithoutStartingIt) {
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    instance->SetVisible(false);
    BindEffect(vfx, nodes[0]);
    ASSERT_TRUE(PropertyOf(instance)->SetupEffect(nodes[0]));
    // Neither "play" nor "matrix" follows for a hidden instance, though set-up itself reports
    // success.
    EXPECT_EQ(engine.Last()->calls, std::vector<std::string>{"listen"});
}

TEST_F(VfxPlacementTest, SetupEffectWithoutANodeEndsTheRunningEffect) {
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    L::IVfxInstanceObjectProperty* p = PropertyOf(instance);
    // The node is passed directly, so this path needs no earlier binding.
    ASSERT_TRUE(p->SetupEffect(nodes[0]));
    RecordingEffect* effect = engine.Last();
    // A null node is reported as false, yet it still has an effect: the previous manipulator is
    // gone afterwards and its effect released.
    EXPECT_FALSE(p->SetupEffect(nullptr));
    EXPECT_EQ(nullptr, p->GetEffectManipulator());
    EXPECT_TRUE(effect->released);
}

TEST_F(VfxPlacementTest, UnbindingDestroysEveryInstancesEffectAndKeepsTheLeaf) {
    auto* vfx = static_cast<L::VfxBaseObject*>(Effect());
    vfx->SetLeafResource(nodes[1]);
    // Binding comes before placing, so there is no instance to start yet. The two explicit set-ups
    // below therefore account for exactly two effects, in the order a, b.
    BindEffect(vfx, nodes[0]);
    PlacedBox* a = Place(vfx);
    PlacedBox* b = Place(vfx);
    ASSERT_TRUE(PropertyOf(a)->SetupEffect(vfx->GetEffectResource()));
    ASSERT_TRUE(PropertyOf(b)->SetupEffect(vfx->GetEffectResource()));
    ASSERT_EQ(2u, engine.effects.size());

    // Not usable and already bound: unchanged.
    BindInfo stale;
    stale.nodes = {nodes[1]};
    stale.usable = false;
    // True here means that a usable binding exists, not that the offered node was taken: nodes[0]
    // stays.
    EXPECT_TRUE(vfx->BindResources(&stale));
    EXPECT_EQ(nodes[0], vfx->GetEffectResource());

    L::LayoutResourceResults released;
    // Unbinding hands the node over through the result list instead of releasing it, so the caller
    // must release it.
    EXPECT_TRUE(vfx->UnbindResources(&released));
    EXPECT_EQ(nullptr, PropertyOf(a)->GetEffectManipulator());
    EXPECT_EQ(nullptr, PropertyOf(b)->GetEffectManipulator());
    EXPECT_TRUE(engine.effects[0]->released && engine.effects[1]->released);
    EXPECT_EQ(nullptr, vfx->GetEffectResource());
    EXPECT_EQ(nodes[1], vfx->GetLeafResource()) << "the leaf stays bound";
    ASSERT_EQ(1u, released.GetCount());
    EXPECT_EQ(nodes[0], released[0]);
    // Without this the count would still be 1 after TearDown's own release of nodes[0].
    released[0]->Release();  // the reference the base object held
    released.Reset();
}

TEST_F(VfxPlacementTest, ACreatorMakingNothingIsReportedBySetupInstance) {
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    BindEffect(vfx, nodes[0]);
    // Set only after binding, so that the failure and its message come from SetupInstance alone.
    engine.fail = true;
    quiet.Clear();
    EXPECT_FALSE(vfx->SetupInstance(instance, nullptr));
    // Exact equality also shows that the manipulator's own failure line is absent: that one
    // belongs to a Setup that returns false.
    EXPECT_EQ(quiet.Text(), "[Lay] VfxInstanceObjectPropertyのエフェクトセットアップに失敗\n");
}

// A manipulator whose set-up always fails, counting its deletions.
struct FailingManipulator : DV::LayEffectManipulator {
    explicit FailingManipulator(int* deleted) : deleted(deleted) {}
    // Counting in the destructor catches the deletion wherever it happens.
    ~FailingManipulator() override { ++*deleted; }
    bool Setup(const CE::EffectBindRequest&) override { return false; }
    // Points at the factory's counter, so the factory must outlive the manipulators it makes.
    int* deleted;
};
// Counts creations against deletions; equal numbers mean that no failed manipulator is left over.
struct FailingFactory : Lay::LayoutMemoryObject, CE::ILayEffectManipulatorFactory {
    CE::ILayEffectManipulator* CreateManipulator() override {
        ++made;
        return new (Lay::LayTag("Kiva.Lay.Test")) FailingManipulator(&deleted);
    }
    int made = 0;
    int deleted = 0;
};

TEST_F(VfxPlacementTest, AFailedManipulatorSetupIsReportedAndLeavesNoneAlive) {
    // The factory can be replaced only on this concrete manager, so the cast must succeed before
    // the test goes on.
    auto* effects = dynamic_cast<DV::LayEffectManager*>(Lay::GetLayExternalObjectManager()->GetEffectManager());
    ASSERT_NE(nullptr, effects);
    auto* factory = new (Lay::LayTag("Kiva.Lay.Test")) FailingFactory;
    effects->SetManipulatorFactory(factory);
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    BindEffect(vfx, nodes[0]);  // tries once on binding
    // Clears the counts left by the attempt during binding, so the 1 and 1 below describe
    // SetupInstance alone.
    factory->made = factory->deleted = 0;
    quiet.Clear();
    EXPECT_FALSE(vfx->SetupInstance(instance, nullptr));
    // The inner failure is logged first, then the property's, which sees only that set-up gave
    // nothing.
    EXPECT_EQ(quiet.Text(),
              "[Lay:Vfx] EffectManipulatorの初期化に失敗しました\n"
              "[Lay] VfxInstanceObjectPropertyのエフェクトセットアップに失敗\n");
    EXPECT_EQ(1, factory->made);
    EXPECT_EQ(1, factory->deleted) << "the failed manipulator is deleted at once";
    EXPECT_EQ(nullptr, PropertyOf(instance)->GetEffectManipulator());
}

TEST_F(VfxPlacementTest, WithoutAnEffectsEngineAPlacementShowsNothing) {
    // Undoes the fixture's installation before anything is placed or bound.
    Kax::SetInnerEffectCreator(nullptr);
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    instance->SetVisible(true);
    BindEffect(vfx, nodes[0]);
    EXPECT_FALSE(vfx->SetupInstance(instance, nullptr));
    // Repeated on purpose: the manipulator left by the first try must not make the second report
    // success.
    EXPECT_FALSE(vfx->SetupInstance(instance, nullptr));
    CE::ILayEffectManipulator* m = PropertyOf(instance)->GetEffectManipulator();
    // Unlike a manipulator whose Setup fails, one without an effect is kept, so callers must ask
    // HasEffect() and not just test for null.
    ASSERT_NE(nullptr, m) << "bound, but with nothing to show";
    EXPECT_FALSE(m->HasEffect());
    EXPECT_TRUE(engine.effects.empty());
}

TEST_F(VfxPlacementTest, TheEffectIsMadeFromTheEntryOfTheInstancesTypeData) {
    // Type-data reference {user data, base-type data, flags} -> base-type data, whose word at
    // byte 4 points at the effect's entry.
    const std::uint32_t ref = writer.Alloc(12), typeData = writer.Alloc(8), entry = writer.Alloc(16);
    // The chain runs from ref + 4 to typeData, then from typeData + 4 to entry, whose first word
    // is the marker 0xE17A.
    writer.Pointer(ref, 12, 4, typeData);
    writer.Pointer(typeData, 8, 4, entry);
    writer.U32(entry, 0xE17A);
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    L::IVfxInstanceObjectProperty* p = PropertyOf(instance);
    EXPECT_EQ(nullptr, p->GetEffectEntry()) << "no type data";
    const L::ChunkView chunk(built.Chunk(), built.ChunkLength());
    instance->SetChunk(chunk);
    // The reference is an offset within the chunk, so the instance needs the chunk as well to
    // resolve it.
    instance->SetTypeDataRef(ref);
    const void* at = p->GetEffectEntry();
    ASSERT_NE(nullptr, at);
    std::uint32_t word = 0;
    // Copying the bytes reads the word without assuming anything about the alignment of the
    // address.
    std::memcpy(&word, at, 4);
    EXPECT_EQ(0xE17Au, word);
    ASSERT_TRUE(p->SetupEffect(nodes[0]));
    // The engine must receive the very address found through the type data, not merely equal
    // content.
    EXPECT_EQ(at, engine.resources.back());
}

TEST_F(VfxPlacementTest, DumpListsTheParentTransform) {
    struct Lines : Lay::Common::ILayoutStringList {
        // Keeps a copy of the text, so the line need only be valid during the call.
        void Append(const char* line) override { text.push_back(line); }
        std::vector<std::string> text;
    };
    L::IVfxBaseObject* vfx = Effect();
    PlacedBox* instance = Place(vfx);
    Matrix44 parent;
    parent.setIdentity();
    parent.row[3] = Vector(1.5f, 2, 3, 1);
    // No node is bound, so the parent matrix is kept even without a manipulator to pass it to.
    PropertyOf(instance)->UpdateWorldMatrix(parent, instance);
    Lines lines;
    PropertyOf(instance)->Dump(&lines);
    // One heading, then one line per row, indented by two spaces with two decimals: 1.5 becomes
    // "1.50", and the translation comes last.
    EXPECT_EQ(lines.text, (std::vector<std::string>{"Parent Transform:", "  1.00, 0.00, 0.00, 0.00",
                                                    "  0.00, 1.00, 0.00, 0.00", "  0.00, 0.00, 1.00, 0.00",
                                                    "  1.50, 2.00, 3.00, 1.00"}));
}

}  // namespace
