// Effects from writer-built "veff" blocks over the engine's real control modules: the root
// effect the context makes from them, and effects that fade, colour and place themselves
// through their life, colour and matrix controls.
#include "LogCapture.h"
#include "VeffEffectFixture.h"

#include <Kiva/Engine/Common/ISceneObject/IWorld.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/Memory/Handle.h>
#include <Kiva/Engine/Vfx/Kax/Context.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlCommands.h>
#include <Kiva/Engine/Vfx/Kax/Control/ControlService.h>
#include <Kiva/Engine/Vfx/Kax/Control/Controls/ValueControls.h>
#include <Kiva/Engine/Vfx/Kax/Draw/ScreenManager.h>
#include <Kiva/Engine/Vfx/Kax/Unit/UnitNode.h>
#include <Kiva/Engine/Vfx/Kax/Data/Leaf.h>
#include <Kiva/Engine/Vfx/Kax/Effect/Effect.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExEffectResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExModelResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExTextureResource.h>
#include <Kiva/Engine/Vfx/Kax/ExResource/ExResourceManager.h>
#include <Kiva/Engine/Vfx/Kax/Manager.h>
#include <Kiva/Engine/Vfx/VfxResourceModel/Material/DataTableMap.h>

#include <writers/VeffWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Kax = Varn::Kiva::Engine::Vfx::Kax;
namespace Controls = Varn::Kiva::Engine::Vfx::Kax::Control::Controls;
namespace Material = Varn::Kiva::Engine::Vfx::VfxResourceModel::Material;
namespace X = Varn::Kiva::Engine::Vfx::Kax::ExResource;
namespace M = Varn::Kiva::Engine::Vfx::Common::Memory;
using fixtures::VeffDescription;
using fixtures::VeffWriter;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

using vfxtest::Bytes;

// One root unit with the three built-in controls and their leaf parameters: life type 3
// from 10,000 ticks over 10,000, colour (1, 0.5, 0.25, 1), position (1, 2, 3).
VeffDescription Described() {
    VeffDescription d;
    for (const char* name : Kax::Context::kRootControlNames) d.moduleNames.push_back(name);
    d.modules = {{0, {}}, {1, {}}, {2, {}}};
    d.controls = {{{}, 0, -3}, {{}, 1, -1}, {{}, 2, -2}};
    d.units[0].controls = {0, 1, 2};
    d.hasLeaf = true;
    d.leaf.controlNames = d.moduleNames;
    // The struct is copied out as raw bytes, so its layout is the format: two 4-byte values, the
    // type byte and three written-out padding bytes, 12 in all. Naming the padding keeps those
    // bytes zero instead of undefined.
    struct {
        std::int32_t first = 10000, second = 10000;
        std::uint8_t type = 3, pad[3] = {};
    } life;
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    // The first three floats are the position and come back as row 3 of the effect's result
    // matrix.
    const float matrix[12] = {1, 2, 3, 0, 0, 0, 0, 0, 1, 1, 1, 0};
    d.leaf.controls = {{-3, 0, Bytes(life)}, {-1, 1, Bytes(matrix)}, {-2, 2, Bytes(colour)}};
    return d;
}

// Each test starts with the described block loaded, with leaf and context ready; if no leaf came
// out, the assertion stops the test before its body.
class BuiltInControlEffect : public vfxtest::VeffEffectFixture {
protected:
    void SetUp() override {
        Start(Described(), true);
        ASSERT_NE(leaf, nullptr);
    }
};

TEST_F(BuiltInControlEffect, TheContextMakesAPlayingRootEffectThatIsNeverListed) {
    Kax::BaseUpdatableEffect* rootEffect = context->GetRootEffect();
    ASSERT_NE(rootEffect, nullptr);
    EXPECT_TRUE(rootEffect->IsPlaying());
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // An effect created without a given parent is hung under the context's root effect.
    EXPECT_EQ(effect->GetParent(), rootEffect);
    Kax::BaseUpdatableEffect* listed[4] = {};
    // There is room for four, yet only the created effect is counted, so the root is kept out of
    // the list and callers never receive it.
    EXPECT_EQ(context->GetEffects(listed, 4, 0), 1);
    EXPECT_EQ(listed[0], effect);
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(rootEffect->IsPlaying()) << "the root's life is endless";
    context->DestroyAllEffects();
    // Comparing the pointer shows that the same object survived and was not replaced by a fresh
    // one.
    EXPECT_EQ(context->GetRootEffect(), rootEffect) << "the root stays";
    // Recreating (after a host table) builds a new root.
    context->RecreateRootEffect();
    EXPECT_NE(context->GetRootEffect(), nullptr);
}

TEST_F(BuiltInControlEffect, AnEffectFadesColoursAndPlacesItselfThroughItsControls) {
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // Nothing has been played or updated yet: the leaf's matrix and colour must already be in the
    // results once creation returns.
    Matrix44 m = effect->GetResultMatrix();
    EXPECT_FLOAT_EQ(m.row[3].x, 1);
    EXPECT_FLOAT_EQ(m.row[3].z, 3);
    Vector c = effect->GetResultColor();
    EXPECT_FLOAT_EQ(c.y, 0.5f);
    EXPECT_FLOAT_EQ(c.w, 1);
    // The game's colour multiplies the leaf's.
    effect->SetColor(Vector(0.5f, 1, 1, 1));
    // The leaf's red is 1 and the factor 0.5, giving 0.5 without a frame in between.
    EXPECT_FLOAT_EQ(effect->GetResultColor().x, 0.5f);
    // A parent matrix applies at the root-once pass.
    Matrix44 parent;
    parent.setIdentity();
    parent.row[3] = Vector(10, 0, 0, 1);
    effect->SetMatrix(parent);
    effect->Play();
    Frame();
    Frame();
    // The parent's offset of 10 and the leaf's own 1 add up to 11. Unlike the colour, this result
    // is read only after frames have run.
    EXPECT_FLOAT_EQ(effect->GetResultMatrix().row[3].x, 11);
    // Alive until 10,000 ticks, then fading over 10,000: the colour's alpha follows.
    ExpectHalfFadedThenEnded(*effect);
}

TEST_F(BuiltInControlEffect, ServicesReachTheEffectOfTheCallingControl) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    // Services receive nothing but a control's work pointer and have to find node, effect and
    // context from it. Control 0 is the life control in the described leaf.
    void* work = effect->GetRootUnit()->GetControlNode(0)->GetWork();
    EXPECT_EQ(S::GetEffect_Static(work), effect);
    EXPECT_EQ(S::GetContext_Static(work), context);
    EXPECT_STREQ(S::GetModuleName_Static(work), Kax::Context::kRootControlNames[0]);
    effect->SetUserData(42);
    std::uint32_t word = 0;
    S::GetUserWord_Static(work, &word);
    // The word set on the effect arrives through the control's work, so a control can read the
    // game's value without knowing the effect.
    EXPECT_EQ(word, 42u);
    std::uintptr_t second = 7;
    EXPECT_EQ(S::QueryRootControl_Static(work, &second), 0u) << "the colour control clears its answer";
    EXPECT_EQ(S::GetControlDataWord_Static(work), 0u);
    // This variant takes the address of a member inside the work, here 16 bytes past its start,
    // and must find the same owner. Null is answered with 0.
    EXPECT_EQ(S::GetControlDataWordFromMember_Static(static_cast<char*>(work) + 16), 0u);
    EXPECT_EQ(S::GetControlDataWordFromMember_Static(nullptr), 0u);
    EXPECT_FLOAT_EQ(S::GetResultMatrix_Static(work).row[3].y, 2);
    S::CheckUnit_Static(work);  // leaf-constructed: no stop
    void* block = S::AllocateMemory_Static(work, 20, 0, "test", __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    // The block goes back through the service that gave it, with the same work pointer.
    S::FreeMemory_Static(work, block);
}

// A world without cameras: the screens then keep the view they are given.
class EmptyWorld final : public Varn::Kiva::Engine::Common::ISceneObject::IWorld {
public:
    Varn::Kiva::Engine::Common::ISceneObject::IActorContainer* GetActorContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IResourceSceneGraph* GetResourceSceneGraph() override {
        return nullptr;
    }
    Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer* GetCameraContainer() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* GetConfiguration() override {
        return nullptr;
    }
    Varn::Kiva::Engine::Common::ISceneObject::IPhysicsSystem* GetPhysicsSystem() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawManager* GetDrawManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IDrawLayerManager* GetDrawLayerManager() override { return nullptr; }
    Varn::Kiva::Engine::Common::ISceneObject::IBGLayoutController* GetBGLayoutController() override {
        return nullptr;
    }
    std::int32_t Unused() override { return 0; }
    ::Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* GetPhysicsHost() override { return nullptr; }
};

// The offset goes into row 3, the row the tests read positions from, with 1 as its last component.
Matrix44 Translation(float x) {
    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(x, 0, 0, 1);
    return m;
}

// The camera an effect is drawn with is camera 0 of the current screen, the dummy screen's
// while none is current; without screens the view is the identity.
TEST_F(BuiltInControlEffect, TheViewServiceReadsTheCameraOfTheCurrentScreen) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    void* work = effect->GetRootUnit()->GetControlNode(0)->GetWork();
    // The view starts out as an offset of 1, so reading 0 afterwards proves that the service wrote
    // the identity instead of leaving the argument alone.
    Matrix44 view = Translation(1);
    S::GetViewMatrix_Static(work, view);
    EXPECT_EQ(view.row[3].x, 0.0f) << "no screens yet";

    EmptyWorld world;
    // The screens become available once the context has a world; the read above was made without
    // them.
    context->SetWorld(static_cast<Varn::Kiva::Engine::Common::ISceneObject::IWorld*>(&world));
    Kax::Draw::ScreenManager* screens = context->GetScreenManager();
    ASSERT_NE(screens, nullptr);
    auto* dummy = screens->GetDummyScreenItem()->GetCamera(0);
    // Each camera gets its own offset, 3 for the dummy and 5 for the real screen, so the number
    // read back tells which camera was used. Update follows each change of the view before the
    // service reads it.
    dummy->SetViewMatrix(Translation(3));
    dummy->Update();
    S::GetViewMatrix_Static(work, view);
    EXPECT_EQ(view.row[3].x, 3.0f) << "the dummy screen's camera";

    ASSERT_TRUE(screens->AddScreen(0));
    auto* camera = screens->GetScreenItem(0)->GetCamera(0);
    camera->SetViewMatrix(Translation(5));
    camera->Update();
    // Adding the screen is enough to make it the current one; the next read depends on that.
    ASSERT_EQ(screens->GetCurrentScreenItem(), screens->GetScreenItem(0));
    S::GetViewMatrix_Static(work, view);
    EXPECT_EQ(view.row[3].x, 5.0f) << "the current screen's camera";
    S::GetViewMatrix_Static(nullptr, view);
    // The view still held 5 from the previous read, so 0 shows that a null work gives the identity
    // and not a stale matrix.
    EXPECT_EQ(view.row[3].x, 0.0f) << "a work of no effect";
    // Screen and effects are removed while the world, a local of this test, still exists.
    screens->RemoveScreen(0);
    context->DestroyAllEffects();
}

// Models and textures by reference name come from the resource set the effect data bound.
TEST_F(BuiltInControlEffect, ModelAndTextureServicesReadTheEffectsBoundResources) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    VeffDescription d = Described();
    d.rid = "bound";
    d.models = {"mdl-a"};
    d.textures = {"tex-a"};
    // The finder gives this one resource for every lookup during Build, so the model and the
    // texture both resolve to it. It is cleared right after Build so that later lookups do not
    // find it.
    finder.answer = resource.get();
    std::vector<std::uint8_t> bytes = VeffWriter(d).Build(1);
    // The handle refers to the vector's memory, so the vector has to stay alive and unchanged
    // while the resource uses it.
    M::Handle block(M::kCategoryIntermediateResource, bytes.data(), 0);
    X::ExEffectResource bound(M::kCategoryIntermediateResource, &block, std::uint32_t(bytes.size()), nullptr, context);
    bound.Build();
    finder.answer = nullptr;
    ASSERT_NE(bound.GetLeaf(), nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, bound.GetLeaf());
    ASSERT_NE(effect, nullptr);
    void* work = effect->GetRootUnit()->GetControlNode(0)->GetWork();
    // Reference names are 16-byte fields; the initialiser fills the rest after the letters with
    // zeros.
    const std::uint8_t model[16] = {'m', 'd', 'l', '-', 'a'}, texture[16] = {'t', 'e', 'x', '-', 'a'};
    const std::uint8_t other[16] = {'n', 'o', 'n', 'e'};
    // The cast to the interface comes before the conversion to void*, because a base part can lie
    // at another address than the whole object and void pointers are compared as they are.
    void* found = static_cast<Varn::Kiva::Engine::Vfx::IVfxObject::IResource*>(resource.get());
    EXPECT_EQ(S::GetModel_Static(work, model), found);
    EXPECT_EQ(S::GetTexture_Static(work, texture), found);
    vfxtest::LogCapture log;
    // This has to run before the dummies exist, since from then on the same call answers the dummy
    // and no longer null.
    EXPECT_EQ(S::GetModel_Static(work, other), nullptr);
    EXPECT_TRUE(log.Contains("[Data::Effect] no model bound"));
    EXPECT_EQ(S::GetTexture_Static(work, nullptr), nullptr);
    // With the bridge's dummies an unbound reference draws with them.
    X::ExModelResource::CreateDummyExModelResource_Static();
    X::ExTextureResource::CreateDummyExTextureResource_Static();
    EXPECT_EQ(S::GetModel_Static(work, other),
              static_cast<Varn::Kiva::Engine::Vfx::IVfxObject::IResource*>(X::ExModelResource::GetDummy()));
    EXPECT_EQ(S::GetTexture_Static(work, other),
              static_cast<Varn::Kiva::Engine::Vfx::IVfxObject::IResource*>(X::ExTextureResource::GetDummy()));
    EXPECT_EQ(S::GetModel_Static(work, model), found);  // a bound one still wins
    // The dummies are shared by the whole process and not owned by the context, so leaving them
    // would change what later tests get for unbound names.
    X::ExModelResource::DeleteDummyExModelResource();
    X::ExTextureResource::DeleteDummyExTextureResource();
    // The bound resource is a local and dies before the fixture is torn down, so the effects using
    // its leaf must go first.
    context->DestroyAllEffects();
}

// Shader parameters by hint through the effect's hint table: an index at the count is taken
// as 0, and a matrix never goes into a one-vector slot (it would overwrite the parameters
// after it, or run past the value area for the last one).
TEST_F(BuiltInControlEffect, ShaderHintsWriteTheirSlotsAndAMatrixNeedsAMatrixSlot) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    Material::DataTableMap* table = Material::GetMaterialParameterTable();
    Material::SlotDescriptor* tint = nullptr;
    Material::SlotDescriptor* placement = nullptr;
    // The sizes are in bytes: 16 holds one vector of four floats, 64 a matrix of sixteen. The
    // matrix service below decides by this difference.
    ASSERT_EQ(table->AddParameterAnySlot("ctlTint", 0, 34, 16, &tint), Material::kAddOk);
    ASSERT_EQ(table->AddParameterAnySlot("ctlPlacement", 0, 34, 64, &placement), Material::kAddOk);
    VeffDescription d = Described();
    d.rid = "hinted";
    // The order in this list gives the hint index: ctlTint is 0 and ctlPlacement is 1.
    d.shaderParameters = {"ctlTint", "ctlPlacement"};
    std::vector<std::uint8_t> bytes = VeffWriter(d).Build(1);
    M::Handle block(M::kCategoryIntermediateResource, bytes.data(), 0);
    X::ExEffectResource hinted(M::kCategoryIntermediateResource, &block, std::uint32_t(bytes.size()), nullptr, context);
    hinted.Build();
    ASSERT_NE(hinted.GetLeaf(), nullptr);
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, hinted.GetLeaf());
    ASSERT_NE(effect, nullptr);
    void* work = effect->GetRootUnit()->GetControlNode(0)->GetWork();
    float* tintValue = table->GetValue(table->SlotOf(tint));
    float* placementValue = table->GetValue(table->SlotOf(placement));

    vfxtest::LogCapture log;
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    // The index sits above the low four bits of the code: 0x0000 is entry 0, 0x0010 entry 1 and
    // 0x0020 entry 2, one past the last.
    EXPECT_TRUE(S::SetShaderVector_Static(work, 0x0000, red));
    EXPECT_EQ(tintValue[0], 1.0f);
    EXPECT_TRUE(S::SetShaderVector_Static(work, 0x0020, green)) << "index 2 of 2";
    EXPECT_TRUE(log.Contains("[ShaderParameterHint] abnormal code(x0020), count(2)"));
    // Red left 0 in this component and green carries 1, so the 1 proves that the out-of-range
    // write landed in entry 0.
    EXPECT_EQ(tintValue[1], 1.0f) << "slot 0's parameter";

    Matrix44 m;
    m.setIdentity();
    m.row[3] = Vector(4, 5, 6, 1);
    EXPECT_TRUE(S::SetShaderMatrix_Static(work, 0x0010, m));
    // Sixteen floats are stored row by row, so element 12 opens row 3 and holds the 4.
    EXPECT_EQ(placementValue[12], 4.0f);
    const float before = placementValue[0];
    EXPECT_FALSE(S::SetShaderMatrix_Static(work, 0x0000, m)) << "a one-vector slot";
    EXPECT_TRUE(log.Contains("[ShaderParameterHint] slot("));
    // The matrix has 0 as its second element, so a write into this slot would have turned the 1
    // into 0. The next check covers the matrix parameter in the same way.
    EXPECT_EQ(tintValue[1], 1.0f);
    EXPECT_EQ(placementValue[0], before);
    context->DestroyAllEffects();
}

// The linked matrix controls answer a link that wants a matrix and finds no control with the
// effect's result matrix (what its matrix control answers to command 4); other links, and a
// work of no effect, get nothing.
TEST_F(BuiltInControlEffect, MatrixLinksWithoutATargetTakeTheEffectsResultMatrix) {
    namespace S = Varn::Kiva::Engine::Vfx::Kax::ControlService;
    Kax::Effect* effect = Kax::Effect::CreateEffect_Static_(nullptr, 0, leaf);
    ASSERT_NE(effect, nullptr);
    void* work = effect->GetRootUnit()->GetControlNode(0)->GetWork();
    Kax::Control::ControlCommand command;
    command.command = 4;
    // The id -1 addresses the matrix control of the described leaf. It answers with the address of
    // its matrix in words[0], not with a copy.
    ASSERT_TRUE(Kax::Control::SendControlCommand(effect->GetRootUnit(), -1, &command));
    const auto* result = reinterpret_cast<const Matrix44*>(command.words[0]);
    ASSERT_NE(result, nullptr);
    EXPECT_FLOAT_EQ(result->row[3].y, 2) << "the leaf's position";
    // Module positions depend on what the context has registered, so they are looked up by full
    // name. A missing name gives 0xFFF, unsigned like the index so that the lambda has one return
    // type.
    auto indexOf = [&](const char* shortName) {
        for (std::uint32_t i = 0; i < context->GetControlModuleCount(); ++i)
            if (std::string(context->GetControlModule(i)->name) == Controls::kModulePrefix + std::string(shortName))
                return i;
        return 0xFFFu;
    };
    const struct {
        const char* wanted;
        bool matrix;
    } cases[] = {{"AbstractMatrix3D", true}, {"MatrixSolo:MatrixSolo", true}, {"ActorBind", true},
                 {"AbstractColorRGBA", false}, {"Position3D:CoordRoot", false}};
    for (const char* linked : {"MatrixLink:MatrixLink", "MatrixLinkEx:MatrixLinkEx"}) {
        const Kax::Control::ControlModule* m = context->GetControlModule(indexOf(linked));
        ASSERT_NE(m, nullptr) << linked;
        ASSERT_NE(m->handlers.linkResolver, nullptr) << linked;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(linked) + " wants " + c.wanted);
            // The wanted module's index goes in from bit 16 up, with bit 28 set above it: index 5
            // would give 0x10050000. Even 0xFFF ends at bit 27 and leaves bit 28 alone.
            const std::uint32_t code = (1u << 28) | (indexOf(c.wanted) << 16);
            // Pointers are compared, so the resolver must hand out the very matrix the control
            // answered with; an equal copy would fail.
            EXPECT_EQ(m->handlers.linkResolver(work, code), c.matrix ? result : nullptr);
        }
        // The wanted module is one that succeeded above, so the null answer here is due to the
        // missing work alone.
        EXPECT_EQ(m->handlers.linkResolver(nullptr, (1u << 28) | (indexOf("AbstractMatrix3D") << 16)), nullptr);
    }
    context->DestroyAllEffects();
}

}  // namespace
