#include "../GuiScreenFixture.h"

#include <app/common/gui/render/GuiDrawBridge.h>
#include <app/common/gui/render/GuiRenderContext.h>
#include <app/common/gui/filter/GuiBlurFilters.h>
#include <app/common/gui/filter/GuiBlurProducts.h>
#include <app/common/gui/filter/GuiFadeProduct.h>
#include <Kiva/Engine/Dw/SceneGraph/Resource/ResourceFactory.h>
#include <Kiva/Engine/KivaVfx/Kax/Factory/ResourceNodeFactories.h>
#include <Kiva/Engine/Memory/AllocTag.h>
#include <app/common/gui/util/GuiGeometryUtil.h>
#include <util/lib_sys/DebugOptions.h>

#include <Kiva/Engine/Dw/RenderInterface/Drawing.h>
#include <Kiva/Engine/Dw/RenderInterface/RenderInterface.h>
#include <Kiva/Engine/Dw/Renderer/DrawContext.h>
#include <plat/gpu/Gpu.h>
#include <plat/gpu/Testing.h>

#include <cmath>
#include <cstring>
#include <string>

namespace vireo::gui::test {
namespace {

namespace RI = Varn::Kiva::Engine::Dw::RenderInterface;
namespace probe = plat::gpu::testing;
using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;

// Device render states (Direct3D 9 numbering) the GUI's tables set.
enum : std::uint32_t {
    kAlphaTest = 15,
    kSrcBlend = 19,
    kDestBlend = 20,
    kAlphaBlend = 27,
    kStencilEnable = 52,
    kStencilFail = 53,
    kStencilZFail = 54,
    kStencilPass = 55,
    kStencilFunc = 56,
    kStencilRef = 57,
    kStencilMask = 58,
    kStencilWriteMask = 59,
    kColorWrite = 168,
    kBlendOp = 171,
    kTwoSided = 185,
    kCcwStencilFail = 186,
    kCcwStencilZFail = 187,
    kCcwStencilPass = 188,
    kCcwStencilFunc = 189,
    kSrcBlendAlpha = 207,
    kDestBlendAlpha = 208,
};

// The stand-in device, and a GUI whose render context draws on it.
class GuiRenderContextTest : public GuiScreenTest {
protected:
    void SetUp() override {
        probe::reset();
        RI::Initialize();
        RI::CreateDevice(0, 0);
        RI::BeginFrame();
        RI::BeginScene();
        GuiScreenTest::SetUp();  // the manager's buffers go on the device
        probe::clearJournal();
    }
    void TearDown() override {
        GuiScreenTest::TearDown();
        if (RI::InScene()) RI::EndScene();
        RI::Finalize();
        probe::reset();
    }
    GuiRenderContext& context() { return manager->getRenderContext(); }
    static std::uint32_t state(std::uint32_t number) { return RI::GetDevice()->GetRenderState(number); }
    static std::vector<probe::Entry> entries(probe::Op op) {
        std::vector<probe::Entry> out;
        for (const probe::Entry& e : probe::journal())
            if (e.op == op) out.push_back(e);
        return out;
    }
};

TEST_F(GuiRenderContextTest, BlendModesSetTheTablesFactorsOperationWritesAndAlphaTest) {
    struct Case {
        std::int32_t mode;
        std::uint32_t enable, source, destination, op, colorWrite, alphaTest;
    };
    // Device values: one 2, source alpha 5, inverse 6, destination alpha 7, blend factor 14,
    // inverse 15; add 1, reverse subtract 3.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 15, 0}, {1, 1, 5, 6, 1, 15, 0}, {2, 1, 5, 6, 3, 15, 0}, {3, 1, 5, 2, 1, 15, 0},
        {4, 1, 5, 2, 3, 15, 0}, {5, 1, 7, 2, 1, 15, 0}, {6, 1, 7, 2, 3, 15, 0}, {7, 0, 0, 0, 0, 0, 1},
        {8, 1, 5, 6, 1, 15, 1}, {9, 1, 14, 15, 1, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        context().setBlendMode(-1);  // the cache forgets: every value is sent again
        EXPECT_EQ(state(kColorWrite), 15u);
        EXPECT_EQ(state(kAlphaTest), 0u);
        context().setBlendMode(c.mode);
        EXPECT_EQ(context().getBlendMode(), c.mode);
        EXPECT_EQ(state(kAlphaBlend), c.enable);
        if (c.enable) {
            EXPECT_EQ(state(kSrcBlend), c.source);
            EXPECT_EQ(state(kDestBlend), c.destination);
            EXPECT_EQ(state(kSrcBlendAlpha), c.source);
            EXPECT_EQ(state(kDestBlendAlpha), c.destination);
            EXPECT_EQ(state(kBlendOp), c.op);
        }
        EXPECT_EQ(state(kColorWrite), c.colorWrite);
        EXPECT_EQ(state(kAlphaTest), c.alphaTest);
    }
    // The same mode again sends nothing.
    probe::clearJournal();
    context().setBlendMode(9);
    EXPECT_TRUE(entries(probe::Op::SetRenderState).empty());
}

TEST_F(GuiRenderContextTest, StencilModesMarkAndTestBitOneOnBothFaces) {
    context().setStencilMode(2);
    EXPECT_EQ(state(kStencilEnable), 1u);
    EXPECT_EQ(state(kTwoSided), 1u);
    for (std::uint32_t func : {kStencilFunc, kCcwStencilFunc}) EXPECT_EQ(state(func), 8u);  // always
    EXPECT_EQ(state(kStencilRef), 2u);
    EXPECT_EQ(state(kStencilMask), 2u);
    EXPECT_EQ(state(kStencilWriteMask), 2u);
    EXPECT_EQ(state(kStencilFail), 1u);  // keep
    EXPECT_EQ(state(kCcwStencilFail), 1u);
    for (std::uint32_t op : {kStencilZFail, kStencilPass, kCcwStencilZFail, kCcwStencilPass}) EXPECT_EQ(state(op), 3u);
    context().setStencilMode(3);
    for (std::uint32_t func : {kStencilFunc, kCcwStencilFunc}) EXPECT_EQ(state(func), 3u);  // equal
    EXPECT_EQ(state(kStencilRef), 2u);
    EXPECT_EQ(state(kStencilMask), 2u);
    EXPECT_EQ(state(kStencilWriteMask), 0u);
    for (std::uint32_t op : {kStencilFail, kStencilZFail, kStencilPass, kCcwStencilFail, kCcwStencilZFail, kCcwStencilPass})
        EXPECT_EQ(state(op), 1u);
    context().setStencilMode(5);  // any other value: off
    EXPECT_EQ(state(kStencilEnable), 0u);
    EXPECT_EQ(state(kTwoSided), 0u);
    probe::clearJournal();
    context().setStencilMode(0);
    EXPECT_TRUE(entries(probe::Op::SetRenderState).empty());
    EXPECT_EQ(context().getStencilMode(), 0);
}

// A tag of another kind of drawing.
class OtherTag : public Varn::Kiva::Engine::Dw::Renderer::DrawTag {
public:
    Vector GetCenter() const override { return {0, 0, 0, 1}; }
};

TEST_F(GuiRenderContextTest, ConsecutiveGuiTagsShareOneResetAndAnotherTagForcesTheNext) {
    Varn::Kiva::Engine::Dw::Renderer::DrawContext renderer;
    OtherTag other;
    other.kind = kGuiTagKind;  // same kind as GUI tags, still not a GUI tag
    renderer.currentTag = &other;
    GuiDrawTag first(nullptr, 0), second(nullptr, 0);
    const std::uint32_t before = context().getResetCount();
    first.Draw();
    second.Draw();
    EXPECT_EQ(context().getResetCount(), before + 1);
    EXPECT_EQ(renderer.currentTag, &second);
    renderer.currentTag = &other;
    first.Draw();
    EXPECT_EQ(context().getResetCount(), before + 2);
}

TEST_F(GuiRenderContextTest, TheVertexBufferFillsReportsItsOverflowAndRefusesWhatCannotFit) {
    ASSERT_NE(context().beginVertices(4, 16383), nullptr);
    ASSERT_NE(context().beginVertices(4, 1), nullptr);
    EXPECT_EQ(context().getWritePosition(), kGuiVertexBufferBytes);
    EXPECT_EQ(count(reports(), "GUI 頂点バッファが溢れました"), 0);
    GuiVertex* restarted = context().beginVertices(4, 3);
    ASSERT_NE(restarted, nullptr);
    EXPECT_EQ(count(reports(), "GUI 頂点バッファが溢れました"), 1);
    EXPECT_EQ(context().getWritePosition(), 3 * kGuiVertexStride);
    // The overflow drew what the buffer held before it restarted.
    std::vector<probe::Entry> draws = entries(probe::Op::Draw);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 16384u / 3);
    // Twenty thousand at once cannot fit even in an empty buffer.
    EXPECT_EQ(context().beginVertices(4, 20000), nullptr);
    EXPECT_EQ(count(reports(), "do not fit the GUI vertex buffer"), 1);
    EXPECT_EQ(context().getWritePosition(), 3 * kGuiVertexStride);
    context().flush();
    EXPECT_EQ(entries(probe::Op::Draw).size(), 2u);
    EXPECT_EQ(context().getBatchStart(), context().getWritePosition());
    EXPECT_EQ(context().getFrameVertexCount(), 16384u + 3u);
}

// Reservations of one kind and texture join into one draw; a texture change, a new kind and
// the connected kinds (strips, fans) draw what is batched, as does a full buffer.
TEST_F(GuiRenderContextTest, ReservationsJoinIntoBatchesThatDrawOnChangesAndAtTheirEnd) {
    RI::Texture* a = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, 0);
    RI::Texture* b = RI::CreateTexture(4, 4, 1, 0, RI::kFormatA8R8G8B8, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    struct Case {
        const char* name;
        bool changeTexture;
        std::size_t draws;
    };
    for (const Case c : {Case{"same texture", false, 1}, Case{"texture change", true, 2}}) {
        SCOPED_TRACE(c.name);
        context().restartFrame();
        probe::clearJournal();
        context().setTexture(0, a);
        ASSERT_NE(context().beginVertices(4, 6), nullptr);
        context().endVertices();
        EXPECT_TRUE(entries(probe::Op::Draw).empty()) << "a list waits in the batch";
        if (c.changeTexture) context().setTexture(0, b);
        ASSERT_NE(context().beginVertices(4, 6), nullptr);
        context().endVertices();
        context().flush();
        const std::vector<probe::Entry> draws = entries(probe::Op::Draw);
        ASSERT_EQ(draws.size(), c.draws);
        EXPECT_EQ(draws.back().value, c.draws == 1 ? 4u : 2u);
        EXPECT_EQ(draws.back().index, c.draws == 1 ? 0u : 6u);
    }
    // A fan is drawn when its reservation closes; the next reservation starts a new batch.
    context().restartFrame();
    probe::clearJournal();
    ASSERT_NE(context().beginVertices(4, 6), nullptr);
    context().endVertices();
    ASSERT_NE(context().beginVertices(6, 4), nullptr);
    EXPECT_EQ(entries(probe::Op::Draw).size(), 1u) << "the list went first";
    context().endVertices();
    std::vector<probe::Entry> draws = entries(probe::Op::Draw);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[1].type, 6u);
    EXPECT_EQ(draws[1].index, 6u);
    EXPECT_EQ(draws[1].value, 2u);
    EXPECT_EQ(context().getBatchStart(), context().getWritePosition());
    RI::DestroyTexture(a);
    RI::DestroyTexture(b);
}

TEST_F(GuiRenderContextTest, AReservationEndingAtTheBufferEndFitsOneByteMoreRestartsAndCountZeroLocksTheRest) {
    ASSERT_NE(context().beginVertices(4, 16000), nullptr);
    context().endVertices();
    // Count 0: the rest of the buffer, the write position kept.
    ASSERT_NE(context().beginVertices(4, 0), nullptr);
    context().endVertices();
    EXPECT_EQ(context().getWritePosition(), 16000u * kGuiVertexStride);
    ASSERT_NE(context().beginVertices(4, 384), nullptr);  // ends at exactly 524,288 bytes
    context().endVertices();
    EXPECT_EQ(context().getWritePosition(), kGuiVertexBufferBytes);
    EXPECT_EQ(count(reports(), "GUI 頂点バッファが溢れました"), 0);
    probe::clearJournal();
    ASSERT_NE(context().beginVertices(4, 1), nullptr);  // one vertex over
    context().endVertices();
    EXPECT_EQ(count(reports(), "GUI 頂点バッファが溢れました"), 1);
    EXPECT_EQ(context().getWritePosition(), kGuiVertexStride);
    EXPECT_EQ(context().getBatchStart(), 0u);
    ASSERT_EQ(entries(probe::Op::Draw).size(), 1u);
    EXPECT_EQ(entries(probe::Op::Draw)[0].value, 16384u / 3);
}

TEST_F(GuiRenderContextTest, EachFrameStartsAtTheBufferBeginningAfterItsStatisticsAreRecorded) {
    // Ten frames of 5000 vertices each would fill the buffer in the fourth frame if the
    // write position carried over.
    for (std::uint32_t frame = 0; frame < 10; ++frame) {
        ASSERT_NE(context().beginVertices(4, 3000), nullptr);
        context().flush();
        ASSERT_NE(context().beginVertices(4, 2000), nullptr);  // still batched at the frame's end
        manager->recordGuiStats();
        EXPECT_EQ(context().getWritePosition(), 0u);
        EXPECT_EQ(context().getBatchStart(), 0u);
        EXPECT_EQ(manager->getGuiStatVertices(), 5000u);
    }
    EXPECT_EQ(manager->getGuiStatMaxVertices(), 5000u);
    EXPECT_EQ(count(reports(), "GUI 頂点バッファが溢れました"), 0);
    // The batched rest of each frame was drawn before the restart.
    EXPECT_EQ(entries(probe::Op::Draw).size(), 20u);
}

TEST_F(GuiRenderContextTest, TheScissorScalesToTheBackBufferAndClampsEveryCorner) {
    struct Case {
        std::int32_t back[2];
        float rect[4];
        std::int32_t expected[4];  // left, top, right, bottom
    };
    const Case cases[] = {
        {{1280, 720}, {0, 0, 640, 360}, {0, 0, 640, 360}},
        {{1280, 720}, {1200, 0, 200, 10}, {1200, 0, 1280, 10}},
        {{1920, 1080}, {0, 0, 640, 360}, {0, 0, 960, 540}},
        {{1280, 720}, {-10, -5, 20, 20}, {0, 0, 10, 15}},
        {{1280, 720}, {1300, 800, 10, 10}, {1280, 720, 1280, 720}},
    };
    for (const Case& c : cases) {
        context().setScreenSizes(c.back[0], c.back[1], 1280, 720);
        context().setScissor(c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        const std::int32_t* r = context().getScissor();
        EXPECT_EQ((std::vector<std::int32_t>{r[0], r[1], r[2], r[3]}),
                  (std::vector<std::int32_t>{c.expected[0], c.expected[1], c.expected[2], c.expected[3]}));
    }
    std::vector<probe::Entry> set = entries(probe::Op::SetScissorRect);
    ASSERT_FALSE(set.empty());
    EXPECT_EQ(set.back().rect, (plat::gpu::Rect{1280, 720, 1280, 720}));
}

TEST_F(GuiRenderContextTest, ScissorTestingIsSentOnlyWhenItChangesAndTheRectSwitchesItOn) {
    auto scissorStates = [] {
        std::vector<std::uint32_t> values;
        for (const probe::Entry& e : entries(probe::Op::SetRenderState))
            if (e.index == plat::gpu::kRenderStateScissorTestEnable) values.push_back(e.value);
        return values;
    };
    probe::clearJournal();
    context().setScissorTest(true);
    context().setScissorTest(true);
    context().setScissorTest(false);
    EXPECT_EQ(scissorStates(), (std::vector<std::uint32_t>{1, 0}));

    probe::clearJournal();
    context().setScreenSizes(1280, 720, 1280, 720);
    util::setScissorRect(10, 20, 110, 220);
    util::setScissorRect(0, 0, 64, 64);
    std::vector<probe::Entry> rects = entries(probe::Op::SetScissorRect);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].rect, (plat::gpu::Rect{10, 20, 110, 220}));
    EXPECT_EQ(scissorStates(), std::vector<std::uint32_t>{1});
    EXPECT_TRUE(context().getScissorTest());
    context().setScissorTest(false);  // the fixture's context goes on to other tests
}

TEST_F(GuiRenderContextTest, TheViewProjectionGoesToVertexRegisters192To195) {
    Matrix44 m;
    makeOrthoProjection(&m, 0.0f, 1280.0f, 720.0f, 0.0f, -1.0f, 1.0f);
    context().setViewProjection(m);
    std::vector<probe::Entry> constants = entries(probe::Op::SetVertexShaderConstant);
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(constants[0].index, kGuiViewProjectionRegister);
    ASSERT_EQ(constants[0].floats.size(), 16u);
    EXPECT_FLOAT_EQ(constants[0].floats[0], 2.0f / 1280.0f);
    EXPECT_FLOAT_EQ(constants[0].floats[13], 1.0f);
}

TEST_F(GuiRenderContextTest, OrthographicProjectionsMapTheBoxCorners) {
    Matrix44 m, m01;
    makeOrthoProjection(&m, -2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 9.0f);
    makeOrthoProjectionDepth01(&m01, -2.0f, 6.0f, -1.0f, 3.0f, 1.0f, 9.0f);
    Vector out;
    m.transformPoint(out, Vector(-2.0f, -1.0f, -1.0f, 1.0f));
    EXPECT_FLOAT_EQ(out.x, -1.0f);
    EXPECT_FLOAT_EQ(out.y, -1.0f);
    EXPECT_FLOAT_EQ(out.z, -1.0f);
    m.transformPoint(out, Vector(6.0f, 3.0f, -9.0f, 1.0f));
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 1.0f);
    m01.transformPoint(out, Vector(-2.0f, -1.0f, -1.0f, 1.0f));
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    m01.transformPoint(out, Vector(6.0f, 3.0f, -9.0f, 1.0f));
    EXPECT_FLOAT_EQ(out.z, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
}

TEST_F(GuiRenderContextTest, ScreenEnvironmentModesNestAndAnExtraPopDoesNothing) {
    reports();
    context().pushScreenEnvMode(GuiRenderContext::kModeMenu);
    context().pushScreenEnvMode(GuiRenderContext::kModeObsidia);
    EXPECT_EQ(context().getScreenEnvDepth(), 2);
    context().popScreenEnvMode();
    context().popScreenEnvMode();
    context().popScreenEnvMode();
    EXPECT_EQ(context().getScreenEnvDepth(), 0);
    const std::string log = reports();
    EXPECT_EQ(count(log, "[GUI] pushScreenEnvMode(MODE_MENU)"), 1);
    EXPECT_EQ(count(log, "[GUI] pushScreenEnvMode(MODE_OBSIDIA)"), 1);
    EXPECT_EQ(count(log, "[GUI] popScreenEnvMode()"), 2);
}

// The register of a pixel program's constant, from the program's own table.
std::uint32_t pixelRegister(int mode, const char* name) {
    std::uint32_t size = 0;
    const void* code = guiProgramCode(true, mode, &size);
    plat::gpu::ShaderConstant constants[8];
    const std::int32_t n = plat::gpu::readShaderConstants(code, size, constants, 8);
    for (std::int32_t i = 0; i < n; ++i)
        if (std::string(constants[i].name) == name) return constants[i].registerIndex;
    ADD_FAILURE() << name << " is not a constant of pixel program " << mode;
    return 0;
}

TEST_F(GuiRenderContextTest, PixelConstantsGoToTheirNamedRegistersOnceEach) {
    context().setPixelShaderMode(2);
    context().setSaturation(0.25f);
    context().setSaturation(0.25f);  // unchanged: not sent again
    context().setBrightness(0.75f);
    std::vector<probe::Entry> sent = entries(probe::Op::SetPixelShaderConstant);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].index, pixelRegister(2, "s_saturation"));
    EXPECT_FLOAT_EQ(sent[0].floats[0], 0.25f);
    EXPECT_EQ(sent[1].index, pixelRegister(2, "s_brightness"));
    // Selecting mode 2 again forgets them: the next values are sent even when equal.
    context().setPixelShaderMode(3);
    context().setPixelShaderMode(2);
    context().setSaturation(0.25f);
    EXPECT_EQ(entries(probe::Op::SetPixelShaderConstant).size(), 3u);
    // Mode 6 sends its remembered channel and clip as it is selected.
    const float channel[3] = {1.0f, 0.0f, 0.5f};
    context().setMapColorChannel(channel);
    context().setNaviCircleClip(1.0f);
    probe::clearJournal();
    context().setPixelShaderMode(6);
    sent = entries(probe::Op::SetPixelShaderConstant);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].index, pixelRegister(6, "s_mapColorChannel"));
    EXPECT_FLOAT_EQ(sent[0].floats[2], 0.5f);
    EXPECT_EQ(sent[1].index, pixelRegister(6, "s_clipNaviCircle"));
    EXPECT_EQ(entries(probe::Op::SetPixelShader).size(), 1u);
}

// The GUI's start-up puts the effects bridge's texture factory under "vtex" in the global set
// (over the one a world's graph put there), and its shutdown takes that tag out again.
TEST_F(GuiRenderContextTest, TheEffectTextureFactoryIsRegisteredForVtexAndRemovedByThatTag) {
    namespace R = Varn::Kiva::Engine::Dw::SceneGraph::Resource;
    namespace F = Varn::Kiva::Engine::KivaVfx::Kax::Factory;
    const std::uint32_t vtex = R::MakeTypeCode("vtex");
    R::ResourceFactorySet* set = R::GetResourceFactorySet();
    ASSERT_NE(set, nullptr);
    set->RegisterFactory(vtex, new (Varn::Kiva::Engine::Memory::MakeTag("Test.Gui")) F::EffectResourceNodeFactory(
                                   nullptr, Varn::Kiva::Engine::Vfx::IVfxObject::kResourceTypeVtex));
    ASSERT_TRUE(registerGuiTextureFactory());
    auto* factory = dynamic_cast<F::EffectResourceNodeFactory*>(set->GetFactory(&vtex));
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->TakesHandle());
    // Only the texture kind makes texture nodes over a texture the host holds.
    const std::uint8_t id[16] = {'s', 'y', 's', '_', 'm', 'o', 'v', 'i', 'e'};
    R::ResourceNode* node = factory->CreateNodeFromTexture(id, nullptr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetResourceType(), vtex);
    Varn::Kiva::Engine::Dw::SceneGraph::ReferencePtr<R::ResourceNode> held(node);
    held.Reset();
    const std::uint32_t veff = R::MakeTypeCode("veff");
    const bool hadVeff = set->GetFactory(&veff) != nullptr;
    unregisterGuiTextureFactory();
    EXPECT_EQ(set->GetFactory(&vtex), nullptr);
    EXPECT_EQ(set->GetFactory(&veff) != nullptr, hadVeff) << "only the texture tag goes";
}

TEST_F(GuiRenderContextTest, WithoutADrawManagerTheFrameworkTargetsAnswerAbsent) {
    for (std::int32_t kind : {0, 1, 4, 5}) EXPECT_EQ(getFrameworkRenderTarget(kind), nullptr);
}

TEST_F(GuiRenderContextTest, TheResetPutsTheGuiStatesInPlace) {
    context().setBlendMode(8);
    context().setStencilMode(2);
    context().resetState();
    EXPECT_EQ(context().getBlendMode(), -1);
    EXPECT_EQ(context().getStencilMode(), 0);
    EXPECT_EQ(state(kAlphaTest), 0u);
    EXPECT_EQ(state(kColorWrite), 15u);
    EXPECT_EQ(state(24), 249u);  // alpha reference
    EXPECT_EQ(state(25), 5u);    // greater
    EXPECT_EQ(state(174), 0u);   // scissor test
    EXPECT_EQ(state(14), 0u);    // depth writes
}


// The primitives store a vertex colour as the bytes A, R, G, B (GuiRectangleDrawTest) and the
// programs rotate what the declaration's colour element reads by one place: the element must
// read the bytes in memory order, or every coloured image comes out with its channels mixed
// (a dark blue body turned bright green). Read as the device reads each element type.
TEST_F(GuiRenderContextTest, TheDeclarationsColourReadThroughTheProgramsRotationIsTheStoredColour) {
    context().resetState();
    probe::clearJournal();
    context().setVertexShaderMode(1);
    const std::vector<probe::Entry> set = entries(probe::Op::SetVertexDeclaration);
    ASSERT_FALSE(set.empty());
    const auto* declaration = static_cast<const plat::gpu::VertexDeclaration*>(set.back().object);
    ASSERT_NE(declaration, nullptr);
    const plat::gpu::VertexElement* colour = nullptr;
    for (std::uint32_t i = 0; i < declaration->GetElementCount(); ++i)
        if (declaration->GetElements()[i].usage == plat::gpu::decl::kColorUsage) colour = &declaration->GetElements()[i];
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->offset, 24u);
    const std::uint32_t argb = 0xD0142238;  // the demo's message window body
    const std::uint8_t stored[4] = {0xD0, 0x14, 0x22, 0x38};
    // What the vertex program receives as x, y, z, w.
    std::uint8_t in[4] = {};
    switch (colour->type) {
    case plat::gpu::decl::kColor:  // a little-endian 0xAARRGGBB word: B, G, R, A in memory
        in[0] = stored[2], in[1] = stored[1], in[2] = stored[0], in[3] = stored[3];
        break;
    case plat::gpu::decl::kUByte4N: std::memcpy(in, stored, 4); break;
    default: FAIL() << "colour element type " << int(colour->type);
    }
    const std::uint8_t rotated[4] = {in[1], in[2], in[3], in[0]};  // .yzwx
    const std::uint8_t expected[4] = {std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb),
                                      std::uint8_t(argb >> 24)};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rotated[c], expected[c]) << "channel " << c;
}
// The open menu hides the screens that do not keep running under it; closing it shows them.
TEST_F(GuiRenderContextTest, TheOpenMenuHidesTheScreensThatDoNotKeepRunningUnderIt) {
    TestScreen* field = make("#field");
    TestScreen* page = make("#page");
    page->setFlags(GuiProduct::kFlagKeepsRunning, true);
    manager->setMenuOpen(true);
    EXPECT_TRUE(manager->isMenuOpen());
    EXPECT_TRUE(field->isHiddenForDraw());
    EXPECT_FALSE(page->isHiddenForDraw());
    manager->setMenuOpen(false);
    EXPECT_FALSE(field->isHiddenForDraw());
    EXPECT_FALSE(page->isHiddenForDraw());
}

// The screen's own item hands over its one tag unless something keeps the screen from drawing.
TEST_F(GuiRenderContextTest, CollectTagsRefusesWhileTheGuiIsOffTheScreenHiddenOrItsLayerTooHigh) {
    TestScreen* screen = make("#tags");
    auto* item = dynamic_cast<DrawGuiControllerItem*>(screen->firstHolder()->item);
    ASSERT_NE(item, nullptr);
    Varn::Kiva::Engine::Dw::Renderer::DrawTag* tags[4] = {};
    ASSERT_EQ(item->collectTags(tags, 0, 4), 1);
    EXPECT_EQ(tags[0], item->firstTag());
    EXPECT_EQ(tags[0]->sortKey, 10);
    EXPECT_EQ(item->collectTags(tags, 0, 0), 0);
    EXPECT_EQ(item->collectTags(tags, 1, 4), 0) << "a batch past its one tag";
    setDebugOptionBits(1, 1u << 18, true);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 0);
    setDebugOptionBits(1, 1u << 18, false);
    manager->setScreenHideMode(1);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 0);
    screen->setFlags(GuiProduct::kFlagKeepsRunning, true);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 1);
    manager->setScreenHideMode(0);
    screen->getRoot()->setHidden(true);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 0);
    screen->getRoot()->setHidden(false);
    // Above the draw-layer limit (6 while a menu's model shows) the screen is not drawn.
    manager->setDrawLayerLimit(6);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 0);
    manager->setDrawLayerLimit(9);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 0);
    manager->setDrawLayerLimit(10);
    EXPECT_EQ(item->collectTags(tags, 0, 4), 1);
    manager->setDrawLayerLimit(12);
    // Through the draw node: every item's tags in ring order, the screen's tag as it set it.
    tags[0] = nullptr;
    EXPECT_EQ(screen->getDrawObject()->CollectTags(tags, 4), 1);
    EXPECT_EQ(tags[0], item->firstTag());
    EXPECT_EQ(tags[0]->sortKey, 10);
    EXPECT_EQ(tags[0]->kind, kGuiTagKind);
}

// The full-screen quad goes straight to the device: its states, the texture (the default one
// when none) and one four-vertex fan over the viewport in the record's colour.
TEST_F(GuiRenderContextTest, TheScreenQuadDrawsOneFanWithTheRecordsStates) {
    RI::Texture* own = RI::CreateTexture2D(4, 4, 1, 0, 4);
    ASSERT_NE(own, nullptr);
    struct Case {
        const char* name;
        std::int32_t cull;
        bool depth, blend;
        std::int32_t source, destination;
        RI::Texture* texture;
        // Device values: cull none 1, counter-clockwise 3; factors zero 1, one 2, source alpha 5,
        // inverse 6.
        std::uint32_t deviceCull, deviceSource, deviceDestination;
    };
    const Case cases[] = {
        {"fill", 0, false, true, 6, 7, nullptr, 1, 5, 6},
        {"copy", 2, true, false, 1, 0, own, 3, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        util::ScreenQuad quad;
        quad.color = Vector(1.0f, 0.5f, 0.0f, 1.0f);
        quad.texRect = Vector(0.25f, 0.0f, 0.75f, 0.5f);
        quad.cull = c.cull;
        quad.depthTest = c.depth;
        quad.alphaBlend = c.blend;
        quad.sourceBlend = c.source;
        quad.destinationBlend = c.destination;
        quad.texture = c.texture;
        probe::clearJournal();
        util::drawScreenQuad(quad);
        EXPECT_EQ(state(22), c.deviceCull);
        EXPECT_EQ(state(7), c.depth ? 1u : 0u);
        EXPECT_EQ(state(23), 4u);  // less or equal
        EXPECT_EQ(state(kAlphaBlend), c.blend ? 1u : 0u);
        EXPECT_EQ(state(kBlendOp), 1u);  // add
        EXPECT_EQ(state(kSrcBlend), c.deviceSource);
        EXPECT_EQ(state(kDestBlend), c.deviceDestination);
        EXPECT_EQ(state(kSrcBlendAlpha), c.deviceSource);
        EXPECT_EQ(state(kDestBlendAlpha), c.deviceDestination);
        plat::gpu::Device* device = RI::GetDevice();
        EXPECT_EQ(device->GetTexture(0), (c.texture ? c.texture : RI::GetDefaultTexture())->texture);
        EXPECT_EQ(device->GetSamplerState(0, 1), 3u);  // clamp u
        EXPECT_EQ(device->GetSamplerState(0, 2), 3u);  // clamp v
        EXPECT_EQ(device->GetSamplerState(0, 5), 1u);  // point
        EXPECT_EQ(device->GetSamplerState(0, 9), 0u);  // max mip level
        EXPECT_EQ(device->GetSamplerState(0, 10), 1u);  // max anisotropy
        EXPECT_EQ(RI::GetCurrentVertexShader(), nullptr);
        EXPECT_EQ(RI::GetCurrentPixelShader(), nullptr);
        const std::vector<probe::Entry> draws = entries(probe::Op::DrawUser);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].type, 6u);   // triangle fan
        EXPECT_EQ(draws[0].value, 2u);  // two triangles
        ASSERT_EQ(draws[0].stride, 24u);
        ASSERT_EQ(draws[0].vertices.size(), 96u);
        struct Corner {
            float x, y, u, v;
        };
        const Corner corners[4] = {{-1, 1, 0.25f, 0}, {-1, -1, 0.25f, 0.5f}, {1, -1, 0.75f, 0.5f}, {1, 1, 0.75f, 0}};
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t* v = draws[0].vertices.data() + 24 * i;
            float xyz[3], uv[2];
            std::memcpy(xyz, v, 12);
            std::memcpy(uv, v + 16, 8);
            EXPECT_EQ(xyz[0], corners[i].x) << i;
            EXPECT_EQ(xyz[1], corners[i].y) << i;
            EXPECT_EQ(xyz[2], 0.0f) << i;
            EXPECT_EQ(uv[0], corners[i].u) << i;
            EXPECT_EQ(uv[1], corners[i].v) << i;
            const std::uint8_t rgba[4] = {0xFF, 0x7F, 0x00, 0xFF};
            EXPECT_EQ(std::memcmp(v + 12, rgba, 4), 0) << i;
        }
        // The world is a unit scaling, view and projection the identity.
        Matrix44 identity;
        identity.setIdentity();
        for (std::uint32_t t = 0; t < 3; ++t)
            for (int r = 0; r < 4; ++r) {
                EXPECT_EQ(RI::GetTransform(t)[r].x, identity[r].x);
                EXPECT_EQ(RI::GetTransform(t)[r].y, identity[r].y);
                EXPECT_EQ(RI::GetTransform(t)[r].z, identity[r].z);
                EXPECT_EQ(RI::GetTransform(t)[r].w, identity[r].w);
            }
    }
    RI::DestroyTexture(own);
}

TEST_F(GuiRenderContextTest, FillScreenBlendsItsColourOverTheWholeViewportUntextured) {
    util::fillScreen(Vector(0.0f, 0.0f, 1.0f, 0.5f));
    EXPECT_EQ(state(kAlphaBlend), 1u);
    EXPECT_EQ(state(kSrcBlend), 5u);
    EXPECT_EQ(state(kDestBlend), 6u);
    EXPECT_EQ(state(22), 1u);
    EXPECT_EQ(state(7), 0u);
    EXPECT_EQ(RI::GetDevice()->GetTexture(0), RI::GetDefaultTexture()->texture);
    const std::vector<probe::Entry> draws = entries(probe::Op::DrawUser);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0].vertices.size(), 96u);
    const std::uint8_t rgba[4] = {0x00, 0x00, 0xFF, 0x7F};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(draws[0].vertices.data() + 24 * i + 12, rgba, 4), 0) << i;
    float uv[2];
    std::memcpy(uv, draws[0].vertices.data() + 24 * 2 + 16, 8);
    EXPECT_EQ(uv[0], 1.0f);
    EXPECT_EQ(uv[1], 1.0f);
}

// The fade screen's four draw items, in their GUI layers, each fill the viewport with the fades
// of their own fade layer through the renderer's tag; the context sends its states again after.
TEST_F(GuiRenderContextTest, TheFadeScreensItemsFillTheViewportWithTheirOwnLayersFades) {
    GuiFadeFilter fades;
    const Vector colours[4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}, {1, 1, 1, 0.5f}};
    for (int layer = 0; layer < 4; ++layer) {
        const std::string name = "L" + std::to_string(layer);
        ASSERT_GE(fades.registerFade(name.c_str(), layer, false), 0);
        const Vector& c = colours[layer];
        fades.start(name.c_str(), {}, {c.x, c.y, c.z, c.w}, 0.0f, 0);
    }
    filter::GuiFadeProduct screen(&fades);
    ASSERT_EQ(screen.holderCount(), 4u);
    const std::int32_t layers[4] = {9, 7, 5, 12};
    int item = 0;
    for (Gf::GfListNode* n = screen.firstHolder(); n; n = n->next, ++item) {
        auto* drawn = dynamic_cast<DrawGuiControllerItem*>(static_cast<DrawControllerItemHolder*>(n)->item);
        ASSERT_NE(drawn, nullptr) << item;
        EXPECT_EQ(drawn->layer, layers[item]) << item;
        ASSERT_NE(drawn->firstTag(), nullptr);
        EXPECT_EQ(drawn->firstTag()->pass, item);
        context().setBlendMode(1);
        probe::clearJournal();
        drawn->firstTag()->Draw();
        const std::vector<probe::Entry> draws = entries(probe::Op::DrawUser);
        ASSERT_EQ(draws.size(), 1u) << item;
        ASSERT_EQ(draws[0].vertices.size(), 96u);
        const Vector& c = colours[item];
        const std::uint8_t rgba[4] = {std::uint8_t(c.x * 255), std::uint8_t(c.y * 255), std::uint8_t(c.z * 255), 0x7F};
        EXPECT_EQ(std::memcmp(draws[0].vertices.data() + 12, rgba, 4), 0) << item;
        EXPECT_EQ(context().getBlendMode(), -1) << "the next GUI draw sets its blend again";
        EXPECT_EQ(context().getVertexShaderMode(), -1);
    }
    // Switched off, no fade is drawn.
    fades.setEnabled(false);
    probe::clearJournal();
    static_cast<DrawGuiControllerItem*>(screen.firstHolder()->item)->firstTag()->Draw();
    EXPECT_TRUE(entries(probe::Op::DrawUser).empty());
}

// The result background's screen draws from its own item (layer 9) and a second one over
// everything (layer 12), the filter choosing which.
TEST_F(GuiRenderContextTest, TheResultScreenHasItsSecondItemOverEverything) {
    filter::GuiResultFilter filter;
    filter::GuiResultProduct screen(&filter, nullptr);
    ASSERT_EQ(screen.holderCount(), 2u);
    auto* second = dynamic_cast<DrawGuiControllerItem*>(static_cast<DrawControllerItemHolder*>(screen.firstHolder()->next)->item);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->layer, 12);
    EXPECT_EQ(second->firstTag()->pass, 1);
    EXPECT_EQ(screen.firstHolder()->item->layer, 9);
}

}  // namespace
}  // namespace vireo::gui::test

#include <app/common/gui/util/GuiGeometryUtil.h>

namespace vireo::gui::test {
namespace {

TEST(GuiGeometry, TheGuiViewProjectionPutsGuiPixelsOnScreenPixels) {
    Matrix44 m;
    util::makeGuiViewProjection(&m);
    struct Case {
        float x, y;
        float ndcX, ndcY;
    };
    const Case cases[] = {{0, 0, -1, 1}, {1280, 720, 1, -1}, {640, 360, 0, 0}, {320, 540, -0.5f, -0.5f}};
    for (const Case& c : cases) {
        Vector clip;
        m.transformPoint(clip, Vector(c.x, c.y, 0.0f, 1.0f));
        EXPECT_NEAR(clip.x / clip.w, c.ndcX, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(clip.y / clip.w, c.ndcY, 1e-4f) << c.x << "," << c.y;
        EXPECT_GT(clip.z / clip.w, 0.0f);
        EXPECT_LT(clip.z / clip.w, 1.0f);
    }
}

}  // namespace
}  // namespace vireo::gui::test
