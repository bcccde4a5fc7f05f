// The control that draws the effect's own model, in a child unit of a writer-built effect on
// the stand-in device: a bound model draws its meshes at the matrix link (the materials carry
// no program, so the render interface's default pair takes the node's world), nothing while the
// colour's alpha is 0, its box under the matrix as the unit's bound, the placeholder cube for
// an unbound name, and a reference that names no model refuses the unit.
#include <app/common/effect/KaxControl/Controls/ControlTable.h>
#include <app/common/effect/KaxControl/Controls/DrawResource/DrawResource.h>

#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/KivaVfx/RenderInterface/Core.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlNode.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/Node/EffectDrawTag.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitBounds.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/RenderInterface/ICore.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/RenderState/RenderStateCache.h>
#include <plat/gpu/Testing.h>

#include <LogCapture.h>
#include <VeffEffectFixture.h>
#include <VfxBuildableModels.h>
#include <writers/VeffWriter.h>
#include <writers/VmdlWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace KRI = Varn::Kiva::Engine::KivaVfx::RenderInterface;
namespace Mat = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
namespace G = vireo::effect::KaxControl::Controls;
namespace probe = plat::gpu::testing;
using fixtures::VeffDescription;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Link codes of the root unit's leaf controls: matrix (control 1) and colour (control 2).
constexpr std::uint32_t kRootMatrix = 0x20000001u, kRootColour = 0x20000002u;

// The 24-byte model reference: name, the model type code, flags (bit 1: not set).
std::vector<std::uint8_t> ModelReference(const char* name, std::uint8_t flags = 0) {
    std::vector<std::uint8_t> ref(G::kModelRefSize, 0);
    std::memcpy(ref.data(), name, std::strlen(name));
    const std::uint32_t kind = 0x766D646C;
    std::memcpy(ref.data() + 16, &kind, 4);
    ref[20] = flags;
    return ref;
}

// Root (the three leaf controls) keys a child at once whose one control draws the resource.
VeffDescription Described(const char* model, std::uint8_t flags = 0) {
    VeffDescription d;
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    d.moduleNames.push_back(std::string(G::kControlPrefix) + "DrawResource");
    d.modules = {{0, {}}, {1, {}}, {2, {}}, {3, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}, {{kRootColour, kRootMatrix}, 3, 10}};
    d.units[0].controls = {0, 1, 2};
    d.units[0].keys = {{0, 1}};
    d.units[0].endTime = 1000000;
    VeffDescription::Unit child;
    child.flags = 3;  // born by the key, drawn
    child.endTime = 1000000;
    child.controls = {3};
    d.units.push_back(child);
    d.instances.push_back({});
    d.instances.back().unit = 1;
    // Kind 1: one model reference behind the pointer word at 0.
    d.parameterBlocks = {{3, {0, 0, 0, 0, 1, 0, 0, 0}, {{0, ModelReference(model, flags)}}}};
    d.models = {"md_mesh"};
    d.hasLeaf = true;
    d.leaf.controlNames = {d.moduleNames[0], d.moduleNames[1], d.moduleNames[2]};
    struct {
        std::int32_t first = 100000, second = 100000;
        std::uint8_t type = 3, pad[3] = {};
    } life;
    const float colour[4] = {1, 1, 1, 1};
    const float matrix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    d.leaf.controls = {{-3, 0, vfxtest::Bytes(life)}, {-1, 1, vfxtest::Bytes(matrix)}, {-2, 2, vfxtest::Bytes(colour)}};
    return d;
}

class DrawResourceEffect : public vfxtest::VeffEffectFixture {
protected:
    void SetUp() override {
        KRI::DestroySingletons();
        RI::Finalize();
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::ResetDeviceState();
        KRI::GetCoreCache() = {};
        KRI::CreateSingletons();
        Mat::CreateMaterialParameterTable();
        Mat::RegisterDefaultMaterialParameters();
        Mat::CacheMaterialParameterIndices();
        X::ExResourceManager::SetDefault(&resources);
        X::ExModelResource::CreateDummyExModelResource_Static();
        X::ExTextureResource::CreateDummyExTextureResource_Static();
        fixtures::VmdlDescription v;
        v.id = "md_mesh";
        v.modelFile = fixtures::WriteVfxModel(vfxtest::MeshModel(), 4, 0, false);
        modelBinary = fixtures::WriteVmdl(v);
        modelHandle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, modelBinary.data(), 0);
        model = std::make_unique<X::ExModelResource>(M::kCategoryIntermediateResource, modelHandle.get(),
                                                     std::uint32_t(modelBinary.size()), nullptr, &finder);
        model->Build();
    }
    void TearDown() override {
        if (context) context->DestroyAllEffects();
        VeffEffectFixture::TearDown();
        model.reset();
        X::ExTextureResource::DeleteDummyExTextureResource();
        X::ExModelResource::DeleteDummyExModelResource();
        X::ExResourceManager::SetDefault(nullptr);
        Mat::DestroyMaterialParameterTable();
        KRI::DestroySingletons();
        RI::Finalize();
        probe::reset();
    }
    // The effect with its child made; the effect's model reference answers the built model.
    Kax::Effect* Run(const VeffDescription& d) {
        finder.answer = model.get();
        Start(d, false, [](Kax::Context& c) { G::installGameControlModules(c); });
        finder.answer = nullptr;
        if (!leaf) return nullptr;
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
        if (!effect) return nullptr;
        effect->Play();
        for (int n = 0; n < 3; ++n) Frame();
        return effect;
    }
    static Kax::Unit::UnitNode* Child(Kax::Effect* effect) {
        auto* tag = effect->GetRootUnit()->GetChildren().Head();
        return tag ? tag->owner : nullptr;
    }
    static G::DrawResource::DrawResourceWork* Work(Kax::Unit::UnitNode* child) {
        return static_cast<G::DrawResource::DrawResourceWork*>(child->GetControlNode(0)->GetWork());
    }
    // The unit's draw list as the effect draw tag runs it, on a fresh journal. The cache holds
    // the default pair as current, as an earlier effect draw leaves it while other drawing may
    // since have bound its own programs.
    static void Draw(Kax::Unit::UnitNode* child) {
        Varn::Kiva::Engine::Vfx::VfxResourceModel::RenderStateCache::GetInstance().SetShaders(nullptr, nullptr);
        auto* core = Varn::Kiva::Engine::Vfx::RenderInterface::GetCore();
        ASSERT_NE(core, nullptr);
        core->BeginScene();
        probe::clearJournal();
        Kax::Node::DrawUnit(nullptr, child, nullptr, nullptr, nullptr);
        core->EndScene();
    }
    static std::vector<probe::Entry> Entries(probe::Op op) {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op) out.push_back(e);
        return out;
    }

    // The effect vireo-pack wrote, its model reference answered by the built model.
    Kax::Effect* RunFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        binary.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        X::ExResourceManager::SetDefault(&resources);
        effects.CreateDefaultContext();
        context = effects.GetDefaultContext();
        context->SetResourceReference(&finder);
        context->SetControlModuleTable(Kax::Control::Controls::GetEngineControlModuleTable());
        G::installGameControlModules(*context);
        finder.answer = model.get();
        handle = std::make_unique<M::Handle>(M::kCategoryIntermediateResource, binary.data(), 0);
        resource = std::make_unique<X::ExEffectResource>(M::kCategoryIntermediateResource, handle.get(),
                                                         std::uint32_t(binary.size()), nullptr, context);
        resource->Build();
        finder.answer = nullptr;
        leaf = resource->GetLeaf();
        if (!leaf) return nullptr;
        Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
        if (!effect) return nullptr;
        effect->Play();
        for (int n = 0; n < 3; ++n) Frame();
        return effect;
    }

    std::vector<std::uint8_t> modelBinary;
    std::unique_ptr<M::Handle> modelHandle;
    std::unique_ptr<X::ExModelResource> model;
};

TEST_F(DrawResourceEffect, ABoundModelDrawsItsMeshesAtTheMatrixLink) {
    Kax::Effect* effect = Run(Described("md_mesh"));
    ASSERT_NE(effect, nullptr);
    Kax::Unit::UnitNode* child = Child(effect);
    ASSERT_NE(child, nullptr);
    auto* work = Work(child);
    ASSERT_NE(work->links[0], nullptr);
    ASSERT_NE(work->links[1], nullptr);
    EXPECT_TRUE(work->state.flags & G::kResourceResolved);
    // The matrix the root's matrix leaf hands over, moved for the test.
    auto* matrix = const_cast<Matrix44*>(static_cast<const Matrix44*>(work->links[1]));
    matrix->setIdentity();
    matrix->row[3] = Vector(5, 6, 7, 1);
    Draw(child);
    const std::vector<probe::Entry> draws = Entries(probe::Op::DrawIndexed);
    EXPECT_EQ(draws.size(), 2u) << "one draw a mesh node";
    // No program of the file's own: the render interface's default pair, whose world constant
    // is the node's world (the matrix link, then the node's own offset in z) for each draw and
    // the identity again after it.
    std::int32_t worldRegister = -1;
    int placedDraws = 0;
    for (const probe::Entry& e : Entries(probe::Op::SetVertexShaderConstant))
        if (e.floats.size() == 16 && e.floats[12] == 5.0f && e.floats[13] == 6.0f && e.floats[14] > 7.0f)
            worldRegister = std::int32_t(e.index), ++placedDraws;
    EXPECT_EQ(placedDraws, 2);
    ASSERT_GE(worldRegister, 0) << "a mesh drawn at the matrix link";
    // The journal is a copy: keep it while lastWorld points into it.
    const auto journal = probe::journal();
    const probe::Entry* lastWorld = nullptr;
    for (const probe::Entry& e : journal)
        if (e.op == probe::Op::SetVertexShaderConstant && std::int32_t(e.index) == worldRegister && e.floats.size() == 16)
            lastWorld = &e;
    ASSERT_NE(lastWorld, nullptr);
    EXPECT_EQ(lastWorld->floats[12], 0.0f);
    EXPECT_EQ(lastWorld->floats[0], 1.0f);
    bool unbound = false;
    for (const probe::Entry& e : Entries(probe::Op::SetVertexShader)) unbound = unbound || e.object != nullptr;
    EXPECT_TRUE(unbound) << "the default pair bound again, whatever the cache last passed on";

    // No alpha, no draw.
    auto* colour = const_cast<Vector*>(static_cast<const Vector*>(work->links[0]));
    const Vector kept = *colour;
    colour->w = 0.0f;
    Draw(child);
    EXPECT_TRUE(Entries(probe::Op::DrawIndexed).empty());
    *colour = kept;

    // The unit's bound: the model's box under the matrix link.
    Kax::Unit::BoundsReport report;
    ASSERT_TRUE(child->GetControlNode(0)->GetModule()->handlers.bounds(work, &report));
    EXPECT_EQ(report.matrix.row[3].x, 5.0f);
    const auto* box = model->GetModel()->GetBoundingBox();
    EXPECT_EQ(report.box.min.x, box->min.x);
    EXPECT_EQ(report.box.max.y, box->max.y);
    EXPECT_LT(report.box.min.x, report.box.max.x);
}

// The demo's auto-save sign as vireo-pack wrote it: its child draws the bound model in the
// root's colour at the root's matrix.
TEST_F(DrawResourceEffect, TheDemoAutoSaveSignDrawsItsModel) {
    const std::string path = VIREO_DEMO_EFFECTS "/m_reautosave.veff";
    Kax::Effect* effect = RunFile(path);
    ASSERT_NE(effect, nullptr) << path;
    Kax::Unit::UnitNode* child = Child(effect);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->GetFlags() & 0x800) << "drawn";
    auto* work = Work(child);
    ASSERT_NE(work->links[0], nullptr);
    EXPECT_GT(static_cast<const Vector*>(work->links[0])->w, 0.0f);
    Draw(child);
    EXPECT_EQ(Entries(probe::Op::DrawIndexed).size(), 2u);
}

TEST_F(DrawResourceEffect, ItsDebugLinesGiveColourMatrixAndBox) {
    Kax::Effect* effect = Run(Described("md_mesh"));
    ASSERT_NE(effect, nullptr);
    Kax::Unit::UnitNode* child = Child(effect);
    ASSERT_NE(child, nullptr);
    vfxtest::LogCapture log;
    child->GetControlNode(0)->GetModule()->handlers.debugPrint(
        Work(child), Varn::Kiva::Engine::Vfx::Common::Io::Printer::GetInstance());
    EXPECT_TRUE(log.Contains("col(x"));
    EXPECT_TRUE(log.Contains("mat(x"));
    EXPECT_TRUE(log.Contains("aabb min("));
}

TEST_F(DrawResourceEffect, AnUnboundNameIsReportedAndDrawsThePlaceholderCube) {
    vfxtest::LogCapture log;
    Kax::Effect* effect = Run(Described("md_none"));
    ASSERT_NE(effect, nullptr);
    Kax::Unit::UnitNode* child = Child(effect);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(log.Contains("(md_none) model is not found!"));
    Draw(child);
    EXPECT_TRUE(Entries(probe::Op::DrawIndexed).empty());
    EXPECT_EQ(Entries(probe::Op::DrawUser).size(), 1u) << "the red cube";
}

TEST_F(DrawResourceEffect, AReferenceThatNamesNoModelRefusesTheUnit) {
    vfxtest::LogCapture log;
    // The child is made with the effect, so its refusal refuses the effect.
    EXPECT_EQ(Run(Described("md_mesh", 0x2)), nullptr);
    EXPECT_TRUE(log.Contains("can't get resource"));
    EXPECT_TRUE(log.Contains("control construct error"));
}

}  // namespace
